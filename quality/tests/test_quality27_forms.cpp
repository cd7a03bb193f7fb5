// The adverse reaction and accident screen and the device acceptance screen on their main paths,
// with their prints and menu items. Prints are read from the pages the preview would show.
#include "quality/KickBackDrug.h"
#include "quality/MedicalHickey.h"

#include "Password.h"

#include "Common.h"
#include "DrugPicker.h"
#include "Msg.h"
#include "QueryList.h"
#include "RegisterPage.h"
#include "TestSupport.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ScreenRegistry.h"

#include <QComboBox>
#include <QFile>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <map>


using namespace TestSupport;

namespace {

// CurrentOperator and BarcodeInputMode are globals that outlive each test, so they are reset here
// before the rows are added.
bool seed()
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    BarcodeInputMode = false;
    return addOperator(QStringLiteral("01"), QStringLiteral("张三")) && addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL"))
           && addDrug(2, QStringLiteral("阿司匹林"), QStringLiteral("ASPL"));
}

// The text of a print as the preview would write it (the pages of exactly the listed rows).
QString pdfOf(const std::optional<Rpt::Report>& report)
{
    // No report means no text. A file left by an earlier export is removed so it cannot be read by
    // mistake, and a failed export also yields an empty string.
    if (!report)
        return QString();
    const QString path = tempDir() + QStringLiteral("/print.pdf");
    QFile::remove(path);
    return report->exportPdf(path) ? pdfText(path) : QString();
}

// Fills every user field except the drug, with the age taken from the caller.
void fillUser(Tfrm_KickBackDrug& f, const QString& age)
{
    f.edt_Name->setText(QStringLiteral("王五"));
    f.CB_Sex->setEditText(QStringLiteral("女"));
    f.edt_Age->setText(age);
    f.edt_Symptom->setText(QStringLiteral("皮疹"));
}

// Officers 01 (password "abc") and 1.5 ("xyz") in service, 03 out of service ("abc"); a catheter
// bought from a supplier and a syringe bought without one.
bool seedAcceptance()
{
    // Passwords are stored as HashPassword hashes. Officer 03 shares 01's hash but is out of
    // service. The update has no where clause, so both drugs become devices (械注1, 械注2). Batch b
    // copies a, keeping amount 30, price 12.5 and P01, but has no supplier.
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    const QString abc = HashPassword(QStringLiteral("abc"));
    SupplierSeed sp;
    sp.id = 7;
    sp.name = QStringLiteral("康达器械");
    BatchSeed a;
    a.stockIndex = QStringLiteral("20260301100000001");
    a.drugId = 1;
    a.inPrice = 12.5;
    a.amount = 30;
    a.supplierId = 7;
    a.productNo = QStringLiteral("P01");
    a.stockDate = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    BatchSeed b = a;
    b.stockIndex = QStringLiteral("20260301100000002");
    b.drugId = 2;
    b.supplierId = QVariant();
    return addOperator(QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("是"), abc)
           && addOperator(QStringLiteral("1.5"), QStringLiteral("王五"), QStringLiteral("是"), HashPassword(QStringLiteral("xyz")))
           && addOperator(QStringLiteral("03"), QStringLiteral("赵六"), QStringLiteral("否"), abc) && addSupplier(sp)
           && addDrug(1, QStringLiteral("导尿管"), QStringLiteral("DNG")) && addDrug(2, QStringLiteral("注射器"), QStringLiteral("ZSQ"))
           && exec(QStringLiteral("update DrugInfo set DrugType='医疗器械',RegisterNo='械注'||Drug_ID"))
           && addBatch(a) && addBatch(b);
}

void sign(Tfrm_MedicalHickey& f, int officer, const QString& pwd)
{
    // An index of -1 leaves the combo box with no officer chosen.
    f.CB_CheckMan->setCurrentIndex(officer);
    f.edt_Pwd->setText(pwd);
}

} // namespace

class TestQuality27Forms : public QObject {
    Q_OBJECT

private slots:
    void init() { tempDir(); }
    void adverseAgeRefused_data();
    void adverseAgeRefused();
    void adversePage_data() { addEngineRows(); }
    void adversePage();
    void accidentPage_data() { addEngineRows(); }
    void accidentPage();
    void acceptanceChecks_data();
    void acceptanceChecks();
    void acceptanceScreen_data() { addEngineRows(); }
    void acceptanceScreen();
    void acceptancePrints_data();
    void acceptancePrints();
    void menuOpensTheScreen();
};

// A unit after the digits, an empty age and letters must all be refused.
void TestQuality27Forms::adverseAgeRefused_data()
{
    QTest::addColumn<QString>("age");
    QTest::newRow("unit after the digits") << QStringLiteral("35岁");
    QTest::newRow("empty") << QString();
    QTest::newRow("letters") << QStringLiteral("abc");
}

// A bad age is refused with the page's message, focused, nothing written; a drug must be taken.
void TestQuality27Forms::adverseAgeRefused()
{
    QFETCH(QString, age);
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seed());
    // The recorder captures each message the screen raises, and answer sets the reply to its next
    // question.
    Msg::Recorder rec;
    Tfrm_KickBackDrug f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The window is activated so that the focusWidget checks see the field the screen focused.
    f.activateWindow();
    fillUser(f, age);
    f.Btn_Add->click();
    // The age message comes first, although no drug has been taken either.
    QCOMPARE(rec.last(), QStringLiteral("年龄输入有误，请检查！"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("药品不良反应记录"));
    QCOMPARE(QApplication::focusWidget(), f.edt_Age);
    QCOMPARE(tableRows("KickBackDrug"), 0);
    // The refusal keeps what was typed.
    QCOMPARE(f.edt_Name->text(), QStringLiteral("王五"));
}

void TestQuality27Forms::adversePage()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seed());
    Msg::Recorder rec;
    Tfrm_KickBackDrug f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    QCOMPARE(f.PageControl1->currentIndex(), 0);
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 2);
    QVERIFY(!f.Btn_Del->isEnabled());

    // No drug taken: refused, although the dictionary's cursor stands on a drug.
    fillUser(f, QStringLiteral("35"));
    // The dictionary grid's cursor stands on a drug, but only a drug explicitly taken counts.
    f.Btn_Add->click();
    QCOMPARE(rec.last(), QStringLiteral("请先在药品字典中选择药品!"));
    QCOMPARE(tableRows("KickBackDrug"), 0);

    // In barcode input mode typing does not search; otherwise it does.
    BarcodeInputMode = true;
    f.edt_PYcode->setFocus();
    // In barcode mode the three typed keys do not filter, so both drugs stay listed.
    QTest::keyClicks(f.edt_PYcode, QStringLiteral("ASP"));
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 2);
    BarcodeInputMode = false;
    // With barcode mode off, one more key searches the whole text "ASPL", which leaves only 阿司匹林.
    QTest::keyClick(f.edt_PYcode, Qt::Key_L);
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 1);
    // Enter goes into the list; Enter there takes the drug and goes on to 生产批号.
    QTest::keyClick(f.edt_PYcode, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.edt_DrugName->text(), QStringLiteral("阿司匹林"));
    // The pass number is filled from the taken drug.
    QCOMPARE(f.edt_PassNo->text(), QStringLiteral("国药准字2"));
    QCOMPARE(QApplication::focusWidget(), f.edt_ProductNo);
    f.edt_ProductNo->setText(QStringLiteral("P01"));
    // The list moves on; the report still goes to the drug taken.
    f.edt_PYcode->setText(QString());
    f.drugs->runSearch();
    rec.clear();
    f.Btn_Add->click();
    QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select Drug_ID,Age,Sex,NoteMan,ProductNo,Symptom from KickBackDrug"));
    QVERIFY(row && !row->isEmpty());
    QCOMPARE(row->value(0).toInt(), 2);
    QCOMPARE(row->value(1).toInt(), 35);
    QCOMPARE(row->value(2).toString(), QStringLiteral("女"));
    // NoteMan comes from CurrentOperator, set in seed.
    QCOMPARE(row->value(3).toString(), QStringLiteral("张三"));
    QCOMPARE(row->value(4).toString(), QStringLiteral("P01"));
    QCOMPARE(row->value(5).toString(), QStringLiteral("皮疹"));
    // The page is reset: nothing taken, the fields empty, the report listed.
    QVERIFY(!f.drugs->hasTaken());
    QVERIFY(f.edt_Name->text().isEmpty() && f.edt_DrugName->text().isEmpty() && f.CB_Sex->currentText().isEmpty());
    QCOMPARE(f.DBGrid2->rowCountAll(), 1);

    // One sheet per listed report.
    QString pdf = pdfOf(f.adverse->report());
    QVERIFY2(pdf.contains(QStringLiteral("药品不良反应登记表")), qPrintable(pdf));
    QVERIFY(pdf.contains(QStringLiteral("王五")) && pdf.contains(QStringLiteral("阿司匹林")) && pdf.contains(QStringLiteral("皮疹")));
    QCOMPARE(pdf.count(QStringLiteral("服用药品名称")), 1);

    // Choosing a report only enables 删除, which asks first.
    f.DBGrid2->selectRowIndex(0);
    emit f.DBGrid2->rowChosen(0, false);
    QVERIFY(f.Btn_Del->isEnabled());
    QVERIFY(f.edt_Name->text().isEmpty());
    // Cancel leaves the report in place. The question is still recorded.
    rec.answer(QMessageBox::Cancel);
    f.Btn_Del->click();
    QCOMPARE(rec.last(), QStringLiteral("真的要删除选中的这条记录吗?"));
    QCOMPARE(tableRows("KickBackDrug"), 1);
    rec.answer(QMessageBox::Ok);
    f.Btn_Del->click();
    QCOMPARE(tableRows("KickBackDrug"), 0);
    QVERIFY(!f.Btn_Del->isEnabled());

    // An empty list still prints (no sheet of a report).
    pdf = pdfOf(f.adverse->report());
    // With no reports the export still produces a document, with no report sheet in it.
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(pdf.count(QStringLiteral("服用药品名称")), 0);
}

void TestQuality27Forms::accidentPage()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seed());
    Msg::Recorder rec;
    Tfrm_KickBackDrug f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The accident screen is the second tab. Modify and delete stay disabled until an accident is
    // chosen.
    f.PageControl1->setCurrentIndex(1);
    QVERIFY(!f.btnModi->isEnabled() && !f.BtnDele->isEnabled());

    f.BtnAdd->click();
    QCOMPARE(rec.last(), QStringLiteral("事故名称不能为空"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("事故处理"));
    QCOMPARE(tableRows("Accident"), 0);

    const QDateTime when(QDate(2026, 3, 2), QTime(8, 30));
    // Both accidents share the same report time. The fields are cleared after each add, so every
    // loop iteration refills them.
    for (const char* name : {"霉变", "破损"}) {
        f.Edt_AName->setText(QString::fromUtf8(name));
        f.Edt_Aintro->setText(QString::fromUtf8(name) + QStringLiteral("说明"));
        f.Edt_Reporter->setText(QStringLiteral("李四"));
        f.DTP_reportdate->setDateTime(when);
        f.BtnAdd->click();
    }
    QCOMPARE(tableRows("Accident"), 2);
    QCOMPARE(f.DBGrid1->rowCountAll(), 2);
    QVERIFY(f.Edt_AName->text().isEmpty());

    // Choosing the second loads it; 修改 changes only that accident.
    f.DBGrid1->selectRowIndex(1);
    emit f.DBGrid1->rowChosen(1, false);
    QCOMPARE(f.Edt_AName->text(), QStringLiteral("破损"));
    QCOMPARE(f.DTP_reportdate->dateTime(), when);
    QVERIFY(f.btnModi->isEnabled() && f.BtnDele->isEnabled());
    f.Edt_AName->setText(QStringLiteral("包装破损"));
    // Only the name changes, so the intro 破损说明 stays, and the other accident is untouched.
    f.btnModi->click();
    QCOMPARE(scalar(QStringLiteral("select count(*) from Accident where Name='霉变' and Intro='霉变说明'")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from Accident where Name='包装破损' and Intro='破损说明'")).toInt(), 1);
    QVERIFY(!f.btnModi->isEnabled());

    // The record of each listed accident, headed by the current one's date.
    f.DBGrid1->selectRowIndex(0);
    const QString pdf = pdfOf(f.accident->report());
    QVERIFY2(pdf.contains(QStringLiteral("药品质量事故处理记录")), qPrintable(pdf));
    QVERIFY(pdf.contains(QStringLiteral("2026-03-02")));
    QCOMPARE(pdf.count(QStringLiteral("事故情况说明")), 2);
    QVERIFY(pdf.contains(QStringLiteral("包装破损")) && pdf.contains(QStringLiteral("单位盖章：")));

    // Delete asks first.
    f.DBGrid1->selectRowIndex(0);
    emit f.DBGrid1->rowChosen(0, false);
    rec.answer(QMessageBox::Ok);
    f.BtnDele->click();
    QCOMPARE(tableRows("Accident"), 1);

    // A failed insert is reported and keeps what was typed.
    QVERIFY(exec(QStringLiteral("drop table Accident")));
    rec.clear();
    f.Edt_AName->setText(QStringLiteral("混放"));
    f.Edt_Aresult->setText(QStringLiteral("已分开"));
    f.BtnAdd->click();
    QCOMPARE(rec.last(), QStringLiteral("数据库连接出错"));
    QCOMPARE(f.Edt_AName->text(), QStringLiteral("混放"));
    QCOMPARE(f.Edt_Aresult->text(), QStringLiteral("已分开"));
}

void TestQuality27Forms::acceptanceChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("num");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("officer");
    QTest::addColumn<QString>("pwd");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The rows follow the order of the checks. Each row makes earlier fields valid, so only one
    // check fails. "no price" has a bad quantity but an empty price, so all emptiness checks come
    // before the format checks. "another officer's password" picks officer 1.5 (password xyz) with
    // 01's password abc.
    const struct {
        const char* tag;
        const char *name, *num, *price, *verdict;
        int officer;
        const char *pwd, *message, *focus;
    } rows[] = {
        {"no name", "", "1", "2", "合格", 0, "abc", "产品名称不能为空!", "edt_Name"},
        {"no quantity", "导尿管", "", "", "合格", 0, "abc", "数量不能为空!", "edt_Num"},
        {"no price", "导尿管", "abc", "", "合格", 0, "abc", "价格不能为空!", "edt_Price"},
        {"bad quantity", "导尿管", "abc", "x", "合格", 0, "abc", "请填写正确的数量", "edt_Num"},
        {"bad price", "导尿管", "3", "1元", "合格", 0, "abc", "请填写正确的价格", "edt_Price"},
        {"no verdict", "导尿管", "3", "1", "", 0, "abc", "验收结论不能为空!", "edt_Concluson"},
        {"no officer", "导尿管", "3", "1", "合格", -1, "abc", "请输入签字员", "CB_CheckMan"},
        {"no password", "导尿管", "3", "1", "合格", 0, "", "请输入密码", "edt_Pwd"},
        {"wrong password", "导尿管", "3", "1", "合格", 0, "abd", "用户名或,密码错误!请重新输入", ""},
        {"another officer's password", "导尿管", "3", "1", "合格", 1, "abc", "用户名或,密码错误!请重新输入", ""},
    };
    for (const auto& r : rows)
        QTest::newRow(r.tag) << QString::fromUtf8(r.name) << QString::fromUtf8(r.num) << QString::fromUtf8(r.price)
                             << QString::fromUtf8(r.verdict) << r.officer << QString::fromUtf8(r.pwd) << QString::fromUtf8(r.message)
                             << QString::fromUtf8(r.focus);
}

// The checks of 确定 in their order, each with its message and field; nothing written.
void TestQuality27Forms::acceptanceChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, num);
    QFETCH(QString, price);
    QFETCH(QString, verdict);
    QFETCH(int, officer);
    QFETCH(QString, pwd);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedAcceptance());
    Msg::Recorder rec;
    Tfrm_MedicalHickey f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    f.edt_Name->setText(name);
    f.edt_Num->setText(num);
    f.edt_Price->setText(price);
    f.edt_Concluson->setEditText(verdict);
    sign(f, officer, pwd);
    f.btn_Confirm->click();
    // Every failed check raises its message under the caption 输入错误.
    QCOMPARE(rec.last(), message);
    QCOMPARE(rec.records.back().caption, QStringLiteral("输入错误"));
    const std::map<QString, QWidget*> fields{{QStringLiteral("edt_Name"), f.edt_Name},   {QStringLiteral("edt_Num"), f.edt_Num},
                                             {QStringLiteral("edt_Price"), f.edt_Price}, {QStringLiteral("edt_Concluson"), f.edt_Concluson},
                                             {QStringLiteral("CB_CheckMan"), f.CB_CheckMan}, {QStringLiteral("edt_Pwd"), f.edt_Pwd}};
    // Rows with no focus name are the credential failures. They clear the password and the chosen
    // officer instead of focusing a field.
    if (!focus.isEmpty())
        QCOMPARE(QApplication::focusWidget(), fields.at(focus));
    else
        QVERIFY(f.edt_Pwd->text().isEmpty() && f.CB_CheckMan->currentText().isEmpty());
    QCOMPARE(scalar(QStringLiteral("select count(*) from MedicalHickeyInfo")).toInt(), 0);
}

void TestQuality27Forms::acceptanceScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAcceptance());
    Msg::Recorder rec;
    Tfrm_MedicalHickey f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    // Officers in service only, the number as item data.
    QCOMPARE(f.CB_CheckMan->count(), 2);
    QCOMPARE(f.CB_CheckMan->itemText(0), QStringLiteral("01.张三"));
    QCOMPARE(f.CB_CheckMan->itemData(1).toString(), QStringLiteral("1.5"));
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 2);
    QCOMPARE(f.edt_Pwd->echoMode(), QLineEdit::Password);
    // A click on the empty record list says so.
    QVERIFY(f.DBGrid1->isEmpty());
    // A click on the empty record list raises an Error message.
    QTest::mouseClick(f.DBGrid1->viewport(), Qt::LeftButton);
    QCOMPARE(rec.last(), QStringLiteral("没有记录!"));
    QCOMPARE(rec.records.back().kind, Msg::Kind::Error);

    // Typing filters the batches; a key in the list takes the current one.
    QTest::keyClicks(f.edt_Name, QStringLiteral("zs"));
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 1);
    f.wwDBGrid1->setFocus();
    QTest::keyClick(f.wwDBGrid1, Qt::Key_Return);
    QCOMPARE(f.edt_Name->text(), QStringLiteral("注射器"));
    QCOMPARE(f.edt_Supplyer->text(), QString());
    // The taken batch fills the fields: an empty supplier for its null supplier, the quantity with
    // two decimals, the price with four, the stock date as a date, and 械注2 from the seed update.
    // Focus then moves on to edt_XKZ.
    QCOMPARE(f.edt_Num->text(), QStringLiteral("30.00"));
    QCOMPARE(f.edt_Price->text(), QStringLiteral("12.5000"));
    QCOMPARE(f.edt_StockDate->text(), QStringLiteral("2026-03-01"));
    QCOMPARE(f.edt_RegistNo->text(), QStringLiteral("械注2"));
    QCOMPARE(QApplication::focusWidget(), f.edt_XKZ);
    // The list moves on; the record still goes to the batch taken.
    f.edt_Name->setText(QStringLiteral("注射器"));
    // Backspace leaves "注射", which refilters the list. That text is saved as the record's name,
    // which is checked later ("as typed").
    QTest::keyClick(f.edt_Name, Qt::Key_Backspace);
    QVERIFY(f.LoadBatches());

    // A good password, then another officer chosen: refused at 确定.
    sign(f, 0, QStringLiteral("abc"));
    QVERIFY(f.edt_PwdExit());
    f.CB_CheckMan->setCurrentIndex(1);
    f.btn_Confirm->click();
    QCOMPARE(rec.last(), QStringLiteral("用户名或,密码错误!请重新输入"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from MedicalHickeyInfo")).toInt(), 0);

    sign(f, 1, QStringLiteral("xyz"));
    rec.clear();
    f.btn_Confirm->click();
    QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select Stock_Index,PH,CheckID,Num,Q,Supplyer from MedicalHickeyInfo"));
    QVERIFY(row && !row->isEmpty());
    // The record goes to batch ...002 and its drug's pass number, signed by 1.5 with the batch's
    // quantity of 30. The quality field reads 合格 without being typed.
    QCOMPARE(row->value(0).toString(), QStringLiteral("20260301100000002"));
    QCOMPARE(row->value(1).toString(), QStringLiteral("国药准字2"));
    QCOMPARE(row->value(2).toString(), QStringLiteral("1.5"));
    QCOMPARE(row->value(3).toDouble(), 30.0);
    QCOMPARE(row->value(4).toString(), QStringLiteral("合格"));
    // A successful save resets the screen: nothing taken, no name, no officer.
    QVERIFY(!f.taken() && f.edt_Name->text().isEmpty() && f.CB_CheckMan->currentText().isEmpty());

    // Nothing taken: no batch recorded, never the list's current row.
    f.edt_Name->setText(QStringLiteral("棉签"));
    f.edt_Num->setText(QStringLiteral("5"));
    f.edt_Price->setText(QStringLiteral("1"));
    sign(f, 0, QStringLiteral("abc"));
    rec.clear();
    f.btn_Confirm->click();
    QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
    // With no batch taken, the record is saved with empty Stock_Index and PH. coalesce treats null
    // and empty alike on both engines.
    QCOMPARE(scalar(QStringLiteral("select count(*) from MedicalHickeyInfo where Name='棉签' and coalesce(Stock_Index,'')='' and coalesce(PH,'')=''")).toInt(), 1);

    // 查询 covers whole days: today's records are found.
    f.Button1->click();
    QCOMPARE(f.DBGrid1->rowCountAll(), 2);
    // Choosing a record enables 删除, which asks first; a reset disables it again.
    f.DBGrid1->selectRowIndex(0);
    emit f.DBGrid1->rowChosen(0, false);
    QVERIFY(f.btn_Del->isEnabled());
    // The chosen record loads its saved name, which was "注射".
    QCOMPARE(f.edt_Name->text(), QStringLiteral("注射")); // as typed
    f.btn_Reset->click();
    QVERIFY(!f.btn_Del->isEnabled());
    f.DBGrid1->selectRowIndex(0);
    emit f.DBGrid1->rowChosen(0, false);
    rec.answer(QMessageBox::Ok);
    f.btn_Del->click();
    QCOMPARE(rec.last(), QStringLiteral("真的要删除选中的这条记录吗?"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from MedicalHickeyInfo")).toInt(), 1);
    QVERIFY(!f.btn_Del->isEnabled());
}

void TestQuality27Forms::acceptancePrints_data()
{
    // The Location key chooses the print layout. A missing Drug.ini prints like another site.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("site");
    QTest::newRow("Velmark") << QStringLiteral("[UserLocation]\nLocation=Velmark\n") << true;
    QTest::newRow("another site") << QStringLiteral("[UserLocation]\nLocation=Merrisk\n") << false;
    QTest::newRow("no Drug.ini") << QString() << false;
}

// Each layout prints exactly the listed records, also none.
void TestQuality27Forms::acceptancePrints()
{
    QFETCH(QString, ini);
    QFETCH(bool, site);
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedAcceptance());
    // Drug.ini is removed so the previous row's file cannot carry over.
    QFile::remove(QStringLiteral("Drug.ini"));
    if (!ini.isEmpty())
        writeDrugIni(ini);
    // This record is 60 days old, with quality 不合格 and verdict 合格. Only the site layout prints the
    // quality, so 不合格 appears only there.
    AcceptanceInput in;
    in.name = QStringLiteral("导尿管");
    in.q = QStringLiteral("不合格");
    in.concluson = QStringLiteral("合格");
    in.checkId = QStringLiteral("01");
    in.num = 3;
    in.stockDate = QStringLiteral("2026-03-01");
    in.checkDate = QDateTime(QDate::currentDate().addDays(-60), QTime(9, 0));
    QVERIFY(AddAcceptance(DM().db(), in));
    Msg::Recorder rec;
    Tfrm_MedicalHickey f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The screen's opening list still includes the 60-day-old record, and the print shows it once.
    QString pdf = pdfOf(f.entry->report());
    QVERIFY2(pdf.contains(QStringLiteral("医疗器械质量验收记录")), qPrintable(pdf));
    QCOMPARE(pdf.contains(QStringLiteral("包装质量")), site);
    QCOMPARE(pdf.contains(QStringLiteral("到货日期")), site);
    QCOMPARE(pdf.contains(QStringLiteral("验收日期")), !site);
    QCOMPARE(pdf.count(QStringLiteral("导尿管")), 1);
    QCOMPARE(pdf.contains(QStringLiteral("不合格")), site);
    // The last 30 days hold no record: the print is empty too.
    f.Button1->click();
    pdf = pdfOf(f.entry->report());
    QVERIFY(pdf.contains(QStringLiteral("医疗器械质量验收记录")));
    QCOMPARE(pdf.count(QStringLiteral("导尿管")), 0);
}

void TestQuality27Forms::menuOpensTheScreen()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seed());
    // The quality screens are registered before the main window is built, so the menu items can
    // open them.
    register_quality_screens();
    Msg::Recorder rec;
    TfrmMain main;
    main.show();
    // Each item is enabled first, then triggered. N30 must show the adverse reaction screen and
    // N25 the acceptance screen, without any message.
    for (const char* item : {"N30", "N25"}) {
        main.setItemEnabled(QString::fromLatin1(item), true);
        main.item(QString::fromLatin1(item))->trigger();
        QVERIFY2(main.visibleScreen(QString::fromLatin1(item == QByteArray("N30") ? "Tfrm_KickBackDrug" : "Tfrm_MedicalHickey")), item);
    }
    QVERIFY(rec.records.empty());
}

QTEST_MAIN(TestQuality27Forms)
#include "test_quality27_forms.moc"
