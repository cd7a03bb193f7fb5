// The equipment file and the measuring instruments: data functions on both engines, the
// screens' main paths, the instrument each verification and check lands on, refusals,
// failures and prints.
#include "quality/DeviceRecord.h"
#include "quality/DeviceRecordData.h"
#include "quality/DeviceRpt.h"
#include "quality/MeasureDev.h"
#include "quality/MeasureDevData.h"

#include "Common.h"
#include "Msg.h"
#include "QueryList.h"
#include "RegisterPage.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace TestSupport;

namespace {

// Sets the global operator, by default 01 and 张三; other ids show which operator a change is stored
// under.
void login(const QString& id = QStringLiteral("01"), const QString& name = QStringLiteral("张三"))
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = id;
    CurrentOperator.OperName = name;
}

// Looks up an instrument's number by its name; the name is pasted into the SQL text, so the names
// used here carry no quote.
int devNo(const QString& name)
{
    return scalar(QStringLiteral("select DevNo from MeasureDev where DevName='%1'").arg(name)).toInt();
}

// True when a report definition lays its pages out on Letter paper in landscape.
bool letterLandscape(const Rpt::ReportDef& def)
{
    const QPageLayout l = def.pageLayout();
    return l.pageSize().id() == QPageSize::Letter && l.orientation() == QPageLayout::Landscape;
}

// Instruments I1 and I2 with one verification and one check each.
void seedInstruments()
{
    // I1 has the department 药房, I2 none; each gets a verification by 计量所 with certificate C-I1 or
    // C-I2 dated 2026-06-01, recorded by 张三, and a check on 2026-06-02 at 08:00 by 李四.
    QVERIFY(AddInstrument(DM().db(), {QStringLiteral("I1"), QStringLiteral("S1"), QStringLiteral("药房")}));
    QVERIFY(AddInstrument(DM().db(), {QStringLiteral("I2"), QStringLiteral("S2"), QString()}));
    for (const QString& name : {QStringLiteral("I1"), QStringLiteral("I2")}) {
        // devNo runs after the instrument add so each record gets the stored number; a failing
        // QVERIFY here leaves only this helper, but the failure still counts against the calling
        // test.
        QVERIFY(AddVerification(DM().db(), devNo(name), {QStringLiteral("计量所"), QStringLiteral("C-") + name, QString(),
                                                          QDateTime(QDate(2026, 6, 1), QTime()), QString(), QStringLiteral("张三")}));
        QVERIFY(AddPeriodicCheck(DM().db(), devNo(name),
                                 {QDateTime(QDate(2026, 6, 2), QTime(8, 0)), QStringLiteral("校准"), QStringLiteral("合格"), QStringLiteral("李四")}));
    }
}

} // namespace

// Tests with a _data slot run once per engine; periodicChecks, prints and the tests with their own
// rows pin SQLite.
class TestQualityDevices : public QObject {
    Q_OBJECT

private slots:
    void init() { tempDir(); }
    void deviceData_data() { addEngineRows(); }
    void deviceData();
    void deviceScreen_data() { addEngineRows(); }
    void deviceScreen();
    void instrumentData_data() { addEngineRows(); }
    void instrumentData();
    void instrumentDeleteIsWhole_data() { addEngineRows(); }
    void instrumentDeleteIsWhole();
    void instrumentRegister_data() { addEngineRows(); }
    void instrumentRegister();
    void recordsLandOnPickedInstrument_data() { addEngineRows(); }
    void recordsLandOnPickedInstrument();
    void periodicChecks();
    void unchosenRowChangesNothing_data();
    void unchosenRowChangesNothing();
    void failedWritesKeepFields_data();
    void failedWritesKeepFields();
    void prints();
};

// Three devices stored under operator 01, the built-in administrator account and 09, which has no
// operator row.
void TestQualityDevices::deviceData()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(addOperator(QStringLiteral("01"), QStringLiteral("张三")));
    QVERIFY(addOperator(QStringLiteral("02"), QStringLiteral("李四")));
    Device d{QStringLiteral("冷藏柜"), QStringLiteral("X'1"), QStringLiteral("某厂"), QStringLiteral("药房"), QStringLiteral("库房"),
             QStringLiteral("除霜"), QStringLiteral("良好")};
    QVERIFY(AddDevice(DM().db(), d, QStringLiteral("01")));
    d.name = QStringLiteral("空调");
    // The administrator has no operator row, yet the device is listed, its OperName null: the list
    // keeps devices whose operator is not found.
    QVERIFY(AddDevice(DM().db(), d, QStringLiteral("administrator")));
    d.name = QStringLiteral("除湿机");
    QVERIFY(AddDevice(DM().db(), d, QStringLiteral("09"))); // an operator deleted since

    const DeviceList l = DeviceListQuery();
    auto rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" order by ") + l.order);
    QVERIFY(rows && rows->size() == 3);
    QCOMPARE(rows->at(0).value(QStringLiteral("OperName")).toString(), QStringLiteral("张三"));
    QCOMPARE(rows->at(0).value(QStringLiteral("DeviceSpec")).toString(), QStringLiteral("X'1"));
    QVERIFY(rows->at(1).value(QStringLiteral("OperName")).isNull());
    QCOMPARE(rows->at(2).value(QStringLiteral("DeviceName")).toString(), QStringLiteral("除湿机"));

    // A device changed by another operator is listed under him.
    const int first = rows->at(0).value(QStringLiteral("DeviceNo")).toInt();
    d.name = QStringLiteral("冷藏柜");
    d.status = QStringLiteral("故障");
    QVERIFY(ModifyDevice(DM().db(), first, d, QStringLiteral("02")));
    rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" order by ") + l.order);
    QCOMPARE(rows->at(0).value(QStringLiteral("OperName")).toString(), QStringLiteral("李四"));
    QCOMPARE(rows->at(0).value(QStringLiteral("Status")).toString(), QStringLiteral("故障"));
    QVERIFY(DeleteDevice(DM().db(), first));
    // Two devices remain after deleting the first.
    QCOMPARE(count(QStringLiteral("select count(*) from DeviceRecord")), 2);
}

// Drives the equipment screen: a refusal, an add by the administrator, a modify by operator 01,
// and a delete with Cancel and OK.
void TestQualityDevices::deviceScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(addOperator(QStringLiteral("01"), QStringLiteral("张三")));
    login(QStringLiteral("administrator"), QStringLiteral("系统管理员"));
    Msg::Recorder rec;
    TFrm_DeviceRecord f;
    f.show();
    f.formShow();

    // An add with an empty name is refused under the caption 提示 and writes nothing.
    f.btn_Add->click();
    QCOMPARE(rec.last(), QStringLiteral("设备名称不能为空"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("提示"));
    QCOMPARE(count(QStringLiteral("select count(*) from DeviceRecord")), 0);

    // Added by the built-in account: still listed.
    f.Edt_DeviceName->setText(QStringLiteral("冷藏柜"));
    f.CBB_Status->setEditText(QStringLiteral("良好"));
    f.Edt_MaintainContent->setText(QStringLiteral("除霜"));
    f.btn_Add->click();
    // The add lists the device and empties the name field, and the row holds the administrator's
    // id.
    QCOMPARE(f.wwDBGrid9->rowCountAll(), 1);
    QCOMPARE(f.Edt_DeviceName->text(), QString());
    QCOMPARE(scalar(QStringLiteral("select Oper_ID from DeviceRecord")).toString(), QStringLiteral("administrator"));

    // Chosen and changed by operator 01: stored under him.
    login();
    emit f.wwDBGrid9->rowChosen(0, false);
    QCOMPARE(f.Edt_MaintainContent->text(), QStringLiteral("除霜"));
    QCOMPARE(f.CBB_Status->currentText(), QStringLiteral("良好"));
    // Choosing a row fills the fields and enables modify and delete; after the modify both are
    // disabled and the fields emptied, so a row is chosen again before the delete.
    QVERIFY(f.btn_Modify->isEnabled() && f.btn_Delete->isEnabled());
    f.CBB_Status->setEditText(QStringLiteral("故障"));
    f.btn_Modify->click();
    QCOMPARE(scalar(QStringLiteral("select Status from DeviceRecord")).toString(), QStringLiteral("故障"));
    QCOMPARE(scalar(QStringLiteral("select Oper_ID from DeviceRecord")).toString(), QStringLiteral("01"));
    QVERIFY(!f.btn_Modify->isEnabled() && !f.btn_Delete->isEnabled());
    QCOMPARE(f.Edt_MaintainContent->text(), QString());

    // Delete asks; Cancel keeps it, OK removes it.
    emit f.wwDBGrid9->rowChosen(0, false);
    rec.answer(QMessageBox::Cancel);
    f.btn_Delete->click();
    QCOMPARE(rec.last(), QStringLiteral("是否真的删除该设备？"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("提示"));
    QCOMPARE(count(QStringLiteral("select count(*) from DeviceRecord")), 1);
    rec.answer(QMessageBox::Ok);
    f.btn_Delete->click();
    QCOMPARE(count(QStringLiteral("select count(*) from DeviceRecord")), 0);
    QCOMPARE(f.wwDBGrid9->rowCountAll(), 0);
}

// Uses the instrument data functions directly: modify, the two joined lists, record modify and
// deletes, the record count and the instrument delete.
void TestQualityDevices::instrumentData()
{
    QVERIFY(connectFresh(currentEngine()));
    seedInstruments();
    const int i1 = devNo(QStringLiteral("I1"));
    const int i2 = devNo(QStringLiteral("I2"));
    // The eight texts follow the register screen's fields in order; the spec ends in a quote to
    // show quoted text is stored as typed.
    QVERIFY(ModifyInstrument(DM().db(), i2, {QStringLiteral("I2"), QStringLiteral("S2'"), QStringLiteral("库房"), QStringLiteral("N2"),
                                             QStringLiteral("0-10"), QStringLiteral("0.1"), QStringLiteral("II"), QStringLiteral("1年")}));
    QCOMPARE(scalar(QStringLiteral("select Dj from MeasureDev where DevNo=%1").arg(i2)).toString(), QStringLiteral("II"));

    // The lists join each record to its instrument.
    const MeasureList v = VerificationListQuery();
    auto rows = Sql::rows(DM().db(), v.sql + QStringLiteral(" order by ") + v.order);
    QVERIFY(rows && rows->size() == 2);
    QCOMPARE(rows->at(1).value(QStringLiteral("DevSpec")).toString(), QStringLiteral("S2'"));
    QCOMPARE(rows->at(1).value(QStringLiteral("Certificate")).toString(), QStringLiteral("C-I2"));
    QCOMPARE(rows->at(0).value(QStringLiteral("CheckTime")).toDate(), QDate(2026, 6, 1));
    // The check list joins each DevCheckInfo row to its instrument, so I2's row shows its DNo and
    // an empty Maker.
    const MeasureList p = PeriodicCheckListQuery();
    rows = Sql::rows(DM().db(), p.sql + QStringLiteral(" order by ") + p.order);
    QVERIFY(rows && rows->size() == 2);
    QCOMPARE(rows->at(1).value(QStringLiteral("DNo")).toString(), QStringLiteral("N2"));
    QCOMPARE(rows->at(1).value(QStringLiteral("Maker")).toString(), QString());

    // Row 0 of the check list is I1's check; the lowest MeasureCheck key is I1's verification,
    // since I1 was seeded first.
    const int firstCheck = rows->at(0).value(QStringLiteral("AutoIndex")).toInt();
    QVERIFY(ModifyVerification(DM().db(), scalar(QStringLiteral("select min(AutoIndex) from MeasureCheck")).toInt(),
                               {QStringLiteral("省计量院"), QString(), QStringLiteral("一年"), QDateTime(QDate(2026, 7, 1), QTime()), QString(),
                                QStringLiteral("王五")}));
    QCOMPARE(count(QStringLiteral("select count(*) from MeasureCheck where DevNo=%1 and CheckMan='王五'").arg(i1)), 1);
    QVERIFY(DeletePeriodicCheck(DM().db(), firstCheck));
    // The highest MeasureCheck key is I2's verification, so I1 is left with one verification and
    // no check.
    QVERIFY(DeleteVerification(DM().db(), scalar(QStringLiteral("select max(AutoIndex) from MeasureCheck")).toInt()));

    // Deleting I1 takes its records with it, I2 keeps its own.
    QVERIFY(AddPeriodicCheck(DM().db(), i1, {QDateTime::currentDateTime(), QStringLiteral("a"), QStringLiteral("b"), QString()}));
    const auto n = CountInstrumentRecords(DM().db(), i1);
    QVERIFY(n && n->verifications == 1 && n->checks == 1);
    // The instrument delete removes its rows in MeasureCheck and DevCheckInfo; I2 keeps its one
    // check, its verification having been deleted above.
    QVERIFY(DeleteInstrument(DM().db(), i1));
    QCOMPARE(count(QStringLiteral("select count(*) from MeasureCheck where DevNo=%1").arg(i1)), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from DevCheckInfo where DevNo=%1").arg(i1)), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from DevCheckInfo where DevNo=%1").arg(i2)), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from MeasureDev")), 1);
}

// Renaming MeasureCheck makes the instrument delete fail partway; after renaming it back, I1 and
// both its records are still there, so the delete is all or nothing.
void TestQualityDevices::instrumentDeleteIsWhole()
{
    QVERIFY(connectFresh(currentEngine()));
    seedInstruments();
    const int i1 = devNo(QStringLiteral("I1"));
    // The checks go first; the verifications' delete then fails.
    QVERIFY(exec(QStringLiteral("alter table MeasureCheck rename to MeasureCheckAway")));
    QVERIFY(!DeleteInstrument(DM().db(), i1));
    QVERIFY(exec(QStringLiteral("alter table MeasureCheckAway rename to MeasureCheck")));
    QCOMPARE(count(QStringLiteral("select count(*) from MeasureDev where DevNo=%1").arg(i1)), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from DevCheckInfo where DevNo=%1").arg(i1)), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from MeasureCheck where DevNo=%1").arg(i1)), 1);
}

void TestQualityDevices::instrumentRegister()
{
    QVERIFY(connectFresh(currentEngine()));
    login();
    Msg::Recorder rec;
    TFrm_MeasureDev f;
    f.show();
    f.formShow();
    // The screen opens on the register page.
    QCOMPARE(f.PageControl1->currentIndex(), 0);

    f.Edt_Spec->setText(QStringLiteral("S1"));
    f.btn_Add->click();
    // The expected message begins with a space.
    QCOMPARE(rec.last(), QStringLiteral(" 计量器具名称不能为空！"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("提示"));
    QCOMPARE(count(QStringLiteral("select count(*) from MeasureDev")), 0);

    // The fields get v0 to v7 in this order, so DNo gets v3, Dj v6 and ZJ v7.
    const QList<QLineEdit*> all{f.Edt_Name, f.Edt_Spec, f.Edt_UseDepart, f.edt_No, f.edt_MeasureArea, f.edt_FDZ, f.edt_DJ, f.edt_ZJ};
    for (int i = 0; i < all.size(); ++i)
        all[i]->setText(QStringLiteral("v%1").arg(i));
    // A successful add empties all eight fields.
    f.btn_Add->click();
    QCOMPARE(count(QStringLiteral("select count(*) from MeasureDev where DNo='v3' and Dj='v6' and ZJ='v7'")), 1);
    for (QLineEdit* e : all)
        QVERIFY(e->text().isEmpty());
    // The add also refreshes the instrument pickers of the verification and check pages.
    QCOMPARE(f.wwDBGrid3->rowCountAll(), 1);
    QCOMPARE(f.DBGrid2->rowCountAll(), 1);

    // A modify empties only name, spec and department.
    emit f.DBGrid1->rowChosen(0, false);
    QCOMPARE(f.edt_ZJ->text(), QStringLiteral("v7"));
    f.Edt_Name->setText(QStringLiteral("天平"));
    f.edt_FDZ->setText(QStringLiteral("0.01"));
    f.btn_Modify->click();
    QCOMPARE(scalar(QStringLiteral("select DevName from MeasureDev")).toString(), QStringLiteral("天平"));
    QCOMPARE(scalar(QStringLiteral("select FDZ from MeasureDev")).toString(), QStringLiteral("0.01"));
    QCOMPARE(f.Edt_Name->text(), QString());
    QCOMPARE(f.Edt_UseDepart->text(), QString());
    QCOMPARE(f.edt_No->text(), QStringLiteral("v3"));
    QCOMPARE(f.edt_FDZ->text(), QStringLiteral("0.01"));
    QCOMPARE(f.edt_ZJ->text(), QStringLiteral("v7"));
    // After the modify the button is disabled until a row is chosen again.
    QVERIFY(!f.btn_Modify->isEnabled());
    // The verification page's picker shows the new name.
    QCOMPARE(f.wwDBGrid3->valueAt(0, QStringLiteral("DevName")).toString(), QStringLiteral("天平"));
}

// Checks that each verification and check is stored under the instrument picked, or under the one
// of the chosen record row.
void TestQualityDevices::recordsLandOnPickedInstrument()
{
    QVERIFY(connectFresh(currentEngine()));
    login();
    seedInstruments();
    const int i1 = devNo(QStringLiteral("I1"));
    const int i2 = devNo(QStringLiteral("I2"));
    Msg::Recorder rec;
    TFrm_MeasureDev f;
    f.show();
    f.formShow();

    // A verification picked on I2 is I2's, recorded by the operator.
    f.PageControl1->setCurrentIndex(1);
    // The verification list starts with the two seeded verifications.
    QCOMPARE(f.wwDBGrid2->rowCountAll(), 2);
    // Picking row 1 of the verification page's picker chooses I2 and shows its name.
    emit f.wwDBGrid3->rowChosen(1, false);
    QCOMPARE(f.Edt_Name1->text(), QStringLiteral("I2"));
    // With no department the add is refused before anything is written.
    f.btn_CheckAdd->click();
    QCOMPARE(rec.last(), QStringLiteral("鉴定部门不能为空！"));
    f.Edt_CheckDepart->setText(QStringLiteral("计量所"));
    f.Edt_Certificate->setText(QStringLiteral("新证"));
    f.DTP_Checktime->setDate(QDate(2026, 8, 9));
    f.btn_CheckAdd->click();
    QCOMPARE(scalar(QStringLiteral("select DevNo from MeasureCheck where Certificate='新证'")).toInt(), i2);
    // CheckMan is not typed: the add takes the logged-in operator's name.
    QCOMPARE(scalar(QStringLiteral("select CheckMan from MeasureCheck where Certificate='新证'")).toString(), QStringLiteral("张三"));
    QCOMPARE(scalar(QStringLiteral("select CheckTime from MeasureCheck where Certificate='新证'")).toDate(), QDate(2026, 8, 9));
    // After the add the pick is forgotten: the name is empty, the date back to today, and
    // verificationInstrument() holds no instrument.
    QCOMPARE(f.Edt_Name1->text(), QString());
    QCOMPARE(f.DTP_Checktime->date(), QDate::currentDate());
    QVERIFY(!f.verificationInstrument());

    // A verification row chosen: modify keeps its instrument and stamps the operator.
    emit f.wwDBGrid2->rowChosen(0, false);
    QCOMPARE(f.Edt_Name1->text(), QStringLiteral("I1"));
    QCOMPARE(f.Edt_Certificate->text(), QStringLiteral("C-I1"));
    QCOMPARE(f.DTP_Checktime->date(), QDate(2026, 6, 1));
    // A new operator before the modify: the stored CheckMan becomes 王五 while the instrument stays
    // I1.
    login(QStringLiteral("02"), QStringLiteral("王五"));
    f.Edt_Validtime->setText(QStringLiteral("一年"));
    f.btn_CheckModify->click();
    QCOMPARE(count(QStringLiteral("select count(*) from MeasureCheck where DevNo=%1 and Validtime='一年' and CheckMan='王五'").arg(i1)), 1);

    // After reopening the screen an add without a pick is refused.
    emit f.wwDBGrid3->rowChosen(0, false);
    f.formShow();
    f.PageControl1->setCurrentIndex(1);
    rec.clear();
    f.Edt_CheckDepart->setText(QStringLiteral("计量所"));
    f.btn_CheckAdd->click();
    QCOMPARE(rec.last(), QStringLiteral("请填写计量器信息!"));
    QCOMPARE(count(QStringLiteral("select count(*) from MeasureCheck")), 3);
    QCOMPARE(f.Edt_CheckDepart->text(), QStringLiteral("计量所"));

    // A check added after clicking I2's check row while the picker stands on I1 goes to I2.
    f.PageControl1->setCurrentIndex(2);
    // The check page's picker only moves to I1 without choosing it; choosing I2's check row makes
    // I2 the target.
    f.DBGrid2->selectRowIndex(0);
    emit f.DBGrid3->rowChosen(1, false);
    QCOMPARE(f.edt_DName->text(), QStringLiteral("I2"));
    QCOMPARE(f.edt_Check->text(), QStringLiteral("校准"));
    f.edt_Check->setText(QStringLiteral("更换电池"));
    f.btn_PAdd->click();
    QCOMPARE(count(QStringLiteral("select count(*) from DevCheckInfo where DevNo=%1").arg(i2)), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from DevCheckInfo where DevNo=%1").arg(i1)), 1);
    QCOMPARE(f.edt_Check->text(), QStringLiteral("更换电池")); // the fields stay
    // The check list now has three rows: the two seeded checks and the new one.
    QCOMPARE(f.DBGrid3->rowCountAll(), 3);

    // Deleting I1 says what goes with it; Cancel keeps everything.
    f.PageControl1->setCurrentIndex(0);
    // Row 0 of the register list is I1.
    emit f.DBGrid1->rowChosen(0, false);
    rec.clear();
    rec.answer(QMessageBox::Cancel);
    f.btn_Delete->click();
    // The question lists what goes with I1: one verification and one check.
    QVERIFY2(rec.last().startsWith(QStringLiteral("是否真的删除该设备？")), qPrintable(rec.last()));
    QVERIFY2(rec.last().contains(QStringLiteral("1条检定档案")) && rec.last().contains(QStringLiteral("1条周期检定")), qPrintable(rec.last()));
    QCOMPARE(count(QStringLiteral("select count(*) from MeasureDev")), 2);
    rec.answer(QMessageBox::Ok);
    f.btn_Delete->click();
    QCOMPARE(count(QStringLiteral("select count(*) from MeasureDev")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from MeasureCheck where DevNo=%1").arg(i1)), 0);
    // After the delete every list reloads: the verification list keeps I2's seeded verification
    // and 新证, and the picker one instrument.
    QCOMPARE(f.wwDBGrid2->rowCountAll(), 2); // I2's two
    QCOMPARE(f.DBGrid3->rowCountAll(), 2);
    QCOMPARE(f.DBGrid2->rowCountAll(), 1);
}

// Drives the check page's order of refusals, its Enter key path, delete and reset; the window is
// shown, exposed and activated first, which the focus checks need.
void TestQualityDevices::periodicChecks()
{
    QVERIFY(connectFresh(Engine::SQLite));
    login();
    seedInstruments();
    Msg::Recorder rec;
    TFrm_MeasureDev f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    f.formShow();
    f.PageControl1->setCurrentIndex(2);

    // The three checks in order, each refusing with nothing written.
    f.edt_DName->setText(QStringLiteral("I2")); // typed, not picked
    f.btn_PAdd->click();
    QCOMPARE(rec.last(), QStringLiteral("请填写计量器信息!"));
    emit f.DBGrid2->rowChosen(1, false); // I2 has no department: it may still be checked
    QCOMPARE(f.edt_UseDepart2->text(), QString());
    f.btn_PAdd->click();
    QCOMPARE(rec.last(), QStringLiteral("请输入检修情况!"));
    // The missing-check refusal puts the focus on the check field.
    QVERIFY(f.edt_Check->hasFocus());
    f.edt_Check->setText(QStringLiteral("清洁"));
    f.btn_PAdd->click();
    QCOMPARE(rec.last(), QStringLiteral("请输入结论!"));
    // Only the two seeded checks exist: none of the refusals wrote.
    QCOMPARE(count(QStringLiteral("select count(*) from DevCheckInfo")), 2);
    f.edt_Conluson->setText(QStringLiteral("合格"));
    f.CB_CheckMan->setEditText(QStringLiteral("赵六"));
    f.btn_PAdd->click();
    QCOMPARE(count(QStringLiteral("select count(*) from DevCheckInfo where DevNo=%1 and CheckMan='赵六'").arg(devNo(QStringLiteral("I2")))), 1);

    // Enter walks this page's own fields: the date goes on to 检修简况.
    f.dtp_CTime->setFocus();
    QTest::keyClick(f.dtp_CTime, Qt::Key_Return);
    QVERIFY(f.edt_Check->hasFocus());

    // Delete (no question) of the chosen check, then the page is reset.
    emit f.DBGrid3->rowChosen(0, false);
    rec.clear();
    f.btn_PDelete->click();
    QVERIFY(rec.records.empty());
    QCOMPARE(count(QStringLiteral("select count(*) from DevCheckInfo")), 2);
    QCOMPARE(f.edt_DName->text(), QString());
    QVERIFY(!f.checkInstrument());

    // 重置 empties the fields and forgets the pick.
    emit f.DBGrid2->rowChosen(0, false);
    f.edt_Check->setText(QStringLiteral("x"));
    f.btn_PReset->click();
    QCOMPARE(f.edt_UseDepart2->text(), QString());
    QCOMPARE(f.edt_Check->text(), QString());
    QVERIFY(!f.checkInstrument());
}

// -1 selects the equipment screen; 0, 1 and 2 select the register, verification and check pages of
// the instrument screen.
void TestQualityDevices::unchosenRowChangesNothing_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("equipment") << -1;
    QTest::newRow("register") << 0;
    QTest::newRow("verifications") << 1;
    QTest::newRow("periodic checks") << 2;
}

void TestQualityDevices::unchosenRowChangesNothing()
{
    QFETCH(int, page);
    QVERIFY(connectFresh(Engine::SQLite));
    login();
    seedInstruments();
    QVERIFY(AddDevice(DM().db(), {QStringLiteral("冷藏柜")}, QStringLiteral("01")));
    // Packs the four table counts into one number with weights 1000, 100, 10 and 1: the seed gives
    // 1 device, 2 instruments, 2 verifications and 2 checks, so 1222, and any added or removed row
    // changes it while each count stays below ten; names joins the largest names, so a rename
    // shows as well.
    const QString all = QStringLiteral("select (select count(*) from DeviceRecord)*1000+(select count(*) from MeasureDev)*100"
                                       "+(select count(*) from MeasureCheck)*10+(select count(*) from DevCheckInfo)");
    const QString names = QStringLiteral("select (select max(DeviceName) from DeviceRecord)||(select max(DevName) from MeasureDev)"
                                         "||(select max(CheckDepart) from MeasureCheck)");
    const int before = count(all);
    const QString namesBefore = scalar(names).toString();
    Msg::Recorder rec;
    if (page < 0) {
        TFrm_DeviceRecord f;
        f.show();
        f.formShow();
        f.Edt_DeviceName->setText(QStringLiteral("改"));
        // The page's handlers are called directly, so their own check for a chosen row is tested
        // whatever the buttons' state.
        f.page->modifyClick();
        f.page->deleteClick();
    } else {
        TFrm_MeasureDev f;
        f.show();
        f.formShow();
        f.PageControl1->setCurrentIndex(page);
        // The pickers stand on rows and fields are filled, but no row of the page is chosen.
        emit f.wwDBGrid3->rowChosen(0, false);
        emit f.DBGrid2->rowChosen(0, false);
        f.Edt_Name->setText(QStringLiteral("改"));
        f.Edt_CheckDepart->setText(QStringLiteral("改"));
        // Only the page now shown gets the clicks; each RegisterPage is matched against the tab
        // widget's current page.
        for (RegisterPage* p : {f.basic, f.verification, f.periodic}) {
            if (p == f.PageControl1->currentWidget()) {
                p->modifyClick();
                p->deleteClick();
            }
        }
    }
    // No message and no question, and both the counts and the names are unchanged.
    QVERIFY(rec.records.empty());
    QCOMPARE(count(all), before);
    QCOMPARE(scalar(names).toString(), namesBefore);
}

// The equipment modify reports its own text; the three instrument pages report DbErrorText.
void TestQualityDevices::failedWritesKeepFields_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("equipment modify") << -1 << QStringLiteral("DeviceRecord") << QStringLiteral("数据库连接出错");
    QTest::newRow("register add") << 0 << QStringLiteral("MeasureDev") << QString::fromUtf8(DbErrorText);
    QTest::newRow("verification add") << 1 << QStringLiteral("MeasureCheck") << QString::fromUtf8(DbErrorText);
    QTest::newRow("check add") << 2 << QStringLiteral("DevCheckInfo") << QString::fromUtf8(DbErrorText);
}

void TestQualityDevices::failedWritesKeepFields()
{
    QFETCH(int, page);
    QFETCH(QString, table);
    QFETCH(QString, message);
    QVERIFY(connectFresh(Engine::SQLite));
    login();
    seedInstruments();
    QVERIFY(AddDevice(DM().db(), {QStringLiteral("冷藏柜")}, QStringLiteral("01")));
    Msg::Recorder rec;
    // Both screens are built; only the one for this row is shown and used.
    TFrm_DeviceRecord d;
    TFrm_MeasureDev m;
    QLineEdit* kept = nullptr;
    QPushButton* button = nullptr;
    if (page < 0) {
        d.show();
        d.formShow();
        emit d.wwDBGrid9->rowChosen(0, false);
        kept = d.Edt_DeviceName;
        button = d.btn_Modify;
        d.wwDBGrid9->clearQuery(); // an open read would hold the table
    } else {
        m.show();
        m.formShow();
        m.PageControl1->setCurrentIndex(page);
        emit m.wwDBGrid3->rowChosen(0, false);
        emit m.DBGrid2->rowChosen(0, false);
        // Department and conclusion are filled so the verification and check adds pass their input
        // checks; the check text comes from the kept field below.
        m.Edt_CheckDepart->setText(QStringLiteral("计量所"));
        m.edt_Conluson->setText(QStringLiteral("合格"));
        kept = page == 0 ? m.Edt_Name : page == 1 ? m.Edt_CheckDepart : m.edt_Check;
        button = page == 0 ? m.btn_Add : page == 1 ? m.btn_CheckAdd : m.btn_PAdd;
        // Every list of the instrument screen closes its query before the drop.
        for (QueryList* l : {m.DBGrid1, m.wwDBGrid2, m.wwDBGrid3, m.DBGrid3, m.DBGrid2})
            l->clearQuery();
    }
    QVERIFY(exec(QStringLiteral("drop table ") + table));
    kept->setText(QStringLiteral("新值"));
    rec.clear();
    button->click();
    // Exactly one message, the error under the caption 错误, and the typed value stays in its field.
    QCOMPARE(rec.records.size(), size_t(1));
    QCOMPARE(rec.last(), message);
    QCOMPARE(rec.records.back().caption, QStringLiteral("错误"));
    QCOMPARE(kept->text(), QStringLiteral("新值"));
}

void TestQualityDevices::prints()
{
    // printed needs pdftotext to turn the print into text.
    if (!havePdfToText())
        QSKIP("pdftotext is not installed");
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(addOperator(QStringLiteral("01"), QStringLiteral("张三")));
    login();
    // Both sheets lay out on Letter paper in landscape.
    QVERIFY(letterLandscape(DeviceFileReportDef()));
    QVERIFY(letterLandscape(VerificationReportDef()));
    Msg::Recorder rec;

    // The equipment file: headers only, then the listed devices with their operator's name.
    TFrm_DeviceRecord d;
    d.show();
    d.formShow();
    // With no devices the print still has its title and column headers.
    QString pdf = printed([&] { d.btn_Print->click(); });
    QVERIFY2(pdf.contains(QStringLiteral("设施、设备档案汇总表")) && pdf.contains(QStringLiteral("维修保养人")), qPrintable(pdf));
    QVERIFY(AddDevice(DM().db(), {QStringLiteral("冷藏柜"), QString(), QString(), QString(), QString(), QStringLiteral("除霜"), QStringLiteral("良好")},
                      QStringLiteral("01")));
    QVERIFY(AddDevice(DM().db(), {QStringLiteral("空调")}, QStringLiteral("administrator")));
    // formShow again reloads the list with the devices added directly.
    d.formShow();
    pdf = printed([&] { d.btn_Print->click(); });
    QVERIFY2(pdf.contains(QStringLiteral("冷藏柜")) && pdf.contains(QStringLiteral("张三")) && pdf.contains(QStringLiteral("空调")), qPrintable(pdf));
    QVERIFY(pdf.contains(QStringLiteral("打印时间：")));

    // The verifications: exactly the listed rows, also none.
    TFrm_MeasureDev m;
    m.show();
    m.formShow();
    pdf = printed([&] { m.btn_Print->click(); });
    // (the extracted text loses the title's letter spacing)
    QVERIFY2(pdf.contains(QStringLiteral("鉴定部门")), qPrintable(pdf));
    // The sheet's name sits in the page footer, on the print time's line.
    const QStringList lines = pdf.split(QLatin1Char('\n'));
    const auto footer = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains(QStringLiteral("打印时间：")); });
    QVERIFY(footer != lines.end());
    // Spaces are removed from the footer line before the search, since the extracted text can
    // space out the sheet's name.
    QVERIFY2(QString(*footer).remove(QLatin1Char(' ')).contains(QStringLiteral("计量器具年检档案")), qPrintable(*footer));
    seedInstruments();
    m.formShow();
    pdf = printed([&] { m.btn_Print->click(); });
    QVERIFY2(pdf.contains(QStringLiteral("C-I1")) && pdf.contains(QStringLiteral("C-I2")) && pdf.contains(QStringLiteral("2026-06-01")), qPrintable(pdf));
    // stackedLabels checks a column header split over two lines, 附鉴 above 定书.
    QVERIFY(stackedLabels(pdf.split(QLatin1Char('\n')), QStringLiteral("附鉴"), QStringLiteral("定书")));
}

// QTEST_MAIN supplies main, which runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestQualityDevices)
#include "test_quality_devices.moc"
