// Quality enquiries and rejection reports: their data functions on both engines and their
// screens' main paths, refusals, failures and prints.
#include "quality/QualityQry.h"
#include "quality/QualityQryData.h"
#include "quality/Refuse.h"
#include "quality/RefuseData.h"

#include "Common.h"
#include "DrugPicker.h"
#include "Msg.h"
#include "QueryList.h"
#include "RegisterPage.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>

using namespace TestSupport;

namespace {

bool seed()
{
    // CurrentOperator is set in place, so clearing it first keeps fields a previous test row
    // filled from carrying over into this one.
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    DrugSeed quote;
    quote.id = 3;
    quote.name = QStringLiteral("撇号药");
    quote.py = QStringLiteral("A'B");
    quote.checked = 0; // the rejection search covers the whole dictionary
    // The && chain stops at the first insert that fails and returns false, which the callers'
    // QVERIFY then reports. The third drug has checked 0, so screens that list only approved drugs
    // show two rows while the rejection search shows three.
    return addOperator(QStringLiteral("01"), QStringLiteral("张三")) && addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL"))
           && addDrug(2, QStringLiteral("阿司匹林"), QStringLiteral("ASPL")) && addDrug(quote);
}

// Shows a screen as the shell does, with the focus usable.
template <typename F>
void showScreen(F& f)
{
    // A failing QVERIFY here returns from showScreen only, not from the calling test, whose later
    // checks then fail instead.
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Activating the window lets QApplication::focusWidget follow the focus moves the tests check;
    // processEvents lets that activation settle before the first key.
    f.activateWindow();
    QApplication::processEvents();
}

} // namespace

// Each test whose _data slot calls addEngineRows runs once per database engine; the others fix
// SQLite and vary their own columns.
class TestQualityEnquiry : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and every data row of it, so each row gets
    // tempDir() anew.
    void init() { tempDir(); }
    void enquiryData_data() { addEngineRows(); }
    void enquiryData();
    void enquiryScreen_data() { addEngineRows(); }
    void enquiryScreen();
    void refuseData_data() { addEngineRows(); }
    void refuseData();
    void refuseScreen_data() { addEngineRows(); }
    void refuseScreen();
    void refuseBadNumbers_data();
    void refuseBadNumbers();
    void noChosenRow_data();
    void noChosenRow();
    void writeFailures_data();
    void writeFailures();
};

void TestQualityEnquiry::enquiryData()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seed());
    const QDateTime at(QDate(2026, 2, 3), QTime(8, 9, 10));
    // The four texts go in the order 来函单位, reason, circumstances and result, as the modify below
    // shows. The apostrophe in the reason checks that the text is stored and read back as given.
    QVERIFY(AddQualityEnquiry(DM().db(), 2, {QStringLiteral("药监局"), QStringLiteral("抽检'不合格"), {}, {}}, QDate(2026, 1, 20), at));
    QVERIFY(AddQualityEnquiry(DM().db(), 1, {}, QDate(2026, 1, 21), at));
    const QualityList l = QualityEnquiriesQuery();
    auto rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" order by ") + l.order);
    QVERIFY(rows && rows->size() == 2);
    // In the list's own order the enquiry for drug 2, dated 20 January, comes first. Its name and
    // pass number are the dictionary's, read through the list query.
    const int first = rows->at(0).value(QStringLiteral("AutoIndex")).toInt();
    QCOMPARE(rows->at(0).value(QStringLiteral("DrugName")).toString(), QStringLiteral("阿司匹林"));
    QCOMPARE(rows->at(0).value(QStringLiteral("PassNo")).toString(), QStringLiteral("国药准字2"));
    QCOMPARE(rows->at(0).value(QStringLiteral("Reason")).toString(), QStringLiteral("抽检'不合格"));
    // The second enquiry was added with an empty text set, so frmPart reads back empty.
    QCOMPARE(rows->at(1).value(QStringLiteral("frmPart")).toString(), QString());

    // A modify changes the four texts only: drug and both dates stay.
    QVERIFY(ModifyQualityEnquiry(DM().db(), first, {QStringLiteral("顾客"), QStringLiteral("原因"), QStringLiteral("已查"), QStringLiteral("退货")}));
    // The list's SQL is reused with a where on its alias Q, so that SQL must use Q for the enquiry
    // table and carry no where or order of its own.
    rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" where Q.AutoIndex=:k"), {{QStringLiteral(":k"), first}});
    QVERIFY(rows && rows->size() == 1);
    const QSqlRecord& r = rows->front();
    QCOMPARE(r.value(QStringLiteral("frmPart")).toString(), QStringLiteral("顾客"));
    QCOMPARE(r.value(QStringLiteral("Result")).toString(), QStringLiteral("退货"));
    QCOMPARE(r.value(QStringLiteral("Drug_ID")).toInt(), 2);
    // QryDate keeps the day only and reads back at midnight; Date1 keeps the full time passed as
    // at.
    QCOMPARE(DbValue::toDateTime(r.value(QStringLiteral("QryDate"))), QDateTime(QDate(2026, 1, 20), QTime(0, 0)));
    QCOMPARE(DbValue::toDateTime(r.value(QStringLiteral("Date1"))), at);

    QVERIFY(DeleteQualityEnquiry(DM().db(), first));
    // After the delete only drug 1's enquiry is left, so scalar reads that single row.
    QCOMPARE(scalar(QStringLiteral("select Drug_ID from QualityQry")).toInt(), 1);
}

void TestQualityEnquiry::enquiryScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seed());
    Msg::Recorder rec;
    Tfrm_QualityQry f;
    showScreen(f);
    // Drug 3 is not approved, so the common search lists the other two.
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 2); // approved ordinary drugs of the common search
    QCOMPARE(f.dtp_frmDate->date(), QDate::currentDate());
    QVERIFY(!f.btn_Modify->isEnabled() && !f.btn_Delete->isEnabled());

    // No drug taken: refused, although the dictionary's cursor stands on a drug.
    f.btn_Add->click();
    // Refusal is shown with caption 错误 and nothing is written.
    QCOMPARE(rec.last(), QStringLiteral("没有药品!"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("错误"));
    QCOMPARE(tableRows(QStringLiteral("QualityQry")), 0);

    // Typing searches; Enter goes into the list; an arrow key released there takes the drug
    // then current and moves on to 来函单位.
    f.edt_DrugNo->setFocus();
    QTest::keyClicks(f.edt_DrugNo, QStringLiteral("a"));
    // Both codes, AMXL and ASPL, start with A, so typing a keeps both rows.
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 2);
    QTest::keyClick(f.edt_DrugNo, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.wwDBGrid1);
    // Down moves the list cursor from the first row to the second, 阿司匹林; the key's release takes
    // that drug.
    QTest::keyClick(f.wwDBGrid1, Qt::Key_Down);
    QCOMPARE(f.edt_DrugName->text(), QStringLiteral("阿司匹林"));
    QCOMPARE(f.edt_DrugNo->text(), QStringLiteral("ASPL"));
    // Unit and pass number are filled from the dictionary row, not typed.
    QCOMPARE(f.edt_DrugUnit->text(), QStringLiteral("盒"));
    QCOMPARE(f.edt_PassNo->text(), QStringLiteral("国药准字2"));
    QCOMPARE(QApplication::focusWidget(), f.edt_FrmPart);

    // Nothing typed: stored for the drug taken with empty texts and the picker's day.
    f.dtp_frmDate->setDate(QDate(2026, 3, 4));
    f.btn_Add->click();
    // Only the earlier refusal is recorded, so a successful add shows no message.
    QVERIFY2(rec.records.size() == 1, qPrintable(rec.texts().join(QLatin1Char('|'))));
    QCOMPARE(scalar(QStringLiteral("select Drug_ID from QualityQry")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("select Reason from QualityQry")).toString(), QString());
    QCOMPARE(DbValue::toDateTime(scalar(QStringLiteral("select QryDate from QualityQry"))).date(), QDate(2026, 3, 4));
    // Reset: nothing taken, the drug fields empty, the letter date kept.
    QVERIFY(f.edt_DrugName->text().isEmpty() && f.edt_DrugNo->text().isEmpty() && f.edt_DrugUnit->text().isEmpty());
    QVERIFY(!f.takenDrug());
    QCOMPARE(f.dtp_frmDate->date(), QDate(2026, 3, 4));
    // The lower list, DBGrid2, now holds the one stored enquiry.
    QCOMPARE(f.DBGrid2->rowCountAll(), 1);

    // Enter walks 来函单位 → 查询原因 (past the date) → 查核情况 → 处理结果 → 添加.
    f.wwDBGrid1->setFocus();
    f.wwDBGrid1->selectRowIndex(0);
    // Enter in the list takes the row under the cursor, here row 0, 阿莫西林, as the arrow key did.
    QTest::keyClick(f.wwDBGrid1, Qt::Key_Return);
    QCOMPARE(f.edt_DrugName->text(), QStringLiteral("阿莫西林"));
    QCOMPARE(QApplication::focusWidget(), f.edt_FrmPart);
    f.edt_FrmPart->setText(QStringLiteral("药监局"));
    QTest::keyClick(f.edt_FrmPart, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.edt_QryReson);
    f.edt_QryReson->setText(QStringLiteral("抽检"));
    QTest::keyClick(f.edt_QryReson, Qt::Key_Return);
    // Enter passes from 查核情况 to 处理结果 and then to 添加 without texts being typed.
    QTest::keyClick(f.edt_Circs, Qt::Key_Return);
    QTest::keyClick(f.edt_Result, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.btn_Add);
    QTest::keyClick(f.btn_Add, Qt::Key_Return);
    QCOMPARE(tableRows(QStringLiteral("QualityQry")), 2);
    QCOMPARE(scalar(QStringLiteral("select Drug_ID from QualityQry where frmPart='药监局'")).toInt(), 1);

    // Choosing an enquiry fills its texts and drug; 编码 and 单位 stay. A modify writes the
    // texts only: a changed letter date is not stored.
    emit f.DBGrid2->rowChosen(1, false);
    QCOMPARE(f.edt_DrugName->text(), QStringLiteral("阿莫西林"));
    QCOMPARE(f.edt_QryReson->text(), QStringLiteral("抽检"));
    QVERIFY(f.btn_Modify->isEnabled());
    f.edt_Result->setText(QStringLiteral("已退货"));
    f.dtp_frmDate->setDate(QDate(2025, 1, 1));
    f.btn_Modify->click();
    QCOMPARE(scalar(QStringLiteral("select Result from QualityQry where frmPart='药监局'")).toString(), QStringLiteral("已退货"));
    QVERIFY(DbValue::toDateTime(scalar(QStringLiteral("select QryDate from QualityQry where frmPart='药监局'"))).date() != QDate(2025, 1, 1));
    // After a modify the screen resets: the choice is gone, Modify is disabled and the texts are
    // empty.
    QVERIFY(!f.btn_Modify->isEnabled());
    QVERIFY(f.edt_Result->text().isEmpty());

    // The print: landscape, exactly the listed enquiries, also none.
    const auto report = f.page->report();
    QVERIFY(report && report->def().orientation == QPageLayout::Landscape);
    // pdf holds the printed output as text; it must carry the title, a column heading and the
    // stored data.
    const QString pdf = printed([&] { f.btn_Print->click(); });
    QVERIFY2(pdf.contains(QStringLiteral("药品质量查询登记表")), qPrintable(pdf));
    QVERIFY(pdf.contains(QStringLiteral("已退货")) && pdf.contains(QStringLiteral("阿司匹林")) && pdf.contains(QStringLiteral("查核情况")));

    // Delete asks first; No keeps the enquiry, Yes removes the chosen one.
    emit f.DBGrid2->rowChosen(0, false);
    rec.clear();
    // The answer is queued before the click, so the confirmation gets it when asked.
    rec.answer(QMessageBox::No);
    f.btn_Delete->click();
    QCOMPARE(rec.last(), QStringLiteral("真的要删除该条记录吗?"));
    QCOMPARE(tableRows(QStringLiteral("QualityQry")), 2);
    rec.answer(QMessageBox::Yes);
    f.btn_Delete->click();
    QCOMPARE(tableRows(QStringLiteral("QualityQry")), 1);
    QCOMPARE(scalar(QStringLiteral("select Drug_ID from QualityQry")).toInt(), 1);
    // Rows are removed outside the screen and the list reloaded, so the print runs with an empty
    // list and must still carry its headings.
    QVERIFY(exec(QStringLiteral("delete from QualityQry")));
    f.page->reload();
    const QString empty = printed([&] { f.btn_Print->click(); });
    QVERIFY2(empty.contains(QStringLiteral("处理结果")), qPrintable(empty));
    QVERIFY(!empty.contains(QStringLiteral("阿莫西林")));
}

void TestQualityEnquiry::refuseData()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seed());
    RejectionReport r;
    r.drugName = QStringLiteral("阿司匹林");
    r.amount = 12.5;
    r.cash = 30;
    r.problem = QStringLiteral("包装'破损");
    r.checkDate1 = QDate(2026, 6, 1);
    // CheckDate2 is never set, so it reads back null; both reports differ only in drug name.
    QVERIFY(AddRejectionReport(DM().db(), r));
    r.drugName = QStringLiteral("阿莫西林");
    QVERIFY(AddRejectionReport(DM().db(), r));
    const QualityList l = RejectionReportsQuery();
    auto rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" order by ") + l.order);
    QVERIFY(rows && rows->size() == 2);
    const int first = rows->at(0).value(QStringLiteral("autoindex")).toInt();
    QCOMPARE(rows->at(0).value(QStringLiteral("Amount")).toDouble(), 12.5);
    QCOMPARE(rows->at(0).value(QStringLiteral("Cash")).toDouble(), 30.0);
    QCOMPARE(rows->at(0).value(QStringLiteral("problem")).toString(), QStringLiteral("包装'破损"));
    QCOMPARE(DbValue::toDateTime(rows->at(0).value(QStringLiteral("CheckDate1"))).date(), QDate(2026, 6, 1));
    QVERIFY(rows->at(0).value(QStringLiteral("CheckDate2")).isNull());

    // Modifying one report leaves the other as it was.
    r.drugName = QStringLiteral("改");
    r.amount = 3;
    // first is the 阿司匹林 report, so the 阿莫西林 one must keep Amount 12.5 after this modify.
    QVERIFY(ModifyRejectionReport(DM().db(), first, r));
    QCOMPARE(scalar(QStringLiteral("select count(*) from refuse where DrugName='阿莫西林' and Amount=12.5")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("select Amount from refuse where DrugName='改'")).toDouble(), 3.0);
    QVERIFY(DeleteRejectionReport(DM().db(), first));
    QCOMPARE(scalar(QStringLiteral("select DrugName from refuse")).toString(), QStringLiteral("阿莫西林"));

    // The search binds its text: an apostrophe searches for itself, any letter case, whole
    // dictionary (the unapproved drug too).
    const auto found = [](const QString& code) {
        // The search returns SQL with binds for the typed code, built for the connection's
        // dialect.
        const QualityList s = RejectionDrugSearch(DM().dialect(), code);
        const auto rows = Sql::rows(DM().db(), s.sql, s.binds);
        QStringList names;
        // value_or gives an empty list when the query fails, so a failure reads as no match rather
        // than stopping the test.
        for (const QSqlRecord& rec : rows.value_or(std::vector<QSqlRecord>{}))
            names << rec.value(QStringLiteral("DrugName")).toString();
        // Sorting makes the joined names independent of the order the engine returns rows in.
        names.sort();
        return names.join(QLatin1Char(','));
    };
    // a' matches only drug 3, whose code is A'B: the apostrophe is bound as data and lower case
    // matches the upper-case code.
    QCOMPARE(found(QStringLiteral("a'")), QStringLiteral("撇号药"));
    QCOMPARE(found(QStringLiteral("asp")), QStringLiteral("阿司匹林"));
    // An empty code lists all three drugs, joined by two commas.
    QCOMPARE(found(QString()).count(QLatin1Char(',')), 2);
    QCOMPARE(found(QStringLiteral("zz")), QString());
}

void TestQualityEnquiry::refuseScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seed());
    Msg::Recorder rec;
    TFrm_Refuse f;
    showScreen(f);
    // The rejection list covers the whole dictionary, the unapproved drug included.
    QCOMPARE(f.DBGrid1->rowCountAll(), 3);
    QCOMPARE(f.DTP_CheckDate1->date(), QDate::currentDate());

    // No drug taken: refused even with the other fields filled.
    f.Edt_Amount->setText(QStringLiteral("1"));
    f.Edt_Cash->setText(QStringLiteral("2"));
    // Amount and cash are filled, yet the empty drug name alone refuses the add.
    f.btn_Add->click();
    QCOMPARE(rec.last(), QStringLiteral("药品名称不能为空"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("药品拒收报告"));
    QCOMPARE(tableRows(QStringLiteral("refuse")), 0);

    // A code that matches nothing empties the list and Enter stays; an apostrophe is searched for.
    f.Edt_Code->setFocus();
    QTest::keyClicks(f.Edt_Code, QStringLiteral("zz"));
    // zz matches no code, so the list is empty and Enter has no row to go to.
    QVERIFY(f.DBGrid1->isEmpty());
    QTest::keyClick(f.Edt_Code, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.Edt_Code);
    f.Edt_Code->setText(QStringLiteral("a'"));
    // setText triggers the search as typing does; a' finds only drug 3.
    QCOMPARE(f.DBGrid1->rowCountAll(), 1);

    // Emptying the code resets the screen; Enter takes a drug and goes on to 数量.
    f.Edt_Code->clear();
    // Clearing the code resets the screen, so the amount typed before is gone.
    QVERIFY(f.Edt_Amount->text().isEmpty());
    QTest::keyClicks(f.Edt_Code, QStringLiteral("asp"));
    QTest::keyClick(f.Edt_Code, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.DBGrid1);
    // Enter in the list takes 阿司匹林 with its spec from the dictionary and moves to 数量.
    QTest::keyClick(f.DBGrid1, Qt::Key_Return);
    QCOMPARE(f.Edt_DrugName->text(), QStringLiteral("阿司匹林"));
    QCOMPARE(f.Edt_DrugSpec->text(), QStringLiteral("10片"));
    QCOMPARE(QApplication::focusWidget(), f.Edt_Amount);

    // The numbers are checked on Enter, the focus kept in the field.
    rec.clear();
    f.Edt_Amount->setText(QStringLiteral("x"));
    // A bad amount is reported on Enter and the focus stays, so the user can correct it there.
    QTest::keyClick(f.Edt_Amount, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("请输入正确的数量"));
    QCOMPARE(QApplication::focusWidget(), f.Edt_Amount);
    f.Edt_Amount->setText(QStringLiteral("12.5"));
    QTest::keyClick(f.Edt_Amount, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.Edt_Cash);
    // The cash field is still empty here, which is refused like a bad amount.
    QTest::keyClick(f.Edt_Cash, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("请输入正确的金额"));
    QCOMPARE(QApplication::focusWidget(), f.Edt_Cash);
    f.Edt_Cash->setText(QStringLiteral("30"));
    QTest::keyClick(f.Edt_Cash, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.Edt_ProductNo);
    f.Edt_Supplyer->setText(QStringLiteral("某医药公司"));
    f.DTP_CheckDate1->setDate(QDate(2026, 6, 1));
    f.btn_Add->click();
    QCOMPARE(tableRows(QStringLiteral("refuse")), 1);
    QCOMPARE(scalar(QStringLiteral("select Amount from refuse")).toDouble(), 12.5);
    QCOMPARE(scalar(QStringLiteral("select Cash from refuse")).toDouble(), 30.0);
    QCOMPARE(DbValue::toDateTime(scalar(QStringLiteral("select CheckDate1 from refuse"))).date(), QDate(2026, 6, 1));
    // Reset after the write: entries empty, dates today.
    QVERIFY(f.Edt_DrugName->text().isEmpty() && f.Edt_Supplyer->text().isEmpty() && f.Edt_Code->text().isEmpty());
    QCOMPARE(f.DTP_CheckDate1->date(), QDate::currentDate());

    // A second report, then choose the first by a key released in the list and modify it.
    f.Edt_Code->setText(QStringLiteral("amx"));
    f.DBGrid1->setFocus();
    // amx leaves only 阿莫西林 in the list, and Enter there takes it.
    QTest::keyClick(f.DBGrid1, Qt::Key_Return);
    f.Edt_Amount->setText(QStringLiteral("2"));
    f.Edt_Cash->setText(QStringLiteral("4"));
    f.btn_Add->click();
    QCOMPARE(tableRows(QStringLiteral("refuse")), 2);
    f.DBGrid2->setFocus();
    f.DBGrid2->selectRowIndex(0);
    // Up on row 0 leaves the cursor there; the key's release chooses the first report, 阿司匹林.
    QTest::keyClick(f.DBGrid2, Qt::Key_Up);
    QVERIFY(f.btn_Modify->isEnabled());
    QCOMPARE(f.Edt_DrugName->text(), QStringLiteral("阿司匹林"));
    QCOMPARE(f.Edt_Amount->text(), QStringLiteral("12.5"));
    QCOMPARE(f.DTP_CheckDate1->date(), QDate(2026, 6, 1));
    // Choosing a report fills its stored fields, the amount as 12.5 and the check date, but leaves
    // the search code empty.
    QVERIFY(f.Edt_Code->text().isEmpty());
    f.Edt_Supplyer->setText(QStringLiteral("另一家"));
    f.btn_Modify->click();
    QCOMPARE(scalar(QStringLiteral("select Supplyer from refuse where DrugName='阿司匹林'")).toString(), QStringLiteral("另一家"));
    QCOMPARE(scalar(QStringLiteral("select Amount from refuse where DrugName='阿莫西林'")).toDouble(), 2.0);
    // The modify writes only the chosen report; 阿莫西林 keeps its amount and empty supplier.
    QCOMPARE(scalar(QStringLiteral("select Supplyer from refuse where DrugName='阿莫西林'")).toString(), QString());

    // The print: one form per listed report.
    const QString pdf = printed([&] { f.btn_Print->click(); });
    QVERIFY2(pdf.contains(QStringLiteral("药品拒收报告单")), qPrintable(pdf));
    // Each listed report prints its own form, so the section heading appears twice.
    QCOMPARE(pdf.count(QStringLiteral("验收情况与存在问题")), 2);
    QVERIFY(pdf.contains(QStringLiteral("另一家")) && pdf.contains(QStringLiteral("部门意见")) && pdf.contains(QStringLiteral("2026-06-01")));

    // Delete asks (OK/Cancel); Cancel keeps the report, OK removes the chosen one.
    emit f.DBGrid2->rowChosen(1, false);
    rec.clear();
    rec.answer(QMessageBox::Cancel);
    f.btn_Delete->click();
    // This screen asks with OK/Cancel and a full-width question mark, under caption 药品拒收报告单.
    QCOMPARE(rec.last(), QStringLiteral("真的要删除该记录吗？"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("药品拒收报告单"));
    QCOMPARE(tableRows(QStringLiteral("refuse")), 2);
    rec.answer(QMessageBox::Ok);
    f.btn_Delete->click();
    QCOMPARE(scalar(QStringLiteral("select DrugName from refuse")).toString(), QStringLiteral("阿司匹林"));
    // After the delete the choice is cleared, so Delete is disabled.
    QVERIFY(!f.btn_Delete->isEnabled());

    QVERIFY(exec(QStringLiteral("delete from refuse")));
    f.page->reload();
    const QString empty = printed([&] { f.btn_Print->click(); });
    // With no reports the print still carries its title.
    QVERIFY2(empty.contains(QStringLiteral("药品拒收报告单")), qPrintable(empty));
    QVERIFY(!empty.contains(QStringLiteral("阿司匹林")));
}

void TestQualityEnquiry::refuseBadNumbers_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("message");
    QTest::newRow("amount letters") << QStringLiteral("x") << QStringLiteral("4") << QStringLiteral("请输入正确的数量");
    QTest::newRow("amount empty") << QString() << QStringLiteral("4") << QStringLiteral("请输入正确的数量");
    // 1,5 uses a comma as decimal sign and is refused as an amount of money.
    QTest::newRow("cash comma") << QStringLiteral("2") << QStringLiteral("1,5") << QStringLiteral("请输入正确的金额");
}

// A bad number on 修改 is refused as on 添加: the stored report keeps its figures.
void TestQualityEnquiry::refuseBadNumbers()
{
    QFETCH(QString, amount);
    QFETCH(QString, cash);
    QFETCH(QString, message);
    // One engine suffices, since the refusal happens before any write.
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seed());
    RejectionReport r;
    r.drugName = QStringLiteral("阿司匹林");
    r.amount = 2000000;
    r.cash = 9;
    QVERIFY(AddRejectionReport(DM().db(), r));
    Msg::Recorder rec;
    TFrm_Refuse f;
    showScreen(f);
    emit f.DBGrid2->rowChosen(0, false);
    // A large amount is shown in plain digits, 2000000, not in exponent form.
    QCOMPARE(f.Edt_Amount->text(), QStringLiteral("2000000"));
    f.Edt_Amount->setText(amount);
    f.Edt_Cash->setText(cash);
    f.Edt_Supplyer->setText(QStringLiteral("新"));
    // Modify is clicked directly, without Enter in the number fields, so the check on write is
    // what refuses.
    f.btn_Modify->click();
    QCOMPARE(rec.last(), message);
    QCOMPARE(rec.records.back().caption, QStringLiteral("药品拒收报告"));
    QCOMPARE(scalar(QStringLiteral("select Amount from refuse")).toDouble(), 2000000.0);
    QCOMPARE(scalar(QStringLiteral("select Cash from refuse")).toDouble(), 9.0);
    QCOMPARE(scalar(QStringLiteral("select Supplyer from refuse")).toString(), QString());
    // The refusal neither writes nor resets: the stored supplier stays empty, the typed one stays
    // in its field and Modify stays enabled.
    QCOMPARE(f.Edt_Supplyer->text(), QStringLiteral("新"));
    QVERIFY(f.btn_Modify->isEnabled());
}

void TestQualityEnquiry::noChosenRow_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("del");
    // Four rows: modify and delete on each of the two screens.
    for (const char* s : {"enquiry", "refuse"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 modify").arg(QLatin1String(s)))) << QString::fromLatin1(s) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 delete").arg(QLatin1String(s)))) << QString::fromLatin1(s) << true;
    }
}

// Modify and delete act only on a row chosen since the last reset: with none chosen (also
// after 重置 following a choice) nothing is asked and nothing changes.
void TestQualityEnquiry::noChosenRow()
{
    QFETCH(QString, screen);
    QFETCH(bool, del);
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seed());
    Msg::Recorder rec;
    RegisterPage* page = nullptr;
    QLineEdit* text = nullptr;
    // The unique_ptr owns whichever screen is made, so it is destroyed even when a QVERIFY returns
    // early.
    std::unique_ptr<ScreenBase> f;
    QString table;
    if (screen == QLatin1String("enquiry")) {
        QVERIFY(AddQualityEnquiry(DM().db(), 1, {QStringLiteral("原来"), {}, {}, {}}, QDate::currentDate(), QDateTime::currentDateTime()));
        auto* q = new Tfrm_QualityQry;
        f.reset(q);
        page = q->page;
        text = q->edt_FrmPart;
        table = QStringLiteral("QualityQry");
    } else {
        RejectionReport r;
        r.drugName = QStringLiteral("原来");
        QVERIFY(AddRejectionReport(DM().db(), r));
        auto* q = new TFrm_Refuse;
        f.reset(q);
        page = q->page;
        text = q->Edt_DrugName;
        table = QStringLiteral("refuse");
    }
    showScreen(*f);
    // The first pass has never chosen a row; the second chooses row 0, checks Modify became
    // enabled, then resets, which must drop the choice.
    for (bool afterReset : {false, true}) {
        if (afterReset) {
            emit page->list->rowChosen(0, false);
            QVERIFY(page->btnModify->isEnabled());
            page->btnReset->click();
        }
        text->setText(QStringLiteral("改过"));
        // The slots are called directly because click() on a disabled button does nothing, so only
        // the screen's own check for a chosen row is tested.
        if (del)
            page->deleteClick();
        else
            page->modifyClick();
        // Not even the delete question may be asked.
        QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
        QCOMPARE(tableRows(table), 1);
        // The original text, 原来, is still stored in the table's text column.
        QCOMPARE(scalar(QStringLiteral("select count(*) from %1 where %2='原来'")
                            .arg(table, table == QLatin1String("refuse") ? QStringLiteral("DrugName") : QStringLiteral("frmPart")))
                     .toInt(),
                 1);
    }
}

void TestQualityEnquiry::writeFailures_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("action"); // 0 add, 1 modify, 2 delete
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::newRow("enquiry add") << "enquiry" << 0 << QStringLiteral("数据库连接失败!") << QStringLiteral("错误!");
    QTest::newRow("enquiry modify") << "enquiry" << 1 << QStringLiteral("数据库连接失败!") << QStringLiteral("错误!");
    QTest::newRow("enquiry delete") << "enquiry" << 2 << QStringLiteral("数据库连接失败!") << QStringLiteral("错误!");
    QTest::newRow("refuse add") << "refuse" << 0 << QStringLiteral("连接数据库出错") << QStringLiteral("药品拒收报告");
    QTest::newRow("refuse modify") << "refuse" << 1 << QStringLiteral("连接数据库出错") << QStringLiteral("药品拒收报告");
    // The refuse delete expects a different wording, 数据连接库出错, from its add and modify.
    QTest::newRow("refuse delete") << "refuse" << 2 << QStringLiteral("数据连接库出错") << QStringLiteral("药品拒收报告");
}

// A write that fails is reported with the screen's text; the fields keep what was typed.
void TestQualityEnquiry::writeFailures()
{
    QFETCH(QString, screen);
    QFETCH(int, action);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seed());
    Msg::Recorder rec;
    std::unique_ptr<ScreenBase> f;
    RegisterPage* page = nullptr;
    QLineEdit* kept = nullptr;
    QString table;
    if (screen == QLatin1String("enquiry")) {
        // One stored enquiry gives modify and delete a row to choose.
        QVERIFY(AddQualityEnquiry(DM().db(), 1, {}, QDate::currentDate(), QDateTime::currentDateTime()));
        auto* q = new Tfrm_QualityQry;
        f.reset(q);
        showScreen(*f);
        if (action == 0) {
            // For an add a drug must be taken, or the no-drug refusal would come before the write.
            q->wwDBGrid1->selectRowIndex(0);
            QTest::keyClick(q->wwDBGrid1, Qt::Key_Return);
            QVERIFY(q->takenDrug());
        }
        page = q->page;
        kept = q->edt_QryReson;
        table = QStringLiteral("QualityQry");
    } else {
        RejectionReport r;
        r.drugName = QStringLiteral("阿司匹林");
        QVERIFY(AddRejectionReport(DM().db(), r));
        auto* q = new TFrm_Refuse;
        f.reset(q);
        showScreen(*f);
        if (action == 0)
            q->Edt_DrugName->setText(QStringLiteral("阿司匹林"));
        page = q->page;
        kept = q->Edt_Problem;
        table = QStringLiteral("refuse");
    }
    if (action != 0)
        emit page->list->rowChosen(0, false);
    if (auto* refuse = dynamic_cast<TFrm_Refuse*>(f.get())) {
        // Valid numbers let the refuse screen's checks pass, so the failing write is what reports.
        refuse->Edt_Amount->setText(QStringLiteral("1"));
        refuse->Edt_Cash->setText(QStringLiteral("1"));
    }
    kept->setText(QStringLiteral("保留"));
    page->list->clearQuery(); // an open read would hold the table
    // Dropping the table makes the next write on it fail.
    QVERIFY(exec(QStringLiteral("drop table ") + table));
    // Earlier messages are cleared so rec.last is the failure report.
    rec.clear();
    switch (action) {
    case 0: page->btnAdd->click(); break;
    case 1: page->btnModify->click(); break;
    default: page->btnDelete->click(); break;
    }
    QCOMPARE(rec.last(), message);
    QCOMPARE(rec.records.back().caption, caption);
    QCOMPARE(rec.records.back().kind, Msg::Kind::Error);
    // The typed text survives, so the screen did not reset after the failure.
    QCOMPARE(kept->text(), QStringLiteral("保留"));
}

// QTEST_MAIN makes the QApplication the widgets need; the .moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestQualityEnquiry)
#include "test_quality_enquiry.moc"
