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
    sql += QStringLiteral(" where %1>=%2 and %1<%3").arg(timeCol, s, e);
    binds.push_back({s, DbValue::dayStart(f.from)});
    binds.push_back({e, DbValue::dayAfter(f.to)});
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
        " from SaleDetail S");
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
    // Receipts with and without supplier in one part: a supplier whose row is gone leaves an
    // empty memo instead of hiding the receipt.
    QString receipts = QStringLiteral(
        "select S.StockDate as RecDate,'入库' as Action,S.ProductNo,coalesce(SP.Name,'') as Memo,D.DrugName,D.DrugSpec,"
        "D.DrugKind,D.IsRecipe,D.Manufacturer,S.StockAmount as Amount,S.StockAmount*S.StockPrice as SumAmount"
        " from StockInfo S join DrugInfo D on S.Drug_ID=D.Drug_ID left join SupplyerInfo SP on S.Supplyer_ID=SP.Supplyer_ID");
    period(receipts, q.binds, f, QStringLiteral("S.StockDate"), 1);
    narrow(receipts, q.binds, f, QStringLiteral("S.Drug_ID"), QStringLiteral("S.ProductNo"), 1);

    QString outs = QStringLiteral(
        "select SO.StockOutDate as RecDate,SOT.Name as Action,ST.ProductNo,SO.ActionMemo as Memo,D.DrugName,D.DrugSpec,"
        "D.DrugKind,D.IsRecipe,D.Manufacturer,(-SO.StockOutAmount) as Amount,(-SO.StockOutAmount*SO.StockOutPrice) as SumAmount"
        " from StockOutInfo SO join StockInfo ST on SO.Stock_Index=ST.Stock_Index join DrugInfo D on ST.Drug_ID=D.Drug_ID"
        " join StockOutType SOT on SO.StockOutType=SOT.OutType_ID");
    period(outs, q.binds, f, QStringLiteral("SO.StockOutDate"), 2);
    narrow(outs, q.binds, f, QStringLiteral("ST.Drug_ID"), QStringLiteral("ST.ProductNo"), 2);

    QString sales = QStringLiteral(
        "select S.SaleTime as RecDate,'零售' as Action,S.ProductNo,S.TicketNo as Memo,D.DrugName,D.DrugSpec,"
        "D.DrugKind,D.IsRecipe,D.Manufacturer,(-S.SaleAmount) as Amount,(-S.SaleAmount*S.OutPrice) as SumAmount"
        " from SaleDetail S join DrugInfo D on S.Drug_ID=D.Drug_ID");
    period(sales, q.binds, f, QStringLiteral("S.SaleTime"), 3);
    narrow(sales, q.binds, f, QStringLiteral("S.Drug_ID"), QStringLiteral("S.ProductNo"), 3);

    // A bare compound: ordered by time, SQLite reads each part's own time index in order and
    // merges the parts, so the first rows come without sorting the whole period.
    q.sql = receipts + QStringLiteral(" union all ") + outs + QStringLiteral(" union all ") + sales;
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
};

enum Kind { Now = 0, Receipt, MoveIn, MoveOut, StockOut, Destruction, Sale, Correction, PackOpen, PutBack };

// Over a longer period SQLite sums the place's sale lines drug by drug from the index in drug
// order (one seek per drug) instead of sorting every line of the period by drug; for a month
// or so both cost the same.
constexpr qint64 SalesByDrugDays = 62;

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
    return QStringLiteral("select X.Item,%1,%2,-sum(X.Qty),-sum(X.CostSum),sum(X.Qty),sum(X.SaleSum) from (%3) X group by X.Item")
        .arg(Sale)
        .arg(after ? 1 : 0)
        .arg(rows.join(QStringLiteral(" union all ")));
}

} // namespace

bool BuildWarehouseChangeTable(const QSqlDatabase& db, const QString& place, const QDate& from, const QDate& to, QString* error,
                               bool fromLines)
{
    const Dialect dialect = Dialect::of(db);
    const QString accepted = QString::fromUtf8(StockAccepted);
    // Destructions written before the place was kept count at the batch's (latest) receiving place.
    const QString destroyedAt = QStringLiteral("coalesce(De.Cabinet,(select ST.Cabinet from StockInfo ST where ST.Drug_ID=De.Drug_ID"
                                               " and ST.ProductNo=De.ProductNo order by ST.Stock_Index desc%1))=%2")
                                    .arg(dialect.limit(1), QStringLiteral("%1"));
    const QString stockOutFrom = QStringLiteral("StockOutInfo SO join StockInfo ST on SO.Stock_Index=ST.Stock_Index");
    const std::vector<Movement> moves = {
        {Receipt, "ST.Drug_ID", "ST.StockAmount", "ST.StockAmount*ST.StockPrice", "ST.StockAmount", "ST.StockAmount*ST.StockPrice",
         "ST.StockDate", "StockInfo ST", "ST.Cabinet=%1 and ST.Conclusion=:ok"},
        {MoveIn, "C.Drug_ID", "C.Amount", "C.Amount*C.Price", "C.Amount", "C.Amount*C.Price", "C.ChangeDate", "CabinetChangeInfo C",
         "C.Cabinet2=%1"},
        {MoveOut, "C.Drug_ID", "-C.Amount", "-C.Amount*C.Price", "C.Amount", "C.Amount*C.Price", "C.ChangeDate", "CabinetChangeInfo C",
         "C.Cabinet1=%1"},
        // Stock outs from the place, and older ones without a place from a batch received
        // there: two parts, so each reads its own index range instead of every stock out.
        {StockOut, "ST.Drug_ID", "-SO.StockOutAmount", "-SO.StockOutAmount*ST.StockPrice", "SO.StockOutAmount",
         "SO.StockOutAmount*SO.StockOutPrice", "SO.StockOutDate", stockOutFrom, "SO.Cabinet=%1"},
        {StockOut, "ST.Drug_ID", "-SO.StockOutAmount", "-SO.StockOutAmount*ST.StockPrice", "SO.StockOutAmount",
         "SO.StockOutAmount*SO.StockOutPrice", "SO.StockOutDate", stockOutFrom, "SO.Cabinet is null and ST.Cabinet=%1"},
        {Destruction, "De.Drug_ID", "-De.Amount", "-De.Amount*coalesce(De.price,0)", "De.Amount", "De.Amount*coalesce(De.price,0)",
         "De.DTime", "DestroyInfo De", destroyedAt},
        {PackOpen, "ST.Drug_ID", "-PO.Amount", "-PO.Amount*ST.StockPrice", "PO.Amount", "PO.Amount*ST.StockPrice", "PO.OpenTime",
         "PackOpenInfo PO join StockInfo ST on PO.Stock_Index=ST.Stock_Index", "PO.Cabinet=%1 and ST.Conclusion=:ok"},
        {PutBack, "ST.Drug_ID", "R.Amount", "R.Amount*ST.StockPrice", "R.Amount", "R.Amount*ST.StockPrice", "R.ReturnTime",
         "ReturnDrug R join StockInfo ST on R.Stock_Index=ST.Stock_Index", "R.Cabinet=%1 and ST.Conclusion=:ok"},
        {Sale, "S.Drug_ID", "-S.SaleAmount*S.SaleOnce", "-S.SaleAmount*S.SaleOnce*coalesce(S.InPrice,0)", "S.SaleAmount*S.SaleOnce",
         "S.SaleAmount*S.SaleOnce*S.OutPrice", "S.SaleTime", "SaleDetail S", "S.Cabinet=%1"},
        {Correction, "Inf.Drug_ID", "Inf.StockAmount", "Inf.StockAmount*Inf.StockPrice", "Inf.StockAmount",
         "Inf.StockAmount*Inf.StockPrice", "Inf.StockDate", "InferiorStockInfo Inf", "Inf.Cabinet=%1"},
    };

    const QString p = QStringLiteral(":c");
    Sql::Binds b{{QStringLiteral(":ok"), accepted}, {p, place},
                 {QStringLiteral(":s"), DbValue::dayStart(from)}, {QStringLiteral(":e"), DbValue::dayAfter(to)}};
    // The drug is grouped as "+Drug_ID" so that SQLite reads by place and time instead of
    // walking a whole table in drug order.
    const QString plus = dialect.isPostgres() ? QString() : QStringLiteral("+");
    // The place's accepted stock now: the first part fixes the column types of the union.
    QStringList parts{QStringLiteral(
        "select %1ST.Drug_ID as Drug_ID,0 as K,0 as Aft,sum(S.StockAmount) as A,sum(S.StockAmount*ST.StockPrice) as V,0.0 as Q,"
        "0.0 as SV from StorageInfo S join StockInfo ST on S.Stock_Index=ST.Stock_Index where S.Cabinet=:c and ST.Conclusion=:ok"
        " group by 1").arg(plus)};
    // Only movements since the period began change its figures. Each movement kind is summed
    // per drug within the period and after it in two parts, each one index range of place and
    // time, so the final grouping sees a few rows per drug instead of every sale line.
    const bool salesByDrug = !dialect.isPostgres() && from.daysTo(to) > SalesByDrugDays;
    for (const Movement& m : moves) {
        const QString sums = QStringLiteral("sum(%1),sum(%2),sum(%3),sum(%4)").arg(m.effect, m.value, m.shown, m.shownValue);
        const QString within = QStringLiteral("%1>=:s and %1<:e").arg(m.time);
        // The sales of the period and of the time after it, from the sums of whole months and years.
        if (m.kind == Sale && !fromLines) {
            const QDateTime start = Summaries::PeriodStart(from);
            const QDateTime end = Summaries::PeriodEnd(to);
            // (Dates the wrong way round: nothing within, and what came from the first date on after.)
            parts << salesFromSums(db, start, end, false, b)
                  << salesFromSums(db, std::max(start, end), QDateTime(QDate(9999, 1, 1), QTime(0, 0)), true, b);
            continue;
        }
        if (m.kind == Sale && salesByDrug)
            parts << QStringLiteral("select D.Drug_ID,%1,0,%2 from DrugInfo D cross join %3 on S.Drug_ID=D.Drug_ID and %4 and %5"
                                    " group by 1")
                         .arg(QString::number(m.kind), sums, m.from, m.where.arg(p), within);
        else
            parts << QStringLiteral("select %1%2,%3,0,%4 from %5 where %6 and %7 group by 1")
                         .arg(plus, m.drug, QString::number(m.kind), sums, m.from, m.where.arg(p), within);
        parts << QStringLiteral("select %1%2,%3,1,%4 from %5 where %6 and %7>=:e and %7>=:s group by 1")
                     .arg(plus, m.drug, QString::number(m.kind), sums, m.from, m.where.arg(p), m.time);
    }
    auto within = [](std::initializer_list<int> kinds, const char* col) {
        QStringList ks;
        for (int k : kinds)
            ks << QString::number(k);
        return QStringLiteral("sum(case when M.Aft=0 and M.K in (%1) then M.%2 else 0 end)").arg(ks.join(QLatin1Char(',')), QLatin1String(col));
    };
    const QString nowA = QStringLiteral("sum(case when M.K=0 then M.A else 0 end)");
    const QString nowV = QStringLiteral("sum(case when M.K=0 then M.V else 0 end)");
    const QString aftA = QStringLiteral("sum(case when M.K>0 and M.Aft=1 then M.A else 0 end)");
    const QString aftV = QStringLiteral("sum(case when M.K>0 and M.Aft=1 then M.V else 0 end)");
    const QString inA = QStringLiteral("sum(case when M.K>0 and M.Aft=0 then M.A else 0 end)");
    const QString inV = QStringLiteral("sum(case when M.K>0 and M.Aft=0 then M.V else 0 end)");
    // The figures are grouped by the drug's key alone; its names join the grouped rows.
    // PostgreSQL cannot estimate how many drugs the union holds (it guesses 200) and would
    // look each one up in the key index; "+0" leaves it one pass over the drugs to hash.
    const QString insert =
        QStringLiteral("insert into InOutInfo (Drug_ID,DrugName,DrugSpec,DrugKind,Manufacturer,SAmount,SSumprice,STAmount,STSumprice,"
                       "OAmount,OSumprice,SalAmount,SalSumprice,BAmount,BSumprice,Amount)"
                       " select D.Drug_ID,D.DrugName,D.DrugSpec,D.DrugKind,D.Manufacturer,T.SA,T.SV,T.STA,T.STV,T.OA,T.OV,T.SalA,T.SalV,"
                       "T.BA,T.BV,T.CA from (select M.Drug_ID as Id,%1-%2 as SA,%3-%4 as SV,%5 as STA,%6 as STV,%7 as OA,%8 as OV,"
                       "%9 as SalA,%10 as SalV,%1-%2-%11 as BA,%3-%4-%12 as BV,%13 as CA from (%14) M group by M.Drug_ID) T"
                       " join DrugInfo D on D.Drug_ID%15=T.Id")
            .arg(nowA, aftA, nowV, aftV, within({Receipt, MoveIn, PutBack}, "Q"), within({Receipt, MoveIn, PutBack}, "SV"),
                 within({MoveOut, StockOut, Destruction, PackOpen}, "Q"), within({MoveOut, StockOut, Destruction, PackOpen}, "SV"),
                 within({Sale}, "Q"), within({Sale}, "SV"), inA, inV, within({Correction}, "Q"))
            .arg(parts.join(QStringLiteral(" union all ")), dialect.isPostgres() ? QStringLiteral("+0") : QString());

    Transaction tx(db);
    if (!tx.begin()) {
        if (error)
            *error = tx.lastError();
        return false;
    }
    // PostgreSQL never reuses the space of deleted rows of a TEMP table (no vacuum reaches it),
    // so a delete would let the table grow with every build of the session; TRUNCATE cannot be
    // prepared, hence the plain exec. The final grouping of some 40,000 drugs by as many sums
    // spills to disk at the default work memory; the setting ends with the transaction.
    // SQLite empties a whole table by a delete without a condition just as fast.
    bool emptied = false;
    Sql::Error err;
    if (dialect.isPostgres()) {
        QSqlQuery q(db);
        emptied = q.exec(QStringLiteral("set local work_mem='32MB'")) && q.exec(QStringLiteral("truncate InOutInfo"));
        if (!emptied)
            err = Sql::errorOf(q);
    } else {
        emptied = Sql::exec(db, QStringLiteral("delete from InOutInfo"), {}, &err);
    }
    if (!emptied || !Sql::exec(db, insert, b, &err)) {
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
