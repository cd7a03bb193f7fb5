#include "ScreenTour.h"

#include "Common.h"
#include "DataModule.h"
#include "LayoutCheck.h"
#include "Login.h"
#include "MainWindow.h"
#include "MenuTable.h"
#include "Msg.h"
#include "ScreenRegistry.h"
#include "Sql.h"
#include "TestSupport.h"

#include <QAction>
#include <QDate>
#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTest>

using namespace TestSupport;

namespace ScreenTour {

namespace {

// The screens' lists get a few rows each, with names, makers, 规格 texts, approval numbers,
// places, staff and figures as long as a shop's real ones: an imported injection with a long
// name and maker, an infusion whose 规格 says what it is counted as, tablets of a ratio, a herb
// stocked in grams (over 1000 in stock), a compound sold by the dose; a batch lying at two
// places at two prices, batches near and past their expiry.
bool seed()
{
    const QString owner = QStringLiteral("1001");
    const QString store = QStringLiteral("药库一号仓库");
    const QString counter = QStringLiteral("前台货柜");
    // Sold today: the lists that show a recent period by default (the ledger, the statistics)
    // have rows. A stored sale line keeps its date alone.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    auto monthsOn = [](int months) { return QDate::currentDate().addMonths(months).toString(QStringLiteral("yyyyMM")); };
    if (!addOperator(owner, QStringLiteral("王芳")) || !addOperator(QStringLiteral("1002"), QStringLiteral("欧阳晓明"))
        || !addPlace(counter, false, QStringLiteral("常温库")) || !addPlace(store, true, QStringLiteral("常温库"))
        || !authorise(owner, counter) || !authorise(owner, store))
        return false;
    struct Drug {
        const char16_t* name;
        const char16_t* spec;
        const char* unit;
        const char16_t* maker;
        double stock;
        int lowLevel;
        int validMonths; // from now: the batch's expiry
    };
    const Drug drugs[] = {
        {LayoutCheck::DrugNameSample, u"20ml:40mg*10支", "盒", LayoutCheck::MakerSample, 20, 50, 2},
        {u"左氧氟沙星氯化钠注射液（双阀软袋）", u"100ml:0.2g(以左氧氟沙星计)", "瓶", u"扬子江药业集团南京海陵药业有限公司", 21, 200, -1},
        {u"当归", u"片", "克", u"安徽亳州市沪谯中药饮片厂有限公司", 1250.5, 0, 20},
    };
    for (int i = 0; i < 3; ++i) {
        const Drug& g = drugs[i];
        DrugSeed d;
        d.id = i + 1;
        d.name = QString::fromUtf16(g.name);
        d.spec = QString::fromUtf16(g.spec);
        d.unit = QString::fromUtf8(g.unit);
        d.maker = QString::fromUtf16(g.maker);
        d.lowLevel = g.lowLevel;
        d.passNo = QStringLiteral("国药准字H2006521%1").arg(i + 6);
        d.py = QStringLiteral("YP%1").arg(i + 1);
        d.barcode = QStringLiteral("69000000000%1").arg(i + 1);
        if (!addDrug(d))
            return false;
        const QString batch = QStringLiteral("2026030110000000%1").arg(i + 1);
        BatchSeed b;
        b.stockIndex = batch;
        b.drugId = i + 1;
        b.inPrice = 2.5 + i;
        b.supplierId = 1;
        b.operId = owner;
        b.stockDate = QStringLiteral("2026-03-01 10:00:00");
        b.cabinet = store;
        b.productNo = QStringLiteral("A2025120%1").arg(i + 1);
        b.validTime = monthsOn(g.validMonths);
        if (!addBatch(b) || !addStorage(batch, counter, g.stock, retail(9.5 + i)))
            return false;
        SaleSeed s;
        s.ticket = QStringLiteral("2026030212000%1").arg(i);
        s.saleTime = today + QStringLiteral(" 00:00:00");
        s.drugId = i + 1;
        s.amount = 2;
        s.inPrice = 2.5;
        s.price = s.price1 = 9.5;
        s.operId = s.salerId = owner;
        s.place = counter;
        s.productNo = QStringLiteral("B1");
        if (!addSale(s))
            return false;
    }
    // The injection's batch also lies in the store room, at another price.
    if (!addStorage(QStringLiteral("20260301100000001"), store, 30, retail(100)))
        return false;
    // Tablets of a ratio, received but not inspected yet.
    DrugSeed tablets;
    tablets.id = 5;
    tablets.name = QStringLiteral("阿莫西林克拉维酸钾片（薄膜衣）");
    tablets.spec = QStringLiteral("0.2285g(7:1)*12片");
    tablets.maker = QStringLiteral("华北制药河北华民药业有限责任公司");
    tablets.passNo = QStringLiteral("国药准字H20065218");
    tablets.py = QStringLiteral("YP5");
    tablets.barcode = QStringLiteral("690000000005");
    tablets.lowLevel = 5;
    BatchSeed pending;
    pending.stockIndex = QStringLiteral("20260301100000005");
    pending.drugId = 5;
    pending.conclusion = QVariant();
    pending.inPrice = 28.55;
    pending.amount = 120;
    pending.supplierId = 1;
    pending.operId = owner;
    pending.stockDate = QStringLiteral("2026-03-01 10:00:00");
    pending.cabinet = store;
    pending.productNo = QStringLiteral("A20251205");
    pending.validTime = monthsOn(24);
    if (!addDrug(tablets) || !addBatch(pending))
        return false;
    // Drug 1 is sold in parts too (an opened pack lies at the counter); compound 4 is made of
    // drug 3, its barcode starting with "1" as the other codes a walk types do; 3 doses of it
    // were sold on a ticket of its own.
    DrugSeed compound;
    compound.id = 4;
    compound.name = QStringLiteral("当归补血汤");
    compound.py = QStringLiteral("YQS");
    compound.barcode = QStringLiteral("100004");
    compound.herbal = 1;
    compound.unit = QStringLiteral("付");
    SaleSeed doses;
    doses.ticket = QStringLiteral("20260302120009");
    doses.saleTime = today + QStringLiteral(" 00:00:00");
    doses.drugId = 4;
    doses.amount = 3;
    doses.inPrice = 1.5;
    doses.price = doses.price1 = 6.5;
    doses.operId = doses.salerId = owner;
    if (!addDrugPart(1, 1, QString::fromUtf16(LayoutCheck::DrugNameSample) + QStringLiteral("(支)"), QStringLiteral("20ml:40mg"), 10,
                     QStringLiteral("支"))
        || addPartStorage(QStringLiteral("20260301100000001"), counter, 12, 0.1, 0.5) == 0 || !addDrug(compound)
        || !exec(QStringLiteral("insert into Mixture (Herbal_ID,Drug_ID,DrugAmount) values (4,3,10)")) || !addSale(doses)
        || !exec(QStringLiteral("update SaleDetail set SaleOnce=1")))
        return false;
    // A purchase plan line, an open sale line, a return awaiting its inspection.
    if (!Sql::exec(DM().db(),
                   QStringLiteral("insert into StockPlan (Drug_ID,DrugName,DrugSpec,DrugUnit,Manufacturer,PassNo,MedicamentType,StockPrice,"
                                  "SupplyerName,StockAmount) values (1,:name,'20ml:40mg*10支','盒',:maker,'国药准字H20065216',"
                                  "'注射剂',45.6,:supplier,10)"),
                   {{QStringLiteral(":name"), QString::fromUtf16(LayoutCheck::DrugNameSample)},
                    {QStringLiteral(":maker"), QString::fromUtf16(LayoutCheck::MakerSample)},
                    {QStringLiteral(":supplier"), QString::fromUtf16(LayoutCheck::SupplierSample)}})
        || !addOpenLine(owner, 1, 1, 2, 9.5)
        || !exec(QStringLiteral("insert into ReturnDrug (Drug_ID,inPrice,Amount,ReturnTime,ReturnPrice,Discount,Stock_Index,Cabinet) "
                                "values (1,2.55,1,'%1 12:00:00',9.5,100,'20260301100000001','%2')")
                     .arg(today, counter)))
        return false;
    return addCustomer(1, QStringLiteral("王五"), QStringLiteral("1001"), 1, 1) && addCustomer(2, QStringLiteral("赵六"), QStringLiteral("1002"), 0, 0)
           && addSupplier({1, QString::fromUtf16(LayoutCheck::SupplierSample), QStringLiteral("JZT"), {}, {}, {}})
           && addSupplier({2, QStringLiteral("康宁制药"), QStringLiteral("KNZY"), {}, {}, {}});
}

} // namespace

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // What the last round brought (a total read beside the window) is laid out too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

bool setUp()
{
    qApp->setFont(ProgramFont());
    tempDir();
    if (!connectFresh(Engine::SQLite) || !seed())
        return false;
    register_masterdata_screens();
    register_stock_screens();
    register_sales_screens();
    register_quality_screens();
    register_admin_screens();

    MainTitle = QStringLiteral("康宁药店");
    TfrmMain* main = frmMain();
    LoginShown = true;
    main->showMaximized();
    if (!QTest::qWaitForWindowExposed(main))
        return false;
    // Active, as a user's: the keys a page takes go where its focus is.
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main))
        return false;
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("1001");
    CurrentOperator.OperName = QStringLiteral("王芳");
    CurrentOperator.OperLevel = true;
    CurrentOperator.A.fill(true);
    ApplyOperatorRights(CurrentOperator);
    return true;
}

void addScreenRows()
{
    QTest::addColumn<QString>("screen");
    QStringList names = ScreenRegistry::instance().names();
    names.sort();
    for (const QString& n : names)
        QTest::newRow(qPrintable(n)) << n;
}

void eachPage(QWidget* scope, const QString& where, const std::function<void(const QString&)>& visit)
{
    QList<QTabWidget*> tabs;
    for (QTabWidget* t : scope->findChildren<QTabWidget*>()) {
        if (!t->isVisible())
            continue;
        bool nested = false;
        for (QWidget* p = t->parentWidget(); p && p != scope; p = p->parentWidget())
            if (qobject_cast<QTabWidget*>(p))
                nested = true;
        if (!nested)
            tabs << t;
    }
    if (tabs.isEmpty()) {
        visit(where);
        return;
    }
    for (QTabWidget* t : tabs) {
        const int keep = t->currentIndex();
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabEnabled(i) || !t->isTabVisible(i))
                continue;
            t->setCurrentIndex(i);
            settle();
            eachPage(t->widget(i), where + QStringLiteral(" [") + t->tabText(i).remove(QLatin1Char('&')) + QStringLiteral("]"), visit);
        }
        t->setCurrentIndex(keep);
        settle();
    }
}

QString visitScreen(const QString& name, Msg::Recorder& rec, const Visit& visit)
{
    const Menu::Item* row = nullptr;
    for (const Menu::Item& i : Menu::items())
        if (i.screen && name == QLatin1String(i.screen) && !row)
            row = &i;
    TfrmMain* main = frmMain();
    const ScreenInfo* info = ScreenRegistry::instance().find(name);
    QWidget* w = info ? info->factory() : nullptr;
    if (!w)
        return name + QStringLiteral(" has no instance");
    if (row && row->act != Menu::Act::Dialog && !qobject_cast<QDialog*>(w)) {
        main->CloseEmbeddedForms();
        QAction* a = main->item(QString::fromLatin1(row->name));
        if (!a || !(a->isEnabled() || row->hidden))
            return QString::fromLatin1(row->name) + QStringLiteral(" is not enabled");
        // A hidden item's screen is embedded by the screen that offers it.
        if (row->hidden)
            main->EmbedScreen(name, QString::fromUtf8(row->suffix), row->page);
        else
            a->trigger();
        settle();
        if (!w->isVisible() || w->parentWidget() != main->clientPanel())
            return name + QStringLiteral(" did not embed");
        eachPage(w, name, [&](const QString& where) { visit(where, w, main); });
        main->CloseEmbeddedForms();
        return QString();
    }
    if (row) {
        // The shell's own way: a modal dialog through Msg::execModal.
        bool ran = false;
        rec.modalHandler = [&](QDialog* d) {
            ran = true;
            d->show();
            eachPage(d, name, [&](const QString& where) { visit(where, d, d); });
            d->hide();
            return int(QDialog::Rejected);
        };
        main->item(QString::fromLatin1(row->name))->trigger();
        rec.modalHandler = nullptr;
        return ran ? QString() : name + QStringLiteral(" did not open");
    }
    // Embedded in the main window by the screen that offers it (the alarm window's list).
    if (name == QLatin1String("Tfrm_StorageAlarm")) {
        main->CloseEmbeddedForms();
        if (!main->EmbedScreen(name, QStringLiteral("_库存下限报警")))
            return name + QStringLiteral(" did not embed");
        settle();
        eachPage(w, name, [&](const QString& where) { visit(where, w, main); });
        main->CloseEmbeddedForms();
        return QString();
    }
    // Opened from another screen: as a window of its own.
    w->show();
    eachPage(w, name, [&](const QString& where) { visit(where, w, w); });
    w->hide();
    return QString();
}

} // namespace ScreenTour
