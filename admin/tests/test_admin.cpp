// The administration dialogs: storage-place authorisation and the department rights templates.
#include "TestSupport.h"

#include "admin/OperCabinet.h"
#include "admin/PowerSet.h"

#include "app/Config.h"
#include "app/Msg.h"
#include "app/shell/ScreenRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace TestSupport;

namespace {

} // namespace

class TestAdmin : public QObject {
    Q_OBJECT

private slots:
    // Registering the administration screens first lets the registry below find Tfrm_OperCabinet
    // by its name.
    void initTestCase() { register_admin_screens(); }

    // Each engine row added here runs authorisationDialogs once more, on a fresh database of that
    // engine.
    void authorisationDialogs_data() { addEngineRows(); }
    void authorisationDialogs()
    {
        QVERIFY(connectFresh(currentEngine()));
        // With [Config] Cabinet at 0 the test expects the store radio button to stay hidden once
        // the dialog is shown.
        setIni(QStringLiteral("Config"), QStringLiteral("Cabinet"), QStringLiteral("0"));
        // Two operators, so the combo holds '01' at index 0 and '02' at index 1, the order the
        // later setCurrentIndex calls rely on.
        QVERIFY(exec(QStringLiteral("insert into OperInfo (Oper_ID, OperName) values ('01', '甲')")));
        QVERIFY(exec(QStringLiteral("insert into OperInfo (Oper_ID, OperName) values ('02', '乙')")));
        // Two storage places, both flagged isCabinet=1, which the grant button walks through in
        // turn.
        for (const char* p : {"库一", "库二"})
            QVERIFY(exec(QStringLiteral("insert into Cabinet (Name, isCabinet) values ('%1', 1)").arg(QString::fromUtf8(p))));
        const ScreenInfo* info = ScreenRegistry::instance().find(QStringLiteral("Tfrm_OperCabinet"));
        QVERIFY(info);
        // qobject_cast gives null when the factory's widget is of another class, and the QVERIFY
        // after it stops the test there.
        auto* d = qobject_cast<Tfrm_OperCabinet*>(info->factory());
        QVERIFY(d);
        QVERIFY(showActive(d));
        // The recorder collects the dialog's messages instead of showing them, so rec.last() reads
        // the newest text.
        Msg::Recorder rec;
        QCOMPARE(d->CB_Oper->currentData().toString(), QStringLiteral("01"));
        // The combo's data is the bare operator id, while its text joins id and name with a space.
        QCOMPARE(d->CB_Oper->currentText(), QStringLiteral("01 甲"));
        QVERIFY(!d->RB_Store->isVisibleTo(d));
        QTest::mouseClick(d->BtnGrant, Qt::LeftButton); // 库一, then on to 库二
        QTest::mouseClick(d->BtnGrant, Qt::LeftButton); // 库二, wrapping to 库一
        QCOMPARE(d->CB_Cabinet->currentText(), QStringLiteral("库一"));
        // 库一 was granted by the first click, so a third grant is refused with a message and the
        // list keeps its two rows.
        QTest::mouseClick(d->BtnGrant, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("权限已经存在！"));
        QCOMPARE(d->LBox_Cabinet->count(), 2);
        d->CB_Oper->setCurrentIndex(1);
        // Operator 02 holds no grants, so switching to it empties the list.
        QCOMPARE(d->LBox_Cabinet->count(), 0);
        // No row is chosen in the list, so revoking only asks for a place.
        QTest::mouseClick(d->BtnRevoke, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("请选择一个仓库名！"));
        d->CB_Oper->setCurrentIndex(0);
        // Back on 01, its second grant is chosen; revoking it leaves one row for 01 in
        // OperCabinet.
        d->LBox_Cabinet->setCurrentRow(1);
        QTest::mouseClick(d->BtnRevoke, Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("select count(*) from OperCabinet where Oper_ID = '01'")), 1);
        d->close();

        Tfrm_PowerSet* p = frm_PowerSet();
        QVERIFY(showActive(p));
        QCOMPARE(p->CB_Depart->currentText(), QStringLiteral("采购部"));
        // CB_All ticks every right box; OK saves and hides the dialog, and the four rights then
        // add up to 4, one each.
        QTest::mouseClick(p->CB_All, Qt::LeftButton);
        QTest::mouseClick(p->BtnOK, Qt::LeftButton);
        QVERIFY(!p->isVisible());
        QCOMPARE(count(QStringLiteral("select Sale + SaleSum + CbtTemp + Sys from PowerSet where Depart = '采购部'")), 4);
        QVERIFY(showActive(p));
        // Index 2 is the department the query below reads, 销售部.
        p->CB_Depart->setCurrentIndex(2);
        QTest::mouseClick(p->CB_None, Qt::LeftButton);
        QTest::mouseClick(p->CB_None, Qt::LeftButton); // a second click clears again
        QVERIFY(!p->boxes[0]->isChecked());
        QTest::mouseClick(p->BtnOK, Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("select Sale from PowerSet where Depart = '销售部'")), 0);
    }

};

// QTEST_MAIN builds a main that creates the application and runs every private slot, data rows
// included.
QTEST_MAIN(TestAdmin)
#include "test_admin.moc"
