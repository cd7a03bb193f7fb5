// First-time approvals of drugs and suppliers on both engines: the unapproved search, the
// signers' passwords, approving in one transaction, deleting exactly the approval shown, the
// lists that keep rows of operators no longer on file, and the prints of each site.
#include "TestSupport.h"

#include "masterdata/BaseInfo.h"
#include "masterdata/DrugCheck.h"
#include "masterdata/DrugDict.h"
#include "masterdata/DrugCheckData.h"
#include "masterdata/DrugCheckRpt.h"
#include "masterdata/SupplyerCheck.h"
#include "masterdata/SupplyerCheckData.h"
#include "masterdata/SupplyerCheckRpt.h"

#include "app/Common.h"
#include "app/Config.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Password.h"
#include "app/Sql.h"
#include "app/ui/NameCombo.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/NamePicker.h"
#include "app/ui/SearchEdit.h"
#include "app/shell/Login.h"
#include "app/shell/ScreenRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

using namespace TestSupport;

namespace {

// Quality head 01 ("q1"), enterprise head 02 ("h2"), 03 out of service ("x3").
bool seedSigners()
{
    // Operator 03 gets the other flag value, which the refusal tests and supplierScreen treat as
    // out of service even with its right password. The && chain stops at the first failed insert.
    return addOperator(QStringLiteral("01"), QStringLiteral("质量甲"), QStringLiteral("是"), HashPassword(QStringLiteral("q1")))
           && addOperator(QStringLiteral("02"), QStringLiteral("经理乙"), QStringLiteral("是"), HashPassword(QStringLiteral("h2")))
           && addOperator(QStringLiteral("03"), QStringLiteral("离职丙"), QStringLiteral("否"), HashPassword(QStringLiteral("x3")));
}

// 1 unapproved AMXL; 2 approved, matched only by its second code; 3 a compound matched by
// barcode; 4 unapproved matched by barcode only.
bool seedDrugs()
{
    DrugSeed d1;
    d1.id = 1;
    d1.name = QStringLiteral("阿莫西林");
    d1.py = QStringLiteral("AMXL");
    d1.checked = 0;
    d1.validMonths = 24;
    DrugSeed d2;
    d2.id = 2;
    d2.name = QStringLiteral("安乃近");
    d2.py = QStringLiteral("ANJ");
    d2.py2 = QStringLiteral("AMXB");
    DrugSeed d3;
    d3.id = 3;
    d3.name = QStringLiteral("甘草");
    d3.py = QStringLiteral("GC");
    d3.barcode = QStringLiteral("AMX9");
    d3.herbal = 1;
    d3.checked = 0;
    DrugSeed d4;
    d4.id = 4;
    d4.name = QStringLiteral("维生素C");
    d4.py = QStringLiteral("WSSC");
    d4.barcode = QStringLiteral("amx55");
    d4.checked = 0;
    // The manufacturer row holds the licence number that drugScreen expects in edtMftPassNo.
    return addDrug(d1) && addDrug(d2) && addDrug(d3) && addDrug(d4)
           && exec(QStringLiteral("insert into ManufactureInfo (Manu_Name,MftPassNo) values ('制药厂','药生证001')"));
}

QList<int> unapproved(const QString& text)
{
    // drugcheck builds the dialect's statement and adds the search text's values to binds.
    Sql::Binds binds;
    const QString sql = drugcheck::UnapprovedDrugsSql(DM().dialect(), text, &binds);
    QList<int> ids;
    // Ordering by Drug_ID makes the list comparable with the expected lists. A failed query yields
    // an empty list through value_or, the same as no match.
    for (const QSqlRecord& r : Sql::rows(DM().db(), sql + QStringLiteral(" order by Drug_ID"), binds).value_or(std::vector<QSqlRecord>{}))
        ids << r.value(QStringLiteral("Drug_ID")).toInt();
    return ids;
}

// The defaults are the valid seeded signers: 01 with q1 for quality and 02 with h2 for the head.
// The refusal rows override them.
drugcheck::DrugApproval approval(int drugId, const QString& q = QStringLiteral("01"), const QString& qp = QStringLiteral("q1"),
                                 const QString& h = QStringLiteral("02"), const QString& hp = QStringLiteral("h2"))
{
    drugcheck::DrugApproval a;
    a.drugId = drugId;
    a.qualityId = q;
    a.qualityPassword = qp;
    a.headId = h;
    a.headPassword = hp;
    a.review = {{QStringLiteral(":XingNeng"), QStringLiteral("抗菌")},
                {QStringLiteral(":QuilityS"), QStringLiteral("质量合格同意")},
                {QStringLiteral(":ManagerS"), QStringLiteral("同意经营")},
                {QStringLiteral(":ImportNo"), QStringLiteral("否")}};
    return a;
}

bool findableByReceiving(const QString& key, int drugId)
{
    // Runs the receiving search for key and returns true only if drugId is among its rows. A
    // search that fails to open counts as not found.
    QSqlQuery q(DM().db());
    if (!OpenDrugSearch(q, key))
        return false;
    while (q.next())
        if (q.value(QStringLiteral("Drug_ID")).toInt() == drugId)
            return true;
    return false;
}

// Makes every insert into a table fail, as a full disk or a lost connection would.
// The database's clock stamped `v` a moment ago; under load it may have moved on a second or more since.
bool stampedJustNow(const QVariant& v)
{
    // Both times come from the database clock: the stamp and a fresh select of today(). For
    // example, a stamp of 10:00:00 read back at 10:00:03 gives 3 and passes. A negative age,
    // meaning the stamp lies after now, fails and is logged.
    const qint64 age = DbValue::toDateTime(v).secsTo(DbValue::toDateTime(scalar(QStringLiteral("select ") + DM().dialect().today())));
    if (age >= 0 && age <= 60)
        return true;
    qWarning("stamped %lld s away from now", static_cast<long long>(age));
    return false;
}

bool refuseInserts(const QString& table)
{
    // Postgres needs a trigger function before the trigger itself. The fixed name kv_refuse means
    // this can run only once per fresh database.
    if (DM().dialect().isPostgres())
        return exec(QStringLiteral("create function kv_refuse() returns trigger as $$ begin raise exception 'refused'; end $$ language plpgsql"))
               && exec(QStringLiteral("create trigger kv_refuse before insert on %1 for each row execute function kv_refuse()").arg(table));
    // SQLite's raise(abort) ends the insert with an error.
    return exec(QStringLiteral("create trigger kv_refuse before insert on %1 begin select raise(abort, 'refused'); end").arg(table));
}

// The printed line that holds s.
QString lineOf(const QString& text, const QString& s)
{
    // The text is split at the newlines that pdftotext leaves, and the first matching line is
    // returned. When nothing matches, the result is an empty string, so the callers' contains()
    // checks fail.
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (l.contains(s))
            return l;
    return QString();
}

void setLocation(const QString& location)
{
    DrugIni ini;
    // The value is saved at once so the report code, which reads the location through Settings,
    // sees it on the next preview.
    ini.write(QStringLiteral("UserLocation"), QStringLiteral("Location"), location);
    ini.save();
}

// Supplier 1 with its licence data; supplier 2 bare.
bool seedSuppliers()
{
    // Supplier 1 carries the licence data the screen takes over; for example, SL_ValidTime
    // '2029-6-30' appears in edtXKZValid and L_Manager in edtManager. Supplier 2 has only a name
    // and codes.
    return exec(QStringLiteral("insert into SupplyerInfo (Supplyer_ID,Name,py_code,d_code,address,tel,L_Manager,C_Man,L_No,L_ValidTime,"
                               "SL_No,SL_ValidTime,L_Busiscope,Mg,zip_code) values (1,'华东医药','HDYY','hd01','杭州路1号','0571-1',"
                               "'王法人','李代表','YY001','2030-1-1','XK001','2029-6-30','中成药','赵总','310000')"))
           && exec(QStringLiteral("insert into SupplyerInfo (Supplyer_ID,Name,py_code) values (2,'南方药业','NFYY')"));
}

// check3 is 04, which seedSigners does not add. Tests that need its name add operator 04
// themselves. SaveApproval never looks operators up, so the save succeeds without it.
suppliercheck::SupplierApproval supplierApproval(int id, const QString& name, const QString& oper = QStringLiteral("01"))
{
    suppliercheck::SupplierApproval a;
    a.supplierId = id;
    a.operId = oper;
    a.check1 = QStringLiteral("01");
    a.check2 = QStringLiteral("02");
    a.check3 = QStringLiteral("04");
    // The keys are TextColumns placeholders. Every text column not listed here is saved as null.
    a.fields = {{QStringLiteral(":SupplyerName"), name},
                {QStringLiteral(":ManagerMemo"), QStringLiteral("采购同意")},
                {QStringLiteral(":DepartMemo"), QStringLiteral("质量同意")},
                {QStringLiteral(":GeneralMMemo"), QStringLiteral("批准经营")},
                {QStringLiteral(":RegisterMoney"), 50.0},
                {QStringLiteral(":GMPvtime"), QDateTime(QDate(2003, 5, 20), QTime(0, 0))}};
    return a;
}

// Signs in the sign-in dialog with the next scripted password; a refused password is
// followed by 取消, as the user would.
struct Signer {
    // Passwords are used front first, one for each dialog shown.
    std::deque<QString> passwords;
    int operator()(QDialog* d)
    {
        auto* dlg = qobject_cast<Tfrm_CheckSupplyerPass*>(d);
        // Any other dialog, or a shown dialog once the script is used up, is reported as rejected,
        // as a cancel would be.
        if (!dlg || passwords.empty())
            return QDialog::Rejected;
        dlg->edtPwd->setText(passwords.front());
        passwords.pop_front();
        dlg->btnOk->click();
        // The result is whatever the dialog set when its OK handler checked the password.
        return dlg->result();
    }
};

void choose(NameCombo* box, const QString& operId)
{
    // QVERIFY returns from this helper only, not from the calling test, so a failed setKey still
    // lets the test go on.
    QVERIFY(box->setKey(operId));
    // Emitting activated by hand runs the screen's handling of a user's pick, which is what opens
    // the sign-in dialog.
    emit box->activated(box->currentIndex());
}

} // namespace

class TestApprovals : public QObject {
    Q_OBJECT
private slots:
    // A temporary directory is set up before every test function.
    void init() { tempDir(); }
    void unapprovedSearch_data();
    void unapprovedSearch();
    // Each of these data functions runs its test once per database engine.
    void approveDrug_data() { addEngineRows(); }
    void approveDrug();
    void approveRefusals_data();
    void approveRefusals();
    void approveIsOneTransaction_data() { addEngineRows(); }
    void approveIsOneTransaction();
    void drugScreen_data() { addEngineRows(); }
    void drugScreen();
    void drugPrints_data();
    void drugPrints();
    void supplierScreen_data() { addEngineRows(); }
    void supplierScreen();
    void supplierDeleteShown_data() { addEngineRows(); }
    void supplierDeleteShown();
    void supplierPrints_data();
    void supplierPrints();
    void logoutClosesWindows();
};

void TestApprovals::unapprovedSearch_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ids");
    // Every case is repeated for each engine, with the engine's name in the row name.
    for (Engine e : engines()) {
        const QByteArray n = engineName(e).toLatin1();
        // The approved drug's second code and the compound's barcode never list them.
        QTest::newRow(n + " prefix any case") << int(e) << QStringLiteral("amx") << QList<int>{1, 4};
        QTest::newRow(n + " barcode") << int(e) << QStringLiteral("AMX5") << QList<int>{4};
        // Empty text filters nothing, so only the approved drug and the compound stay out.
        QTest::newRow(n + " empty lists all") << int(e) << QString() << QList<int>{1, 4};
        // The text is bound as a value and matches no code. Were it spliced into the statement,
        // the or clause would list every drug.
        QTest::newRow(n + " quote is text") << int(e) << QStringLiteral("A' or '1'='1") << QList<int>{};
    }
}

void TestApprovals::unapprovedSearch()
{
    QFETCH(int, engine);
    QFETCH(QString, text);
    QFETCH(QList<int>, ids);
    QVERIFY(connectFresh(Engine(engine)));
    QVERIFY(seedDrugs());
    // The comparison also checks the order.
    QCOMPARE(unapproved(text), ids);
}

void TestApprovals::approveDrug()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedSigners());
    QVERIFY(seedDrugs());
    // Before approval, the receiving search must not find drug 1.
    QVERIFY(!findableByReceiving(QStringLiteral("AMXL"), 1));

    QCOMPARE(drugcheck::ApproveDrug(DM().db(), approval(1)), drugcheck::ApproveResult::Approved);
    // The sum is 2 only when both IsChecked and IsActive were set to 1.
    QCOMPARE(count(QStringLiteral("select IsChecked+IsActive from DrugInfo where Drug_ID=1")), 2);
    QVERIFY(findableByReceiving(QStringLiteral("AMXL"), 1));
    QVERIFY(!unapproved(QString()).contains(1));

    // The row: the database's date, both signers, copies of the drug, the review texts.
    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select * from DrugCheck where Drug_ID=1"));
    QVERIFY(row && !row->isEmpty());
    QVERIFY(stampedJustNow(row->value(QStringLiteral("CheckTime"))));
    QCOMPARE(row->value(QStringLiteral("Oper_ID")).toString(), QStringLiteral("01"));
    QCOMPARE(row->value(QStringLiteral("MagegerCheckID")).toString(), QStringLiteral("02"));
    QCOMPARE(row->value(QStringLiteral("DrugName")).toString(), QStringLiteral("阿莫西林"));
    QCOMPARE(row->value(QStringLiteral("ValidTime")).toInt(), 24);
    QCOMPARE(row->value(QStringLiteral("ManagerS")).toString(), QStringLiteral("同意经营"));

    // An end date of today includes it; a signer deleted since keeps the row listed.
    QVERIFY(exec(QStringLiteral("delete from OperInfo where Oper_ID='02'")));
    Sql::Binds binds;
    // The period runs from 30 days back to today, so an approval stamped today falls inside it.
    const QString sql = drugcheck::DrugApprovalRecordsSql(QDate::currentDate().addDays(-30), QDate::currentDate(), QString(), &binds);
    auto rows = Sql::rows(DM().db(), sql, binds);
    QVERIFY(rows && rows->size() == 1);
    // With 02 deleted, the row is still listed: MName keeps 01's name and QName is null.
    QCOMPARE(rows->front().value(QStringLiteral("MName")).toString(), QStringLiteral("质量甲"));
    QVERIFY(rows->front().value(QStringLiteral("QName")).isNull());
    binds.clear();
    // A name filter that matches nothing gives an empty list, not a failure.
    rows = Sql::rows(DM().db(), drugcheck::DrugApprovalRecordsSql(QDate::currentDate().addDays(-30), QDate::currentDate(), QStringLiteral("中药"), &binds), binds);
    QVERIFY(rows && rows->empty());

    // Deleting the approval leaves the drug approved.
    const QDateTime when = DbValue::toDateTime(row->value(QStringLiteral("CheckTime")));
    QCOMPARE(drugcheck::DeleteDrugApproval(DM().db(), 1, when), std::optional<int>(1));
    // A second deletion removes 0 rows; an optional holding 0 differs from the empty optional of a
    // failure.
    QCOMPARE(drugcheck::DeleteDrugApproval(DM().db(), 1, when), std::optional<int>(0));
    QVERIFY(findableByReceiving(QStringLiteral("AMXL"), 1));
}

void TestApprovals::approveRefusals_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("q");
    QTest::addColumn<QString>("qp");
    QTest::addColumn<QString>("h");
    QTest::addColumn<QString>("hp");
    QTest::addColumn<int>("result");
    using R = drugcheck::ApproveResult;
    for (Engine e : engines()) {
        const QByteArray n = engineName(e).toLatin1();
        // The wrong password here is the head's own h2, so each password is checked against its
        // own operator.
        QTest::newRow(n + " wrong quality password") << int(e) << "01" << "h2" << "02" << "h2" << int(R::QualityRefused);
        QTest::newRow(n + " empty quality password") << int(e) << "01" << "" << "02" << "h2" << int(R::QualityRefused);
        QTest::newRow(n + " inactive quality head") << int(e) << "03" << "x3" << "02" << "h2" << int(R::QualityRefused);
        QTest::newRow(n + " wrong head password") << int(e) << "01" << "q1" << "02" << "q1" << int(R::HeadRefused);
        QTest::newRow(n + " inactive head") << int(e) << "01" << "q1" << "03" << "x3" << int(R::HeadRefused);
        // One operator in both roles is refused even with the right passwords.
        QTest::newRow(n + " one person twice") << int(e) << "01" << "q1" << "01" << "q1" << int(R::SameSigner);
        // An empty head ID gives NoHeadSigner.
        QTest::newRow(n + " no head") << int(e) << "01" << "q1" << "" << "" << int(R::NoHeadSigner);
    }
}

void TestApprovals::approveRefusals()
{
    QFETCH(int, engine);
    QFETCH(QString, q);
    QFETCH(QString, qp);
    QFETCH(QString, h);
    QFETCH(QString, hp);
    QFETCH(int, result);
    QVERIFY(connectFresh(Engine(engine)));
    QVERIFY(seedSigners());
    QVERIFY(seedDrugs());
    QCOMPARE(int(drugcheck::ApproveDrug(DM().db(), approval(1, q, qp, h, hp))), result);
    // Every refusal writes no approval and leaves the drug unapproved.
    QCOMPARE(count(QStringLiteral("select count(*) from DrugCheck")), 0);
    QCOMPARE(count(QStringLiteral("select IsChecked from DrugInfo where Drug_ID=1")), 0);
}

void TestApprovals::approveIsOneTransaction()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedSigners());
    QVERIFY(seedDrugs());
    // The trigger makes the DrugCheck insert fail after all signer checks have passed.
    QVERIFY(refuseInserts(QStringLiteral("DrugCheck")));
    QCOMPARE(drugcheck::ApproveDrug(DM().db(), approval(1)), drugcheck::ApproveResult::NotWritten);
    // Neither flag may remain set: the drug's update is undone together with the failed insert.
    QCOMPARE(count(QStringLiteral("select count(*) from DrugInfo where Drug_ID=1 and (IsChecked=1 or IsActive=1)")), 0);
    QVERIFY(!findableByReceiving(QStringLiteral("AMXL"), 1));
}

void TestApprovals::drugScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedSigners());
    QVERIFY(seedDrugs());
    // Merrisk is chosen so that the print at the end must show that site's title.
    setLocation(QStringLiteral("Merrisk"));
    Msg::Recorder rec;
    TFrm_DrugCheck f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.findChild<QLabel*>(QStringLiteral("lblCheckType"))->text(), QStringLiteral("检验依据"));
    // Drugs 1 and 4 are listed. The approved drug 2 and the compound 3 are not.
    QCOMPARE(f.dbgUnapproved->rowCountAll(), 2);
    // All three operators are offered, the out-of-service 03 included, each shown as ID and name.
    QCOMPARE(f.cbQualitySigner->count(), 3);
    QCOMPARE(f.cbQualitySigner->itemText(0), QStringLiteral("01.质量甲"));

    // Nothing taken: the hint, nothing written.
    f.btnOk->click();
    QCOMPARE(rec.last(), QStringLiteral("请选择签字药品。"));

    // Take the drug: read-only fields and the manufacturer's licence number are filled.
    f.edtCode->setText(QStringLiteral("amx"));
    // The query with "amx" is followed by locating drug 1 and taking it into the form.
    f.QueryUnapprovedDrugs();
    QVERIFY(f.dbgUnapproved->locate(QStringLiteral("Drug_ID"), 1));
    f.chooseDrug();
    QCOMPARE(f.currentDrug(), 1);
    QCOMPARE(f.edtName->text(), QStringLiteral("阿莫西林"));
    QCOMPARE(f.edtValid->text(), QStringLiteral("24"));
    QCOMPARE(f.edtMftPassNo->text(), QStringLiteral("药生证001"));

    // A wrong password refuses with the signer's name and keeps everything.
    f.edtXingNeng->setText(QStringLiteral("抗菌"));
    f.edtQuilityS->setText(QStringLiteral("同意"));
    f.cbQualitySigner->setKey(QStringLiteral("01"));
    f.cbHeadSigner->setKey(QStringLiteral("02"));
    f.edtQualityPwd->setText(QStringLiteral("bad"));
    f.edtHeadPwd->setText(QStringLiteral("h2"));
    f.btnOk->click();
    // The refusal names the quality signer as the box shows it, and nothing is written.
    QCOMPARE(rec.last(), QStringLiteral("01.质量甲质量负责人用户名或密码错误！"));
    QCOMPARE(count(QStringLiteral("select count(*) from DrugCheck")), 0);

    f.edtQualityPwd->setText(QStringLiteral("q1"));
    f.btnOk->click();
    QCOMPARE(rec.last(), QStringLiteral("药品签字成功!"));
    // After a success the form is cleared and the lists refreshed: drug 4 is left unapproved, one
    // approval is listed, and the query page holds one row.
    QCOMPARE(f.currentDrug(), 0);
    QCOMPARE(f.cbImport->currentText(), QStringLiteral("否"));
    QCOMPARE(f.dbgUnapproved->rowCountAll(), 1);
    QCOMPARE(f.dbgApprovals->rowCountAll(), 1);
    QCOMPARE(f.query->list()->rowCountAll(), 1);

    // A second approval of a drug sharing name, strength and maker; deleting after a click on
    // the other row removes exactly the approval shown.
    QVERIFY(exec(QStringLiteral("update DrugInfo set DrugName='阿莫西林' where Drug_ID=4")));
    // This approval goes through the API, so QueryDrugApprovals is called to show it.
    QCOMPARE(drugcheck::ApproveDrug(DM().db(), approval(4)), drugcheck::ApproveResult::Approved);
    f.QueryDrugApprovals();
    QVERIFY(f.dbgApprovals->locate(QStringLiteral("Drug_ID"), 4));
    // Loading a listed row shows its stored signer and texts; 确定 is disabled and 删除 enabled.
    f.loadApprovalRow(f.dbgApprovals->currentRowIndex());
    QVERIFY(!f.btnOk->isEnabled());
    QVERIFY(f.btnDelete->isEnabled());
    QCOMPARE(f.cbHeadSigner->currentText(), QStringLiteral("02.经理乙"));
    QCOMPARE(f.edtXingNeng->text(), QStringLiteral("抗菌"));
    // A question answered with Cancel deletes nothing.
    rec.answer(QMessageBox::Cancel);
    f.btnDelete->click();
    QCOMPARE(count(QStringLiteral("select count(*) from DrugCheck")), 2);
    // The second click deletes, so the scripted Cancel answered only the first question.
    f.btnDelete->click();
    QCOMPARE(rec.records.back().text, QStringLiteral("确定删除？"));
    QCOMPARE(count(QStringLiteral("select count(*) from DrugCheck where Drug_ID=1")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from DrugCheck where Drug_ID=4")), 0);
    // Drug 4 stays approved after its approval is deleted.
    QCOMPARE(count(QStringLiteral("select IsChecked from DrugInfo where Drug_ID=4")), 1);
    QVERIFY(!f.btnDelete->isEnabled());
    QVERIFY(f.btnOk->isEnabled());

    // "打印" prints the approvals the query page lists, in the site's layout.
    if (havePdfToText()) {
        const QString text = printed([&] { f.btnPrint->click(); });
        QVERIFY2(text.contains(QStringLiteral("首营品种审批表")) && text.contains(QStringLiteral("阿莫西林")), qPrintable(text));
    }
}

void TestApprovals::drugPrints_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("extra");
    for (Engine e : engines()) {
        const QByteArray n = engineName(e).toLatin1();
        // The Brennic title starts with the store name set in VersionInfo, and the default title
        // with ReportStoreName. extra is a text only that layout prints.
        QTest::newRow(n + " Brennic") << int(e) << "Brennic" << "仁和药房首营药品审批" << "药品合法性审查资料";
        QTest::newRow(n + " Merrisk") << int(e) << "Merrisk" << "首营品种审批表" << "编号：";
        QTest::newRow(n + " Velmark") << int(e) << "Velmark" << "首次经营药品审批表" << "财务部门（物价员）初审意见";
        QTest::newRow(n + " default") << int(e) << "" << "报表药房首营品种审批表" << "检验报告书";
    }
}

void TestApprovals::drugPrints()
{
    // The whole test is skipped without pdftotext, since it reads only the printed text.
    if (!havePdfToText())
        QSKIP("pdftotext is not installed");
    QFETCH(int, engine);
    QFETCH(QString, location);
    QFETCH(QString, title);
    QFETCH(QString, extra);
    QVERIFY(connectFresh(Engine(engine)));
    QVERIFY(seedSigners());
    QVERIFY(seedDrugs());
    QVERIFY(exec(QStringLiteral("update VersionInfo set Content='仁和药房' where Name='StoreName'")));
    ReportStoreName = QStringLiteral("报表药房");
    setLocation(location);
    QCOMPARE(drugcheck::ApproveDrug(DM().db(), approval(1)), drugcheck::ApproveResult::Approved);
    Sql::Binds binds;
    // A period of today to today covers the approval made just above.
    const QString sql = drugcheck::DrugApprovalRecordsSql(QDate::currentDate(), QDate::currentDate(), QString(), &binds);
    const QString text = printed([&] { QVERIFY(PreviewDrugApprovals(sql, binds, nullptr)); });
    QVERIFY2(text.contains(title), qPrintable(text));
    QVERIFY2(text.contains(extra), qPrintable(text));
    // Each signer's name stands on the line of his own opinion.
    QVERIFY2(lineOf(text, QStringLiteral("质量合格同意")).contains(QStringLiteral("质量甲")), qPrintable(text));
    QVERIFY2(lineOf(text, QStringLiteral("同意经营")).contains(QStringLiteral("经理乙")), qPrintable(text));
    QVERIFY(!lineOf(text, QStringLiteral("质量合格同意")).contains(QStringLiteral("经理乙")));
}

void TestApprovals::supplierScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedSigners());
    // Operator 04 is added here so the enterprise head's box has someone to sign.
    QVERIFY(addOperator(QStringLiteral("04"), QStringLiteral("总经理丁"), QStringLiteral("是"), HashPassword(QStringLiteral("g4"))));
    QVERIFY(seedSuppliers());
    // Operator 01 is the one saving; it is reset at the end so later tests do not inherit it.
    CurrentOperator.Oper_ID = QStringLiteral("01");
    Msg::Recorder rec;
    Signer signer;
    // Every modal dialog the screen opens is answered by the scripted signer.
    rec.modalHandler = [&](QDialog* d) { return signer(d); };
    Tfrm_SupplyerCheck f;
    f.setCurrentSupplier(1);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Taken over from the supplier's record; only purchasing may sign.
    QCOMPARE(f.edtName->text(), QStringLiteral("华东医药"));
    QCOMPARE(f.edtManager->text(), QStringLiteral("王法人"));
    QCOMPARE(f.edtXKZValid->text(), QStringLiteral("2029-6-30"));
    // Only purchasing is open at first; each valid signature unlocks the next box.
    QVERIFY(f.cbCheck1->isEnabled() && !f.cbCheck2->isEnabled() && !f.cbCheck3->isEnabled());
    QVERIFY(!f.memoDepart->isEnabled());

    // The checks before saving, in order.
    f.btnOk->click();
    // The register money is checked first.
    QCOMPARE(rec.last(), QStringLiteral("请输入有效的注册资金!"));
    f.edtMoney->setText(QStringLiteral("50"));
    f.edtGMPtime->setText(QStringLiteral("2003-5-20"));
    // Month 13 is refused, and focus moves to that field.
    f.edtGSPtime->setText(QStringLiteral("2003-13-1"));
    f.btnOk->click();
    QCOMPARE(rec.last(), QStringLiteral("请输入正确的如期格式(行如2003-5-20)"));
    QCOMPARE(QApplication::focusWidget(), f.edtGSPtime);
    // The slash form is accepted, so the next check, purchasing's signature, stops the save.
    f.edtGSPtime->setText(QStringLiteral("2024/1/2"));
    f.btnOk->click();
    QCOMPARE(rec.last(), QStringLiteral("采购部门未签字！请有关人员签字"));

    // A wrong password clears the box and keeps quality locked.
    signer.passwords = {QStringLiteral("bad"), QString()};
    choose(f.cbCheck1, QStringLiteral("01"));
    QVERIFY(rec.texts().contains(QStringLiteral("密码错误，请重新输入！")));
    QCOMPARE(f.cbCheck1->currentIndex(), -1);
    QVERIFY(f.cbCheck1->isEnabled() && !f.cbCheck2->isEnabled());

    f.memoManager->setPlainText(QStringLiteral("采购同意"));
    // Once 01 signs, box 1 and its memo lock and the quality box opens.
    signer.passwords = {QStringLiteral("q1")};
    choose(f.cbCheck1, QStringLiteral("01"));
    QVERIFY(!f.cbCheck1->isEnabled() && f.cbCheck2->isEnabled() && !f.cbCheck3->isEnabled());
    QVERIFY(f.memoManager->isReadOnly());

    // The same person again, and an operator out of service, do not sign for quality.
    rec.clear();
    // 01 signing again is refused, and the quality box stays open.
    choose(f.cbCheck2, QStringLiteral("01"));
    QCOMPARE(rec.last(), QStringLiteral("同一人不能重复签字!"));
    QVERIFY(f.cbCheck2->isEnabled());
    // 03 is refused even with its correct password because it is out of service.
    signer.passwords = {QStringLiteral("x3")};
    choose(f.cbCheck2, QStringLiteral("03"));
    QCOMPARE(rec.last(), QStringLiteral("密码错误，请重新输入！"));
    QVERIFY(f.cbCheck2->isEnabled() && !f.cbCheck3->isEnabled());

    f.memoDepart->setPlainText(QStringLiteral("质量同意"));
    signer.passwords = {QStringLiteral("h2")};
    choose(f.cbCheck2, QStringLiteral("02"));
    // With two signatures, the save stops at the enterprise head check.
    f.btnOk->click();
    QCOMPARE(rec.last(), QStringLiteral("企业负责人未签字！请有关人员签字"));
    f.memoGeneral->setPlainText(QStringLiteral("批准经营"));
    signer.passwords = {QStringLiteral("g4")};
    choose(f.cbCheck3, QStringLiteral("04"));
    QVERIFY(!f.cbCheck3->isEnabled());
    rec.clear();
    // A complete save records no message at all, and the form drops its current supplier.
    f.btnOk->click();
    QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
    QCOMPARE(f.currentSupplier(), 0);
    QCOMPARE(f.dbgApprovals->rowCountAll(), 1);

    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select * from SupplyerCheck where Supplyer_ID=1"));
    QVERIFY(row && !row->isEmpty());
    QVERIFY(stampedJustNow(row->value(QStringLiteral("CheckDate"))));
    QCOMPARE(row->value(QStringLiteral("Oper_ID")).toString(), QStringLiteral("01"));
    QCOMPARE(QStringList({row->value(QStringLiteral("Check1_ID")).toString(), row->value(QStringLiteral("Check2_ID")).toString(),
                          row->value(QStringLiteral("Check3_ID")).toString()}),
             QStringList({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("04")}));
    QCOMPARE(row->value(QStringLiteral("RegisterMoney")).toDouble(), 50.0);
    QCOMPARE(DbValue::toDateTime(row->value(QStringLiteral("GMPvtime"))).date(), QDate(2003, 5, 20));
    // The address comes from the screen's field, taken over from supplier 1's record.
    QCOMPARE(row->value(QStringLiteral("Address")).toString(), QStringLiteral("杭州路1号"));

    // Reopened: shown signed throughout, "确定" disabled; a second approval is refused.
    f.takeSupplier(1);
    QVERIFY(!f.btnOk->isEnabled());
    QCOMPARE(f.edtMoney->text(), QStringLiteral("50.00"));
    QCOMPARE(f.cbCheck3->currentText(), QStringLiteral("总经理丁"));
    QVERIFY(!f.cbCheck1->isEnabled() && !f.cbCheck2->isEnabled() && !f.cbCheck3->isEnabled());
    // A second save for supplier 1 through the API meets the existing row and gives Exists.
    QCOMPARE(suppliercheck::SaveApproval(DM().db(), supplierApproval(1, QStringLiteral("华东医药"))),
             suppliercheck::SaveResult::Exists);
    // Supplier 2 with check3 equal to check1 is refused as SameSigner before any insert.
    QCOMPARE(suppliercheck::SaveApproval(DM().db(), [] {
                 auto a = supplierApproval(2, QStringLiteral("南方药业"));
                 a.check3 = a.check1;
                 return a;
             }()),
             suppliercheck::SaveResult::SameSigner);
    // The default operator is restored.
    CurrentOperator = TUserInfo();
}

void TestApprovals::supplierDeleteShown()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedSigners());
    QVERIFY(seedSuppliers());
    // One saved by the built-in account and signed by an operator deleted since.
    QCOMPARE(suppliercheck::SaveApproval(DM().db(), supplierApproval(1, QStringLiteral("华东医药"))), suppliercheck::SaveResult::Saved);
    // Supplier 2 is saved by 0000. As in every supplierApproval, check3 is 04, which is not on
    // file in this test.
    QCOMPARE(suppliercheck::SaveApproval(DM().db(), supplierApproval(2, QStringLiteral("南方药业"), QStringLiteral("0000"))),
             suppliercheck::SaveResult::Saved);
    Sql::Binds binds;
    auto rows = Sql::rows(DM().db(),
                          suppliercheck::ApprovalRecordsSql(QDate::currentDate(), QDate::currentDate(), QStringLiteral("南方药业"), &binds), binds);
    QVERIFY(rows && rows->size() == 1);
    // CheckMan3 is null because 04 is not on file, yet the row is listed.
    QVERIFY(rows->front().value(QStringLiteral("CheckMan3")).isNull());
    QCOMPARE(rows->front().value(QStringLiteral("CheckMan1")).toString(), QStringLiteral("质量甲"));

    Msg::Recorder rec;
    Tfrm_SupplyerCheck f;
    f.setCurrentSupplier(1);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.dbgApprovals->rowCountAll(), 2);
    QCOMPARE(f.query->list()->rowCountAll(), 2);
    // Signer 04 is not on file: the box shows the number.
    QCOMPARE(f.cbCheck3->currentText(), QStringLiteral("04"));
    // Supplier 1 is current; the click shows supplier 2's approval, which the delete removes.
    QVERIFY(f.dbgApprovals->locate(QStringLiteral("Supplyer_ID"), 2));
    // rowChosen is emitted as the list would on a click, with false as its second argument.
    emit f.dbgApprovals->rowChosen(f.dbgApprovals->currentRowIndex(), false);
    QCOMPARE(f.edtName->text(), QStringLiteral("南方药业"));
    // The current supplier stays 1; the delete acts on the approval shown, not on the current
    // supplier.
    QCOMPARE(f.currentSupplier(), 1);
    f.btnDelete->click();
    // The first record is the delete question, since nothing was recorded before it.
    QCOMPARE(rec.records.front().text, QStringLiteral("确定删除？"));
    QCOMPARE(count(QStringLiteral("select count(*) from SupplyerCheck where Supplyer_ID=2")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from SupplyerCheck where Supplyer_ID=1")), 1);
    // Nothing shown any more: a delete removes nothing and says so.
    QVERIFY(!f.btnDelete->isEnabled());
    // deleteApproval is called directly because the button is disabled. With nothing shown, it
    // reports failure and removes nothing.
    f.deleteApproval();
    QCOMPARE(rec.last(), QStringLiteral("删除失败!"));
    QCOMPARE(count(QStringLiteral("select count(*) from SupplyerCheck")), 1);
}

void TestApprovals::supplierPrints_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("extra");
    for (Engine e : engines()) {
        const QByteArray n = engineName(e).toLatin1();
        QTest::newRow(n + " Merrisk") << int(e) << "Merrisk" << "首营企业审批表" << "编号：";
        QTest::newRow(n + " Velmark") << int(e) << "Velmark" << "首营企业资格审定表" << "索取资料";
        QTest::newRow(n + " default") << int(e) << "" << "首次经营企业审核表" << "药品销售人员合法性审查资料";
    }
}

void TestApprovals::supplierPrints()
{
    if (!havePdfToText())
        QSKIP("pdftotext is not installed");
    QFETCH(int, engine);
    QFETCH(QString, location);
    QFETCH(QString, title);
    QFETCH(QString, extra);
    QVERIFY(connectFresh(Engine(engine)));
    QVERIFY(seedSigners());
    // Operator 04 is added with the helper's defaults so its name prints as the third signer.
    QVERIFY(addOperator(QStringLiteral("04"), QStringLiteral("总经理丁")));
    QVERIFY(seedSuppliers());
    setLocation(location);
    QCOMPARE(suppliercheck::SaveApproval(DM().db(), supplierApproval(1, QStringLiteral("华东医药"))), suppliercheck::SaveResult::Saved);
    Sql::Binds binds;
    const QString sql = suppliercheck::ApprovalRecordsSql(QDate::currentDate(), QDate::currentDate(), QString(), &binds);
    const QString text = printed([&] { QVERIFY(PreviewSupplierApprovals(sql, binds, nullptr)); });
    QVERIFY2(text.contains(title) && text.contains(extra), qPrintable(text));
    // Each memo's printed line must carry its own signer's name.
    QVERIFY2(lineOf(text, QStringLiteral("采购同意")).contains(QStringLiteral("质量甲")), qPrintable(text));
    QVERIFY2(lineOf(text, QStringLiteral("质量同意")).contains(QStringLiteral("经理乙")), qPrintable(text));
    QVERIFY2(lineOf(text, QStringLiteral("批准经营")).contains(QStringLiteral("总经理丁")), qPrintable(text));
}

void TestApprovals::logoutClosesWindows()
{
    // Only SQLite is used, since the test concerns windows, not the engine.
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedSuppliers());
    // Registration lets the screen accessors below find the masterdata screens.
    register_masterdata_screens();
    Msg::Recorder rec;
    // The dictionary's and the supplier page's buttons open the approvals, modeless.
    TfrmDrugDict* dict = frmDrugDict();
    dict->show();
    QVERIFY(dict->BitBtn6->isEnabled());
    dict->BitBtn6->click();
    TfrmBaseInfo* base = frmBaseInfo();
    base->show();
    QVERIFY(base->BitBtn2->isEnabled());
    base->BitBtn2->click();
    QWidget* drug = frmDrugCheck(false);
    Tfrm_SupplyerCheck* supplier = frmSupplyerCheck(false);
    QVERIFY(drug && supplier);
    // Both approval windows must be open as visible top-level windows after the two clicks.
    QVERIFY(drug->isVisible() && supplier->isVisible() && drug->isWindow() && supplier->isWindow());
    // Logout must hide both approval windows. The dictionary and base pages are closed by hand
    // afterwards.
    QVERIFY(Logout());
    QVERIFY(!drug->isVisible() && !supplier->isVisible());
    dict->close();
    base->close();
}

QTEST_MAIN(TestApprovals)
#include "test_approvals.moc"
