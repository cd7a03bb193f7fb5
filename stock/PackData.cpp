#include "PackData.h"

#include "StockModel.h"
#include "app/DataModule.h"
#include "app/Summaries.h"

#include <QStringList>

namespace {

// A condition on one part of the ledger, bound under a name of that part.
void narrow(QString& sql, Sql::Binds& binds, const LedgerFilter& f, const QString& drugCol, const QString& batchCol, int part)
{
    if (f.drugId.isValid()) {
        const QString p = QStringLiteral(":d%1").arg(part);
        sql += QStringLiteral(" and %1=%2").arg(drugCol, p);
        binds.push_back({p, f.drugId});
    }
    if (!f.productNo.isEmpty()) {
        const QString p = QStringLiteral(":p%1").arg(part);
        sql += QStringLiteral(" and %1=%2").arg(batchCol, p);
        binds.push_back({p, f.productNo});
    }
}

void period(QString& sql, Sql::Binds& binds, const LedgerFilter& f, const QString& timeCol, int part)
{
    const QString s = QStringLiteral(":s%1").arg(part);
    const QString e = QStringLiteral(":e%1").arg(part);
    sql += QStringLiteral(" where ") + Sql::Period::days(f.from, f.to).condition(timeCol, s, e, binds);
}

} // namespace

namespace {

// PostgreSQL merges the parts in time order only for a part that reads one table with no
// condition of its own: any other part is planned as a subquery for all its rows, and the
// sales of the whole period were sorted before the first row came. So the period and the
// filters stand outside the union (they reach each part as its own conditions), the sales
// part reads its time index in order, and the drug's names join the merged rows.
LedgerQuery postgresLedger(const LedgerFilter& f)
{
    LedgerQuery q;
    const QString parts = QStringLiteral(
        "select S.StockDate as RecDate,cast('入库' as text) as Action,S.ProductNo,coalesce(SP.Name,'') as Memo,S.Drug_ID,"
        "S.StockAmount as Amount,S.StockAmount*S.StockPrice as SumAmount"
        " from StockInfo S left join SupplyerInfo SP on S.Supplyer_ID=SP.Supplyer_ID"
        " union all select SO.StockOutDate,SOT.Name,ST.ProductNo,SO.ActionMemo,ST.Drug_ID,(-SO.StockOutAmount),"
        "(-SO.StockOutAmount*SO.StockOutPrice)"
        " from StockOutInfo SO join StockInfo ST on SO.Stock_Index=ST.Stock_Index join StockOutType SOT on SO.StockOutType=SOT.OutType_ID"
        " union all select S.SaleTime,cast('零售' as text),S.ProductNo,S.TicketNo,S.Drug_ID,(-S.SaleAmount),(-S.SaleAmount*S.OutPrice)"
        " from SaleDetail S"
        " union all select HD.SaleTime,cast('零售' as text),HD.ProductNo,HD.TicketNo,HD.Drug_ID,(-HD.Amount),(-HD.Amount*HD.OutPrice)"
        " from HerbalDrawInfo HD");
    q.sql = QStringLiteral("select L.RecDate,L.Action,L.ProductNo,L.Memo,D.DrugName,D.DrugSpec,D.DrugKind,D.IsRecipe,D.Manufacturer,"
                           "L.Amount,L.SumAmount from (%1) L join DrugInfo D on L.Drug_ID=D.Drug_ID")
                .arg(parts);
    period(q.sql, q.binds, f, QStringLiteral("L.RecDate"), 0);
    narrow(q.sql, q.binds, f, QStringLiteral("L.Drug_ID"), QStringLiteral("L.ProductNo"), 0);
    return q;
}

} // namespace

LedgerQuery LedgerStatement(const LedgerFilter& f, const Dialect& dialect)
{
    if (dialect.isPostgres())
        return postgresLedger(f);
    LedgerQuery q;
    // One part with the period and filters on its own columns, numbered for its bound names.
    int n = 0;
    const auto part = [&](QString sql, const char* time, const char* drug, const char* batch) {
        period(sql, q.binds, f, QLatin1String(time), ++n);
        narrow(sql, q.binds, f, QLatin1String(drug), QLatin1String(batch), n);
        return sql;
    };
    // Receipts with and without supplier in one part: a supplier whose row is gone leaves an
    // empty memo instead of hiding the receipt.
    const QString receipts = part(QStringLiteral(
        "select S.StockDate as RecDate,'入库' as Action,S.ProductNo,coalesce(SP.Name,'') as Memo,D.DrugName,D.DrugSpec,"
        "D.DrugKind,D.IsRecipe,D.Manufacturer,S.StockAmount as Amount,S.StockAmount*S.StockPrice as SumAmount"
        " from StockInfo S join DrugInfo D on S.Drug_ID=D.Drug_ID left join SupplyerInfo SP on S.Supplyer_ID=SP.Supplyer_ID"),
        "S.StockDate", "S.Drug_ID", "S.ProductNo");
    const QString outs = part(QStringLiteral(
        "select SO.StockOutDate as RecDate,SOT.Name as Action,ST.ProductNo,SO.ActionMemo as Memo,D.DrugName,D.DrugSpec,"
        "D.DrugKind,D.IsRecipe,D.Manufacturer,(-SO.StockOutAmount) as Amount,(-SO.StockOutAmount*SO.StockOutPrice) as SumAmount"
        " from StockOutInfo SO join StockInfo ST on SO.Stock_Index=ST.Stock_Index join DrugInfo D on ST.Drug_ID=D.Drug_ID"
        " join StockOutType SOT on SO.StockOutType=SOT.OutType_ID"),
        "SO.StockOutDate", "ST.Drug_ID", "ST.ProductNo");
    const QString sales = part(QStringLiteral(
        "select S.SaleTime as RecDate,'零售' as Action,S.ProductNo,S.TicketNo as Memo,D.DrugName,D.DrugSpec,"
        "D.DrugKind,D.IsRecipe,D.Manufacturer,(-S.SaleAmount) as Amount,(-S.SaleAmount*S.OutPrice) as SumAmount"
        " from SaleDetail S join DrugInfo D on S.Drug_ID=D.Drug_ID"),
        "S.SaleTime", "S.Drug_ID", "S.ProductNo");
    // What herbal compounds sold drew from their components' batches: sales of the components.
    const QString draws = part(QStringLiteral(
        "select HD.SaleTime as RecDate,'零售' as Action,HD.ProductNo,HD.TicketNo as Memo,D.DrugName,D.DrugSpec,"
        "D.DrugKind,D.IsRecipe,D.Manufacturer,(-HD.Amount) as Amount,(-HD.Amount*HD.OutPrice) as SumAmount"
        " from HerbalDrawInfo HD join DrugInfo D on HD.Drug_ID=D.Drug_ID"),
        "HD.SaleTime", "HD.Drug_ID", "HD.ProductNo");

    // A bare compound: ordered by time, SQLite reads each part's own time index in order and
    // merges the parts, so the first rows come without sorting the whole period.
    q.sql = receipts + QStringLiteral(" union all ") + outs + QStringLiteral(" union all ") + sales + QStringLiteral(" union all ") + draws;
    return q;
}

namespace {

// One kind of movement at the place as rows (Drug_ID, K, Aft, A, V, Q, SV): K the kind,
// Aft 1 when it happened after the period, A its signed effect on the place's stock, V the
// same at purchase price, Q and SV the amount and value the change table shows for it.
struct Movement {
    int kind;
    QString drug;
    QString effect;  // signed amount
    QString value;   // signed purchase value
    QString shown;   // amount shown
    QString shownValue;
    QString time;
    QString from;    // FROM clause
    QString where;   // conditions, the place as %1
    bool batchPlace = false; // the place is the batch's receiving place (older rows without their own)
};

// Draw: what a herbal compound's sale drew from a component's batch, shown with the sales.
enum Kind { Now = 0, Receipt, MoveIn, MoveOut, StockOut, Destruction, Sale, Correction, PackOpen, PutBack, Draw };

// Over a longer period SQLite sums the place's sale lines drug by drug from the index in drug
// order (one seek per drug) instead of sorting every line of the period by drug; for a month
// or so both cost the same.
constexpr qint64 SalesByDrugDays = 62;

// Stock outs without a place of their own after a period that ended longer ago than this are
// found through the place's batches (SQLite): the time index would read every place's stock
// outs of those years.
constexpr qint64 BatchPlaceAfterDays = 3 * 366;

// A movement part's figures in the columns of the change table's union: the stock now (NA, NV),
// the net effect after the period (AA, AV) and within it (IA, IV) at purchase price, and what the
// table shows of it in the period: in (STQ, STV), out (OQ, OV), sales (SQ, SV), corrections (CQ).
// Each part fills its own columns and zeros the rest, so that the final grouping only adds up.
const char* const MovementColumnNames = "NA,NV,AA,AV,IA,IV,STQ,STV,OQ,OV,SQ,SV,CQ";
QString movementColumns(int kind, bool after, const QString& effect, const QString& value, const QString& shown,
                        const QString& shownValue)
{
    QStringList c(13, QStringLiteral("0.0"));
    if (after) {
        c[2] = effect;
        c[3] = value;
    } else {
        c[4] = effect;
        c[5] = value;
        const int at = kind == Receipt || kind == MoveIn || kind == PutBack ? 6
                       : kind == Sale || kind == Draw                       ? 10
                       : kind == Correction                                 ? 12
                                                                            : 8;
        c[at] = shown;
        if (kind != Correction)
            c[at + 1] = shownValue;
    }
    return c.join(QLatin1Char(','));
}

// The place's sales per drug over [start, end) as movement rows: the engine's month and year
// sums of whole packs per drug and place, and the lines of the days at the edges.
QString salesFromSums(const QSqlDatabase& db, const QDateTime& start, const QDateTime& end, bool after, Sql::Binds& b)
{
    const auto pieces = Summaries::Split(db, start, end, Summaries::Grain::MonthsAndYears,
                                         {{QStringLiteral("SaleDetail"), QStringLiteral("SaleTime")}});
    QStringList rows;
    const auto all = pieces && !pieces->empty() ? *pieces : std::vector<Summaries::Piece>{{Summaries::Piece::Lines, start, end}};
    // A few lines are grouped from the place's time index, many by walking the drug index (SQLite).
    const QString item = !Dialect::of(db).isPostgres() && Summaries::FewLinesPerDrug(db, all) ? QStringLiteral("+S.Drug_ID")
                                                                                               : QStringLiteral("S.Drug_ID");
    for (const Summaries::Piece& p : all) {
        if (p.source == Summaries::Piece::Lines)
            rows << QStringLiteral("select %1 as Item,S.SaleOnce*S.SaleAmount as Qty,%2 as CostSum,%3 as SaleSum from SaleDetail S"
                                   " where S.Cabinet=:c and ")
                            .arg(item, LineSums::Cost, LineSums::Sale)
                        + Summaries::Within(QStringLiteral("S.SaleTime"), p, b);
        else
            rows << QStringLiteral("select Item,Qty,CostSum,SaleSum from SaleSumDrug where Span=%1 and IsPart=0 and Cabinet=:c and ")
                            .arg(Summaries::SpanOf(p))
                        + Summaries::Within(QStringLiteral("SumStart"), p, b);
    }
    return QStringLiteral("select X.Item,%1 from (%2) X group by X.Item")
        .arg(movementColumns(Sale, after, QStringLiteral("-sum(X.Qty)"), QStringLiteral("-sum(X.CostSum)"), QStringLiteral("sum(X.Qty)"),
                             QStringLiteral("sum(X.SaleSum)")),
             rows.join(QStringLiteral(" union all ")));
}

} // namespace

namespace {

// Every kind of movement at the place but the sales (read from their sums), the place as %1.
// A place condition starts with %2: nothing in the grouped statement, where each part reads the
// place's own index; "+" in the walk, so that SQLite seeks each drug's rows instead of
// reading the place's rows of the whole period once per drug.
std::vector<Movement> changeMovements(const Dialect& dialect)
{
    // Destructions written before the place was kept count at the batch's (latest) receiving place.
    const QString destroyedAt = QStringLiteral("%3coalesce(De.Cabinet,(select ST.Cabinet from StockInfo ST where ST.Drug_ID=De.Drug_ID"
                                               " and ST.ProductNo=De.ProductNo order by ST.Stock_Index desc%1))=%2")
                                    .arg(dialect.limit(1), QStringLiteral("%1"), QStringLiteral("%2"));
    const QString stockOutFrom = QStringLiteral("StockOutInfo SO join StockInfo ST on SO.Stock_Index=ST.Stock_Index");
    return {
        {Receipt, "ST.Drug_ID", "ST.StockAmount", "ST.StockAmount*ST.StockPrice", "ST.StockAmount", "ST.StockAmount*ST.StockPrice",
         "ST.StockDate", "StockInfo ST", "%2ST.Cabinet=%1 and ST.Conclusion=:ok"},
        {MoveIn, "C.Drug_ID", "C.Amount", "C.Amount*C.Price", "C.Amount", "C.Amount*C.Price", "C.ChangeDate", "CabinetChangeInfo C",
         "%2C.Cabinet2=%1"},
        {MoveOut, "C.Drug_ID", "-C.Amount", "-C.Amount*C.Price", "C.Amount", "C.Amount*C.Price", "C.ChangeDate", "CabinetChangeInfo C",
         "%2C.Cabinet1=%1"},
        // Stock outs from the place, and older ones without a place from a batch received
        // there: two parts, so each reads its own index range instead of every stock out.
        {StockOut, "ST.Drug_ID", "-SO.StockOutAmount", "-SO.StockOutAmount*ST.StockPrice", "SO.StockOutAmount",
         "SO.StockOutAmount*SO.StockOutPrice", "SO.StockOutDate", stockOutFrom, "%2SO.Cabinet=%1"},
        {StockOut, "ST.Drug_ID", "-SO.StockOutAmount", "-SO.StockOutAmount*ST.StockPrice", "SO.StockOutAmount",
         "SO.StockOutAmount*SO.StockOutPrice", "SO.StockOutDate", stockOutFrom, "SO.Cabinet is null and %2ST.Cabinet=%1", true},
        {Destruction, "De.Drug_ID", "-De.Amount", "-De.Amount*coalesce(De.price,0)", "De.Amount", "De.Amount*coalesce(De.price,0)",
         "De.DTime", "DestroyInfo De", destroyedAt},
        {PackOpen, "ST.Drug_ID", "-PO.Amount", "-PO.Amount*ST.StockPrice", "PO.Amount", "PO.Amount*ST.StockPrice", "PO.OpenTime",
         "PackOpenInfo PO join StockInfo ST on PO.Stock_Index=ST.Stock_Index", "%2PO.Cabinet=%1 and ST.Conclusion=:ok"},
        {PutBack, "ST.Drug_ID", "R.Amount", "R.Amount*ST.StockPrice", "R.Amount", "R.Amount*ST.StockPrice", "R.ReturnTime",
         "ReturnDrug R join StockInfo ST on R.Stock_Index=ST.Stock_Index", "%2R.Cabinet=%1 and ST.Conclusion=:ok"},
        // A draw carries its batch's drug and price: a batch cleaned up since changes nothing.
        {Draw, "HD.Drug_ID", "-HD.Amount", "-HD.Amount*HD.StockPrice", "HD.Amount", "HD.Amount*HD.OutPrice", "HD.SaleTime",
         "HerbalDrawInfo HD", "%2HD.Cabinet=%1"},
        {Sale, "S.Drug_ID", "-S.SaleAmount*S.SaleOnce", "-S.SaleAmount*S.SaleOnce*coalesce(S.InPrice,0)", "S.SaleAmount*S.SaleOnce",
         "S.SaleAmount*S.SaleOnce*S.OutPrice", "S.SaleTime", "SaleDetail S", "%2S.Cabinet=%1"},
        {Correction, "Inf.Drug_ID", "Inf.StockAmount", "Inf.StockAmount*Inf.StockPrice", "Inf.StockAmount",
         "Inf.StockAmount*Inf.StockPrice", "Inf.StockDate", "InferiorStockInfo Inf", "%2Inf.Cabinet=%1"},
    };
}

bool isIn(int kind)
{
    return kind == Receipt || kind == MoveIn || kind == PutBack;
}

// The values every form of the change table binds: the place, the accepted conclusion, the
// period as [:s, :e).
struct ChangePeriod {
    Sql::Binds binds;
    QDateTime start;
    QDateTime end;
};
ChangePeriod changePeriod(const QString& place, const QDate& from, const QDate& to)
{
    ChangePeriod c;
    c.binds = {{QStringLiteral(":ok"), QString::fromUtf8(StockAccepted)}, {QStringLiteral(":c"), place}};
    const Sql::Period days = Sql::Period::days(from, to);
    days.bind(c.binds, QStringLiteral(":s"), QStringLiteral(":e"));
    c.start = days.start;
    c.end = days.end;
    return c;
}

// The grouped statement of the change table: every movement kind summed per drug in its own
// parts, then grouped by drug, the drug's names joined last. Its columns are InOutInfo's.
QString groupedChangeTable(const QSqlDatabase& db, const QDate& from, const QDate& to, bool fromLines, ChangePeriod& c)
{
    const Dialect dialect = Dialect::of(db);
    const QString p = QStringLiteral(":c");
    // The drug is grouped as "+Drug_ID" so that SQLite reads by place and time instead of
    // walking a whole table in drug order.
    const QString plus = dialect.isPostgres() ? QString() : QStringLiteral("+");
    // The place's accepted stock now: the first part names the columns of the union.
    QStringList names = QString::fromLatin1(MovementColumnNames).split(QLatin1Char(','));
    QStringList now(13, QStringLiteral("0.0"));
    now[0] = QStringLiteral("sum(S.StockAmount)");
    now[1] = QStringLiteral("sum(S.StockAmount*S.StockPrice)");
    for (int i = 0; i < 13; ++i)
        now[i] += QStringLiteral(" as ") + names[i];
    // The storage rows carry their batch's drug, price and conclusion (kept by triggers): the
    // stock now needs no batch row, as in the stock totals.
    // SQLite walks the storage index that holds drug, place, conclusion, price and amount in
    // drug order, which groups them without a sort and reads no table row; the place's own
    // index would fetch each of its rows.
    QStringList parts{QStringLiteral("select S.Drug_ID as Drug_ID,%2 from StorageInfo S where %1S.Cabinet=:c and S.Conclusion=:ok group by 1")
                          .arg(plus, now.join(QLatin1Char(',')))};
    // Only movements since the period began change its figures. Each movement kind is summed
    // per drug within the period and after it in two parts, each one index range of place and
    // time, so the final grouping sees a few rows per drug instead of every sale line.
    const bool salesByDrug = !dialect.isPostgres() && from.daysTo(to) > SalesByDrugDays;
    for (const Movement& m : changeMovements(dialect)) {
        const auto sums = [&m](bool after) {
            return movementColumns(m.kind, after, QStringLiteral("sum(%1)").arg(m.effect), QStringLiteral("sum(%1)").arg(m.value),
                                   QStringLiteral("sum(%1)").arg(m.shown), QStringLiteral("sum(%1)").arg(m.shownValue));
        };
        const QString where = m.where.arg(p, QString());
        const QString within = QStringLiteral("%1>=:s and %1<:e").arg(m.time);
        // The sales of the period and of the time after it, from the sums of whole months and years.
        if (m.kind == Sale && !fromLines) {
            // (Dates the wrong way round: nothing within, and what came from the first date on after.)
            parts << salesFromSums(db, c.start, c.end, false, c.binds)
                  << salesFromSums(db, std::max(c.start, c.end), QDateTime(QDate(9999, 1, 1), QTime(0, 0)), true, c.binds);
            continue;
        }
        if (m.kind == Sale && salesByDrug)
            parts << QStringLiteral("select D.Drug_ID,%1 from DrugInfo D cross join %2 on S.Drug_ID=D.Drug_ID and %3 and %4 group by 1")
                         .arg(sums(false), m.from, where, within);
        else
            parts << QStringLiteral("select %1%2,%3 from %4 where %5 and %6 group by 1").arg(plus, m.drug, sums(false), m.from, where, within);
        const bool throughBatches = m.batchPlace && !dialect.isPostgres() && to.daysTo(QDate::currentDate()) > BatchPlaceAfterDays;
        parts << QStringLiteral("select %1%2,%3 from %4 where %5 and %6>=:e and %6>=:s group by 1")
                     .arg(plus, m.drug, sums(true), m.from, where, (throughBatches ? QStringLiteral("+") : QString()) + m.time);
    }
    // The figures are grouped by the drug's key alone; its names join the grouped rows.
    // PostgreSQL cannot estimate how many drugs the union holds (it guesses 200) and would
    // look each one up in the key index; "+0" leaves it one pass over the drugs to hash.
    return QStringLiteral("select D.Drug_ID as Drug_ID,D.DrugName as DrugName,D.DrugSpec as DrugSpec,D.DrugKind as DrugKind,"
                          "D.Manufacturer as Manufacturer,T.NA-T.AA as SAmount,T.NV-T.AV as SSumprice,T.STQ as STAmount,"
                          "T.STV as STSumprice,T.OQ as OAmount,T.OV as OSumprice,T.SQ as SalAmount,T.SV as SalSumprice,"
                          "T.NA-T.AA-T.IA as BAmount,T.NV-T.AV-T.IV as BSumPrice,T.CQ as Amount"
                          " from (select M.Drug_ID as Id,sum(M.NA) as NA,sum(M.NV) as NV,sum(M.AA) as AA,"
                          "sum(M.AV) as AV,sum(M.IA) as IA,sum(M.IV) as IV,sum(M.STQ) as STQ,sum(M.STV) as STV,sum(M.OQ) as OQ,sum(M.OV) as OV,"
                          "sum(M.SQ) as SQ,sum(M.SV) as SV,sum(M.CQ) as CQ from (%1) M group by M.Drug_ID) T join DrugInfo D on D.Drug_ID%2=T.Id")
        .arg(parts.join(QStringLiteral(" union all ")), dialect.isPostgres() ? QStringLiteral("+0") : QString());
}

// The change table as a walk of the dictionary in name order: each drug's figures are sums of
// its own rows at the place since the period began (a seek per kind and figure), and a drug
// without stock or movements there is passed over. The first rows come without every drug
// being figured; the rows and figures are the grouped statement's.
QString walkedChangeTable(const QSqlDatabase& db, ChangePeriod& c)
{
    const Dialect dialect = Dialect::of(db);
    const QString plus = dialect.isPostgres() ? QString() : QStringLiteral("+");
    const auto sum = [](const QString& expr, const QString& from, const QString& where) {
        return QStringLiteral("coalesce((select sum(%1) from %2 where %3),0)").arg(expr, from, where);
    };
    // (A correlated EXISTS under OR makes PostgreSQL hash the whole table first.)
    const QString one = dialect.limit(1);
    const auto exists = [&one](const QString& from, const QString& where) {
        return QStringLiteral("(select 1 from %1 where %2%3) is not null").arg(from, where, one);
    };
    const QString nowFrom = QStringLiteral("StorageInfo S");
    const QString nowWhere = QStringLiteral("S.Drug_ID=D.Drug_ID and %1S.Cabinet=:c and S.Conclusion=:ok").arg(plus);
    QStringList stock{sum(QStringLiteral("S.StockAmount"), nowFrom, nowWhere)};
    QStringList stockValue{sum(QStringLiteral("S.StockAmount*S.StockPrice"), nowFrom, nowWhere)};
    QStringList opening = stock, openingValue = stockValue;
    QStringList in, inValue, out, outValue, drawn, drawnValue, corrections;
    QStringList any{exists(nowFrom, nowWhere)};

    for (const Movement& m : changeMovements(dialect)) {
        if (m.kind == Sale)
            continue;
        const QString rows = QStringLiteral("%1=D.Drug_ID and %2").arg(m.drug, m.where.arg(QStringLiteral(":c"), plus));
        const QString time = plus + m.time;
        const QString within = QStringLiteral("%1 and %2>=:s and %2<:e").arg(rows, time);
        const QString after = QStringLiteral("%1 and %2>=:e and %2>=:s").arg(rows, time);
        const QString since = QStringLiteral("%1 and %2>=:s").arg(rows, time);
        // Closing = now less what came after; opening = now less everything since the start.
        stock << QStringLiteral("-") + sum(m.effect, m.from, after);
        stockValue << QStringLiteral("-") + sum(m.value, m.from, after);
        opening << QStringLiteral("-") + sum(m.effect, m.from, since);
        openingValue << QStringLiteral("-") + sum(m.value, m.from, since);
        QStringList& shown = m.kind == Correction ? corrections : isIn(m.kind) ? in : m.kind == Draw ? drawn : out;
        shown << sum(m.shown, m.from, within);
        if (m.kind != Correction)
            (isIn(m.kind) ? inValue : m.kind == Draw ? drawnValue : outValue) << sum(m.shownValue, m.from, within);
        any << exists(m.from, since);
    }

    // Sales: the lines of the days at the edges and the month and year sums between, within
    // the period and after it.
    const auto salePieces = [&](const QDateTime& start, const QDateTime& end) {
        const auto pieces = Summaries::Split(db, start, end, Summaries::Grain::MonthsAndYears,
                                             {{QStringLiteral("SaleDetail"), QStringLiteral("SaleTime")}});
        const auto all = pieces && !pieces->empty() ? *pieces : std::vector<Summaries::Piece>{{Summaries::Piece::Lines, start, end}};
        QStringList lines, sums;
        for (const Summaries::Piece& p : all) {
            if (p.source == Summaries::Piece::Lines)
                lines << QStringLiteral("(") + Summaries::Within(QStringLiteral("S.SaleTime"), p, c.binds) + QStringLiteral(")");
            else
                sums << QStringLiteral("(Span=%1 and ").arg(Summaries::SpanOf(p))
                            + Summaries::Within(QStringLiteral("SumStart"), p, c.binds) + QStringLiteral(")");
        }
        return std::pair{lines.join(QStringLiteral(" or ")), sums.join(QStringLiteral(" or "))};
    };
    const auto saleSum = [&](const std::pair<QString, QString>& pieces, const QString& lineExpr, const QString& sumExpr) {
        QStringList terms;
        if (!pieces.first.isEmpty())
            terms << sum(lineExpr, QStringLiteral("SaleDetail S"),
                         QStringLiteral("S.Drug_ID=D.Drug_ID and %1S.Cabinet=:c and (%2)").arg(plus, pieces.first));
        if (!pieces.second.isEmpty())
            terms << sum(sumExpr, QStringLiteral("SaleSumDrug"),
                         QStringLiteral("Item=D.Drug_ID and Cabinet=:c and IsPart=0 and (%1)").arg(pieces.second));
        return terms.isEmpty() ? QStringLiteral("0") : terms.join(QStringLiteral("+"));
    };
    const auto within = salePieces(c.start, c.end);
    const auto after = salePieces(std::max(c.start, c.end), QDateTime(QDate(9999, 1, 1), QTime(0, 0)));
    const QString qty = QStringLiteral("S.SaleAmount*S.SaleOnce");
    const QString cost = LineSums::Cost;
    const QString afterQty = saleSum(after, qty, QStringLiteral("Qty"));
    const QString afterCost = saleSum(after, cost, QStringLiteral("CostSum"));
    stock << QStringLiteral("+(") + afterQty + QStringLiteral(")");
    stockValue << QStringLiteral("+(") + afterCost + QStringLiteral(")");
    const QString sold = saleSum(within, qty, QStringLiteral("Qty"));
    const QString soldValue = saleSum(within, LineSums::Sale, QStringLiteral("SaleSum"));
    opening << QStringLiteral("+(") + afterQty + QStringLiteral(")+(") + sold + QStringLiteral(")");
    openingValue << QStringLiteral("+(") + afterCost + QStringLiteral(")+(") + saleSum(within, cost, QStringLiteral("CostSum"))
                        + QStringLiteral(")");
    any << exists(QStringLiteral("SaleDetail S"), QStringLiteral("S.Drug_ID=D.Drug_ID and %1S.Cabinet=:c and S.SaleTime>=:s").arg(plus));

    const auto total = [](const QStringList& terms) { return terms.isEmpty() ? QStringLiteral("0.0") : terms.join(QStringLiteral("+")); };
    return QStringLiteral("select D.Drug_ID as Drug_ID,D.DrugName as DrugName,D.DrugSpec as DrugSpec,D.DrugKind as DrugKind,"
                          "D.Manufacturer as Manufacturer,%1 as SAmount,%2 as SSumprice,%3 as STAmount,%4 as STSumprice,"
                          "%5 as OAmount,%6 as OSumprice,%7 as SalAmount,%8 as SalSumprice,%9 as BAmount,%10 as BSumPrice,%11 as Amount"
                          " from DrugInfo D where %12")
        .arg(stock.join(QString()), stockValue.join(QString()), total(in), total(inValue), total(out), total(outValue),
             QStringList{sold, drawn.join(QStringLiteral("+"))}.join(QStringLiteral("+")),
             QStringList{soldValue, drawnValue.join(QStringLiteral("+"))}.join(QStringLiteral("+")), opening.join(QString()),
             openingValue.join(QString()), total(corrections))
        .arg(any.join(QStringLiteral(" or ")));
}

} // namespace

bool BuildWarehouseChangeTable(const QSqlDatabase& db, const QString& place, const QDate& from, const QDate& to, QString* error,
                               bool fromLines)
{
    const Dialect dialect = Dialect::of(db);
    ChangePeriod c = changePeriod(place, from, to);
    const QString insert =
        QStringLiteral("insert into InOutInfo (Drug_ID,DrugName,DrugSpec,DrugKind,Manufacturer,SAmount,SSumprice,STAmount,STSumprice,"
                       "OAmount,OSumprice,SalAmount,SalSumprice,BAmount,BSumprice,Amount) ")
        + groupedChangeTable(db, from, to, fromLines, c);

    Transaction tx(db);
    if (!tx.begin()) {
        if (error)
            *error = tx.lastError();
        return false;
    }
    // PostgreSQL never reuses the space of deleted rows of a TEMP table (no vacuum reaches it),
    // so a delete would let the table grow with every build of the session; TRUNCATE cannot be
    // prepared, hence the plain exec. The setting of the work memory ends with the transaction.
    // SQLite empties a whole table by a delete without a condition just as fast.
    bool emptied = false;
    Sql::Error err;
    if (dialect.isPostgres()) {
        QSqlQuery q(db);
        emptied = q.exec(QStringLiteral("set local work_mem='%1MB'").arg(ChangeTableWorkMemory))
                  && q.exec(QStringLiteral("truncate InOutInfo"));
        if (!emptied)
            err = Sql::errorOf(q);
    } else {
        emptied = Sql::exec(db, QStringLiteral("delete from InOutInfo"), {}, &err);
    }
    if (!emptied || !Sql::exec(db, insert, c.binds, &err)) {
        if (error)
            *error = err.text;
        return false;
    }
    if (!tx.commit()) {
        if (error)
            *error = tx.lastError();
        return false;
    }
    return true;
}

ChangeTableQuery ChangeTableStatement(const QSqlDatabase& db, const QString& place, const QDate& from, const QDate& to)
{
    ChangeTableQuery q;
    ChangePeriod whole = changePeriod(place, from, to);
    q.wholeSql = groupedChangeTable(db, from, to, false, whole);
    q.wholeBinds = whole.binds;
    // Walking the dictionary pays when the place holds many of its drugs: a drug passed over
    // costs a probe per movement kind. A place with few is figured soonest by the grouped
    // statement. Storage rows stand in for the drugs (a count up to an eighth of the key range).
    const qint64 probe = std::max<qint64>(1, Sql::scalar(db, QStringLiteral("select max(Drug_ID) from DrugInfo"))
                                                     .value_or(QVariant())
                                                     .toLongLong()
                                                 / 8);
    const qint64 rows = Sql::scalar(db, QStringLiteral("select count(*) from (select 1 from StorageInfo where Cabinet=:c%1) T")
                                            .arg(Dialect::of(db).limit(static_cast<int>(std::min<qint64>(probe, 1000000)))),
                                    {{QStringLiteral(":c"), place}})
                            .value_or(QVariant())
                            .toLongLong();
    if (rows < probe) {
        q.sql = q.wholeSql;
        q.binds = q.wholeBinds;
        return q;
    }
    ChangePeriod walk = changePeriod(place, from, to);
    q.sql = walkedChangeTable(db, walk);
    q.binds = walk.binds;
    q.walks = true;
    return q;
}
