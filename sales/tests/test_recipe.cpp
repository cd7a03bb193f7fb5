// Prescriptions: the scratch list taken from the open lines, its registration, and the
// till's prescription page, on SQLite and PostgreSQL.
#include "TestSupport.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "sales/RecipeData.h"
#include "sales/RecipeMNG.h"
#include "sales/RecipeSaleSta.h"
#include "sales/RecipePage.h"
#include "sales/Sale.h"
#include "sales/SaleData.h"
#include "sales/SaleHerbalPage.h"
#include "sales/SaleOrdinaryPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QtTest>

using namespace TestSupport;

namespace {

// Reads a query's single value as a number, as a shorthand for the amount and price checks.
double num(const QString& sql)
{
    return scalar(sql).toDouble();
}

// Operator 001's sale: 2 doses of one 盒 of drug 1 at 3.50 (batch S1: B1, 202712), one 瓶
// of drug 2 at 10.00 (S2: B2, 202801), an opened-pack line of drug 1 and a herbal compound
// (drug 3). Operator 002 has a line of drug 2.
bool seedSale()
{
    // Drug 2 and batch S2 are spelled out field by field because later checks read its unit 瓶, its
    // product number B2 and its validity 202801.
    DrugSeed d2;
    d2.id = 2;
    d2.name = QStringLiteral("板蓝根");
    d2.py = QStringLiteral("BLG");
    d2.unit = QStringLiteral("瓶");
    d2.medicamentType = QStringLiteral("颗粒剂");
    BatchSeed b2;
    b2.stockIndex = QStringLiteral("S2");
    b2.drugId = 2;
    b2.productNo = QStringLiteral("B2");
    b2.validTime = QStringLiteral("202801");
    if (!addOperator(QStringLiteral("001"), QStringLiteral("张三")) || !addOperator(QStringLiteral("002"), QStringLiteral("李四"))
        || !addPlace(QStringLiteral("柜台A"), true) || !addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL"))
        || !addDrug(d2) || !addDrug(3, QStringLiteral("银翘散"), QStringLiteral("YQS"), {}, {}, {}, 1)
        || !addBatch(QStringLiteral("S1"), 1, QStringLiteral("合格"), 2) || !addBatch(b2))
        return false;
    // Whole-pack stock: 50 of S1 at 3.50 and 50 of S2 at 10.00. The opened-pack row p1 holds 20
    // parts of S1, and 0.5 is the part price its open line uses.
    const int r1 = addStorage(QStringLiteral("S1"), QStringLiteral("柜台A"), 50, retail(3.5));
    const int r2 = addStorage(QStringLiteral("S2"), QStringLiteral("柜台A"), 50, retail(10));
    const int p1 = addPartStorage(QStringLiteral("S1"), QStringLiteral("柜台A"), 20, 0.1, 0.5);
    // The update runs before the opened-pack line of drug 1 is added, so only the whole-pack line
    // gets SaleOnce=2, giving 1 × 2 doses. Operator 002's line of drug 2 has amount 5, which
    // listPerConnection reads back.
    return r1 > 0 && r2 > 0 && p1 > 0 && addOpenLine(QStringLiteral("001"), r1, 1, 1, 3.5)
           && exec(QStringLiteral("update SaleTemp set SaleOnce=2 where Drug_ID=1"))
           && addOpenLine(QStringLiteral("001"), r2, 2, 1, 10) && addOpenLine(QStringLiteral("001"), p1, 1, 3, 0.5, 1)
           && addOpenLine(QStringLiteral("001"), 3, 3, 2, 4) && addOpenLine(QStringLiteral("002"), r2, 2, 5, 10);
}

// A failed load comes back as an empty list, which the fill then treats like no lines.
std::vector<SaleLine> openLines(const QString& operId)
{
    return LoadSaleLines(DM().db(), operId, false).value_or(std::vector<SaleLine>{});
}

// Every field that the page's header checks and the record read is filled. RecDate differs from
// the registration time, which lets fillsAndRegisters show that the record keeps the header's
// date.
RecipeHeader header()
{
    RecipeHeader h;
    h.RecDate = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
    h.CustomerName = QStringLiteral("王五");
    h.YearOld = QStringLiteral("40");
    h.Gender = QStringLiteral("男");
    h.Address = QStringLiteral("河西路1号");
    h.RecipeSource = QStringLiteral("人民医院");
    h.Doctor = QStringLiteral("赵医生");
    h.ShenHeRen = QStringLiteral("张三");
    h.FaYaoRen = QStringLiteral("李四");
    return h;
}

// Makes any insert into RecipeLogDetail fail once one row exists, so the first detail line goes in
// and the second aborts. PostgreSQL needs a trigger function, while SQLite uses a WHEN clause with
// RAISE(ABORT). failureAndTickets drops kt_fail again with the syntax each engine needs.
bool failSecondDetail()
{
    if (DM().dialect().isPostgres())
        return exec(QStringLiteral("create function kt_fail() returns trigger as $$ begin if (select count(*) from RecipeLogDetail) >= 1 "
                                   "then raise exception 'injected'; end if; return new; end $$ language plpgsql"))
               && exec(QStringLiteral("create trigger kt_fail before insert on RecipeLogDetail for each row execute function kt_fail()"));
    return exec(QStringLiteral("create trigger kt_fail before insert on RecipeLogDetail when (select count(*) from RecipeLogDetail) >= 1 "
                               "begin select raise(abort,'injected'); end"));
}

} // namespace

class TestRecipe : public QObject {
    Q_OBJECT

    std::unique_ptr<SaleSession> session;
    // Kept as members so that cleanup tears them down after every test, even one that fails
    // midway.
    std::unique_ptr<TfrmSale> form;

private slots:
    void initTestCase() { tempDir(); }
    void init()
    {
        // Resets the ini each time because queryScreen rewrites it with a UserLocation.
        writeDrugIni(QStringLiteral("[Display]\nCom=null\n"));
        // The pages read the current operator; for example, the dispenser box starts on 张三 in
        // pageRegisters.
        CurrentOperator.clear();
        CurrentOperator.Oper_ID = QStringLiteral("001");
        CurrentOperator.OperName = QStringLiteral("张三");
    }
    void cleanup()
    {
        // The form is built on a pointer to the session, so it goes first.
        form.reset();
        session.reset();
    }

    // Whole-pack lines only, quantity times doses at the charged price; the record, its
    // lines with their batches, the emptied list and the sale left alone.
    void fillsAndRegisters_data() { addEngineRows(); }
    void fillsAndRegisters()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedSale());
        const QSqlDatabase db = DM().db();
        // Of operator 001's four open lines, only the two whole-pack ones (S1 and S2) are kept;
        // the opened-pack and herbal lines are dropped.
        QVERIFY(FillRecipeTemp(db, openLines(QStringLiteral("001"))));
        QCOMPARE(tableRows(QStringLiteral("RecipeTemp")), 2);
        // 2 = quantity 1 × SaleOnce 2.
        QCOMPARE(num(QStringLiteral("select SaleAmount from RecipeTemp where Stock_Index='S1'")), 2.0);
        QCOMPARE(num(QStringLiteral("select SalePrice from RecipeTemp where Stock_Index='S1'")), 3.5);
        QCOMPARE(num(QStringLiteral("select SaleAmount from RecipeTemp where Stock_Index='S2'")), 1.0);
        // Filling again starts from an empty list.
        QVERIFY(FillRecipeTemp(db, openLines(QStringLiteral("001"))));
        QCOMPARE(tableRows(QStringLiteral("RecipeTemp")), 2);

        const QDateTime now(QDate(2026, 3, 5), QTime(10, 20, 30));
        // The ticket is the registration time as yyyyMMddHHmmss: 10:20:30 on 2026-03-05 gives
        // 20260305102030.
        const RegisterResult r = RegisterPrescription(db, header(), now);
        QCOMPARE(int(r.status), int(RegisterResult::Registered));
        QCOMPARE(r.ticketNo, QStringLiteral("20260305102030"));
        const auto log = Sql::firstRow(db, QStringLiteral("select * from RecipeLog"));
        QVERIFY(log);
        // Each line reads name, amount and unit, ended by "|".
        QCOMPARE(log->value(QStringLiteral("Memo")).toString(), QStringLiteral("阿莫西林 2盒|板蓝根 1瓶|"));
        // 2 × 3.50 + 1 × 10.00 = 17.00.
        QCOMPARE(log->value(QStringLiteral("Total")).toDouble(), 17.0);
        QCOMPARE(log->value(QStringLiteral("TicketNo")).toString(), r.ticketNo);
        QCOMPARE(DbValue::toDateTime(log->value(QStringLiteral("RecDate"))), header().RecDate);
        QCOMPARE(log->value(QStringLiteral("ShenHeRen")).toString(), QStringLiteral("张三"));
        QCOMPARE(log->value(QStringLiteral("FaYaoRen")).toString(), QStringLiteral("李四"));
        QVERIFY(!log->value(QStringLiteral("IntoIndex")).isNull());
        const auto lines = Sql::rows(db, QStringLiteral("select Drug_ID,Amount,ProductNo,ValidTime,SalePrice,TicketNo from "
                                                        "RecipeLogDetail order by Drug_ID"));
        QVERIFY(lines && lines->size() == 2);
        QCOMPARE(lines->at(0).value(QStringLiteral("ProductNo")).toString(), QStringLiteral("B1"));
        QCOMPARE(lines->at(0).value(QStringLiteral("ValidTime")).toString(), QStringLiteral("202712"));
        QCOMPARE(lines->at(0).value(QStringLiteral("Amount")).toDouble(), 2.0);
        QCOMPARE(lines->at(1).value(QStringLiteral("ProductNo")).toString(), QStringLiteral("B2"));
        QCOMPARE(lines->at(1).value(QStringLiteral("ValidTime")).toString(), QStringLiteral("202801"));
        QCOMPARE(lines->at(1).value(QStringLiteral("SalePrice")).toDouble(), 10.0);
        QCOMPARE(lines->at(1).value(QStringLiteral("TicketNo")).toString(), r.ticketNo);
        // Registering empties the scratch list, while all five open sale lines in SaleTemp stay.
        QCOMPARE(tableRows(QStringLiteral("RecipeTemp")), 0);
        QCOMPARE(tableRows(QStringLiteral("SaleTemp")), 5);

        // An empty list registers nothing.
        QCOMPARE(int(RegisterPrescription(db, header(), now).status), int(RegisterResult::Empty));
        QCOMPARE(tableRows(QStringLiteral("RecipeLog")), 1);
    }

    // Whole amounts lose their decimals; fractions keep only the digits they have.
    void memoQuantities_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("memo");
        QTest::newRow("whole") << 2.0 << QStringLiteral("甲 2盒|");
        QTest::newRow("fraction") << 2.5 << QStringLiteral("甲 2.5盒|");
        QTest::newRow("tenth") << 0.1 << QStringLiteral("甲 0.1盒|");
    }
    void memoQuantities()
    {
        QFETCH(double, amount);
        QFETCH(QString, memo);
        // One line of 2.5 盒 of 甲 at price 2; only the memo text is checked here.
        QCOMPARE(RecipeMemoAndTotal({{QStringLiteral("甲"), amount, QStringLiteral("盒"), 2}}).memo, memo);
    }

    // A failure at the second line writes nothing and keeps the list; registrations in the
    // same second get tickets of their own.
    void failureAndTickets_data() { addEngineRows(); }
    void failureAndTickets()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedSale());
        const QSqlDatabase db = DM().db();
        QVERIFY(FillRecipeTemp(db, openLines(QStringLiteral("001"))));
        QVERIFY(failSecondDetail());
        const QDateTime now(QDate(2026, 3, 5), QTime(10, 20, 30));
        {
            const RegisterResult r = RegisterPrescription(db, header(), now);
            QCOMPARE(int(r.status), int(RegisterResult::Failed));
            // The database's own error text is carried back in the result.
            QVERIFY(r.error.text.contains(QStringLiteral("injected")));
        }
        // The header and first detail are rolled back together, and the list is kept so the same
        // prescription can be registered again.
        QCOMPARE(tableRows(QStringLiteral("RecipeLog")), 0);
        QCOMPARE(tableRows(QStringLiteral("RecipeLogDetail")), 0);
        QCOMPARE(tableRows(QStringLiteral("RecipeTemp")), 2);
        QVERIFY(exec(QStringLiteral("drop trigger kt_fail") + (DM().dialect().isPostgres() ? QStringLiteral(" on RecipeLogDetail") : QString())));

        // This registration empties the list, so it is filled again before the second one. Both
        // registrations use the same time, so the second ticket moves on by one second to
        // 20260305102031.
        const RegisterResult first = RegisterPrescription(db, header(), now);
        QVERIFY(FillRecipeTemp(db, openLines(QStringLiteral("001"))));
        const RegisterResult second = RegisterPrescription(db, header(), now);
        QCOMPARE(int(second.status), int(RegisterResult::Registered));
        QCOMPARE(first.ticketNo, QStringLiteral("20260305102030"));
        QCOMPARE(second.ticketNo, QStringLiteral("20260305102031"));
        // The detail lines carry the ticket that was moved on.
        QCOMPARE(num(QStringLiteral("select count(*) from RecipeLogDetail where TicketNo='20260305102031'")), 2.0);
    }

    // Each connection has its own list.
    void listPerConnection_data() { addEngineRows(); }
    void listPerConnection()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedSale());
        QString error;
        const QString name = QStringLiteral("recipe_other");
        // A second connection with the same parameters, whose RecipeTemp is checked apart from the
        // default connection's.
        QVERIFY2(OpenConnection(name, DM().params(), &error), qPrintable(error));
        {
            const QSqlDatabase other = QSqlDatabase::database(name, false);
            QVERIFY(FillRecipeTemp(DM().db(), openLines(QStringLiteral("001"))));
            std::vector<SaleLine> theirs = openLines(QStringLiteral("002"));
            // Operator 002's single line of drug 2, amount 5.
            QVERIFY(FillRecipeTemp(other, theirs));
            // tableRows reads through the default connection, which still sees only its own two
            // rows.
            QCOMPARE(tableRows(QStringLiteral("RecipeTemp")), 2);
            QCOMPARE(scalar(other, QStringLiteral("select count(*) from RecipeTemp")).toInt(), 1);
            QCOMPARE(scalar(other, QStringLiteral("select SaleAmount from RecipeTemp")).toDouble(), 5.0);
            QCOMPARE(int(RegisterPrescription(other, header(), QDateTime::currentDateTime()).status), int(RegisterResult::Registered));
            // Registering on the other connection empties only that connection's list, and writes
            // its one detail line.
            QCOMPARE(tableRows(QStringLiteral("RecipeTemp")), 2);
            QCOMPARE(tableRows(QStringLiteral("RecipeLogDetail")), 1);
        }
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }

    // The page from the ordinary page's button: the list, its line fields, "修改", "删除",
    // the header checks in order and "登记".
    void pageRegisters_data() { addEngineRows(); }
    void pageRegisters()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedSale());
        session = std::make_unique<SaleSession>();
        form = std::make_unique<TfrmSale>(session.get());
        form->installPage(SaleSession::HerbalPage, new TSaleHerbalPage(session.get()));
        // The ordinary page's prescription button stays disabled until a prescription page is
        // installed.
        QVERIFY(!form->page0->btnRecipe->isEnabled());
        TSaleRecipePage* page = InstallRecipePage(form.get());
        QVERIFY(form->page0->btnRecipe->isEnabled());
        form->resize(1000, 700);
        form->show();
        // Focus checks below need the form to be the active window.
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        Msg::Recorder rec;

        // One entry for each of the two seeded operators.
        QCOMPARE(page->CB_RChecker->count(), 2);
        QCOMPARE(page->CB_RMixer->currentText(), QStringLiteral("张三"));
        // The button fills the list from the open lines, shows the page and puts the focus on the
        // patient's name.
        form->page0->btnRecipe->click();
        QCOMPARE(form->PC1->currentIndex(), int(SaleSession::RecipePage));
        QCOMPARE(page->wwDBGrid6->rowCountAll(), 2);
        QVERIFY(page->Edt_RName->hasFocus());
        // By its tab the page keeps its list.
        QVERIFY(exec(QStringLiteral("delete from RecipeTemp where Stock_Index='S2'")));
        form->PC1->setCurrentIndex(0);
        form->PC1->setCurrentIndex(SaleSession::RecipePage);
        QCOMPARE(page->wwDBGrid6->rowCountAll(), 2);
        form->PC1->setCurrentIndex(0);
        form->page0->btnRecipe->click();
        QCOMPARE(page->wwDBGrid6->rowCountAll(), 2);

        // Enter in the list takes the line; the amount is checked and changed by Enter.
        page->wwDBGrid6->setFocus();
        page->wwDBGrid6->selectRowIndex(0);
        // Enter takes the chosen line into the fields, with the amount at two decimals, and moves
        // the focus to the amount.
        QTest::keyClick(page->wwDBGrid6, Qt::Key_Return);
        QCOMPARE(page->edt_RDrugName->text(), QStringLiteral("阿莫西林"));
        QCOMPARE(page->edt_RProductNo->text(), QStringLiteral("B1"));
        QCOMPARE(page->edt_RAmount->text(), QStringLiteral("2.00"));
        QVERIFY(page->edt_RAmount->hasFocus());
        // Text, zero and a negative number are each refused with the same message, and the stored
        // amount stays 2.
        for (const char* bad : {"abc", "0", "-1"}) {
            rec.clear();
            page->edt_RAmount->setText(QString::fromLatin1(bad));
            QTest::keyClick(page->edt_RAmount, Qt::Key_Return);
            QCOMPARE(rec.last(), QStringLiteral("输入有误,请检查!"));
        }
        QCOMPARE(num(QStringLiteral("select SaleAmount from RecipeTemp where Stock_Index='S1'")), 2.0);
        page->edt_RAmount->setText(QStringLiteral("3"));
        QTest::keyClick(page->edt_RAmount, Qt::Key_Return);
        QCOMPARE(num(QStringLiteral("select SaleAmount from RecipeTemp where Stock_Index='S1'")), 3.0);

        // "删除" asks; Cancel keeps the line but empties the fields.
        page->wwDBGrid6->selectRowIndex(1);
        QTest::keyClick(page->wwDBGrid6, Qt::Key_Return);
        QCOMPARE(page->edt_RDrugName->text(), QStringLiteral("板蓝根"));
        // The recorder answers the coming confirmation with Cancel.
        rec.answer(QMessageBox::Cancel);
        page->btnDelete->click();
        QCOMPARE(rec.last(), QStringLiteral("确定删除？"));
        QCOMPARE(tableRows(QStringLiteral("RecipeTemp")), 2);
        // Cancelling still clears the fields and sets the amount back to "0".
        QCOMPARE(page->edt_RAmount->text(), QStringLiteral("0"));
        QVERIFY(page->edt_RDrugName->text().isEmpty());
        page->btnDelete->click(); // no line chosen any more
        QCOMPARE(tableRows(QStringLiteral("RecipeTemp")), 2);
        page->wwDBGrid6->selectRowIndex(1);
        QTest::keyClick(page->wwDBGrid6, Qt::Key_Return);
        // No Cancel is queued this time, so the delete goes through and the row leaves both the
        // table and the list.
        page->btnDelete->click();
        QCOMPARE(tableRows(QStringLiteral("RecipeTemp")), 1);
        QCOMPARE(page->wwDBGrid6->rowCountAll(), 1);

        // The header checks in order, each on its own field.
        struct Check {
            QLineEdit* fill;
            const char* next;
            QLineEdit* focus;
        };
        const Check checks[] = {
            {nullptr, "患者姓名不能为空！", page->Edt_RName},
            {page->Edt_RName, "患者年龄不能为空！", page->edt_ROld},
            {page->edt_ROld, "请输入患者地址及电话！", page->edt_RAdd},
            {page->edt_RAdd, "必须有执业医师签字！", page->edt_RDoctor},
            {page->edt_RDoctor, "请输入处方来源！", page->edt_RSource},
        };
        // Each round fills one more field, so the message moves on to the next empty one. Only the
        // first message has the caption 提示; the others use 登记警告.
        for (const Check& c : checks) {
            if (c.fill)
                c.fill->setText(QStringLiteral("某"));
            rec.clear();
            page->BitBtn7->click();
            QCOMPARE(rec.last(), QString::fromUtf8(c.next));
            QCOMPARE(rec.records.back().caption, c.fill ? QStringLiteral("登记警告") : QStringLiteral("提示"));
            QVERIFY(c.focus->hasFocus());
        }
        QCOMPARE(tableRows(QStringLiteral("RecipeLog")), 0);
        page->edt_RSource->setText(QStringLiteral("人民医院"));
        // Index 1 is 李四, which is stored as FaYaoRen.
        page->CB_RMixer->setCurrentIndex(1);
        rec.clear();
        page->BitBtn7->click();
        QVERIFY(rec.records.empty());
        QCOMPARE(tableRows(QStringLiteral("RecipeLog")), 1);
        QCOMPARE(scalar(QStringLiteral("select FaYaoRen from RecipeLog")).toString(), QStringLiteral("李四"));
        // The record holds the amount changed to 3 and only the line left after the delete.
        QCOMPARE(scalar(QStringLiteral("select Memo from RecipeLog")).toString(), QStringLiteral("阿莫西林 3盒|"));
        // After registering, the list, the header fields and the dispenser choice are all reset.
        QCOMPARE(tableRows(QStringLiteral("RecipeTemp")), 0);
        QCOMPARE(page->wwDBGrid6->rowCountAll(), 0);
        QVERIFY(page->Edt_RName->text().isEmpty());
        QCOMPARE(page->CB_RMixer->currentIndex(), 0);
        // An empty list registers nothing.
        for (QLineEdit* e : {page->Edt_RName, page->edt_ROld, page->edt_RAdd, page->edt_RDoctor, page->edt_RSource})
            e->setText(QStringLiteral("某"));
        page->BitBtn7->click();
        QCOMPARE(tableRows(QStringLiteral("RecipeLog")), 1);
        // Neither registration touched the open sale lines.
        QCOMPARE(tableRows(QStringLiteral("SaleTemp")), 5);
    }

    // Enter walks the header only from fields that hold something.
    void headerEnterChain()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seedSale());
        session = std::make_unique<SaleSession>();
        form = std::make_unique<TfrmSale>(session.get());
        TSaleRecipePage* page = InstallRecipePage(form.get());
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->PC1->setCurrentIndex(SaleSession::RecipePage);
        page->Edt_RName->setFocus();
        // Enter on an empty field keeps the focus where it is.
        QTest::keyClick(page->Edt_RName, Qt::Key_Return);
        QVERIFY(page->Edt_RName->hasFocus());
        page->Edt_RName->setText(QStringLiteral("王五"));
        QTest::keyClick(page->Edt_RName, Qt::Key_Return);
        QVERIFY(page->edt_ROld->hasFocus());
        page->edt_ROld->setText(QStringLiteral("40"));
        QTest::keyClick(page->edt_ROld, Qt::Key_Return);
        // The combo boxes pass Enter on without any content check, through to the register button.
        QVERIFY(page->CB_RGender->hasFocus());
        QTest::keyClick(page->CB_RGender, Qt::Key_Return);
        QVERIFY(page->edt_RAdd->hasFocus());
        page->edt_RAdd->setText(QStringLiteral("x"));
        QTest::keyClick(page->edt_RAdd, Qt::Key_Return);
        QVERIFY(page->edt_RDoctor->hasFocus());
        page->edt_RDoctor->setText(QStringLiteral("x"));
        QTest::keyClick(page->edt_RDoctor, Qt::Key_Return);
        QVERIFY(page->edt_RSource->hasFocus());
        page->edt_RSource->setText(QStringLiteral("x"));
        QTest::keyClick(page->edt_RSource, Qt::Key_Return);
        QVERIFY(page->CB_RChecker->hasFocus());
        QTest::keyClick(page->CB_RChecker, Qt::Key_Return);
        QVERIFY(page->CB_RMixer->hasFocus());
        QTest::keyClick(page->CB_RMixer, Qt::Key_Return);
        QVERIFY(page->BitBtn7->hasFocus());
    }

    // The herbal page's button shows this operator's open lines, for viewing only.
    void herbalView()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seedSale());
        session = std::make_unique<SaleSession>();
        form = std::make_unique<TfrmSale>(session.get());
        auto* herbal = new TSaleHerbalPage(session.get());
        form->installPage(SaleSession::HerbalPage, herbal);
        QVERIFY(!herbal->btnRecipe1->isEnabled());
        TSaleRecipePage* page = InstallRecipePage(form.get());
        QVERIFY(herbal->btnRecipe1->isEnabled());
        form->show();
        // The list is filled first, to show that viewing neither changes it nor shows it.
        QVERIFY(FillRecipeTemp(DM().db(), openLines(QStringLiteral("001"))));
        form->PC1->setCurrentIndex(SaleSession::HerbalPage);
        herbal->btnRecipe1->click();
        QCOMPARE(form->PC1->currentIndex(), int(SaleSession::RecipePage));
        QVERIFY(page->viewing());
        // Viewing lists all four of operator 001's open lines, including the opened-pack and
        // herbal ones.
        QCOMPARE(page->wwDBGrid6->rowCountAll(), 4);
        for (QPushButton* b : {page->btnChange, page->btnDelete, page->BitBtn7})
            QVERIFY(!b->isEnabled());
        page->wwDBGrid6->selectRowIndex(3);
        QTest::keyClick(page->wwDBGrid6, Qt::Key_Return);
        QCOMPARE(page->edt_RDrugName->text(), QStringLiteral("银翘散"));
        // In viewing, Enter shows the line's name but chosenLine still reports 0, and the list
        // keeps its two rows.
        QCOMPARE(page->chosenLine(), 0);
        QCOMPARE(tableRows(QStringLiteral("RecipeTemp")), 2);
        // The ordinary page's button brings the list back.
        form->page0->btnRecipe->click();
        QVERIFY(!page->viewing());
        QVERIFY(page->BitBtn7->isEnabled());
        // The button leaves viewing and shows the fillable list again, with registering enabled.
        QCOMPARE(page->wwDBGrid6->rowCountAll(), 2);
    }
    // The prescription query: whole days (a record made after the screen opened is listed),
    // a record's fields and lines, the detail print and each site's register.
    void queryScreen_data() { addEngineRows(); }
    void queryScreen()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedSale());
        const QSqlDatabase db = DM().db();
        RecipeHeader old = header();
        // Three days back, and built from operator 002's line, so it stays outside the screen's
        // opening range.
        old.RecDate = QDateTime(QDate::currentDate().addDays(-3), QTime(9, 0));
        old.CustomerName = QStringLiteral("旧患者");
        QVERIFY(FillRecipeTemp(db, openLines(QStringLiteral("002"))));
        QCOMPARE(int(RegisterPrescription(db, old, QDateTime::currentDateTime()).status), int(RegisterResult::Registered));

        Tfrm_RecipeMNG f;
        f.show();
        Msg::Recorder rec;
        // Without a UserLocation in the ini, the register print button stays hidden.
        QVERIFY(!f.BitBtn1->isVisible());
        QCOMPARE(f.wwDBGrid2->rowCountAll(), 0);
        QCOMPARE(f.wwDBGrid1->rowCountAll(), 1); // every record's lines
        rec.clear();
        f.BitBtn4->click();
        QCOMPARE(rec.last(), QStringLiteral("请选择处方单!"));

        // Registered later today than the screen was opened.
        RecipeHeader later = header();
        // 23:59 today lies after the time the screen was opened, yet the query lists it because
        // the range covers whole days.
        later.RecDate = QDateTime(QDate::currentDate(), QTime(23, 59, 0));
        QVERIFY(FillRecipeTemp(db, openLines(QStringLiteral("001"))));
        const RegisterResult r = RegisterPrescription(db, later, QDateTime::currentDateTime());
        QCOMPARE(int(r.status), int(RegisterResult::Registered));
        f.Btn_Recipe->click();
        QCOMPARE(f.wwDBGrid2->rowCountAll(), 1);
        // 3 lines = the old record's 1 + the new record's 2.
        QCOMPARE(f.wwDBGrid1->rowCountAll(), 3);
        f.wwDBGrid2->setFocus();
        f.wwDBGrid2->selectRowIndex(0);
        // Enter on a record fills its fields and narrows the lines to that record's two.
        QTest::keyClick(f.wwDBGrid2, Qt::Key_Return);
        QCOMPARE(f.edtName->text(), QStringLiteral("王五"));
        QCOMPARE(f.edtDate->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(f.edtMixer->text(), QStringLiteral("李四"));
        QCOMPARE(f.wwDBGrid1->rowCountAll(), 2);
        // The detail print covers only the chosen record; 202801 is the validity of batch S2.
        const QString detail = printed([&] { f.BitBtn4->click(); });
        QVERIFY2(detail.contains(QStringLiteral("处方登记记录")), qPrintable(detail));
        QVERIFY(detail.contains(QStringLiteral("处方明细")));
        QVERIFY(detail.contains(QStringLiteral("王五")));
        QVERIFY(detail.contains(QStringLiteral("阿莫西林")));
        QVERIFY(detail.contains(QStringLiteral("202801")));
        QVERIFY(!detail.contains(QStringLiteral("旧患者")));

        // formShow reads the ini again: with this location the register button shows, and with the
        // range widened to five days both records print, one "____贴" block each.
        writeDrugIni(QStringLiteral("[Display]\nCom=null\n[UserLocation]\nLocation=Merrisk\n"));
        f.formShow();
        QVERIFY(f.BitBtn1->isVisible());
        f.DateTimePicker1->setDate(QDate::currentDate().addDays(-5));
        f.Btn_Recipe->click();
        QCOMPARE(f.wwDBGrid2->rowCountAll(), 2);
        const QString blocks = printed([&] { f.BitBtn1->click(); });
        QVERIFY2(blocks.contains(QStringLiteral("销售处方(配方)药品登记")), qPrintable(blocks));
        QCOMPARE(blocks.count(QStringLiteral("____贴")), 2);
        QVERIFY(blocks.contains(QStringLiteral("阿莫西林 2盒|板蓝根 1瓶|")));
        QVERIFY(blocks.contains(QStringLiteral("旧患者")));

        // The other location's register prints one row per line instead of blocks.
        writeDrugIni(QStringLiteral("[Display]\nCom=null\n[UserLocation]\nLocation=Velmark\n"));
        f.formShow();
        QVERIFY(f.BitBtn1->isVisible());
        f.Btn_Recipe->click();
        const QString rows = printed([&] { f.BitBtn1->click(); });
        QVERIFY2(rows.contains(QStringLiteral("凭处方销售药品的记录")), qPrintable(rows));
        for (const char* t : {"营业员", "备注", "阿莫西林", "板蓝根", "B1", "3.50"})
            QVERIFY2(rows.contains(QString::fromUtf8(t)), t);
    }

    // The prescription sales record: showing writes nothing, rows without content or amount
    // are listed with them computed; the print.
    void salesRecord_data() { addEngineRows(); }
    void salesRecord()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedSale());
        // A record with no Memo or Total, whose second line has a NULL price.
        QVERIFY(exec(QStringLiteral("insert into RecipeLog (TicketNo,RecDate,CustomerName) values ('20200101000000','%1','旧患者')")
                         .arg(DbValue::dateTimeText(QDateTime(QDate::currentDate(), QTime(23, 0))))));
        QVERIFY(exec(QStringLiteral("insert into RecipeLogDetail (TicketNo,Drug_ID,Amount,SalePrice) values ('20200101000000',1,2,3.5)")));
        QVERIFY(exec(QStringLiteral("insert into RecipeLogDetail (TicketNo,Drug_ID,Amount,SalePrice) values ('20200101000000',2,1,NULL)")));
        // Content kept, amount missing: each column is filled on its own.
        QVERIFY(exec(QStringLiteral("insert into RecipeLog (TicketNo,RecDate,CustomerName,Memo) values ('20200101000001','%1','半旧',"
                                    "'手写|')")
                         .arg(DbValue::dateTimeText(QDateTime(QDate::currentDate(), QTime(22, 0))))));
        // A record with only the amount missing: 2 × 4 = 8.
        QVERIFY(exec(QStringLiteral("insert into RecipeLogDetail (TicketNo,Drug_ID,Amount,SalePrice) values ('20200101000001',1,2,4)")));
        QVERIFY(FillRecipeTemp(DM().db(), openLines(QStringLiteral("001"))));
        QCOMPARE(int(RegisterPrescription(DM().db(), header(), QDateTime::currentDateTime()).status), int(RegisterResult::Registered));

        Tfrm_RecipeSaleSta f;
        Msg::Recorder rec;
        f.show();
        // Showing raises no message, lists nothing until 查询, and writes nothing back.
        QVERIFY(rec.records.empty());
        QCOMPARE(f.DateTimePicker1->date(), QDate::currentDate().addDays(-30));
        QCOMPARE(f.wwDBGrid1->rowCountAll(), 0);
        QVERIFY(scalar(QStringLiteral("select Memo from RecipeLog where TicketNo='20200101000000'")).isNull());
        f.btn_Qry->click();
        // The two hand-made records dated today are listed. The registered one, dated 2026-03-05,
        // appears only once the start is moved back 400 days.
        QCOMPARE(f.wwDBGrid1->rowCountAll(), 2);
        QVERIFY(f.wwDBGrid1->locate(QStringLiteral("TicketNo"), QStringLiteral("20200101000001")));
        QCOMPARE(f.wwDBGrid1->value(QStringLiteral("Memo")).toString(), QStringLiteral("手写|"));
        QCOMPARE(f.wwDBGrid1->value(QStringLiteral("Total")).toDouble(), 8.0);
        QVERIFY(f.wwDBGrid1->locate(QStringLiteral("TicketNo"), QStringLiteral("20200101000000")));
        const QString memo = f.wwDBGrid1->value(QStringLiteral("Memo")).toString();
        // The content is built from the line names, each preceded by "|", in no fixed order. The
        // total is 2 × 3.50 = 7.00, with the NULL-priced line adding nothing.
        QVERIFY2(memo == QStringLiteral("|阿莫西林|板蓝根") || memo == QStringLiteral("|板蓝根|阿莫西林"), qPrintable(memo));
        QCOMPARE(f.wwDBGrid1->value(QStringLiteral("Total")).toDouble(), 7.0);
        // The computed content and amount are shown but never stored.
        QVERIFY(scalar(QStringLiteral("select Memo from RecipeLog where TicketNo='20200101000000'")).isNull());
        QVERIFY(scalar(QStringLiteral("select Total from RecipeLog where TicketNo='20200101000000'")).isNull());
        f.DateTimePicker1->setDate(QDate::currentDate().addDays(-400));
        f.btn_Qry->click();
        QCOMPARE(f.wwDBGrid1->rowCountAll(), 3);

        const QString pdf = printed([&] { f.btn_Print->click(); });
        QVERIFY2(pdf.contains(QStringLiteral("处方药调配销售记录")), qPrintable(pdf));
        QVERIFY(pdf.contains(QStringLiteral("记录:张三")));
        // The number printed starts with today's date as yyyyMMdd.
        QVERIFY(pdf.contains(QStringLiteral("编号:") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        for (const char* t : {"审方药师", "处方医师", "旧患者", "王五", "17.00", "7.00"})
            QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
    }

    // A database from before the content and amount columns: the two messages.
    void oldDatabase()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(exec(QStringLiteral("drop table RecipeLog")));
        // A RecipeLog without the Memo and Total columns.
        QVERIFY(exec(QStringLiteral("create table RecipeLog (TicketNo text, RecDate text, CustomerName text)")));
        Tfrm_RecipeSaleSta f;
        Msg::Recorder rec;
        f.show();
        // Showing gives one message, and 查询 gives a second, different one.
        QCOMPARE(rec.last(), QStringLiteral("数据库连接错误,可能您使用的是一个旧版本的数据库,请升级后再尝试"));
        f.btn_Qry->click();
        QCOMPARE(rec.last(), QStringLiteral("数据库连接失败,可能您使用的是\n一个旧的数据库,请升级后再尝试"));
    }
};

QTEST_MAIN(TestRecipe)
#include "test_recipe.moc"
