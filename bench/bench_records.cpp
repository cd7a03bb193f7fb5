// Receipt and stock-out records at 200,000 receipt lines, 50,000 stock outs a year and the
// supplier account movements of the receipts: what each page of the records screens waits for
// (the first rows its list shows and the totals under it, each step run once per timing, beside
// the engine's own time for its statements), a receipt correction repricing its batch's sale
// lines, and an inspection record of 1,000 wrapped lines to PDF.
#include "BenchGen.h"
#include "EngineTime.h"
#include "stock/StockChangeData.h"
#include "stock/StockOutQueryData.h"
#include "stock/StockQueryData.h"
#include "stock/StockRpt.h"

#include "app/Report.h"
#include "ui/StreamModel.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QDateTime dayStart(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

QDateTime dayEnd(const QDate& d)
{
    return QDateTime(d, QTime(23, 59, 59));
}

// A list as the screen opens it: the statement in its order, its first page read (200 rows at a
// time on PostgreSQL, where the screens ask for first rows). One run.
bool firstRows(const RecordStatement& s, int* rows = nullptr)
{
    const QString sql = s.order.isEmpty() ? s.sql : s.sql + QStringLiteral(" order by ") + s.order;
    StreamModel m;
    if (DM().dialect().isPostgres())
        m.setPageSize(200);
    if (!m.setStatement(DM().db(), sql, s.binds)) {
        std::fprintf(stderr, "list: %s\n", qPrintable(m.lastError()));
        return false;
    }
    if (rows)
        *rows = m.rowCount();
    return true;
}

void benchReceipts(const QDate& today)
{
    const QSqlDatabase db = DM().db();
    ReceiptFilter month;
    month.from = dayStart(today.addMonths(-1));
    month.to = dayEnd(today);
    int count = 0;
    const auto totals = [&](const ReceiptFilter& f) {
        const auto t = ReceiptLineTotals(db, f);
        count = t ? t->count : -1;
        return t.has_value();
    };
    stepBeside(db, QStringLiteral("receipt lines of a month, first rows"), 5, 100, [&] { return firstRows(ReceiptLinesStatement(db, month)); });
    stepBeside(db, QStringLiteral("receipt lines of a month, totals"), 5, 100, [&] { return totals(month); });
    std::printf("    (%d lines)\n", count);

    ReceiptFilter year = month;
    year.from = dayStart(today.addYears(-1));
    stepBeside(db, QStringLiteral("receipt lines of a year, totals"), 5, 500, [&] { return totals(year); });
    std::printf("    (%d lines)\n", count);

    // Page 1: the notes list and its totals together.
    stepBeside(db, QStringLiteral("receipt notes of a year with totals"), 5, 500, [&] {
        const auto t = ReceiptNoteTotals(db, year);
        count = t ? t->count : -1;
        return firstRows(ReceiptNotesStatement(year)) && t;
    });
    std::printf("    (%d notes)\n", count);

    // Page 3, the supplier accounts in statistics mode: the four figures and the list.
    AccountFilter account;
    account.from = year.from;
    account.to = year.to;
    int shown = 0;
    stepBeside(db, QStringLiteral("supplier account page of a year"), 5, 500, [&] {
        return SupplierAccountFigures(db, account) && firstRows(SupplierAccountStatement(account), &shown);
    });
    std::printf("    (%d suppliers shown, %lld movements in the year)\n", shown,
                BenchGen::count(db, QStringLiteral("select count(*) from SupplyerDetail where StockDate>='%1'")
                                        .arg(DbValue::dateTimeText(year.from))));
}

void benchStockOuts(const QDate& today)
{
    StockOutFilter year;
    year.from = dayStart(today.addYears(-1));
    year.to = dayEnd(today);
    stepBeside(DM().db(), QStringLiteral("stock outs of a year, first rows"), 5, 500, [&] { return firstRows(StockOutStatement(year)); });
    int count = 0;
    stepBeside(DM().db(), QStringLiteral("stock outs of a year, totals"), 5, 500, [&] {
        const auto t = StockOutTotals(DM().db(), year);
        count = t ? t->count : -1;
        return t.has_value();
    });
    std::printf("    (%d stock outs)\n", count);
}

// Corrects the price of a receipt line of the drug and batch with the most sale lines, then puts
// the line, its sale lines' purchase prices and the log back as they were. The generated sale
// lines carry batch numbers of their own, so the receipt line takes that batch for the run.
void benchCorrection()
{
    const QSqlDatabase db = DM().db();
    const Dialect d = DM().dialect();
    const auto batch = Sql::firstRow(db,
                                     QStringLiteral("select Drug_ID,ProductNo,count(*) as n from SaleDetail where ProductNo is not null"
                                                    " and Drug_ID in (select Drug_ID from StockInfo)"
                                                    " group by Drug_ID,ProductNo order by n desc")
                                         + d.limit(1));
    if (!batch || batch->isEmpty()) {
        BenchGen::printFigure(QStringLiteral("correction of a receipt line"), -1, 100);
        return;
    }
    const Sql::Binds key = {{QStringLiteral(":d"), batch->value(0)}, {QStringLiteral(":p"), batch->value(1)}};
    const auto line = Sql::firstRow(db,
                                    QStringLiteral("select Stock_Index,StockNo,TicketNo,StockPrice,ValidTime,ProductNo from StockInfo"
                                                   " where Drug_ID=:d order by Stock_Index")
                                        + d.limit(1),
                                    {{QStringLiteral(":d"), batch->value(0)}});
    const auto sold = Sql::rows(db, QStringLiteral("select AutoIndex,InPrice from SaleDetail where Drug_ID=:d and ProductNo=:p"), key);
    const auto lastLog = Sql::scalar(db, QStringLiteral("select coalesce(max(AutoIndex),0) from StockInfoChangeLog"));
    if (!line || line->isEmpty() || !sold || !lastLog
        || !Sql::exec(db, QStringLiteral("update StockInfo set ProductNo=:p where Stock_Index=:i"),
                      {{QStringLiteral(":p"), batch->value(1)}, {QStringLiteral(":i"), line->value(QStringLiteral("Stock_Index"))}})) {
        BenchGen::printFigure(QStringLiteral("correction of a receipt line"), -1, 100);
        return;
    }
    const qint64 total = BenchGen::count(db, QStringLiteral("select count(*) from SaleDetail"));
    TUserInfo owner;
    owner.Oper_ID = QStringLiteral("01");
    owner.OperLevel = true;
    const double price = line->value(QStringLiteral("StockPrice")).toDouble();
    bool ok = true;
    const double ms = BenchGen::medianMs(11, [&](int i) {
        ReceiptCorrection c;
        c.stockIndex = line->value(QStringLiteral("Stock_Index")).toString();
        c.stockNo = line->value(QStringLiteral("StockNo")).toString();
        c.ticketNo = line->value(QStringLiteral("TicketNo")).toString();
        c.priceText = QString::number(price + 0.01 * (i + 1), 'f', 2); // a new price each time: the sale lines are repriced
        c.validMonth = ExpiryMonthDate(line->value(QStringLiteral("ValidTime")).toString());
        c.productNo = batch->value(1).toString();
        ok = ok && CorrectReceiptLine(db, c, owner) == CorrectionResult::Done;
    });
    BenchGen::printFigure(QStringLiteral("correction repricing %1 of %2 sale lines").arg(sold->size()).arg(total), ok ? ms : -1, 100);

    // Back as it was.
    bool restored = Sql::exec(db,
                              QStringLiteral("update StockInfo set StockNo=:n,TicketNo=:t,StockPrice=:s,ValidTime=:v,ProductNo=:p"
                                             " where Stock_Index=:i"),
                              {{QStringLiteral(":n"), line->value(QStringLiteral("StockNo"))},
                               {QStringLiteral(":t"), line->value(QStringLiteral("TicketNo"))},
                               {QStringLiteral(":s"), line->value(QStringLiteral("StockPrice"))},
                               {QStringLiteral(":v"), line->value(QStringLiteral("ValidTime"))},
                               {QStringLiteral(":p"), line->value(QStringLiteral("ProductNo"))},
                               {QStringLiteral(":i"), line->value(QStringLiteral("Stock_Index"))}});
    for (const QSqlRecord& r : *sold)
        restored = restored
                   && Sql::exec(db, QStringLiteral("update SaleDetail set InPrice=:p where AutoIndex=:i"),
                                {{QStringLiteral(":p"), r.value(1)}, {QStringLiteral(":i"), r.value(0)}});
    restored = restored
               && Sql::exec(db, QStringLiteral("delete from StockInfoChangeLog where AutoIndex>:i"), {{QStringLiteral(":i"), *lastLog}});
    if (!restored)
        std::fprintf(stderr, "the corrected receipt line could not be put back\n");
}

void benchPrint(const QDate& today)
{
    const QSqlDatabase db = DM().db();
    ReceiptFilter year;
    year.from = dayStart(today.addYears(-1));
    year.to = dayEnd(today);
    const RecordStatement s = ReceiptLinesStatement(db, year);
    QVariantMap binds;
    for (const auto& [k, v] : s.binds)
        binds.insert(k, v);
    QString err;
    const auto data = Rpt::DataSet::fromSql(db, s.sql + QStringLiteral(" order by ") + s.order + DM().dialect().limit(1000), binds, &err);
    if (!data) {
        std::fprintf(stderr, "print rows: %s\n", qPrintable(err));
        BenchGen::printFigure(QStringLiteral("inspection record of 1,000 lines to PDF"), -1, 3000);
        return;
    }
    ReceiptPrintInfo p;
    p.from = year.from.date();
    p.to = year.to.date();
    // Layout A wraps names, makers, approval numbers and suppliers.
    const Rpt::ReportDef def = InspectionRecordDef(ChooseInspectionLayout(QString(), QString(), false, false, false), p);
    QTemporaryDir dir;
    bool ok = true;
    const double ms = BenchGen::medianMs(3, [&](int) {
        ok = ok && Rpt::Report(def, *data).exportPdf(dir.filePath(QStringLiteral("r.pdf")));
    });
    BenchGen::printFigure(QStringLiteral("inspection record of %1 wrapped lines to PDF").arg(data->rowCount()), ok ? ms : -1, 3000);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the print lays out text
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {}, [&](const BenchGen::EngineRun& turn) {
        const QSqlDatabase db = DM().db();
        std::printf("== Receipt and stock-out records on %s: %lld receipt lines, %lld stock outs, %lld sale lines\n", qPrintable(turn.name),
                    BenchGen::count(db, QStringLiteral("select count(*) from StockInfo")),
                    BenchGen::count(db, QStringLiteral("select count(*) from StockOutInfo")),
                    BenchGen::count(db, QStringLiteral("select count(*) from SaleDetail")));
        const QDate today = QDate::currentDate();
        benchReceipts(today);
        benchStockOuts(today);
        benchCorrection();
        benchPrint(today);
        return true;
    });
}
