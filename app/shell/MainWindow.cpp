#include "MainWindow.h"

#include "Common.h"
#include "Config.h"
#include "DataModule.h"
#include "Login.h"
#include "Msg.h"
#include "ScreenRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

TfrmMain*& instanceStore()
{
    static TfrmMain* w = nullptr;
    return w;
}

// Items that need a logged-in operator: disabled at start and again at every logout.
const char* const LoggedInItems[] = {
    "N102", "N103", "N200", "N300", "N400", "N600", "N201", "N202", "N203", "N16", "N301", "N302",
    "N306", "N307", "N7", "N6", "N1", "N304", "N305", "N5", "N8", "N401", "N402", "N403", "N404",
    "N405", "N_OperCabinet", "N_S", "N604", "N605", "N606", "N607", "N608", "N609", "N610", "N611",
    "N612", "N613", "N614", "N615", "N616", "N617", "N618", "N620", "N621",
};

const QString SaleStaScreen = QStringLiteral("Tfrm_SaleSta");

} // namespace

const std::vector<MenuScreen>& MenuScreens()
{
    static const std::vector<MenuScreen> screens = {
        {"N201", "TfrmSale"}, {"N203", "TfrmReturn"}, {"N16", "Tfrm_ReturnCheck"},
        {"N202", "Tfrm_SaleSta"}, {"N601", "Tfrm_SaleSta"}, {"N602", "Tfrm_SaleSta"},
        {"N619", "Tfrm_SaleSta"}, {"N603", "Tfrm_SaleSta"},
        {"N301", "TfrmStockIn"}, {"N7", "TfrmStockOut"}, {"N6", "Tfrm_ChangePrice"},
        {"N604", "Tfrm_ChangePrice"}, {"N306", "Tfrm_CabinetChange"}, {"N307", "TFrm_Environment"},
        {"N617", "TFrm_Environment"}, {"N302", "Tfrm_StorageCheck"}, {"N605", "Tfrm_StorageCheck"},
        {"N28", "Tfrm_StorageCheck"}, {"N304", "TfrmStorageQuery"}, {"N606", "TfrmStorageQuery"},
        {"N607", "TfrmStorageQuery"}, {"N608", "TfrmStorageQuery"}, {"N609", "TfrmStorageQuery"},
        {"N610", "TfrmStorageQuery"}, {"N305", "TfrmValidQuery"}, {"N611", "TfrmValidQuery"},
        {"N5", "TfrmStockQuery"}, {"N612", "TfrmStockQuery"}, {"N613", "TfrmStockQuery"},
        {"N614", "TfrmStockQuery"}, {"N8", "TfrmStockOutQuery"}, {"N615", "TfrmStockOutQuery"},
        {"N1", "TfrmPack"}, {"N616", "TfrmPack"}, {"N19", "TfrmStockChange"}, {"NN", "TfrmPack1"},
        {"N401", "TfrmDrugDict"}, {"N618", "TfrmDrugDict"}, {"N621", "TfrmDrugDict"},
        {"N402", "TfrmBaseInfo"}, {"N403", "TfrmOperManage"}, {"N620", "TfrmOperManage"},
        {"N405", "TFrm_Backup"}, {"N17", "TFrm_DrugRecord"}, {"N25", "Tfrm_MedicalHickey"},
        {"N24", "Tfrm_QualityQry"}, {"N_Device", "TFrm_DeviceRecord"}, {"N_MeasureDev", "TFrm_MeasureDev"},
        {"N27", "TFrm_ReportInfo"}, {"N30", "Tfrm_KickBackDrug"}, {"N31", "Tfrm_HerbCheck"},
        {"N32", "TFrm_Refuse"}, {"N15", "Tfrm_PactQuery"}, {"N13", "Tfrm_RecipeMNG"},
        {"N23", "Tfrm_RecipeSaleSta"}, {"N21", "TFrm_PartSaleQry"}, {"N29", "Tfrm_DrugDestroy"},
        {"N106", "Tfrm_DBConfig"}, {"N_OperCabinet", "Tfrm_OperCabinet"}, {"N_S", "TFrm_SysSet"},
        {"N404", "TfrmSysInitial"},
    };
    return screens;
}

// ---- Client panel ----------------------------------------------------------

TClientPanel::TClientPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel1"));
    setAutoFillBackground(true);
}

void TClientPanel::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

bool TClientPanel::hasPicture() const
{
    return !m_picture.isNull();
}

void TClientPanel::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), m_picture);
}

// ---- Main window -----------------------------------------------------------

TfrmMain* frmMain()
{
    if (!instanceStore())
        new TfrmMain; // registers itself; lives until exit
    return instanceStore();
}

void CloseEmbeddedForms()
{
    if (instanceStore())
        instanceStore()->CloseEmbeddedForms();
}

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent)
{
    instanceStore() = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Kelvaro"));
    LoginShown = true;

    Panel1 = new TClientPanel;
    auto* panelLayout = new QGridLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    buildMenus();
    buildToolBar();
    buildNavigationBar();
    buildStatusBar();

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->addWidget(LMDButtonBar1);
    m_splitter->addWidget(Panel1);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setCollapsible(1, false);
    m_splitter->setSizes({121, 900});
    setCentralWidget(m_splitter);

    // Items whose screens no folder has registered stay present but disabled.
    for (const auto& [name, screen] : m_itemScreen)
        if (!ScreenRegistry::instance().has(screen))
            m_items[name]->setEnabled(false);
    item(QStringLiteral("N33"))->setEnabled(false);
    item(QStringLiteral("N14"))->setVisible(false);
    item(QStringLiteral("N18"))->setVisible(false);
    item(QStringLiteral("N19"))->setVisible(false);
    SetLoggedOutMenus();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    Timer1->start();

    // Key preview: the window sees keys before the focused control.
    qApp->installEventFilter(this);
}

TfrmMain::~TfrmMain()
{
    // The screens belong to their folders' accessors, not to this window: they outlive it.
    for (QWidget* w : Panel1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->setParent(nullptr);
    }
    if (instanceStore() == this)
        instanceStore() = nullptr;
}

QAction* TfrmMain::item(const QString& name) const
{
    const auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second;
}

void TfrmMain::setItemEnabled(const QString& name, bool enabled)
{
    QAction* a = item(name);
    if (!a)
        return;
    const auto it = m_itemScreen.find(name);
    if (it != m_itemScreen.end() && !ScreenRegistry::instance().has(it->second))
        enabled = false;
    a->setEnabled(enabled);
}

bool TfrmMain::itemEnabled(const QString& name) const
{
    const QAction* a = item(name);
    return a && a->isEnabled();
}

void TfrmMain::triggerIfEnabled(const QString& name)
{
    if (QAction* a = item(name); a && a->isEnabled())
        a->trigger();
}

QMenu* TfrmMain::addSubmenu(const char* name, const QString& caption)
{
    QMenu* m = menuBar()->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    m_items[QString::fromLatin1(name)] = m->menuAction();
    return m;
}

QAction* TfrmMain::addItem(QMenu* menu, const char* name, const QString& caption, const QString& shortcut)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut));
    if (menu)
        menu->addAction(a);
    m_items[QString::fromLatin1(name)] = a;
    return a;
}

void TfrmMain::wire(const char* itemName, const char* screen, const QString& suffix, int page)
{
    const QString s = QString::fromLatin1(screen);
    m_itemScreen[QString::fromLatin1(itemName)] = s;
    connect(item(QString::fromLatin1(itemName)), &QAction::triggered, this, [this, s, suffix, page] {
        EmbedScreen(s, suffix, page);
    });
}

void TfrmMain::wireTested(const char* itemName, const char* tested, const char* screen, const QString& suffix, int page)
{
    const QString s = QString::fromLatin1(screen);
    const QString t = QString::fromLatin1(tested);
    m_itemScreen[QString::fromLatin1(itemName)] = s;
    connect(item(QString::fromLatin1(itemName)), &QAction::triggered, this, [this, s, t, suffix, page] {
        if (itemEnabled(t))
            EmbedScreen(s, suffix, page);
    });
}

void TfrmMain::wireDialog(const char* itemName, const char* screen)
{
    const QString s = QString::fromLatin1(screen);
    m_itemScreen[QString::fromLatin1(itemName)] = s;
    connect(item(QString::fromLatin1(itemName)), &QAction::triggered, this, [s] {
        const ScreenInfo* info = ScreenRegistry::instance().find(s);
        if (!info || !info->factory)
            return;
        QWidget* w = info->factory();
        if (auto* dlg = qobject_cast<QDialog*>(w))
            Msg::execModal(dlg);
        else if (w)
            w->show();
    });
}

void TfrmMain::buildMenus()
{
    // 系统
    QMenu* m = addSubmenu("N100", QStringLiteral("系统"));
    connect(addItem(m, "N101", QStringLiteral("员工登录"), QStringLiteral("Ctrl+L")), &QAction::triggered, this,
            [] { Msg::execModal(frmLogin()); });
    connect(addItem(m, "N102", QStringLiteral("员工注销"), QStringLiteral("Ctrl+O")), &QAction::triggered, this,
            [] { Logout(); });
    connect(addItem(m, "N103", QStringLiteral("修改密码")), &QAction::triggered, this,
            [] { Msg::execModal(frm_MdPwd()); });
    m->addSeparator();
    addItem(m, "N106", QStringLiteral("数据库设置"));
    wireDialog("N106", "Tfrm_DBConfig");
    addItem(m, "N33", QStringLiteral("系统设置")); // no action of its own
    QAction* bar = addItem(m, "N105", QStringLiteral("显示导航栏"));
    bar->setCheckable(true);
    bar->setChecked(true);
    connect(bar, &QAction::triggered, this, &TfrmMain::toggleNavigationBar);
    m->addSeparator();
    // Ctrl+E stays with the sale screen's customer-number field.
    connect(addItem(m, "N104", QStringLiteral("退出"), QStringLiteral("Alt+X")), &QAction::triggered, this,
            [this] { close(); });

    // 零售业务
    m = addSubmenu("N200", QStringLiteral("零售业务"));
    addItem(m, "N202", QStringLiteral("销售统计"), QStringLiteral("F4"));
    m_itemScreen[QStringLiteral("N202")] = SaleStaScreen;
    connect(item(QStringLiteral("N202")), &QAction::triggered, this, [this] { ShowSaleSta(-1, true); });
    addItem(m, "N201", QStringLiteral("零售业务"), QStringLiteral("F3"));
    wire("N201", "TfrmSale", QStringLiteral("_药品零售"));
    addItem(m, "N18", QStringLiteral("医保销售"));
    m->addSeparator();
    addItem(m, "N203", QStringLiteral("退货处理"));
    wire("N203", "TfrmReturn", QStringLiteral("_零售退货"));
    addItem(m, "N16", QStringLiteral("退货验收"));
    wire("N16", "Tfrm_ReturnCheck", QStringLiteral("_退货验收"));

    // 库存管理
    m = addSubmenu("N300", QStringLiteral("库存管理"));
    addItem(m, "N301", QStringLiteral("药品入库"), QStringLiteral("F5"));
    wire("N301", "TfrmStockIn", QStringLiteral("_药品入库"));
    addItem(m, "N7", QStringLiteral("药品出库"));
    wire("N7", "TfrmStockOut", QStringLiteral("_药品出库"));
    addItem(m, "N6", QStringLiteral("药品调价"), QStringLiteral("F6"));
    wire("N6", "Tfrm_ChangePrice", QStringLiteral("_药品调价"));
    addItem(m, "N306", QStringLiteral("库存调整"));
    wire("N306", "Tfrm_CabinetChange", QStringLiteral("_库存调整"));
    addItem(m, "N307", QStringLiteral("库房温湿度纪录"));
    wire("N307", "TFrm_Environment", QStringLiteral("_库存温湿度纪录"));
    addItem(m, "N302", QStringLiteral("药品养护"));
    wire("N302", "Tfrm_StorageCheck", QStringLiteral("_库存养护"));
    m->addSeparator();
    addItem(m, "N304", QStringLiteral("药品库存量查询"), QStringLiteral("F7"));
    wire("N304", "TfrmStorageQuery", QStringLiteral("_药品库存查询"));
    addItem(m, "N305", QStringLiteral("药品有效期查询"), QStringLiteral("F8"));
    wire("N305", "TfrmValidQuery", QStringLiteral("_有效期查询"));
    addItem(m, "N5", QStringLiteral("药品入库记录查询"), QStringLiteral("F9"));
    wire("N5", "TfrmStockQuery", QStringLiteral("_入库记录查询"));
    addItem(m, "N8", QStringLiteral("药品出库记录查询"));
    wire("N8", "TfrmStockOutQuery", QStringLiteral("_出库记录查询"));
    addItem(m, "N1", QStringLiteral("药品进出明细查询"));
    wire("N1", "TfrmPack", QStringLiteral("_进出明细查询"));
    addItem(m, "N19", QStringLiteral("入库信息修改"));
    wire("N19", "TfrmStockChange", QStringLiteral("_入库信息修改"));

    // 系统维护
    m = addSubmenu("N400", QStringLiteral("系统维护"));
    addItem(m, "N401", QStringLiteral("药品字典管理"), QStringLiteral("F10"));
    wire("N401", "TfrmDrugDict", QStringLiteral("_药品字典管理"));
    addItem(m, "N402", QStringLiteral("基本信息管理"));
    wire("N402", "TfrmBaseInfo", QStringLiteral("_基本信息维护"));
    addItem(m, "N403", QStringLiteral("人员管理"), QStringLiteral("F11"));
    wire("N403", "TfrmOperManage", QStringLiteral("_员工管理"));
    addItem(m, "N405", QStringLiteral("数据备份"));
    wire("N405", "TFrm_Backup", QStringLiteral("_历史数据备份"));
    addItem(m, "N_OperCabinet", QStringLiteral("仓库授权"));
    wireDialog("N_OperCabinet", "Tfrm_OperCabinet");
    addItem(m, "N_S", QStringLiteral("系统设置"));
    wireDialog("N_S", "TFrm_SysSet");
    addItem(m, "N404", QStringLiteral("系统初始化"));
    wireDialog("N404", "TfrmSysInitial");
    connect(addItem(m, "N14", QStringLiteral("药监局密码修改")), &QAction::triggered, this, [] {
        Tfrm_YJJ* d = frm_YJJ();
        d->show();
        d->raise();
        d->activateWindow();
    });
    m->addSeparator();
    addItem(m, "N17", QStringLiteral("药品档案"));
    wire("N17", "TFrm_DrugRecord", QStringLiteral("_药品档案"));
    addItem(m, "N25", QStringLiteral("医疗器械质量验收"));
    wire("N25", "Tfrm_MedicalHickey", QStringLiteral("_医疗器械质量验收记录"));
    addItem(m, "N24", QStringLiteral("药品质量查询登记"));
    wire("N24", "Tfrm_QualityQry", QStringLiteral("_药品质量查询登记"));
    addItem(m, "N_Device", QStringLiteral("设施,设备档案"));
    wire("N_Device", "TFrm_DeviceRecord", QStringLiteral("_设备档案"));
    addItem(m, "N_MeasureDev", QStringLiteral("计量器管理"));
    wire("N_MeasureDev", "TFrm_MeasureDev", QStringLiteral("_计量器管理"));
    addItem(m, "N27", QStringLiteral("客户意见及投诉受理"));
    wire("N27", "TFrm_ReportInfo", QStringLiteral("_客户意见及投诉受理"));
    addItem(m, "N30", QStringLiteral("药品不良情况反应表"));
    wire("N30", "Tfrm_KickBackDrug", QStringLiteral("_药品不良反应登记表"));
    addItem(m, "N31", QStringLiteral("中药调配复核记录"));
    wire("N31", "Tfrm_HerbCheck", QStringLiteral("_中药调配复核记录"));
    addItem(m, "N32", QStringLiteral("药品拒收报告单"));
    wire("N32", "TFrm_Refuse", QStringLiteral("_药品拒收报告单"));

    // GSP报表
    m = addSubmenu("N600", QStringLiteral("GSP报表"));
    addItem(m, "N15", QStringLiteral("采购合同"));
    wire("N15", "Tfrm_PactQuery", QStringLiteral("_合同查询"));
    addItem(m, "N13", QStringLiteral("处方查询"));
    wire("N13", "Tfrm_RecipeMNG", QStringLiteral("_处方查询"));
    m->addSeparator();
    const struct { const char* name; const char* caption; int page; } saleSta[] = {
        {"N601", "销售统计（按药品）", -1}, {"N602", "销售统计（按销售员）", -1},
    };
    for (const auto& s : saleSta) {
        addItem(m, s.name, QString::fromUtf8(s.caption));
        m_itemScreen[QString::fromLatin1(s.name)] = SaleStaScreen;
        connect(item(QString::fromLatin1(s.name)), &QAction::triggered, this, [this, p = s.page] { ShowSaleSta(p, false); });
    }
    addItem(m, "N23", QStringLiteral("处方药调配销售记录"));
    wire("N23", "Tfrm_RecipeSaleSta", QStringLiteral("_处方药调配销售记录"));
    addItem(m, "N619", QStringLiteral("销售明细"));
    m_itemScreen[QStringLiteral("N619")] = SaleStaScreen;
    connect(item(QStringLiteral("N619")), &QAction::triggered, this, [this] { ShowSaleSta(1, false); });
    addItem(m, "N21", QStringLiteral("拆零销售明细"));
    wire("N21", "TFrm_PartSaleQry", QStringLiteral("_拆零销售明细"));
    addItem(m, "N603", QStringLiteral("客户应收应付"));
    m_itemScreen[QStringLiteral("N603")] = SaleStaScreen;
    connect(item(QStringLiteral("N603")), &QAction::triggered, this, [this] { ShowSaleSta(2, false); });
    m->addSeparator();
    addItem(m, "N604", QStringLiteral("药品调价"));
    wireTested("N604", "N6", "Tfrm_ChangePrice", QStringLiteral("_药品调价"), 0);
    addItem(m, "N605", QStringLiteral("库房养护"));
    wireTested("N605", "N302", "Tfrm_StorageCheck", QStringLiteral("_库存药品养护"), 1);
    addItem(m, "N606", QStringLiteral("库存量查询"));
    wireTested("N606", "N304", "TfrmStorageQuery", QStringLiteral("_药品库存查询"), 0);
    addItem(m, "N607", QStringLiteral("库存明细"));
    wireTested("N607", "N304", "TfrmStorageQuery", QStringLiteral("_药品库存查询"), 1);
    addItem(m, "N609", QStringLiteral("拆零库存明细"));
    wireTested("N609", "N304", "TfrmStorageQuery", QStringLiteral("_药品库存查询"), 2);
    addItem(m, "N608", QStringLiteral("库存盘点"));
    wireTested("N608", "N304", "TfrmStorageQuery", QStringLiteral("_药品库存查询"), 1);
    addItem(m, "N610", QStringLiteral("拆零库存盘点"));
    wireTested("N610", "N304", "TfrmStorageQuery", QStringLiteral("_药品库存查询"), 2);
    addItem(m, "N611", QStringLiteral("库存药品有效期报表"));
    wireTested("N611", "N305", "TfrmValidQuery", QStringLiteral("_有效期查询"));
    addItem(m, "N617", QStringLiteral("库房温湿度纪录"));
    wireTested("N617", "N307", "TFrm_Environment", QStringLiteral("_库存温湿度纪录"), 1);
    addItem(m, "N28", QStringLiteral("不合格药品记录"));
    m_itemScreen[QStringLiteral("N28")] = QStringLiteral("Tfrm_StorageCheck");
    connect(item(QStringLiteral("N28")), &QAction::triggered, this, [this] {
        if (CurrentOperator.Oper_ID.isEmpty())
            return;
        ScreenRegistry::instance().callHook(QStringLiteral("StorageCheckUnqualified"));
        EmbedScreen(QStringLiteral("Tfrm_StorageCheck"), QStringLiteral("_不合格药品记录"), 1);
    });
    addItem(m, "N29", QStringLiteral("不合格药品销毁记录"));
    wire("N29", "Tfrm_DrugDestroy", QStringLiteral("_不合格药品销毁记录"));
    addItem(m, "NN", QStringLiteral("仓库变动表"));
    wire("NN", "TfrmPack1", QStringLiteral("_仓库变动表"));
    m->addSeparator();
    addItem(m, "N612", QStringLiteral("药品购进纪录"));
    wireTested("N612", "N5", "TfrmStockQuery", QStringLiteral("_入库记录查询"), 1);
    addItem(m, "N613", QStringLiteral("入库验收纪录"));
    wireTested("N613", "N5", "TfrmStockQuery", QStringLiteral("_入库记录查询"), 1);
    addItem(m, "N614", QStringLiteral("供应商应收应付"));
    wireTested("N614", "N5", "TfrmStockQuery", QStringLiteral("_入库记录查询"), 2);
    addItem(m, "N615", QStringLiteral("出库清单"));
    wireTested("N615", "N8", "TfrmStockOutQuery", QStringLiteral("_出库记录查询"));
    addItem(m, "N616", QStringLiteral("药品进出明细"));
    wireTested("N616", "N1", "TfrmPack", QStringLiteral("_药品进出明细"));
    addItem(m, "N618", QStringLiteral("经营药品明细"));
    wireTested("N618", "N401", "TfrmDrugDict", QStringLiteral("_药品字典管理"));
    addItem(m, "N621", QStringLiteral("首营药品纪录"));
    wireTested("N621", "N401", "TfrmDrugDict", QStringLiteral("_药品字典管理"));
    addItem(m, "N620", QStringLiteral("员工信息"));
    wireTested("N620", "N403", "TfrmOperManage", QStringLiteral("_用户管理"));

    // 帮助
    m = addSubmenu("N500", QStringLiteral("帮助"));
    connect(addItem(m, "N501", QStringLiteral("内容"), QStringLiteral("F1")), &QAction::triggered, this,
            &TfrmMain::showHelp);
    connect(addItem(m, "N504", QStringLiteral("关于...")), &QAction::triggered, this, &TfrmMain::showAbout);

    // F2 lives on the window, not in a menu: a hidden action would not answer its shortcut.
    QAction* f2 = addItem(nullptr, "F21", QStringLiteral("F2"), QStringLiteral("F2"));
    addAction(f2);
    connect(f2, &QAction::triggered, this, &TfrmMain::F21Click);
}

void TfrmMain::buildToolBar()
{
    auto* tb = addToolBar(QStringLiteral("工具栏"));
    tb->setObjectName(QStringLiteral("CoolBar1"));
    tb->setMovable(false);
    tb->setFloatable(false);
    const struct { const char* name; const char* caption; const char* acts; } buttons[] = {
        {"LMDSpeedButton4", "用户登录", "N101"}, {"LMDSpeedButton3", "用户注销", "N102"},
        {"LMDSpeedButton2", "零售(F3)", "N201"}, {"LMDSpeedButton5", "统计(F4)", ""},
        {"LMDSpeedButton7", "入库(F5)", "N301"}, {"LMDSpeedButton6", "入库查询", "N5"},
        {"LMDSpeedButton11", "库存查询", "N304"}, {"LMDSpeedButton9", "字典(F10)", "N401"},
        {"LMDSpeedButton8", "基本信息", "N402"}, {"LMDSpeedButton1", "帮助(F1)", ""},
        {"LMDSpeedButton10", "退出(&E)", ""},
    };
    for (const auto& b : buttons) {
        auto* btn = new QToolButton(tb);
        btn->setObjectName(QString::fromLatin1(b.name));
        btn->setText(QString::fromUtf8(b.caption));
        btn->setAutoRaise(true);
        btn->setFocusPolicy(Qt::NoFocus);
        btn->setMinimumWidth(72);
        tb->addWidget(btn);
        const QString acts = QString::fromLatin1(b.acts);
        const QString name = QString::fromLatin1(b.name);
        if (name == QLatin1String("LMDSpeedButton5")) {
            connect(btn, &QToolButton::clicked, this, [this] {
                if (itemEnabled(QStringLiteral("N202")))
                    ShowSaleSta(-1, true, true);
            });
        } else if (name == QLatin1String("LMDSpeedButton1")) {
            connect(btn, &QToolButton::clicked, this, &TfrmMain::showHelp);
        } else if (name == QLatin1String("LMDSpeedButton10")) {
            connect(btn, &QToolButton::clicked, this, [this] { close(); });
        } else {
            connect(btn, &QToolButton::clicked, this, [this, acts] { triggerIfEnabled(acts); });
        }
        if (name == QLatin1String("LMDSpeedButton3") || name == QLatin1String("LMDSpeedButton1"))
            tb->addSeparator();
    }
}

void TfrmMain::buildNavigationBar()
{
    LMDButtonBar1 = new QToolBox;
    LMDButtonBar1->setObjectName(QStringLiteral("LMDButtonBar1"));
    LMDButtonBar1->setMinimumWidth(121);
    LMDButtonBar1->setMaximumWidth(240);

    using Action = std::function<void()>;
    auto section = [this](const QString& title, const std::vector<std::pair<QString, Action>>& entries) {
        auto* page = new QWidget;
        auto* lay = new QVBoxLayout(page);
        lay->setContentsMargins(4, 4, 4, 4);
        lay->setSpacing(2);
        for (const auto& [caption, act] : entries) {
            auto* btn = new QToolButton(page);
            btn->setText(caption);
            btn->setObjectName(QStringLiteral("bar_") + caption);
            btn->setAutoRaise(true);
            btn->setFocusPolicy(Qt::NoFocus);
            btn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            btn->setMinimumHeight(30);
            connect(btn, &QToolButton::clicked, this, act);
            lay->addWidget(btn);
        }
        lay->addStretch(1);
        LMDButtonBar1->addItem(page, title);
    };
    auto acts = [this](const char* name) -> Action {
        const QString n = QString::fromLatin1(name);
        return [this, n] { triggerIfEnabled(n); };
    };
    auto embedIf = [this](const char* tested, const char* screen, const char* suffix) -> Action {
        const QString t = QString::fromLatin1(tested);
        const QString s = QString::fromLatin1(screen);
        const QString x = QString::fromUtf8(suffix);
        return [this, t, s, x] {
            if (itemEnabled(t))
                EmbedScreen(s, x);
        };
    };

    section(QStringLiteral("用户登录"), {
        {QStringLiteral("登录"), acts("N101")},
        {QStringLiteral("修改密码"), acts("N103")},
        {QStringLiteral("注销"), acts("N102")},
        {QStringLiteral("退出"), [this] {
             if (Logout())
                 close();
         }},
    });
    section(QStringLiteral("零售业务"), {
        {QStringLiteral("零售业务"), acts("N201")},
        {QStringLiteral("销售统计"), [this] {
             if (itemEnabled(QStringLiteral("N202")))
                 ShowSaleSta(-1, true, true);
         }},
        {QStringLiteral("退货处理"), acts("N203")},
    });
    section(QStringLiteral("库存管理"), {
        {QStringLiteral("药品入库"), acts("N301")},
        {QStringLiteral("药品出库"), acts("N7")},
        {QStringLiteral("药品调价"), acts("N6")},
        {QStringLiteral("库存养护"), embedIf("N302", "Tfrm_StorageCheck", "_库存药品养护")},
        {QStringLiteral("库存查询"), acts("N304")},
        {QStringLiteral("过期查询"), acts("N305")},
        {QStringLiteral("入库查询"), acts("N5")},
        {QStringLiteral("出库查询"), acts("N8")},
        {QStringLiteral("进出明细"), embedIf("N1", "TfrmPack", "_药品进出明细")},
        {QStringLiteral("库存调整"), acts("N306")},
        {QStringLiteral("仓库变动表"), [this] { EmbedScreen(QStringLiteral("TfrmPack1"), QStringLiteral("_仓库变动表")); }},
    });
    section(QStringLiteral("系统维护"), {
        {QStringLiteral("药物字典"), acts("N401")},
        {QStringLiteral("基本信息"), acts("N402")},
        {QStringLiteral("用户管理"), acts("N403")},
        {QStringLiteral("系统初始化"), acts("N404")},
        {QStringLiteral("数据备份"), acts("N405")},
    });
}

void TfrmMain::buildStatusBar()
{
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("LMDStatusBar1"));
    const int widths[4] = {120, 450, 260, 0};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel;
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        if (widths[i] > 0)
            l->setMinimumWidth(widths[i]);
        sb->addWidget(l, i == 3 ? 1 : 0);
        m_panels[i] = l;
    }
    m_panels[1]->setText(QStringLiteral("F1-帮助 F7-库存查询 F8-效期查询 F9-入库查询 F11-用户管理"));
    // The fixed panels keep their widths, or more where the font needs it.
    for (int i : {0, 1, 2}) {
        const QString sample = i == 0   ? QStringLiteral("普通操作员:王小二三")
                               : i == 1 ? m_panels[1]->text()
                                        : QStringLiteral("条码输入(F2)  2000-01-01 00:00:00");
        QFont f = m_panels[i]->font();
        f.setBold(i == 2);
        m_panels[i]->setMinimumWidth(std::max(widths[i], QFontMetrics(f).horizontalAdvance(sample) + 12));
    }
    m_panels[2]->setStyleSheet(QStringLiteral("QLabel { color: #800000; font-weight: bold; }"));
    m_panels[2]->setText(inputModeText() + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    m_panels[3]->setText(QStringLiteral("版本号:4.0.11.10"));
}

void TfrmMain::SetLoggedOutMenus()
{
    item(QStringLiteral("N101"))->setEnabled(true);
    for (const char* name : LoggedInItems)
        item(QString::fromLatin1(name))->setEnabled(false);
}

QString TfrmMain::inputModeText() const
{
    return BarcodeInputMode ? QStringLiteral("条码输入(F2)  ") : QStringLiteral("普通输入(F2)  ");
}

void TfrmMain::Timer1Timer()
{
    m_panels[2]->setText(inputModeText() + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (itemEnabled(QStringLiteral("N101")) && !LoginShown) {
        LoginShown = true;
        Msg::execModal(frmLogin());
    }
}

void TfrmMain::F21Click()
{
    BarcodeInputMode = !BarcodeInputMode;
    m_panels[2]->setText(inputModeText() + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TfrmMain::SetOperatorStatusText(const QString& text)
{
    m_panels[0]->setText(text);
}

QString TfrmMain::statusPanelText(int panel) const
{
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

void TfrmMain::LockMasterDataEditing()
{
    ScreenRegistry::instance().callHook(QStringLiteral("LockMasterDataEditing"));
}

void TfrmMain::setNavigationBarVisible(bool visible)
{
    item(QStringLiteral("N105"))->setChecked(visible);
    LMDButtonBar1->setVisible(visible);
}

bool TfrmMain::navigationBarVisible() const
{
    return !LMDButtonBar1->isHidden();
}

void TfrmMain::toggleNavigationBar()
{
    const bool on = item(QStringLiteral("N105"))->isChecked();
    LMDButtonBar1->setVisible(on);
    QSqlQuery& q = DM().InitQuery();
    q.finish();
    if (!q.prepare(QStringLiteral("update VersionInfo set Content=:Content where Name=:Name"))) {
        DM().reportError(q);
        return;
    }
    q.bindValue(QStringLiteral(":Content"), on ? QStringLiteral("1") : QStringLiteral("0"));
    q.bindValue(QStringLiteral(":Name"), QStringLiteral("ButtonBar"));
    if (!q.exec())
        DM().reportError(q);
}

void TfrmMain::setBackground(const QPixmap& picture)
{
    Panel1->setPicture(picture);
}

void TfrmMain::showAbout()
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("AboutBox"));
    dlg.setWindowTitle(QStringLiteral("关于Kelvaro"));
    auto* lay = new QVBoxLayout(&dlg);
    auto* product = new QLabel(QStringLiteral("Kelvaro"));
    QFont f = product->font();
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    product->setFont(f);
    product->setAlignment(Qt::AlignCenter);
    lay->addWidget(product);
    auto* about = new QLabel(QStringLiteral("药店管理系统\n版本 4.0"));
    about->setAlignment(Qt::AlignCenter);
    lay->addWidget(about);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    lay->addWidget(buttons);
    Msg::execModal(&dlg);
}

void TfrmMain::showHelp()
{
    const QString path = WorkPath(QStringLiteral("help/index.html"));
    if (!QFile::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        Msg::error(QStringLiteral("无法打开帮助文件：") + path);
}

// ---- Embedding -------------------------------------------------------------

void TfrmMain::CloseEmbeddedForms()
{
    const QList<QWidget*> children = Panel1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : children)
        w->close();
}

QWidget* TfrmMain::prepareEmbed(const QString& screen)
{
    const ScreenInfo* info = ScreenRegistry::instance().find(screen);
    if (!info || !info->factory)
        return nullptr;
    QWidget* w = info->factory();
    if (!w)
        return nullptr;
    if (w->parentWidget() != Panel1) {
        w->setParent(Panel1, Qt::Widget);
        // An embedded screen covers the background picture, as a form of its own would.
        w->setAutoFillBackground(true);
        w->hide();
        static_cast<QGridLayout*>(Panel1->layout())->addWidget(w, 0, 0);
    }
    m_embedded[screen] = w;
    CloseEmbeddedForms();
    return w;
}

void TfrmMain::finishEmbed(QWidget* w, const QString& suffix, int page)
{
    w->show();
    w->raise();
    if (page >= 0) {
        auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        if (!tabs)
            tabs = w->findChild<QTabWidget*>();
        if (tabs && page < tabs->count())
            tabs->setCurrentIndex(page);
    }
    setWindowTitle(MainTitle + suffix);
}

QWidget* TfrmMain::EmbedScreen(const QString& screen, const QString& suffix, int page)
{
    // Every working screen shows business data: none opens before an operator logs in.
    if (CurrentOperator.Oper_ID.isEmpty())
        return nullptr;
    QWidget* w = prepareEmbed(screen);
    if (!w)
        return nullptr;
    finishEmbed(w, suffix, page);
    return w;
}

QWidget* TfrmMain::visibleScreen(const QString& screen) const
{
    const auto it = m_embedded.find(screen);
    if (it == m_embedded.end() || !it->second || it->second->isHidden())
        return nullptr;
    return it->second;
}

void TfrmMain::ShowSaleSta(int page, bool fromN202, bool viaButton)
{
    if (CurrentOperator.Oper_ID.isEmpty())
        return;
    QWidget* w = prepareEmbed(SaleStaScreen);
    if (!w)
        return;
    ScreenRegistry& reg = ScreenRegistry::instance();
    const bool a1 = CurrentOperator.right(1);
    const bool a2 = CurrentOperator.right(2);
    reg.callHook(QStringLiteral("SaleStaMaskProfit"), !a2);
    if (fromN202 && !a2)
        reg.callHook(QStringLiteral("SaleStaDatePickers"), ReadDrugIni(QStringLiteral("Config"), QStringLiteral("SaleStaVisual")) != QLatin1String("1"));
    if (a1 || (viaButton && a2))
        finishEmbed(w, QStringLiteral("_销售统计"), page);
}

// ---- Window events ---------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // Start-up runs from the event loop, after the window is on screen.
        QTimer::singleShot(0, this, &TfrmMain::firstShown);
    }
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (Msg::show(Msg::Kind::Warning, QStringLiteral("确定要退出吗？"), QStringLiteral("退出确认"),
                  QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok) {
        event->ignore();
        return;
    }
    if (!Logout()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const int key = ke->key();
        if (ke->modifiers() == Qt::ControlModifier && (key == Qt::Key_W || key == Qt::Key_Q || key == Qt::Key_E)
            && static_cast<QWidget*>(watched)->window() == this && visibleScreen(QStringLiteral("TfrmSale"))) {
            ScreenRegistry::instance().callHook(QStringLiteral("SaleCtrlKey"), key);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
