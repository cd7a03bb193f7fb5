// The return screen and the return inspection screen driven from the keyboard and mouse:
// a cashier takes back part of a ticket, an inspector puts it back on a batch, destroys it
// or returns it to the supplier, and prints the inspected returns.
#include "Common.h"
#include "DataModule.h"
#include "Msg.h"
#include "TestSupport.h"
#include "ui/OperatorCombo.h"
#include "ui/QueryList.h"

#include "ReturnFixture.h"
#include "sales/Return.h"
#include "sales/ReturnCheck.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLCDNumber>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

using namespace TestSupport;
using namespace ReturnFixture;

namespace {

// Presses Return once on the widget. The screens use Return to run a search, take the selected
// grid line, or accept an entry field.
void enter(QWidget* w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

// Sets the text first and then presses Return. The field's Enter handler then reads the new value,
// just as it would after typing.
void setAndEnter(QLineEdit* e, const QString& text)
{
    e->setText(text);
    enter(e);
}

// Clicks the centre of the row's first cell inside the viewport. Selection therefore goes through
// the same mouse path a user takes, not through the selection model.
void clickRow(QueryList* list, int row)
{
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// Checks rows 0 to rowCountAll()-1 and returns the first row whose field, read as an int, equals
// value, or -1 if none does. Tests look up lines by key this way instead of by grid position.
int rowOf(QueryList* list, const QString& field, int value)
{
    for (int i = 0; i < list->rowCountAll(); ++i)
        if (list->valueAt(i, field).toInt() == value)
            return i;
    return -1;
}

// Formats the LED's value with two decimals, so tests compare text instead of doubles. For
// example, 18 becomes "18.00" and 21.6 becomes "21.60".
QString ledText(QLCDNumber* led)
{
    return QString::asprintf("%4.2f", led->value());
}

} // namespace

// Each slot gets a newly connected and seeded SQLite database from init(), and cleanup() deletes
// both screens.
class TestReturnScreens : public QObject {
    Q_OBJECT
private slots:
    // Runs before any test. queryTotalsAndPrint later writes its PDF under the path that tempDir()
    // returns.
    void initTestCase() { tempDir(); }
    void init();
    void cleanup();

    void cashierTakesBackPartOfATicket();
    void foundLinesShowDoses();
    void returnTakenMeanwhileKeepsTheList();
    void inspectorSettlesEachReturn();
    void queryTotalsAndPrint();
};

void TestReturnScreens::init()
{
    // Every test starts from a new SQLite database filled by seed(). If either step fails, the
    // test stops before any screen is built.
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seed());
    // Operator 01 is logged in. The cashier test later finds the negative SaleDetail rows it wrote
    // by this Oper_ID.
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
}

// Each test gets new screens: their lists hold the connection that the next test replaces.
void TestReturnScreens::cleanup()
{
    delete frmReturn();
    delete frm_ReturnCheck();
}

// Drives the return screen from start to finish: search a day's tickets, take a line into the
// entry fields, check the input rules, build the return list, then confirm through 退药.
void TestReturnScreens::cashierTakesBackPartOfATicket()
{
    Msg::Recorder rec;
    TfrmReturn* f = frmReturn();
    f->show();
    // The customer box holds two entries and starts on 普通客户.
    QCOMPARE(f->CBCustomer->count(), 2);
    QCOMPARE(f->CBCustomer->currentText(), QStringLiteral("普通客户"));

    // A day's digits find its tickets.
    setAndEnter(f->edtNo, QStringLiteral("20240315"));
    // The search text is a day prefix of the ticket number (see column 13 below, 20240315101010);
    // the seed gives that day two sale lines.
    QCOMPARE(f->wwDBGrid1->rowCountAll(), 2);
    // The customer box narrows the search at once.
    f->CBCustomer->setCurrentIndex(1);
    // Changing the customer re-runs the search without Enter. None of the day's lines match the
    // second entry, so the grid empties; index 0 brings both lines back.
    QCOMPARE(f->wwDBGrid1->rowCountAll(), 0);
    f->CBCustomer->setCurrentIndex(0);
    QCOMPARE(f->wwDBGrid1->rowCountAll(), 2);

    // Enter on line 1 (3 at 10.00) copies it into the entry fields.
    f->wwDBGrid1->selectRowIndex(rowOf(f->wwDBGrid1, QStringLiteral("AutoIndex"), 1));
    // Enter takes the selected line. chosenSaleIndex becomes its AutoIndex, and price, quantity
    // and discount are filled in with two decimals; a discount of 100 means the full price.
    enter(f->wwDBGrid1);
    QCOMPARE(f->chosenSaleIndex(), 1);
    QCOMPARE(f->edtReturnPrice->text(), QStringLiteral("10.00"));
    QCOMPARE(f->edtReturnAmount->text(), QStringLiteral("3.00"));
    QCOMPARE(f->edtReturnDiscount->text(), QStringLiteral("100.00"));
    QCOMPARE(f->edtDrugName->text(), QStringLiteral("阿莫西林胶囊"));

    // A new search forgets the line taken: nothing of it stays to be returned.
    setAndEnter(f->edtNo, QStringLiteral("20240314"));
    // A new search resets chosenSaleIndex to 0, meaning no line is taken, and empties all four
    // entry fields.
    QCOMPARE(f->chosenSaleIndex(), 0);
    for (QLineEdit* e : {f->edtReturnPrice, f->edtReturnAmount, f->edtReturnDiscount, f->edtReturnSum})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->text()));
    // With no line taken, entering a quantity adds nothing to the return list.
    setAndEnter(f->edtReturnAmount, QStringLiteral("1"));
    QCOMPARE(f->ReturnListView->topLevelItemCount(), 0);
    setAndEnter(f->edtNo, QStringLiteral("20240315"));
    f->wwDBGrid1->selectRowIndex(rowOf(f->wwDBGrid1, QStringLiteral("AutoIndex"), 1));
    enter(f->wwDBGrid1);
    QCOMPARE(f->chosenSaleIndex(), 1);

    // Price, discount, quantity: the refund follows, bad numbers are refused.
    setAndEnter(f->edtReturnPrice, QStringLiteral("abc"));
    QCOMPARE(rec.last(), QStringLiteral("输入有误,请检查!"));
    setAndEnter(f->edtReturnPrice, QStringLiteral("10"));
    // The refund is price × quantity × discount / 100: 10 × 3 × 100/100 gives 30.00. At discount
    // 90 it gives 27.00.
    QCOMPARE(f->edtReturnSum->text(), QStringLiteral("30.00"));
    setAndEnter(f->edtReturnDiscount, QStringLiteral("-90"));
    QCOMPARE(rec.last(), QStringLiteral("输入有误,请检查!"));
    setAndEnter(f->edtReturnDiscount, QStringLiteral("90"));
    QCOMPARE(f->edtReturnSum->text(), QStringLiteral("27.00"));
    // Clearing the recorder means each refused quantity below must raise its own message.
    rec.clear();
    for (const char* refused : {"0", "-1"}) {
        setAndEnter(f->edtReturnAmount, QString::fromLatin1(refused));
        QCOMPARE(rec.last(), QStringLiteral("请输入大于0的数值!"));
    }
    setAndEnter(f->edtReturnAmount, QStringLiteral("5")); // more than sold: the sold quantity
    // The 5 is cut back to the 3 sold, but the cut does not add the line. Only the next Enter on
    // an accepted quantity does.
    QCOMPARE(f->edtReturnAmount->text(), QStringLiteral("3.00"));
    QCOMPARE(f->ReturnListView->topLevelItemCount(), 0);
    setAndEnter(f->edtReturnAmount, QStringLiteral("2"));
    // Quantity 2 adds the line. Column 5 holds the unit refund 10 × 90% = 9, column 6 holds 9 × 2
    // = 18.00, columns 9 and 10 keep the entered price and discount, and column 13 holds the
    // ticket. The LED shows the running total.
    QCOMPARE(f->ReturnListView->topLevelItemCount(), 1);
    QTreeWidgetItem* row = f->ReturnListView->topLevelItem(0);
    QCOMPARE(row->text(5), QStringLiteral("9"));
    QCOMPARE(row->text(6), QStringLiteral("18.00"));
    QCOMPARE(row->text(9), QStringLiteral("10"));
    QCOMPARE(row->text(10), QStringLiteral("90"));
    QCOMPARE(row->text(12), QStringLiteral("1"));
    QCOMPARE(row->text(13), QStringLiteral("20240315101010"));
    QCOMPARE(ledText(f->LED), QStringLiteral("18.00"));
    // The same line again adds nothing.
    setAndEnter(f->edtReturnAmount, QStringLiteral("1"));
    // A line already in the return list is not added a second time.
    QCOMPARE(f->ReturnListView->topLevelItemCount(), 1);

    // Line 2 (5.00) by mouse, refunded at 4.50 less 20 %; then "." takes it off again.
    clickRow(f->wwDBGrid1, rowOf(f->wwDBGrid1, QStringLiteral("AutoIndex"), 2));
    // A mouse click also takes a line, with no Enter needed.
    QCOMPARE(f->chosenSaleIndex(), 2);
    f->edtReturnPrice->setText(QStringLiteral("4.5"));
    f->edtReturnDiscount->setText(QStringLiteral("80"));
    // Price and discount are set without Enter, so the quantity's Enter does the whole
    // calculation: 4.5 × 80% × 1 = 3.60, and 18.00 + 3.60 = 21.60.
    setAndEnter(f->edtReturnAmount, QStringLiteral("1"));
    QCOMPARE(f->ReturnListView->topLevelItemCount(), 2);
    QCOMPARE(ledText(f->LED), QStringLiteral("21.60"));
    f->ReturnListView->setCurrentItem(f->ReturnListView->topLevelItem(1));
    // Pressing '.' on the return list removes the current line and takes its sum off the LED, back
    // to 18.00.
    QTest::keyClick(f->ReturnListView, '.');
    QCOMPARE(f->ReturnListView->topLevelItemCount(), 1);
    QCOMPARE(ledText(f->LED), QStringLiteral("18.00"));
    clickRow(f->wwDBGrid1, rowOf(f->wwDBGrid1, QStringLiteral("AutoIndex"), 2));
    f->edtReturnPrice->setText(QStringLiteral("4.5"));
    f->edtReturnDiscount->setText(QStringLiteral("80"));
    setAndEnter(f->edtReturnAmount, QStringLiteral("1"));
    QCOMPARE(f->returnLines().size(), size_t(2));

    // "退药": cancelled changes nothing; confirmed returns both lines with their own prices.
    rec.clear();
    rec.answer(QMessageBox::Cancel);
    // Under Cancel, the confirmation question is the only message shown and no ReturnDrug row is
    // written.
    f->BtnReturn->click();
    QCOMPARE(rec.records.size(), size_t(1));
    QCOMPARE(rec.records[0].text, QStringLiteral("确信退药么？"));
    QCOMPARE(rec.records[0].caption, QStringLiteral("退药确认"));
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug")), 0);
    // The confirmed click writes one ReturnDrug row per listed line, each keeping its own price
    // and discount. It also writes one negative-quantity SaleDetail row per line under operator
    // 01.
    f->BtnReturn->click();
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug where Drug_ID=1 and Amount=2 and ReturnPrice=10 and Discount=90")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug where Drug_ID=2 and Amount=1 and ReturnPrice=4.5 and Discount=80")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where SaleAmount<0 and Oper_ID='01'")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where TicketNo like '9%'")), 2);
    QCOMPARE(f->ReturnListView->topLevelItemCount(), 0);
    QCOMPARE(ledText(f->LED), QStringLiteral("0.00"));
    // After writing, the screen clears the list, the LED, the ticket field and the grid.
    QVERIFY(f->edtNo->text().isEmpty());
    QVERIFY(f->wwDBGrid1->isEmpty());
    setAndEnter(f->edtNo, QStringLiteral("20240315"));
    // Searching the same day again lists none of its lines.
    QCOMPARE(f->wwDBGrid1->rowCountAll(), 0);
}

// Another till returned the line after it was listed here: nothing is written, the list stays.
// A compound sold by 3 doses shows 付数 3 beside its quantity, as the till showed it.
void TestReturnScreens::foundLinesShowDoses()
{
    // Drug 9 is herbal. Its line is sold with SaleAmount 3 and SaleOnce 1, and the grid shows 数量
    // 3.00 next to 付数 3.
    QVERIFY(exec(QStringLiteral("insert into DrugInfo (Drug_ID,DrugName,IsChecked,IsHerbal) values (9,'当归补血汤',1,1)")));
    QVERIFY(exec(QStringLiteral("insert into SaleDetail (AutoIndex,TicketNo,SaleTime,Drug_ID,SaleAmount,SaleOnce,InPrice,OutPrice,"
                                "Oper_ID,Sale_ID,Discount) values (9,'20240312080000','2024-03-12 00:00:00',9,3,1,1.5,6.5,'01','01',100)")));
    Msg::Recorder rec;
    TfrmReturn* f = frmReturn();
    f->show();
    setAndEnter(f->edtNo, QStringLiteral("20240312"));
    QCOMPARE(f->wwDBGrid1->rowCountAll(), 1);
    QCOMPARE(shownText(f->wwDBGrid1->model(), 0, QStringLiteral("数量")), QStringLiteral("3.00"));
    QCOMPARE(shownText(f->wwDBGrid1->model(), 0, QStringLiteral("付数")), QStringLiteral("3"));
    setAndEnter(f->edtNo, QStringLiteral("20240313"));
    // The seeded line on 13 March shows 付数 1.
    QCOMPARE(shownText(f->wwDBGrid1->model(), 0, QStringLiteral("付数")), QStringLiteral("1"));
}

void TestReturnScreens::returnTakenMeanwhileKeepsTheList()
{
    Msg::Recorder rec;
    TfrmReturn* f = frmReturn();
    f->show();
    // The full ticket number also works as search text and lists both of the ticket's lines.
    setAndEnter(f->edtNo, QStringLiteral("20240315101010"));
    clickRow(f->wwDBGrid1, rowOf(f->wwDBGrid1, QStringLiteral("AutoIndex"), 2));
    setAndEnter(f->edtReturnAmount, QStringLiteral("1"));
    clickRow(f->wwDBGrid1, rowOf(f->wwDBGrid1, QStringLiteral("AutoIndex"), 1));
    setAndEnter(f->edtReturnAmount, QStringLiteral("1"));
    QCOMPARE(f->ReturnListView->topLevelItemCount(), 2);
    QVERIFY(exec(QStringLiteral("update SaleDetail set TicketNo='9'||TicketNo where AutoIndex=1")));
    f->BtnReturn->click();
    QCOMPARE(rec.last(), QStringLiteral("该销售记录已经退货!"));
    QCOMPARE(f->ReturnListView->topLevelItemCount(), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where SaleAmount<0")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug")), 0);
}

void TestReturnScreens::inspectorSettlesEachReturn()
{
    // Today's time in the database's text form keeps these returns inside the screen's default
    // period.
    const QString today = DbValue::dateTimeText(QDateTime::currentDateTime());
    // Each return is stored with an empty conclusion and operator, so all four start out
    // uninspected.
    const int toStock = addReturn(1, 2, 3.5, QString(), QString(), today);
    const int unknown = addReturn(3, 1, 2, QString(), QString(), today);
    const int toSupplier = addReturn(1, 2, 3.5, QString(), QString(), today);
    const int meanwhile = addReturn(2, 1, 2, QString(), QString(), today);
    addReturn(2, 1, 2, QString(), QString(), QStringLiteral("2001-01-01 00:00:00")); // outside the period

    Msg::Recorder rec;
    Tfrm_ReturnCheck* f = frm_ReturnCheck();
    f->show();
    // Only today's four uninspected returns are listed. The batch panel and the supplier price
    // field start hidden, and no inspector is chosen.
    QCOMPARE(f->wwDBGrid1->rowCountAll(), 4);
    QVERIFY(f->Panel1->isHidden());
    QVERIFY(f->edt_Rprice->isHidden());
    QCOMPARE(f->CB_Oper->currentIndex(), -1);

    // Back into stock on a batch taken from the grid.
    clickRow(f->wwDBGrid1, rowOf(f->wwDBGrid1, QStringLiteral("AutoIndex"), toStock));
    // chosenReturn() holds the AutoIndex of the clicked return.
    QCOMPARE(f->chosenReturn(), toStock);
    // Quantities and prices read as money, without leading blanks.
    QCOMPARE(f->edtAmount->text(), QStringLiteral("2.00"));
    QCOMPARE(f->edtInPrice->text(), QStringLiteral("3.50"));
    QCOMPARE(shownText(f->wwDBGrid1->model(), rowOf(f->wwDBGrid1, QStringLiteral("AutoIndex"), toStock), QStringLiteral("进价")),
             QStringLiteral("3.50"));
    QCOMPARE(f->CBSupplyer->currentText(), QStringLiteral("华康医药"));
    f->BtnOk->click();
    // OK is refused until an inspector is chosen.
    QCOMPARE(rec.last(), QStringLiteral("请选择验收人"));
    // Index 1 ends up as operator 02 on the written return, as checked below.
    f->CB_Oper->setCurrentIndex(1);
    // Showing the batches moves nothing else on the page.
    const auto settled = [f] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return QList<QRect>{f->wwDBGrid1->geometry(), f->BtnOk->geometry(), f->CBManageMode->geometry()};
    };
    // CBConclusionChange is called directly after each index change. The snapshot is taken with
    // conclusion 1, and the geometries must match again after switching to 0, which shows the
    // batch panel.
    f->CBConclusion->setCurrentIndex(1);
    f->CBConclusionChange();
    const QList<QRect> before = settled();
    f->CBConclusion->setCurrentIndex(0);
    f->CBConclusionChange();
    QCOMPARE(settled(), before);
    QVERIFY(!f->Panel1->isHidden());
    // Conclusion 0 offers only one mode, 退药入库, and the second grid lists two batches of the drug.
    QCOMPARE(f->CBManageMode->count(), 1);
    QCOMPARE(f->CBManageMode->currentText(), QStringLiteral("退药入库"));
    QCOMPARE(f->wwDBGrid2->rowCountAll(), 2);
    // Purchase prices read as money, without a leading zero.
    QCOMPARE(shownText(f->wwDBGrid2->model(), rowOf(f->wwDBGrid2, QStringLiteral("AutoIndex"), 1), QStringLiteral("进价")),
             QStringLiteral("3.50"));
    QCOMPARE(shownText(f->wwDBGrid2->model(), rowOf(f->wwDBGrid2, QStringLiteral("AutoIndex"), 1), QStringLiteral("零售价")),
             QStringLiteral("10.00"));
    QCOMPARE(shownText(f->wwDBGrid2->model(), rowOf(f->wwDBGrid2, QStringLiteral("AutoIndex"), 1), QStringLiteral("库存量")),
             QStringLiteral("5.00"));
    f->BtnOk->click();
    // OK is refused until a batch is taken from the second grid.
    QCOMPARE(rec.last(), QStringLiteral("请选择退入哪批药品!"));
    clickRow(f->wwDBGrid2, rowOf(f->wwDBGrid2, QStringLiteral("AutoIndex"), 1));
    QCOMPARE(f->chosenStorageRow(), 1);
    rec.clear();
    // The single confirmation names the batch. After it, batch 1's stock rises from 5 to 5 + 2 =
    // 7, the return is stamped with operator 02, the list drops to three rows, the selection is
    // cleared and the panel is hidden.
    f->BtnOk->click();
    QCOMPARE(rec.records.size(), size_t(1));
    QCOMPARE(rec.records[0].text,
             QStringLiteral("确定要将药品退回到: 药品名:阿莫西林胶囊  供应商:华康医药  进价: 3.50 售价: 10.00  这批药品中吗?"));
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 7.0);
    QCOMPARE(scalar(QStringLiteral("select Oper_ID from ReturnDrug where AutoIndex=%1").arg(toStock)).toString(), QStringLiteral("02"));
    QCOMPARE(f->wwDBGrid1->rowCountAll(), 3);
    QCOMPARE(f->chosenReturn(), 0);
    QVERIFY(f->Panel1->isHidden());

    // A drug from no supplier: "未知" cannot be returned to, destroying it is accepted.
    clickRow(f->wwDBGrid1, rowOf(f->wwDBGrid1, QStringLiteral("AutoIndex"), unknown));
    QCOMPARE(f->CBSupplyer->currentText(), QStringLiteral("未知"));
    // For drug 3 the supplier is 未知. Conclusion 1 starts on 销毁, and mode 1 shows the price field
    // filled from the return: 2.00, with a sum of 2 × 1 = 2.
    f->CBConclusion->setCurrentIndex(1);
    f->CBConclusionChange();
    QCOMPARE(f->CBManageMode->currentText(), QStringLiteral("销毁"));
    f->CBManageMode->setCurrentIndex(1);
    QVERIFY(!f->edt_Rprice->isHidden());
    QCOMPARE(f->edt_Rprice->text(), QStringLiteral("2.00"));
    QCOMPARE(f->edt_RSum->text(), QStringLiteral("2"));
    f->BtnOk->click();
    QCOMPARE(rec.last(), QStringLiteral("未知厂商，无法退还！"));
    // Going back to mode 0 hides the price field again, and destroying is accepted for the unknown
    // supplier.
    f->CBManageMode->setCurrentIndex(0);
    QVERIFY(f->edt_Rprice->isHidden());
    f->BtnOk->click();
    QCOMPARE(scalar(QStringLiteral("select Conclusion from ReturnDrug where AutoIndex=%1").arg(unknown)).toString(), QStringLiteral("销毁"));

    // Back to the supplier at a typed price: the amount follows each change.
    clickRow(f->wwDBGrid1, rowOf(f->wwDBGrid1, QStringLiteral("AutoIndex"), toSupplier));
    f->CBConclusion->setCurrentIndex(1);
    f->CBConclusionChange();
    f->CBManageMode->setCurrentIndex(1);
    rec.clear();
    f->edt_Rprice->selectAll();
    // The price field is checked on every keystroke, so a single non-number is refused straight
    // away.
    QTest::keyClicks(f->edt_Rprice, QStringLiteral("x"));
    QCOMPARE(rec.last(), QStringLiteral("输入有错误,请重新输入"));
    f->edt_Rprice->selectAll();
    QTest::keyClicks(f->edt_Rprice, QStringLiteral("3.5"));
    // The sum follows the typed price: 3.5 × 2 = 7.
    QCOMPARE(f->edt_RSum->text(), QStringLiteral("7"));
    f->BtnOk->click();
    // Returning to the supplier changes the supplier's Pay, which reads 3 afterwards, and writes
    // one SupplyerDetail row of -7 that names the supplier.
    QCOMPARE(num(QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=1")), 3.0);
    QCOMPARE(count(QStringLiteral("select count(*) from SupplyerDetail where AmountTotal=-7 and ActionMemo='华康医药'")), 1);
    QCOMPARE(scalar(QStringLiteral("select Conclusion from ReturnDrug where AutoIndex=%1").arg(toSupplier)).toString(), QStringLiteral("退还厂商"));

    // Inspected meanwhile at another workstation: refused, the list reloads.
    clickRow(f->wwDBGrid1, rowOf(f->wwDBGrid1, QStringLiteral("AutoIndex"), meanwhile));
    f->CBConclusion->setCurrentIndex(1);
    f->CBConclusionChange();
    // Another workstation inspects the return after it was chosen here. OK then refuses it and
    // reloads the list, in which none of today's returns are left uninspected.
    QVERIFY(exec(QStringLiteral("update ReturnDrug set Conclusion='销毁',Oper_ID='01' where AutoIndex=%1").arg(meanwhile)));
    f->BtnOk->click();
    QCOMPARE(rec.last(), QStringLiteral("该退货已经验收!"));
    QCOMPARE(f->wwDBGrid1->rowCountAll(), 0);

    // The period reaches one day back: an older return shows when the start moves.
    f->DateTimePicker1->setDate(QDate(2001, 1, 2));
    // Changing the date alone reloads the grid; no search button is involved.
    QCOMPARE(f->wwDBGrid1->rowCountAll(), 1);
}

void TestReturnScreens::queryTotalsAndPrint()
{
    // These returns are already inspected, with their retail price as the last argument. Operator
    // "gone" has no operator row but is still counted.
    addReturn(1, 2, 3.5, QStringLiteral("销毁"), QStringLiteral("01"), QStringLiteral("2024-03-01 09:00:00"), 10);
    addReturn(2, 1.5, 2, QStringLiteral("退货入库"), QStringLiteral("gone"), QStringLiteral("2024-03-10 23:59:59"), 5);
    addReturn(1, 1, 3.5, QStringLiteral("退还厂商"), QStringLiteral("02"), QStringLiteral("2024-03-11 00:00:00"), 10);
    Msg::Recorder rec;
    Tfrm_ReturnCheck* f = frm_ReturnCheck();
    f->show();
    // The query period defaults to the last 30 days up to today.
    QCOMPARE(f->DateTimePicker4->date(), QDate::currentDate());
    QCOMPARE(f->DateTimePicker3->date(), QDate::currentDate().addDays(-30));
    f->DateTimePicker3->setDate(QDate(2024, 3, 1));
    f->DateTimePicker4->setDate(QDate(2024, 3, 10));
    // The period includes the 23:59:59 return on its last day and leaves out the 00:00 return of
    // the next day.
    f->btn_Search->click();
    QVERIFY(rec.records.empty());
    QCOMPARE(f->wwDBGrid3->rowCountAll(), 2);
    // edtCount shows the number of returns, 2, not the 3.5 units. The difference field is 27.50 -
    // 10.00 = 17.50.
    QCOMPARE(f->edtCount->text(), QStringLiteral("2.00"));
    QCOMPARE(f->edtReturnSum->text(), QStringLiteral("27.50")); // 2 x 10 + 1.5 x 5
    QCOMPARE(f->edtInSum->text(), QStringLiteral("10.00"));     // 2 x 3.5 + 1.5 x 2
    QCOMPARE(f->edtCSum->text(), QStringLiteral("17.50"));
    // Prices read as money on the list and on the sheet.
    const int first = rowOf(f->wwDBGrid3, QStringLiteral("Drug_ID"), 1);
    // Per line, drug 1: purchase price 3.50, return price 10.00, difference 10 - 3.5 = 6.50, and
    // amount 2 × 10 = 20.00.
    for (const auto& [title, text] : {std::pair{"进价", "3.50"}, std::pair{"退货价格", "10.00"}, std::pair{"差价", "6.50"},
                                      std::pair{"退货金额", "20.00"}})
        QCOMPARE(shownText(f->wwDBGrid3->model(), first, QString::fromUtf8(title)), QString::fromUtf8(text));

    const auto report = f->report();
    QVERIFY(report);
    // The report's data holds the same two rows as the grid.
    QCOMPARE(report->data().rowCount(), 2);
    const QString pdfToText = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // QSKIP ends the test as skipped, so the print click below only runs where pdftotext is found.
    if (pdfToText.isEmpty())
        QSKIP("pdftotext is not installed");
    const QString pdf = tempDir() + QStringLiteral("/returns.pdf");
    QVERIFY(report->exportPdf(pdf));
    QProcess p;
    // -layout keeps the report's columns together on each line, and "-" writes the text to
    // standard output.
    p.start(pdfToText, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* expected : {"退货验收单", "数量: 2.00", "进货金额: 10.00", "退货金额: 27.50", "差额: 17.50", "阿莫西林胶囊", "维生素C片",
                                 "3.50", "6.50"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // A price must not appear with four decimals anywhere on the sheet.
    QVERIFY2(!text.contains(QStringLiteral("3.5000")), qPrintable(text));

    // The preview goes through the modal helper (the recorder rejects it without showing it).
    f->btn_Print->click();
}

// QTEST_MAIN builds the application object and runs every private slot. The .moc include is needed
// because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestReturnScreens)
#include "test_return_screens.moc"
