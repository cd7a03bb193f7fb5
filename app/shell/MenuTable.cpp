/*
 * Holds the whole menu as one constexpr table of Item rows, built with small helper functions, and
 * answers lookups over it. allowed() turns a row's Access and the operator into -1 (leave the item
 * alone), 0 (disable) or 1 (enable). applyRights and applyLoggedOut walk every row and push those
 * states through MenuHost::setItemEnabled. The host may still keep an item disabled when its
 * screen is not registered. The MenuHost registered through setCurrent is kept in a file-level
 * pointer that current() returns.
 */
#include "MenuTable.h"

#include "MenuHost.h"

namespace Menu {

namespace {

using A = Access;

// Shorthands for the rows below.
constexpr Item sub(const char* name, const char* caption, Access access, bool needsLogin)
{
    // A submenu row has no parent menu, so the builder puts it on the menu bar; its screen stays
    // nullptr.
    return {.name = name, .caption = caption, .act = Act::Submenu, .access = access, .needsLogin = needsLogin};
}
constexpr Item cmd(const char* name, const char* menu, const char* caption, const char* shortcut = "",
                   Access access = A::Free, bool needsLogin = false)
{
    // A command row keeps Act::Command and no screen; needsLogin is passed explicitly, as N102 and
    // N103 do, because Operator access alone does not set it here.
    return {.name = name, .menu = menu, .caption = caption, .shortcut = shortcut, .access = access, .needsLogin = needsLogin};
}
// An item that embeds a screen; needsLogin follows from the access (every right needs a login).
constexpr Item scr(const char* name, const char* menu, const char* caption, const char* shortcut, const char* screen,
                   const char* suffix, Access access, int page = -1, const char* tested = nullptr)
{
    // needsLogin is derived from the access, so N17 (Free) stays usable when logged out while N201
    // (A1) is disabled at start and at logout. tested names the menu item whose enabled state the
    // report item needs, e.g. N606 follows N304.
    return {.name = name, .menu = menu, .caption = caption, .shortcut = shortcut, .act = Act::Embed, .screen = screen,
            .suffix = suffix, .page = page, .access = access, .needsLogin = access != A::Free, .tested = tested};
}
constexpr Item dlg(const char* name, const char* menu, const char* caption, const char* screen, Access access)
{
    // A dialog row carries no suffix or page, because the screen is shown modally and is not
    // embedded.
    return {.name = name, .menu = menu, .caption = caption, .act = Act::Dialog, .screen = screen, .access = access,
            .needsLogin = access != A::Free};
}
constexpr Item sta(const char* name, const char* menu, const char* caption, const char* shortcut, int page, Access access)
{
    // Every statistics row opens the same screen with the same suffix and differs only in page.
    // N619 selects page 1, N603 page 2, and -1 leaves the page control as it is.
    return {.name = name, .menu = menu, .caption = caption, .shortcut = shortcut, .act = Act::SaleSta,
            .screen = "Tfrm_SaleSta", .suffix = "_销售统计", .page = page, .access = access, .needsLogin = access != A::Free};
}
// The row is taken by value and returned changed, so the modifiers nest around any helper, as in
// sep(scr(...)) or hidden(scr(...)).
constexpr Item sep(Item i)
{
    i.separatorBefore = true;
    return i;
}
// The hook is called before the screen is embedded. N28 uses it to switch the storage-care screen
// to its unqualified-drugs register.
constexpr Item hooked(Item i, const char* hook)
{
    i.hook = hook;
    return i;
}
// A hidden row is still built and still gets its enabled state. N14 is shown only by a login with
// a built-in account.
constexpr Item hidden(Item i)
{
    i.hidden = true;
    return i;
}

// Order matters: each submenu row must come before the rows that name it in menu. Fields that a
// helper does not set keep the defaults of Item, e.g. separatorBefore false and hook nullptr.
constexpr Item Items[] = {
    sub("N100", "系统", A::Free, false),
    cmd("N101", "N100", "员工登录", "Ctrl+L", A::LoggedOut),
    cmd("N102", "N100", "员工注销", "Ctrl+O", A::Operator, true),
    cmd("N103", "N100", "修改密码", "", A::Operator, true),
    sep(dlg("N106", "N100", "数据库设置", "Tfrm_DBConfig", A::Free)),
    // The same settings as 系统维护 → 系统设置.
    dlg("N33", "N100", "系统设置", "TFrm_SysSet", A::Owner),
    cmd("N105", "N100", "显示导航栏"),
    // Ctrl+E stays with the sale screen's customer-number field.
    sep(cmd("N104", "N100", "退出", "Alt+X")),

    sub("N200", "零售业务", A::Operator, true),
    sta("N202", "N200", "销售统计", "F4", -1, A::Operator),
    scr("N201", "N200", "零售业务", "F3", "TfrmSale", "_药品零售", A::A1),
    hidden(cmd("N18", "N200", "医保销售")),
    sep(scr("N203", "N200", "退货处理", "", "TfrmReturn", "_零售退货", A::A13)),
    scr("N16", "N200", "退货验收", "", "Tfrm_ReturnCheck", "_退货验收", A::A1),

    sub("N300", "库存管理", A::Operator, true),
    scr("N301", "N300", "药品入库", "F5", "TfrmStockIn", "_药品入库", A::A3),
    scr("N7", "N300", "药品出库", "", "TfrmStockOut", "_药品出库", A::A4),
    scr("N6", "N300", "药品调价", "F6", "Tfrm_ChangePrice", "_药品调价", A::A5),
    scr("N306", "N300", "库存调整", "", "Tfrm_CabinetChange", "_库存调整", A::A15),
    scr("N307", "N300", "库房温湿度纪录", "", "TFrm_Environment", "_库存温湿度纪录", A::A16),
    scr("N302", "N300", "药品养护", "", "Tfrm_StorageCheck", "_库存养护", A::A14),
    sep(scr("N304", "N300", "药品库存量查询", "F7", "TfrmStorageQuery", "_药品库存查询", A::A7)),
    scr("N305", "N300", "药品有效期查询", "F8", "TfrmValidQuery", "_有效期查询", A::A8),
    scr("N5", "N300", "药品入库记录查询", "F9", "TfrmStockQuery", "_入库记录查询", A::A9),
    scr("N8", "N300", "药品出库记录查询", "", "TfrmStockOutQuery", "_出库记录查询", A::A10),
    scr("N1", "N300", "药品进出明细查询", "", "TfrmPack", "_进出明细查询", A::A6),
    hidden(scr("N19", "N300", "入库信息修改", "", "TfrmStockChange", "_入库信息修改", A::A3)),

    sub("N400", "系统维护", A::Operator, true),
    scr("N401", "N400", "药品字典管理", "F10", "TfrmDrugDict", "_药品字典管理", A::A11),
    scr("N402", "N400", "基本信息管理", "", "TfrmBaseInfo", "_基本信息维护", A::A12),
    // Also off for a client of a server database (see applyRights).
    scr("N403", "N400", "人员管理", "F11", "TfrmOperManage", "_员工管理", A::Owner),
    scr("N405", "N400", "数据备份", "", "TFrm_Backup", "_历史数据备份", A::Owner),
    dlg("N_OperCabinet", "N400", "仓库授权", "Tfrm_OperCabinet", A::Owner),
    dlg("N_S", "N400", "系统设置", "TFrm_SysSet", A::Owner),
    dlg("N404", "N400", "系统初始化", "TfrmSysInitial", A::Owner),
    // Shown and enabled by a login with a built-in account only.
    hidden(cmd("N14", "N400", "药监局密码修改")),
    sep(scr("N17", "N400", "药品档案", "", "TFrm_DrugRecord", "_药品档案", A::Free)),
    scr("N25", "N400", "医疗器械质量验收", "", "Tfrm_MedicalHickey", "_医疗器械质量验收记录", A::Free),
    scr("N24", "N400", "药品质量查询登记", "", "Tfrm_QualityQry", "_药品质量查询登记", A::Free),
    scr("N_Device", "N400", "设施,设备档案", "", "TFrm_DeviceRecord", "_设备档案", A::Free),
    scr("N_MeasureDev", "N400", "计量器管理", "", "TFrm_MeasureDev", "_计量器管理", A::Free),
    scr("N27", "N400", "客户意见及投诉受理", "", "TFrm_ReportInfo", "_客户意见及投诉受理", A::Free),
    scr("N30", "N400", "药品不良情况反应表", "", "Tfrm_KickBackDrug", "_药品不良反应登记表", A::Free),
    scr("N31", "N400", "中药调配复核记录", "", "Tfrm_HerbCheck", "_中药调配复核记录", A::Free),
    scr("N32", "N400", "药品拒收报告单", "", "TFrm_Refuse", "_药品拒收报告单", A::Free),

    sub("N600", "GSP报表", A::Operator, true),
    scr("N15", "N600", "采购合同", "", "Tfrm_PactQuery", "_合同查询", A::Free),
    scr("N13", "N600", "处方查询", "", "Tfrm_RecipeMNG", "_处方查询", A::Free),
    sep(sta("N601", "N600", "销售统计（按药品）", "", -1, A::Free)),
    sta("N602", "N600", "销售统计（按销售员）", "", -1, A::Free),
    scr("N23", "N600", "处方药调配销售记录", "", "Tfrm_RecipeSaleSta", "_处方药调配销售记录", A::Free),
    sta("N619", "N600", "销售明细", "", 1, A::Free),
    scr("N21", "N600", "拆零销售明细", "", "TFrm_PartSaleQry", "_拆零销售明细", A::Free),
    sta("N603", "N600", "客户应收应付", "", 2, A::Free),
    sep(scr("N604", "N600", "药品调价", "", "Tfrm_ChangePrice", "_药品调价", A::A5, 0, "N6")),
    scr("N605", "N600", "库房养护", "", "Tfrm_StorageCheck", "_库存药品养护", A::A14, 1, "N302"),
    scr("N606", "N600", "库存量查询", "", "TfrmStorageQuery", "_药品库存查询", A::A7, 0, "N304"),
    scr("N607", "N600", "库存明细", "", "TfrmStorageQuery", "_药品库存查询", A::A7, 1, "N304"),
    scr("N609", "N600", "拆零库存明细", "", "TfrmStorageQuery", "_药品库存查询", A::A7, 2, "N304"),
    scr("N608", "N600", "库存盘点", "", "TfrmStorageQuery", "_药品库存查询", A::A7, 1, "N304"),
    scr("N610", "N600", "拆零库存盘点", "", "TfrmStorageQuery", "_药品库存查询", A::A7, 2, "N304"),
    scr("N611", "N600", "库存药品有效期报表", "", "TfrmValidQuery", "_有效期查询", A::A8, -1, "N305"),
    scr("N617", "N600", "库房温湿度纪录", "", "TFrm_Environment", "_库存温湿度纪录", A::A16, 1, "N307"),
    // The storage-care screen on its unqualified-drugs register.
    hooked(scr("N28", "N600", "不合格药品记录", "", "Tfrm_StorageCheck", "_不合格药品记录", A::Free, 1),
           "StorageCheckUnqualified"),
    scr("N29", "N600", "不合格药品销毁记录", "", "Tfrm_DrugDestroy", "_不合格药品销毁记录", A::Free),
    scr("NN", "N600", "仓库变动表", "", "TfrmPack1", "_仓库变动表", A::Free),
    sep(scr("N612", "N600", "药品购进纪录", "", "TfrmStockQuery", "_入库记录查询", A::A9, 1, "N5")),
    scr("N613", "N600", "入库验收纪录", "", "TfrmStockQuery", "_入库记录查询", A::A9, 1, "N5"),
    scr("N614", "N600", "供应商应收应付", "", "TfrmStockQuery", "_入库记录查询", A::A9, 2, "N5"),
    scr("N615", "N600", "出库清单", "", "TfrmStockOutQuery", "_出库记录查询", A::A10, -1, "N8"),
    scr("N616", "N600", "药品进出明细", "", "TfrmPack", "_药品进出明细", A::A6, -1, "N1"),
    scr("N618", "N600", "经营药品明细", "", "TfrmDrugDict", "_药品字典管理", A::A11, -1, "N401"),
    scr("N621", "N600", "首营药品纪录", "", "TfrmDrugDict", "_药品字典管理", A::A11, -1, "N401"),
    scr("N620", "N600", "员工信息", "", "TfrmOperManage", "_用户管理", A::Owner, -1, "N403"),

    sub("N500", "帮助", A::Free, false),
    cmd("N501", "N500", "内容", "F1"),
    cmd("N504", "N500", "关于..."),

    // F2 lives on the window, not in a menu: a hidden action would not answer its shortcut.
    cmd("F21", nullptr, "F2", "F2"),
};

// Each pair is a registered screen that no menu item opens, and the screen it is opened from.
constexpr InnerScreen Inner[] = {
    {"Tfrm_StockCheck", "TfrmStockIn"},
    {"Tfrm_PowerSet", "TfrmOperManage"},
    // Opened from the alarm window, beside the expiry lists.
    {"Tfrm_StorageAlarm", "TfrmValidQuery"},
    // The member upgrade, from "会员升级" of the basic lists.
    {"Tfrm_hyUpdate", "TfrmBaseInfo"},
    // The first-time approvals, from the drug dictionary and the supplier page.
    {"TFrm_DrugCheck", "TfrmDrugDict"},
    {"Tfrm_SupplyerCheck", "TfrmBaseInfo"},
};

} // namespace

// The span refers to the static array, so it and any Item pointer taken from it stay valid for the
// whole run.
std::span<const Item> items()
{
    return Items;
}

// A linear search that returns the first row with that name, or nullptr. The names are ASCII, so
// comparing them as Latin-1 matches the QString exactly.
const Item* find(const QString& name)
{
    for (const Item& i : Items)
        if (name == QLatin1String(i.name))
            return &i;
    return nullptr;
}

std::span<const InnerScreen> InnerScreens()
{
    return Inner;
}

// Free rows return -1 so login leaves them untouched. LoggedOut returns 0, so the login item is
// disabled once someone logs in.
int allowed(const Item& item, const TUserInfo& user)
{
    switch (item.access) {
    case Access::Free:
        return -1;
    case Access::LoggedOut:
        return 0;
    case Access::Operator:
        return 1;
    case Access::Owner:
        // Any non-zero OperLevel counts as owner level.
        return user.OperLevel ? 1 : 0;
    default:
        // A non-zero OperLevel passes every An right. Otherwise the numbered right decides: for
        // A13 (N203), rightNumber gives int(A13) - int(A1) + 1 = 13, and right(13) is checked.
        return user.OperLevel || user.right(rightNumber(item.access)) ? 1 : 0;
    }
}

// Every row that allowed() does not answer with -1 is set, including submenus with Operator access
// such as N200. Free rows keep whatever state they had.
void applyRights(MenuHost& host, const TUserInfo& user)
{
    for (const Item& i : Items)
        if (const int on = allowed(i, user); on >= 0)
            host.setItemEnabled(QString::fromLatin1(i.name), on == 1);
    // Staff records cannot be kept from a client of a server database.
    if (IsSQLServer && IsClientMode)
        host.setItemEnabled(QStringLiteral("N403"), false);
}

// Only two kinds of rows change: LoggedOut rows are enabled, and rows with needsLogin are
// disabled. Free rows without needsLogin, such as N105 or N17, are left as they are.
void applyLoggedOut(MenuHost& host)
{
    for (const Item& i : Items) {
        if (i.access == Access::LoggedOut)
            host.setItemEnabled(QString::fromLatin1(i.name), true);
        else if (i.needsLogin)
            host.setItemEnabled(QString::fromLatin1(i.name), false);
    }
}

} // namespace Menu

// ---- Host ------------------------------------------------------------------

namespace {
// Stays nullptr until a host registers itself, so current() returns nullptr before the main window
// exists.
MenuHost* g_host = nullptr;
}

MenuHost* MenuHost::current()
{
    return g_host;
}

// setCurrent is protected, so only a MenuHost subclass can register itself; a later call replaces
// the earlier host.
void MenuHost::setCurrent(MenuHost* host)
{
    g_host = host;
}
