/*
 * Builds the main window: menus from the Menu::items table, a toolbar and a navigation bar whose
 * buttons follow the menu items' states, four status panels, and a central panel where registered
 * screens are embedded one at a time. Actions are stored by name in m_items so that login and
 * other code address them by item name. m_itemScreen links items to screens so an item whose
 * screen is unregistered cannot be enabled. Screens come from ScreenRegistry factories, are
 * reparented into Panel1's single grid cell and brought up by ScreenBase::showEmbedded, while
 * other folders' behaviour is reached through named hooks. An application-wide event filter and a
 * one-second timer handle connection restore, window fitting, sale shortcuts, the clock and the
 * login offer.
 */
#include "MainWindow.h"

#include "app/ui/EnterChain.h"
#include "app/ui/ReadableTexts.h"
#include "app/ui/ScreenBase.h"

#include "Common.h"
#include "Config.h"
#include "DataModule.h"
#include "Login.h"
#include "MenuTable.h"
#include "Msg.h"
#include "ScreenRegistry.h"
#include "Settings.h"
#include "Notice.h"
#include "WindowFit.h"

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
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

TfrmMain*& instanceStore()
{
    // A function-local static, so it is null until the constructor stores the window.
    static TfrmMain* w = nullptr;
    return w;
}

const QString SaleStaScreen = QStringLiteral("Tfrm_SaleSta");

} // namespace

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

// With no picture, nothing beyond the auto-filled background is painted.
void TClientPanel::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the whole panel; its aspect ratio is not kept.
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
    // Stored first, so frmMain() and current() return this window while the rest of the
    // constructor runs.
    instanceStore() = this;
    setCurrent(this);
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Kelvaro"));
    // Starts true so Timer1 offers no login until something clears it; offerLogin acts only while
    // it is false.
    LoginShown = true;
    InstallEnterPressesButtons();
    Ui::InstallReadableTexts();
    // The window's own minimum, set here, keeps its layout from raising it to what a screen
    // asks: a screen taller than the desktop would push the window (and its status bar) past
    // the bottom for the rest of the run. Such a screen is squeezed instead, and the layout
    // check reports it.
    setMinimumSize(640, 480);

    Panel1 = new TClientPanel;
    // Zero margins and one cell: every embedded screen is placed at 0,0, so screens stack and each
    // fills the panel.
    auto* panelLayout = new QGridLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    // Menus come first: the toolbar and the navigation bar look items up by name in m_items and
    // would find nothing before buildMenus.
    buildMenus();
    buildToolBar();
    buildNavigationBar();
    buildStatusBar();

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->addWidget(LMDButtonBar1);
    m_splitter->addWidget(Panel1);
    // The navigation bar keeps its width, the panel takes the extra width and cannot be collapsed;
    // 121 is the bar's starting width.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setCollapsible(1, false);
    m_splitter->setSizes({121, 900});
    setCentralWidget(m_splitter);

    // Items whose screens no folder has registered stay present but disabled; so does every
    // item that needs a right until login applies the rights.
    for (const Menu::Item& it : Menu::items()) {
        QAction* a = item(QString::fromLatin1(it.name));
        if ((it.screen && !ScreenRegistry::instance().has(QString::fromLatin1(it.screen)))
            || (it.access != Menu::Access::Free && it.access != Menu::Access::LoggedOut))
            a->setEnabled(false);
        if (it.hidden)
            a->setVisible(false);
    }
    // Runs after the loop, so the logged-out state is applied on top of the initial disabling.
    SetLoggedOutMenus();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One tick per second keeps the clock panel current and checks for the login offer.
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
    // Cleared only when the stored pointer is this window.
    if (instanceStore() == this)
        instanceStore() = nullptr;
    if (current() == this)
        setCurrent(nullptr);
}

QAction* TfrmMain::item(const QString& name) const
{
    const auto it = m_items.find(name);
    // nullptr for a name that neither addItem nor addSubmenu stored.
    return it == m_items.end() ? nullptr : it->second;
}

void TfrmMain::setItemEnabled(const QString& name, bool enabled)
{
    QAction* a = item(name);
    if (!a)
        return;
    // Example: for an item whose screen is unregistered, setItemEnabled(name, true) still leaves
    // it disabled.
    const auto it = m_itemScreen.find(name);
    if (it != m_itemScreen.end() && !ScreenRegistry::instance().has(it->second))
        enabled = false;
    a->setEnabled(enabled);
}

void TfrmMain::setItemVisible(const QString& name, bool visible)
{
    if (QAction* a = item(name))
        a->setVisible(visible);
}

bool TfrmMain::itemEnabled(const QString& name) const
{
    const QAction* a = item(name);
    return a && a->isEnabled();
}

void TfrmMain::triggerIfEnabled(const QString& name)
{
    // trigger() emits triggered, which reaches runItem or the command's slot.
    if (QAction* a = item(name); a && a->isEnabled())
        a->trigger();
}

QMenu* TfrmMain::addSubmenu(const char* name, const QString& caption)
{
    QMenu* m = menuBar()->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    // A submenu is stored under its menu action, so hiding or disabling that name hides or
    // disables the whole menu.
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
    // A repeated name replaces the earlier entry in the map.
    m_items[QString::fromLatin1(name)] = a;
    return a;
}

void TfrmMain::runItem(const Menu::Item& it)
{
    // However the item was reached (a key, a click, a button, a shortcut), the connection is
    // opened again first when it was dropped meanwhile.
    DM().restoreForInput();
    const QString screen = QString::fromLatin1(it.screen);
    switch (it.act) {
    case Menu::Act::Embed:
        // tested names another item whose enabled state, set by the rights, governs this one.
        if (it.tested && !itemEnabled(QString::fromLatin1(it.tested)))
            return;
        // The hook runs only with an operator, and before the screen is embedded.
        if (it.hook) {
            if (CurrentOperator.Oper_ID.isEmpty())
                return;
            ScreenRegistry::instance().callHook(QString::fromLatin1(it.hook));
        }
        // EmbedScreen itself also refuses when nobody is logged in.
        EmbedScreen(screen, QString::fromUtf8(it.suffix), it.page);
        return;
    case Menu::Act::Dialog: {
        const ScreenInfo* info = ScreenRegistry::instance().find(screen);
        if (!info || !info->factory)
            return;
        QWidget* w = info->factory();
        // The regex strips a parenthesised part, every "&" and "...". Example: "Report(&R)..."
        // becomes "Report". The greedy .* removes everything from the first "(" to the last ")".
        DM().setActionName(QString::fromUtf8(it.caption).remove(QRegularExpression(QStringLiteral("\\(.*\\)|&|\\.\\.\\."))));
        // A QDialog runs modally; any other widget is shown modeless.
        if (auto* dlg = qobject_cast<QDialog*>(w))
            Msg::execModal(dlg);
        else if (w)
            w->show();
        return;
    }
    case Menu::Act::SaleSta:
        ShowSaleSta(it.page);
        return;
    // Submenus have no action, and Command items are connected to their own slots in buildMenus.
    case Menu::Act::Submenu:
    case Menu::Act::Command:
        return;
    }
}

void TfrmMain::buildMenus()
{
    // Submenu entries must come before their items in the table: menus.at() throws
    // std::out_of_range for a menu name not created earlier.
    std::map<QString, QMenu*> menus;
    for (const Menu::Item& it : Menu::items()) {
        const QString name = QString::fromLatin1(it.name);
        if (it.act == Menu::Act::Submenu) {
            menus[name] = addSubmenu(it.name, QString::fromUtf8(it.caption));
            continue;
        }
        QMenu* m = it.menu ? menus.at(QString::fromLatin1(it.menu)) : nullptr;
        if (m && it.separatorBefore)
            m->addSeparator();
        QAction* a = addItem(m, it.name, QString::fromUtf8(it.caption), QString::fromLatin1(it.shortcut));
        // Items with no menu are added to the window so that their shortcuts still work.
        if (!m)
            addAction(a);
        if (it.screen)
            m_itemScreen[name] = QString::fromLatin1(it.screen);
        if (it.act != Menu::Act::Command)
            connect(a, &QAction::triggered, this, [this, &it] { runItem(it); });
    }

    // The window's own commands.
    auto command = [this](const char* name, auto slot) {
        connect(item(QString::fromLatin1(name)), &QAction::triggered, this, slot);
    };
    command("N101", [] { Msg::execModal(frmLogin()); });
    command("N102", [] { Logout(); });
    command("N103", [] { Msg::execModal(frm_MdPwd()); });
    // Checkable, so triggering flips the check state before toggleNavigationBar reads it.
    QAction* bar = item(QStringLiteral("N105"));
    bar->setCheckable(true);
    bar->setChecked(true);
    command("N105", [this] { toggleNavigationBar(); });
    command("N104", [this] { close(); });
    // The dialog is modeless; raise and activate bring an existing instance forward.
    command("N14", [] {
        Tfrm_YJJ* d = frm_YJJ();
        d->show();
        d->raise();
        d->activateWindow();
    });
    command("N501", [this] { showHelp(); });
    command("N504", [this] { showAbout(); });
    command("F21", [this] { F21Click(); });
}

void TfrmMain::buildToolBar()
{
    auto* tb = addToolBar(QStringLiteral("工具栏"));
    tb->setObjectName(QStringLiteral("CoolBar1"));
    tb->setMovable(false);
    tb->setFloatable(false);
    // An empty acts entry marks a button with its own click handler below.
    const struct { const char* name; const char* caption; const char* acts; } buttons[] = {
        {"LMDSpeedButton4", "用户登录", "N101"}, {"LMDSpeedButton3", "用户注销", "N102"},
        {"LMDSpeedButton2", "零售(F3)", "N201"}, {"LMDSpeedButton5", "统计(F4)", ""},
        {"LMDSpeedButton7", "入库(F5)", "N301"}, {"LMDSpeedButton6", "入库查询", "N5"},
        {"LMDSpeedButton11", "库存查询", "N304"}, {"LMDSpeedButton9", "字典(F10)", "N401"},
        {"LMDSpeedButton8", "基本信息", "N402"}, {"LMDSpeedButton1", "帮助(F1)", ""},
        {"LMDSpeedButton10", "退出(Alt+X)", ""},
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
        // The statistics button follows N202 although it has no acts entry.
        followItem(btn, name == QLatin1String("LMDSpeedButton5") ? QStringLiteral("N202") : acts);
        if (name == QLatin1String("LMDSpeedButton5")) {
            // viaButton lets right 2 alone open the statistics; see ShowSaleSta.
            connect(btn, &QToolButton::clicked, this, [this] {
                if (itemEnabled(QStringLiteral("N202")))
                    ShowSaleSta(-1, true);
            });
        } else if (name == QLatin1String("LMDSpeedButton1")) {
            connect(btn, &QToolButton::clicked, this, &TfrmMain::showHelp);
        } else if (name == QLatin1String("LMDSpeedButton10")) {
            connect(btn, &QToolButton::clicked, this, [this] { close(); });
        } else {
            // acts is captured by value, so each button triggers its own item.
            connect(btn, &QToolButton::clicked, this, [this, acts] { triggerIfEnabled(acts); });
        }
        // Separators follow the logout and help buttons.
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
    // One navigation button: its caption, its click action and the item it follows.
    struct Entry {
        QString caption;
        Action act;
        QString follow; // the menu item whose state the button shows; empty: always on
    };
    auto section = [this](const QString& title, const std::vector<Entry>& entries) {
        auto* page = new QWidget;
        auto* lay = new QVBoxLayout(page);
        lay->setContentsMargins(4, 4, 4, 4);
        lay->setSpacing(2);
        for (const auto& [caption, act, follow] : entries) {
            auto* btn = new QToolButton(page);
            btn->setText(caption);
            // The object name is taken from the caption, so captions should stay distinct.
            btn->setObjectName(QStringLiteral("bar_") + caption);
            btn->setAutoRaise(true);
            btn->setFocusPolicy(Qt::NoFocus);
            btn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            btn->setMinimumHeight(30);
            connect(btn, &QToolButton::clicked, this, act);
            followItem(btn, follow);
            lay->addWidget(btn);
        }
        lay->addStretch(1);
        LMDButtonBar1->addItem(page, title);
    };
    auto acts = [this](const char* caption, const char* name) -> Entry {
        const QString n = QString::fromLatin1(name);
        // The button triggers the item and follows that same item.
        return {QString::fromUtf8(caption), [this, n] { triggerIfEnabled(n); }, n};
    };
    // Embeds directly when the tested item is enabled, skipping that item's hook and page.
    auto embedIf = [this](const char* caption, const char* tested, const char* screen, const char* suffix) -> Entry {
        const QString t = QString::fromLatin1(tested);
        const QString s = QString::fromLatin1(screen);
        const QString x = QString::fromUtf8(suffix);
        return {QString::fromUtf8(caption),
                [this, t, s, x] {
                    if (itemEnabled(t))
                        EmbedScreen(s, x);
                },
                t};
    };

    section(QStringLiteral("用户登录"), {
        acts("登录", "N101"),
        acts("修改密码", "N103"),
        acts("注销", "N102"),
        {QStringLiteral("退出"), [this] {
             // Logs out first. If that succeeds, close() triggers closeEvent, which asks for
             // confirmation and calls Logout again; with CurrentOperator cleared, that second call
             // skips the sale check and the copy. Cancelling the confirmation leaves the window
             // open with nobody logged in.
             if (Logout())
                 close();
         }, QString()},
    });
    section(QStringLiteral("零售业务"), {
        acts("零售业务", "N201"),
        {QStringLiteral("销售统计"), [this] {
             if (itemEnabled(QStringLiteral("N202")))
                 ShowSaleSta(-1, true);
         }, QStringLiteral("N202")},
        acts("退货处理", "N203"),
    });
    section(QStringLiteral("库存管理"), {
        acts("药品入库", "N301"),
        acts("药品出库", "N7"),
        acts("药品调价", "N6"),
        embedIf("库存养护", "N302", "Tfrm_StorageCheck", "_库存药品养护"),
        acts("库存查询", "N304"),
        acts("过期查询", "N305"),
        acts("入库查询", "N5"),
        acts("出库查询", "N8"),
        embedIf("进出明细", "N1", "TfrmPack", "_药品进出明细"),
        acts("库存调整", "N306"),
        {QStringLiteral("仓库变动表"), [this] { EmbedScreen(QStringLiteral("TfrmPack1"), QStringLiteral("_仓库变动表")); },
         QStringLiteral("NN")},
    });
    section(QStringLiteral("系统维护"), {
        acts("药物字典", "N401"),
        acts("基本信息", "N402"),
        acts("用户管理", "N403"),
        acts("系统初始化", "N404"),
        acts("数据备份", "N405"),
    });
}

void TfrmMain::buildStatusBar()
{
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("LMDStatusBar1"));
    // A zero width sets no minimum; the last panel gets stretch 1 and takes the remaining width.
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
        // Each sample stands for the widest expected content, and 12 pixels allow for frame and
        // margins. Example: a sample measuring 140 px gives panel 0 max(120, 152) = 152.
        const QString sample = i == 0   ? QStringLiteral("普通操作员:王小二三")
                               : i == 1 ? m_panels[1]->text()
                                        : QStringLiteral("条码输入(F2)  2000-01-01 00:00:00");
        QFont f = m_panels[i]->font();
        // Panel 2 is measured bold because its style sheet makes it bold.
        f.setBold(i == 2);
        m_panels[i]->setMinimumWidth(std::max(widths[i], QFontMetrics(f).horizontalAdvance(sample) + 12));
    }
    m_panels[2]->setStyleSheet(QStringLiteral("QLabel { color: #800000; font-weight: bold; }"));
    m_panels[2]->setText(inputModeText() + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    m_panels[3]->setText(QStringLiteral("版本号:4.0.11.10"));
}

void TfrmMain::SetLoggedOutMenus()
{
    Menu::applyLoggedOut(*this);
}

QString TfrmMain::inputModeText() const
{
    // The two trailing spaces separate the mode from the clock.
    return BarcodeInputMode ? QStringLiteral("条码输入(F2)  ") : QStringLiteral("普通输入(F2)  ");
}

void TfrmMain::Timer1Timer()
{
    m_panels[2]->setText(inputModeText() + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    offerLogin();
}

void TfrmMain::offerLogin()
{
    // The login waits until no modal window (a message, a dialog) is open: it comes on its own.
    if (itemEnabled(QStringLiteral("N101")) && !LoginShown && !QApplication::activeModalWidget()) {
        // Set before exec, so later ticks do not open the login again; it is offered once until
        // something clears the flag.
        LoginShown = true;
        Msg::execModal(frmLogin());
    }
}

void TfrmMain::F21Click()
{
    // The panel is updated at once instead of at the next tick.
    BarcodeInputMode = !BarcodeInputMode;
    m_panels[2]->setText(inputModeText() + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TfrmMain::SetOperatorStatusText(const QString& text)
{
    m_panels[0]->setText(text);
}

QString TfrmMain::statusPanelText(int panel) const
{
    // Any index outside 0 to 3 gives an empty string.
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

void TfrmMain::LockMasterDataEditing()
{
    ScreenRegistry::instance().callHook(QStringLiteral("LockMasterDataEditing"));
}

void TfrmMain::setNavigationBarVisible(bool visible)
{
    // setChecked does not emit triggered, so toggleNavigationBar and its database write do not run
    // here.
    item(QStringLiteral("N105"))->setChecked(visible);
    LMDButtonBar1->setVisible(visible);
}

bool TfrmMain::navigationBarVisible() const
{
    // isHidden, not isVisible, so the answer stays right while the window itself is hidden.
    return !LMDButtonBar1->isHidden();
}

void TfrmMain::toggleNavigationBar()
{
    // By the time triggered arrives, the check state has already flipped.
    const bool on = item(QStringLiteral("N105"))->isChecked();
    LMDButtonBar1->setVisible(on);
    QSqlQuery& q = DM().InitQuery();
    // The query is shared; finish() releases any earlier result before it is prepared again.
    q.finish();
    if (!q.prepare(QStringLiteral("update VersionInfo set Content=:Content where Name=:Name"))) {
        Notice::failed(q);
        return;
    }
    // Stored as "1" or "0" in the ButtonBar row; if that row is missing, the update changes
    // nothing and reports no error.
    q.bindValue(QStringLiteral(":Content"), on ? QStringLiteral("1") : QStringLiteral("0"));
    q.bindValue(QStringLiteral(":Name"), QStringLiteral("ButtonBar"));
    if (!q.exec())
        Notice::failed(q);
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
    // Both a missing file and a failed open end in the same message.
    if (!QFile::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        Msg::error(QStringLiteral("无法打开帮助文件：") + path);
}

// ---- Embedding -------------------------------------------------------------

void TfrmMain::CloseEmbeddedForms()
{
    const QList<QWidget*> children = Panel1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // close() hides each screen; the screens stay children of Panel1.
    for (QWidget* w : children)
        w->close();
    // No screen shows: the title no longer names one.
    if (!MainTitle.isEmpty())
        setWindowTitle(MainTitle);
}

bool TfrmMain::anyScreenShown() const
{
    const QList<QWidget*> children = Panel1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(children.begin(), children.end(), [](const QWidget* w) { return !w->isHidden(); });
}

void TfrmMain::followItem(QAbstractButton* button, const QString& name)
{
    // An empty or unknown name leaves the button enabled and unlinked.
    QAction* a = name.isEmpty() ? nullptr : item(name);
    if (!a)
        return;
    // A button that does nothing while its item is off looks off too.
    button->setEnabled(a->isEnabled());
    // changed is emitted on enable changes among others. The button is the context, so the
    // connection ends with it.
    connect(a, &QAction::changed, button, [button, a] { button->setEnabled(a->isEnabled()); });
}

QWidget* TfrmMain::prepareEmbed(const QString& screen)
{
    const ScreenInfo* info = ScreenRegistry::instance().find(screen);
    if (!info || !info->factory)
        return nullptr;
    QWidget* w = info->factory();
    if (!w)
        return nullptr;
    // Only the first embed reparents; later calls find the screen in Panel1 already.
    if (w->parentWidget() != Panel1) {
        w->setParent(Panel1, Qt::Widget);
        // An embedded screen covers the background picture, as a form of its own would.
        w->setAutoFillBackground(true);
        // Hidden before it joins the layout, so it does not appear before showEmbedded brings it
        // up.
        w->hide();
        static_cast<QGridLayout*>(Panel1->layout())->addWidget(w, 0, 0);
    }
    // Recorded for visibleScreen.
    m_embedded[screen] = w;
    // This closes every screen, including w, which is now a child; finishEmbed shows it again.
    CloseEmbeddedForms();
    return w;
}

void TfrmMain::finishEmbed(QWidget* w, const QString& suffix, int page)
{
    // Every embed brings the screen up to date, also when it was on show already.
    ScreenBase::showEmbedded(w, page);
    // Example: MainTitle "Shop" and suffix "_Stock" give the title "Shop_Stock" and the action
    // name "Stock".
    setWindowTitle(MainTitle + suffix);
    // The writes made on it are named after it ("刚才的药品出库已经保存。").
    DM().setActionName(suffix.startsWith(QLatin1Char('_')) ? suffix.mid(1) : suffix);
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

void TfrmMain::ShowSaleSta(int page, bool viaButton)
{
    if (CurrentOperator.Oper_ID.isEmpty())
        return;
    QWidget* w = prepareEmbed(SaleStaScreen);
    if (!w)
        return;
    ScreenRegistry& reg = ScreenRegistry::instance();
    // Right 1 opens the statistics by any way in; right 2 controls profit masking and the date
    // lock.
    const bool a1 = CurrentOperator.right(1);
    const bool a2 = CurrentOperator.right(2);
    // Without right 2 the profit is masked.
    reg.callHook(QStringLiteral("SaleStaMaskProfit"), !a2);
    // The period lock holds on every way in (menus, F4, tool button, bar).
    if (!a2)
        reg.callHook(QStringLiteral("SaleStaDatePickers"), !Settings().saleStaVisual());
    // Otherwise the screen is prepared and its hooks have run, but it is not shown, and
    // prepareEmbed has already closed every screen. Example: right 2 alone through a menu leaves
    // the panel empty.
    if (a1 || (viaButton && a2))
        finishEmbed(w, QStringLiteral("_销售统计"), page);
}

// ---- Window events ---------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show starts firstShown; later shows, such as after a minimise, do not.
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
    // Open sale lines block the exit, because Logout refuses.
    if (!Logout()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // A connection the server dropped while the program stood idle (or left closed by a failed
    // try) is opened again before a key or click is handled, whatever the screen then runs (one
    // "已恢复", once the action is done).
    // A menu shortcut (F3) comes as a shortcut override before any key press.
    if (((event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) && event->spontaneous())
        || event->type() == QEvent::ShortcutOverride)
        DM().restoreForInput();
    // Every window the program opens (screens, dialogs, message boxes) shows whole on the
    // screen, also where no window manager sizes or places it. Sent before the window maps.
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        const Qt::WindowType type = w->windowType();
        // Only top-level windows and dialogs are fitted; popups, tooltips and child widgets are
        // left alone.
        if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog))
            FitWindowToScreen(w);
    }
    // A screen that closes itself (a "返回报警界面" button) leaves no screen shown: the title
    // stops naming it, as when the shell closes it.
    if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->parentWidget() == Panel1 && !MainTitle.isEmpty() && !anyScreenShown())
        setWindowTitle(MainTitle);
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const int key = ke->key();
        // Exactly Ctrl with W, Q or E, typed in this window while the sale screen is visible, goes
        // to the sale hook and is consumed.
        if (ke->modifiers() == Qt::ControlModifier && (key == Qt::Key_W || key == Qt::Key_Q || key == Qt::Key_E)
            && static_cast<QWidget*>(watched)->window() == this && visibleScreen(QStringLiteral("TfrmSale"))) {
            ScreenRegistry::instance().callHook(QStringLiteral("SaleCtrlKey"), key);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
