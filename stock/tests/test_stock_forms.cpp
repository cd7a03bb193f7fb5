// The receiving screen and the inspection window on their main paths: a receipt typed in and
// committed, the refusals of wrong input, a special drug's second inspector and a return.
#include "StockFixture.h"
#include "stock/ReceiptDraft.h"
#include "stock/StockCheck.h"
#include "stock/StockIn.h"
#include "stock/StockModel.h"

#include "Common.h"
#include "Config.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ScreenRegistry.h"
#include "Msg.h"
#include "Password.h"
#include "Relay.h"
#include "TestSupport.h"
#include "NamePicker.h"
#include "OperatorCombo.h"
#include "QueryList.h"
#include "SearchEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QListWidget>
#include <QScopeGuard>
#include <QTest>

#include <memory>

using namespace TestSupport;

namespace {

void writeIni(const QString& key, const QString& value)
{
    DrugIni ini;
    ini.write(QStringLiteral("Config"), key, value);
    ini.save();
}

void login(const QString& id, const QString& name)
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = id;
    CurrentOperator.OperName = name;
}

// Takes a drug from the list as Enter in the list does.
void takeDrug(TfrmStockIn& f, const QString& code)
{
    f.edtPY->setText(code);
    f.RunDrugSearch();
    f.TakeDrug();
}

void typeLine(TfrmStockIn& f, const QString& amount, const QString& price)
{
    f.edtStockAmount->setText(amount);
    f.edtStockPrice->setText(price);
}

// The built-in account logs in and receives one line of the drug, awaiting inspection.
bool receiveAwaitingInspection(int drugId, double amount)
{
    login(QStringLiteral("yjj"), QStringLiteral("管理员"));
    ReceiptCommit c;
    c.operId = QStringLiteral("yjj");
    c.now = QDateTime::currentDateTime();
    TStockInInfo l;
    l.drugId = drugId;
    l.amount = amount;
    l.stockPrice = 2;
    l.stockDate = l.productDate = l.validDate = QDate::currentDate();
    c.lines << l;
    return CommitReceipt(DM().db(), c).ok;
}

} // namespace

class TestStockForms : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        writeIni(QStringLiteral("mustEnterSupplyer"), QString());
        writeIni(QStringLiteral("Cabinet"), QString());
        writeIni(QStringLiteral("hyPrice"), QString());
    }

    void receiptFromTheScreen_data() { addEngineRows(); }
    void receiptFromTheScreen();
    void receiptAcrossALostConnection_data() { addEngineRows(); }
    void receiptAcrossALostConnection();
    void refusedInput();
    void keyboardPath();
    void inspectionKeyboard();
    void specialDrugNeedsSecondInspector_data() { addEngineRows(); }
    void specialDrugNeedsSecondInspector();
    void returnFromTheInspectionWindow_data() { addEngineRows(); }
    void returnFromTheInspectionWindow();
    void inspectedAtAnotherWorkstation_data() { addEngineRows(); }
    void inspectedAtAnotherWorkstation();
    void menuOpensReceiving();
    void supplierSearchByEitherCode_data() { addEngineRows(); }
    void supplierSearchByEitherCode();
    void receiptDraft();
};

// The supplier box finds by pinyin code or own code (a typed prefix, any case); an emptied
// box hides the list instead of listing every supplier.
void TestStockForms::supplierSearchByEitherCode()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    QVERIFY(addSupplier({3, QStringLiteral("百草堂"), QStringLiteral("BCT"), QStringLiteral("KD9"), 0, 0}));
    login(QStringLiteral("01"), QStringLiteral("张三"));
    Msg::Recorder rec;
    TfrmStockIn f;
    f.show();
    const auto listed = [&f] {
        QStringList out;
        if (f.EdtS->popupVisible())
            for (int i = 0; i < f.EdtS->popupList()->count(); ++i)
                out << f.EdtS->popupList()->item(i)->text();
        return out.join(QLatin1Char(','));
    };
    f.EdtS->setFocus();
    QTest::keyClicks(f.EdtS, QStringLiteral("k"));
    QCOMPARE(listed(), QStringLiteral("康达商贸,百草堂")); // KDSM by pinyin, KD9 by own code
    QTest::keyClicks(f.EdtS, QStringLiteral("d9"));
    QCOMPARE(listed(), QStringLiteral("百草堂"));
    f.EdtS->clear();
    QTest::keyClicks(f.EdtS, QStringLiteral("aa"));
    QCOMPARE(listed(), QStringLiteral("华东医药")); // d_code AAA
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(f.EdtS, Qt::Key_Backspace);
    QVERIFY(!f.EdtS->popupVisible());
}

// The draft holds the lines, their total and what is left to pay or to receive after cash.
void TestStockForms::receiptDraft()
{
    ReceiptDraft d;
    TStockInInfo a;
    a.amount = 3;
    a.stockPrice = 1.25;
    a.cabinet = QStringLiteral("药库");
    TStockInInfo b;
    b.amount = 2;
    b.stockPrice = 10;
    QVERIFY(d.add(a) && d.add(b));
    QCOMPARE(d.total(), 23.75);
    QVERIFY(d.lineWithoutPlace());
    QCOMPARE(d.balance(20).payable, 3.75);
    QCOMPARE(d.balance(20).receivable, 0.0);
    QCOMPARE(d.balance(30).receivable, 6.25);
    QCOMPARE(d.balance(23.75).payable + d.balance(23.75).receivable, 0.0);
    QVERIFY(d.move(1, 0));
    QCOMPARE(d.at(0).stockPrice, 10.0);
    QVERIFY(!d.move(0, 2) && !d.remove(2) && !d.replace(-1, a));
    QVERIFY(d.remove(0));
    QVERIFY(!d.lineWithoutPlace());
    while (!d.full())
        QVERIFY(d.add(a));
    QCOMPARE(d.count(), qsizetype(MaxReceiptLines));
    QVERIFY(!d.add(a));

    QCOMPARE(ReceiptDraft::checkQuantities(QStringLiteral("x"), QStringLiteral("1"))->field, ReceiptDraft::Field::Amount);
    QCOMPARE(ReceiptDraft::checkQuantities(QStringLiteral("1"), QStringLiteral("x"))->field, ReceiptDraft::Field::Price);
    QCOMPARE(ReceiptDraft::checkQuantities(QStringLiteral("0"), QStringLiteral("1"))->message, QStringLiteral("请输入大于0的数值！"));
    QVERIFY(!ReceiptDraft::checkQuantities(QStringLiteral("2"), QStringLiteral("0.5")));
    QVERIFY(ReceiptDraft::checkDates(QDate(2024, 5, 2), QDate(2024, 5, 1)));
    QVERIFY(!ReceiptDraft::checkDates(QDate(2024, 5, 1), QDate(2024, 5, 1)));
}

void TestStockForms::receiptFromTheScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    login(QStringLiteral("01"), QStringLiteral("张三"));
    Msg::Recorder rec;

    TfrmStockIn f;
    f.show();
    // First showing without the setting: stored as "1", unticked for this run.
    QCOMPARE(scalar(QStringLiteral("select Content from VersionInfo where Name='DirectCheck'")).toString(), QStringLiteral("1"));
    QVERIFY(!f.CB_Check->isChecked());
    QCOMPARE(f.BtnStockIn->text(), QStringLiteral("购进"));
    QVERIFY(f.row5->isHidden());
    f.CB_Check->click();
    QVERIFY(f.CB_Check->isChecked());
    QVERIFY(!f.row5->isHidden());
    QCOMPARE(f.BtnStockIn->text(), QStringLiteral("入库"));
    QCOMPARE(f.CBCabinet->count(), 2);

    f.EdtS->setPicked(1, QStringLiteral("华东医药"));
    f.SupplierPicked();
    QCOMPARE(f.edtPaid->text(), QStringLiteral("100.00"));

    // Line 1: 布洛芬 (shelf life 1 month), never received: prices proposed as 0.00.
    takeDrug(f, QStringLiteral("blf"));
    QCOMPARE(f.takenDrugId(), 2);
    QCOMPARE(f.edtName->text(), QStringLiteral("布洛芬"));
    QCOMPARE(f.edtStockPrice->text(), QStringLiteral("0.00"));
    QCOMPARE(f.edtSalePrice->text(), QStringLiteral("0.00"));
    f.ProduceDate->setDate(QDate(2008, 1, 31));
    QCOMPARE(f.edtSCPH->text(), QStringLiteral("080131"));
    f.ProduceDateEnter();
    QCOMPARE(f.DTPValidTime->date(), QDate(2008, 2, 29));
    typeLine(f, QStringLiteral("10"), QStringLiteral("2.5"));
    f.edtSalePrice->setText(QStringLiteral("4"));
    f.CBCabinet->setCurrentIndex(f.CBCabinet->findText(QStringLiteral("柜台")));
    f.BtnOkClick();
    QCOMPARE(f.pendingLines().size(), 1);
    QVERIFY(!f.EdtS->isEnabled());
    QVERIFY(!f.CB_Check->isEnabled());
    QCOMPARE(f.edtPaidTotal->text(), QStringLiteral("25.00"));
    QCOMPARE(f.takenDrugId(), 0);

    // Line 2: 阿莫西林, imported report box stays hidden for a domestic drug.
    takeDrug(f, QStringLiteral("AMXL"));
    QVERIFY(f.edt_Book->isHidden());
    typeLine(f, QStringLiteral("3"), QStringLiteral("1.2"));
    f.edtSalePrice->setText(QStringLiteral("2"));
    f.CBCabinet->setCurrentIndex(f.CBCabinet->findText(QStringLiteral("药库")));
    f.BtnOkClick();
    QCOMPARE(f.pendingLines().size(), 2);
    QCOMPARE(f.wwStringGrid->rowCount(), 2); // the lines, no empty row
    QCOMPARE(f.edtCount->text(), QStringLiteral("2"));

    // With direct inspection a line without a place cannot be committed; deleting it helps.
    takeDrug(f, QStringLiteral("MF"));
    QCOMPARE(f.CBCabinet->currentIndex(), -1);
    typeLine(f, QStringLiteral("1"), QStringLiteral("1"));
    f.BtnOkClick();
    QCOMPARE(f.pendingLines().size(), 3);
    f.CBCabinet->setCurrentIndex(0);
    rec.clear();
    f.BtnStockInClick();
    QCOMPARE(rec.last(), QStringLiteral("仓库不能为空！请重新入库！"));
    f.ChooseLine(2);
    QCOMPARE(f.edtName->text(), QStringLiteral("吗啡"));
    f.btnDeleteClick();
    QCOMPARE(f.pendingLines().size(), 2);
    QCOMPARE(f.edtPaidTotal->text(), QStringLiteral("28.60"));
    f.CBCabinet->setCurrentIndex(0); // loading the placeless line had emptied the place box

    // Dragging line 2 to the top makes it line 001.
    f.MoveLine(1, 0);
    QCOMPARE(f.wwStringGrid->item(0, 2)->text(), QStringLiteral("阿莫西林"));
    QCOMPARE(f.wwStringGrid->item(0, 8)->text(), QStringLiteral("张三"));

    f.edtCash->setText(QStringLiteral("10"));
    QTest::keyClick(f.edtCash, Qt::Key_Return);
    QCOMPARE(f.edtPaidTemp->text(), QStringLiteral("18.60"));

    // The commit asks first; a cancel writes nothing.
    rec.answer(QMessageBox::Cancel);
    f.BtnStockInClick();
    QCOMPARE(rec.last(), QStringLiteral("本次进货总金额：28.60, 现金支付10, 本期应付18.60"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from StockInfo")).toInt(), 0);

    // A failure writes nothing and keeps the pending lines for another try.
    QVERIFY(exec(QStringLiteral("alter table SupplyerDetail rename to SupplyerDetailAway")));
    rec.clear();
    f.BtnStockInClick();
    QCOMPARE(rec.last(), QString::fromUtf8(DbErrorText));
    QCOMPARE(f.pendingLines().size(), 2);
    QCOMPARE(scalar(QStringLiteral("select count(*) from StockInfo")).toInt(), 0);
    QVERIFY(exec(QStringLiteral("alter table SupplyerDetailAway rename to SupplyerDetail")));

    rec.clear();
    f.BtnStockInClick();
    QCOMPARE(rec.records.size(), size_t(1)); // the question only
    QVERIFY(f.pendingLines().isEmpty());
    QVERIFY(f.EdtS->isEnabled());
    QVERIFY(f.EdtS->text().isEmpty());
    QCOMPARE(f.wwStringGrid->rowCount(), 0);

    QSqlQuery q(DM().db());
    QVERIFY(q.exec(QStringLiteral("select ST.Stock_Index,ST.Drug_ID,ST.Conclusion,S.Cabinet,S.StockAmount,S.OutPrice,S.OutPrice1,S.IsActive,ST.ValidTime"
                                  " from StockInfo ST join StorageInfo S on S.Stock_Index=ST.Stock_Index order by ST.Stock_Index")));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toString().endsWith(QLatin1String("001")));
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(3).toString(), QStringLiteral("药库"));
    QCOMPARE(q.value(6).toDouble(), 0.0); // an empty member price counts as 0
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toInt(), 2);
    QCOMPARE(q.value(2).toString(), QStringLiteral("合格"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("柜台"));
    QCOMPARE(q.value(4).toDouble(), 10.0);
    QCOMPARE(q.value(5).toDouble(), 4.0);
    QCOMPARE(q.value(7).toInt(), 1);
    QCOMPARE(q.value(8).toString(), QStringLiteral("200802"));
    QVERIFY(!q.next());
    // Supplier 1 was owed 100: 100 + 28.60 - 10.
    QCOMPARE(scalar(QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=1")).toDouble(), 118.6);

    // Taking 布洛芬 again proposes the prices and place of its newest storage row.
    takeDrug(f, QStringLiteral("BLF"));
    QCOMPARE(f.edtStockPrice->text(), QStringLiteral("2.5000"));
    QCOMPARE(f.edtSalePrice->text(), QStringLiteral("4.0000"));
    QCOMPARE(f.CBCabinet->currentText(), QStringLiteral("柜台"));
}

// The connection goes while a receipt is written. Cut before its commit (PostgreSQL: the reply
// to its first line never comes; SQLite: the shared file gone), or with the server already
// away when 入库 is pressed: after the question, one message that nothing was saved, the lines
// kept; done again, stored once. PostgreSQL, the reply to its COMMIT lost after the server
// stored it (a relay drops it): found stored, the screen goes on as after it; with the server
// away as the reply is lost, its first key is named as not known to be stored, and the next
// receipt finds it stored and refuses to store it twice.
void TestStockForms::receiptAcrossALostConnection()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    const bool server = currentEngine() == Engine::PostgreSQL;
    std::unique_ptr<Relay> relay;
    if (server) {
        relay = std::make_unique<Relay>(DM().params());
        QVERIFY(relay->listening());
        QVERIFY(DM().connect(relay->params()));
    }
    const QString file = DM().params().sqlitePath;
    auto back = qScopeGuard([&] {
        if (!server && !QFile::exists(file))
            QFile::rename(file + QStringLiteral(".away"), file);
    });
    login(QStringLiteral("01"), QStringLiteral("张三"));
    Msg::Recorder rec;
    TfrmStockIn f;
    f.show();
    const auto typeReceipt = [&] {
        f.EdtS->setPicked(1, QStringLiteral("华东医药"));
        f.SupplierPicked();
        takeDrug(f, QStringLiteral("blf"));
        typeLine(f, QStringLiteral("10"), QStringLiteral("1.5"));
        f.BtnOkClick();
        f.edtCash->setText(QStringLiteral("0"));
        QCOMPARE(f.pendingLines().size(), 1);
    };
    const auto receipts = [] { return count(QStringLiteral("select count(*) from StockInfo")); };
    const auto owed = [] { return count(QStringLiteral("select count(*) from SupplyerDetail")); };
    const QString question = QStringLiteral("本次进货总金额：15.00, 现金支付0, 本期应付15.00");

    typeReceipt();
    if (server)
        relay->dropReplyTo("insert into StockInfo", Relay::Match::Anywhere);
    else
        QVERIFY(QFile::rename(file, file + QStringLiteral(".away")));
    rec.clear();
    f.BtnStockInClick();
    QTest::qWait(0);
    QCOMPARE(rec.texts(), (QStringList{question, QString::fromUtf8(server ? DbRestoredUnsavedText : DbCutUnsavedText)}));
    QCOMPARE(f.pendingLines().size(), 1);
    if (!server) {
        QVERIFY(QFile::rename(file + QStringLiteral(".away"), file));
        DM().restoreForInput();
    }
    QCOMPARE(receipts(), 0);
    rec.clear();
    f.BtnStockInClick();
    QTest::qWait(0);
    QCOMPARE(rec.texts(), QStringList{question});
    QVERIFY(f.pendingLines().isEmpty());
    QCOMPARE(receipts(), 1);
    QCOMPARE(owed(), 1);
    if (!server)
        return;

    // The server away when 入库 is pressed: the sale's kind of refusal, after the question.
    typeReceipt();
    relay->setRefusing(true);
    relay->closeAll();
    QTest::qWait(100);
    rec.clear();
    f.BtnStockInClick();
    QTest::qWait(0);
    QCOMPARE(rec.texts(), (QStringList{question, QString::fromUtf8(DbCutUnsavedText)}));
    relay->setRefusing(false);
    DM().restoreForInput();
    QCOMPARE(receipts(), 1);

    // The reply to its COMMIT lost: found stored, nothing more said than the restore.
    rec.clear();
    relay->dropReplyTo("COMMIT");
    f.BtnStockInClick();
    QVERIFY(f.pendingLines().isEmpty());
    QCOMPARE(receipts(), 2); // the next statement opens the connection again
    QCOMPARE(owed(), 2);
    QTRY_COMPARE(rec.texts(), (QStringList{question, QString::fromUtf8(DbRestoredText)}));

    // Lost with the server away: named, kept, then found stored and not stored again.
    typeReceipt();
    relay->setRefusing(true);
    relay->dropReplyTo("COMMIT");
    rec.clear();
    f.BtnStockInClick();
    QTest::qWait(0);
    QCOMPARE(rec.texts().size(), 2);
    QVERIFY(rec.texts().at(1).startsWith(QStringLiteral("与数据库的连接已中断,无法确认这次入库")));
    QCOMPARE(f.pendingLines().size(), 1);
    relay->setRefusing(false);
    rec.clear();
    f.BtnStockInClick();
    QTest::qWait(0);
    QCOMPARE(rec.texts().size(), 1);
    QVERIFY(rec.texts().at(0).endsWith(QStringLiteral("的这次入库已经保存,不再重复保存。")));
    QVERIFY(f.pendingLines().isEmpty());
    QCOMPARE(receipts(), 3);
    QCOMPARE(owed(), 3);
}

void TestStockForms::refusedInput()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(StockFixture::seed());
    login(QStringLiteral("01"), QStringLiteral("张三"));
    Msg::Recorder rec;
    TfrmStockIn f;
    f.show();

    // A code typed without taking a drug from the list.
    f.edtPY->setText(QStringLiteral("BLF"));
    typeLine(f, QStringLiteral("1"), QStringLiteral("1"));
    f.BtnOkClick();
    QCOMPARE(rec.last(), QStringLiteral("请从药品列表中选择药品！"));
    QVERIFY(f.pendingLines().isEmpty());

    struct { const char* amount; const char* price; const char* message; } cases[] = {
        {"abc", "1", "输入有误,请检查!"},
        {"1", "1.2.3", "输入有误,请检查!"},
        {"0", "1", "请输入大于0的数值！"},
        {"-2", "1", "请输入大于0的数值！"},
        {"", "1", "请填写完整信息！"},
    };
    for (const auto& c : cases) {
        takeDrug(f, QStringLiteral("BLF"));
        typeLine(f, QString::fromLatin1(c.amount), QString::fromLatin1(c.price));
        rec.clear();
        f.BtnOkClick();
        QCOMPARE(rec.last(), QString::fromUtf8(c.message));
        QVERIFY(f.pendingLines().isEmpty());
    }

    // A supplier name typed but not taken from the list is no account holder.
    takeDrug(f, QStringLiteral("BLF"));
    typeLine(f, QStringLiteral("1"), QStringLiteral("1"));
    f.EdtS->setText(QStringLiteral("华东医药"));
    rec.clear();
    f.BtnOkClick();
    QCOMPARE(rec.last(), QStringLiteral("请从供应商列表中选择供应商！"));
    QVERIFY(f.pendingLines().isEmpty());
    f.BtnStockInClick();
    QCOMPARE(rec.last(), QStringLiteral("请从供应商列表中选择供应商！"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from SupplyerDetail")).toInt(), 0);

    // A supplier is required by the setting.
    f.EdtS->clearPicked();
    writeIni(QStringLiteral("mustEnterSupplyer"), QStringLiteral("1"));
    rec.clear();
    f.BtnOkClick();
    QCOMPARE(rec.last(), QStringLiteral("请输入供应商"));
    // "0" warns; answering No goes on without a supplier.
    writeIni(QStringLiteral("mustEnterSupplyer"), QStringLiteral("0"));
    rec.clear();
    rec.answer(QMessageBox::No);
    f.BtnOkClick();
    QCOMPARE(rec.records.front().text, QStringLiteral("警告!供应商为空,请填写供应商"));
    QCOMPARE(f.pendingLines().size(), 1);

    // A non-numeric cash amount commits nothing.
    f.edtCash->setText(QStringLiteral("x"));
    rec.clear();
    f.BtnStockInClick();
    QCOMPARE(rec.last(), QString::fromUtf8(BadInputText));
    QCOMPARE(scalar(QStringLiteral("select count(*) from StockInfo")).toInt(), 0);
}

void TestStockForms::keyboardPath()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(StockFixture::seed());
    QVERIFY(exec(QStringLiteral("insert into VersionInfo (Name,Content) values ('DirectCheck','0')")));
    writeIni(QStringLiteral("Cabinet"), QStringLiteral("1"));
    login(QStringLiteral("01"), QStringLiteral("张三"));
    Msg::Recorder rec;
    TfrmStockIn f;
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // Store rooms and counters held apart: receiving offers the store rooms only.
    QCOMPARE(f.CBCabinet->count(), 1);
    QVERIFY(!f.CB_Check->isChecked());

    // A code no drug has: Enter in the empty list says so and goes back to the code.
    f.edtPY->setFocus();
    QTest::keyClicks(f.edtPY, QStringLiteral("zzq"));
    QVERIFY(f.wwDBGrid1->isEmpty());
    QTest::keyClick(f.edtPY, Qt::Key_Return);
    QTest::keyClick(f.wwDBGrid1, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("药品字典中无该项药,请先添加!"));
    QVERIFY(f.edtPY->hasFocus());
    QVERIFY(f.edtName->text().isEmpty());
    f.edtPY->clear();

    // Code, Enter to the list, Enter takes the drug.
    f.edtPY->setFocus();
    QTest::keyClicks(f.edtPY, QStringLiteral("blf"));
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 1);
    QTest::keyClick(f.edtPY, Qt::Key_Return);
    QVERIFY(f.wwDBGrid1->hasFocus());
    QTest::keyClick(f.wwDBGrid1, Qt::Key_Return);
    QCOMPARE(f.edtName->text(), QStringLiteral("布洛芬"));
    QVERIFY(f.DTP_StockDate->hasFocus());
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(f.edtStockAmount->hasFocus());
    f.edtStockAmount->setText(QStringLiteral("abc"));
    QTest::keyClick(f.edtStockAmount, Qt::Key_Return);
    QCOMPARE(rec.last(), QString::fromUtf8(BadInputText));
    QVERIFY(f.edtStockAmount->hasFocus());
    f.edtStockAmount->setText(QStringLiteral("5"));
    QTest::keyClick(f.edtStockAmount, Qt::Key_Return);
    QVERIFY(f.edtStockPrice->hasFocus());
    f.edtStockPrice->setText(QStringLiteral("2"));
    QTest::keyClick(f.edtStockPrice, Qt::Key_Return);
    // Without direct inspection the path goes straight to "确定", member prices set to 0.
    QVERIFY(f.BtnOk->hasFocus());
    QCOMPARE(f.edtSumAmount->text(), QStringLiteral("10.00"));
    QCOMPARE(f.edtPFPrice->text(), QStringLiteral("0"));
    QTest::keyClick(f.BtnOk, Qt::Key_Return);
    QCOMPARE(f.pendingLines().size(), 1);
    QVERIFY(f.edtPY->hasFocus());
    // Enter in the empty code box goes to the cash box, then to the commit button.
    QTest::keyClick(f.edtPY, Qt::Key_Return);
    QVERIFY(f.edtCash->hasFocus());
    QTest::keyClick(f.edtCash, Qt::Key_Return);
    QVERIFY(f.BtnStockIn->hasFocus());
    QTest::keyClick(f.BtnStockIn, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("本次进货总金额：10.00, 现金支付0.00, 本期应付10.00"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from StockInfo where Conclusion is null")).toInt(), 1);
}

// One place held: inspection keeps it chosen through every reset; a taken row puts the
// cursor in the first entry box; Enter stops on an empty place with its message.
void TestStockForms::inspectionKeyboard()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(StockFixture::seed());
    QVERIFY(receiveAwaitingInspection(1, 2));

    Msg::Recorder rec;
    Tfrm_StockCheck w;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.CBCabinet->count(), 1);
    QCOMPARE(w.CBCabinet->currentIndex(), 0);
    w.wwDBGrid1->setFocus();
    w.ChooseLine(0);
    QVERIFY(w.edtSalePrice->hasFocus());
    w.CancelClick();
    QCOMPARE(w.CBCabinet->currentIndex(), 0);

    w.CBCabinet->setCurrentIndex(-1);
    w.CBCabinet->setFocus();
    QTest::keyClick(w.CBCabinet, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("仓库不能为空，请选择仓库！"));
    QVERIFY(w.CBCabinet->hasFocus());
}

void TestStockForms::specialDrugNeedsSecondInspector()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    // Operator 01 in service with password pw1; 02 has left service (same password).
    const QString hash = HashPassword(QStringLiteral("pw1"));
    QVERIFY(addOperator(QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("是"), hash));
    QVERIFY(addOperator(QStringLiteral("02"), QStringLiteral("李四"), QStringLiteral("否"), hash));
    // Received by the built-in account, awaiting inspection.
    QVERIFY(receiveAwaitingInspection(3, 3.333));

    Msg::Recorder rec;
    Tfrm_StockCheck w;
    w.show();
    QCOMPARE(w.wwDBGrid1->rowCountAll(), 1);
    QCOMPARE(w.CB_Manager->count(), 2);
    w.ChooseLine(0);
    QCOMPARE(w.edtName->text(), QStringLiteral("吗啡"));
    QCOMPARE(w.edtStockAmount->text(), QStringLiteral("3.33"));
    QVERIFY(w.CB_Manager->isEnabled());
    QVERIFY(!w.Btn_Return->isEnabled()); // no supplier
    w.edtSalePrice->setText(QStringLiteral("6"));
    w.EdtSalePrice1->setText(QStringLiteral("5.5"));
    w.CBCabinet->setCurrentIndex(0);

    w.BtnOkClick();
    QCOMPARE(rec.last(), QStringLiteral("请选择第二验收人。"));
    struct { const char* oper; const char* password; } refused[] = {{"01", "wrong"}, {"01", ""}, {"02", "pw1"}};
    for (const auto& r : refused) {
        QVERIFY(w.CB_Manager->setCurrentOperId(QString::fromLatin1(r.oper)));
        w.edtMPsw->setText(QString::fromLatin1(r.password));
        rec.clear();
        w.BtnOkClick();
        QCOMPARE(rec.last(), w.CB_Manager->currentText() + QStringLiteral("经理密码错误！"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from StorageInfo")).toInt(), 0);
    }
    QVERIFY(w.CB_Manager->setCurrentOperId(QStringLiteral("01")));
    QCOMPARE(w.CB_Manager->currentText(), QStringLiteral("01.张三"));
    w.edtMPsw->setText(QStringLiteral("pw1"));
    rec.clear();
    w.BtnOkClick();
    QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
    QCOMPARE(scalar(QStringLiteral("select Oper_ID2 from StockInfo")).toString(), QStringLiteral("01"));
    QCOMPARE(scalar(QStringLiteral("select StockAmount from StorageInfo")).toDouble(), 3.333);
    QVERIFY(w.chosenStockIndex().isEmpty());
    QVERIFY(w.wwDBGrid1->isEmpty());
}

void TestStockForms::returnFromTheInspectionWindow()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    login(QStringLiteral("01"), QStringLiteral("张三"));
    ReceiptCommit c;
    c.operId = QStringLiteral("01");
    c.supplier = ReceiptSupplier{2, QStringLiteral("康达商贸")};
    c.now = QDateTime::currentDateTime();
    TStockInInfo l;
    l.drugId = 1;
    l.amount = 10;
    l.stockPrice = 2.5;
    l.stockDate = l.productDate = l.validDate = QDate::currentDate();
    c.lines << l;
    QVERIFY(CommitReceipt(DM().db(), c).ok);
    // Receipt of 25 against the 30 supplier 2 owed: 5 left.
    QCOMPARE(scalar(QStringLiteral("select Receive from SupplyerInfo where Supplyer_ID=2")).toDouble(), 5.0);

    Msg::Recorder rec;
    Tfrm_StockCheck w;
    w.show();
    w.ChooseLine(0);
    QCOMPARE(w.EdtS->text(), QStringLiteral("康达商贸"));
    QVERIFY(w.Btn_Return->isEnabled());
    QCOMPARE(w.Edt_ReturnCash->text(), QStringLiteral("25.00"));
    w.CBConclusion->setCurrentIndex(w.CBConclusion->findText(QStringLiteral("不合格")));
    w.CBConclusionChange();
    QVERIFY(!w.GB_ReturnInfo->isHidden());
    QVERIFY(!w.BtnOk->isEnabled());
    w.Edt_Discount->setText(QStringLiteral("80"));
    QCOMPARE(w.Edt_ReturnCash->text(), QStringLiteral("20.00"));
    w.Edt_Accept1->setText(QStringLiteral("5"));
    w.Btn_ReturnClick();
    QCOMPARE(rec.last(), QStringLiteral("本期退货总金额:20\n现金支付:5\n本期应收:15"));
    QCOMPARE(scalar(QStringLiteral("select AmountTotal from SupplyerDetail where Discount=80")).toDouble(), -20.0);
    QCOMPARE(scalar(QStringLiteral("select Receive from SupplyerInfo where Supplyer_ID=2")).toDouble(), 20.0);
    QVERIFY(w.GB_ReturnInfo->isHidden());
    // The line still awaits inspection.
    QCOMPARE(w.wwDBGrid1->rowCountAll(), 1);
    QVERIFY(scalar(QStringLiteral("select Conclusion from StockInfo")).isNull());
}

// A line accepted elsewhere after it was chosen here: said so, nothing written twice, and the
// list shows what still awaits inspection; the supplier box filters the list.
void TestStockForms::inspectedAtAnotherWorkstation()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    login(QStringLiteral("01"), QStringLiteral("张三"));
    for (int supplier : {1, 2}) {
        ReceiptCommit c;
        c.operId = QStringLiteral("01");
        c.supplier = ReceiptSupplier{supplier, supplier == 1 ? QStringLiteral("华东医药") : QStringLiteral("康达商贸")};
        c.now = QDateTime::currentDateTime().addSecs(supplier);
        TStockInInfo l;
        l.drugId = supplier;
        l.amount = 10;
        l.stockPrice = 2.5;
        l.stockDate = l.productDate = l.validDate = QDate::currentDate();
        c.lines << l;
        QVERIFY(CommitReceipt(DM().db(), c).ok);
    }
    Msg::Recorder rec;
    Tfrm_StockCheck w;
    w.show();
    QCOMPARE(w.wwDBGrid1->rowCountAll(), 2);
    w.edtSupplyer->setPicked(2, QStringLiteral("康达商贸"));
    emit w.edtSupplyer->picked(2, QStringLiteral("康达商贸"));
    QCOMPARE(w.wwDBGrid1->rowCountAll(), 1);
    QCOMPARE(w.wwDBGrid1->valueAt(0, QStringLiteral("Name")).toString(), QStringLiteral("康达商贸"));
    w.edtSupplyer->clearPicked();
    w.RunList();
    QCOMPARE(w.wwDBGrid1->rowCountAll(), 2);

    w.ChooseLine(0);
    const QString chosen = w.chosenStockIndex();
    QVERIFY(exec(QStringLiteral("update StockInfo set Conclusion='合格' where Stock_Index='%1'").arg(chosen)));
    w.edtSalePrice->setText(QStringLiteral("6"));
    w.EdtSalePrice1->setText(QStringLiteral("5.5"));
    w.CBCabinet->setCurrentIndex(0);
    rec.clear();
    w.BtnOkClick();
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("该药品已被其他人验收,列表已刷新!")});
    QCOMPARE(scalar(QStringLiteral("select count(*) from StorageInfo")).toInt(), 0);
    QCOMPARE(w.wwDBGrid1->rowCountAll(), 1);
    QVERIFY(w.wwDBGrid1->valueAt(0, QStringLiteral("Stock_Index")).toString() != chosen);
    QVERIFY(w.chosenStockIndex().isEmpty());
}

void TestStockForms::menuOpensReceiving()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(StockFixture::seed());
    QVERIFY(exec(QStringLiteral("insert into VersionInfo (Name,Content) values ('DirectCheck','1')")));
    register_stock_screens();
    login(QStringLiteral("01"), QStringLiteral("张三"));
    CurrentOperator.A[2] = true; // 药品入库
    Msg::Recorder rec;
    TfrmMain main;
    main.setItemEnabled(QStringLiteral("N301"), true);
    main.show();
    main.item(QStringLiteral("N301"))->trigger();
    QWidget* w = main.visibleScreen(QStringLiteral("TfrmStockIn"));
    QVERIFY(w);
    QCOMPARE(w, static_cast<QWidget*>(frmStockIn()));
    QCOMPARE(w->parentWidget(), static_cast<QWidget*>(main.clientPanel()));
    // Its showing ran: the store inspects on entry, the operator's places are offered.
    QVERIFY(frmStockIn()->CB_Check->isChecked());
    QCOMPARE(frmStockIn()->CBCabinet->count(), 2);
    // "验收" opens the inspection window on its own.
    frmStockIn()->BitBtn1->click();
    QVERIFY(frm_StockCheck()->isVisible());
    QVERIFY(frm_StockCheck()->isWindow());
    QCOMPARE(frm_StockCheck()->parentWidget(), static_cast<QWidget*>(&main));
    QCOMPARE(frm_StockCheck()->windowTitle(), QStringLiteral("入库验收"));
    frm_StockCheck()->close();
    QVERIFY(rec.records.empty());
}

QTEST_MAIN(TestStockForms)
#include "test_stock_forms.moc"
