#include "PeriodCleanup.h"

#include "BulkWork.h"
#include "ClockKey.h"
#include "DataModule.h"
#include "LockKeys.h"
#include "Money.h"
#include "Summaries.h"
#include "Wait.h"

#include <cmath>
#include <functional>

namespace PeriodCleanup {
namespace {

ListColumn col(const char* field, const char* title, int width = 80, const char* format = ColFmt::Text)
{
    return ListColumn{QString::fromLatin1(field), QString::fromUtf8(title), width, QString::fromUtf8(format), QString()};
}

// The list's FROM and its date column; LEFT JOINs, so a row whose drug, part or receipt line
// is gone is still listed, as the period delete removes it too.
struct Source {
    const char* select;
    const char* from;
    const char* dateColumn; // qualified
    const char* order;
};

Source sourceOf(Kind kind)
{
    switch (kind) {
    case Kind::Sales:
        return {"S.AutoIndex AS AutoIndex, S.SaleTime AS SaleTime, S.TicketNo AS TicketNo, S.Oper_ID AS Oper_ID, "
                "D.DrugName AS DrugName, D.DrugSpec AS DrugSpec, D.Manufacturer AS Manufacturer, S.ProductNo AS ProductNo, "
                "S.SaleAmount AS SaleAmount, S.InPrice AS InPrice, S.OutPrice AS OutPrice",
                "SaleDetail S LEFT JOIN DrugInfo D ON D.Drug_ID = S.Drug_ID", "S.SaleTime", "SaleTime, AutoIndex"};
    case Kind::Receipts:
        return {"S.Stock_Index AS Stock_Index, S.StockDate AS StockDate, S.Oper_ID AS Oper_ID, S.StockAmount AS StockAmount, "
                "S.StockPrice AS StockPrice, D.DrugName AS DrugName, D.DrugSpec AS DrugSpec, D.Manufacturer AS Manufacturer, "
                "D.PassNo AS PassNo, S.ProductNo AS ProductNo, S.Supplyer_ID AS Supplyer_ID, S.TicketNo AS TicketNo, "
                "S.StockNo AS StockNo, S.ValidTime AS ValidTime",
                "StockInfo S LEFT JOIN DrugInfo D ON D.Drug_ID = S.Drug_ID", "S.StockDate", "StockDate, Stock_Index"};
    case Kind::PartSales:
        return {"P.AutoIndex AS AutoIndex, P.Oper_ID AS Oper_ID, P.SaleTime AS SaleTime, P.SaleAmount AS SaleAmount, "
                "P.OutPrice AS OutPrice, DP.PartSpec AS PartSpec, DP.PartName AS PartName, D.Manufacturer AS Manufacturer, "
                "P.TicketNo AS TicketNo, P.ProductNo AS ProductNo",
                "PartSaleDetail P LEFT JOIN DrugPart DP ON DP.Part_ID = P.Part_ID LEFT JOIN DrugInfo D ON D.Drug_ID = DP.Drug_ID",
                "P.SaleTime", "SaleTime, AutoIndex"};
    case Kind::Care:
        return {"C.AutoIndex AS AutoIndex, C.Oper_ID AS Oper_ID, C.CheckDate AS CheckDate, D.DrugName AS DrugName, "
                "D.DrugSpec AS DrugSpec, D.Manufacturer AS Manufacturer, C.StorageAmount AS StorageAmount, "
                "C.StorageAddress AS StorageAddress, C.ValidTime AS ValidTime, C.ProductNo AS ProductNo, C.Package AS Package",
                "StorageCheck C LEFT JOIN DrugInfo D ON D.Drug_ID = C.Drug_ID", "C.CheckDate", "CheckDate, AutoIndex"};
    case Kind::StockOut:
        return {"O.AutoIndex AS AutoIndex, O.Oper_ID AS Oper_ID, O.StockOutDate AS StockOutDate, "
                "O.StockOutAmount AS StockOutAmount, O.StockOutPrice AS StockOutPrice, O.StockOutType AS StockOutType, "
                "D.DrugName AS DrugName, D.DrugSpec AS DrugSpec, D.Manufacturer AS Manufacturer, S.StockDate AS StockDate, "
                "O.ActionMemo AS ActionMemo",
                "StockOutInfo O LEFT JOIN StockInfo S ON S.Stock_Index = O.Stock_Index LEFT JOIN DrugInfo D ON D.Drug_ID = S.Drug_ID",
                "O.StockOutDate", "StockOutDate, AutoIndex"};
    }
    return {};
}

Sql::Binds dayRange(const QDate& first, const QDate& last)
{
    Sql::Binds b;
    Sql::Period::days(first, last).bind(b, QStringLiteral(":stime"), QStringLiteral(":etime"));
    return b;
}

QString periodOf(const QString& column)
{
    return Sql::Period::condition(column, QStringLiteral(":stime"), QStringLiteral(":etime"));
}

// A receipt line (StockInfo's row in the statement) that may go: none of its storage or
// opened-pack rows holds stock, and no open sale line names one of its storage rows, neither
// directly nor through a herbal line's batch allocation (SaleTempHerbal), which settlement
// decrements later.
QString receiptMayGo()
{
    return QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM StorageInfo G WHERE G.Stock_Index = StockInfo.Stock_Index AND G.StockAmount > :eps) "
        "AND NOT EXISTS (SELECT 1 FROM PartStorageInfo PS WHERE PS.Stock_Index = StockInfo.Stock_Index AND PS.StockAmount > :eps) "
        "AND NOT EXISTS (SELECT 1 FROM SaleTemp T JOIN StorageInfo G2 ON G2.AutoIndex = T.Storage_Index "
        "WHERE G2.Stock_Index = StockInfo.Stock_Index) "
        "AND NOT EXISTS (SELECT 1 FROM SaleTemp T2 JOIN PartStorageInfo P2 ON P2.AutoIndex = T2.Storage_Index "
        "WHERE T2.IsPart = 1 AND P2.Stock_Index = StockInfo.Stock_Index) "
        "AND NOT EXISTS (SELECT 1 FROM SaleTempHerbal H JOIN StorageInfo G3 ON G3.AutoIndex = H.Storage_Index "
        "WHERE G3.Stock_Index = StockInfo.Stock_Index)");
}

// Half of the smallest stored quantity step: less than that is no stock.
double epsilon()
{
    return 0.5 * std::pow(10.0, -Money::QuantityDecimals);
}

// Deletes the receipt lines that where selects (with its binds) and may go, with their
// exhausted storage and opened-pack rows, inside the caller's transaction.
DeleteResult deleteReceipts(const QSqlDatabase& db, const QString& where, Sql::Binds binds)
{
    DeleteResult r;
    const auto all = Sql::scalar(db, QStringLiteral("SELECT count(*) FROM StockInfo WHERE ") + where, binds, &r.error);
    if (!all) {
        r.ok = false;
        return r;
    }
    binds.push_back({QStringLiteral(":eps"), epsilon()});
    const QString goes = QStringLiteral("(") + where + QStringLiteral(") AND ") + receiptMayGo();
    const QString keys = QStringLiteral("(SELECT Stock_Index FROM StockInfo WHERE ") + goes + QStringLiteral(")");
    // Each row is tested for stock again as it is deleted: on PostgreSQL a row that a writer
    // refilled while this delete waited for it (a return put back) is seen as it is now and
    // stays, and so does its receipt line (the last delete sees that stock).
    const QString empty = QStringLiteral(" WHERE coalesce(StockAmount,0) <= :eps AND Stock_Index IN ");
    if (!Sql::exec(db, QStringLiteral("DELETE FROM StorageInfo") + empty + keys, binds, &r.error)
        || !Sql::exec(db, QStringLiteral("DELETE FROM PartStorageInfo") + empty + keys, binds, &r.error)) {
        r.ok = false;
        return r;
    }
    const auto deleted = Sql::execCount(db, QStringLiteral("DELETE FROM StockInfo WHERE ") + goes, binds, &r.error);
    if (!deleted) {
        r.ok = false;
        return r;
    }
    r.deleted = *deleted;
    r.kept = all->toLongLong() - r.deleted;
    return r;
}

// What the deleted sale lines of herbal compounds drew from their components goes with them
// (the draws carry their line's time and key).
bool deleteHerbalDraws(const QSqlDatabase& db, const QString& where, const Sql::Binds& binds, DeleteResult& r)
{
    return Sql::exec(db, QStringLiteral("DELETE FROM HerbalDrawInfo WHERE ") + where, binds, &r.error);
}

template <typename Work>
DeleteResult inTransaction(const QSqlDatabase& db, Work work)
{
    Transaction tx(db);
    DeleteResult r;
    if (!tx.begin()) {
        r.ok = false;
        r.error.kind = Sql::Error::Other;
        r.error.text = tx.lastError();
        return r;
    }
    // Between two sales, as every writer of many stock rows or sale lines: the tills wait for the
    // clean-up and it for them, and neither fails.
    if (!ClockKey::hold(db, LockKey::SaleTicket, &r.error)) {
        r.ok = false;
        return r;
    }
    r = work();
    if (!r.ok)
        return r; // rolls back
    if (!tx.commit()) {
        r.ok = false;
        r.deleted = 0;
        r.error.kind = Sql::Error::Other;
        r.error.text = tx.lastError();
    }
    return r;
}

// The months of [start, end), each cut to it.
std::vector<std::pair<QDateTime, QDateTime>> months(const QDateTime& start, const QDateTime& end)
{
    std::vector<std::pair<QDateTime, QDateTime>> out;
    for (QDateTime a = start; a < end;) {
        const QDateTime next(QDate(a.date().year(), a.date().month(), 1).addMonths(1), QTime(0, 0));
        out.emplace_back(a, std::min(next, end));
        a = out.back().second;
    }
    return out;
}

// Sale lines of a period go a month at a time (the progress shows the months), after their sums
// (the rows of the days, months and years the sums hold whole, the rest line by line; nothing
// rebuilt): only the lines that were there when the clean-up began go, so a sale dated back into
// the period meanwhile stays with its sums.
bool deleteSaleLines(const QSqlDatabase& db, const SubPage& page, const Sql::Period& period, DeleteResult& r)
{
    const QString table = page.table;
    QString error;
    const auto mark = Summaries::Mark(db, &error);
    const auto last = Sql::scalar(db, QStringLiteral("SELECT max(AutoIndex) FROM %1").arg(table), {}, &r.error);
    if (!mark || !last || !Summaries::StandAside(db, &error)) {
        r.error.text = r.error.text.isEmpty() ? error : r.error.text;
        return false;
    }
    const QVariant lastKey = last->isNull() ? QVariant(0) : *last;
    const auto parts = months(period.start, period.end);
    int done = 0;
    Wait::progress(done, static_cast<int>(parts.size()) + 1);
    if (!Summaries::TakeBackPeriod(db, table, period.start, period.end, lastKey, *mark, &error)) {
        r.error.text = error;
        return false;
    }
    for (const auto& [a, b] : parts) {
        Wait::progress(++done, static_cast<int>(parts.size()) + 1);
        const Sql::Binds binds{{QStringLiteral(":a"), DbValue::dateTimeText(a)}, {QStringLiteral(":b"), DbValue::dateTimeText(b)},
                               {QStringLiteral(":last"), lastKey}};
        if (page.kind == Kind::Sales
            && !deleteHerbalDraws(db, QStringLiteral("SaleTime>=:a AND SaleTime<:b AND Sale_Index<=:last"), binds, r))
            return false;
        const auto n = Sql::execCount(db, QStringLiteral("DELETE FROM %1 WHERE SaleTime>=:a AND SaleTime<:b AND AutoIndex<=:last").arg(table),
                                      binds, &r.error);
        if (!n)
            return false;
        r.deleted += *n;
    }
    return Summaries::StandBack(db, &r.error.text);
}

// A period's clean-up beside the tills (BulkWork): its rows are deleted outside the settlements'
// lock, which it takes only to end.
DeleteResult bulkDelete(const QSqlDatabase& db, const std::function<bool(DeleteResult&)>& work)
{
    DeleteResult r;
    BulkWork::Steps steps;
    steps.outside = [&](QString* error) {
        r = DeleteResult{};
        if (work(r))
            return true;
        *error = r.error.text;
        return false;
    };
    steps.under = [](QString*) { return true; };
    const BulkWork::Result done = BulkWork::Run(db, Activity::CleanUp, steps);
    if (!done.ok) {
        r.ok = false;
        r.deleted = 0;
        r.kept = 0;
        if (r.error.kind == Sql::Error::None)
            r.error.kind = done.busy ? Sql::Error::Busy : Sql::Error::Other;
        r.error.text = done.error;
    }
    return r;
}

} // namespace

const std::vector<SubPage>& SubPages()
{
    static const std::vector<SubPage> pages = {
        {Kind::Sales, QStringLiteral("药品销售明细表"), QStringLiteral("SaleDetail"), QStringLiteral("SaleTime"),
         QStringLiteral("AutoIndex"), QStringLiteral("AutoIndex"),
         {col("SaleTime", "销售时间", 90, ColFmt::Date), col("TicketNo", "小票号", 110), col("Oper_ID", "员工号", 60),
          col("DrugName", "药品名称", 120), col("DrugSpec", "药品规格"), col("Manufacturer", "生产产商", 120),
          col("ProductNo", "药品批号"), col("SaleAmount", "销售数量", 60, ColFmt::Money), col("InPrice", "进价", 60, ColFmt::Price4),
          col("OutPrice", "售价", 60, ColFmt::Money)}},
        {Kind::Receipts, QStringLiteral("入库明细表"), QStringLiteral("StockInfo"), QStringLiteral("StockDate"),
         QStringLiteral("Stock_Index"), QStringLiteral("Stock_Index"),
         {col("StockDate", "进货时间", 130, ColFmt::DateTime), col("Oper_ID", "进货人", 60), col("StockAmount", "进货数量", 60, ColFmt::Money),
          col("StockPrice", "进货价格", 60, ColFmt::Price4), col("DrugName", "药品名称", 120), col("DrugSpec", "药品规格"),
          col("Manufacturer", "生产产商", 120), col("PassNo", "批准文号", 110), col("ProductNo", "生产批号"),
          col("Supplyer_ID", "供应商编号", 70), col("TicketNo", "发票号码"), col("StockNo", "入库单号"), col("ValidTime", "有效期", 60)}},
        {Kind::PartSales, QStringLiteral("拆零销售明细表"), QStringLiteral("PartSaleDetail"), QStringLiteral("SaleTime"),
         QStringLiteral("AutoIndex"), QStringLiteral("AutoIndex"),
         {col("Oper_ID", "员工号", 60), col("SaleTime", "销售时间", 90, ColFmt::Date), col("SaleAmount", "销售数量", 60, ColFmt::Money),
          col("OutPrice", "销售价格", 60, ColFmt::Money), col("PartSpec", "拆零规格"), col("PartName", "药品拆零名称", 120),
          col("Manufacturer", "产商", 120), col("TicketNo", "票号", 110), col("ProductNo", "生产批号")}},
        {Kind::Care, QStringLiteral("药品养护表"), QStringLiteral("StorageCheck"), QStringLiteral("CheckDate"),
         QStringLiteral("AutoIndex"), QStringLiteral("AutoIndex"),
         {col("Oper_ID", "员工号", 60), col("CheckDate", "养护时间", 130, ColFmt::DateTime), col("DrugName", "药品名称", 120),
          col("DrugSpec", "规格"), col("Manufacturer", "厂商", 120), col("StorageAmount", "库存量", 60, ColFmt::Money),
          col("StorageAddress", "存放地址"), col("ValidTime", "有效期", 60), col("ProductNo", "生产批号"), col("Package", "包装情况")}},
        {Kind::StockOut, QStringLiteral("药品出库明细表"), QStringLiteral("StockOutInfo"), QStringLiteral("StockOutDate"),
         QStringLiteral("AutoIndex"), QStringLiteral("AutoIndex"),
         {col("Oper_ID", "员工号", 60), col("StockOutDate", "出库时间", 130, ColFmt::DateTime), col("StockOutAmount", "出库数量", 60, ColFmt::Money),
          col("StockOutPrice", "出库价格", 60, ColFmt::Money), col("StockOutType", "出库类型", 60), col("DrugName", "药品名称", 120),
          col("DrugSpec", "规格"), col("Manufacturer", "厂商", 120), col("StockDate", "入库时间", 130, ColFmt::DateTime),
          col("ActionMemo", "备注", 120)}},
    };
    return pages;
}

const SubPage& SubPageOf(Kind kind)
{
    for (const SubPage& p : SubPages()) {
        if (p.kind == kind)
            return p;
    }
    return SubPages().front();
}

Statement ListPeriod(const QSqlDatabase&, const SubPage& page, const QDate& first, const QDate& last)
{
    const Source s = sourceOf(page.kind);
    Statement st;
    st.sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                 .arg(QLatin1String(s.select), QLatin1String(s.from), periodOf(QLatin1String(s.dateColumn)));
    st.binds = dayRange(first, last);
    st.order = QLatin1String(s.order);
    return st;
}

std::optional<qint64> CountPeriod(const QSqlDatabase& db, const SubPage& page, const QDate& first, const QDate& last,
                                  Sql::Error* err)
{
    const auto n = Sql::scalar(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(page.table, periodOf(page.dateColumn)),
                               dayRange(first, last), err);
    if (!n)
        return std::nullopt;
    return n->toLongLong();
}

DeleteResult DeletePeriod(const QSqlDatabase& db, const SubPage& page, const QDate& first, const QDate& last)
{
    const Sql::Period period = Sql::Period::days(first, last);
    return bulkDelete(db, [&](DeleteResult& r) {
        if (page.kind == Kind::Receipts) {
            r = deleteReceipts(db, periodOf(QStringLiteral("StockInfo.StockDate")), dayRange(first, last));
            return r.ok;
        }
        if (page.kind == Kind::Sales || page.kind == Kind::PartSales)
            return deleteSaleLines(db, page, period, r);
        const auto n = Sql::execCount(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(page.table, periodOf(page.dateColumn)),
                                      dayRange(first, last), &r.error);
        r.deleted = n.value_or(0);
        return n.has_value();
    });
}

DeleteResult DeleteOne(const QSqlDatabase& db, const SubPage& page, const QVariant& key)
{
    return inTransaction(db, [&]() {
        const Sql::Binds binds{{QStringLiteral(":k"), key}};
        if (page.kind == Kind::Receipts)
            return deleteReceipts(db, QStringLiteral("StockInfo.Stock_Index = :k"), binds);
        DeleteResult r;
        const auto n = Sql::execCount(db, QStringLiteral("DELETE FROM %1 WHERE %2 = :k").arg(page.table, page.keyColumn), binds, &r.error);
        r.ok = n.has_value() && (page.kind != Kind::Sales || deleteHerbalDraws(db, QStringLiteral("Sale_Index = :k"), binds, r));
        r.deleted = n.value_or(0);
        return r;
    });
}

} // namespace PeriodCleanup
