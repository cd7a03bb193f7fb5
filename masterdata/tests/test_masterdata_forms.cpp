// Driven flows of the master data screens: add, find by code, modify, delete refused while
// in use; the chain-client lock.
#include "TestSupport.h"

#include "masterdata/BaseInfo.h"
#include "masterdata/BaseInfoData.h"
#include "masterdata/DrugDict.h"

#include "app/Config.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Report.h"
#include "app/ReportPreview.h"
#include "app/shell/ScreenRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

using namespace TestSupport;

namespace {

// Clicks the centre of the row's first cell on the viewport. The list then reacts as to a real
// mouse click; the row must be visible for visualRect to give a usable point.
void clickRow(QueryList* list, int row)
{
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class TestMasterdataForms : public QObject {
    Q_OBJECT

private slots:
    // Registers the master data screens once for the whole run, before frmBaseInfo or frmDrugDict
    // is first used.
    void initTestCase() { register_masterdata_screens(); }

    void supplierFlow_data() { addEngineRows(); }
    // Drives the supplier page: the check messages on add, pinyin search with Enter, a modify that
    // keeps the balance, a refused delete, and the archive print preview.
    void supplierFlow()
    {
        QVERIFY(connectFresh(currentEngine()));
        // With this location setting, the print button is expected visible and the sale-mode label
        // reads 经营范围.
        setIni(QStringLiteral("UserLocation"), QStringLiteral("Location"), QStringLiteral("Merrisk"));
        TfrmBaseInfo* f = frmBaseInfo();
        QVERIFY(showActive(f));
        QVERIFY(f->btnPrint->isVisibleTo(f));
        QCOMPARE(f->lblSLSaleMode->text(), QStringLiteral("经营范围"));
        // Recorder captures the message boxes the form would show. last() is the newest text, and
        // records lists them all.
        Msg::Recorder rec;

        f->edtName->setText(QStringLiteral("华北医药"));
        // Typing the name fills the pinyin field at once.
        QCOMPARE(f->edtPY->text(), QStringLiteral("HBYY"));
        f->edtReceive->setText(QStringLiteral("100"));
        f->edtPay->setText(QStringLiteral("50"));
        QTest::mouseClick(f->bbtAdd, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("应收，应付不能同时为非零值!"));
        // After the balance error, focus goes back to the receivable field.
        QVERIFY(f->edtReceive->hasFocus());
        f->edtPay->setText(QStringLiteral("0"));
        f->edtFRBookVTime->setText(QStringLiteral("2003-5-24"));
        // The recorder is cleared, so an empty record list proves this add raised no message.
        rec.clear();
        QTest::mouseClick(f->bbtAdd, Qt::LeftButton);
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        f->edtName->setText(QStringLiteral("北京医药"));
        f->edtFRBookVTime->setText(QStringLiteral("2003-5-24"));
        QTest::mouseClick(f->bbtAdd, Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("select count(*) from SupplyerInfo")), 2);

        // Find by pinyin: typing narrows, Enter goes to the list, Enter there loads.
        f->edtPY->setFocus();
        QTest::keyClicks(f->edtPY, QStringLiteral("hb"));
        // "hb" narrows the list to the one supplier whose code starts that way.
        QCOMPARE(f->dbgSupplier->rowCountAll(), 1);
        QTest::keyClick(f->edtPY, Qt::Key_Return);
        QVERIFY(f->dbgSupplier->hasFocus());
        QTest::keyClick(f->dbgSupplier, Qt::Key_Return);
        QCOMPARE(f->edtName->text(), QStringLiteral("华北医药"));
        // A loaded balance is shown with two decimals and locked against editing; modify becomes
        // available.
        QCOMPARE(f->edtReceive->text(), QStringLiteral("100.00"));
        QVERIFY(!f->edtReceive->isEnabled());
        QVERIFY(f->bbtModify->isEnabled());
        QTest::keyClick(f->edtName, Qt::Key_Return); // balances disabled: on to the representative
        QVERIFY(f->edtCMan->hasFocus());

        // Modify renames and never touches the balance.
        const QVariant id = f->currentSupplier();
        f->edtName->setText(QStringLiteral("华北医药公司"));
        f->edtCMan->setText(QStringLiteral("王五"));
        QTest::mouseClick(f->bbtModify, Qt::LeftButton);
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        QCOMPARE(scalar(QStringLiteral("select Name from SupplyerInfo where Supplyer_ID = %1").arg(id.toInt())).toString(),
                 QStringLiteral("华北医药公司"));
        QCOMPARE(scalar(QStringLiteral("select Receive from SupplyerInfo where Supplyer_ID = %1").arg(id.toInt())).toDouble(), 100.0);
        QVERIFY(!f->currentSupplier().isValid());
        QVERIFY(!f->bbtDelete->isEnabled());

        // Delete is refused while a receipt names the supplier.
        QVERIFY(exec(QStringLiteral("insert into StockInfo (Stock_Index, Supplyer_ID) values ('1', %1)").arg(id.toInt())));
        // locate only moves the cursor; the click on that row loads it as the current supplier.
        QVERIFY(f->dbgSupplier->locate(QStringLiteral("Supplyer_ID"), id));
        clickRow(f->dbgSupplier, f->dbgSupplier->currentRowIndex());
        QCOMPARE(f->currentSupplier(), id);
        QTest::mouseClick(f->bbtDelete, Qt::LeftButton);
        // The first record is the delete confirmation, and the last one is the shared in-use text.
        QCOMPARE(rec.records.at(0).text, QStringLiteral("是否真的删除该供应商信息？"));
        QCOMPARE(rec.last(), QString::fromUtf8(InUseText));
        QCOMPARE(count(QStringLiteral("select count(*) from SupplyerInfo")), 2);

        // The archive card previews the chosen supplier once.
        rec.clear();
        int pages = -1;
        QString shown;
        // Instead of showing them, every modal dialog is passed to this handler. It reads the
        // preview's data (row count and first Name), which must hold only the chosen supplier.
        rec.modalHandler = [&](QDialog* d) {
            if (auto* p = qobject_cast<Rpt::ReportPreview*>(d)) {
                pages = p->report().data().rowCount();
                shown = p->report().data().value(0, QStringLiteral("Name")).toString();
            }
            return 0;
        };
        QTest::mouseClick(f->btnPrint, Qt::LeftButton);
        QCOMPARE(pages, 1);
        QCOMPARE(shown, QStringLiteral("华北医药公司"));
        f->close();
    }

    void otherPagesFlow_data() { addEngineRows(); }
    // Drives the manufacturer, customer, type and place pages with places kept apart. The Cabinet
    // setting is set back to 0 at the end, so later tests see it unset.
    void otherPagesFlow()
    {
        QVERIFY(connectFresh(currentEngine()));
        setIni(QStringLiteral("Config"), QStringLiteral("Cabinet"), QStringLiteral("1"));
        TfrmBaseInfo* f = frmBaseInfo();
        QVERIFY(showActive(f));
        Msg::Recorder rec;

        // Manufacturers: add, find by code, delete.
        f->PageControl1->setCurrentIndex(1);
        f->edtManuName->setText(QStringLiteral("华北制药"));
        QTest::mouseClick(f->Btn_P_Add, Qt::LeftButton);
        f->edtManuPY->setFocus();
        QTest::keyClicks(f->edtManuPY, QStringLiteral("HB"));
        QCOMPARE(f->dbgManufacturer->rowCountAll(), 1);
        clickRow(f->dbgManufacturer, 0);
        QCOMPARE(f->edtManuName->text(), QStringLiteral("华北制药"));
        // The next confirmation is answered with Ok, so the delete goes ahead.
        rec.answer(QMessageBox::Ok);
        QTest::mouseClick(f->Btn_P_Del, Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("select count(*) from ManufactureInfo")), 0);

        // Customers: a member needs a level; the count follows.
        f->PageControl1->setCurrentIndex(2);
        rec.clear();
        f->edtCustName->setText(QStringLiteral("张三"));
        QCOMPARE(f->edtCustPY->text(), QStringLiteral("ZS"));
        f->edtCard->setText(QStringLiteral("8001"));
        f->cbxMember->setChecked(true);
        QVERIFY(f->cbxLevel[0]->isVisibleTo(f));
        // Ticking wholesale on a member is refused with a message, and the box is unticked again.
        f->cbxWholesale->setChecked(true);
        QCOMPARE(rec.last(), QStringLiteral("不能同时为会员客户和批发客户!"));
        QVERIFY(!f->cbxWholesale->isChecked());
        QTest::mouseClick(f->btnCustAdd, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("请选择一种会员!"));
        // The third level box ends up stored as type1 3, checked after the add.
        f->cbxLevel[2]->setChecked(true);
        // A non-numeric discount is refused, and focus moves to the discount field.
        f->edtDiscount->setText(QStringLiteral("九折"));
        QTest::mouseClick(f->btnCustAdd, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("输入有误,请检查!"));
        QVERIFY(f->edtDiscount->hasFocus());
        f->edtDiscount->setText(QStringLiteral("90"));
        rec.clear();
        QTest::mouseClick(f->btnCustAdd, Qt::LeftButton);
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        // The count label follows the added customer.
        QCOMPARE(f->lblCustomerCount->text(), QStringLiteral("客户合计：1人"));
        QCOMPARE(scalar(QStringLiteral("select type1 from Customer")).toInt(), 3);
        f->edtCustPY->setFocus();
        QTest::keyClicks(f->edtCustPY, QStringLiteral("zs"));
        QTest::keyClick(f->edtCustPY, Qt::Key_Return);
        QTest::keyClick(f->dbgCustomer, Qt::Key_Return);
        QCOMPARE(f->edtCard->text(), QStringLiteral("8001"));
        QVERIFY(f->cbxLevel[2]->isChecked());
        // A CustomerDetail row for the loaded customer makes the delete below report the in-use
        // text.
        QVERIFY(exec(QStringLiteral("insert into CustomerDetail (Customer_ID, AmountTotal) values (%1, 1)").arg(f->currentCustomer().toInt())));
        rec.answer(QMessageBox::Ok);
        QTest::mouseClick(f->btnCustDelete, Qt::LeftButton);
        QCOMPARE(rec.last(), QString::fromUtf8(InUseText));

        // Types: a sub-type needs a chosen type; a type with sub-types stays.
        f->PageControl1->setCurrentIndex(3);
        rec.clear();
        f->pageType1->edtName->setText(QStringLiteral("片剂"));
        // Adding a sub-type with no type chosen is refused.
        f->pageType1->addClick();
        QCOMPARE(rec.last(), QStringLiteral("请选择药品种类!"));
        f->pageType->edtName->setText(QStringLiteral("西药"));
        f->pageType->addClick();
        // Adding the same type name a second time is refused as existing.
        f->pageType->edtName->setText(QStringLiteral("西药"));
        f->pageType->addClick();
        QCOMPARE(rec.last(), QStringLiteral("该种类已经存在,请检查!"));
        clickRow(f->pageType->list, 0);
        QVERIFY(f->currentType().isValid());
        f->pageType1->edtName->setText(QStringLiteral("片剂"));
        f->pageType1->addClick();
        // The sub-type's Parent is the type chosen by the click, and its list shows the one row.
        QCOMPARE(scalar(QStringLiteral("select Parent from DrugType1")).toInt(), f->currentType().toInt());
        QCOMPARE(f->pageType1->list->rowCountAll(), 1);
        // Exactly two messages were raised: the missing type and the duplicate. Both successful
        // adds stayed silent.
        QVERIFY2(rec.records.size() == 2, qPrintable(rec.last()));
        rec.answer(QMessageBox::Ok);
        // A type with a sub-type stays; the delete reports the in-use text, and one type remains.
        f->pageType->deleteClick();
        QCOMPARE(rec.last(), QString::fromUtf8(InUseText));
        QCOMPARE(count(QStringLiteral("select count(*) from DrugType")), 1);

        // Places kept apart: a counter is added, renamed with its stock, refused while stocked.
        f->PageControl1->setCurrentIndex(7);
        // With Cabinet set to 1, the store and counter choices are visible, and store is ticked by
        // default.
        QVERIFY(f->rbStore->isVisibleTo(f) && f->rbStore->isChecked());
        f->rbCounter->click();
        f->edtPlaceName->setText(QStringLiteral("柜台一"));
        // Choosing type index 1 shows its temperature range in the label.
        f->cbbCType->setCurrentIndex(1);
        QCOMPARE(f->lblTemperature->text(), QStringLiteral("10~ 20℃"));
        QTest::mouseClick(f->btnPlaceAdd, Qt::LeftButton);
        // A place added as a counter is stored with isCabinet 0.
        QCOMPARE(scalar(QStringLiteral("select isCabinet from Cabinet where Name = '柜台一'")).toInt(), 0);
        // Stock and an operator grant refer to the counter by name; the rename below must carry
        // both.
        QVERIFY(exec(QStringLiteral("insert into StorageInfo (Stock_Index, Cabinet, StockAmount) values ('1', '柜台一', 4)")));
        QVERIFY(exec(QStringLiteral("insert into OperCabinet (Oper_ID, Cabinet_Name) values ('01', '柜台一')")));
        clickRow(f->dbgPlace, 0);
        QCOMPARE(f->edtPlaceName->text(), QStringLiteral("柜台一"));
        f->edtPlaceName->setText(QStringLiteral("柜台A"));
        QTest::mouseClick(f->btnPlaceModify, Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo where Cabinet = '柜台A'")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from OperCabinet where Cabinet_Name = '柜台A'")), 1);
        clickRow(f->dbgPlace, 0);
        // The renamed place still holds 4 in StorageInfo, so the delete reports the in-use text
        // and the place stays.
        rec.answer(QMessageBox::Ok);
        QTest::mouseClick(f->btnPlaceDelete, Qt::LeftButton);
        QCOMPARE(rec.last(), QString::fromUtf8(InUseText));
        QCOMPARE(count(QStringLiteral("select count(*) from Cabinet")), 1);
        // An add forgets the place chosen before it: modify can no longer rename that one.
        f->edtPlaceName->setText(QStringLiteral("柜台二"));
        QTest::mouseClick(f->btnPlaceAdd, Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("select count(*) from Cabinet")), 2);
        // Modify and delete are disabled, and the modify click below leaves the earlier place's
        // name as it was.
        QVERIFY(!f->btnPlaceModify->isEnabled() && !f->btnPlaceDelete->isEnabled());
        f->edtPlaceName->setText(QStringLiteral("柜台B"));
        QTest::mouseClick(f->btnPlaceModify, Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("select count(*) from Cabinet where Name = '柜台A'")), 1);
        setIni(QStringLiteral("Config"), QStringLiteral("Cabinet"), QStringLiteral("0"));
        f->close();
    }

    // A place removed elsewhere after it was chosen: modify and delete each say so in their
    // own words and write nothing; Enter walks name, type and 添加, which stores.
    void placeGoneMeanwhile_data() { addEngineRows(); }
    // A place is loaded and then deleted behind the form. Modify and delete must report their own
    // errors and write nothing. Enter then steps from name to type to 添加, which stores a new
    // place.
    void placeGoneMeanwhile()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(exec(QStringLiteral("insert into Cabinet (Name, CType, isCabinet) values ('柜台一', '冷库', 1)")));
        TfrmBaseInfo* f = frmBaseInfo();
        QVERIFY(showActive(f));
        f->PageControl1->setCurrentIndex(7);
        Msg::Recorder rec;
        clickRow(f->dbgPlace, 0);
        // Loading the row puts its stored CType into the type combo.
        QCOMPARE(f->cbbCType->currentText(), QStringLiteral("冷库"));
        QVERIFY(exec(QStringLiteral("delete from Cabinet")));
        f->edtPlaceName->setText(QStringLiteral("柜台二"));
        QTest::mouseClick(f->btnPlaceModify, Qt::LeftButton);
        // Modify reports its error and keeps the typed name in the field.
        QCOMPARE(rec.last(), QStringLiteral("错误,请检查!!"));
        QCOMPARE(f->edtPlaceName->text(), QStringLiteral("柜台二"));
        rec.answer(QMessageBox::Ok);
        QTest::mouseClick(f->btnPlaceDelete, Qt::LeftButton);
        // The delete, confirmed with Ok, reports its own error, and the table stays empty.
        QCOMPARE(rec.last(), QStringLiteral("删除错误！"));
        QCOMPARE(count(QStringLiteral("select count(*) from Cabinet")), 0);

        rec.clear();
        f->edtPlaceName->setFocus();
        // Enter from the name moves to the type combo, Enter there moves to 添加, and Enter on 添加
        // adds.
        QTest::keyClick(f->edtPlaceName, Qt::Key_Return);
        QVERIFY(f->cbbCType->hasFocus());
        QTest::keyClick(f->cbbCType, Qt::Key_Return);
        QVERIFY(f->btnPlaceAdd->hasFocus());
        QTest::keyClick(f->btnPlaceAdd, Qt::Key_Return);
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        // The type still shown from the earlier load is stored with the new place.
        QCOMPARE(count(QStringLiteral("select count(*) from Cabinet where Name = '柜台二' and CType = '冷库'")), 1);
        // After the add, the type combo is reset to no selection.
        QCOMPARE(f->cbbCType->currentIndex(), -1);
        f->close();
    }

    // Manufacturers from the keyboard: an empty name is refused with the field focused; Enter
    // walks the six fields to 添加 and stores; a row taken by Enter shows the name's own code,
    // a row clicked the stored one.
    void manufacturerKeys_data() { addEngineRows(); }
    // Covers manufacturer entry from the keyboard and how a listed row is loaded by click versus
    // by Enter.
    void manufacturerKeys()
    {
        QVERIFY(connectFresh(currentEngine()));
        // The stored py_code differs from the code derived from the name, to show which one the
        // form displays.
        QVERIFY(exec(QStringLiteral("insert into ManufactureInfo (Manu_Name, py_code) values ('华北制药', 'OLD')")));
        TfrmBaseInfo* f = frmBaseInfo();
        QVERIFY(showActive(f));
        f->PageControl1->setCurrentIndex(1);
        Msg::Recorder rec;
        QTest::mouseClick(f->Btn_P_Add, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("请填写生产商名称！"));
        // An empty name is reported as an error, and focus goes to the name field.
        QCOMPARE(rec.records.back().kind, Msg::Kind::Error);
        QVERIFY(f->edtManuName->hasFocus());

        rec.clear();
        f->edtManuName->setText(QStringLiteral("东北制药"));
        // Enter from the name moves to the telephone. Five more Enters step through the remaining
        // fields to 添加.
        QTest::keyClick(f->edtManuName, Qt::Key_Return);
        QTest::keyClicks(f->edtManuTel, QStringLiteral("123"));
        for (QLineEdit* e : {f->edtManuTel, f->edtManuZip, f->edtManuAddress, f->edtManuRange, f->edtManuComment})
            QTest::keyClick(e, Qt::Key_Return);
        QVERIFY(f->Btn_P_Add->hasFocus());
        QTest::keyClick(f->Btn_P_Add, Qt::Key_Return);
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        // The add stores the code derived from the typed name.
        QCOMPARE(scalar(QStringLiteral("select py_code from ManufactureInfo where tel = '123'")).toString(), QStringLiteral("DBZY"));

        QVERIFY(f->dbgManufacturer->locate(QStringLiteral("Manu_Name"), QStringLiteral("华北制药")));
        clickRow(f->dbgManufacturer, f->dbgManufacturer->currentRowIndex());
        // A click shows the stored code. Enter on the list shows the code derived from the name
        // and returns focus to the name field.
        QCOMPARE(f->edtManuPY->text(), QStringLiteral("OLD"));
        f->dbgManufacturer->setFocus();
        QTest::keyClick(f->dbgManufacturer, Qt::Key_Return);
        QCOMPARE(f->edtManuPY->text(), QStringLiteral("HBZY"));
        QVERIFY(f->edtManuName->hasFocus());
        f->close();
    }

    // A customer taken from the list: balances with two decimals when clicked, shortest when
    // taken by Enter, locked, and Enter from the address passes them by; a card number held by
    // another customer is refused as a hint and nothing is written.
    void customerLoadAndCard_data() { addEngineRows(); }
    // Two customers are inserted directly: one with a balance, credit and discount, one with a
    // card that the first cannot take over.
    void customerLoadAndCard()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(exec(QStringLiteral("insert into Customer (Name, py_code, d_code, Receive, Pay, Credit, Discount, type, type1) "
                                    "values ('张三', 'ZS', '8001', 12.5, 0, 300, 95, 0, 0), "
                                    "('李四', 'LS', '8002', 0, 0, 0, 100, 0, 0)")));
        TfrmBaseInfo* f = frmBaseInfo();
        QVERIFY(showActive(f));
        f->PageControl1->setCurrentIndex(2);
        Msg::Recorder rec;
        QVERIFY(f->dbgCustomer->locate(QStringLiteral("Name"), QStringLiteral("张三")));
        clickRow(f->dbgCustomer, f->dbgCustomer->currentRowIndex());
        // A clicked customer's receivable is shown with two decimals.
        QCOMPARE(f->edtCustReceive->text(), QStringLiteral("12.50"));
        f->dbgCustomer->setFocus();
        QTest::keyClick(f->dbgCustomer, Qt::Key_Return);
        // After Enter, receivable and credit show two decimals, the discount shows none, and both
        // balance fields are locked.
        QCOMPARE(f->edtCustReceive->text(), QStringLiteral("12.50"));
        QCOMPARE(f->edtCredit->text(), QStringLiteral("300.00"));
        QCOMPARE(f->edtDiscount->text(), QStringLiteral("95"));
        QVERIFY(!f->edtCustReceive->isEnabled() && !f->edtCustPay->isEnabled());
        f->edtCustAddress->setFocus();
        QTest::keyClick(f->edtCustAddress, Qt::Key_Return);
        // Enter from the address skips the locked balances and lands on credit.
        QVERIFY(f->edtCredit->hasFocus());

        f->edtCard->setText(QStringLiteral("8002"));
        QTest::mouseClick(f->btnCustModify, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("存在相同会员卡号的客户,请检查!"));
        // The card conflict comes as a hint box. The other customer's card is not copied, and only
        // one row carries it.
        QCOMPARE(rec.records.back().caption, QStringLiteral("提示"));
        QCOMPARE(count(QStringLiteral("select count(*) from Customer where d_code = '8002'")), 1);
        f->edtCard->setText(QStringLiteral("8003"));
        // The typed receivable is ignored on modify; the stored 12.5 stays.
        f->edtCustReceive->setText(QStringLiteral("99"));
        rec.clear();
        QTest::mouseClick(f->btnCustModify, Qt::LeftButton);
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        QCOMPARE(scalar(QStringLiteral("select Receive from Customer where d_code = '8003'")).toDouble(), 12.5);
        // After the modify, the form is reset: the receivable is editable again and shows 0.00.
        QVERIFY(f->edtCustReceive->isEnabled());
        QCOMPARE(f->edtCustReceive->text(), QStringLiteral("0.00"));
        f->close();
    }

    // A supplier taken from the list shows its certificate boxes (stored 1 = 有), the letter's
    // date as a day, and a modify keeps boxes and licence images as stored; Enter walks the
    // entry path to 添加, stopping in the business scope.
    void supplierBoxesAndKeys_data() { addEngineRows(); }
    // Covers how a loaded supplier's certificate boxes, date and image are shown and kept on
    // modify, and the Enter path through the entry fields.
    void supplierBoxesAndKeys()
    {
        QVERIFY(connectFresh(currentEngine()));
        // The certificate flags are stored as 0 and 1 with a licence image, so the modify below
        // must keep all three.
        QVERIFY(exec(QStringLiteral("insert into SupplyerInfo (Name, py_code, Receive, Pay, C_ManShangGang, C_ManWeiTuo, FR_BookVTime, L_Image) "
                                    "values ('华北医药', 'HBYY', 0, 0, 0, 1, '2003-05-24 00:00:00', 'l.jpg')")));
        TfrmBaseInfo* f = frmBaseInfo();
        QVERIFY(showActive(f));
        Msg::Recorder rec;
        clickRow(f->dbgSupplier, 0);
        // Stored 0 shows as 无 and 1 as 有.
        QCOMPARE(f->cbbShangGang->currentText(), QStringLiteral("无"));
        QCOMPARE(f->cbbWeiTuo->currentText(), QStringLiteral("有"));
        // The stored date-time is shown as a day, without its time.
        QCOMPARE(f->edtFRBookVTime->text(), QStringLiteral("2003-05-24"));
        f->edtCMan->setText(QStringLiteral("王五"));
        QTest::mouseClick(f->bbtModify, Qt::LeftButton);
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        QCOMPARE(count(QStringLiteral("select count(*) from SupplyerInfo where C_Man = '王五' and C_ManShangGang = 0 "
                                      "and C_ManWeiTuo = 1 and L_Image = 'l.jpg'")),
                 1);
        // After the modify, the form is reset, and the first certificate box shows its default 有.
        QCOMPARE(f->cbbShangGang->currentText(), QStringLiteral("有"));

        const auto enterFrom = [](QWidget* w) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
        };
        // Enter from the name goes to the receivable while nothing is loaded, unlike the loaded
        // case in supplierFlow.
        enterFrom(f->edtName);
        QVERIFY(f->edtReceive->hasFocus());
        enterFrom(f->edtPay);
        QVERIFY(f->edtCMan->hasFocus());
        enterFrom(f->edtCManMemo);
        QVERIFY(f->edtLNo->hasFocus());
        enterFrom(f->edtLBusiscope);
        // Enter in the business scope keeps focus in that field.
        QVERIFY(f->edtLBusiscope->hasFocus());
        enterFrom(f->edtLDepartment);
        QVERIFY(f->edtSLNo->hasFocus());
        enterFrom(f->edtSLDepartment);
        QVERIFY(f->bbtAdd->hasFocus());
        f->edtName->setText(QStringLiteral("北京医药"));
        f->edtFRBookVTime->setText(QStringLiteral("2003-5-24"));
        f->bbtAdd->setFocus();
        QTest::keyClick(f->bbtAdd, Qt::Key_Return);
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        // The new supplier is stored with C_ManShangGang 1, from the box's default.
        QCOMPARE(count(QStringLiteral("select count(*) from SupplyerInfo where Name = '北京医药' and C_ManShangGang = 1")), 1);
        f->close();
    }

    void drugDictFlow_data() { addEngineRows(); }
    // Drives the drug dictionary: entry with the maker pop-up, search by pinyin, barcode and
    // number, modify and refused delete, header sort, row number, and print order.
    void drugDictFlow()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(exec(QStringLiteral("insert into DrugUnit (Name) values ('盒')")));
        QVERIFY(exec(QStringLiteral("insert into DrugType (Name) values ('西药')")));
        // Parent 1 refers to the first DrugType row in the fresh database.
        QVERIFY(exec(QStringLiteral("insert into DrugType1 (Parent, Name) values (1, '抗生素')")));
        QVERIFY(exec(QStringLiteral("insert into ManufactureInfo (Manu_Name, py_code) values ('华北制药', 'HBZY')")));
        TfrmDrugDict* f = frmDrugDict();
        QVERIFY(showActive(f));
        Msg::Recorder rec;

        f->edtName->setText(QStringLiteral("阿莫西林"));
        QCOMPARE(f->edtPY->text(), QStringLiteral("AMXL"));
        // The code field fills itself once the name is typed.
        QVERIFY(!f->edtCode->text().isEmpty());
        f->EdtSecName->setText(QStringLiteral("阿莫仙"));
        QCOMPARE(f->PYSecond->text(), QStringLiteral("AMX"));
        f->edtSpec->setText(QStringLiteral("0.25g"));
        f->CBUnit->setCurrentIndex(0);
        f->cbbType->setCurrentIndex(0);
        // Choosing the type fills the sub-type combo with its one sub-type.
        QCOMPARE(f->cbbType1->count(), 1);
        f->cbbType1->setCurrentIndex(0);
        f->edtItem->setText(QStringLiteral("6901234"));
        // The manufacturer is picked from its pop-up list by code.
        f->Edt_FactPY->setFocus();
        QTest::keyClicks(f->Edt_FactPY, QStringLiteral("hb"));
        // Typing the code opens the pop-up. Enter moves into it, and Enter there writes the
        // maker's name and moves on to edtApply.
        QVERIFY(f->Edt_FactPY->popupVisible());
        QTest::keyClick(f->Edt_FactPY, Qt::Key_Return);
        QTest::keyClick(f->Edt_FactPY->popupList(), Qt::Key_Return);
        QCOMPARE(f->Edt_FactPY->text(), QStringLiteral("华北制药"));
        QVERIFY(f->edtApply->hasFocus());
        QTest::mouseClick(f->bbtAdd, Qt::LeftButton);
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        QCOMPARE(count(QStringLiteral("select count(*) from DrugInfo where Manufacturer = '华北制药' and DrugType1 = '抗生素'")), 1);
        const int id = scalar(QStringLiteral("select Drug_ID from DrugInfo")).toInt();
        QCOMPARE(f->edtValidtime->text(), QStringLiteral("6")); // cleared to the defaults

        // Found by pinyin, barcode and number; the count follows the list (on the server it
        // comes in through the event loop, after the list).
        for (const QString& key : {QStringLiteral("amx"), QStringLiteral("6901"), QString::number(id)}) {
            f->edtPY->clear();
            f->edtPY->setFocus();
            QTest::keyClicks(f->edtPY, key);
            QCOMPARE(f->dbgDrug->rowCountAll(), 1);
            QTRY_COMPARE(f->lblCount->text(), QStringLiteral("共有记录数：1"));
        }
        f->edtPY->clear();
        // "q" finds nothing; the count shows 0, and add stays enabled.
        QTest::keyClicks(f->edtPY, QStringLiteral("q"));
        QTRY_COMPARE(f->lblCount->text(), QStringLiteral("共有记录数：0"));
        QVERIFY(f->bbtAdd->isEnabled());
        QTest::keyClick(f->edtPY, Qt::Key_Backspace);
        QTest::keyClicks(f->edtPY, QStringLiteral("a"));
        // Enter from the search moves to the list, and Enter there loads the drug with its
        // sub-type and row number 1.
        QTest::keyClick(f->edtPY, Qt::Key_Return);
        QTest::keyClick(f->dbgDrug, Qt::Key_Return);
        QCOMPARE(f->currentDrug().toInt(), id);
        QCOMPARE(f->cbbType1->currentText(), QStringLiteral("抗生素"));
        QCOMPARE(f->edt_RowNo->text(), QStringLiteral("1"));

        // Modify keeps the loaded drug, whatever row the cursor is on when saving.
        f->edtSpec->setText(QStringLiteral("0.5g"));
        // An invalid low level blocks the modify. After correcting it, the spec is saved and
        // modify is disabled again.
        f->edtLowLevel->setText(QStringLiteral("x"));
        QTest::mouseClick(f->bbtModify, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("下限输入有误,请输入数字!"));
        f->edtLowLevel->setText(QStringLiteral("5"));
        QTest::mouseClick(f->bbtModify, Qt::LeftButton);
        QCOMPARE(scalar(QStringLiteral("select DrugSpec from DrugInfo where Drug_ID = %1").arg(id)).toString(), QStringLiteral("0.5g"));
        QVERIFY(!f->bbtModify->isEnabled());

        // Delete is refused while stock names the drug.
        QVERIFY(exec(QStringLiteral("insert into StockInfo (Stock_Index, Drug_ID) values ('1', %1)").arg(id)));
        // The row is selected and then clicked, so the drug is loaded for the delete.
        f->dbgDrug->selectRowIndex(0);
        clickRow(f->dbgDrug, 0);
        rec.clear();
        rec.answer(QMessageBox::Ok);
        QTest::mouseClick(f->bbtDelete, Qt::LeftButton);
        // The drug delete uses its own in-use text, and the drug stays.
        QCOMPARE(rec.last(), QStringLiteral("该药品信息正在使用，不能删除,请检查！"));
        QCOMPARE(count(QStringLiteral("select count(*) from DrugInfo")), 1);
        // An add from a loaded row's fields leaves nothing loaded to modify or delete.
        f->edtSpec->setText(QStringLiteral("1g"));
        QTest::mouseClick(f->bbtAdd, Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("select count(*) from DrugInfo")), 2);
        QVERIFY(!f->bbtModify->isEnabled() && !f->bbtDelete->isEnabled());
        QVERIFY(exec(QStringLiteral("delete from DrugInfo where DrugSpec = '1g'")));

        // More rows: title sort keeps its state, the row number moves, the print follows the list.
        for (int i = 0; i < 30; ++i)
            QVERIFY(exec(QStringLiteral("insert into DrugInfo (DrugName, PY_Code, IsChecked, LowLevel) values ('药%1', 'A%1', 1, %2)")
                             .arg(i, 2, 10, QLatin1Char('0'))
                             .arg(100 - i)));
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton); // 重填 empties the Wubi filter of the loaded row too
        QTest::keyClicks(f->edtPY, QStringLiteral("a"));
        // "a" matches the thirty new codes A00 to A29 plus AMXL, giving 31.
        QCOMPARE(f->rowCount(), 31);
        // Two clicks on the low-level header sort it descending, putting the drug with 100 first.
        emit f->dbgDrug->horizontalHeader()->sectionClicked(16); // 库存下限
        emit f->dbgDrug->horizontalHeader()->sectionClicked(16);
        QCOMPARE(f->dbgDrug->sortDirection(), Qt::DescendingOrder);
        QCOMPARE(f->dbgDrug->valueAt(0, QStringLiteral("DrugName")).toString(), QStringLiteral("药00"));
        QTest::keyClicks(f->edtPY, QStringLiteral("0"));
        // Typing more into the search keeps the sort column and its order.
        QCOMPARE(f->dbgDrug->sortColumn(), 16);
        QCOMPARE(f->dbgDrug->valueAt(0, QStringLiteral("DrugName")).toString(), QStringLiteral("药00"));
        QTest::keyClick(f->edtPY, Qt::Key_Backspace);
        // 99 is clamped to the last of 31 rows (index 30), 0 goes to index 0, and 1.5 is refused
        // as not an integer.
        f->edt_RowNo->setText(QStringLiteral("99"));
        f->edt_RowNoEnter();
        QCOMPARE(f->dbgDrug->currentRowIndex(), 30);
        f->edt_RowNo->setText(QStringLiteral("0"));
        f->edt_RowNoEnter();
        QCOMPARE(f->dbgDrug->currentRowIndex(), 0);
        f->edt_RowNo->setText(QStringLiteral("1.5"));
        f->edt_RowNoEnter();
        QCOMPARE(rec.last(), QStringLiteral("请输入整数!"));

        QStringList printed;
        // The handler collects every DrugName in the preview, which must follow the list's current
        // descending low-level order.
        rec.modalHandler = [&](QDialog* d) {
            if (auto* p = qobject_cast<Rpt::ReportPreview*>(d))
                for (int r = 0; r < p->report().data().rowCount(); ++r)
                    printed << p->report().data().value(r, QStringLiteral("DrugName")).toString();
            return 0;
        };
        QTest::mouseClick(f->btnPrint, Qt::LeftButton);
        QCOMPARE(printed.size(), 31);
        QCOMPARE(printed.first(), QStringLiteral("药00"));
        QCOMPARE(printed.last(), QStringLiteral("阿莫西林")); // LowLevel 5, the lowest
        f->close();
    }

    // A drug without a maker goes in from the keyboard: Enter passes the empty 生产企业 and
    // goes on through the fields to 添加, which Enter presses.
    void drugWithoutMakerFromKeyboard()
    {
        // Runs on SQLite only. formShow is called explicitly after the window is active.
        QVERIFY(connectFresh(Engine::SQLite));
        TfrmDrugDict* f = frmDrugDict();
        QVERIFY(showActive(f));
        QVERIFY(QTest::qWaitForWindowActive(f));
        f->formShow();
        Msg::Recorder rec;
        f->edtName->setText(QStringLiteral("板蓝根颗粒"));
        f->EdtSecName->setFocus();
        QStringList path;
        // Presses Enter on whatever has focus until a drug row appears, at most 30 times, and
        // records the focus path.
        for (int i = 0; i < 30 && count(QStringLiteral("select count(*) from DrugInfo")) == 0; ++i) {
            QWidget* at = QApplication::focusWidget();
            QVERIFY(at);
            path << at->objectName();
            QTest::keyClick(at, Qt::Key_Return);
        }
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        QVERIFY2(path.contains(QStringLiteral("Edt_FactPY")) && path.last() == QStringLiteral("bbtAdd"), qPrintable(path.join(QLatin1Char(' '))));
        // The empty maker field passes straight on to the registration number.
        QCOMPARE(path.at(path.indexOf(QStringLiteral("Edt_FactPY")) + 1), QStringLiteral("edtRegisterNo"));
        // coalesce lets the maker be either null or empty.
        QCOMPARE(count(QStringLiteral("select count(*) from DrugInfo where DrugName = '板蓝根颗粒' and coalesce(Manufacturer, '') = ''")), 1);
        f->close();
    }

    // Last: the lock holds for the rest of the run.
    void chainClientLock()
    {
        // The lock is applied through the registered hook and is never lifted, so every screen
        // opened afterwards shows the lock.
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(ScreenRegistry::instance().hasHook(QStringLiteral("LockMasterDataEditing")));
        ScreenRegistry::instance().callHook(QStringLiteral("LockMasterDataEditing"));
        TfrmBaseInfo* b = frmBaseInfo();
        QVERIFY(showActive(b));
        // On the base info form, the editing buttons of these pages are hidden, while customer and
        // place adds stay visible.
        for (QPushButton* btn : {b->bbtAdd, b->bbtReset, b->BitBtn2, b->Btn_P_Del, b->BitBtn1, b->BtnTypeAdd, b->btnType1Del, b->BtnKindMod,
                                 b->BtnUnitAdd, b->BtnMedDel})
            QVERIFY2(btn->isHidden(), qPrintable(btn->objectName()));
        QVERIFY(!b->btnCustAdd->isHidden());
        QVERIFY(!b->btnPlaceAdd->isHidden());
        b->close();
        TfrmDrugDict* d = frmDrugDict();
        QVERIFY(showActive(d));
        // On the drug dictionary, add, modify, delete and the two other buttons are hidden, while
        // print stays.
        for (QPushButton* btn : {d->bbtAdd, d->bbtModify, d->bbtDelete, d->BitBtn1, d->BitBtn6})
            QVERIFY(btn->isHidden());
        QVERIFY(!d->btnPrint->isHidden());
        d->close();
    }
};

QTEST_MAIN(TestMasterdataForms)
#include "test_masterdata_forms.moc"
