// The quality screens on their main paths: the climate log's entry and query pages with the
// print, the destruction of an unqualified batch with its record card, and the menu items
// that open them.
#include "quality/DrugDestroy.h"
#include "quality/Environment.h"

#include "Common.h"
#include "Msg.h"
#include "TestSupport.h"
#include "QueryList.h"
#include "RegisterPage.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ScreenRegistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

using namespace TestSupport;

namespace {

// Signs in operator "01", sets the report store name, and adds three rooms. Only the first two are
// authorised for this operator, and the second has an empty type, which the test expects to show
// no reference range. The && chain stops at the first failed insert and returns false.
bool seedClimate()
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    ReportStoreName = QStringLiteral("康宁药店");
    return addOperator(QStringLiteral("01"), QStringLiteral("张三")) && addPlace(QStringLiteral("冷藏库"), false, QStringLiteral("冷库"))
           && addPlace(QStringLiteral("杂物间"), false, QString()) && addPlace(QStringLiteral("别人的库"), false, QStringLiteral("常温库"))
           && authorise(QStringLiteral("01"), QStringLiteral("冷藏库")) && authorise(QStringLiteral("01"), QStringLiteral("杂物间"));
}

// Counts readings across every room and operator. The tests use it to see whether a save wrote a
// row.
int readings()
{
    return scalar(QStringLiteral("select count(*) from Environment")).toInt();
}

// Types the four strings as they are, with no checking, so only the form decides what is
// acceptable.
void fillNumbers(TFrm_Environment& f, const QString& t, const QString& h, const QString& at, const QString& ah)
{
    f.edtTemp->setText(t);
    f.edtHumi->setText(h);
    f.edtAfterTemp->setText(at);
    f.edtAfterHumi->setText(ah);
}

// Adds two drugs, each with one batch and one storage row at 药库 holding 9.5 and 3. Each storage
// row gets a StorageCheck row whose Package is '不合格', and the screen lists both as destruction
// candidates. The first batch's 2.5 gives the later sum 9.5 × 2.5 = 23.75. The first storage index
// goes to *store, and the function returns false as soon as any step fails.
bool seedDestroy(int* store)
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    const QString batch = QStringLiteral("20260301100000001");
    if (!addOperator(QStringLiteral("01"), QStringLiteral("张三")) || !addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL"))
        || !addDrug(2, QStringLiteral("阿必林"), QStringLiteral("ABL")) || !addBatch(batch, 1, QStringLiteral("合格"), 2.5, QStringLiteral("P01"))
        || !addBatch(QStringLiteral("20260301100000002"), 2, QStringLiteral("合格"), 1.0, QStringLiteral("P02")))
        return false;
    *store = addStorage(batch, QStringLiteral("药库"), 9.5);
    // A zero index means addStorage failed, so the && below refuses it just like a failed exec.
    // The second check row leaves out the date and the address, yet it is still listed as a
    // candidate.
    const int other = addStorage(QStringLiteral("20260301100000002"), QStringLiteral("药库"), 3);
    return *store && other
           && exec(QStringLiteral("insert into StorageCheck (CheckDate,Drug_ID,Storage_Index,Stock_Index,StorageAmount,StorageAddress,ProductNo,"
                                  "Oper_ID,Package) values ('2026-03-01 09:00:00',1,%1,'%2',9.5,'药库','P01','01','不合格')")
                       .arg(*store)
                       .arg(batch))
           && exec(QStringLiteral("insert into StorageCheck (Drug_ID,Storage_Index,Stock_Index,StorageAmount,ProductNo,Oper_ID,Package)"
                                  " values (2,%1,'20260301100000002',3,'P02','01','不合格')")
                       .arg(other));
}

} // namespace

// Each test opens a fresh database. The climate and destruction tests take their rows from
// addEngineRows and run once per engine, while the field checks and the menu test run on SQLite
// only.
class TestQualityForms : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, once per data row, so no files are shared between rows.
    void init() { tempDir(); }
    void climateScreen_data() { addEngineRows(); }
    void climateScreen();
    void climateNumbersChecked_data();
    void climateNumbersChecked();
    void destroyScreen_data() { addEngineRows(); }
    void destroyScreen();
    void menuOpensTheScreens();
};

void TestQualityForms::climateScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedClimate());
    // A reading of another room by the built-in account, earlier today.
    QVERIFY(exec(QStringLiteral("insert into Environment (Cabinet_ID,Oper_ID,RecDate,Temperature,Humidity,AfterTemp,AfterHumidity)"
                                " select Cabinet_ID,'0000','%1',20,50,20,50 from Cabinet where Name='别人的库'")
                     .arg(DbValue::dayStart(QDate::currentDate()))));
    Msg::Recorder rec;
    TFrm_Environment f;
    f.show();
    // The focus checks below read QApplication::focusWidget, which needs the form to be exposed
    // and active.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    QCOMPARE(f.PageControl1->currentIndex(), 0);
    // Only the two rooms authorised for the operator are offered for entry.
    QCOMPARE(f.CBCabinet->count(), 2);
    // The operator's first room is chosen at once, with its reference range.
    QCOMPARE(f.CBCabinet->currentText(), QStringLiteral("冷藏库"));
    QCOMPARE(f.LTemp->text(), QStringLiteral("2 ~ 10℃"));
    QCOMPARE(f.CBCabinet1->itemText(0), QStringLiteral("全部"));
    // The query box offers 全部 plus all three rooms, so unlike the entry box it ignores the
    // operator's rights.
    QCOMPARE(f.CBCabinet1->count(), 3);
    // The one seeded reading belongs to another room, so the entry grid is empty while the query
    // page, with its default period, already lists it.
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 0); // today's readings of that room
    QCOMPARE(f.wwDBGrid2->rowCountAll(), 1);
    QVERIFY(!f.entry->btnModify->isVisible() && !f.entry->btnDelete->isVisible());

    // No room chosen: a message, the room box focused, nothing written.
    f.CBCabinet->setCurrentIndex(-1);
    QCOMPARE(f.LTemp->text(), QStringLiteral("℃ "));
    // The values are far outside a cold room's 2 to 10 range, to show later that the range is only
    // displayed and never enforced.
    fillNumbers(f, QStringLiteral("35.456"), QStringLiteral("60.125"), QStringLiteral("-2.5"), QStringLiteral("55"));
    f.BtnOk->click();
    QCOMPARE(rec.last(), QStringLiteral("请选择库房!"));
    // A refused save puts focus on the first field to fix, which here is the room box.
    QCOMPARE(QApplication::focusWidget(), f.CBCabinet);
    QCOMPARE(readings(), 1);

    // The range shown is the room's: a room of no known type shows none (not the last one's).
    f.CBCabinet->setCurrentIndex(0);
    QCOMPARE(f.LTemp->text(), QStringLiteral("2 ~ 10℃"));
    f.CBCabinet->setCurrentIndex(1);
    // Index 1 is the room seeded with an empty type.
    QCOMPARE(f.LTemp->text(), QStringLiteral("℃ "));

    // 35.456 in a cold room is accepted and stored as typed (a freezing reading too); the
    // pickers keep their values, the rest is reset.
    f.CBCabinet->setCurrentIndex(0);
    // Only the time is set. The date picker keeps today, so the stored RecDate is today at
    // 09:15:30.
    f.DateTimePicker2->setTime(QTime(9, 15, 30));
    f.edt_Action->setText(QStringLiteral("开启制冷"));
    rec.clear();
    f.BtnOk->click();
    // On failure, the recorded messages are joined with "|" to give the reason.
    QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
    QCOMPARE(readings(), 2);
    // Picks the row by room name. The other reading belongs to another room, so only the new one
    // matches.
    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select E.RecDate,E.Temperature,E.Oper_ID,E.ActionMemo,E.Humidity,E.AfterTemp"
                                                             " from Environment E join Cabinet C on C.Cabinet_ID=E.Cabinet_ID where C.Name='冷藏库'"));
    QVERIFY(row && !row->isEmpty());
    QCOMPARE(DbValue::toDateTime(row->value(0)), QDateTime(QDate::currentDate(), QTime(9, 15, 30)));
    // 35.456 comes back unrounded, although the print shows two decimals.
    QCOMPARE(row->value(1).toDouble(), 35.456);
    QCOMPARE(row->value(4).toDouble(), 60.125);
    QCOMPARE(row->value(5).toDouble(), -2.5);
    QCOMPARE(row->value(2).toString(), QStringLiteral("01"));
    QCOMPARE(row->value(3).toString(), QStringLiteral("开启制冷"));
    QCOMPARE(f.CBCabinet->currentIndex(), -1);
    QCOMPARE(f.LTemp->text(), QStringLiteral("℃ ")); // no room, no range
    QVERIFY(f.edtTemp->text().isEmpty() && f.edt_Action->text().isEmpty() && f.edtAfterHumi->text().isEmpty());
    QCOMPARE(f.DateTimePicker2->time(), QTime(9, 15, 30));
    QCOMPARE(f.DateTimePicker1->date(), QDate::currentDate());
    // Two rows: the earlier reading of the other room and the new one, both dated today.
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 2);     // every room of the entry date
    QCOMPARE(f.wwDBGrid2->rowCountAll(), 2);     // the query page lists the new reading too

    // Esc empties the entry.
    f.CBCabinet->setCurrentIndex(0);
    f.edtTemp->setText(QStringLiteral("1"));
    // Escape is sent to the temperature field itself, and it also clears the room choice.
    QTest::keyClick(f.edtTemp, Qt::Key_Escape);
    QVERIFY(f.edtTemp->text().isEmpty());
    QCOMPARE(f.CBCabinet->currentIndex(), -1);

    // Query page: one room by its number, then all; start after end lists nothing.
    f.PageControl1->setCurrentIndex(1);
    // Index 1 is the first room after 全部, and the grid filters on that room's number.
    f.CBCabinet1->setCurrentIndex(1);
    QCOMPARE(f.wwDBGrid2->rowCountAll(), 1);
    QCOMPARE(f.wwDBGrid2->value(QStringLiteral("Name")).toString(), QStringLiteral("冷藏库"));
    f.CBCabinet1->setCurrentIndex(0);
    QCOMPARE(f.wwDBGrid2->rowCountAll(), 2);
    // printed returns the text of what the click prints. The title joins the report store name to
    // the heading, and the period shown runs from 30 days back to today.
    const QString pdf = printed([&] { f.BitBtn4->click(); });
    QVERIFY2(pdf.contains(QStringLiteral("康宁药店库房温湿度纪录")), qPrintable(pdf));
    QVERIFY(pdf.contains(QDate::currentDate().addDays(-30).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ")
                         + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    QVERIFY(pdf.contains(QStringLiteral("开启制冷")));
    // Rounding 35.456 to "#0.00" gives 35.46.
    QVERIFY(pdf.contains(QStringLiteral("35.46"))); // shown "#0.00", stored as typed
    QVERIFY2(pdf.contains(QStringLiteral("养护相对湿度%")), qPrintable(pdf));

    // This picker is the period's start. Moving it to tomorrow puts it after the end, so no rows
    // remain.
    f.DateTimePicker3->setDate(QDate::currentDate().addDays(1));
    QCOMPARE(f.wwDBGrid2->rowCountAll(), 0);
    const QString empty = printed([&] { f.BitBtn4->click(); });
    // An empty period still prints the column headings.
    QVERIFY2(empty.contains(QStringLiteral("纪录时间")), qPrintable(empty));
    QVERIFY(!empty.contains(QStringLiteral("开启制冷")));
}

// The fields are checked in the order temperature, humidity, care temperature, care humidity, and
// the first bad one takes focus. That is why the first row, with both temperature and humidity
// bad, expects edtTemp. Text, an exponent such as "1e1" and a lone space all count as bad.
void TestQualityForms::climateNumbersChecked_data()
{
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("humi");
    QTest::addColumn<QString>("afterTemp");
    QTest::addColumn<QString>("afterHumi");
    QTest::addColumn<QString>("focused"); // the field that refuses
    QTest::newRow("temperature empty") << "" << "x" << "" << "" << "edtTemp";
    QTest::newRow("temperature text") << "2度" << "50" << "3" << "50" << "edtTemp";
    QTest::newRow("humidity text") << "2" << "五十" << "3" << "50" << "edtHumi";
    QTest::newRow("care temperature empty") << "2" << "50" << "" << "50" << "edtAfterTemp";
    QTest::newRow("care temperature exponent") << "2" << "50" << "1e1" << "50" << "edtAfterTemp";
    QTest::newRow("care humidity empty") << "2" << "50" << "3" << "" << "edtAfterHumi";
    QTest::newRow("care humidity blank") << "2" << "50" << "3" << " " << "edtAfterHumi";
}

// Each bad row must give exactly one message with caption 提示, write nothing and leave the fields
// as they were.
void TestQualityForms::climateNumbersChecked()
{
    QFETCH(QString, temp);
    QFETCH(QString, humi);
    QFETCH(QString, afterTemp);
    QFETCH(QString, afterHumi);
    QFETCH(QString, focused);
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedClimate());
    Msg::Recorder rec;
    TFrm_Environment f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    f.CBCabinet->setCurrentIndex(0);
    fillNumbers(f, temp, humi, afterTemp, afterHumi);
    f.BtnOk->click();
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("输入有误,请检查!")});
    QCOMPARE(rec.records.back().caption, QStringLiteral("提示"));
    // Compares object names so that each data row can name its field as plain text.
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QCOMPARE(readings(), 0);
    QCOMPARE(f.edtTemp->text(), temp); // fields kept
}

void TestQualityForms::destroyScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    int store = 0;
    QVERIFY(seedDestroy(&store));
    Msg::Recorder rec;
    Tfrm_DrugDestroy f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    // Both seeded storage rows are candidates, and no destruction is listed yet.
    QCOMPARE(f.DBGrid1->rowCountAll(), 2);
    QCOMPARE(f.DBGrid2->rowCountAll(), 0);
    QVERIFY(f.btn_Del->isVisible() && !f.btn_Del->isEnabled());

    // Nothing taken yet.
    f.btn_Add->click();
    QCOMPARE(rec.last(), QStringLiteral("请先选择要销毁的不合格药品!"));

    // The code narrows the candidates; Enter goes into them and takes one.
    f.edt_DrugNo->setFocus();
    // Lowercase "am" keeps only the drug coded AMXL and drops ABL, so the code matching ignores
    // case.
    QTest::keyClicks(f.edt_DrugNo, QStringLiteral("am"));
    QCOMPARE(f.DBGrid1->rowCountAll(), 1);
    QTest::keyClick(f.edt_DrugNo, Qt::Key_Return);
    QVERIFY(f.DBGrid1->hasFocus());
    QTest::keyClick(f.DBGrid1, Qt::Key_Return);
    QVERIFY(f.taken() && f.taken()->storageIndex == store);
    QCOMPARE(f.edt_DrugName->text(), QStringLiteral("阿莫西林"));
    QCOMPARE(f.edt_ProductNo->text(), QStringLiteral("P01"));
    // The stock of 9.5 is shown with two decimals, and the sum is 9.5 × 2.5 = 23.75.
    QCOMPARE(f.edt_Amount->text(), QStringLiteral("9.50"));
    QCOMPARE(f.edt_Sum->text(), QStringLiteral("23.75"));
    QVERIFY(f.edt_Reason->hasFocus());

    // The rest of the entry by Enter, ending on 添加.
    const QList<QWidget*> order{f.edt_Reason, f.dtp_DTime, f.edt_Site, f.edt_Mode, f.edt_Qopinion, f.edt_Copinion,
                                f.edt_Mopinion, f.edt_FrmMan, f.edt_SupperMan, f.btn_Add};
    // Stops one short of the end, since the last widget has no next one. The failure message names
    // the step that lost focus.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QTest::keyClick(order[i], Qt::Key_Return);
        QVERIFY2(order[i + 1]->hasFocus(), qPrintable(QString::number(i)));
    }
    f.edt_Reason->setText(QStringLiteral("霉变"));
    f.edt_Site->setText(QStringLiteral("院内"));
    f.edt_FrmMan->setText(QStringLiteral("李四"));
    f.edt_SupperMan->setText(QStringLiteral("王五"));

    // The quantity: a number, above 0, at most the row's stock.
    rec.clear();
    // "x", "0" and "-1" are each refused with the same message. 10 then passes the number check
    // but exceeds the stock of 9.5, which gives its own message.
    for (const char* bad : {"x", "0", "-1"}) {
        f.edt_Amount->setText(QString::fromLatin1(bad));
        f.btn_Add->click();
    }
    f.edt_Amount->setText(QStringLiteral("10"));
    f.btn_Add->click();
    QCOMPARE(rec.texts(), (QStringList{QStringLiteral("输入有误,请检查!"), QStringLiteral("输入有误,请检查!"), QStringLiteral("输入有误,请检查!"),
                                       QStringLiteral("销毁数量大于库存量!")}));
    QVERIFY(f.edt_Amount->hasFocus());
    QCOMPARE(scalar(QStringLiteral("select count(*) from DestroyInfo")).toInt(), 0);

    // 金额 follows the quantity when it is left; the destruction lowers the row by it.
    f.edt_Amount->setText(QStringLiteral("3"));
    // Finishing the edit recalculates the sum: 3 × 2.5 = 7.50.
    emit f.edt_Amount->editingFinished();
    QCOMPARE(f.edt_Sum->text(), QStringLiteral("7.50"));
    rec.clear();
    // Enter on the focused 添加 button carries out the destruction.
    QTest::keyClick(f.btn_Add, Qt::Key_Return);
    QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
    // The storage row drops from 9.5 by the 3 destroyed.
    QCOMPARE(scalar(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=%1").arg(store)).toDouble(), 6.5);
    // The destruction record takes its Cabinet from the storage row's address.
    QCOMPARE(scalar(QStringLiteral("select Cabinet from DestroyInfo")).toString(), QStringLiteral("药库"));
    QVERIFY(!f.taken());
    QVERIFY(f.edt_DrugName->text().isEmpty() && f.edt_Reason->text().isEmpty());
    QCOMPARE(f.DBGrid2->rowCountAll(), 1);
    QCOMPARE(f.DBGrid1->rowCountAll(), 1); // the candidate stays listed

    // An older destruction: listed after a destruction, outside the period after 查询.
    QVERIFY(exec(QStringLiteral("insert into DestroyInfo (Drug_ID,ProductNo,Amount,Sum,DTime) values (2,'P02',1,1,'2020-01-01 00:00:00')")));
    f.edt_DrugNo->clear();
    // Clearing the code and reloading brings back every candidate. locate and TakeCandidate then
    // pick the first storage row without using the keyboard.
    f.LoadCandidates();
    QVERIFY(f.DBGrid1->locate(QStringLiteral("AutoIndex"), store));
    f.TakeCandidate(f.DBGrid1->currentRowIndex());
    f.edt_Amount->setText(QStringLiteral("1"));
    f.btn_Add->click();
    // After a destruction, every record is listed whatever its date: the first, the old one and
    // this one. 查询 then limits the list to the period, which drops the old record.
    QCOMPARE(f.DBGrid2->rowCountAll(), 3);
    f.BitBtn1->click();
    QCOMPARE(f.DBGrid2->rowCountAll(), 2);

    // One card per listed destruction.
    const QString pdf = printed([&] { f.btn_Print->click(); });
    QVERIFY2(pdf.contains(QStringLiteral("不合格药品确认,报损,销毁记录")), qPrintable(pdf));
    // Each heading appears once per card, so two cards are printed for the two listed records.
    QCOMPARE(pdf.count(QStringLiteral("确认及报损原因")), 2);
    QCOMPARE(pdf.count(QStringLiteral("销毁处理情况")), 2);
    QVERIFY(pdf.contains(QStringLiteral("霉变")));
    QVERIFY(pdf.contains(QStringLiteral("王五")));
    QVERIFY(pdf.contains(QStringLiteral("7.50")));
    // The batch value 2.5 appears on the card with four decimals.
    QVERIFY(pdf.contains(QStringLiteral("2.5000")));
}

// The screens have to be registered before the main window is built. Each item is enabled first,
// since the test seeds no menu rights. Two items open the same climate screen on different pages,
// checked through Frm_Environment, while page -1 skips that check for the destruction screen.
void TestQualityForms::menuOpensTheScreens()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedClimate());
    register_quality_screens();
    Msg::Recorder rec;
    TfrmMain main;
    main.show();
    const struct {
        const char* item;
        const char* screen;
        int page;
    } items[] = {{"N307", "TFrm_Environment", 0}, {"N617", "TFrm_Environment", 1}, {"N29", "Tfrm_DrugDestroy", -1}};
    for (const auto& i : items) {
        main.setItemEnabled(QString::fromLatin1(i.item), true);
        main.item(QString::fromLatin1(i.item))->trigger();
        QVERIFY2(main.visibleScreen(QString::fromLatin1(i.screen)), i.item);
        if (i.page >= 0)
            QCOMPARE(Frm_Environment()->PageControl1->currentIndex(), i.page);
    }
    // Opening all three screens must not raise any message.
    QVERIFY(rec.records.empty());
}

QTEST_MAIN(TestQualityForms)
#include "test_quality_forms.moc"
