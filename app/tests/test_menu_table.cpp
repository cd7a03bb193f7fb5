// The menu table against the screens the folders register: every registered screen has its
// menu row (or is reached from another screen), and every row's screen is registered or is
// known to be still pending.
#include "MenuTable.h"
#include "ScreenRegistry.h"

#include <QSet>
#include <QTest>

// Screens with a menu row that no folder registers yet. Remove a name when its screen is built.
const QStringList PendingScreens = {
    "TfrmStockChange",
    "TFrm_DeviceRecord",
    "TFrm_MeasureDev",
    "Tfrm_PactQuery",
    "Tfrm_RecipeMNG",
    "Tfrm_RecipeSaleSta",
};

class TestMenuTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        register_masterdata_screens();
        register_stock_screens();
        register_sales_screens();
        register_quality_screens();
        register_admin_screens();
    }

    void registeredScreensHaveRows()
    {
        QSet<QString> known;
        for (const Menu::Item& i : Menu::items())
            if (i.screen)
                known << QString::fromLatin1(i.screen);
        for (const Menu::InnerScreen& s : Menu::InnerScreens()) {
            known << QString::fromLatin1(s.screen);
            QVERIFY2(known.contains(QString::fromLatin1(s.openedFrom)), s.openedFrom);
        }
        for (const QString& name : ScreenRegistry::instance().names())
            QVERIFY2(known.contains(name), qPrintable(name + QStringLiteral(" is registered but has no menu row")));
    }

    void rowScreensRegisteredOrPending()
    {
        const ScreenRegistry& reg = ScreenRegistry::instance();
        for (const QString& name : PendingScreens)
            QVERIFY2(!reg.has(name), qPrintable(name + QStringLiteral(" is registered now: take it off the pending list")));
        for (const Menu::Item& i : Menu::items()) {
            if (!i.screen)
                continue;
            const QString name = QString::fromLatin1(i.screen);
            QVERIFY2(reg.has(name) || PendingScreens.contains(name), qPrintable(name + QStringLiteral(" is neither registered nor pending")));
        }
    }

    // The rows refer to each other by name: those names exist, and no name is used twice.
    void rowsAreConsistent()
    {
        QSet<QString> names;
        for (const Menu::Item& i : Menu::items()) {
            const QString name = QString::fromLatin1(i.name);
            QVERIFY2(!names.contains(name), qPrintable(name));
            names << name;
            if (i.menu)
                QVERIFY2(Menu::find(QString::fromLatin1(i.menu)) && Menu::find(QString::fromLatin1(i.menu))->act == Menu::Act::Submenu, i.name);
            if (i.tested)
                QVERIFY2(Menu::find(QString::fromLatin1(i.tested)), i.name);
            const bool screenAct = i.act == Menu::Act::Embed || i.act == Menu::Act::Dialog || i.act == Menu::Act::SaleSta;
            QVERIFY2(screenAct == (i.screen != nullptr), i.name);
        }
    }
};

QTEST_MAIN(TestMenuTable)
#include "test_menu_table.moc"
