// History backup: a period's sale lines to a table file and back, and the screen over them; a
// herbal compound's draws through a clean-up of the batches they drew from, and through backup,
// clean-up and restore of its line.
#include "TestSupport.h"

#include "admin/Backup.h"
#include "admin/BackupData.h"
#include "maintenance/PeriodCleanup.h"
#include "sales/SettleData.h"
#include "stock/PackData.h"

#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Sql.h"
#include "app/TableFile.h"
#include "app/ui/QueryList.h"

#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QtTest>

using namespace TestSupport;

namespace {

// Every seeded line, backup and restore in this file is measured against this one day.
const QDate Day(2026, 3, 14);

// One sale line with every column given; a null QVariant stores NULL.
bool addLine(int autoIndex, const QString& time, const QVariant& customer, const QVariant& oper, const QVariant& discount,
             const QString& ticket = QStringLiteral("20260314101010"))
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into SaleDetail (AutoIndex,TicketNo,SaleTime,Drug_ID,ProductNo,SaleAmount,SaleOnce,"
                                    "InPrice,OutPrice,OutPrice1,Customer_ID,Oper_ID,Sale_ID,Discount,Cabinet,ChuFangHao,"
                                    "ShenHeRen1,ShenHeRen2) values (:a,:t,:st,1,:pn,2.5,1,1.1234,3.3,3.1,:c,:o,'002',:d,'柜台',"
                                    "null,'甲',null)"),
                     {{QStringLiteral(":a"), autoIndex},
                      {QStringLiteral(":t"), ticket},
                      {QStringLiteral(":st"), time},
                      {QStringLiteral(":pn"), autoIndex % 2 ? QVariant(QStringLiteral("B%1").arg(autoIndex)) : QVariant(QMetaType(QMetaType::QString))},
                      {QStringLiteral(":c"), customer},
                      {QStringLiteral(":o"), oper},
                      {QStringLiteral(":d"), discount}});
}

// Typed null variants: each binds as SQL NULL for an integer, text or real column.
const QVariant NoInt = QVariant(QMetaType(QMetaType::Int));
const QVariant NoText = QVariant(QMetaType(QMetaType::QString));
const QVariant NoReal = QVariant(QMetaType(QMetaType::Double));

// The period's four lines (walk-in, named, deleted operator, no operator) at the day's edges,
// and a line on each side of it.
bool seedPeriod()
{
    return addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL"))
        && exec(QStringLiteral("update DrugInfo set IsRecipe=0, DrugSpec='0.25g*24'"))
        && addOperator(QStringLiteral("01"), QStringLiteral("王药师"))
        && addCustomer(7, QStringLiteral("张三"), QStringLiteral("C7"), 0, 0)
        && addLine(1, QStringLiteral("2026-03-14 00:00:00"), NoInt, QStringLiteral("01"), 0.95)
        && addLine(2, QStringLiteral("2026-03-14 12:00:00"), 7, QStringLiteral("01"), 0.123456789)
        && addLine(3, QStringLiteral("2026-03-14 23:59:59"), NoInt, QStringLiteral("99"), NoReal)
        && addLine(4, QStringLiteral("2026-03-14 23:59:59"), 7, NoText, 1.0)
        && addLine(5, QStringLiteral("2026-03-13 23:59:59"), NoInt, QStringLiteral("01"), 1.0)
        && addLine(6, QStringLiteral("2026-03-15 00:00:00"), NoInt, QStringLiteral("01"), 1.0);
}

// Every column of every line of the period, as text with NULLs marked.
QStringList periodLines()
{
    QStringList out;
    // Only AutoIndex 1 to 4, in key order, so two reads compare equal only when every column,
    // NULLs included, survived.
    const auto rows = Sql::rows(DM().db(), QStringLiteral("select * from SaleDetail where AutoIndex between 1 and 4 order by AutoIndex"));
    // A failed read gives a one-entry marker, so the size check and comparisons fail instead of
    // passing on empty lists.
    if (!rows)
        return {QStringLiteral("<failed>")};
    for (const QSqlRecord& r : *rows) {
        QStringList cols;
        for (int i = 0; i < r.count(); ++i)
            cols << r.fieldName(i).toLower() + QLatin1Char('=')
                        + (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

int lineCount()
{
    // Counts every line, the two outside the period included.
    return scalar(QStringLiteral("select count(*) from SaleDetail")).toInt();
}

QString filePath(const char* name)
{
    return tempDir() + QLatin1Char('/') + QLatin1String(name);
}

const QString Counter = QStringLiteral("柜台");
const QString FirstBatch = QStringLiteral("20260101080000001");

// A herbal compound (9) of 当归 (2) sold at the counter on Day as a till settles it: 4 drawn from
// the first batch (emptying it) and 4 from the second, both received before the day.
bool sellCompound()
{
    // The first batch holds drug 2 at an in price of 5, received on the first of January at the
    // counter. The second copies it with its own index, product number and a March date.
    BatchSeed first;
    first.stockIndex = FirstBatch;
    first.drugId = 2;
    first.inPrice = 5;
    first.stockDate = QStringLiteral("2026-01-01 08:00:00");
    first.cabinet = Counter;
    BatchSeed second = first;
    second.stockIndex = QStringLiteral("20260301080000001");
    second.productNo = QStringLiteral("B2");
    second.stockDate = QStringLiteral("2026-03-01 08:00:00");
    if (!addPlace(Counter, true) || !addOperator(QStringLiteral("01"), QStringLiteral("王药师")) || !addDrug(2, QStringLiteral("当归"), QStringLiteral("DG"))
        || !addCompound(9, QStringLiteral("当归补血汤"), QStringLiteral("DGBXT"), {{2, 8}}) || !addBatch(first) || !addBatch(second))
        return false;
    // addStorage gives the new row's key, and zero means failure, as the check below reads it. The
    // two rows hold 4 and 100, the 104 the figures give as opening.
    const int rows[] = {addStorage(first.stockIndex, Counter, 4, retail(12)), addStorage(second.stockIndex, Counter, 100, retail(12))};
    OpenLineSeed line;
    line.operId = QStringLiteral("01");
    line.drugId = 9;
    // The price 96 is the compound's 8 of 当归 at a retail price of 12 each.
    line.price = 96;
    line.place = Counter;
    line.saleTime = DbValue::dayStart(Day);
    if (!rows[0] || !rows[1] || !addOpenLine(line))
        return false;
    // One draw of 4 from each storage row, both tied to the newest open line (the max AutoIndex of
    // SaleTemp); 4 and 4 make the compound's 8.
    for (const int row : rows)
        if (!exec(QStringLiteral("insert into SaleTempHerbal (Line_Index,Storage_Index,Drug_ID,Amount,InPrice,OutPrice)"
                                 " select max(AutoIndex),%1,2,4,5,12 from SaleTemp").arg(row)))
            return false;
    SettleRequest r;
    r.operId = QStringLiteral("01");
    // A cash payment of 100 covers the 96, and only the Settled status counts as success.
    r.cash = 100;
    r.now = QDateTime(Day, QTime(10, 0));
    return SettleSale(DM().db(), r).status == SettleStatus::Settled;
}

// 当归's sales and opening stock on Day in the change table, and its ledger's sum that day.
QString drawnFigures()
{
    // Builds the change table for the counter over the single day Day; a failure yields a marker
    // string that no expected value matches.
    if (!BuildWarehouseChangeTable(DM().db(), Counter, Day, Day))
        return QStringLiteral("no change table");
    // SalAmount is what was sold and BAmount the opening stock; drug 2 missing from the table
    // reads as 0 for both below.
    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select SalAmount,BAmount from InOutInfo where Drug_ID=2"));
    const LedgerQuery q = LedgerStatement({Day, Day, 2, QString()}, DM().dialect());
    // The ledger statement is wrapped as a subquery, so one row gives its row count and the sum of
    // its amounts.
    const auto ledger = Sql::firstRow(DM().db(), QStringLiteral("select count(*),sum(Amount) from (%1) L").arg(q.sql), q.binds);
    if (!row || !ledger)
        return QStringLiteral("failed");
    // The format puts the ledger's row count before "rows" and its sum after it: "ledger 2 rows
    // -8" means two ledger rows that add up to -8.
    return QStringLiteral("sold %1, opening %2, ledger %3 rows %4")
        .arg(row->isEmpty() ? 0 : row->value(0).toDouble())
        .arg(row->isEmpty() ? 0 : row->value(1).toDouble())
        .arg(ledger->value(0).toInt())
        .arg(ledger->value(1).toDouble());
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() { addEngineRows(); }
    void roundTrip();
    void refusedFiles_data();
    void refusedFiles();
    void failedRestoreWritesNothing_data() { addEngineRows(); }
    void failedRestoreWritesNothing();
    void screen_data() { addEngineRows(); }
    void screen();
    void drawsTravelWithTheirLine_data() { addEngineRows(); }
    void drawsTravelWithTheirLine();
};

void TestBackup::drawsTravelWithTheirLine()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(sellCompound());
    // Sold 8 from an opening of 104 (4 + 100), with two ledger rows, one for each batch drawn,
    // adding up to -8.
    const QString sold = QStringLiteral("sold 8, opening 104, ledger 2 rows -8");
    QCOMPARE(drawnFigures(), sold);

    // The emptied first batch goes with the clean-up of January's receipts: the draws keep
    // their drug.
    const auto receipts = PeriodCleanup::DeletePeriod(DM().db(), PeriodCleanup::SubPageOf(PeriodCleanup::Kind::Receipts), QDate(2026, 1, 1),
                                                      QDate(2026, 1, 31));
    // Exactly one row goes, the January receipt of the first batch.
    QVERIFY2(receipts.ok && receipts.deleted == 1, qPrintable(receipts.error.text));
    // The figures stay the same, so the draws still count as 当归 after their batch's receipt is
    // gone.
    QCOMPARE(drawnFigures(), sold);

    // Backed up, cleaned up and put back: the draws come back with their line.
    const QString path = filePath("compound.tbl");
    QVERIFY(BackupSaleLines(DM().db(), Day, Day, path));
    const auto& sales = PeriodCleanup::SubPageOf(PeriodCleanup::Kind::Sales);
    QVERIFY(PeriodCleanup::DeletePeriod(DM().db(), sales, Day, Day).ok);
    // With the day's sales deleted there are no draws, and the opening falls to what the storage
    // rows hold after them: 0 from the first (4 − 4) and 96 from the second (100 − 4).
    QCOMPARE(drawnFigures(), QStringLiteral("sold 0, opening 96, ledger 0 rows 0"));
    SaleLinesRestore r = RestoreSaleLines(DM().db(), path);
    QVERIFY2(r.outcome == SaleLinesRestore::Outcome::Done, qPrintable(r.error));
    // drawsKept says the file carried the compound's draws as well as its line.
    QVERIFY(r.drawsKept);
    QCOMPARE(r.inserted, qint64(1));
    QCOMPARE(drawnFigures(), sold);
    QVERIFY(sumsAgreeWithLines(DM().db()));

    // A file of an older version holds the lines only: they come back, and the restore says
    // what is missing.
    QVERIFY(TableFile::ExportTable(DM().db(), QStringLiteral("SaleDetail"), path));
    QVERIFY(PeriodCleanup::DeletePeriod(DM().db(), sales, Day, Day).ok);
    r = RestoreSaleLines(DM().db(), path);
    QVERIFY(r.outcome == SaleLinesRestore::Outcome::Done && !r.drawsKept);
    // compoundLines counts the restored compound lines that came back without their draws, here
    // one.
    QCOMPARE(r.compoundLines, qint64(1));
    // The line is back but nothing was drawn for it, so the figures stay at sold 0 and opening 96.
    QCOMPARE(drawnFigures(), QStringLiteral("sold 0, opening 96, ledger 0 rows 0"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from SaleDetail where Drug_ID=9")).toInt(), 1);
}

void TestBackup::roundTrip()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedPeriod());
    const QStringList before = periodLines();
    QCOMPARE(before.size(), 4);

    const QString path = filePath("period.tbl");
    qint64 saved = -1;
    QString error;
    QVERIFY2(BackupSaleLines(DM().db(), Day, Day, path, &saved, &error), qPrintable(error));
    QCOMPARE(saved, qint64(4));
    // Owner-only: nobody else may read the file.
    QCOMPARE(int(QFile::permissions(path) & 0x00FF), 0);

    QVERIFY(exec(QStringLiteral("delete from SaleDetail where AutoIndex between 1 and 4")));
    SaleLinesRestore r = RestoreSaleLines(DM().db(), path);
    QVERIFY2(r.outcome == SaleLinesRestore::Outcome::Done, qPrintable(r.error));
    QCOMPARE(r.inserted, qint64(4));
    QCOMPARE(r.skipped, qint64(0));
    // Identical text for every column, NULLs included, proves the round trip lost nothing.
    QCOMPARE(periodLines(), before);

    // Again: every line is there already; nothing is added or changed.
    QVERIFY(exec(QStringLiteral("update SaleDetail set OutPrice=9 where AutoIndex=2")));
    r = RestoreSaleLines(DM().db(), path);
    QVERIFY(r.outcome == SaleLinesRestore::Outcome::Done);
    QCOMPARE(r.inserted, qint64(0));
    QCOMPARE(r.skipped, qint64(4));
    // Six lines: the four restored and the two outside the period.
    QCOMPARE(lineCount(), 6);
    QCOMPARE(scalar(QStringLiteral("select OutPrice from SaleDetail where AutoIndex=2")).toDouble(), 9.0);

    // The keys were given explicitly: the next sale still gets a free one.
    QVERIFY(exec(QStringLiteral("insert into SaleDetail (TicketNo) values ('next')")));
    // A key generated after the restore must lie above the highest restored one, 6.
    QVERIFY(scalar(QStringLiteral("select AutoIndex from SaleDetail where TicketNo='next'")).toInt() > 6);

    // An empty period gives a file without lines, and restoring it changes nothing.
    QVERIFY(BackupSaleLines(DM().db(), Day.addYears(-1), Day.addYears(-1), path, &saved, &error));
    QCOMPARE(saved, qint64(0));
    r = RestoreSaleLines(DM().db(), path);
    QVERIFY(r.outcome == SaleLinesRestore::Outcome::Done);
    QCOMPARE(r.inserted + r.skipped, qint64(0));
}

void TestBackup::refusedFiles_data()
{
    // kind picks the file: 0 a table file of DrugInfo, 1 plain text, 2 no file at all (it is
    // removed first).
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("outcome");
    QTest::newRow("master table file") << 0 << int(SaleLinesRestore::Outcome::WrongTable);
    QTest::newRow("plain text") << 1 << int(SaleLinesRestore::Outcome::NotATableFile);
    QTest::newRow("missing file") << 2 << int(SaleLinesRestore::Outcome::NotATableFile);
}

void TestBackup::refusedFiles()
{
    QFETCH(int, kind);
    QFETCH(int, outcome);
    // This test runs on SQLite only and has no engine rows.
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedPeriod());
    const QString path = filePath("refused.tbl");
    QFile::remove(path);
    if (kind == 0) {
        QVERIFY(TableFile::ExportTable(DM().db(), QStringLiteral("DrugInfo"), path));
    } else if (kind == 1) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("AutoIndex,TicketNo\n1,2\n");
    }
    // All lines are removed first, so a count of zero afterwards shows nothing was restored.
    QVERIFY(exec(QStringLiteral("delete from SaleDetail")));
    QCOMPARE(int(RestoreSaleLines(DM().db(), path).outcome), outcome);
    QCOMPARE(lineCount(), 0);
}

void TestBackup::failedRestoreWritesNothing()
{
    // More lines than one statement carries; the last one is refused by the database.
    const Engine e = currentEngine();
    QVERIFY(connectFresh(e));
    // All 120 lines fall on Day, and only the last has the ticket 'bad' that the trigger refuses.
    for (int i = 1; i <= 120; ++i)
        QVERIFY(addLine(i, QStringLiteral("2026-03-14 10:00:00"), NoInt, QStringLiteral("01"), 1.0,
                        i == 120 ? QStringLiteral("bad") : QStringLiteral("t%1").arg(i)));
    const QString path = filePath("failing.tbl");
    QVERIFY(BackupSaleLines(DM().db(), Day, Day, path));
    QVERIFY(exec(QStringLiteral("delete from SaleDetail")));
    // SQLite aborts the insert with raise(abort); PostgreSQL needs a plpgsql function raising an
    // exception, and a row trigger that runs it.
    if (e == Engine::SQLite) {
        QVERIFY(exec(QStringLiteral("create trigger no_bad before insert on SaleDetail when new.TicketNo='bad' "
                                    "begin select raise(abort,'refused'); end")));
    } else {
        QVERIFY(exec(QStringLiteral("create function no_bad() returns trigger language plpgsql as $$ begin "
                                    "if new.TicketNo='bad' then raise exception 'refused'; end if; return new; end $$")));
        QVERIFY(exec(QStringLiteral("create trigger no_bad before insert on SaleDetail for each row execute function no_bad()")));
    }
    const SaleLinesRestore r = RestoreSaleLines(DM().db(), path);
    // Failed, with the trigger's text in the error, nothing counted as inserted and no rows left:
    // the lines before the refused one did not stay.
    QVERIFY(r.outcome == SaleLinesRestore::Outcome::Failed);
    QVERIFY(r.error.contains(QStringLiteral("refused")));
    QCOMPARE(r.inserted, qint64(0));
    QCOMPARE(lineCount(), 0);

    Msg::Recorder rec;
    TFrm_Backup screen;
    screen.edtFileName->setText(path);
    screen.btnRestore->click();
    // The screen turns the same failure into one message and keeps the file name in the field,
    // while a successful restore clears it.
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("数据库连接出错,请检查!")});
    QCOMPARE(screen.edtFileName->text(), path);
}

void TestBackup::screen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedPeriod());
    Msg::Recorder rec;
    TFrm_Backup screen;
    screen.show();
    QCOMPARE(screen.DTPS->date(), QDate::currentDate());
    QVERIFY(screen.DBGrid1->isEmpty());

    // Every line of the days is listed, whoever sold it and whether a customer was named.
    screen.DTPS->setDate(Day);
    screen.DTPE->setDate(Day);
    QCOMPARE(screen.DBGrid1->rowCountAll(), 4);
    QStringList seen;
    for (int i = 0; i < 4; ++i)
        seen << screen.DBGrid1->valueAt(i, QStringLiteral("SaleMan")).toString() + QLatin1Char('/')
                    + screen.DBGrid1->valueAt(i, QStringLiteral("Customer")).toString() + QLatin1Char('/')
                    + screen.DBGrid1->valueAt(i, QStringLiteral("OTC")).toString();
    seen.sort();
    // Operator 99 and a missing operator both show an empty SaleMan, and walk-in lines an empty
    // Customer. OTC reads 1 on each line, whose drug was seeded with IsRecipe=0.
    QCOMPARE(seen, QStringList({QStringLiteral("//1"), QStringLiteral("/张三/1"), QStringLiteral("王药师//1"),
                                QStringLiteral("王药师/张三/1")}));
    // 付数: a compound's line holds its doses as the quantity (3 doses: 付数 3), any other line
    // its SaleOnce.
    QVERIFY(exec(QStringLiteral("insert into DrugInfo (Drug_ID,DrugName,IsChecked,IsHerbal) values (9,'当归补血汤',1,1)")));
    // A compound line with SaleAmount 3 and SaleOnce 1: its 付数 must read 3, not 1.
    QVERIFY(exec(QStringLiteral("insert into SaleDetail (AutoIndex,TicketNo,SaleTime,Drug_ID,SaleAmount,SaleOnce,Oper_ID) "
                                "values (9,'20260314120000','2026-03-14 12:00:00',9,3,1,'01')")));
    screen.DBGrid1->refresh();
    QCOMPARE(screen.DBGrid1->rowCountAll(), 5);
    QStringList doses;
    int dosesColumn = 0;
    // Finds the 付数 column by its header text, walking right until it matches.
    while (screen.DBGrid1->model()->headerData(dosesColumn, Qt::Horizontal).toString() != QStringLiteral("付数"))
        ++dosesColumn;
    for (int i = 0; i < 5; ++i)
        doses << screen.DBGrid1->valueAt(i, QStringLiteral("Drug_ID")).toString() + QLatin1Char(':')
                     + screen.DBGrid1->model()->index(i, dosesColumn).data().toString();
    doses.sort();
    QCOMPARE(doses, (QStringList{QStringLiteral("1:1"), QStringLiteral("1:1"), QStringLiteral("1:1"), QStringLiteral("1:1"),
                                 QStringLiteral("9:3")}));
    // The compound line goes again, so the later counts hold only the seeded lines.
    QVERIFY(exec(QStringLiteral("delete from SaleDetail where AutoIndex=9")));
    screen.DBGrid1->refresh();

    screen.btnBackup->click();
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("请选择备份文件名!")});
    rec.clear();
    const QString path = filePath("screen.tbl");
    screen.edtFileName->setText(path);
    QCOMPARE(screen.edtFileName->toolTip(), path);
    screen.btnBackup->click();
    // A successful backup says nothing and clears the file name.
    QVERIFY(rec.records.empty());
    QVERIFY(screen.edtFileName->text().isEmpty());

    QVERIFY(exec(QStringLiteral("delete from SaleDetail where AutoIndex in (1,3)")));
    screen.DTPE->setDate(Day.addDays(1));
    QCOMPARE(screen.DBGrid1->rowCountAll(), 3);
    screen.btnRestore->click();
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("请选择要恢复的文件名!")});
    rec.clear();
    screen.edtFileName->setText(path);
    screen.btnRestore->click();
    // Of the file's four lines, 1 and 3 come back and 2 and 4 exist already: 2 restored, 2
    // skipped.
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("数据恢复完成：恢复 2 条记录，2 条记录已经存在，未恢复。")});
    QVERIFY(screen.edtFileName->text().isEmpty());
    QCOMPARE(screen.DBGrid1->rowCountAll(), 5);
}

QTEST_MAIN(TestBackup)
#include "test_backup.moc"
