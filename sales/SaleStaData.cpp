#include "sales/SaleStaData.h"

#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Summaries.h"
#include "sales/SaleStaKit.h"
#include "sales/SaleTypes.h"

#include <QSqlRecord>

using namespace SaleStaKit;

namespace {

// Where a statement's lines come from: whole packs, or opened-pack parts in packs. The drug
// dictionary is joined only where the statement shows or filters by its columns. The dictionary
// keeps a drug with sale lines, but an older database, a restore or an import may hold lines of a
// drug it no longer has: a list of lines shows them with the drug's names empty (keptLines), a
// list by drug a row named as gone; every page counts them (only a filter on the dictionary's
// columns leaves them out).
// An opened-pack line counts only while its split setting exists (its packs come from it).
struct SaleSource {
    enum Tables { WholeLines, PartLines, BothMerged } tables;
    QString from(bool withDrug, bool keptLines = false) const
    {
        const QString drug = keptLines ? QStringLiteral(" left join DrugInfo D") : QStringLiteral(" join DrugInfo D");
        switch (tables) {
        case WholeLines:
            return withDrug ? QStringLiteral(" from SaleDetail S") + drug + QStringLiteral(" on D.Drug_ID=S.Drug_ID")
                            : QStringLiteral(" from SaleDetail S");
        case PartLines:
            return QStringLiteral(" from PartSaleDetail S join DrugPart P on P.Part_ID=S.Part_ID")
                   + (withDrug ? drug + QStringLiteral(" on D.Drug_ID=P.Drug_ID") : QString());
        case BothMerged:
            break;
        }
        // Both tables read bare under one name: the period and the line's own filters reach each
        // table as its own conditions, so PostgreSQL merges them in time order from their time
        // indexes (with a join inside a part it sorted the whole period before the first row).
        // The drug is always joined (the list shows its names); the caller drops the opened-pack
        // lines whose split setting is gone (mergedPartsKept).
        static const QString columns = QStringLiteral("S.AutoIndex,S.SaleTime,S.TicketNo,S.ProductNo,S.SaleAmount,S.SaleOnce,S.InPrice,S.OutPrice,"
                                                      "S.OutPrice1,S.Customer_ID,S.Oper_ID,S.Sale_ID");
        return QStringLiteral(" from (select %1,S.Drug_ID,cast(null as integer) as Part_ID from SaleDetail S union all"
                              " select %1,cast(null as integer),S.Part_ID from PartSaleDetail S) S"
                              " left join DrugPart P on P.Part_ID=S.Part_ID")
                   .arg(columns)
               + drug + QStringLiteral(" on D.Drug_ID=coalesce(P.Drug_ID,S.Drug_ID)");
    }
    // The merged lines' condition that keeps an opened-pack line only with its split setting.
    QString mergedPartsKept() const
    {
        return tables == BothMerged ? QStringLiteral(" and (S.Part_ID is null or P.Part_ID is not null)") : QString();
    }
    QString drug() const
    {
        return tables == WholeLines ? QStringLiteral("S.Drug_ID") : tables == PartLines ? QStringLiteral("P.Drug_ID") : QStringLiteral("coalesce(P.Drug_ID,S.Drug_ID)");
    }
    // Packs sold.
    QString quantity() const
    {
        return tables == WholeLines  ? QStringLiteral("S.SaleAmount")
               : tables == PartLines ? QStringLiteral("S.SaleAmount/nullif(P.PartAmount,0)")
                                     : QStringLiteral("case when S.Part_ID is null then S.SaleAmount else S.SaleAmount/nullif(P.PartAmount,0) end");
    }
    QString table() const { return tables == PartLines ? QStringLiteral("PartSaleDetail") : QStringLiteral("SaleDetail"); }
    int isPart() const { return tables == PartLines ? 1 : 0; }
};
const SaleSource Whole{SaleSource::WholeLines};
const SaleSource Parts{SaleSource::PartLines};
const SaleSource Merged{SaleSource::BothMerged};

// Line sums on the line's own prices (parts: per part and in parts), as the sums add them up.
const QString& SaleSumExpr = LineSums::Sale;
const QString& ProfitExpr = LineSums::Profit;
// The discount given: (list price - price sold) x quantity x doses; a line without a stored
// list price counts as sold at list price.
const QString& DiscountSumExpr = LineSums::Discount;

// The name a row by drug shows for a drug gone from the dictionary since it sold (its number
// beside it): its lines stay in every figure.
QString goneName(const Dialect& d, const QString& id)
{
    return d.concat({QStringLiteral("'已删除('"), QStringLiteral("cast(%1 as text)").arg(id), QStringLiteral("')'")});
}

// Whether the filters test columns of the drug dictionary.
bool filtersByDrugColumns(const SaleStaFilter& f)
{
    return !f.type.isEmpty() || !f.subType.isEmpty() || !f.kind.isEmpty();
}

// Whether the filters name a person (the sums per drug hold no person).
bool filtersByPerson(const SaleStaFilter& f)
{
    return operatorOf(f) || (f.allSales && !f.saler.isEmpty());
}

void drugColumnConditions(Conds& c, const SaleStaFilter& f)
{
    if (!f.type.isEmpty())
        c.eq(QStringLiteral("D.DrugType"), f.type);
    if (!f.subType.isEmpty())
        c.eq(QStringLiteral("D.DrugType1"), f.subType);
    if (!f.kind.isEmpty())
        c.eq(QStringLiteral("D.DrugKind"), f.kind);
}

// The filters of a sale line statement except its period; operColumn compares the operator filter.
void lineFilters(Conds& c, const SaleSource& src, const SaleStaFilter& f, const QString& operColumn)
{
    if (f.drugId.isValid())
        c.eq(src.drug(), f.drugId);
    if (const auto oper = operatorOf(f))
        c.eq(operColumn, *oper);
    if (f.allSales && !f.saler.isEmpty())
        c.eq(QStringLiteral("S.Sale_ID"), f.saler);
    drugColumnConditions(c, f);
}

// The period and filters of a sale line statement.
QString saleConditions(const SaleSource& src, const SaleStaFilter& f, const QString& operColumn, Sql::Binds& b,
                       const QString& timeColumn = QStringLiteral("S.SaleTime"))
{
    Conds c(b);
    c.period(timeColumn, f);
    lineFilters(c, src, f, operColumn);
    return c.text();
}

// Rows (Item, Qty, SaleSum, Profit, Discount, Lines) of one table's lines over the pieces: the
// lines themselves, or the month and year sums per drug (whole packs) or part; Item is the drug
// or the part. Drug filters are left to the caller's join. byTime: the lines are read by their
// time index ("+" keeps SQLite off the drug index).
QString drugPieceRows(const SaleSource& src, const std::vector<Summaries::Piece>& pieces, bool byTime, Sql::Binds& b)
{
    QStringList arms;
    for (const Summaries::Piece& p : pieces) {
        Conds c(b);
        if (p.source == Summaries::Piece::Lines) {
            c.piece(QStringLiteral("S.SaleTime"), p);
            arms << QStringLiteral("select %1S.%2 as Item,S.SaleOnce*S.SaleAmount as Qty,%3 as SaleSum,%4 as Profit,%5 as Discount,1 as Lines"
                                   " from %6 S where 1=1")
                            .arg(byTime ? QStringLiteral("+") : QString(),
                                 src.tables == SaleSource::PartLines ? QStringLiteral("Part_ID") : QStringLiteral("Drug_ID"), SaleSumExpr,
                                 ProfitExpr, DiscountSumExpr, src.table())
                        + c.text();
        } else {
            c.piece(QStringLiteral("SumStart"), p);
            arms << QStringLiteral("select Item,Qty,SaleSum,Profit,Discount,Lines from SaleSumDrug where Span=%1 and IsPart=%2")
                            .arg(Summaries::SpanOf(p))
                            .arg(src.isPart())
                        + c.text();
        }
    }
    return arms.join(QStringLiteral(" union all "));
}

// Whether the lines of the pieces are grouped by drug from their time index (SQLite, few lines).
bool linesByTime(const QSqlDatabase& db, const std::vector<Summaries::Piece>& pieces)
{
    return !Dialect::of(db).isPostgres() && Summaries::FewLinesPerDrug(db, pieces);
}

// Per drug over the pieces (Drug_ID, AmountSum in packs, SaleSum, Profit, DiscountSum, Lines):
// the parts' sums are read per part and turned into packs by their split setting.
QString drugSums(const SaleSource& src, const std::vector<Summaries::Piece>& pieces, bool byTime, Sql::Binds& b)
{
    const QString grouped = QStringLiteral("select X.Item as Item,sum(X.Qty) as Qty,sum(X.SaleSum) as SaleSum,sum(X.Profit) as Profit,"
                                           "sum(X.Discount) as Discount,sum(X.Lines) as Lines from (%1) X group by X.Item")
                                .arg(drugPieceRows(src, pieces, byTime, b));
    if (src.tables == SaleSource::PartLines)
        return QStringLiteral("select P.Drug_ID as Drug_ID,X.Qty/nullif(P.PartAmount,0) as AmountSum,X.SaleSum as SaleSum,X.Profit as Profit,"
                              "X.Discount as DiscountSum,X.Lines as Lines from (%1) X join DrugPart P on P.Part_ID=X.Item")
            .arg(grouped);
    return QStringLiteral("select X.Item as Drug_ID,X.Qty as AmountSum,X.SaleSum as SaleSum,X.Profit as Profit,X.Discount as DiscountSum,"
                          "X.Lines as Lines from (%1) X")
        .arg(grouped);
}

// Rows (Oper_ID as the person of keyColumn, AmountSum in packs, SaleSum, Profit, DiscountSum,
// Lines) of both tables over day pieces: the day sums per person, and the lines of the parts of
// days. Person filters only (the caller has no drug filters).
QString personPieceRows(const std::vector<Summaries::Piece>& pieces, const SaleStaFilter& f, const QString& keyColumn,
                        const QString& operColumn, Sql::Binds& b)
{
    QStringList arms;
    for (const Summaries::Piece& p : pieces) {
        if (p.source == Summaries::Piece::Lines) {
            for (const SaleSource* src : {&Whole, &Parts}) {
                Conds c(b);
                c.piece(QStringLiteral("S.SaleTime"), p);
                lineFilters(c, *src, f, QStringLiteral("S.") + operColumn);
                arms << QStringLiteral("select S.%1 as Oper_ID,S.SaleTime as SaleTime,S.SaleOnce*%2 as AmountSum,%3 as SaleSum,%4 as Profit,"
                                       "%5 as DiscountSum,1 as Lines")
                                .arg(keyColumn, src->quantity(), SaleSumExpr, ProfitExpr, DiscountSumExpr)
                            + src->from(false) + QStringLiteral(" where 1=1") + c.text();
            }
            continue;
        }
        Conds c(b);
        c.piece(QStringLiteral("SumDay"), p);
        if (const auto oper = operatorOf(f))
            c.eq(operColumn, *oper);
        if (f.allSales && !f.saler.isEmpty())
            c.eq(QStringLiteral("Sale_ID"), f.saler);
        arms << QStringLiteral("select nullif(%1,'') as Oper_ID,SumDay as SaleTime,Packs as AmountSum,SaleSum,Profit,Discount as DiscountSum,Lines"
                               " from SaleSumPerson where 1=1")
                        .arg(keyColumn)
                    + c.text();
    }
    return arms.join(QStringLiteral(" union all "));
}

// The drugs gone from the dictionary that sold in [start, end), as a statement of one column
// Drug_ID (a few, mostly none): those of the year sums of the period's years (the sums hold every
// line before the mark) and of the lines from the mark on.
QString goneDrugs(const QSqlDatabase& db, const QDateTime& start, const QDateTime& end, Sql::Binds& b)
{
    const auto bound = [&b](const QString& v) {
        const QString name = QStringLiteral(":g%1").arg(b.size());
        b.emplace_back(name, v);
        return name;
    };
    const QString ya = bound(DbValue::dayStart(QDate(start.date().year(), 1, 1)));
    const QString ye = bound(DbValue::dateTimeText(end));
    const QString s = bound(DbValue::dateTimeText(start));
    const QString e = bound(DbValue::dateTimeText(end));
    const QString fromMark = Dialect::of(db).isPostgres() ? QStringLiteral("greatest(cast(%1 as timestamp),(select Through from SumMark))").arg(s)
                                                          : QStringLiteral("max(%1,(select Through from SumMark))").arg(s);
    return QStringLiteral("select G.Item as Drug_ID from SaleSumDrug G where G.Span=2 and G.SumStart>=%1 and G.SumStart<%2 and G.IsPart=0"
                          " and not exists (select 1 from DrugInfo D where D.Drug_ID=G.Item)"
                          " union select L.Drug_ID from SaleDetail L where L.SaleTime>=%3 and L.SaleTime<%4"
                          " and not exists (select 1 from DrugInfo D where D.Drug_ID=L.Drug_ID)")
        .arg(ya, ye, fromMark, e);
}

// SQLite groups by sorting: a year of lines taken by the time index is sorted line by line,
// which costs several times more than reading the grouping key's sums index in its order
// (each line's time tested there). "+" keeps the time index out of the plan of a period
// longer than a quarter; a shorter one still narrows by it. By drug, the drugs are walked in
// key order and each one's period is a range of the drug's sums index, so no line's time is
// tested. The opened-pack lines are few and are read per pack from their own sums index.
// PostgreSQL groups by hashing.
constexpr qint64 LongPeriodDays = 92;
bool wholeLinesInKeyOrder(const QSqlDatabase& db, const SaleSource& src, const SaleStaFilter& f)
{
    const auto [start, end] = periodOf(f);
    return src.tables == SaleSource::WholeLines && !Dialect::of(db).isPostgres() && start.daysTo(end) > LongPeriodDays + 1;
}

// One group per drug or person from one table's lines.
QString statisticsArm(const QSqlDatabase& db, const SaleSource& src, const SaleStaFilter& f, SaleStaMode mode, Sql::Binds& b)
{
    const QString key = mode == SaleStaMode::ByDrug    ? src.drug()
                        : mode == SaleStaMode::BySaler ? QStringLiteral("S.Sale_ID")
                                                       : QStringLiteral("S.Oper_ID");
    const QString operColumn = mode == SaleStaMode::ByCashier ? QStringLiteral("S.Oper_ID") : QStringLiteral("S.Sale_ID");
    const QString keyName = mode == SaleStaMode::ByDrug ? QStringLiteral("Drug_ID") : QStringLiteral("Oper_ID");
    const QString sums = QStringLiteral("sum(S.SaleOnce*%1) as AmountSum,sum(%2) as SaleSum,sum(%3) as Profit,sum(%4) as DiscountSum,"
                                        "count(*) as Lines")
                             .arg(src.quantity(), SaleSumExpr, ProfitExpr, DiscountSumExpr);
    if (wholeLinesInKeyOrder(db, src, f) && mode == SaleStaMode::ByDrug) {
        // The dictionary walked drug by drug, and the drugs gone from it since they sold.
        const auto [start, end] = periodOf(f);
        QString arm = QStringLiteral("select D.Drug_ID as Drug_ID,") + sums
                      + QStringLiteral(" from DrugInfo D join SaleDetail S on S.Drug_ID=D.Drug_ID where 1=1")
                      + saleConditions(src, f, operColumn, b) + QStringLiteral(" group by D.Drug_ID");
        if (!filtersByDrugColumns(f))
            arm += QStringLiteral(" union all select S.Drug_ID,") + sums + QStringLiteral(" from SaleDetail S where S.Drug_ID in (")
                   + goneDrugs(db, start, end, b) + QStringLiteral(")") + saleConditions(src, f, operColumn, b) + QStringLiteral(" group by S.Drug_ID");
        return arm;
    }
    return QStringLiteral("select %1 as %2,").arg(key, keyName) + sums + src.from(filtersByDrugColumns(f)) + QStringLiteral(" where 1=1")
           + saleConditions(src, f, operColumn, b, wholeLinesInKeyOrder(db, src, f) ? QStringLiteral("+S.SaleTime") : QStringLiteral("S.SaleTime"))
           + QStringLiteral(" group by ") + key;
}

// The conditions of a drug's own rows in the pieces: its lines (on S.SaleTime) and its month
// and year sums (on Y), each a few index look-ups; empty where the pieces hold none.
struct PieceConditions {
    QString lines;
    QString sums;
};
PieceConditions pieceConditions(const std::vector<Summaries::Piece>& pieces, Sql::Binds& b)
{
    QStringList lines;
    QStringList sums;
    const auto bound = [&b](const QDateTime& t) {
        const QString name = QStringLiteral(":w%1").arg(b.size());
        b.emplace_back(name, DbValue::dateTimeText(t));
        return name;
    };
    for (const Summaries::Piece& p : pieces) {
        if (p.source == Summaries::Piece::Lines) {
            lines << QStringLiteral("(") + Summaries::Within(QStringLiteral("S.SaleTime"), p, b) + QStringLiteral(")");
            continue;
        }
        const bool years = p.source == Summaries::Piece::Years;
        QStringList starts;
        for (QDate d = p.start.date(); d < p.end.date(); d = years ? d.addYears(1) : d.addMonths(1))
            starts << bound(QDateTime(d, QTime(0, 0)));
        sums << QStringLiteral("(Y.Span=%1 and Y.SumStart in (%2)%3)")
                    .arg(Summaries::SpanOf(p))
                    .arg(starts.join(QLatin1Char(',')), Summaries::BeyondTest(p, b));
    }
    return {lines.join(QStringLiteral(" or ")), sums.join(QStringLiteral(" or "))};
}

// By drug over a long period: the dictionary walked in name order, each drug's figures added up
// from its own lines and month and year sums (index look-ups of that drug), so that the list's
// first rows come without every drug of the period grouped and sorted by name first. Its rows
// carry no totals: those of every row take the grouping the walk avoids (ReadStatisticsTotals).
QString drugWalk(const QSqlDatabase& db, const SaleStaFilter& f, const std::vector<Summaries::Piece>& pieces, Sql::Binds& b)
{
    const PieceConditions where = pieceConditions(pieces, b);
    Conds filter(b);
    drugColumnConditions(filter, f);
    // One figure of a drug (or part): its lines' sum and its sums' one.
    const auto figure = [&](const SaleSource& src, const QString& item, const QString& lineExpr, const QString& column) {
        QStringList parts;
        if (!where.lines.isEmpty())
            parts << QStringLiteral("coalesce((select sum(%1) from %2 S where S.%3=%4 and (%5)),0)")
                         .arg(lineExpr, src.table(), src.isPart() ? QStringLiteral("Part_ID") : QStringLiteral("Drug_ID"), item, where.lines);
        if (!where.sums.isEmpty())
            parts << QStringLiteral("coalesce((select sum(Y.%1) from SaleSumDrug Y where Y.IsPart=%2 and Y.Item=%3 and (%4)),0)")
                         .arg(column)
                         .arg(src.isPart())
                         .arg(item, where.sums);
        return parts.join(QLatin1Char('+'));
    };
    QStringList arms;
    for (const SaleSource* src : {&Whole, &Parts}) {
        const bool part = src == &Parts;
        const QString item = part ? QStringLiteral("P.Part_ID") : QStringLiteral("D.Drug_ID");
        const QString packs = part ? QStringLiteral("(%1)/nullif(P.PartAmount,0)") : QStringLiteral("%1");
        QString cols = QString(packs).arg(figure(*src, item, QStringLiteral("S.SaleOnce*S.SaleAmount"), QStringLiteral("Qty")))
                       + QStringLiteral(" as AmountSum1,") + figure(*src, item, SaleSumExpr, QStringLiteral("SaleSum")) + QStringLiteral(" as SaleSum1,");
        if (f.allSales)
            cols += figure(*src, item, ProfitExpr, QStringLiteral("Profit")) + QStringLiteral(" as Profit1,");
        cols += figure(*src, item, DiscountSumExpr, QStringLiteral("Discount")) + QStringLiteral(" as DiscountSum");
        arms << QStringLiteral("select D.Drug_ID as Drug_ID,D.DrugName as DrugName1,D.DrugSpec as DrugSpec1,%1 as Unit1,"
                               "D.Manufacturer as Manufacturer1,D.PassNo as PassNo,")
                        .arg(part ? Dialect::of(db).concat({QStringLiteral("coalesce(D.DrugUnit,'')"), QStringLiteral("'(拆零)'")})
                                  : QStringLiteral("D.DrugUnit"))
                    + cols + QStringLiteral(" from DrugInfo D")
                    // The dictionary stays the outer loop (SQLite keeps a cross join's order), so the
                    // parts' rows come in name order too and merge with the packs' without a sort.
                    // PostgreSQL reorders joins by its estimates: the parts are looked up from each
                    // drug walked (a lateral look-up it cannot flatten), not every part figured first.
                    + (!part                          ? QStringLiteral(" where ")
                       : Dialect::of(db).isPostgres() ? QStringLiteral(" cross join lateral (select P.Part_ID,P.PartAmount from DrugPart P"
                                                                       " where P.Drug_ID=D.Drug_ID offset 0) P where ")
                                                      : QStringLiteral(" cross join DrugPart P where P.Drug_ID=D.Drug_ID and "))
                    + figure(*src, item, QStringLiteral("1"), QStringLiteral("Lines")) + QStringLiteral(">0") + filter.text();
    }
    // Drugs gone from the dictionary since they sold keep their rows (no drug filter can hold them).
    if (!filtersByDrugColumns(f)) {
        const auto [start, end] = periodOf(f);
        const QString item = QStringLiteral("G.Drug_ID");
        QString cols = figure(Whole, item, QStringLiteral("S.SaleOnce*S.SaleAmount"), QStringLiteral("Qty")) + QStringLiteral(" as AmountSum1,")
                       + figure(Whole, item, SaleSumExpr, QStringLiteral("SaleSum")) + QStringLiteral(" as SaleSum1,");
        if (f.allSales)
            cols += figure(Whole, item, ProfitExpr, QStringLiteral("Profit")) + QStringLiteral(" as Profit1,");
        cols += figure(Whole, item, DiscountSumExpr, QStringLiteral("Discount")) + QStringLiteral(" as DiscountSum");
        arms << QStringLiteral("select G.Drug_ID as Drug_ID,%1 as DrugName1,cast(null as text) as DrugSpec1,cast(null as text) as Unit1,"
                               "cast(null as text) as Manufacturer1,cast(null as text) as PassNo,")
                        .arg(goneName(Dialect::of(db), item))
                    + cols + QStringLiteral(" from (%1) G where ").arg(goneDrugs(db, start, end, b))
                    + figure(Whole, item, QStringLiteral("1"), QStringLiteral("Lines")) + QStringLiteral(">0");
    }
    // PostgreSQL merges the kinds of row in name order only when each comes sorted (from the
    // dictionary's name index): otherwise it works out every drug's figures to sort them.
    if (Dialect::of(db).isPostgres())
        for (QString& arm : arms)
            arm = QStringLiteral("select * from (%1 order by DrugName1,Drug_ID) W").arg(arm);
    return arms.join(QStringLiteral(" union all "));
}

// A list by drug of this many lines a drug or more walks the dictionary in name order; fewer sell
// too few of the drugs walked, and are grouped and sorted.
constexpr double WalkLinesPerDrug = 0.25;

} // namespace

namespace {

// The statistics grouped in one pass: the listed rows L are built once (a name used twice is
// materialised on both engines) and the totals T are one pass over them, joined to every row:
// the grouping runs once for list and totals alike, and window sums over the whole list cost
// more than that pass. pieces: the period's pieces by drug from the sums (none: the lines).
// totalsOnly: the one row of T alone. manyDrugs: the pieces hold most of the dictionary (a list
// that walks it for its first rows).
QString groupedStatistics(const QSqlDatabase& db, const SaleStaFilter& f, SaleStaMode mode, const std::vector<Summaries::Piece>* pieces,
                          Sql::Binds& b, bool totalsOnly = false, bool manyDrugs = false)
{
    QString cols = QStringLiteral("X.AmountSum as AmountSum1,X.SaleSum as SaleSum1,");
    QString totals = QStringLiteral("sum(L.AmountSum1) as StaAmount,sum(L.SaleSum1) as StaSale,");
    if (f.allSales) {
        cols += QStringLiteral("X.Profit as Profit1,");
        totals += QStringLiteral("sum(L.Profit1) as StaProfit,");
    }
    cols += QStringLiteral("X.DiscountSum as DiscountSum,X.Lines as Lines");
    totals += QStringLiteral("sum(L.DiscountSum) as StaDiscount,sum(L.Lines) as StaRows");
    QString rows;
    if (mode == SaleStaMode::ByDrug) {
        // The row of opened-pack parts carries a mark beside the pack's unit.
        QString arms;
        QString drugFilter;
        if (pieces) {
            const bool byTime = linesByTime(db, *pieces);
            arms = QStringLiteral("select X.*,0 as IsPart from (%1) X").arg(drugSums(Whole, *pieces, byTime, b))
                   + QStringLiteral(" union all select X.*,1 from (%1) X").arg(drugSums(Parts, *pieces, byTime, b));
            Conds c(b);
            drugColumnConditions(c, f);
            drugFilter = c.text();
        } else {
            arms = QStringLiteral("select X.*,0 as IsPart from (%1) X").arg(statisticsArm(db, Whole, f, mode, b))
                   + QStringLiteral(" union all select X.*,1 from (%1) X").arg(statisticsArm(db, Parts, f, mode, b));
        }
        rows = QStringLiteral("select X.Drug_ID as Drug_ID,case when D.Drug_ID is null then %2 else D.DrugName end as DrugName1,"
                              "D.DrugSpec as DrugSpec1,case when X.IsPart=1 then %1 else D.DrugUnit end as Unit1,"
                              "D.Manufacturer as Manufacturer1,D.PassNo as PassNo,")
                   .arg(Dialect::of(db).concat({QStringLiteral("coalesce(D.DrugUnit,'')"), QStringLiteral("'(拆零)'")}),
                        goneName(Dialect::of(db), QStringLiteral("X.Drug_ID")))
               + cols + QStringLiteral(" from (") + arms
               // PostgreSQL cannot estimate how many drugs the grouping gives (it guesses a few
               // hundred) and would look each one up in the key index: for most of the dictionary
               // one pass over it to hash took a year's statistics from 1.9 to 1.3 s. A drug gone
               // from the dictionary keeps its row (filters on the dictionary's columns drop it).
               + QStringLiteral(") X left join DrugInfo D on D.Drug_ID%1=X.Drug_ID where 1=1")
                     .arg(manyDrugs && Dialect::of(db).isPostgres() ? QStringLiteral("+0") : QString())
               + drugFilter;
    } else {
        // Whole and part lines of one person make one row.
        QString sums = QStringLiteral("sum(X.AmountSum) as AmountSum,sum(X.SaleSum) as SaleSum,");
        if (f.allSales)
            sums += QStringLiteral("sum(X.Profit) as Profit,");
        sums += QStringLiteral("sum(X.DiscountSum) as DiscountSum,sum(X.Lines) as Lines");
        QString arms;
        if (!f.drugId.isValid() && !filtersByDrugColumns(f)) {
            const auto days = piecesOf(db, f, Summaries::Grain::Days, SaleLineTables);
            const QString column = mode == SaleStaMode::BySaler ? QStringLiteral("Sale_ID") : QStringLiteral("Oper_ID");
            arms = personPieceRows(days, f, column, mode == SaleStaMode::ByCashier ? QStringLiteral("Oper_ID") : QStringLiteral("Sale_ID"), b);
        } else {
            arms = statisticsArm(db, Whole, f, mode, b) + QStringLiteral(" union all ") + statisticsArm(db, Parts, f, mode, b);
        }
        rows = QStringLiteral("select X.Oper_ID as Oper_ID,coalesce(O.OperName,X.Oper_ID) as SaleMan1,") + cols
               + QStringLiteral(" from (select X.Oper_ID as Oper_ID,") + sums + QStringLiteral(" from (") + arms
               + QStringLiteral(") X group by X.Oper_ID) X left join OperInfo O on O.Oper_ID=X.Oper_ID");
    }
    if (totalsOnly)
        return QStringLiteral("with L as (") + rows + QStringLiteral(") select ") + totals + QStringLiteral(" from L");
    return QStringLiteral("with L as (") + rows + QStringLiteral("),T as (select ") + totals
           + QStringLiteral(" from L) select L.*,T.* from T cross join L");
}

// Whether the statistics are grouped from the lines alone (with filters the sums hold no
// figures for), else from the pieces of the period by drug.
bool groupedFromLines(const SaleStaFilter& f, SaleStaMode mode)
{
    return mode != SaleStaMode::ByDrug || filtersByPerson(f) || f.drugId.isValid();
}

} // namespace

SaleStaQuery BuildSaleStatistics(const QSqlDatabase& db, const SaleStaFilter& f, SaleStaMode mode)
{
    SaleStaQuery q;
    q.order = mode == SaleStaMode::ByDrug ? QStringLiteral("DrugName1,Drug_ID") : QStringLiteral("Oper_ID");
    if (groupedFromLines(f, mode)) {
        q.sql = groupedStatistics(db, f, mode, nullptr, q.binds);
        return q;
    }
    const auto pieces = piecesOf(db, f, Summaries::Grain::MonthsAndYears, SaleLineTables);
    if (Summaries::LinesPerDrug(db, pieces, false) >= WalkLinesPerDrug) {
        // The first rows by walking the dictionary; every row (a sort by a title, a print) and
        // the totals grouped.
        q.sql = drugWalk(db, f, pieces, q.binds);
        q.wholeSql = groupedStatistics(db, f, mode, &pieces, q.wholeBinds, false, true);
        q.totalsApart = true;
    } else {
        q.sql = groupedStatistics(db, f, mode, &pieces, q.binds);
    }
    return q;
}

std::optional<std::vector<QSqlRecord>> ListSaleStatistics(const QSqlDatabase& db, const SaleStaFilter& f, SaleStaMode mode,
                                                          Sql::Error* err)
{
    const SaleStaQuery q = BuildSaleStatistics(db, f, mode);
    const bool whole = !q.wholeSql.isEmpty();
    return Sql::rows(db, (whole ? q.wholeSql : q.sql) + QStringLiteral(" order by ") + q.order, whole ? q.wholeBinds : q.binds, err);
}

std::optional<SaleStaTotals> ReadStatisticsTotals(const QSqlDatabase& db, const SaleStaFilter& f, SaleStaMode mode, Sql::Error* err)
{
    Sql::Binds b;
    QString sql;
    if (groupedFromLines(f, mode)) {
        sql = groupedStatistics(db, f, mode, nullptr, b, true);
    } else {
        const auto pieces = piecesOf(db, f, Summaries::Grain::MonthsAndYears, SaleLineTables);
        sql = groupedStatistics(db, f, mode, &pieces, b, true);
    }
    const auto row = Sql::firstRow(db, sql, b, err);
    if (!row)
        return std::nullopt;
    return ShowStatisticsTotals(*row, f.allSales);
}

SaleStaTotals ShowStatisticsTotals(const QSqlRecord& anyRow, bool withProfit)
{
    // An empty list has no row: every total is 0.
    SaleStaTotals t;
    t.amount = anyRow.value(QStringLiteral("StaAmount")).toDouble();
    t.sale = anyRow.value(QStringLiteral("StaSale")).toDouble();
    t.discount = anyRow.value(QStringLiteral("StaDiscount")).toDouble();
    t.count = anyRow.value(QStringLiteral("StaRows")).toLongLong();
    if (withProfit)
        t.profit = anyRow.value(QStringLiteral("StaProfit")).toDouble();
    return t;
}

namespace {

QString detailArm(const SaleSource& src, const SaleStaFilter& f, Sql::Binds& b)
{
    const QString qty = src.quantity();
    QString cost = f.allSales ? QStringLiteral("S.InPrice as InPrice1,(S.OutPrice-S.InPrice) as cPrice,"
                                               "S.InPrice*S.SaleOnce*S.SaleAmount as InSum,")
                                    + ProfitExpr + QStringLiteral(" as SaleProfit,")
                              : QStringLiteral("'***' as SaleProfit,");
    return QStringLiteral("select S.AutoIndex as AutoIndex,S.SaleTime as SaleTime,S.TicketNo as TicketNo,%1 as SaleAmount,"
                          "S.SaleOnce as SaleOnce,%3 as Doses,S.OutPrice as OutPrice,S.ProductNo as ProductNo,%2 as SaleSum,")
               .arg(qty, SaleSumExpr, SaleDosesSql(QStringLiteral("S"), QStringLiteral("D")))
           + cost
           + QStringLiteral("D.DrugName as DrugName,D.DrugSpec as DrugSpec,D.IsRecipe as IsRecipe,D.Manufacturer as Manufacturer,"
                            "D.PassNo as PassNo,D.DrugKind as DrugKind,D.DrugUnit as DrugUnit,O.OperName as OperName,"
                            "coalesce(C.Name,'') as CustomerName,S.SaleOnce*%1 as AmountSum,%2 as DisSum")
                 .arg(qty, DiscountSumExpr)
           + src.from(true, true)
           + QStringLiteral(" left join OperInfo O on O.Oper_ID=S.Sale_ID left join Customer C on C.Customer_ID=S.Customer_ID"
                            " where 1=1")
           + src.mergedPartsKept() + saleConditions(src, f, QStringLiteral("S.Oper_ID"), b);
}

// The sums of the same lines without the columns only shown (operator and customer joins
// drop no line: they are LEFT JOINs on unique keys).
QString detailSumsArm(const SaleSource& src, const SaleStaFilter& f, Sql::Binds& b)
{
    return QStringLiteral("select S.SaleOnce*%1 as AmountSum,%2 as SaleSum,%3 as Profit,%4 as DiscountSum,1 as Lines")
               .arg(src.quantity(), SaleSumExpr, ProfitExpr, DiscountSumExpr)
           + src.from(filtersByDrugColumns(f)) + QStringLiteral(" where 1=1") + saleConditions(src, f, QStringLiteral("S.Oper_ID"), b);
}

} // namespace

SaleStaQuery ListSaleDetail(const QSqlDatabase& db, const SaleStaFilter& f)
{
    SaleStaQuery q;
    // SQLite merges the two parts in time order by itself.
    q.sql = Dialect::of(db).isPostgres() ? detailArm(Merged, f, q.binds)
                                         : detailArm(Whole, f, q.binds) + QStringLiteral(" union all ") + detailArm(Parts, f, q.binds);
    q.order = QStringLiteral("SaleTime,TicketNo,AutoIndex");
    return q;
}

std::optional<SaleStaTotals> ShowDetailTotals(const QSqlDatabase& db, const SaleStaFilter& f, Sql::Error* err)
{
    // Rows (AmountSum, SaleSum, Profit, DiscountSum, Lines): day sums per person without drug
    // filters, month and year sums per drug with drug filters but no person, else the lines.
    Sql::Binds b;
    QString lines;
    if (!f.drugId.isValid() && !filtersByDrugColumns(f)) {
        lines = personPieceRows(piecesOf(db, f, Summaries::Grain::Days, SaleLineTables), f, QStringLiteral("Sale_ID"),
                                QStringLiteral("Oper_ID"), b);
    } else if (!f.drugId.isValid() && !filtersByPerson(f)) {
        const auto pieces = piecesOf(db, f, Summaries::Grain::MonthsAndYears, SaleLineTables);
        const bool byTime = linesByTime(db, pieces);
        QStringList parts;
        for (const SaleSource* src : {&Whole, &Parts}) {
            Conds c(b);
            drugColumnConditions(c, f);
            parts << QStringLiteral("select X.AmountSum,X.SaleSum,X.Profit,X.DiscountSum,X.Lines from (%1) X"
                                    " join DrugInfo D on D.Drug_ID=X.Drug_ID where 1=1")
                             .arg(drugSums(*src, pieces, byTime, b))
                         + c.text();
        }
        lines = parts.join(QStringLiteral(" union all "));
    } else {
        lines = detailSumsArm(Whole, f, b) + QStringLiteral(" union all ") + detailSumsArm(Parts, f, b);
    }
    const auto row = Sql::firstRow(db,
                                   QStringLiteral("select sum(AmountSum),sum(SaleSum),sum(DiscountSum),sum(Profit),sum(Lines) from (")
                                       + lines + QStringLiteral(") T"),
                                   b, err);
    if (!row)
        return std::nullopt;
    // No lines: NULL sums, shown as 0.
    SaleStaTotals t;
    t.amount = row->value(0).toDouble();
    t.sale = row->value(1).toDouble();
    t.discount = row->value(2).toDouble();
    if (f.allSales)
        t.profit = row->value(3).toDouble();
    t.count = row->value(4).toLongLong();
    return t;
}

std::optional<std::vector<SalesTrendPoint>> ShowSalesTrend(const QSqlDatabase& db, const SaleStaFilter& f, Sql::Error* err)
{
    // One statement grouped by day: the day sums of all persons (whole packs and opened packs,
    // as the totals count them), or one drug's lines through its index and its parts' lines; a
    // part of a day comes from the lines.
    const Dialect d = Dialect::of(db);
    Sql::Binds b;
    // The chart counts every person's sales.
    SaleStaFilter everyone = f;
    everyone.allSales = true;
    everyone.oper.clear();
    everyone.saler.clear();
    QString rows;
    if (f.drugId.isValid()) {
        QStringList arms;
        for (const SaleSource* src : {&Whole, &Parts})
            arms << QStringLiteral("select S.SaleTime as SaleTime,%1 as SaleSum,%2 as Profit").arg(SaleSumExpr, ProfitExpr) + src->from(false)
                        + QStringLiteral(" where 1=1") + saleConditions(*src, everyone, QStringLiteral("S.Sale_ID"), b);
        rows = arms.join(QStringLiteral(" union all "));
    } else {
        rows = personPieceRows(piecesOf(db, f, Summaries::Grain::Days, SaleLineTables), everyone, QStringLiteral("Sale_ID"),
                               QStringLiteral("Sale_ID"), b);
    }
    const QString day = d.isPostgres() ? QStringLiteral("cast(X.SaleTime as date)") : QStringLiteral("substr(X.SaleTime,1,10)");
    const auto list = Sql::rows(db,
                                QStringLiteral("select %1 as SaleDay,sum(X.SaleSum) as TotalAmount,sum(X.Profit) as TotalProfit from (%2) X"
                                               " group by %1 order by %1")
                                    .arg(day, rows),
                                b, err);
    if (!list)
        return std::nullopt;
    std::vector<SalesTrendPoint> out;
    out.reserve(list->size());
    for (const QSqlRecord& r : *list)
        out.push_back({r.value(0).toDate(), r.value(1).toDouble(), r.value(2).toDouble()});
    return out;
}
