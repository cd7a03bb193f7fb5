// Receipt correction: who may correct, what one correction writes (the line, the sale lines of
// the old batch when the price changed, the log) all or nothing on both engines, the widened
// period, and the screen's take-adjust road with the expiry month kept.
#include "ReceiptRecordsFixture.h"
#include "stock/StockChange.h"

#include "Msg.h"
#include "QueryList.h"
#include "TestSupport.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ScreenRegistry.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace TestSupport;
using namespace ReceiptRecords;

namespace {

// Sale lines of drug 1 batch P1 (twice), drug 1 batch P9 and drug 2 batch P1.
bool seedSales()
{
    const auto sale = [](const char* ticket, int drug, const char* batch, double inPrice) {
        SaleSeed s;
        s.ticket = QString::fromLatin1(ticket);
        s.saleTime = QDateTime(QDate::currentDate(), QTime(11, 0));
        s.drugId = drug;
        s.inPrice = inPrice;
        s.price = 5;
        s.productNo = QString::fromLatin1(batch);
        s.operId = QStringLiteral("01");
        return addSale(s);
    };
    return seed() && sale("T1", 1, "P1", 2) && sale("T2", 1, "P1", 2) && sale("T3", 1, "P9", 7) && sale("T4", 2, "P1", 4);
}

QStringList inPrices()
{
    QStringList out;
    const auto rows = Sql::rows(DM().db(), QStringLiteral("select InPrice from SaleDetail order by TicketNo"));
    for (const QSqlRecord& r : rows.value_or(std::vector<QSqlRecord>{}))
        out << r.value(0).toString();
    return out;
}

QStringList lineL1()
{
    const auto r = Sql::firstRow(DM().db(), QStringLiteral("select StockNo,TicketNo,StockPrice,ValidTime,ProductNo from StockInfo"
                                                           " where Stock_Index=:i"),
                                 {{QStringLiteral(":i"), key(r1(), 1)}});
    QStringList out;
    for (int i = 0; r && i < r->count(); ++i)
        out << r->value(i).toString();
    return out;
}

int logRows()
{
    return Sql::scalar(DM().db(), QStringLiteral("select count(*) from StockInfoChangeLog")).value_or(QVariant(-1)).toInt();
}

ReceiptCorrection correction(const char* price, const char* batch)
{
    ReceiptCorrection c;
    c.stockIndex = key(r1(), 1);
    c.stockNo = QStringLiteral("RK9");
    c.ticketNo = QStringLiteral("ab-009");
    c.priceText = QString::fromLatin1(price);
    c.validMonth = QDate(2028, 3, 17);
    c.productNo = QString::fromLatin1(batch);
    return c;
}

TUserInfo clerk(bool a3)
{
    TUserInfo u;
    u.Oper_ID = QStringLiteral("02");
    u.A[2] = a3;
    return u;
}

} // namespace

class TestStockChange : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        tempDir();
        writeDrugIni(QString());
    }

    void refusals_data() { addEngineRows(); }
    void refusals();
    void correct_data() { addEngineRows(); }
    void correct();
    void failureChangesNothing_data() { addEngineRows(); }
    void failureChangesNothing();
    void screen();
};

void TestStockChange::refusals()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedSales());
    const QStringList before = lineL1();
    QCOMPARE(CorrectReceiptLine(DM().db(), correction("2.5", "P1X"), clerk(false)), CorrectionResult::NoRight);
    QCOMPARE(CorrectReceiptLine(DM().db(), correction("2,5", "P1X"), clerk(true)), CorrectionResult::BadPrice);
    QCOMPARE(CorrectReceiptLine(DM().db(), correction("", "P1X"), CurrentOperator), CorrectionResult::BadPrice);
    ReceiptCorrection gone = correction("2.5", "P1X");
    gone.stockIndex = QStringLiteral("19990101000000001");
    QCOMPARE(CorrectReceiptLine(DM().db(), gone, CurrentOperator), CorrectionResult::NotFound);
    QCOMPARE(lineL1(), before);
    QCOMPARE(inPrices(), (QStringList{"2", "2", "7", "4"}));
    QCOMPARE(logRows(), 0);
}

void TestStockChange::correct()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedSales());
    // Same price, other fields: the sale lines keep their price.
    QVERIFY(exec(QStringLiteral("update SaleDetail set InPrice=9 where TicketNo='T1'")));
    QCOMPARE(CorrectReceiptLine(DM().db(), correction("2", "P1"), clerk(true)), CorrectionResult::Done);
    QCOMPARE(inPrices(), (QStringList{"9", "2", "7", "4"}));
    // A new price and batch: the old batch's sale lines of that drug take the new price.
    QCOMPARE(CorrectReceiptLine(DM().db(), correction("2.5", "P1X"), CurrentOperator), CorrectionResult::Done);
    QCOMPARE(lineL1(), (QStringList{"RK9", "ab-009", "2.5", "202803", "P1X"}));
    QCOMPARE(inPrices(), (QStringList{"2.5", "2.5", "7", "4"}));
    QCOMPARE(logRows(), 2);
    const RecordStatement log = CorrectionLogStatement();
    const auto rows = Sql::rows(DM().db(), log.sql + QStringLiteral(" order by ") + log.order, log.binds);
    QVERIFY(rows && rows->size() == 2);
    const QSqlRecord& last = rows->front();
    QCOMPARE(last.value(QStringLiteral("OldProductNo")).toString(), QStringLiteral("P1"));
    QCOMPARE(last.value(QStringLiteral("NewProductNo")).toString(), QStringLiteral("P1X"));
    QCOMPARE(last.value(QStringLiteral("OldStockPrice")).toDouble(), 2.0);
    QCOMPARE(last.value(QStringLiteral("NewStockPrice")).toDouble(), 2.5);
    QCOMPARE(last.value(QStringLiteral("OperName")).toString(), QStringLiteral("张三"));
    // The batch text sales were recorded under is left alone.
    QCOMPARE(Sql::scalar(DM().db(), QStringLiteral("select count(*) from SaleDetail where ProductNo='P1'"))->toInt(), 3);

    // The list widens the period by a day at each end and filters by pinyin code.
    const QDate day = r1().date().addDays(1);
    const RecordStatement s = CorrectionListStatement(DM().db(), day, day, QStringLiteral("amx"));
    const auto listed = Sql::rows(DM().db(), s.sql + QStringLiteral(" order by ") + s.order, s.binds);
    QVERIFY(listed);
    QCOMPARE(static_cast<int>(listed->size()), 1);
    QCOMPARE(listed->front().value(QStringLiteral("ProductNo")).toString(), QStringLiteral("P1X"));
}

void TestStockChange::failureChangesNothing()
{
    // The sale-line update fails: the line and the log stay as they were.
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedSales());
    const QStringList before = lineL1();
    QVERIFY(exec(QStringLiteral("drop table SaleDetail")));
    Sql::Error err;
    QCOMPARE(CorrectReceiptLine(DM().db(), correction("2.5", "P1X"), CurrentOperator, &err), CorrectionResult::Failed);
    QVERIFY(err.failed());
    QCOMPARE(lineL1(), before);
    QCOMPARE(logRows(), 0);
}

void TestStockChange::screen()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedSales());
    writeDrugIni(QStringLiteral("[Config]\nModifyStockInfo=1\n"));
    register_stock_screens();
    Msg::Recorder rec;
    TfrmMain main;
    main.show();
    main.item(QStringLiteral("N19"))->setVisible(true);
    main.setItemEnabled(QStringLiteral("N19"), true);
    main.item(QStringLiteral("N19"))->trigger();
    QVERIFY(main.visibleScreen(QStringLiteral("TfrmStockChange")));
    TfrmStockChange& f = *frmStockChange();
    QCOMPARE(f.DateTimePicker1->date(), QDate::currentDate().addMonths(-1));
    QCOMPARE(f.wwDBGrid1()->rowCountAll(), 4);
    QVERIFY(f.btn_Change->isEnabled());
    QVERIFY(!f.LogGrid->isHidden());

    // Taking a line by Enter; the expiry month comes back unchanged through the picker.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    f.Edt_Py->setFocus();
    QTest::keyClicks(f.Edt_Py, QStringLiteral("amx"));
    QCOMPARE(f.wwDBGrid1()->rowCountAll(), 1);
    QTest::keyClick(f.Edt_Py, Qt::Key_Return);
    QTest::keyClick(f.wwDBGrid1(), Qt::Key_Return);
    QCOMPARE(f.edit_DrugName->text(), QStringLiteral("阿莫西林"));
    QCOMPARE(f.edt_Inprice->text(), QStringLiteral("2.0000"));
    QCOMPARE(f.DTP_ValidTime->date(), QDate(2027, 12, 1));
    QVERIFY(f.edt_Inprice->hasFocus());

    // A price that is no number writes nothing.
    f.edt_Inprice->setText(QStringLiteral("abc"));
    f.btn_Change->click();
    QCOMPARE(rec.last(), QStringLiteral("输入有误,请检查!"));
    QCOMPARE(logRows(), 0);

    f.edt_Inprice->setText(QStringLiteral("3"));
    f.btn_Change->click();
    QCOMPARE(lineL1(), (QStringList{"RK1", "ab-001", "3", "202712", "P1"}));
    QCOMPARE(inPrices(), (QStringList{"3", "3", "7", "4"}));
    QVERIFY(f.edit_DrugName->text().isEmpty());
    QCOMPARE(f.LogGrid->rowCountAll(), 1);

    // A clerk without the receiving right cannot press the button.
    CurrentOperator.OperLevel = false;
    f.formShow();
    QVERIFY(!f.btn_Change->isEnabled());
    QVERIFY(f.LogGrid->isHidden());
    CurrentOperator.OperLevel = true;
    QCOMPARE(static_cast<int>(rec.records.size()), 1);
}

QTEST_MAIN(TestStockChange)
#include "test_stock_change.moc"
