// Purchase contracts: the checks before anything is written, the contract from the plan to
// the list and the receiving import, numbers of one second, and the printed contract.
#include "MovesFixture.h"
#include "stock/Pact.h"
#include "stock/PactQuery.h"
#include "stock/StockIn.h"
#include "stock/StockInData.h"

#include "ClockKey.h"
#include "Common.h"
#include "Config.h"
#include "Msg.h"
#include "QueryList.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace TestSupport;

namespace {

// Tests purchase contracts against a freshly connected and seeded database. Each case builds a
// valid contract with input() and passes it to SavePact, with the fixed opening time Opened. The
// refusal rows change one field each and expect nothing written. The other cases follow the saved
// number through the list statements, the receiving form's import, the printed PDF text, and the
// dialog and query screens. Contract numbers follow the opening second, so the cases that save
// twice expect consecutive numbers.
const QDateTime Opened(QDate(2008, 3, 5), QTime(10, 11, 12));

// Sets the current operator before seeding, so the dialog's build man reads 张三. The two plan rows
// carry the supplier with a ".0571" suffix, while input() uses the bare name. The && chain returns
// false at the first step that fails.
bool seedAll()
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    return StockFixture::seed() && exec(QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) values ('01','张三','1')"))
           && exec(QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) values ('03','李四','1')"))
           && exec(QStringLiteral("insert into StockPlan (Drug_ID,DrugName,DrugSpec,StockPrice,SupplyerName,StockAmount)"
                                  " values (1,'阿莫西林','10mg*12',2.5,'华东医药.0571',10)"))
           && exec(QStringLiteral("insert into StockPlan (Drug_ID,DrugName,DrugSpec,StockPrice,SupplyerName,StockAmount)"
                                  " values (2,'布洛芬','10mg*12',1.25,'华东医药.0571',4)"));
}

// The default lines total 10×2.5 + 4×1.25 = 25 + 5 = 30, the 30.00 the print case looks for.
// Handler and reviewer differ, so the default passes every check.
PactInput input(std::vector<PactLine> lines = {{1, "阿莫西林", 10, 2.5}, {2, "布洛芬", 4, 1.25}})
{
    PactInput in;
    in.opened = Opened;
    in.date = QStringLiteral("2008-03-05");
    in.supplier = QStringLiteral("华东医药");
    in.fromMan = QStringLiteral("张三");
    in.checkMan = QStringLiteral("李四");
    in.buildMan = QStringLiteral("张三");
    in.zhaiYao = QStringLiteral("三月");
    in.lines = std::move(lines);
    return in;
}

void writeIni(const QString& section, const QString& key, const QString& value)
{
    DrugIni ini;
    ini.write(section, key, value);
    ini.save();
}

} // namespace

class TestPact : public QObject {
    Q_OBJECT

private slots:
    void init() { tempDir(); }
    void refusals_data();
    void refusals();
    void planToReceiving_data() { addEngineRows(); }
    void planToReceiving();
    void failedLineLeavesNoHeader_data() { addEngineRows(); }
    void failedLineLeavesNoHeader();
    void importIntoReceiving();
    void prints();
    void dialogAndList();
};

void TestPact::refusals_data()
{
    // For "lines", value picks the change made in refusals: 1 adds a second line for drug 1, 2
    // sets the second line's amount to 0, 3 clears that amount, and 4 clears its drug id.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("check");
    QTest::newRow("no supplier") << "supplier" << QVariant("") << int(PactCheck::NoSupplier);
    QTest::newRow("no handler") << "fromMan" << QVariant("") << int(PactCheck::NoFromMan);
    QTest::newRow("no reviewer") << "checkMan" << QVariant("") << int(PactCheck::NoCheckMan);
    QTest::newRow("same man") << "checkMan" << QVariant("张三") << int(PactCheck::SameMan);
    QTest::newRow("no date") << "date" << QVariant("") << int(PactCheck::NoDate);
    // "2008-02-30" is well formed but names no real day, while "2008/03/05" uses the wrong
    // separator; both must give BadDate.
    QTest::newRow("no such day") << "date" << QVariant("2008-02-30") << int(PactCheck::BadDate);
    QTest::newRow("not a date") << "date" << QVariant("2008/03/05") << int(PactCheck::BadDate);
    // "华东" is only a prefix of the seeded supplier name, so it must be refused rather than
    // matched.
    QTest::newRow("supplier by prefix only") << "supplier" << QVariant("华东") << int(PactCheck::UnknownSupplier);
    QTest::newRow("same drug twice") << "lines" << QVariant(1) << int(PactCheck::DuplicateDrug);
    QTest::newRow("amount 0") << "lines" << QVariant(2) << int(PactCheck::IncompleteLine);
    QTest::newRow("no amount") << "lines" << QVariant(3) << int(PactCheck::IncompleteLine);
    QTest::newRow("no drug") << "lines" << QVariant(4) << int(PactCheck::IncompleteLine);
}

void TestPact::refusals()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, check);
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedAll());
    // Starting from the valid input means only the changed field can cause the refusal.
    PactInput in = input();
    if (field == "supplier")
        in.supplier = value.toString();
    else if (field == "fromMan")
        in.fromMan = value.toString();
    else if (field == "checkMan")
        in.checkMan = value.toString();
    else if (field == "date")
        in.date = value.toString();
    else if (value.toInt() == 1)
        in.lines.push_back({1, "阿莫西林", 3, 2.4});
    else if (value.toInt() == 2)
        in.lines[1].amount = 0;
    else if (value.toInt() == 3)
        in.lines[1].amount = QVariant();
    else
        in.lines[1].drugId = QVariant();
    // The check must come before any write, so both tables stay empty, and every refusal needs a
    // text to show.
    const PactSaved s = SavePact(DM().db(), in);
    QCOMPARE(int(s.check), check);
    QVERIFY(!PactCheckText(s.check).isEmpty());
    QCOMPARE(tableRows("Pact"), 0);
    QCOMPARE(tableRows("PactDrug"), 0);
}

void TestPact::planToReceiving()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    PactSaved s = SavePact(DM().db(), input());
    QCOMPARE(int(s.check), int(PactCheck::Ok));
    // The number is the opening time as yyyyMMddHHmmss: 2008-03-05 10:11:12 gives 20080305101112.
    QCOMPARE(s.pactNo, QStringLiteral("20080305101112"));
    // A second contract opened in the same second gets the next one.
    PactInput second = input({{1, "阿莫西林", 1, 2}});
    // A date without leading zeros is accepted, unlike the slashed form refused above.
    second.date = QStringLiteral("2008-3-6");
    const PactSaved s2 = SavePact(DM().db(), second);
    QCOMPARE(int(s2.check), int(PactCheck::Ok));
    // The second contract has the same opening time, so 20080305101112 is taken and it gets the
    // next second, 20080305101113.
    QCOMPARE(s2.pactNo, QStringLiteral("20080305101113"));
    // Stored as a day without time.
    QCOMPARE(DbValue::toDateTime(scalar(QStringLiteral("select PactDate from Pact where PactNo='20080305101113'"))),
             QDateTime(QDate(2008, 3, 6), QTime(0, 0)));

    // The list: both contracts of the days, the end day included, and by number prefix.
    PactList l = PactListStatement(QDate(2008, 3, 1), QDate(2008, 3, 6), QString());
    // The statement keeps its sort order apart from its SQL, so the order is appended here before
    // the first row's supplier is compared.
    auto rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" order by ") + l.order, l.binds);
    QVERIFY(rows);
    QCOMPARE(rows->size(), size_t(2));
    QCOMPARE(rows->at(0).value(QStringLiteral("Name")).toString(), QStringLiteral("华东医药"));
    // Filtering by the second number leaves just that contract.
    l = PactListStatement(QDate(2008, 3, 1), QDate(2008, 3, 6), QStringLiteral("20080305101113"));
    QCOMPARE(Sql::rows(DM().db(), l.sql, l.binds)->size(), size_t(1));
    l = PactLinesStatement(s.pactNo);
    // Sorting by Price puts drug 2 (1.25) first, whose amount is 4.
    rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" order by Price"), l.binds);
    QCOMPARE(rows->size(), size_t(2));
    QCOMPARE(rows->at(0).value(QStringLiteral("Amount")).toDouble(), 4.0);

    // Receiving reads the lines with their drugs, amounts and prices.
    const auto lines = ContractLines(DM().db(), s.pactNo);
    QVERIFY(lines);
    QCOMPARE(lines->size(), 2);
    // The lines are matched by drug id, so their order does not matter.
    for (const ContractLine& c : *lines) {
        QCOMPARE(c.amount, c.drugId == 1 ? 10.0 : 4.0);
        QCOMPARE(c.price, c.drugId == 1 ? 2.5 : 1.25);
    }
}

void TestPact::failedLineLeavesNoHeader()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    // A stray line already holds the number and the second drug: its insert fails.
    QVERIFY(exec(QStringLiteral("insert into PactDrug (PactNo,Drug_ID,Amount,Price) values ('20080305101112',2,1,1)")));
    // Drug 2's line collides with the stray row. The header count below then shows the header is
    // not kept when a line fails.
    const PactSaved s = SavePact(DM().db(), input());
    QVERIFY(s.check != PactCheck::Ok);
    QCOMPARE(tableRows("Pact"), 0);
    // Only the stray row remains, so none of the contract's lines stayed either.
    QCOMPARE(tableRows("PactDrug"), 1);
}

void TestPact::importIntoReceiving()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedAll());
    // Drug 1 lies on the counter at 4.00; drug 2 was never stored.
    QVERIFY(MovesFixture::batch(QStringLiteral("20080301100000001"), 1, 2.2, 1));
    QVERIFY(MovesFixture::row(QStringLiteral("20080301100000001"), MovesFixture::Counter, 5, 4));
    const PactSaved s = SavePact(DM().db(), input());
    QCOMPARE(int(s.check), int(PactCheck::Ok));
    Msg::Recorder rec;
    TfrmStockIn f;
    f.show();
    // An expiry two years after today keeps the form's date checks from interfering with the
    // import.
    f.DTPValidTime->setDate(QDate::currentDate().addYears(2));
    f.CBCabinet->setCurrentText(MovesFixture::Store);
    // The number is put into the combo directly and the import button is enabled by hand.
    f.CBB_PlanNo->addItem(s.pactNo);
    f.CBB_PlanNo->setCurrentText(s.pactNo);
    f.Btn_import->setEnabled(true);
    f.Btn_import->click();
    // The recorder catches every message; any message fails the case, and the joined texts show
    // why.
    QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(';')));
    const QList<TStockInInfo>& lines = f.pendingLines();
    QCOMPARE(lines.size(), 2);
    for (const TStockInInfo& l : lines) {
        const bool first = l.drugId == 1;
        QCOMPARE(l.amount, first ? 10.0 : 4.0);
        QCOMPARE(l.stockPrice, first ? 2.5 : 1.25);
        // Drug 1 takes its sale prices and cabinet from its stored counter row. Drug 2, never
        // stored, gets zero prices and the cabinet chosen on the form.
        QCOMPARE(l.outPrice, first ? 4.0 : 0.0);
        QCOMPARE(l.outPrice1, first ? 3.9 : 0.0);
        QCOMPARE(l.cabinet, first ? MovesFixture::Counter : MovesFixture::Store);
    }
}

void TestPact::prints()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedAll());
    // Supplier 1's address and phone must appear in the printed supplier block.
    QVERIFY(exec(QStringLiteral("update SupplyerInfo set Address='杭州',Tel='0571-1' where Supplyer_ID=1")));
    const PactSaved s = SavePact(DM().db(), input());
    // A zero price is still accepted. This contract shares the opening second, so it gets the next
    // number.
    const PactSaved zero = SavePact(DM().db(), input({{1, "阿莫西林", 5, 0}}));
    QCOMPARE(int(zero.check), int(PactCheck::Ok));
    // Clauses come from the Pact section of the ini and print with their index, as in "1.质量条款".
    writeIni(QStringLiteral("Pact"), QStringLiteral("LB1"), QStringLiteral("质量条款"));
    writeIni(QStringLiteral("Pact"), QStringLiteral("LB13"), QStringLiteral("末条"));
    // The skip comes after the saves, so the save checks above run even without pdftotext.
    if (!havePdfToText())
        QSKIP("pdftotext is missing");

    QString pdf = printed([&] { PrintPact(s.pactNo); });
    for (const char* t : {"药品采购合同", "单据编号：20080305101112", "阿莫西林", "30.00", "叁拾元", "小写：30.00 元", "供应商：华东医药", "杭州",
                          "0571-1", "经手人：张三", "审核人：李四", "1.质量条款", "4.", "甲方签字：", "乙方签字："})
        QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
    // "4." must appear, but no "5." standing alone between spaces or line ends may.
    QVERIFY(!pdf.contains(QRegularExpression(QStringLiteral("(^|\\s)5\\.(\\s|$)"))));
    // The summary reads in the form's order: the label before its figures, party A before B.
    QVERIFY2(pdf.contains(QRegularExpression(QStringLiteral("合计\\s+\\d+\\.\\d\\d\\s+30\\.00"))), qPrintable(pdf));
    QVERIFY2(pdf.contains(QRegularExpression(QStringLiteral("甲方签字：\\s+乙方签字："))), qPrintable(pdf));

    writeIni(QStringLiteral("UserLocation"), QStringLiteral("Location"), QStringLiteral("Brennic"));
    pdf = printed([&] { PrintPact(zero.pactNo); });
    // The zero contract prints zero in words and figures, an empty clause 12, and clause 13's
    // text.
    for (const char* t : {"大写：零元", "0.00 元", "12.", "13.末条"})
        QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
}

void TestPact::dialogAndList()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedAll());
    Msg::Recorder rec;
    // Any modal dialog is accepted at once, so message boxes do not block the test.
    rec.modalHandler = [](QDialog*) { return int(QDialog::Accepted); };
    Tfrm_Pact dlg(QStringLiteral("华东医药.0571"), QString(), QStringLiteral("2"), QStringLiteral("30.00"));
    // The plan grid shows both seeded plan rows.
    QCOMPARE(dlg.DBG_StockPlan->rowCountAll(), 2);
    QCOMPARE(dlg.edt_BuildMan->text(), QStringLiteral("张三"));
    dlg.btn_OK->click();
    // OK with no supplier is refused with the message, and nothing is saved.
    QCOMPARE(rec.last(), QStringLiteral("供应商不能为空"));
    dlg.edt_Supplyer->setText(QStringLiteral("HD"));
    // Emitting textEdited runs the supplier search, which narrows the grid to one row.
    emit dlg.edt_Supplyer->textEdited(QStringLiteral("hd"));
    QCOMPARE(dlg.DBG_S->rowCountAll(), 1);
    emit dlg.DBG_S->rowChosen(0, true);
    // Choosing the row fills in the supplier name without its ".0571" suffix.
    QCOMPARE(dlg.edt_Supplyer->text(), QStringLiteral("华东医药"));
    dlg.cb_FromMan->setCurrentText(QStringLiteral("张三"));
    dlg.cb_CheckMan->setCurrentText(QStringLiteral("李四"));
    dlg.btn_OK->click();
    QVERIFY(!dlg.savedNo().isEmpty());
    // Both plan lines were saved under the dialog's number.
    QCOMPARE(scalar(QStringLiteral("select count(*) from PactDrug where PactNo='%1'").arg(dlg.savedNo())).toInt(), 2);

    Tfrm_PactQuery& q = *frm_PactQuery();
    ScreenBase::showEmbedded(&q);
    // The query screen lists the one saved contract, and the detail grid shows its two lines.
    QCOMPARE(q.wwDBGrid1->rowCountAll(), 1);
    QCOMPARE(q.wwDBGrid2->rowCountAll(), 2);
    q.edt_PactNo->setText(QStringLiteral("1999"));
    QVERIFY(q.RunList());
    // No number starts with "1999", so the list is empty and the detail grid is cleared as well.
    QCOMPARE(q.wwDBGrid1->rowCountAll(), 0);
    QCOMPARE(q.wwDBGrid2->rowCountAll(), 0);
}

QTEST_MAIN(TestPact)
#include "test_pact.moc"
