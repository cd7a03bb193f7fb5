// Complaints, quality enquiries, herb dispensing reviews and the like: their data functions on
// both engines and their screens' main paths, refusals, failures and prints.
#include "quality/HerbCheck.h"
#include "quality/HerbCheckData.h"
#include "quality/ReportInfo.h"
#include "quality/ReportInfoData.h"

#include "Common.h"
#include "Msg.h"
#include "QueryList.h"
#include "RegisterPage.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>

using namespace TestSupport;

namespace {

// Puts a known operator, id 01 and name 张三, into the global CurrentOperator; clear() runs first so
// nothing from an earlier test remains.
void login()
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
}

} // namespace

// Each test with a _data slot takes its rows from addEngineRows, so it runs once per engine, and
// currentEngine() names the engine of the row being run; herbDosesChecked pins SQLite instead.
class TestQuality28 : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so each run starts in a fresh temporary
    // directory.
    void init() { tempDir(); }
    void herbReviewData_data() { addEngineRows(); }
    void herbReviewData();
    void herbScreen_data() { addEngineRows(); }
    void herbScreen();
    void herbDosesChecked_data();
    void herbDosesChecked();
    void complaintData_data() { addEngineRows(); }
    void complaintData();
    void complaintScreen_data() { addEngineRows(); }
    void complaintScreen();
};

// Uses the herb-review data functions directly, without the screen: two adds, the list query in
// its own order, and a delete by key.
void TestQuality28::herbReviewData()
{
    QVERIFY(connectFresh(currentEngine()));
    const QDateTime when(QDate(2026, 3, 1), QTime(9, 30, 15));
    // The fields in order are the time, the name, the doses and three empty texts; the second add
    // reuses the same record, now with an address holding a single quote, to show that quoted text
    // is stored as typed.
    HerbReview r{when, QStringLiteral("李四"), 7, QString(), QString(), QString()};
    QVERIFY(AddHerbReview(DM().db(), r));
    r.name = QStringLiteral("王五");
    r.address = QStringLiteral("东街'1号");
    QVERIFY(AddHerbReview(DM().db(), r));
    const HerbReviewList l = HerbReviewListQuery();
    // The list query keeps its SQL and its order clause apart; joining them with " order by "
    // gives the rows in the screen's order, with the first add at index 0.
    const auto rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" order by ") + l.order);
    QVERIFY(rows && rows->size() == 2);
    // Only a name and the doses: the other texts are stored empty, the time to the second.
    QCOMPARE(rows->at(0).value(QStringLiteral("Name")).toString(), QStringLiteral("李四"));
    QCOMPARE(rows->at(0).value(QStringLiteral("No")).toInt(), 7);
    QCOMPARE(rows->at(0).value(QStringLiteral("Adress")).toString(), QString());
    QCOMPARE(rows->at(0).value(QStringLiteral("CheckTime")).toDateTime(), when);
    QCOMPARE(rows->at(1).value(QStringLiteral("Adress")).toString(), QStringLiteral("东街'1号"));
    // Deleting the first entry by its AutoIndex leaves one row, so the select without a where
    // clause can only read the second entry's name.
    QVERIFY(DeleteHerbReview(DM().db(), rows->at(0).value(QStringLiteral("AutoIndex")).toInt()));
    QCOMPARE(scalar(QStringLiteral("select Name from HerbCheck")).toString(), QStringLiteral("王五"));
}

// Drives the herb-review screen through a refusal, two adds, a guarded delete, two prints and a
// failing insert.
void TestQuality28::herbScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    login();
    // The recorder takes the messages the form would show, with their text and caption, and gives
    // the reply set with answer() to each question.
    Msg::Recorder rec;
    Tfrm_HerbCheck f;
    f.show();
    f.formShow();

    // A blank name is refused with the message's trailing blank, nothing written.
    f.edt_Name->setText(QStringLiteral("  "));
    // The doses are valid here, so only the blank name can cause the refusal.
    f.edt_Num->setText(QStringLiteral("3"));
    f.btn_Add->click();
    QCOMPARE(rec.last(), QStringLiteral("用户名不能为空! "));
    QCOMPARE(tableRows(QStringLiteral("HerbCheck")), 0);

    // The time is set once before both adds and still reads the same afterwards: an add empties
    // the name but keeps the time.
    const QDateTime when(QDate(2026, 4, 2), QTime(10, 11, 12));
    f.dtp_Time->setDateTime(when);
    for (const QString& name : {QStringLiteral("李四"), QStringLiteral("王五")}) {
        f.edt_Name->setText(name);
        f.edt_Num->setText(QStringLiteral("3"));
        f.edt_PrepareMan->setText(QStringLiteral("赵六"));
        f.btn_Add->click();
    }
    QCOMPARE(tableRows(QStringLiteral("HerbCheck")), 2);
    // The add refreshes the list, so the list and the table agree on two rows.
    QCOMPARE(f.DBGrid1->rowCountAll(), 2);
    QCOMPARE(f.edt_Name->text(), QString());
    QCOMPARE(f.dtp_Time->dateTime(), when);

    // Delete without a chosen entry: nothing asked, nothing deleted.
    rec.clear();
    f.btn_Delete->click();
    QVERIFY(rec.records.empty());
    QCOMPARE(tableRows(QStringLiteral("HerbCheck")), 2);

    // Delete asks; No keeps the entry, Yes removes exactly the chosen one.
    emit f.DBGrid1->rowChosen(0, false);
    QCOMPARE(f.edt_Name->text(), QStringLiteral("李四"));
    // No first, then Yes on the same chosen entry: the first reply changes nothing and the second
    // removes that entry only.
    rec.answer(QMessageBox::No);
    f.btn_Delete->click();
    QCOMPARE(rec.last(), QStringLiteral("真的要删除该条记录吗?"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("询问"));
    QCOMPARE(tableRows(QStringLiteral("HerbCheck")), 2);
    rec.answer(QMessageBox::Yes);
    f.btn_Delete->click();
    QCOMPARE(scalar(QStringLiteral("select Name from HerbCheck")).toString(), QStringLiteral("王五"));

    // The print shows exactly the listed entries, also none.
    const QString pdf = printed([&] { f.btn_Print->click(); });
    QVERIFY2(pdf.contains(QStringLiteral("中药调配复核记录")), qPrintable(pdf));
    QVERIFY(pdf.contains(QStringLiteral("王五")) && !pdf.contains(QStringLiteral("李四")));
    QVERIFY(pdf.contains(QStringLiteral("2026-04-02 10:11:12")));
    // The rows are removed behind the form's back, so the page must reload before the list, and
    // with it the print, shows none; the empty print still carries the column header 家庭住址.
    QVERIFY(exec(QStringLiteral("delete from HerbCheck")));
    f.page->reload();
    const QString empty = printed([&] { f.btn_Print->click(); });
    QVERIFY2(empty.contains(QStringLiteral("家庭住址")), qPrintable(empty));
    QVERIFY(!empty.contains(QStringLiteral("王五")));

    // A failing insert is reported and the fields are kept.
    f.DBGrid1->clearQuery(); // an open read would hold the table
    // Without its table the next insert must fail.
    QVERIFY(exec(QStringLiteral("drop table HerbCheck")));
    rec.clear();
    f.edt_Name->setText(QStringLiteral("孙七"));
    f.edt_Num->setText(QStringLiteral("2"));
    f.btn_Add->click();
    // A single message, the failure report: name and doses are valid, so no input message comes
    // before it.
    QCOMPARE(rec.records.size(), size_t(1));
    QCOMPARE(f.edt_Name->text(), QStringLiteral("孙七"));
}

// Three doses texts that are not whole numbers: a Chinese numeral, nothing, and a fraction.
void TestQuality28::herbDosesChecked_data()
{
    QTest::addColumn<QString>("doses");
    QTest::newRow("chinese numeral") << QStringLiteral("三");
    QTest::newRow("empty") << QString();
    QTest::newRow("fraction") << QStringLiteral("1.5");
}

// Runs on SQLite only; a valid name with bad doses is refused with the input message, nothing is
// stored and the name stays in its field.
void TestQuality28::herbDosesChecked()
{
    QFETCH(QString, doses);
    QVERIFY(connectFresh(Engine::SQLite));
    Msg::Recorder rec;
    Tfrm_HerbCheck f;
    f.show();
    f.formShow();
    f.edt_Name->setText(QStringLiteral("李四"));
    f.edt_Num->setText(doses);
    f.btn_Add->click();
    QCOMPARE(rec.last(), QStringLiteral("输入有误,请检查!"));
    QCOMPARE(tableRows(QStringLiteral("HerbCheck")), 0);
    QCOMPARE(f.edt_Name->text(), QStringLiteral("李四"));
}

// Uses the complaint data functions directly: add with the new key returned, modify, card by key,
// delete, and the card with no key.
void TestQuality28::complaintData()
{
    QVERIFY(connectFresh(currentEngine()));
    Complaint c;
    c.content = QStringLiteral("态度差");
    c.age = QStringLiteral("三十");
    c.acceptDate = QDate(2026, 5, 6);
    int first = 0, second = 0;
    // AddComplaint writes the new row's key through the pointer; second > first holds because the
    // second add gets a higher key.
    QVERIFY(AddComplaint(DM().db(), c, &first));
    c.content = QStringLiteral("药价'高");
    QVERIFY(AddComplaint(DM().db(), c, &second));
    QVERIFY(second > first);
    c.depart = QStringLiteral("柜台");
    // The same record goes to the modify, its content now 药价'高 and its department added, so the
    // first complaint's card shows every changed field, not only the department.
    QVERIFY(ModifyComplaint(DM().db(), first, c));
    // The card has rows and named columns; for one key it holds exactly that complaint.
    const auto card = ComplaintCardData(DM().db(), first);
    QVERIFY(card && card->rowCount() == 1);
    QCOMPARE(card->value(0, QStringLiteral("Depart")).toString(), QStringLiteral("柜台"));
    QCOMPARE(card->value(0, QStringLiteral("ReportInfo")).toString(), QStringLiteral("药价'高"));
    QCOMPARE(card->value(0, QStringLiteral("Age")).toString(), QStringLiteral("三十"));
    QCOMPARE(card->value(0, QStringLiteral("AcceptDate")).toDate(), QDate(2026, 5, 6));
    QVERIFY(DeleteComplaint(DM().db(), second));
    QCOMPARE(tableRows(QStringLiteral("ReportInfo")), 1);
    // With no key the card still has one row, all empty: the blank card printed when no complaint
    // is chosen.
    const auto none = ComplaintCardData(DM().db(), std::nullopt);
    QVERIFY(none && none->rowCount() == 1 && none->value(0, QStringLiteral("ReportInfo")).toString().isEmpty());
}

// Drives the complaint screen through a refusal, five adds, guarded modify and delete, a card
// print, a delete with Cancel and OK, and a failing modify.
void TestQuality28::complaintScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    login();
    Msg::Recorder rec;
    TFrm_ReportInfo f;
    f.show();
    f.formShow();
    // The sex box opens on 女, and an add stores that default.
    QCOMPARE(f.CBB_Sex->currentText(), QStringLiteral("女"));

    // An add with empty content is refused under the caption 投诉受理 and writes nothing.
    f.btn_Add->click();
    QCOMPARE(rec.last(), QStringLiteral("意见及投诉内容不能为空"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("投诉受理"));
    QCOMPARE(tableRows(QStringLiteral("ReportInfo")), 0);

    // Only the content: accepted, the dates today.
    for (int i = 1; i <= 5; ++i) {
        f.EDt_ReportInfo->setText(QStringLiteral("投诉%1").arg(i));
        f.btn_Add->click();
    }
    QCOMPARE(tableRows(QStringLiteral("ReportInfo")), 5);
    QCOMPARE(scalar(QStringLiteral("select Sex from ReportInfo where ReportInfo='投诉1'")).toString(), QStringLiteral("女"));
    QCOMPARE(scalar(QStringLiteral("select Date3 from ReportInfo where ReportInfo='投诉1'")).toDate(), QDate::currentDate());

    // Modify and delete without a chosen complaint change nothing.
    rec.clear();
    f.EDt_ReportInfo->setText(QStringLiteral("改过"));
    f.btn_Modify->click();
    f.btn_Delete->click();
    QVERIFY(rec.records.empty());
    QCOMPARE(scalar(QStringLiteral("select count(*) from ReportInfo where ReportInfo='改过'")).toInt(), 0);
    QCOMPARE(tableRows(QStringLiteral("ReportInfo")), 5);

    // Edit complaint 5 and print: its card, not the row the list stands on.
    emit f.DBGrid1->rowChosen(4, false);
    // The fifth list row holds 投诉5, so the list keeps the order in which the complaints were
    // added.
    QCOMPARE(f.EDt_ReportInfo->text(), QStringLiteral("投诉5"));
    f.Edt_Depart->setText(QStringLiteral("中药柜"));
    f.Edt_Age->setText(QStringLiteral("四十"));
    f.btn_Modify->click();
    QCOMPARE(scalar(QStringLiteral("select Depart from ReportInfo where ReportInfo='投诉5'")).toString(), QStringLiteral("中药柜"));
    // The print takes the chosen complaint's card, so it shows 投诉5 with the new age and department
    // and none of 投诉1.
    const QString pdf = printed([&] { f.btn_Print->click(); });
    QVERIFY2(pdf.contains(QStringLiteral("顾客意见及投诉受理卡")), qPrintable(pdf));
    QVERIFY(pdf.contains(QStringLiteral("投诉5")) && pdf.contains(QStringLiteral("四十")) && pdf.contains(QStringLiteral("中药柜")));
    QVERIFY(!pdf.contains(QStringLiteral("投诉1")));

    // Cancel on the delete question changes nothing; OK deletes the chosen one.
    emit f.DBGrid1->rowChosen(0, false);
    // Cancel counts as a refusal: the row stays and the form keeps the chosen complaint's fields.
    rec.answer(QMessageBox::Cancel);
    f.btn_Delete->click();
    QCOMPARE(rec.last(), QStringLiteral("是否真的删除该受理记录"));
    QCOMPARE(tableRows(QStringLiteral("ReportInfo")), 5);
    QCOMPARE(f.EDt_ReportInfo->text(), QStringLiteral("投诉1"));
    rec.answer(QMessageBox::Ok);
    f.btn_Delete->click();
    QCOMPARE(scalar(QStringLiteral("select count(*) from ReportInfo where ReportInfo='投诉1'")).toInt(), 0);

    // After the delete no complaint is chosen: an empty card.
    const QString empty = printed([&] { f.btn_Print->click(); });
    QVERIFY2(empty.contains(QStringLiteral("意见及投诉内容")), qPrintable(empty));
    QVERIFY(!empty.contains(QStringLiteral("投诉5")));

    // A failing modify is reported with its caption; the fields are kept.
    emit f.DBGrid1->rowChosen(0, false);
    f.DBGrid1->clearQuery(); // an open read would hold the table
    QVERIFY(exec(QStringLiteral("drop table ReportInfo")));
    rec.clear();
    f.EDt_ReportInfo->setText(QStringLiteral("新内容"));
    f.btn_Modify->click();
    // The failure caption is 投诉受理!, with an exclamation mark the refusal's caption lacks.
    QCOMPARE(rec.last(), QStringLiteral("数据库连接失败!"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("投诉受理!"));
    QCOMPARE(f.EDt_ReportInfo->text(), QStringLiteral("新内容"));
}

// QTEST_MAIN supplies main, which creates the application and runs every private slot; the moc
// include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestQuality28)
#include "test_quality28.moc"
