#pragma once
// The main window: menus, tool bar, navigation bar, status bar and the client panel into
// which the working screens of every folder are embedded one at a time.
//
// Screens are reached through the ScreenRegistry by form-class name. A menu item whose
// screen is registered is wired; one whose screen is not registered yet stays in its menu,
// disabled. Register exactly these names (item: screen, page chosen, caption suffix):
//
//   零售业务  N201 F3: "TfrmSale" _药品零售       N203: "TfrmReturn" _零售退货
//             N16: "Tfrm_ReturnCheck" _退货验收
//             N202 F4, N601, N602, N619 (page 1), N603 (page 2): "Tfrm_SaleSta" _销售统计
//   库存管理  N301 F5: "TfrmStockIn" _药品入库     N7: "TfrmStockOut" _药品出库
//             N6 F6, N604 (page 0): "Tfrm_ChangePrice" _药品调价
//             N306: "Tfrm_CabinetChange" _库存调整
//             N307, N617 (page 1): "TFrm_Environment" _库存温湿度纪录
//             N302: "Tfrm_StorageCheck" _库存养护; N605 (page 1) _库存药品养护;
//             N28 (page 1) _不合格药品记录
//             N304 F7, N606 (page 0), N607/N608 (page 1), N609/N610 (page 2):
//                 "TfrmStorageQuery" _药品库存查询
//             N305 F8, N611: "TfrmValidQuery" _有效期查询
//             N5 F9, N612/N613 (page 1), N614 (page 2): "TfrmStockQuery" _入库记录查询
//             N8, N615: "TfrmStockOutQuery" _出库记录查询
//             N1: "TfrmPack" _进出明细查询 (N616: _药品进出明细)
//             N19: "TfrmStockChange" _入库信息修改       NN: "TfrmPack1" _仓库变动表
//   系统维护  N401 F10, N618, N621: "TfrmDrugDict" _药品字典管理
//             N402: "TfrmBaseInfo" _基本信息维护
//             N403 F11: "TfrmOperManage" _员工管理 (N620: _用户管理)
//             N405: "TFrm_Backup" _历史数据备份
//             N17: "TFrm_DrugRecord" _药品档案   N25: "Tfrm_MedicalHickey" _医疗器械质量验收记录
//             N24: "Tfrm_QualityQry" _药品质量查询登记   N_Device: "TFrm_DeviceRecord" _设备档案
//             N_MeasureDev: "TFrm_MeasureDev" _计量器管理
//             N27: "TFrm_ReportInfo" _客户意见及投诉受理
//             N30: "Tfrm_KickBackDrug" _药品不良反应登记表
//             N31: "Tfrm_HerbCheck" _中药调配复核记录   N32: "TFrm_Refuse" _药品拒收报告单
//   GSP报表   N15: "Tfrm_PactQuery" _合同查询     N13: "Tfrm_RecipeMNG" _处方查询
//             N23: "Tfrm_RecipeSaleSta" _处方药调配销售记录
//             N21: "TFrm_PartSaleQry" _拆零销售明细   N29: "Tfrm_DrugDestroy" _不合格药品销毁记录
//   Modal dialogs (the factory returns a QDialog, shown through Msg::execModal):
//             N106: "Tfrm_DBConfig"   N_OperCabinet: "Tfrm_OperCabinet"   N_S: "TFrm_SysSet"
//             N404: "TfrmSysInitial"
//
// A page number selects that index of the screen's page control: its QTabWidget named
// "PageControl1", else its first QTabWidget. Each embedding closes every screen in the
// client panel (the chosen one too, so its closeEvent runs) and then shows the chosen one,
// so a screen re-initialises itself in its showEvent.
//
// Hooks the main window calls when registered (ScreenRegistry::setHook):
//   "LockMasterDataEditing"  no argument; start-up calls it when [Config] ChainClient is on.
//   "SaleCtrlKey"            int Qt::Key_W / Key_Q / Key_E while TfrmSale is visible (Ctrl+W
//                            amount field, Ctrl+Q search field, Ctrl+E customer number).
//   "SaleStaMaskProfit"      bool: true masks the profit fields with "*", false unmasks.
//   "SaleStaDatePickers"     bool: enables or disables the two date pickers (N202 without A2).
//   "StorageCheckUnqualified" no argument; N28 calls it before embedding Tfrm_StorageCheck:
//                            select item 2 of CBBQuality and show BtnPrint.
//   "OpenCustomerDisplay", "ShowAlarm": see StartUp.h and Login.h.
#include <QMainWindow>
#include <QPointer>

#include <map>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBox;
class QToolButton;

// One menu item that opens a registered screen.
struct MenuScreen {
    const char* item;
    const char* screen;
};
// Every menu item that opens a registered screen or dialog, with its form-class name.
const std::vector<MenuScreen>& MenuScreens();

// The client panel: paints the background picture stretched over its whole area.
class TClientPanel : public QWidget {
    Q_OBJECT
public:
    explicit TClientPanel(QWidget* parent = nullptr);
    void setPicture(const QPixmap& picture);
    bool hasPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // A menu item (or submenu) by its name ("N201"); nullptr for an unknown name.
    QAction* item(const QString& name) const;
    // Enables an item, but only when the screen it opens is registered.
    void setItemEnabled(const QString& name, bool enabled);
    bool itemEnabled(const QString& name) const;
    // Runs an item's action when it is enabled (tool bar and navigation bar).
    void triggerIfEnabled(const QString& name);

    // The panel that hosts the working screens.
    TClientPanel* clientPanel() const { return Panel1; }
    // Closes every screen in the client panel, visible or not (close handling runs).
    void CloseEmbeddedForms();
    // Embeds a registered screen: closes the embedded ones, shows it, selects the page
    // (-1: none) and sets the caption to MainTitle + suffix. Needs a logged-in operator.
    // Returns the screen, or nullptr when nothing was shown.
    QWidget* EmbedScreen(const QString& screen, const QString& suffix, int page = -1);
    // The screen embedded under this name, when it has been embedded and is visible.
    QWidget* visibleScreen(const QString& screen) const;

    // Sales statistics (N202 and the report items). page -1: none. viaButton: the tool and
    // bar buttons, which show it with right A1 or A2.
    void ShowSaleSta(int page, bool fromN202, bool viaButton = false);

    void SetOperatorStatusText(const QString& text);
    QString statusPanelText(int panel) const;
    void LockMasterDataEditing();
    // Shows or hides the navigation bar with N105's check mark.
    void setNavigationBarVisible(bool visible);
    bool navigationBarVisible() const;
    // The stretched picture of the client panel; a null picture shows the plain panel.
    void setBackground(const QPixmap& picture);

    // The one-second timer's work: status clock, and the login offered once after start-up.
    void Timer1Timer();
    // F2: toggles barcode input and rewrites the status text at once.
    void F21Click();

    // Puts every item that needs a logged-in operator back to disabled and enables N101.
    void SetLoggedOutMenus();

Q_SIGNALS:
    // Emitted once, from the event loop, after the window was first shown (start-up runs then).
    void firstShown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QString& shortcut = QString());
    QMenu* addSubmenu(const char* name, const QString& caption);
    void buildMenus();
    void buildToolBar();
    void buildNavigationBar();
    void buildStatusBar();
    void wire(const char* item, const char* screen, const QString& suffix, int page = -1);
    void wireTested(const char* item, const char* tested, const char* screen, const QString& suffix, int page = -1);
    void wireDialog(const char* item, const char* screen);
    void toggleNavigationBar();
    void showAbout();
    void showHelp();
    QWidget* prepareEmbed(const QString& screen);
    void finishEmbed(QWidget* w, const QString& suffix, int page);
    QString inputModeText() const;

    std::map<QString, QAction*> m_items;
    std::map<QString, QString> m_itemScreen; // item -> registered screen it needs
    std::map<QString, QPointer<QWidget>> m_embedded;
    TClientPanel* Panel1 = nullptr;
    QToolBox* LMDButtonBar1 = nullptr;
    QSplitter* m_splitter = nullptr;
    QLabel* m_panels[4] = {};
    QTimer* Timer1 = nullptr;
    bool m_shown = false;
};

// The single main window (created on first use; a test may create its own, which then
// becomes the instance).
TfrmMain* frmMain();
// Closes every screen embedded in the main window.
void CloseEmbeddedForms();
