#include "app/Background.h"
#include "app/DataModule.h"
#include "app/Summaries.h"
#include "app/shell/ScreenRegistry.h"
#include "sales/CustomerDisplay.h"
#include "sales/MemberUpgrade.h"
#include "sales/Return.h"
#include "sales/ReturnCheck.h"
#include "sales/PartOpenPage.h"
#include "sales/PartSaleQry.h"
#include "sales/RecipeMNG.h"
#include "sales/RecipePage.h"
#include "sales/RecipeSaleSta.h"
#include "sales/SaleData.h"
#include "sales/SaleSta.h"
#include "sales/Sale.h"
#include "sales/SaleHerbalPage.h"
#include "sales/SalePartPage.h"
#include "sales/SettlementHandler.h"
#include "Notice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace {

// The sale screen with its pages. The ordinary page is part of the screen; every further page
// is installed here (TfrmSale::installPage) and its tab stays disabled until it is.
QWidget* saleScreen()
{
    TfrmSale* form = frmSale();
    if (!form->page(SaleSession::HerbalPage)) {
        form->installPage(SaleSession::HerbalPage, new TSaleHerbalPage(&form->session()));
        form->installPage(SaleSession::PartSalePage, new TSalePartPage(&form->session()));
        form->installPage(SaleSession::PackOpenPage, new TSalePackOpenPage(&form->session()));
        InstallRecipePage(form);
    }
    return form;
}

// The pass over exhausted stock rows after every login, and the sums of the sales before the
// day (the day's first login folds the days since the last). At a store's size it reads every
// exhausted row (those of sold-out drugs stay), so it runs on a connection of its own while the
// main window answers; a row refilled meanwhile is kept, as the delete tests its amount again.
// It is housekeeping and waits its turn: on SQLite a writer that waits for another connection's
// read to end bars every new read of the file meanwhile, so with the usual wait the user's first
// statement after login waited as long (up to the whole busy timeout, behind a long read
// elsewhere). It waits a moment only, and when the file is still being read it gives up without
// a word, having changed nothing, and tries again later.
constexpr int ClearBusyWaitMs = 200;
constexpr int ClearTries = 4;
constexpr int ClearRetryMs = 20000;

void clearExhaustedStock(int tried)
{
    RunOnOwnConnection(
        QCoreApplication::instance(),
        [](const QSqlDatabase& db, QString* error) {
            if (!Dialect::of(db).isPostgres())
                QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(ClearBusyWaitMs));
            OnePassCache(db);
            Sql::Error err;
            if (DeleteEmptyStorageRows(db, &err) && Summaries::FoldToToday(db, &err) && ClearOldWriteTokens(db, &err))
                return QVariant();
            *error = err.text;
            return QVariant(err.isBusy());
        },
        [tried](const QVariant& busy, const QString& error) {
            if (error.isEmpty())
                return;
            if (busy.toBool()) {
                // Not again on another connection (a database chosen since, or one opened anew).
                const quint64 generation = DM().generation();
                if (tried + 1 < ClearTries)
                    QTimer::singleShot(ClearRetryMs, QCoreApplication::instance(), [tried, generation] {
                        if (DM().generation() == generation && DM().connected())
                            clearExhaustedStock(tried + 1);
                    });
                return;
            }
            qWarning("database error: %s", qPrintable(error));
            Notice::failed();
        });
}

// A workstation that stays logged in across midnight folds the new day's sums as a login would
// (shortly after, so that every report of the day reads the same sums whoever logged in when).
void foldAfterMidnight()
{
    static QTimer* timer = [] {
        auto* t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, [] {
            if (DM().connected())
                clearExhaustedStock(0);
            foldAfterMidnight();
        });
        return t;
    }();
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime next(now.date().addDays(1), QTime(0, 0, 30));
    timer->start(static_cast<int>(std::clamp<qint64>(now.msecsTo(next), 1000, 86400000)));
}

} // namespace

// Registers this folder's screens and hooks with the shell.
void register_sales_screens()
{
    ScreenRegistry& reg = ScreenRegistry::instance();
    reg.add(ScreenInfo{QStringLiteral("TfrmSale"), saleScreen, QStringLiteral("药品零售"),
                       {QStringLiteral("普通药品"), QStringLiteral("中草药"), QStringLiteral("拆零销售"), QStringLiteral("药品拆零"),
                        QStringLiteral("处方登记")}});
    reg.add(ScreenInfo{QStringLiteral("TfrmReturn"), [] { return static_cast<QWidget*>(frmReturn()); }, QStringLiteral("退货处理"), {}});
    reg.add(ScreenInfo{QStringLiteral("Tfrm_ReturnCheck"), [] { return static_cast<QWidget*>(frm_ReturnCheck()); },
                       QStringLiteral("退货验收"), {QStringLiteral("退货验收"), QStringLiteral("退货验收查询")}});
    reg.add(ScreenInfo{QStringLiteral("Tfrm_SaleSta"), [] { return static_cast<QWidget*>(frm_SaleSta()); }, QStringLiteral("销售统计"),
                       {QStringLiteral("销售统计"), QStringLiteral("销售明细"), QStringLiteral("客户应收应付"), QStringLiteral("销售趋势图")}});
    reg.add(ScreenInfo{QStringLiteral("TFrm_PartSaleQry"), [] { return static_cast<QWidget*>(frm_PartSaleQry()); },
                       QStringLiteral("拆零销售明细"), {}});
    // Opened, not modally, by "会员升级" of the basic-lists screen.
    reg.add(ScreenInfo{QStringLiteral("Tfrm_hyUpdate"), [] { return static_cast<QWidget*>(frm_hyUpdate()); }, QStringLiteral("会员升级"), {}});
    reg.add(ScreenInfo{QStringLiteral("Tfrm_RecipeMNG"), [] { return static_cast<QWidget*>(frm_RecipeMNG()); }, QStringLiteral("处方查询"), {}});
    reg.add(ScreenInfo{QStringLiteral("Tfrm_RecipeSaleSta"), [] { return static_cast<QWidget*>(frm_RecipeSaleSta()); },
                       QStringLiteral("处方药调配销售记录"), {}});
    // The shell masks the profit totals and locks the period of an operator without A2.
    reg.setHook(QStringLiteral("SaleStaMaskProfit"), [](const QVariant& mask) {
        frm_SaleSta()->maskProfit(mask.toBool());
        return QVariant();
    });
    reg.setHook(QStringLiteral("SaleStaDatePickers"), [](const QVariant& on) {
        frm_SaleSta()->setDatePickersEnabled(on.toBool());
        return QVariant();
    });
    // Start-up opens the display once. The port and rate are read from Drug.ini here (the
    // start-up's map carries the same keys, but only as numbers, and [Display] Com may name a
    // device path). A display that is missing or fails to open is not reported: no error text.
    reg.setHook(QStringLiteral("OpenCustomerDisplay"), [](const QVariant&) {
        OpenCustomerDisplayFromIni();
        return QVariant();
    });
    reg.setHook(QStringLiteral("ClearExhaustedStock"), [](const QVariant&) {
        clearExhaustedStock(0);
        foldAfterMidnight();
        return QVariant();
    });
    // Ctrl+W / Ctrl+Q / Ctrl+E routed by the main window while the sale screen is shown.
    reg.setHook(QStringLiteral("SaleCtrlKey"), [](const QVariant& key) {
        frmSale()->ctrlKey(key.toInt());
        return QVariant();
    });
    // The till settles through the walk-in and named-customer dialogs.
    install_settlement();
}
