#include "ScreenTour.h"

#include "Common.h"
#include "Login.h"
#include "MainWindow.h"
#include "MenuTable.h"
#include "Msg.h"
#include "ScreenRegistry.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTest>

using namespace TestSupport;

namespace ScreenTour {

namespace {

// The screens' lists get a few rows each.
bool seed()
{
    const QString owner = QStringLiteral("01");
    if (!addOperator(owner, QStringLiteral("张三")) || !addOperator(QStringLiteral("02"), QStringLiteral("李四"))
        || !addPlace(QStringLiteral("前台货柜"), false, QStringLiteral("常温库")) || !addPlace(QStringLiteral("药库"), true, QStringLiteral("常温库"))
        || !authorise(owner, QStringLiteral("前台货柜")) || !authorise(owner, QStringLiteral("药库")))
        return false;
    const char* names[] = {"阿莫西林胶囊", "复方甘草片", "板蓝根颗粒"};
    for (int i = 0; i < 3; ++i) {
        DrugSeed d;
        d.id = i + 1;
        d.name = QString::fromUtf8(names[i]);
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
        b.cabinet = QStringLiteral("药库");
        if (!addBatch(b) || !addStorage(batch, QStringLiteral("前台货柜"), 20 + i, retail(9.5 + i)))
            return false;
        SaleSeed s;
        s.ticket = QStringLiteral("2026030212000%1").arg(i);
        s.saleTime = QStringLiteral("2026-03-02 12:00:0%1").arg(i);
        s.drugId = i + 1;
        s.amount = 2;
        s.inPrice = 2.5;
        s.price = s.price1 = 9.5;
        s.operId = s.salerId = owner;
        s.place = QStringLiteral("前台货柜");
        s.productNo = QStringLiteral("B1");
        if (!addSale(s))
            return false;
    }
    // Drug 1 is sold in parts too (an opened pack lies at the counter); compound 4 is made of
    // drug 3, its barcode starting with "1" as the other codes a walk types do.
    DrugSeed compound;
    compound.id = 4;
    compound.name = QStringLiteral("银翘散");
    compound.py = QStringLiteral("YQS");
    compound.barcode = QStringLiteral("100004");
    compound.herbal = 1;
    if (!addDrugPart(1, 1, QStringLiteral("阿莫西林胶囊(粒)"), QStringLiteral("0.25g"), 24, QStringLiteral("粒"))
        || addPartStorage(QStringLiteral("20260301100000001"), QStringLiteral("前台货柜"), 12, 0.1, 0.5) == 0 || !addDrug(compound)
        || !exec(QStringLiteral("insert into Mixture (Herbal_ID,Drug_ID,DrugAmount) values (4,3,1)")))
        return false;
    // A purchase plan line, an open sale line.
    if (!exec(QStringLiteral("insert into StockPlan (Drug_ID,DrugName,DrugSpec,DrugUnit,Manufacturer,PassNo,MedicamentType,StockPrice,"
                             "SupplyerName,StockAmount) values (1,'阿莫西林胶囊','0.25g*24粒','盒','华北制药股份有限公司','国药准字H20003263',"
                             "'胶囊剂',2.5,'华北医药公司.0571',10)"))
        || !addOpenLine(owner, 1, 1, 2, 9.5))
        return false;
    return addCustomer(1, QStringLiteral("王五"), QStringLiteral("1001"), 1, 1) && addCustomer(2, QStringLiteral("赵六"), QStringLiteral("1002"), 0, 0)
           && addSupplier({1, QStringLiteral("华北医药公司"), QStringLiteral("HBYY"), {}, {}, {}})
           && addSupplier({2, QStringLiteral("康宁制药"), QStringLiteral("KNZY"), {}, {}, {}});
}

} // namespace

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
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
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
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
    // Opened from another screen: as a window of its own.
    w->show();
    eachPage(w, name, [&](const QString& where) { visit(where, w, w); });
    w->hide();
    return QString();
}

} // namespace ScreenTour
