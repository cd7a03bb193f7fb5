// Settlement: the sale transaction (ticket, stock, sale lines, open lines, customer account),
// the two settlement dialogs on the sale session, and the receipts (raw bytes against golden
// files, the system-printer receipt as a PDF).
#include "Common.h"
#include "Config.h"
#include "DataModule.h"
#include "Gbk.h"
#include "Money.h"
#include "Msg.h"
#include "Relay.h"
#include "TestSupport.h"
#include "app/shell/ScreenRegistry.h"

#include "sales/Charge.h"
#include "sales/Charge1.h"
#include "sales/CustomerDisplay.h"
#include "sales/PrntInfo.h"
#include "sales/Receipt.h"
#include "sales/SaleData.h"
#include "sales/SaleSession.h"
#include "sales/Settle.h"
#include "sales/SettleData.h"
#include "sales/SettlementHandler.h"
#include "sales/SettlementForms.h"
#include "stock/StockCheckData.h"
#include "stock/StockInData.h"
#include "stock/StockModel.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <latch>
#include <limits>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace TestSupport;

namespace {

const QDateTime Noon(QDate(2024, 3, 15), QTime(12, 0, 0));

// Drugs: 1 and 2 whole packs, 3 sold in opened packs (part 1), 4 a herbal compound of 5 and 6.
// Storage rows: 1 drug 1 at the counter (10), 2 drug 2 (5), 3 drug 3 (3), 5 and 6 two
// batches of drug 5, 7 drug 6, 8 drug 1 in the store room (20). Opened pack 1 of drug 3 (50
// tablets). Operators 01 and 02; customers 1 (owes 50, credit 100, discount 90) and 2.
bool seed()
{
    const QString counter = QStringLiteral("柜台"), cabinet = QStringLiteral("药柜"), store = QStringLiteral("药库");
    const auto drug = [](int id, const char* name, const char* spec, const char* unit, const char* maker, int herbal) {
        DrugSeed d;
        d.id = id;
        d.name = QString::fromUtf8(name);
        d.spec = QString::fromUtf8(spec);
        d.unit = QString::fromUtf8(unit);
        d.maker = maker ? QVariant(QString::fromUtf8(maker)) : QVariant();
        d.kind = QVariant();
        d.herbal = herbal;
        return addDrug(d);
    };
    const auto batch = [](const char* index, int drug, double price, const char* productNo) {
        BatchSeed b;
        b.stockIndex = QString::fromLatin1(index);
        b.drugId = drug;
        b.inPrice = price;
        b.productNo = QString::fromLatin1(productNo);
        b.validTime = QStringLiteral("202612");
        b.amount = QVariant();
        return addBatch(b);
    };
    const auto storage = [](int autoIndex, const char* index, const QString& place, double amount, double out, double out1) {
        Prices p = retail(out);
        p.p1 = out1;
        return addStorage(StorageSeed{QString::fromLatin1(index), place, amount, p, 1, autoIndex}) == autoIndex;
    };
    const auto customer = [](int id, const char* name, const char* card, double receive, double credit, double discount) {
        CustomerSeed c;
        c.id = id;
        c.name = QString::fromUtf8(name);
        c.card = QString::fromLatin1(card);
        c.receive = receive;
        c.pay = 0;
        c.credit = credit;
        c.discount = discount;
        return addCustomer(c);
    };
    return addOperator(QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("1"))
           && addOperator(QStringLiteral("02"), QStringLiteral("李四"), QStringLiteral("1"))
           && drug(1, "阿莫西林胶囊", "0.25g*24粒", "盒", "华北制药", 0)
           && drug(2, "维生素C含片(长效型)加强版装", "100片/瓶", "瓶", "养生堂", 0)
           && drug(3, "布洛芬缓释胶囊", "0.3g*20粒", "盒", "中美史克", 0)
           && drug(4, "银翘散", "付", "付", nullptr, 1)
           && drug(5, "金银花", "g", "克", nullptr, 0)
           && drug(6, "连翘", "g", "克", nullptr, 0)
           && addDrugPart(1, 3, QStringLiteral("布洛芬(拆零)"), QStringLiteral("粒"), 20, QStringLiteral("粒"))
           && batch("20240101080000001", 1, 8, "B0101") && batch("20240101080000002", 2, 5, "B0201")
           && batch("20240101080000003", 3, 10, "B0301") && batch("20240101080000005", 5, 0.1, "H0501")
           && batch("20240101080000006", 5, 0.1, "H0502") && batch("20240101080000007", 6, 0.2, "H0601")
           && storage(1, "20240101080000001", counter, 10, 12.5, 11) && storage(2, "20240101080000002", counter, 5, 8.8, 8)
           && storage(3, "20240101080000003", counter, 3, 15, 14) && storage(5, "20240101080000005", cabinet, 100, 0.3, 0.3)
           && storage(6, "20240101080000006", cabinet, 100, 0.3, 0.3) && storage(7, "20240101080000007", cabinet, 100, 0.5, 0.5)
           && storage(8, "20240101080000001", store, 20, 12.5, 11)
           && addPartStorage(QStringLiteral("20240101080000003"), counter, 50, 0.5, 1, 1) == 1
           && customer(1, "王大妈", "C001", 50, 100, 90) && customer(2, "李先生", "C002", 0, 1000, 100);
}

struct Line {
    int storage;
    int drug;
    double amount;
    double price;
    bool part = false;
    const char* oper = "01";
    double listPrice = 0; // 0: the price
};

bool addLine(const QSqlDatabase& db, const Line& l)
{
    OpenLineSeed o;
    o.storageIndex = l.storage;
    o.drugId = l.drug;
    o.operId = QString::fromLatin1(l.oper);
    o.salerId = o.operId;
    o.place = QStringLiteral("柜台");
    o.maker = QStringLiteral("厂家");
    o.productNo = QStringLiteral("B%1").arg(l.drug);
    o.amount = l.amount;
    o.inPrice = l.price / 2;
    o.price = l.price;
    o.price1 = l.listPrice > 0 ? l.listPrice : l.price;
    o.saleTime = QDateTime(QDate::currentDate(), QTime(0, 0));
    o.isPart = l.part ? 1 : 0;
    return addOpenLine(db, o);
}

bool addLine(const Line& l)
{
    return addLine(DM().db(), l);
}

double num(const QString& sql)
{
    return scalar(sql).toDouble();
}

// The allocation the herbal page stores with a line of the compound (drug 4): 6 g of drug 5
// over its two batches, 10 g of drug 6.
bool allocateHerbalLine()
{
    const int line = scalar(QStringLiteral("select max(AutoIndex) from SaleTemp")).toInt();
    for (const auto& [row, drug, amount] : {std::tuple{5, 5, 4.0}, std::tuple{6, 5, 2.0}, std::tuple{7, 6, 10.0}})
        if (!exec(QStringLiteral("insert into SaleTempHerbal (Line_Index,Storage_Index,Drug_ID,Amount,InPrice,OutPrice) values (%1,%2,%3,%4,0.1,0.3)")
                      .arg(line)
                      .arg(row)
                      .arg(drug)
                      .arg(amount)))
            return false;
    return true;
}

SettleRequest walkIn(double cash)
{
    SettleRequest r;
    r.kind = SettleKind::WalkIn;
    r.operId = QStringLiteral("01");
    r.cash = cash;
    r.now = Noon;
    r.storeName = QStringLiteral("康宁大药房");
    return r;
}

SettleRequest named(int customer, double cash, double change, double discount)
{
    SettleRequest r = walkIn(cash);
    r.kind = SettleKind::NamedCustomer;
    r.customerId = customer;
    r.change = change;
    r.discount = discount;
    return r;
}

// A fixed print record for the layouts: long Chinese names, a spec cut in the middle of a
// character, two decimals everywhere.
TPrntInfo sampleRecord()
{
    TPrntInfo p;
    p.StoreName = QStringLiteral("康宁大药房");
    p.CustomerText = QStringLiteral("C001");
    p.SalerName = QStringLiteral("张三");
    p.Due = 1212.93f;
    p.Cash = 1300;
    p.Change = 87.07f;
    auto add = [&p](const char* name, const char* spec, const char* unit, const char* batch, float price, float qty) {
        TPrntDrugDetail d;
        d.DrugName = QString::fromUtf8(name);
        d.DrugSpec = PrintDrugSpec(QString::fromUtf8(spec));
        d.DrugUnit = QString::fromUtf8(unit);
        d.ProductNo = QString::fromUtf8(batch);
        d.Price = price;
        d.Amount = qty;
        d.Sum = price * qty;
        p.Lines.push_back(d);
    };
    add("阿莫西林胶囊", "0.25g*24粒", "盒", "B0101", 12.5f, 2);
    add("维生素C含片(长效型)加强版装", "100片/瓶装", "瓶", "B0201-2024XX", 8.8f, 1);
    add("布洛芬(拆零)", "粒", "粒", "B0301", 1, 3);
    add("银翘散", "付", "付", "", 10.75f, 1.5f);
    add("人血白蛋白注射液", "10g/50ml", "瓶", "P2023110", 580, 2);
    return p;
}

ReceiptFooter sampleFooter()
{
    return {QStringLiteral("0571-88886666"), QStringLiteral("杭州市西湖区文三路100号"), QStringLiteral("谢谢惠顾,请保留小票")};
}

QString goldenPath(const QString& name)
{
    QString root = qEnvironmentVariable("KELVARO_SOURCE_DIR");
    if (root.isEmpty())
        root = QStringLiteral(KELVARO_TEST_SOURCE_ROOT);
    return root + QStringLiteral("/sales/tests/golden/") + name;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeIni(const QString& section, const QString& key, const QString& value)
{
    DrugIni ini;
    ini.write(section, key, value);
    ini.save();
}

// Delivery-note keys of a working site.
void writeDeliveryNoteKeys()
{
    writeIni(QStringLiteral("InVoice"), QStringLiteral("Top"), QStringLiteral("200"));
    writeIni(QStringLiteral("InVoice"), QStringLiteral("bTop"), QStringLiteral("700"));
    writeIni(QStringLiteral("InVoice"), QStringLiteral("PageLeft"), QStringLiteral("900"));
    writeIni(QStringLiteral("InVoice"), QStringLiteral("PosNo"), QStringLiteral("300"));
}

// An empty file the raw receipts are "printed" to.
QString rawPortFile()
{
    const QString path = tempDir() + QStringLiteral("/pos58.out");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    return path;
}

// Creates a trigger that makes every insert into the table fail.
bool failInserts(const QString& table)
{
    if (DM().dialect().isPostgres())
        return exec(QStringLiteral("create function kt_fail() returns trigger as $$ begin raise exception 'injected'; end $$ language plpgsql"))
               && exec(QStringLiteral("create trigger kt_fail before insert on %1 for each row execute function kt_fail()").arg(table));
    return exec(QStringLiteral("create trigger kt_fail before insert on %1 begin select raise(abort,'injected'); end").arg(table));
}

// Runs the settlement handler with a scripted dialog.
template <typename Dialog>
int runDialog(Msg::Recorder& rec, const std::function<void(Dialog*)>& script)
{
    int result = -1;
    rec.modalHandler = [&](QDialog* d) {
        auto* dialog = qobject_cast<Dialog*>(d);
        if (!dialog)
            return -1;
        script(dialog);
        result = dialog->result();
        return result;
    };
    saleSession().startSettlement();
    return result;
}

void enter(QLineEdit* e)
{
    QTest::keyClick(e, Qt::Key_Return);
}

} // namespace

class TestSettle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settlesLinesOfEveryKind_data() { addEngineRows(); }
    void settlesLinesOfEveryKind();
    void ticketTakesNextFreeSecond_data() { addEngineRows(); }
    void ticketTakesNextFreeSecond();
    void refusesWhenStockRunsShort_data() { addEngineRows(); }
    void refusesWhenStockRunsShort();
    void failureChangesNothing_data() { addEngineRows(); }
    void failureChangesNothing();
    void twoTillsSellTheLastPack_data() { addEngineRows(); }
    void twoTillsSellTheLastPack();
    void namedCustomerAccount_data();
    void namedCustomerAccount();
    void namedBalanceFromCurrentAccount_data() { addEngineRows(); }
    void namedBalanceFromCurrentAccount();
    void namedPartLineKeepsItsListPrice_data() { addEngineRows(); }
    void namedPartLineKeepsItsListPrice();
    void storedLinesAddUpToWhatWasTaken_data() { addEngineRows(); }
    void storedLinesAddUpToWhatWasTaken();
    void moneyInputsOutOfRange_data();
    void moneyInputsOutOfRange();
    void settlementClearsWhatItEmptied_data() { addEngineRows(); }
    void settlementClearsWhatItEmptied();
    void soldOutOfPointThree_data() { addEngineRows(); }
    void soldOutOfPointThree();

    void walkInDialogEndToEnd_data() { addEngineRows(); }
    void walkInDialogEndToEnd();
    void walkInDialogFailureKeepsTheSale();
    void settlementAcrossALostConnection_data() { addEngineRows(); }
    void settlementAcrossALostConnection();
    void settlementReplyLost_data() { addEngineRows(); }
    void settlementReplyLost();
    void settlementCutBeforeCommit_data() { addEngineRows(); }
    void settlementCutBeforeCommit();
    void printerErrorAfterCommitStillResets_data();
    void printerErrorAfterCommitStillResets();
    void namedDialogCreditQuestionAndTwoStep();
    void namedDialogPaymentWithoutLines();
    void choosesThePrintForm_data();
    void choosesThePrintForm();

    void rawReceiptMatchesGolden_data();
    void rawReceiptMatchesGolden();
    void rawReceiptItemLine();
    void printDrugSpecCuts_data();
    void printDrugSpecCuts();
    void windowsReceiptAsPdf();
    void deliveryNotePages();
    void invoiceNumberAndTwoPartTitle_data();
    void invoiceNumberAndTwoPartTitle();
    void formsAsPdf_data();
    void formsAsPdf();
};

void TestSettle::initTestCase()
{
    tempDir();
    install_settlement();
}

void TestSettle::init()
{
    Engine e = Engine::SQLite;
    if (QTest::currentDataTag() && QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("postgres"))
        e = Engine::PostgreSQL;
    QVERIFY(connectFresh(e));
    QVERIFY(seed());
    QFile::remove(WorkPath(QStringLiteral("Drug.ini")));
    writeIni(QStringLiteral("Display"), QStringLiteral("Com"), QStringLiteral("null"));
    // Receipts go to a file unless a test says otherwise.
    writeIni(QStringLiteral("Print"), QStringLiteral("PrinterType"), QStringLiteral("Pos58"));
    writeIni(QStringLiteral("Pos58"), QStringLiteral("Connection"), rawPortFile());
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    CurStoreName = QStringLiteral("康宁大药房");
    CurStoreTel = QStringLiteral("0571-88886666");
    CurStoreAddress = QStringLiteral("杭州市西湖区文三路100号");
    PrntInfo() = TPrntInfo();
    SaleSession& s = saleSession();
    s.setPage(SaleSession::OrdinaryPage);
    s.loadPrintBox();
    QVERIFY(s.loadLists());
    s.selectWalkIn();
}

void TestSettle::cleanup()
{
    SetReceiptPdfOutput(QString());
    SetRawPrintJobHandler(nullptr);
    CloseCustomerDisplay();
}

// A whole pack, an opened pack and a herbal compound over three batches: one ticket, every
// stock row lowered by what was sold, the open lines gone, the other till's line kept.
void TestSettle::settlesLinesOfEveryKind()
{
    QVERIFY(addLine({1, 1, 2, 12.5}));
    QVERIFY(addLine({1, 3, 3, 1, true}));
    QVERIFY(addLine({4, 4, 2, 15}));
    QVERIFY(allocateHerbalLine());
    QVERIFY(addLine({2, 2, 1, 8.8, false, "02"}));

    const SettleResult r = SettleSale(DM().db(), walkIn(100), PrntInfo());
    QCOMPARE(int(r.status), int(SettleStatus::Settled));
    QCOMPARE(r.ticket, QStringLiteral("20240315120000"));
    QCOMPARE(r.due, 58.0);
    QCOMPARE(r.change, 42.0);

    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where TicketNo='20240315120000'")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from PartSaleDetail where TicketNo='20240315120000'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where Discount=100 and Oper_ID='01' and Customer_ID is null")), 2);
    QCOMPARE(scalar(QStringLiteral("select Cabinet from SaleDetail where Drug_ID=1")).toString(), QStringLiteral("柜台"));
    QCOMPARE(num(QStringLiteral("select OutPrice1 from PartSaleDetail")), 1.0);
    QCOMPARE(count(QStringLiteral("select Part_ID from PartSaleDetail")), 1);
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 8.0);
    QCOMPARE(num(QStringLiteral("select StockAmount from PartStorageInfo where AutoIndex=1")), 47.0);
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=5")), 96.0);
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=6")), 98.0);
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=7")), 90.0);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleTemp where Oper_ID='01'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleTemp where Oper_ID='02'")), 1);

    // The print record: one line per sold line, in order.
    QCOMPARE(r.print.lineCount(), 3);
    QCOMPARE(r.print.Lines[1].DrugName, QStringLiteral("布洛芬(拆零)"));
    QCOMPARE(r.print.Lines[0].Sum, 25.0f);
    QCOMPARE(r.print.Due, 58.0f);
    QCOMPARE(r.print.StoreName, QStringLiteral("康宁大药房"));
}

void TestSettle::ticketTakesNextFreeSecond()
{
    // A sale at noon, and a returned line of 12:00:01 (its ticket now behind a "9").
    const auto sold = [](const char* ticket, bool part) {
        SaleSeed s;
        s.ticket = QString::fromLatin1(ticket);
        s.drugId = 1;
        s.part = part;
        return addSale(s);
    };
    QVERIFY(sold("20240315120000", false));
    QVERIFY(sold("920240315120001", false));
    QVERIFY(sold("20240315120002", true));
    QVERIFY(addLine({1, 1, 1, 12.5}));
    const SettleResult r = SettleSale(DM().db(), walkIn(20), PrntInfo());
    QCOMPARE(int(r.status), int(SettleStatus::Settled));
    QCOMPARE(r.ticket, QStringLiteral("20240315120003"));
}

// Another till took the stock since the line was added: nothing is written.
void TestSettle::refusesWhenStockRunsShort()
{
    QVERIFY(addLine({1, 1, 2, 12.5}));
    QVERIFY(addLine({2, 2, 6, 8.8})); // row 2 holds 5
    const SettleResult r = SettleSale(DM().db(), walkIn(100), PrntInfo());
    QCOMPARE(int(r.status), int(SettleStatus::NotEnoughStock));
    QCOMPARE(r.shortStockRow, 2);
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 10.0);
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=2")), 5.0);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleTemp")), 2);

    // Exactly what a row holds is sold, also when the parts add up a hair above it.
    QVERIFY(exec(QStringLiteral("delete from SaleTemp")));
    QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount=0.3 where AutoIndex=2")));
    QVERIFY(addLine({2, 2, 0.1, 10}));
    QVERIFY(addLine({2, 2, 0.2, 10}));
    const SettleResult exact = SettleSale(DM().db(), walkIn(100), PrntInfo());
    QCOMPARE(int(exact.status), int(SettleStatus::Settled));
    QVERIFY(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=2")) >= 0);

    // The walk-in cash is checked against the lines as stored, not the total shown earlier.
    QVERIFY(addLine({1, 1, 2, 12.5}));
    const SettleResult shortPaid = SettleSale(DM().db(), walkIn(24.99), PrntInfo());
    QCOMPARE(int(shortPaid.status), int(SettleStatus::ShortPaid));
    QCOMPARE(count(QStringLiteral("select count(*) from SaleTemp")), 1);
    // ... and a walk-in sale whose lines went meanwhile stores nothing.
    QVERIFY(exec(QStringLiteral("delete from SaleTemp")));
    QCOMPARE(int(SettleSale(DM().db(), walkIn(10), PrntInfo()).status), int(SettleStatus::NoLines));
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail")), 2);
}

// A statement that fails halfway rolls back the decrements, inserts and deletes before it.
void TestSettle::failureChangesNothing()
{
    QVERIFY(addLine({1, 1, 2, 12.5}));
    QVERIFY(addLine({1, 3, 3, 1, true}));
    QVERIFY(failInserts(QStringLiteral("PartSaleDetail")));
    const SettleResult r = SettleSale(DM().db(), named(2, 50, 0, 100), PrntInfo());
    QCOMPARE(int(r.status), int(SettleStatus::Failed));
    QVERIFY(!r.error.isEmpty());
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 10.0);
    QCOMPARE(num(QStringLiteral("select StockAmount from PartStorageInfo where AutoIndex=1")), 50.0);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from CustomerDetail")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleTemp where Oper_ID='01'")), 2);
    // The connection is usable afterwards (no transaction left open).
    QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount=11 where AutoIndex=1")));
}

// Two tills (two connections, two threads) settle at the same moment: both want the last pack
// of row 2, and both want a pack of row 1 at the same second.
void TestSettle::twoTillsSellTheLastPack()
{
    QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount=1 where AutoIndex=2")));
    QVERIFY(addLine({2, 2, 1, 8.8, false, "01"}));
    QVERIFY(addLine({2, 2, 1, 8.8, false, "02"}));
    const ConnectionParams params = DM().params();

    for (int round = 0; round < 2; ++round) {
        SettleResult results[2];
        std::latch ready(2);
        auto till = [&](int n) {
            const QString name = QStringLiteral("till%1").arg(n);
            {
                QString err;
                if (!OpenConnection(name, params, &err)) {
                    results[n].error = err;
                    ready.count_down();
                    return;
                }
                SettleRequest r = walkIn(100);
                r.operId = n == 0 ? QStringLiteral("01") : QStringLiteral("02");
                ready.arrive_and_wait();
                results[n] = SettleSale(QSqlDatabase::database(name), r);
                QSqlDatabase::database(name).close();
            }
            QSqlDatabase::removeDatabase(name);
        };
        std::thread a(till, 0);
        std::thread b(till, 1);
        a.join();
        b.join();

        const int settled = (results[0].status == SettleStatus::Settled) + (results[1].status == SettleStatus::Settled);
        if (round == 0) {
            // The last pack: one sells it, the other is told "库存不够".
            QCOMPARE(settled, 1);
            const int loser = results[0].status == SettleStatus::Settled ? 1 : 0;
            QCOMPARE(int(results[loser].status), int(SettleStatus::NotEnoughStock));
            QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=2")), 0.0);
            QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail")), 1);
            QCOMPARE(count(QStringLiteral("select count(*) from SaleTemp")), 1);
            QVERIFY(exec(QStringLiteral("delete from SaleTemp")));
            QVERIFY(addLine({1, 1, 1, 12.5, false, "01"}));
            QVERIFY(addLine({1, 1, 1, 12.5, false, "02"}));
        } else {
            // Both in the same second: two tickets one second apart.
            QCOMPARE(settled, 2);
            QVERIFY(results[0].ticket != results[1].ticket);
            QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 8.0);
            QStringList tickets{results[0].ticket, results[1].ticket};
            tickets.sort();
            // (12:00:00 went to the last pack.)
            QCOMPARE(tickets, (QStringList{QStringLiteral("20240315120001"), QStringLiteral("20240315120002")}));
        }
    }
}

void TestSettle::namedCustomerAccount_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("customer");
    QTest::addColumn<double>("lineAmount"); // one line of drug 1 at 10.00 a pack
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("change");
    QTest::addColumn<double>("receive");
    QTest::addColumn<double>("pay");
    QTest::addColumn<double>("detailCash");
    QTest::addColumn<double>("detailTotal");
    QTest::addColumn<QString>("memo");
    for (Engine e : engines()) {
        const QByteArray tag = engineName(e).toLatin1();
        // Owes 50, buys 80 paying 20: 60 more on the account.
        QTest::newRow(tag + " credit") << int(e) << 1 << 8.0 << 100.0 << 20.0 << 0.0 << 110.0 << 0.0 << 20.0 << 80.0
                                       << QStringLiteral("阿莫西林胶囊,8|");
        // Owes nothing, buys 80, pays 100 and gets 10 back: the store owes 10.
        QTest::newRow(tag + " change kept") << int(e) << 2 << 8.0 << 100.0 << 100.0 << 10.0 << 0.0 << 10.0 << 90.0 << 80.0
                                            << QStringLiteral("阿莫西林胶囊,8|");
        // Discount 90 on 100.00: 90.00 due, paid exactly.
        QTest::newRow(tag + " discount") << int(e) << 2 << 10.0 << 90.0 << 90.0 << 0.0 << 0.0 << 0.0 << 90.0 << 100.0
                                         << QStringLiteral("阿莫西林胶囊,10|");
        // No lines: 30 paid on an account owing 50, the change corrected to 0.
        QTest::newRow(tag + " payment") << int(e) << 1 << 0.0 << 90.0 << 30.0 << 0.0 << 20.0 << 0.0 << 30.0 << 0.0
                                        << QStringLiteral("应收交款");
    }
}

void TestSettle::namedCustomerAccount()
{
    QFETCH(int, customer);
    QFETCH(double, lineAmount);
    QFETCH(double, discount);
    QFETCH(double, cash);
    QFETCH(double, change);
    if (lineAmount > 0) {
        QVERIFY(exec(QStringLiteral("update StorageInfo set OutPrice=10 where AutoIndex=1")));
        QVERIFY(addLine({1, 1, lineAmount, 10}));
    }
    const SettleResult r = SettleSale(DM().db(), named(customer, cash, change, discount), PrntInfo());
    QCOMPARE(int(r.status), int(SettleStatus::Settled));
    QTEST(num(QStringLiteral("select Receive from Customer where Customer_ID=%1").arg(customer)), "receive");
    QTEST(num(QStringLiteral("select Pay from Customer where Customer_ID=%1").arg(customer)), "pay");
    QCOMPARE(count(QStringLiteral("select count(*) from CustomerDetail")), 1);
    QTEST(num(QStringLiteral("select Cash from CustomerDetail")), "detailCash");
    QTEST(num(QStringLiteral("select AmountTotal from CustomerDetail")), "detailTotal");
    QTEST(scalar(QStringLiteral("select ActionMemo from CustomerDetail")).toString(), "memo");
    QCOMPARE(num(QStringLiteral("select Discount from CustomerDetail")), discount);
    QCOMPARE(count(QStringLiteral("select count(*) from CustomerDetail where Oper_ID='01' and SaleDate is not null")), 1);
    if (lineAmount > 0) {
        // Discounted price and the discount on the stored line, with the customer.
        QCOMPARE(num(QStringLiteral("select OutPrice from SaleDetail")), 10.0 * discount / 100);
        QCOMPARE(num(QStringLiteral("select Discount from SaleDetail")), discount);
        QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where Customer_ID=%1").arg(customer)), 1);
        QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 10.0 - lineAmount);
    }
}

// A named customer's opened-pack line at a discount keeps the list price beside the price sold.
void TestSettle::namedPartLineKeepsItsListPrice()
{
    QVERIFY(addLine({1, 3, 3, 1, true}));
    QCOMPARE(int(SettleSale(DM().db(), named(2, 50, 0, 90), PrntInfo()).status), int(SettleStatus::Settled));
    QCOMPARE(num(QStringLiteral("select OutPrice from PartSaleDetail")), 0.9);
    QCOMPARE(num(QStringLiteral("select OutPrice1 from PartSaleDetail")), 1.0);
}

// For every kind of settlement, with a whole pack, an opened-pack and a herbal line: the stored
// lines add up to the amount due, and a named customer's account movement (cash kept plus what
// the account moved) to the same. A member's lines carry member prices and are not discounted
// again, opened-pack lines neither.
void TestSettle::storedLinesAddUpToWhatWasTaken()
{
    struct Kind {
        const char* what;
        SettleRequest request;
        double memberPrice; // the whole pack's price on its line (list price 12.5)
        double due;
    };
    SettleRequest member = named(2, 20, 0, 95);
    member.memberPrices = true;
    const Kind kinds[] = {
        {"walk-in", walkIn(100), 12.5, 25 + 2 + 10},
        {"named, discount 90", named(2, 20, 0, 90), 12.5, (25 + 2 + 10) * 0.9},
        {"member prices", member, 11, 22 + 2 + 10},
    };
    const QString stored = QStringLiteral("select (select coalesce(sum(SaleAmount*SaleOnce*OutPrice),0) from SaleDetail where TicketNo=:t1)"
                                          "+(select coalesce(sum(SaleAmount*SaleOnce*OutPrice),0) from PartSaleDetail where TicketNo=:t2)");
    for (const Kind& k : kinds) {
        QVERIFY(addLine({1, 1, 2, k.memberPrice, false, "01", 12.5}));
        QVERIFY(addLine({1, 3, 2, 1, true}));
        QVERIFY(addLine({4, 4, 1, 10}));
        QVERIFY(allocateHerbalLine());
        const double balanceBefore = num(QStringLiteral("select Receive-Pay from Customer where Customer_ID=2"));
        QVERIFY(exec(QStringLiteral("delete from CustomerDetail")));
        const SettleResult r = SettleSale(DM().db(), k.request, PrntInfo());
        QVERIFY2(r.status == SettleStatus::Settled, k.what);
        QVERIFY2(qFuzzyCompare(r.due, k.due), k.what);
        const auto sum = Sql::scalar(DM().db(), stored, {{QStringLiteral(":t1"), r.ticket}, {QStringLiteral(":t2"), r.ticket}});
        QVERIFY2(sum && Money::round(sum->toDouble()) == r.due, qPrintable(QStringLiteral("%1: lines %2, due %3").arg(QString::fromLatin1(k.what)).arg(sum->toDouble()).arg(r.due)));
        double printed = 0;
        for (const TPrntDrugDetail& d : r.print.Lines)
            printed += d.Sum;
        QVERIFY2(qAbs(printed - r.due) < 0.005, k.what);
        if (k.request.kind == SettleKind::NamedCustomer) {
            const auto movement = Sql::firstRow(DM().db(), QStringLiteral("select AmountTotal*Discount/100,Cash from CustomerDetail"));
            QVERIFY(movement && !movement->isEmpty());
            QVERIFY2(Money::round(movement->value(0).toDouble()) == r.due, k.what);
            const double moved = num(QStringLiteral("select Receive-Pay from Customer where Customer_ID=2")) - balanceBefore;
            QVERIFY2(Money::round(movement->value(1).toDouble() + moved) == r.due, k.what);
        }
    }
}

// Amounts, prices and quantities out of range (1e308, NaN, infinity) reach no table through
// the data functions: each refuses, writes nothing, and every balance stays finite.
void TestSettle::moneyInputsOutOfRange_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("input");
    QTest::addColumn<double>("value");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const char* const inputs[] = {"walk-in cash", "named cash", "named discount", "named change", "line price",
                                  "line quantity", "receipt price", "receipt quantity", "receipt cash", "accept price",
                                  "return cash", "return amount"};
    for (Engine e : engines())
        for (const char* input : inputs)
            for (const auto& [name, v] : {std::pair{"1e308", 1e308}, std::pair{"nan", nan}, std::pair{"-inf", -inf}})
                QTest::addRow("%s: %s %s", qPrintable(engineName(e)), input, name)
                    << int(e) << QString::fromLatin1(input) << v;
}

void TestSettle::moneyInputsOutOfRange()
{
    QFETCH(QString, input);
    QFETCH(double, value);
    const QSqlDatabase db = DM().db();
    const auto before = [](const char* table) { return count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))); };
    const int sales = before("SaleDetail"), lines = before("SaleTemp"), receipts = before("StockInfo"),
              storage = before("StorageInfo"), movements = before("SupplyerDetail");
    QVERIFY(exec(QStringLiteral("insert into SupplyerInfo (Supplyer_ID,Name,Receive,Pay) values (7,'S',0,0)")));
    QVERIFY(addLine({1, 1, 1, 10}));
    bool refused = false;
    if (input == QLatin1String("walk-in cash")) {
        refused = SettleSale(db, walkIn(value), PrntInfo()).status == SettleStatus::Failed;
    } else if (input.startsWith(QLatin1String("named"))) {
        SettleRequest r = named(1, 10, 0, 100);
        (input.endsWith(QLatin1String("cash")) ? r.cash : input.endsWith(QLatin1String("discount")) ? r.discount : r.change) = value;
        refused = SettleSale(db, r, PrntInfo()).status == SettleStatus::Failed;
    } else if (input.startsWith(QLatin1String("line"))) {
        NewSaleLine l;
        l.row.AutoIndex = 1;
        l.row.Drug_ID = 1;
        l.amount = input.endsWith(QLatin1String("quantity")) ? value : 1;
        l.outPrice = input.endsWith(QLatin1String("price")) ? value : 1;
        l.operId = QStringLiteral("01");
        const AddLineResult res = AddSaleLineToTemp(db, l);
        refused = res == AddLineResult::BadQuantity || res == AddLineResult::BadPrice;
    } else if (input.startsWith(QLatin1String("receipt"))) {
        ReceiptCommit c;
        TStockInInfo l;
        l.drugId = 1;
        l.amount = input.endsWith(QLatin1String("quantity")) ? value : 1;
        l.stockPrice = input.endsWith(QLatin1String("price")) ? value : 1;
        l.cabinet = QStringLiteral("柜台");
        c.lines = {l};
        c.directCheck = true;
        c.supplier = ReceiptSupplier{7, QStringLiteral("S")};
        c.cash = input.endsWith(QLatin1String("cash")) ? value : 0;
        c.operId = QStringLiteral("01");
        c.now = Noon;
        refused = !CommitReceipt(db, c).ok;
    } else if (input == QLatin1String("accept price")) {
        QVERIFY(exec(QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID,StockAmount) values ('20240315120000001',1,5)")));
        AcceptInput in;
        in.stockIndex = QStringLiteral("20240315120000001");
        in.conclusion = QStringLiteral("合格");
        in.outPrice = value;
        in.cabinet = QStringLiteral("柜台");
        refused = AcceptLine(db, in) == AcceptOutcome::Failed;
        QVERIFY(exec(QStringLiteral("delete from StockInfo where Stock_Index='20240315120000001'")));
    } else {
        ReturnInput in;
        in.supplierId = 7;
        in.returnAmount = input == QLatin1String("return amount") ? value : 5;
        in.cash = input == QLatin1String("return cash") ? value : 0;
        in.operId = QStringLiteral("01");
        refused = !ReturnToSupplier(db, in);
    }
    QVERIFY(refused);
    QCOMPARE(before("SaleDetail"), sales);
    QCOMPARE(before("SaleTemp"), lines + 1);
    QCOMPARE(before("StockInfo"), receipts);
    QCOMPARE(before("StorageInfo"), storage);
    QCOMPARE(before("SupplyerDetail"), movements);
    QCOMPARE(count(QStringLiteral("select count(*) from CustomerDetail")), 0);
    QCOMPARE(num(QStringLiteral("select Receive from Customer where Customer_ID=1")), 50.0);
    QCOMPARE(num(QStringLiteral("select Receive+Pay from SupplyerInfo where Supplyer_ID=7")), 0.0);
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 10.0);
    // A typed 1e308 is no number at all.
    QVERIFY(!ParseNumber(QStringLiteral("1e308")));
}

// The settlement removes the stock rows it emptied, each drug's last row excepted, and used-up
// opened packs; an exhausted row of a drug it did not sell is left to the pass at login.
void TestSettle::settlementClearsWhatItEmptied()
{
    QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount=2 where AutoIndex=6")));
    QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount=10 where AutoIndex=7")));
    QVERIFY(addStorage(StorageSeed{QStringLiteral("20240101080000003"), QStringLiteral("药库"), 0, retail(15), 1, 9}) == 9);
    QVERIFY(addLine({1, 1, 10, 12.5}));     // drug 1: row 8 still has stock
    QVERIFY(addLine({2, 2, 5, 8.8}));       // drug 2's only row
    QVERIFY(addLine({1, 3, 50, 1, true}));  // the whole opened pack
    QVERIFY(addLine({4, 4, 2, 15}));        // row 6 of drug 5 (row 5 keeps stock), drug 6's only row 7
    QVERIFY(allocateHerbalLine());
    QCOMPARE(int(SettleSale(DM().db(), walkIn(300), PrntInfo()).status), int(SettleStatus::Settled));
    const auto rows = [] {
        QStringList out;
        QSqlQuery q(DM().db());
        q.exec(QStringLiteral("select AutoIndex, StockAmount from StorageInfo order by AutoIndex"));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + QString::number(q.value(1).toDouble());
        return out.join(QLatin1Char(','));
    };
    QCOMPARE(rows(), QStringLiteral("2:0,3:3,5:96,7:0,8:20,9:0"));
    QCOMPARE(count(QStringLiteral("select count(*) from PartStorageInfo")), 0);
    // The pass at login takes row 9 (its drug has stock in row 3), on a connection of its own
    // while the window goes on.
    register_sales_screens();
    if (currentEngine() == Engine::SQLite) {
        // While another connection reads the file (a report elsewhere), the pass may not hold
        // the file against the user's statements: they answer at once, and the pass gives up
        // without a message, having changed nothing (it tries again later).
        Msg::Recorder rec;
        {
            QString error;
            QVERIFY2(OpenConnection(QStringLiteral("reader"), DM().params(), &error), qPrintable(error));
            QSqlQuery reading(QSqlDatabase::database(QStringLiteral("reader"), false));
            QVERIFY(reading.exec(QStringLiteral("select AutoIndex from StorageInfo")) && reading.next());
            ScreenRegistry::instance().callHook(QStringLiteral("ClearExhaustedStock"));
            QElapsedTimer t;
            t.start();
            qint64 longest = 0;
            while (t.elapsed() < 1500) {
                QElapsedTimer one;
                one.start();
                QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo")), 6);
                longest = std::max(longest, one.elapsed());
                QTest::qWait(20);
            }
            QVERIFY2(longest < 1000, qPrintable(QStringLiteral("a read waited %1 ms").arg(longest)));
        }
        QSqlDatabase::database(QStringLiteral("reader"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(rows(), QStringLiteral("2:0,3:3,5:96,7:0,8:20,9:0"));
    }
    ScreenRegistry::instance().callHook(QStringLiteral("ClearExhaustedStock"));
    QTRY_COMPARE(rows(), QStringLiteral("2:0,3:3,5:96,7:0,8:20"));
}

// 0.1 + 0.2 sold out of 0.3, and 0.1 three times: the row holds exactly nothing afterwards, is
// no longer sellable, and the clean-up after a receipt removes it.
void TestSettle::soldOutOfPointThree()
{
    // Row 1 is its drug's only row, so the settlement keeps it at 0.
    QVERIFY(exec(QStringLiteral("delete from StorageInfo where AutoIndex=8")));
    for (const QList<double>& sales : {QList<double>{0.1, 0.2}, QList<double>{0.1, 0.1, 0.1}}) {
        QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount=0.3 where AutoIndex=1")));
        for (double q : sales) {
            NewSaleLine l;
            l.row.AutoIndex = 1;
            l.row.Drug_ID = 1;
            l.amount = q;
            l.outPrice = 10;
            l.operId = QStringLiteral("01");
            QCOMPARE(int(AddSaleLineToTemp(DM().db(), l)), int(AddLineResult::Added));
            if (sales.size() == 3)
                QCOMPARE(int(SettleSale(DM().db(), walkIn(10), PrntInfo()).status), int(SettleStatus::Settled));
        }
        if (sales.size() == 2)
            QCOMPARE(int(SettleSale(DM().db(), walkIn(10), PrntInfo()).status), int(SettleStatus::Settled));
        QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 0.0);
    }
    // A remainder that an older program left behind counts as nothing too.
    QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount=0.00000000000000005 where AutoIndex=1")));
    NewSaleLine l;
    l.row.AutoIndex = 1;
    l.row.Drug_ID = 1;
    l.amount = 0.0001;
    l.outPrice = 10;
    l.operId = QStringLiteral("01");
    QCOMPARE(int(AddSaleLineToTemp(DM().db(), l)), int(AddLineResult::NotEnoughStock));
    QVERIFY(addStorage(StorageSeed{QStringLiteral("20240101080000001"), QStringLiteral("药库"), 20, retail(12.5), 1, 9}) == 9);
    QVERIFY(RemoveExhaustedStorage(DM().db(), ExhaustedRows::Zero));
    QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo where AutoIndex=1")), 0);
}

// The new balance starts from what the account holds at the moment of the sale, not from what
// the dialog showed when it opened.
void TestSettle::namedBalanceFromCurrentAccount()
{
    QVERIFY(addLine({1, 1, 8, 10}));
    SettleRequest r = named(1, 20, 0, 100);
    r.receiveShown = 50;
    QVERIFY(exec(QStringLiteral("update Customer set Receive=70 where Customer_ID=1"))); // another till, meanwhile
    QCOMPARE(int(SettleSale(DM().db(), r, PrntInfo()).status), int(SettleStatus::Settled));
    QCOMPARE(num(QStringLiteral("select Receive from Customer where Customer_ID=1")), 130.0);
    // Paying off more than is owed turns the balance round.
    QVERIFY(addLine({1, 1, 1, 10}));
    QCOMPARE(int(SettleSale(DM().db(), named(1, 150, 10, 100), PrntInfo()).status), int(SettleStatus::Settled));
    // 130 + 10 due - 150 paid + 10 change given = 0: then nothing either way.
    QCOMPARE(num(QStringLiteral("select Receive from Customer where Customer_ID=1")), 0.0);
    QCOMPARE(num(QStringLiteral("select Pay from Customer where Customer_ID=1")), 0.0);
    QVERIFY(addLine({1, 1, 1, 10}));
    QCOMPARE(int(SettleSale(DM().db(), named(1, 50, 0, 100), PrntInfo()).status), int(SettleStatus::Settled));
    QCOMPARE(num(QStringLiteral("select Receive from Customer where Customer_ID=1")), 0.0);
    QCOMPARE(num(QStringLiteral("select Pay from Customer where Customer_ID=1")), 40.0);
}

// At the till: Enter on the empty search field opens "收费", the cashier types the cash, the
// sale is stored, the raw receipt printed, the change shown, the screen ready again, and the
// exhausted storage row of a drug still in stock elsewhere removed.
void TestSettle::walkInDialogEndToEnd()
{
    const QString port = rawPortFile();
    writeIni(QStringLiteral("Print"), QStringLiteral("PrinterType"), QStringLiteral("Pos58"));
    writeIni(QStringLiteral("Pos58"), QStringLiteral("Connection"), port);
    writeIni(QStringLiteral("Config"), QStringLiteral("Print"), QStringLiteral("0"));
    writeIni(QStringLiteral("Config"), QStringLiteral("PrintIsChecked"), QStringLiteral("1"));

    // The customer display on a pseudo-terminal pair.
    QProcess socat;
    auto stopSocat = qScopeGuard([&socat] {
        CloseCustomerDisplay();
        socat.terminate();
        socat.waitForFinished(2000);
    });
    const QString dir = tempDir();
    const QString disp = dir + QStringLiteral("/disp");
    const QString peer = dir + QStringLiteral("/peer");
    const bool haveSocat = !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty();
    int peerFd = -1;
    if (haveSocat) {
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + disp, QStringLiteral("pty,raw,echo=0,link=") + peer});
        QTRY_VERIFY(QFile::exists(disp) && QFile::exists(peer));
        writeIni(QStringLiteral("Display"), QStringLiteral("Com"), disp);
        writeIni(QStringLiteral("Display"), QStringLiteral("Back"), QStringLiteral("4"));
        QVERIFY(OpenCustomerDisplay(disp, 2400));
        peerFd = ::open(QFile::encodeName(peer).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        QVERIFY(peerFd >= 0);
    }

    QVERIFY(addLine({1, 1, 10, 12.5})); // the whole counter row; the store room still has 20
    QVERIFY(addLine({2, 2, 5, 8.8}));   // the last of drug 2 anywhere
    SaleSession& s = saleSession();
    s.loadPrintBox();
    QVERIFY(s.refresh());
    QCOMPARE(s.totalText(), QStringLiteral("169.00"));

    Msg::Recorder rec;
    const int result = runDialog<TfrmCharge>(rec, [](TfrmCharge* d) {
        QCOMPARE(d->edtSum->text(), QStringLiteral("169.00"));
        QCOMPARE(d->edtBack->text(), QStringLiteral("0.00"));
        d->edtCharge->setText(QStringLiteral("168.99"));
        enter(d->edtCharge);
        d->edtCharge->setText(QStringLiteral("200"));
        enter(d->edtCharge);
        QCOMPARE(d->edtBack->text(), QStringLiteral("31.00"));
        d->BitBtn1->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("应收不够！")});
    const QString ticket = frmCharge()->lastResult().ticket;
    QCOMPARE(ticket.size(), 14);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where TicketNo='%1'").arg(ticket)), 2);

    // The receipt went to the port after the drawer pulse and the printer reset.
    const QByteArray printed = readFile(port);
    QVERIFY(printed.startsWith(QByteArray("\x1B\x70\x00\x05\x06\x1B\x40\x1B\x21\x00", 10)));
    QVERIFY(printed.contains(("NO: " + ticket).toLatin1()));
    QVERIFY(printed.contains(Gbk::fromUnicode(QStringLiteral("收现: 200.00\n"))));

    // Ready for the next customer; exhausted rows: gone where the drug has stock elsewhere.
    QVERIFY(!s.hasLines());
    QCOMPARE(s.totalText(), QStringLiteral("0.00"));
    QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo where AutoIndex=1")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo where AutoIndex=2")), 1);
    QCOMPARE(PrntInfo().lineCount(), 2);

    if (haveSocat) {
        QVERIFY(CustomerDisplayFlush(2000));
        QByteArray got;
        const QByteArray back("\x1B\x73" "4" "\x1B\x51\x41" "31.00\x0D");
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     char buf[256];
                                     ssize_t n;
                                     while ((n = ::read(peerFd, buf, sizeof buf)) > 0)
                                         got.append(buf, n);
                                     return got.endsWith(back);
                                 })(),
                                 3000);
        ::close(peerFd);
    }
}

// A settlement that fails says so, prints nothing and leaves the sale on the screen.
void TestSettle::walkInDialogFailureKeepsTheSale()
{
    const QString port = rawPortFile();
    writeIni(QStringLiteral("Print"), QStringLiteral("PrinterType"), QStringLiteral("Pos58"));
    writeIni(QStringLiteral("Pos58"), QStringLiteral("Connection"), port);
    writeIni(QStringLiteral("Config"), QStringLiteral("Print"), QStringLiteral("0"));
    writeIni(QStringLiteral("Config"), QStringLiteral("PrintIsChecked"), QStringLiteral("1"));
    QVERIFY(addLine({1, 1, 2, 12.5}));
    QVERIFY(failInserts(QStringLiteral("SaleDetail")));
    SaleSession& s = saleSession();
    s.loadPrintBox();
    QVERIFY(s.refresh());

    Msg::Recorder rec;
    const int result = runDialog<TfrmCharge>(rec, [](TfrmCharge* d) {
        d->edtCharge->setText(QStringLiteral("30"));
        d->BitBtn1->click();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(SaleFailedText)});
    QCOMPARE(readFile(port), QByteArray());
    QCOMPARE(s.lines().size(), size_t(1));
    QCOMPARE(s.totalText(), QStringLiteral("25.00"));
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 10.0);

    // Stock gone meanwhile: "库存不够", same outcome.
    QVERIFY(exec(QStringLiteral("drop trigger kt_fail")));
    QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount=1 where AutoIndex=1")));
    rec.clear();
    runDialog<TfrmCharge>(rec, [](TfrmCharge* d) {
        d->edtCharge->setText(QStringLiteral("30"));
        d->BitBtn1->click();
    });
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("库存不够")});
    QCOMPARE(s.lines().size(), size_t(1));
    QCOMPARE(readFile(port), QByteArray());

    // Wrong cash: nothing is tried.
    rec.clear();
    runDialog<TfrmCharge>(rec, [](TfrmCharge* d) {
        d->edtCharge->setText(QStringLiteral("3O"));
        d->BitBtn1->click();
    });
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("输入有误！")});

    // Another workstation holds the database past the till's wait (a restore on SQLite): nothing
    // stored and said so, the sale stays; not a word about upgrading the database.
    QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount=10 where AutoIndex=1")));
    QVERIFY(exec(QStringLiteral("PRAGMA busy_timeout=300")));
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other_workstation"));
        other.setDatabaseName(DM().params().sqlitePath);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        rec.clear();
        runDialog<TfrmCharge>(rec, [](TfrmCharge* d) {
            d->edtCharge->setText(QStringLiteral("30"));
            d->BitBtn1->click();
        });
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("数据库忙,数据未保存,请稍后重试!")});
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other_workstation"));
    QCOMPARE(s.lines().size(), size_t(1));
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 10.0);
    QCOMPARE(readFile(port), QByteArray());
}

// The server drops the till's connections (cut from another connection): while the dialog
// is open, inside the sale's transaction, and for a while (no connection taken). A sale is
// stored exactly once or refused whole with its line kept; the refusal names the lost
// connection; after the restore nothing says that something failed which then worked.
void TestSettle::settlementAcrossALostConnection()
{
    if (currentEngine() != Engine::PostgreSQL)
        QSKIP("the connection is cut by the server");
    writeIni(QStringLiteral("Config"), QStringLiteral("Print"), QStringLiteral("0"));
    writeIni(QStringLiteral("Config"), QStringLiteral("PrintIsChecked"), QStringLiteral("0"));
    // Another connection, to another database of the server (so that it can close this one).
    ConnectionParams other = DM().params();
    other.database = QStringLiteral("postgres");
    QSqlDatabase killer = AddDatabase(QStringLiteral("till_killer"), other);
    auto dropKiller = qScopeGuard([&] {
        killer.close();
        killer = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("till_killer"));
    });
    QVERIFY(killer.open());
    const QString database = DM().params().database;
    const auto cutAll = [&] {
        QVERIFY(Sql::exec(killer, QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = :db"),
                          {{QStringLiteral(":db"), database}}));
        QTest::qWait(100);
    };
    const auto sold = [] { return count(QStringLiteral("select count(*) from SaleDetail")); };
    const auto stock = [] { return num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")); };
    SaleSession& s = saleSession();
    const auto pay = [&](Msg::Recorder& rec, const std::function<void()>& meanwhile) {
        return runDialog<TfrmCharge>(rec, [&](TfrmCharge* d) {
            d->edtCharge->setText(QStringLiteral("100"));
            meanwhile();
            d->BitBtn1->click();
        });
    };

    // Cut while the dialog is open: stored once, one "已恢复", the screen ready for the next sale.
    QVERIFY(addLine({1, 1, 2, 12.5}));
    QVERIFY(s.refresh());
    Msg::Recorder rec;
    QCOMPARE(pay(rec, cutAll), int(QDialog::Accepted));
    QTest::qWait(0);
    QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbRestoredText)});
    QCOMPARE(sold(), 1);
    QCOMPARE(stock(), 8.0);
    QVERIFY(!s.hasLines());

    // Cut inside the sale's transaction: nothing stored, the line kept, told once.
    QVERIFY(exec(QStringLiteral("create function kt_cut() returns trigger as $$ begin "
                                "perform pg_terminate_backend(pg_backend_pid()); return new; end $$ language plpgsql")));
    QVERIFY(exec(QStringLiteral("create trigger kt_cut before insert on SaleDetail for each row execute function kt_cut()")));
    QVERIFY(addLine({1, 1, 3, 12.5}));
    QVERIFY(s.refresh());
    rec.clear();
    QCOMPARE(pay(rec, [] {}), int(QDialog::Rejected));
    QTest::qWait(0);
    QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbRestoredUnsavedText)});
    QCOMPARE(sold(), 1);
    QCOMPARE(stock(), 8.0);
    QCOMPARE(s.lines().size(), size_t(1));
    QVERIFY(exec(QStringLiteral("drop trigger kt_cut on SaleDetail")));

    // The server away: refused naming the lost connection, the line kept; back, sold once.
    rec.clear();
    QCOMPARE(pay(rec,
                 [&] {
                     QVERIFY(QSqlQuery(killer).exec(QStringLiteral("alter database %1 allow_connections false").arg(database)));
                     cutAll();
                 }),
             int(QDialog::Rejected));
    QTest::qWait(0);
    QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbCutUnsavedText)});
    QCOMPARE(s.lines().size(), size_t(1));
    QVERIFY(QSqlQuery(killer).exec(QStringLiteral("alter database %1 allow_connections true").arg(database)));
    QTest::qWait(2100); // past the longest wait between tries
    QCOMPARE(pay(rec, [] {}), int(QDialog::Accepted));
    QTest::qWait(0);
    QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbCutUnsavedText)});
    QCOMPARE(sold(), 2);
    QCOMPARE(stock(), 5.0);
    QVERIFY(!s.hasLines());
}

// A relay between the till and the server drops the reply to the sale's COMMIT after the
// server committed. Walk-in and named: the sale is found stored and goes on as after its commit
// (receipt printed, empty sale screen, one "已恢复"); a second try stores nothing. With the
// server away as the reply is lost: the ticket is named as not known to be stored, the lines
// stay and nothing prints; the next settlement is refused while it cannot be found out, and
// once the server is back it names the stored sale, prints its receipt and stores nothing more.
void TestSettle::settlementReplyLost()
{
    if (currentEngine() != Engine::PostgreSQL)
        QSKIP("a relay before the server");
    const QString port = rawPortFile();
    writeIni(QStringLiteral("Config"), QStringLiteral("Print"), QStringLiteral("0"));
    writeIni(QStringLiteral("Config"), QStringLiteral("PrintIsChecked"), QStringLiteral("1"));
    Relay relay(DM().params());
    QVERIFY(relay.listening());
    QVERIFY(DM().connect(relay.params()));
    SaleSession& s = saleSession();
    s.loadPrintBox();
    const auto sold = [] { return count(QStringLiteral("select count(*) from SaleDetail")); };
    const auto stock = [] { return num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")); };
    const auto pay = [](Msg::Recorder& rec) {
        return runDialog<TfrmCharge>(rec, [](TfrmCharge* d) {
            d->edtCharge->setText(QStringLiteral("100"));
            d->BitBtn1->click();
        });
    };
    const QStringList restored{QString::fromUtf8(DbRestoredText)};
    const QStringList sellFirst{QStringLiteral("请先卖药！")};
    Msg::Recorder rec;

    QVERIFY(addLine({1, 1, 2, 12.5}));
    QVERIFY(s.refresh());
    relay.dropReplyTo("COMMIT");
    QCOMPARE(pay(rec), int(QDialog::Accepted));
    QCOMPARE(relay.dropped(), 1);
    QVERIFY(frmCharge()->lastResult().foundStored);
    QVERIFY(readFile(port).contains(("NO: " + frmCharge()->lastResult().ticket).toLatin1()));
    QVERIFY(!s.hasLines());
    QTest::qWait(0);
    QCOMPARE(rec.texts(), restored);
    rec.clear();
    QVERIFY(!s.startSettlement());
    QCOMPARE(rec.texts(), sellFirst);
    QCOMPARE(sold(), 1);
    QCOMPARE(stock(), 8.0);

    // Named: one movement on the account, one set of lines.
    rawPortFile();
    rec.clear();
    QVERIFY(s.selectCustomerIndex(1));
    QVERIFY(addLine({1, 1, 1, 12.5}));
    QVERIFY(s.refresh());
    const double receive = num(QStringLiteral("select Receive from Customer where Customer_ID=1"));
    relay.dropReplyTo("COMMIT");
    QCOMPARE(runDialog<TfrmCharge1>(rec,
                                    [](TfrmCharge1* d) {
                                        d->edtCharge->setText(QStringLiteral("0"));
                                        enter(d->edtCharge);
                                        d->BitBtn1->click();
                                    }),
             int(QDialog::Accepted));
    QCOMPARE(relay.dropped(), 2);
    QVERIFY(frmCharge1()->lastResult().foundStored);
    QVERIFY(readFile(port).contains(frmCharge1()->lastResult().ticket.toLatin1()));
    QTest::qWait(0);
    QCOMPARE(rec.texts(), restored);
    rec.clear();
    QVERIFY(!s.startSettlement()); // back to the walk-in customer, nothing left to sell
    QCOMPARE(rec.texts(), sellFirst);
    QCOMPARE(sold(), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from CustomerDetail")), 1);
    QVERIFY(num(QStringLiteral("select Receive from Customer where Customer_ID=1")) > receive);

    // The server away as the reply is lost.
    rawPortFile();
    rec.clear();
    QVERIFY(addLine({1, 1, 3, 12.5}));
    QVERIFY(s.refresh());
    relay.setRefusing(true);
    relay.dropReplyTo("COMMIT");
    QCOMPARE(pay(rec), int(QDialog::Rejected));
    const QString ticket = frmCharge()->lastResult().ticket;
    const QStringList unknown{QString::fromUtf8(SaleUnknownText).arg(ticket)};
    QTest::qWait(0);
    QCOMPARE(rec.texts(), unknown);
    QCOMPARE(s.lines().size(), size_t(1));
    QCOMPARE(readFile(port), QByteArray());
    rec.clear();
    QVERIFY(!s.startSettlement());
    QCOMPARE(rec.texts(), unknown);
    relay.setRefusing(false);
    rec.clear();
    QVERIFY(!s.startSettlement());
    QTest::qWait(0);
    QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(SaleStoredText).arg(ticket)});
    QVERIFY(readFile(port).contains(("NO: " + ticket).toLatin1()));
    QVERIFY(!s.hasLines());
    QCOMPARE(sold(), 3);
    QCOMPARE(stock(), 4.0);
}

// The connection goes before the sale's COMMIT (PostgreSQL: the server's reply to its first
// sale line never comes; SQLite: the shared file goes while the dialog is open): nothing is
// stored, the one message says so, the lines stay; done again once it is back, the sale is
// stored once. Walk-in with the connection back at once; named with the server staying away
// until after the message (no movement booked on the account either).
void TestSettle::settlementCutBeforeCommit()
{
    const bool server = currentEngine() == Engine::PostgreSQL;
    std::unique_ptr<Relay> relay;
    const QString file = DM().params().sqlitePath;
    SaleSession& s = saleSession();
    if (server) {
        relay = std::make_unique<Relay>(DM().params());
        QVERIFY(relay->listening());
        QVERIFY(DM().connect(relay->params()));
    }
    auto back = qScopeGuard([&] {
        if (!server && !QFile::exists(file))
            QFile::rename(file + QStringLiteral(".away"), file);
    });
    Msg::Recorder rec;
    const auto goAway = [&](bool cut) {
        if (cut && !server) // the file goes while the dialog is open
            QVERIFY(QFile::rename(file, file + QStringLiteral(".away")));
    };
    const auto pay = [&](bool named, bool cut) {
        if (named)
            return runDialog<TfrmCharge1>(rec, [&](TfrmCharge1* d) {
                d->edtCharge->setText(QStringLiteral("0"));
                enter(d->edtCharge);
                goAway(cut);
                d->BitBtn1->click();
            });
        return runDialog<TfrmCharge>(rec, [&](TfrmCharge* d) {
            d->edtCharge->setText(QStringLiteral("100"));
            goAway(cut);
            d->BitBtn1->click();
        });
    };
    const auto sold = [] { return count(QStringLiteral("select count(*) from SaleDetail")); };
    const auto stock = [] { return num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")); };
    const auto movements = [] { return count(QStringLiteral("select count(*) from CustomerDetail")); };
    struct Case {
        bool named;
        bool staysAway;
    };
    int done = 0;
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        rec.clear();
        if (c.named)
            QVERIFY(s.selectCustomerIndex(1));
        QVERIFY(addLine({1, 1, 2, 12.5}));
        QVERIFY(s.refresh());
        if (server) {
            relay->dropReplyTo("insert into SaleDetail", Relay::Match::Anywhere);
            relay->setRefusing(c.staysAway);
        }
        QCOMPARE(pay(c.named, true), int(QDialog::Rejected));
        QTest::qWait(0);
        const bool away = !server || c.staysAway;
        QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(away ? DbCutUnsavedText : DbRestoredUnsavedText)});
        QCOMPARE(s.lines().size(), size_t(1));
        if (!server)
            QVERIFY(QFile::rename(file + QStringLiteral(".away"), file));
        else
            relay->setRefusing(false);
        DM().restoreForInput();
        QCOMPARE(sold(), done);
        QCOMPARE(stock(), 10.0 - 2 * done);
        QCOMPARE(movements(), 0);
        QCOMPARE(pay(c.named, false), int(QDialog::Accepted));
        QTest::qWait(0);
        QCOMPARE(rec.texts().size(), 1);
        ++done;
        QCOMPARE(sold(), done);
        QCOMPARE(stock(), 10.0 - 2 * done);
        QCOMPARE(movements(), c.named ? 1 : 0);
        QVERIFY(!s.hasLines());
    }
}

void TestSettle::printerErrorAfterCommitStillResets_data()
{
    QTest::addColumn<QString>("configPrint");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("receipt printer gone") << "0" << "Pos58" << "Connection" << tempDir() + QStringLiteral("/no/such/port")
                                          << QString::fromUtf8(PrintFailedText);
    // A delivery-note key it cannot use is named, and nothing prints.
    QTest::newRow("delivery note without PageLeft") << "Dorvish" << "InVoice" << "PageLeft" << ""
                                                    << "打印失败,Drug.ini [InVoice] PageLeft 设置有误!";
}

void TestSettle::printerErrorAfterCommitStillResets()
{
    QFETCH(QString, configPrint);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, message);
    writeDeliveryNoteKeys();
    writeIni(QStringLiteral("Print"), QStringLiteral("PrinterType"), QStringLiteral("Pos58"));
    writeIni(QStringLiteral("Config"), QStringLiteral("Print"), configPrint);
    writeIni(QStringLiteral("Config"), QStringLiteral("PrintIsChecked"), QStringLiteral("1"));
    writeIni(section, key, value);
    const QString pdf = tempDir() + QStringLiteral("/note.pdf");
    QFile::remove(pdf);
    SetReceiptPdfOutput(pdf);
    QVERIFY(addLine({1, 1, 2, 12.5}));
    SaleSession& s = saleSession();
    s.loadPrintBox();
    QVERIFY(s.refresh());
    Msg::Recorder rec;
    const int result = runDialog<TfrmCharge>(rec, [](TfrmCharge* d) {
        d->edtCharge->setText(QStringLiteral("25"));
        d->BitBtn1->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(rec.texts(), QStringList{message});
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail")), 1);
    QVERIFY(!s.hasLines());
}

void TestSettle::namedDialogCreditQuestionAndTwoStep()
{
    writeIni(QStringLiteral("Config"), QStringLiteral("ChargeMode"), QStringLiteral("1"));
    frmCharge1()->FormCreate();
    QVERIFY(exec(QStringLiteral("update StorageInfo set OutPrice=10 where AutoIndex=1")));
    QVERIFY(addLine({1, 1, 8, 10}));
    SaleSession& s = saleSession();
    QVERIFY(s.selectCustomerIndex(1)); // 王大妈: owes 50, credit 100, discount 90
    QVERIFY(s.refresh());

    Msg::Recorder rec;
    rec.answer(QMessageBox::Cancel);
    runDialog<TfrmCharge1>(rec, [](TfrmCharge1* d) {
        QCOMPARE(d->GroupBox1->title(), QStringLiteral("王大妈"));
        QCOMPARE(d->edtCredit->text(), QStringLiteral("100.00"));
        QCOMPARE(d->edtAccept->text(), QStringLiteral("50.00"));
        QCOMPARE(d->edtDiscount->text(), QStringLiteral("90.00"));
        QCOMPARE(d->edtTotal->text(), QStringLiteral("80.00"));
        QCOMPARE(d->edtSum->text(), QStringLiteral("72.00"));
        // Without discount this time.
        d->edtDiscount->setText(QStringLiteral("100"));
        enter(d->edtDiscount);
        QCOMPARE(d->edtSum->text(), QStringLiteral("80.00"));
        d->edtCharge->setText(QStringLiteral("20"));
        enter(d->edtCharge);
        QCOMPARE(d->edtNA->text(), QStringLiteral("60.00"));
        QCOMPARE(d->edtBack->text(), QStringLiteral("0.00"));
        QCOMPARE(d->edtNP->text(), QStringLiteral("0.00"));
        // 50 + 60 is above the credit of 100: asked; "Cancel" keeps the two-step dialog open.
        d->BitBtn1->click();
        QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail")), 0);
        QVERIFY(d->result() != QDialog::Accepted);
        d->BitBtn1->click(); // OK this time
        QCOMPARE(d->BitBtn1->text(), QStringLiteral(".确定."));
        d->BitBtn1->click(); // closes without a second settlement
    });
    QCOMPARE(rec.texts(), (QStringList{QStringLiteral("客户的应付超过信用额度，确认？"), QStringLiteral("客户的应付超过信用额度，确认？")}));
    QCOMPARE(frmCharge1()->result(), int(QDialog::Accepted));
    QCOMPARE(count(QStringLiteral("select count(*) from CustomerDetail")), 1);
    QCOMPARE(num(QStringLiteral("select Receive from Customer where Customer_ID=1")), 110.0);
    QCOMPARE(num(QStringLiteral("select Cash from CustomerDetail")), 20.0);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where Discount=100 and OutPrice=10 and Customer_ID=1")), 1);
    QVERIFY(s.customer().isWalkIn());
    QCOMPARE(PrntInfo().CustomerText, QStringLiteral("王大妈"));
    QCOMPARE(PrntInfo().ReceiveNow, 60.0f);
    QCOMPARE(PrntInfo().Receive, 50.0f);
    writeIni(QStringLiteral("Config"), QStringLiteral("ChargeMode"), QStringLiteral("0"));
    frmCharge1()->FormCreate();
}

void TestSettle::namedDialogPaymentWithoutLines()
{
    SaleSession& s = saleSession();
    QVERIFY(s.selectCustomerIndex(1));
    QVERIFY(s.refresh());
    Msg::Recorder rec;
    const int result = runDialog<TfrmCharge1>(rec, [](TfrmCharge1* d) {
        QCOMPARE(d->edtSum->text(), QStringLiteral("0.00"));
        d->edtCharge->setText(QStringLiteral("30"));
        enter(d->edtCharge);
        QCOMPARE(d->edtBack->text(), QStringLiteral("30.00"));
        d->edtBack->setText(QStringLiteral("0"));
        enter(d->edtBack);
        QCOMPARE(d->edtNP->text(), QStringLiteral("30.00"));
        d->BitBtn1->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(rec.texts().isEmpty());
    QCOMPARE(num(QStringLiteral("select Receive from Customer where Customer_ID=1")), 20.0);
    QCOMPARE(scalar(QStringLiteral("select ActionMemo from CustomerDetail")).toString(), QStringLiteral("应收交款"));

    // Cash below zero is refused in the field.
    QVERIFY(s.selectCustomerIndex(1));
    rec.clear();
    runDialog<TfrmCharge1>(rec, [](TfrmCharge1* d) {
        d->edtCharge->setText(QStringLiteral("-5"));
        enter(d->edtCharge);
        d->BitBtn2->click();
    });
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("现金不能为负数!")});
    QCOMPARE(count(QStringLiteral("select count(*) from CustomerDetail")), 1);
}

void TestSettle::choosesThePrintForm_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("twoPart");
    QTest::addColumn<int>("form");
    const int w = int(ReceiptVariant::WalkIn);
    const int n = int(ReceiptVariant::NamedCustomer);
    QTest::newRow("walk-in receipt") << w << "0" << "打印小票" << true << false << int(PrintForm::Receipt);
    QTest::newRow("walk-in unchecked") << w << "0" << "打印小票" << false << false << int(PrintForm::None);
    QTest::newRow("walk-in other caption") << w << "" << "小票打印" << true << false << int(PrintForm::None);
    QTest::newRow("walk-in other caption, two-part") << w << "" << "小票打印" << true << true << int(PrintForm::TwoPartForm);
    QTest::newRow("named other caption") << n << "" << "小票打印" << true << false << int(PrintForm::Receipt);
    QTest::newRow("invoice") << w << "InVoice" << "打印发票" << true << false << int(PrintForm::Invoice);
    QTest::newRow("delivery note") << n << "Dorvish" << "打印销售单" << true << false << int(PrintForm::DeliveryNote);
    QTest::newRow("delivery site unchecked") << w << "Dorvish" << "打印销售单" << false << false << int(PrintForm::None);
}

void TestSettle::choosesThePrintForm()
{
    QFETCH(int, variant);
    QFETCH(QString, config);
    QFETCH(QString, caption);
    QFETCH(bool, print);
    QFETCH(bool, twoPart);
    PrintBoxState box;
    box.printCaption = caption;
    box.printChecked = print;
    box.doubleChecked = twoPart;
    QTEST(int(ChoosePrintForm(ReceiptVariant(variant), box, config)), "form");
}

void TestSettle::rawReceiptMatchesGolden_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("file");
    QTest::newRow("walk-in") << int(ReceiptVariant::WalkIn) << "walkin_pos58.bin";
    QTest::newRow("named") << int(ReceiptVariant::NamedCustomer) << "named_pos58.bin";
}

// The raw receipt to the byte: GBK text, LF line ends, widths counted in bytes, names cut
// between characters.
void TestSettle::rawReceiptMatchesGolden()
{
    QFETCH(int, variant);
    QFETCH(QString, file);
    TPrntInfo p = sampleRecord();
    if (ReceiptVariant(variant) == ReceiptVariant::NamedCustomer) {
        p.CustomerText = QStringLiteral("王大妈");
        p.Credit = 100;
        p.Discount = 90;
        p.Receive = 50;
        p.TotalBeforeDiscount = 1212.93f;
        p.ReceiveNow = 91.64f;
        p.Due = 1091.64f;
        p.Cash = 1000;
        p.Change = 0;
    }
    const QByteArray bytes = Pos58ReceiptBytes(p, QStringLiteral("20240315103045"), ReceiptVariant(variant), sampleFooter());
    if (qEnvironmentVariableIsSet("KELVARO_UPDATE_GOLDEN")) {
        QFile f(goldenPath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QByteArray golden = readFile(goldenPath(file));
    QVERIFY2(!golden.isEmpty(), qPrintable(goldenPath(file)));
    QCOMPARE(bytes, golden);
}

void TestSettle::rawReceiptItemLine()
{
    TPrntInfo p;
    TPrntDrugDetail d;
    d.DrugName = QStringLiteral("板蓝根颗粒");
    d.DrugUnit = QStringLiteral("盒");
    d.Price = 3.5f;
    d.Amount = 2;
    d.Sum = 7;
    p.Lines.push_back(d);
    const QStringList lines = Pos58ReceiptText(p, QStringLiteral("20240315103045"), ReceiptVariant::WalkIn, {}).split(u'\n');
    QCOMPARE(lines.at(10), QStringLiteral("3.50    *2.00   (盒)    =7.00   "));
    // Amounts below 100000 in words fit one line with the total; the amount due in capitals.
    p.Due = 12.34f;
    QVERIFY(Pos58ReceiptText(p, QString(), ReceiptVariant::WalkIn, {}).contains(QStringLiteral("总计:壹拾贰元叁角肆分整")));
}

void TestSettle::printDrugSpecCuts_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("printed");
    QTest::newRow("9 bytes") << "10mg*12片" << "10mg*12片";
    QTest::newRow("11 ASCII") << "0.25g*24cap" << "0.25g*24ca";
    QTest::newRow("9th ASCII, 10th Chinese") << "0.25g*240粒" << "0.25g*240";
    QTest::newRow("10th byte inside a character") << "0.25g*2粒装" << "0.25g*2粒";
    QTest::newRow("10 bytes ending in Chinese") << "0.25g*20粒" << "0.25g*20粒";
    QTest::newRow("all Chinese") << "每盒十二片装" << "每盒十二片";
}

void TestSettle::printDrugSpecCuts()
{
    QFETCH(QString, spec);
    QTEST(PrintDrugSpec(spec), "printed");
}

// The system-printer receipt as a PDF: lines and totals, paper, [Print] keys written back,
// the drawer job of an "Epson" printer.
void TestSettle::windowsReceiptAsPdf()
{
    if (!havePdfToText())
        QSKIP("pdftotext is not installed");
    writeIni(QStringLiteral("Print"), QStringLiteral("PrinterType"), QStringLiteral("Epson"));
    writeIni(QStringLiteral("Store"), QStringLiteral("Memo"), QStringLiteral("谢谢惠顾"));
    writeIni(QStringLiteral("Print"), QStringLiteral("Size"), QString());
    const QString pdf = tempDir() + QStringLiteral("/receipt.pdf");
    QFile::remove(pdf);
    SetReceiptPdfOutput(pdf);
    QByteArray drawer;
    SetRawPrintJobHandler([&drawer](const QString&, const QByteArray& bytes) {
        drawer += bytes;
        return true;
    });

    const TPrntInfo p = sampleRecord();
    QString error;
    QVERIFY2(PrintReceipt(p, QStringLiteral("20240315103045"), ReceiptVariant::WalkIn, &error), qPrintable(error));
    QCOMPARE(drawer, QByteArray("\x1B\x70\x00\x19\xFA", 5));
    QCOMPARE(ReadDrugIni(QStringLiteral("Print"), QStringLiteral("Left")), QStringLiteral("200"));
    QCOMPARE(ReadDrugIni(QStringLiteral("Print"), QStringLiteral("Size")), QStringLiteral("60"));
    QCOMPARE(ReadDrugIni(QStringLiteral("Print"), QStringLiteral("PageHeight")), QStringLiteral("50"));

    const QString text = pdfText(pdf);
    for (const QString& want : {QStringLiteral("欢迎光临 康宁大药房"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("维生素C含片"),
                                QStringLiteral("NO: 20240315103045"), QStringLiteral("总计:壹仟贰佰壹拾贰元玖角叁分整"), QStringLiteral("1212.93"),
                                QStringLiteral("1300.00"), QStringLiteral("87.07"), QStringLiteral("人血白蛋白注射液"), QStringLiteral("谢谢惠顾")})
        QVERIFY2(text.contains(want), qPrintable(want + QStringLiteral(" not in:\n") + text));

    // Paper: 100 mm wide, (2 x 5 lines + 11) x 5 mm long.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(20000));
    const QString pages = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(pages);
    QVERIFY2(size.hasMatch(), qPrintable(pages));
    QVERIFY(qAbs(size.captured(1).toDouble() - 100 / 25.4 * 72) < 1);
    QVERIFY(qAbs(size.captured(2).toDouble() - 105 / 25.4 * 72) < 1);
    QCOMPARE(WindowsReceiptPaperLength(1, ReceiptVariant::WalkIn, 50), 13 * 50);
    QCOMPARE(WindowsReceiptPaperLength(1, ReceiptVariant::NamedCustomer, 50), 15 * 50);

    // A store name of 40 bytes leaves the title without leading blanks; one-line items.
    TPrntInfo wide = p;
    wide.StoreName = QString(20, QChar(0x836F)); // 20 x "药"
    WindowsReceiptSettings s;
    s.printMode = QStringLiteral("1");
    const QStringList lines = WindowsReceiptLines(wide, QStringLiteral("1"), ReceiptVariant::WalkIn, s, sampleFooter());
    QVERIFY(lines.first().startsWith(QStringLiteral("====欢迎光临 ")));
    QCOMPARE(lines.at(5), QStringLiteral("品名") + QString(18, u' ') + QStringLiteral("价   数   单位    小"));
    QCOMPARE(lines.at(6), QStringLiteral("阿莫西林胶囊    12.50 *  2.00  盒 =  25.00"));
}

namespace {

TPrntInfo recordOf(int lines)
{
    TPrntInfo p = sampleRecord();
    p.Lines.clear();
    for (int i = 0; i < lines; ++i) {
        TPrntDrugDetail d;
        d.Drug_ID = i + 1;
        d.DrugName = QStringLiteral("药%1").arg(i + 1);
        d.Price = float(i + 1);
        d.Amount = 2;
        d.InPrice = 0.5f;
        d.Sum = 1; // the walk-in note mode carries cost here: the note ignores it
        p.Lines.push_back(d);
    }
    return p;
}

// The texts of a layout whose top lies in [from, to).
QStringList textsBetween(const FormLayout& l, int from, int to)
{
    QStringList out;
    for (const FormText& t : l.texts)
        if (t.y >= from && t.y < to)
            out << t.text;
    return out;
}

bool anyContains(const QStringList& texts, const QString& part)
{
    return std::any_of(texts.begin(), texts.end(), [&part](const QString& t) { return t.contains(part); });
}

} // namespace

// Six items a page, each page with its own total in figures and capitals, the page numbers of
// the whole note, amounts as quantity x price.
void TestSettle::deliveryNotePages()
{
    writeDeliveryNoteKeys();
    FormSettings s;
    QString message;
    QVERIFY2(ReadFormSettings(PrintForm::DeliveryNote, &s, &message), qPrintable(message));
    const FormContext c{QStringLiteral("01"), QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)), {}, {}};

    const FormLayout seven = DeliveryNoteLayout(recordOf(7), ReceiptVariant::WalkIn, s, c);
    QCOMPARE(seven.paperLength, 2 * 50);
    const int page2 = 200 - 200 + 700 + 300 + 200; // F + page gap + Top
    const QStringList first = textsBetween(seven, 0, page2 - 80);
    const QStringList second = textsBetween(seven, page2 - 80, 100000);
    QVERIFY(anyContains(first, QStringLiteral("第 1 页")));
    QVERIFY(anyContains(second, QStringLiteral("第 2 页")));
    QVERIFY(anyContains(first, QStringLiteral("共  2页")));
    QVERIFY(anyContains(first, QStringLiteral("药6/")) && !anyContains(first, QStringLiteral("药7/")));
    QVERIFY(anyContains(second, QStringLiteral("药7/")));
    // 2 x (1 + ... + 6) = 42 on page 1, 2 x 7 = 14 on page 2.
    QVERIFY(anyContains(first, QStringLiteral("人民币(大写): 肆拾贰元整")));
    QVERIFY(anyContains(first, QStringLiteral("42.00")));
    QVERIFY(anyContains(second, QStringLiteral("人民币(大写): 壹拾肆元整")));
    QVERIFY(anyContains(first, QStringLiteral("购货单位C001")));
    QVERIFY(anyContains(first, QStringLiteral("日期:2026-03-01 09:05:07")));

    const FormLayout six = DeliveryNoteLayout(recordOf(6), ReceiptVariant::NamedCustomer, s, c);
    QCOMPARE(six.paperLength, 50);
    QVERIFY(anyContains(textsBetween(six, 0, 100000), QStringLiteral("购货单位: C001")));
    QVERIFY(!anyContains(textsBetween(six, 0, 100000), QStringLiteral("第 2 页")));

    // A non-numeric defaulted key is named too.
    writeIni(QStringLiteral("Print"), QStringLiteral("Size"), QStringLiteral("6O"));
    QVERIFY(!ReadFormSettings(PrintForm::DeliveryNote, &s, &message));
    QCOMPARE(message, QStringLiteral("打印失败,Drug.ini [Print] Size 设置有误!"));
}

void TestSettle::invoiceNumberAndTwoPartTitle_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("invoiceNo");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<int>("nameBytes");
    QTest::addColumn<int>("titleBlanks");
    const int w = int(ReceiptVariant::WalkIn);
    const int n = int(ReceiptVariant::NamedCustomer);
    QTest::newRow("walk-in: ticket") << w << "FP88" << "20240315103045" << 20 << 14;
    QTest::newRow("named: InvoiceNo") << n << "FP88" << "FP88" << 46 << 1;
    QTest::newRow("named: no InvoiceNo") << n << "" << "" << 47 << 0;
}

// "发票号:" is the ticket or [InVoice] InvoiceNo; the two-part title's leading blanks follow
// the store name's byte length.
void TestSettle::invoiceNumberAndTwoPartTitle()
{
    QFETCH(int, variant);
    QFETCH(QString, invoiceNo);
    QFETCH(QString, printed);
    QFETCH(int, nameBytes);
    QFETCH(int, titleBlanks);
    writeIni(QStringLiteral("InVoice"), QStringLiteral("InvoiceNo"), invoiceNo);
    FormSettings s;
    QVERIFY(ReadFormSettings(PrintForm::Invoice, &s, nullptr));
    QCOMPARE(ReadDrugIni(QStringLiteral("Print"), QStringLiteral("Left")), QStringLiteral("10"));
    const FormContext c{QStringLiteral("01"), QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)), {}, {}};
    TPrntInfo p = sampleRecord();
    const FormLayout inv = InvoiceLayout(p, QStringLiteral("20240315103045"), ReceiptVariant(variant), s, c);
    QCOMPARE(inv.paperLength, (2 * 5 + 11) * 50);
    const QStringList texts = textsBetween(inv, 0, 100000);
    const auto line = std::find_if(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith(QStringLiteral("时间:")); });
    QVERIFY(line != texts.end());
    QCOMPARE(line->mid(line->indexOf(QStringLiteral("发票号:")) + 4).trimmed(), printed);

    p.StoreName = QString(nameBytes / 2, QChar(0x836F)) + QString(nameBytes % 2, u'A');
    p.Lines[3].Amount = 0.5f;
    const FormLayout two = TwoPartFormLayout(p, QStringLiteral("1"), s, c);
    QCOMPARE(two.texts.front().text, QString(titleBlanks, u' ') + QStringLiteral("====欢迎光临") + p.StoreName + QStringLiteral("===="));
    QVERIFY(anyContains(textsBetween(two, 0, 100000), QStringLiteral("付      0.5     10.75")));
    QVERIFY(anyContains(textsBetween(two, 0, 100000), QStringLiteral("2       12.50")));
}

void TestSettle::formsAsPdf_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("twoPart");
    QTest::addColumn<QStringList>("wanted");
    QTest::newRow("invoice") << "InVoice" << false
                             << QStringList{QStringLiteral("药品ID"), QStringLiteral("人血白蛋白注射液"), QStringLiteral("总计:壹仟贰佰壹拾贰元玖角叁分整"),
                                            QStringLiteral("发票号: 20240315103045"), QStringLiteral("Pos机号:300")};
    QTest::newRow("delivery note") << "Dorvish" << false
                                   << QStringList{QStringLiteral("商品配送单"), QStringLiteral("人血白蛋白注射液/10g/50ml/"),
                                                  QStringLiteral("人民币(大写):"), QStringLiteral("开票: 张三"), QStringLiteral("第 1 页")};
    QTest::newRow("two-part form") << "1" << true
                                   << QStringList{QStringLiteral("====欢迎光临康宁大药房===="), QStringLiteral("合计金额(大写):"),
                                                  QStringLiteral("壹仟贰佰壹拾贰元玖角叁分整"), QStringLiteral("收银员：01")};
}

// A settlement prints the form its print box chooses, with the store's texts and the capitals.
void TestSettle::formsAsPdf()
{
    if (!havePdfToText())
        QSKIP("pdftotext is not installed");
    QFETCH(QString, config);
    QFETCH(bool, twoPart);
    QFETCH(QStringList, wanted);
    writeDeliveryNoteKeys();
    // The forms run on wide continuous paper.
    writeIni(QStringLiteral("Print"), QStringLiteral("PageWidth"), QStringLiteral("3800"));
    writeIni(QStringLiteral("Print"), QStringLiteral("PageHeight"), QStringLiteral("2000"));
    const QString pdf = tempDir() + QStringLiteral("/form.pdf");
    QFile::remove(pdf);
    SetReceiptPdfOutput(pdf);
    PrintBoxState box;
    box.printVisible = !twoPart;
    box.printChecked = !twoPart;
    box.printCaption = config == QLatin1String("InVoice") ? QStringLiteral("打印发票") : QStringLiteral("打印销售单");
    box.doubleVisible = twoPart;
    box.doubleChecked = twoPart;
    const PrintForm form = ChoosePrintForm(ReceiptVariant::WalkIn, box, config);
    QString error, message;
    QVERIFY2(PrintSettlementForm(form, sampleRecord(), QStringLiteral("20240315103045"), ReceiptVariant::WalkIn, &error, &message),
             qPrintable(error));
    const QString text = pdfText(pdf);
    for (const QString& want : wanted)
        QVERIFY2(text.contains(want), qPrintable(want + QStringLiteral(" not in:\n") + text));
}

QTEST_MAIN(TestSettle)
#include "test_settle.moc"
