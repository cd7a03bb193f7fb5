// The staff screen on both engines: operators with their rights and initial password, the
// last active owner kept, deletes with their grants, health checks and trainings with their
// queries, and the prints by site.
#include "TestSupport.h"

#include "admin/OperManage.h"
#include "admin/OperManageData.h"

#include "app/Common.h"
#include "app/Config.h"
#include "app/Msg.h"
#include "app/Operators.h"
#include "app/ui/OperatorCombo.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/RegisterPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <tuple>

using namespace TestSupport;

namespace {

// Writes the site into the settings file under section UserLocation, key Location, and saves it at
// once, so that a screen shown afterwards picks the print layout for that site.
void setLocation(const QString& location)
{
    DrugIni ini;
    ini.write(QStringLiteral("UserLocation"), QStringLiteral("Location"), location);
    ini.save();
}

// An operator row as the screen would write it: owner flag and in service or not.
bool addStaff(const QString& id, bool owner, bool active)
{
    // Inserts straight into OperInfo rather than through the screen. OperLevel 1 marks an owner,
    // and IsActive holds the text 是 or 否 rather than a boolean. A1 is always set to 1. The result
    // is whether the statement ran.
    return exec(QStringLiteral("insert into OperInfo (Oper_ID, OperName, OperLevel, IsActive, A1) values ('%1', '员工%1', %2, '%3', 1)")
                    .arg(id)
                    .arg(owner ? 1 : 0)
                    .arg(active ? QStringLiteral("是") : QStringLiteral("否")));
}

// The values the screen gives for an operator (owner flag and service as stated).
Sql::Binds staffValues(bool owner, bool active)
{
    // These bind values go to AddOperator and ModifyOperator. They use the same encodings as
    // addStaff: OperLevel 1 or 0, IsActive 是 or 否, and A1 set to 1.
    return {{QStringLiteral(":OperName"), QStringLiteral("某人")},
            {QStringLiteral(":OperLevel"), owner ? 1 : 0},
            {QStringLiteral(":IsActive"), active ? QStringLiteral("是") : QStringLiteral("否")},
            {QStringLiteral(":A1"), 1}};
}

// The screen, shown fresh on the data module's database.
TfrmOperManage* showScreen()
{
    // Every caller runs after cleanup has deleted the previous screen, so each test function works
    // on a new screen over the database it has just connected.
    TfrmOperManage* f = frmOperManage();
    ScreenBase::showEmbedded(f);
    return f;
}

} // namespace

class TestStaff : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and every data row. It drops the screen and clears the
    // logged-in operator, so no selection, recorder state or CurrentOperator id carries over into
    // the next row.
    void cleanup() { delete frmOperManage(); CurrentOperator.clear(); }

    // A new operator from the screen: the department's template, the department text, in
    // service, reserved rights cleared and the initial password that login accepts; the same
    // number again writes nothing.
    void addOperator_data() { addEngineRows(); }
    void addOperator()
    {
        // Each data row from addEngineRows connects a new database on its own engine, so OperInfo
        // starts empty, as the count of 0 below confirms.
        QVERIFY(connectFresh(currentEngine()));
        TfrmOperManage* f = showScreen();
        Msg::Recorder rec;
        // The checks come in a fixed order: name, then number, then work years. Each refusal only
        // records a message, and nothing is written until all three pass.
        f->StaffPage->addClick();
        QCOMPARE(rec.last(), QStringLiteral("请填写操作员姓名！"));
        f->EdtName->setText(QStringLiteral("王五"));
        f->StaffPage->addClick();
        QCOMPARE(rec.last(), QStringLiteral("请填写操作员编号！"));
        f->EdtOperID->setText(QStringLiteral("07"));
        f->Edt_WorkYear->setText(QStringLiteral("三"));
        f->StaffPage->addClick();
        QCOMPARE(rec.last(), QStringLiteral("工龄请输入整数！"));
        f->Edt_WorkYear->setText(QStringLiteral("3"));
        QCOMPARE(count(QStringLiteral("select count(*) from OperInfo")), 0);

        // 库管部's template; a second department is refused and clears the rights.
        f->departBoxes[2]->click();
        // Rights box n stands for column A(n+1), so the ticked box 3 is A4 from this department's
        // template.
        QVERIFY(f->rightBoxes[3]->isChecked() && !f->rightBoxes[0]->isChecked());
        // Ticking a second department is refused. The refusal unticks the new box, keeps the old
        // one and clears every rights box, so the template has to be loaded again.
        f->departBoxes[1]->click();
        QCOMPARE(rec.last(), QStringLiteral("错误，只能属于一个部门！"));
        QVERIFY(!f->departBoxes[1]->isChecked() && f->departBoxes[2]->isChecked());
        for (QCheckBox* b : f->rightBoxes)
            QVERIFY(!b->isChecked());
        // The first click unticks the department. The second ticks it with no other department
        // set, which loads the template again.
        f->departBoxes[2]->click(); // cleared
        f->departBoxes[2]->click(); // ticked alone: the template again
        f->StaffPage->addClick();
        QCOMPARE(count(QStringLiteral("select count(*) from OperInfo where Oper_ID = '07'")), 1);
        const QVariant depart = scalar(QStringLiteral("select Depart from OperInfo where Oper_ID = '07'"));
        QCOMPARE(depart.toString(), QStringLiteral("库管部"));
        QCOMPARE(scalar(QStringLiteral("select IsActive from OperInfo where Oper_ID = '07'")).toString(), QStringLiteral("是"));
        // count() reads the first column as an int. With each flag 0 or 1, the sum comes to 3 + 4
        // only if WorkYear is 3, A4, A14, A15 and A16 are all 1, and A1 and A12 are both 0.
        QCOMPARE(count(QStringLiteral("select WorkYear + A4 + A14 + A15 + A16 - A1 - A12 from OperInfo where Oper_ID = '07'")), 3 + 4);
        // A17 to A24 must all be 0, because the template leaves these columns cleared.
        QCOMPARE(count(QStringLiteral("select A17+A18+A19+A20+A21+A22+A23+A24 from OperInfo where Oper_ID = '07'")), 0);
        // Login accepts the initial password taken from the fresh database, even though
        // ReadActiveOperator below shows OperPwd stored empty.
        QVERIFY(VerifyOperatorPassword(DM().db(), QStringLiteral("07"), QStringLiteral("739")));
        TUserInfo who;
        QVERIFY(ReadActiveOperator(DM().db(), QStringLiteral("07"), who));
        QVERIFY(who.OperPwd.isEmpty() && who.A[3] && !who.A[0]);
        // After a successful add the entry boxes are cleared and the list shows the new row.
        QVERIFY(f->EdtName->text().isEmpty());
        QCOMPARE(f->StaffPage->list->rowCountAll(), 1);

        f->EdtName->setText(QStringLiteral("赵六"));
        f->EdtOperID->setText(QStringLiteral("07"));
        // A second add with a number that already exists is refused by message. The stored name
        // stays that of the first add.
        f->StaffPage->addClick();
        QCOMPARE(rec.last(), QStringLiteral("该编号对应的操作员已经存在！"));
        QCOMPARE(scalar(QStringLiteral("select OperName from OperInfo where Oper_ID = '07'")).toString(), QStringLiteral("王五"));

        // Without the initial password's row nobody is added.
        QVERIFY(exec(QStringLiteral("delete from VersionInfo where Name = 'NewOperPwd'")));
        QCOMPARE(AddOperator(DM().db(), QStringLiteral("08"), staffValues(false, true)), StaffResult::Failed);
        QCOMPARE(count(QStringLiteral("select count(*) from OperInfo")), 1);
    }

    // A chosen row fills the boxes without loading a template; the owner box sets the rights.
    void chooseAndOwnerBox_data() { addEngineRows(); }
    void chooseAndOwnerBox()
    {
        QVERIFY(connectFresh(currentEngine()));
        // The department is stored as '2', and A2 is set. OperPwd 'x' is there to show that modify
        // leaves the password as it is.
        QVERIFY(exec(QStringLiteral("insert into OperInfo (Oper_ID, OperName, IsActive, Depart, A2, OperPwd) values ('01', '甲', '否', '2', 1, 'x')")));
        // The operator '000' is inserted but not listed: the list count below is 1.
        QVERIFY(exec(QStringLiteral("insert into OperInfo (Oper_ID, OperName, IsActive) values ('000', '内置', '是')")));
        TfrmOperManage* f = showScreen();
        QCOMPARE(f->StaffPage->list->rowCountAll(), 1);
        // Choosing a row locks the number box and enables modify. The stored '2' ticks department
        // box 1, and A2 ticks rights box 1. The template for that department is not loaded, so box
        // 6 stays clear.
        emit f->StaffPage->list->rowChosen(0, false);
        QCOMPARE(f->EdtOperID->text(), QStringLiteral("01"));
        QVERIFY(!f->EdtOperID->isEnabled() && f->StaffPage->btnModify->isEnabled());
        QVERIFY(f->departBoxes[1]->isChecked() && !f->departBoxes[0]->isChecked());
        QVERIFY(!f->CB_Active->isChecked());
        QVERIFY(f->rightBoxes[1]->isChecked() && !f->rightBoxes[6]->isChecked()); // 质检部's template not loaded
        // Ticking owner sets every rights box. Unticking it leaves only box 0 (A1) set, and the
        // rights loaded from the row are gone.
        f->CBOwner->click();
        for (QCheckBox* b : f->rightBoxes)
            QVERIFY(b->isChecked());
        f->CBOwner->click();
        QVERIFY(f->rightBoxes[0]->isChecked() && !f->rightBoxes[1]->isChecked() && !f->rightBoxes[15]->isChecked());
        f->CB_Active->setChecked(true);
        // Modify writes the department as its text rather than the stored number, and it keeps
        // OperPwd. It then unlocks the number box and disables modify again.
        f->StaffPage->modifyClick();
        QCOMPARE(scalar(QStringLiteral("select IsActive from OperInfo where Oper_ID = '01'")).toString(), QStringLiteral("是"));
        QCOMPARE(scalar(QStringLiteral("select Depart from OperInfo where Oper_ID = '01'")).toString(), QStringLiteral("质检部"));
        QCOMPARE(scalar(QStringLiteral("select OperPwd from OperInfo where Oper_ID = '01'")).toString(), QStringLiteral("x"));
        QVERIFY(f->EdtOperID->isEnabled() && !f->StaffPage->btnModify->isEnabled());
    }

    // The store keeps an active owner whatever is changed or deleted.
    void lastOwner_data()
    {
        // There is one row for each engine and case pair, so each case runs on both engines.
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("action"); // owner, active, delete
        QTest::addColumn<int>("second");     // 0 none, 1 active owner, 2 inactive owner
        QTest::addColumn<bool>("refused");
        struct Case {
            const char* name;
            const char* action;
            int second;
            bool refused;
        };
        const Case cases[] = {
            {"owner box cleared, only owner", "owner", 0, true},
            {"owner box cleared, two owners", "owner", 1, false},
            {"owner box cleared, other owner inactive", "owner", 2, true},
            {"in service unticked, only owner", "active", 0, true},
            {"in service unticked, two owners", "active", 1, false},
            {"deleted, only owner", "delete", 0, true},
            {"deleted, two owners", "delete", 1, false},
            {"deleted, other owner inactive", "delete", 2, true},
        };
        for (Engine e : engines())
            for (const Case& c : cases)
                QTest::newRow(qPrintable(engineName(e) + QStringLiteral(": ") + QString::fromUtf8(c.name)))
                    << int(e) << QString::fromLatin1(c.action) << c.second << c.refused;
    }
    // Operator 01 is the owner under test, and 03 is a plain operator. A second owner 02 is added
    // only when second is 1 (active) or 2 (inactive). Only an active second owner lets 01 lose the
    // owner flag, leave service or be deleted.
    void lastOwner()
    {
        QFETCH(QString, action);
        QFETCH(int, second);
        QFETCH(bool, refused);
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(addStaff(QStringLiteral("01"), true, true));
        QVERIFY(addStaff(QStringLiteral("03"), false, true));
        if (second)
            QVERIFY(addStaff(QStringLiteral("02"), true, second == 1));
        // This grant for 01 shows that DeleteOperator removes an operator's grants only when the
        // delete itself goes through.
        QVERIFY(exec(QStringLiteral("insert into OperCabinet (Oper_ID, Cabinet_Name) values ('01', '柜一')")));
        StaffResult r;
        if (action == QLatin1String("delete"))
            r = DeleteOperator(DM().db(), QStringLiteral("01"));
        else
            r = ModifyOperator(DM().db(), QStringLiteral("01"), staffValues(action != QLatin1String("owner"), action != QLatin1String("active")));
        QCOMPARE(r, refused ? StaffResult::LastOwner : StaffResult::Ok);
        // The count is 1 only when 01 is still an active owner, that is, when the store refused
        // the change. An accepted change or delete leaves 0 rows that match.
        QCOMPARE(count(QStringLiteral("select count(*) from OperInfo where Oper_ID = '01' and OperLevel = 1 and IsActive = '是'")),
                 refused ? 1 : 0);
        // The grant is gone only when a delete was accepted. A modify never touches OperCabinet,
        // and neither does a refused delete.
        QCOMPARE(count(QStringLiteral("select count(*) from OperCabinet")), refused || action != QLatin1String("delete") ? 1 : 0);
        // A plain operator is changed and deleted freely.
        QCOMPARE(ModifyOperator(DM().db(), QStringLiteral("03"), staffValues(false, false)), StaffResult::Ok);
        QCOMPARE(DeleteOperator(DM().db(), QStringLiteral("03")), StaffResult::Ok);
        // Once 03 has been deleted, ModifyOperator finds no row and returns NotFound rather than
        // Ok.
        QCOMPARE(ModifyOperator(DM().db(), QStringLiteral("03"), staffValues(false, true)), StaffResult::NotFound);
    }

    // On the screen: oneself is refused before the question; the last owner after it; a
    // failing grant delete keeps the operator and his grants.
    void deleteFromScreen_data() { addEngineRows(); }
    void deleteFromScreen()
    {
        QVERIFY(connectFresh(currentEngine()));
        // Operator 01 is the only owner. Operator 02 has a grant and a health check. The health
        // check is there to show that the delete removes grants but not checks.
        QVERIFY(addStaff(QStringLiteral("01"), true, true));
        QVERIFY(addStaff(QStringLiteral("02"), false, true));
        QVERIFY(exec(QStringLiteral("insert into OperCabinet (Oper_ID, Cabinet_Name) values ('02', '柜一')")));
        QVERIFY(exec(QStringLiteral("insert into HealthCheck (Oper_ID, Hospital) values ('02', '医院')")));
        // With 02 logged in, deleting 02 is refused before any confirmation is asked: the recorder
        // holds only that single message.
        CurrentOperator.Oper_ID = QStringLiteral("02");
        TfrmOperManage* f = showScreen();
        Msg::Recorder rec;
        // The lambda finds a row by Oper_ID and then emits rowChosen for it, just as a click
        // would.
        auto choose = [f](const QString& id) {
            QVERIFY(f->StaffPage->list->locate(QStringLiteral("Oper_ID"), id));
            emit f->StaffPage->list->rowChosen(f->StaffPage->list->currentRowIndex(), false);
        };
        choose(QStringLiteral("02"));
        f->StaffPage->deleteClick();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("对不起，你不能删除你自己！")});
        // The logged-in id is switched to one that is not in the list, so the deletes that follow
        // are not refused as self-deletes.
        CurrentOperator.Oper_ID = QStringLiteral("09");

        choose(QStringLiteral("01"));
        // The confirmation is answered with Ok, so the delete gets as far as the store's
        // last-owner refusal.
        rec.answer(QMessageBox::Ok);
        f->StaffPage->deleteClick();
        QCOMPARE(rec.last(), QString::fromUtf8(StaffLastOwnerText));

        choose(QStringLiteral("02"));
        // Renaming OperCabinet away makes deleting the grants fail. The screen then shows its
        // related-records message, and both the operator and his grant stay.
        QVERIFY(exec(QStringLiteral("alter table OperCabinet rename to OperCabinetGone")));
        rec.answer(QMessageBox::Ok);
        f->StaffPage->deleteClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库中存在该操作员的相关记录，为了数据的完整性，你不能删除该记录!"));
        QVERIFY(exec(QStringLiteral("alter table OperCabinetGone rename to OperCabinet")));
        QCOMPARE(count(QStringLiteral("select count(*) from OperInfo where Oper_ID = '02'")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from OperCabinet")), 1);

        rec.answer(QMessageBox::Ok);
        // With the table back, the next confirmed delete removes 02 and his grant but keeps his
        // health check. Only 01 is left in the list.
        f->StaffPage->deleteClick();
        QCOMPARE(count(QStringLiteral("select count(*) from OperInfo where Oper_ID = '02'")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from OperCabinet")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from HealthCheck")), 1);
        QCOMPARE(f->StaffPage->list->rowCountAll(), 1);
    }

    // Health checks: entered for an operator, changed on the chosen row without moving it to
    // another operator, deleted without a question; the query takes whole days, both ends.
    void healthChecks_data() { addEngineRows(); }
    void healthChecks()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(addStaff(QStringLiteral("01"), true, true));
        QVERIFY(addStaff(QStringLiteral("02"), false, true));
        // Two of the four stamps are one second outside the range and two are at its edges. The
        // range covers its first and last days completely, so the query finds exactly 2.
        const QDate start(2026, 3, 1), end(2026, 3, 31);
        for (const QString& when : {QStringLiteral("2026-02-28 23:59:59"), QStringLiteral("2026-03-01 00:00:00"),
                                    QStringLiteral("2026-03-31 23:59:59"), QStringLiteral("2026-04-01 00:00:00")})
            QVERIFY(exec(QStringLiteral("insert into HealthCheck (Oper_ID, RecordDate, Hospital) values ('01', '%1', '甲医院')").arg(when)));
        TfrmOperManage* f = showScreen();
        Msg::Recorder rec;
        f->DTPStart->setDate(start);
        f->DTPEnd->setDate(end);
        f->BtnHealthQuery->click();
        QCOMPARE(f->HealthQuery->list()->rowCountAll(), 2);
        // Filtering to 02, who has no checks, gives 0. The filter entries are written as id.name.
        f->CbbOperator1->setCurrentIndex(f->CbbOperator1->findText(QStringLiteral("02.员工02")));
        f->BtnHealthQuery->click();
        QCOMPARE(f->HealthQuery->list()->rowCountAll(), 0);

        RegisterPage* page = f->HealthPage;
        // The entry page lists all four checks whatever the query range is.
        QCOMPARE(page->list->rowCountAll(), 4);
        // Nobody is chosen when the screen shows, on either entry page.
        QCOMPARE(f->CbbOperator->currentIndex(), -1);
        QCOMPARE(f->CB_Oper->currentIndex(), -1);
        page->addClick();
        QCOMPARE(rec.last(), QStringLiteral("请选择员工！"));
        QVERIFY(f->CbbOperator->setCurrentOperId(QStringLiteral("02")));
        // Birthday on the health page cannot be edited.
        QCOMPARE(qobject_cast<QLineEdit*>(page->field(QStringLiteral("Birthday")))->isReadOnly(), true);
        f->DTPCheckTime->setDate(QDate(2026, 5, 6));
        qobject_cast<QLineEdit*>(page->field(QStringLiteral("Hospital")))->setText(QStringLiteral("乙医院"));
        page->addClick();
        QCOMPARE(count(QStringLiteral("select count(*) from HealthCheck where Oper_ID = '02' and Hospital = '乙医院'")), 1);

        QVERIFY(page->list->locate(QStringLiteral("Hospital"), QStringLiteral("乙医院")));
        // Choosing the new row selects 02 in the combo. The combo is then switched to 01 and
        // another grid row is selected before modify. The update still goes to the chosen row and
        // keeps its operator 02, and only one row gets the new value.
        emit page->list->rowChosen(page->list->currentRowIndex(), false);
        QCOMPARE(f->CbbOperator->currentOperId(), QStringLiteral("02"));
        QVERIFY(f->CbbOperator->setCurrentOperId(QStringLiteral("01")));
        qobject_cast<QLineEdit*>(page->field(QStringLiteral("Desision")))->setText(QStringLiteral("健康"));
        page->list->selectRowIndex(0);
        page->modifyClick();
        QCOMPARE(count(QStringLiteral("select count(*) from HealthCheck where Oper_ID = '02' and Desision = '健康'")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from HealthCheck where Desision = '健康'")), 1);

        QVERIFY(page->list->locate(QStringLiteral("Hospital"), QStringLiteral("乙医院")));
        emit page->list->rowChosen(page->list->currentRowIndex(), false);
        rec.clear();
        // Deleting a health check asks nothing. The recorder stays empty, and the count goes from
        // 4 + 1 back to 4.
        page->deleteClick();
        QVERIFY(rec.texts().isEmpty());
        QCOMPARE(count(QStringLiteral("select count(*) from HealthCheck")), 4);
    }

    // A write on one page shows at once on the pages that list the same rows: a new operator
    // in the four operator lists, a renamed one in the lists of checks and trainings, a check
    // and a training in their query pages (with the ranges and filters as they stand).
    void otherPagesFollowWrites()
    {
        // This test runs on SQLite only and has no data rows.
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(addStaff(QStringLiteral("01"), true, true));
        TfrmOperManage* f = showScreen();
        Msg::Recorder rec;
        f->EdtName->setText(QStringLiteral("王五"));
        f->EdtOperID->setText(QStringLiteral("07"));
        f->StaffPage->addClick();
        QCOMPARE(count(QStringLiteral("select count(*) from OperInfo where Oper_ID = '07'")), 1);
        QVERIFY(f->CbbOperator->setCurrentOperId(QStringLiteral("07")));
        QVERIFY(f->CB_Oper->setCurrentOperId(QStringLiteral("07")));
        // Both query filters list the new operator at an index above 0, past their first entry.
        for (QComboBox* filter : {f->CbbOperator1, f->CB_TrainQry})
            QVERIFY(filter->findText(QStringLiteral("07.王五")) > 0);

        // The check is dated today and the training an hour ago. Each add refreshes its query list
        // with the range and filter already set, so each shows exactly one row.
        f->DTPCheckTime->setDate(QDate::currentDate());
        qobject_cast<QLineEdit*>(f->HealthPage->field(QStringLiteral("Hospital")))->setText(QStringLiteral("甲医院"));
        f->HealthPage->addClick();
        QCOMPARE(f->HealthQuery->list()->rowCountAll(), 1);

        f->dtp_Time->setDateTime(QDateTime::currentDateTime().addSecs(-3600));
        f->edt_Part->setText(QStringLiteral("药监局"));
        f->TrainPage->addClick();
        QCOMPARE(count(QStringLiteral("select count(*) from TrainInfo")), 1);
        QCOMPARE(f->TrainQuery->list()->rowCountAll(), 1);

        // Renamed: the lists of the other pages show the new name, and the choices stay.
        QVERIFY(f->CbbOperator->setCurrentOperId(QStringLiteral("07")));
        QVERIFY(f->StaffPage->list->locate(QStringLiteral("Oper_ID"), QStringLiteral("07")));
        emit f->StaffPage->list->rowChosen(f->StaffPage->list->currentRowIndex(), false);
        f->EdtName->setText(QStringLiteral("王小五"));
        f->StaffPage->modifyClick();
        // The rename must give no message. The other pages' lists and filters then show the new
        // name, which means they were reloaded from OperInfo.
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        QCOMPARE(f->CbbOperator->currentOperId(), QStringLiteral("07"));
        QCOMPARE(f->HealthPage->list->valueAt(0, QStringLiteral("OperName")).toString(), QStringLiteral("王小五"));
        QCOMPARE(f->TrainPage->list->valueAt(0, QStringLiteral("OperName")).toString(), QStringLiteral("王小五"));
        QCOMPARE(f->HealthQuery->list()->valueAt(0, QStringLiteral("OperName")).toString(), QStringLiteral("王小五"));
        QVERIFY(f->CB_TrainQry->findText(QStringLiteral("07.王小五")) > 0);
    }

    // Trainings: an operator is needed; Enter refuses an empty organiser; modify acts on the
    // row chosen even after the grid was re-sorted; the query includes both moments.
    void trainings_data() { addEngineRows(); }
    void trainings()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(addStaff(QStringLiteral("01"), true, true));
        QVERIFY(addStaff(QStringLiteral("02"), false, true));
        TfrmOperManage* f = showScreen();
        Msg::Recorder rec;
        RegisterPage* page = f->TrainPage;
        // Add is refused while no operator is chosen. Pressing Enter in the organiser box with the
        // box empty gives its own refusal.
        page->addClick();
        QCOMPARE(rec.last(), QStringLiteral("请选择员工！"));
        QTest::keyClick(f->edt_Part, Qt::Key_Return);
        QCOMPARE(rec.last(), QStringLiteral("请输入举办单位!"));

        const QDateTime t1(QDate(2026, 3, 1), QTime(9, 0)), t2(QDate(2026, 3, 2), QTime(14, 30));
        for (const auto& [who, when, part] : {std::tuple{QStringLiteral("01"), t1, QStringLiteral("药监局")},
                                               std::tuple{QStringLiteral("02"), t2, QStringLiteral("协会")}}) {
            QVERIFY(f->CB_Oper->setCurrentOperId(who));
            f->dtp_Time->setDateTime(when);
            f->edt_Part->setText(part);
            page->addClick();
        }
        QCOMPARE(count(QStringLiteral("select count(*) from TrainInfo")), 2);
        // Adding does not reset the time picker, so it still holds the second moment.
        QCOMPARE(f->dtp_Time->dateTime(), t2); // the picker keeps its moment

        QVERIFY(page->list->locate(QStringLiteral("Part"), QStringLiteral("药监局")));
        emit page->list->rowChosen(page->list->currentRowIndex(), false);
        // The grid is sorted on column 5 descending and its row 0 is selected. Modify still
        // updates the chosen row, the one with organiser 药监局, and the time picker gives the time
        // that is written.
        QVERIFY(page->list->sortBy(5, Qt::DescendingOrder));
        page->list->selectRowIndex(0);
        f->edt_Content->setText(QStringLiteral("法规"));
        f->dtp_Time->setDateTime(t1); // modify writes the picked moment
        page->modifyClick();
        QCOMPARE(scalar(QStringLiteral("select Part from TrainInfo where Content = '法规'")).toString(), QStringLiteral("药监局"));
        QCOMPARE(count(QStringLiteral("select count(*) from TrainInfo where Content = '法规'")), 1);

        // The range runs from t1 to t2 with both moments included, so both trainings are found.
        // Moving the end back one second and filtering to 01 leaves only the t1 training.
        f->dtpBegin->setDateTime(t1);
        f->dtpEnd->setDateTime(t2);
        f->BtnTrainQuery->click();
        QCOMPARE(f->TrainQuery->list()->rowCountAll(), 2);
        f->dtpEnd->setDateTime(t2.addSecs(-1));
        f->CB_TrainQry->setCurrentIndex(f->CB_TrainQry->findText(QStringLiteral("01.员工01")));
        f->BtnTrainQuery->click();
        QCOMPARE(f->TrainQuery->list()->rowCountAll(), 1);
    }

    // Each print in the site's layout: title, a column of its own, the store's name where the
    // file names it, and the print time.
    void prints_data()
    {
        // There is one row for each engine and case pair. The "one" flag picks a single operator
        // in the query filter before printing.
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("page"); // staff, health, train
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("one");
        QTest::addColumn<QStringList>("texts");
        struct Case {
            const char* name;
            const char* page;
            const char* location;
            bool one;
            QStringList texts;
        };
        const Case cases[] = {
            {"staff, Merrisk", "staff", "Merrisk", false, {"在职职工花名册", "现任岗位", "上岗证号"}},
            {"staff, Velmark", "staff", "Velmark", false, {"企业员工手册", "执业(从业)资格", "培训情况"}},
            {"staff, other", "staff", "Other", false, {"人事档案基本信息", "是否在职", "家庭住址"}},
            {"health, Merrisk, all", "health", "Merrisk", false, {"人员健康检查记录", "发证机关", "体检结果"}},
            {"health, Merrisk, one", "health", "Merrisk", true, {"人员健康检查记录", "所在部门", "体检单位"}},
            {"health, Velmark", "health", "Velmark", true, {"企业员工健康汇总表", "检查医院", "检查项目"}},
            {"health, other", "health", "Other", false, {"人员健康检查记录", "单位联系地址", "健康状况"}},
            {"training, all", "train", "Velmark", false, {"药品经营人员培训档案", "填写单位:仁心药店", "从事岗位"}},
            {"training, one, Velmark", "train", "Velmark", true, {"药品专业技术人员(员工)培训档案", "填写单位:仁心药店", "举办单位"}},
            {"training, one, other", "train", "Merrisk", true, {"从药人员培训档案", "参加工作时间", "主办单位"}},
        };
        for (Engine e : engines())
            for (const Case& c : cases) {
                // The texts in the case table are copied into a new QStringList for the data row.
                QStringList texts;
                for (const QString& t : c.texts)
                    texts << t;
                QTest::newRow(qPrintable(engineName(e) + QStringLiteral(": ") + QString::fromUtf8(c.name)))
                    << int(e) << QString::fromLatin1(c.page) << QString::fromLatin1(c.location) << c.one << texts;
            }
    }
    void prints()
    {
        QFETCH(QString, page);
        QFETCH(QString, location);
        QFETCH(bool, one);
        QFETCH(QStringList, texts);
        QVERIFY(connectFresh(currentEngine()));
        setLocation(location);
        // The store name is set in VersionInfo so that the training prints, whose expected texts
        // include it, can show it.
        QVERIFY(exec(QStringLiteral("update VersionInfo set Content = '仁心药店' where Name = 'StoreName'")));
        QVERIFY(addStaff(QStringLiteral("01"), true, true));
        // One check dated today and one training an hour ago make sure both queries return a row
        // to print.
        QVERIFY(exec(QStringLiteral("insert into HealthCheck (Oper_ID, RecordDate, Hospital, Content, Desision) values ('01', '%1', '甲医院', '体检', '良好')")
                         .arg(DbValue::dayStart(QDate::currentDate()))));
        QVERIFY(exec(QStringLiteral("insert into TrainInfo (Oper_ID, TrainTime, Part, Content) values ('01', '%1', '药监局', '法规')")
                         .arg(DbValue::dateTimeText(QDateTime::currentDateTime().addSecs(-3600)))));
        TfrmOperManage* f = showScreen();
        QComboBox* filter = page == QLatin1String("health") ? f->CbbOperator1 : f->CB_TrainQry;
        // Index 1 is the first operator entry after the filter's first entry, so the print covers
        // 01 alone.
        if (one)
            filter->setCurrentIndex(1);
        // Both queries are run whichever page is printed, so the chosen print has rows behind it.
        f->BtnHealthQuery->click();
        f->BtnTrainQuery->click();
        QPushButton* print = page == QLatin1String("staff") ? f->StaffPage->btnPrint
                             : page == QLatin1String("health") ? f->BtnHealthPrint : f->BtnTrainPrint;
        // printed() runs the click and returns the preview's text. The text is empty when no
        // preview came up.
        const QString pdf = printed([print] { print->click(); });
        QVERIFY2(!pdf.isEmpty(), "no preview");
        for (const QString& t : texts)
            QVERIFY2(pdf.contains(t), qPrintable(t + QStringLiteral(" missing in:\n") + pdf));
        QVERIFY(pdf.contains(QStringLiteral("打印时间：")));
        // The staff and health prints name the operator, and the training print names the
        // organiser.
        QVERIFY(pdf.contains(page == QLatin1String("train") ? QStringLiteral("药监局") : QStringLiteral("员工01")));
    }
};

// QTEST_MAIN builds the application and runs every slot, once for each data row. The moc include
// compiles the Q_OBJECT class that is declared in this file.
QTEST_MAIN(TestStaff)
#include "test_staff.moc"
