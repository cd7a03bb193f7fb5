// The member upgrade: the ranges' checks, the re-levelling in one transaction on both engines
// (highest level wins, inclusive bounds, members only, a failure changes nothing), and the
// dialog opened from the basic-lists screen with its Enter chain, messages and Drug.ini keys.
#include "DataModule.h"
#include "Msg.h"
#include "Settings.h"
#include "TestSupport.h"
#include "shell/ScreenRegistry.h"

#include "masterdata/BaseInfo.h"
#include "sales/MemberUpgrade.h"
#include "sales/MemberUpgradeData.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

using namespace TestSupport;

namespace {

const QStringList Ranges = {QStringLiteral("0"),    QStringLiteral("500"),  QStringLiteral("500"), QStringLiteral("2000"),
                            QStringLiteral("2000"), QStringLiteral("5000"), QStringLiteral("5000")};

// Adds one CustomerDetail movement for the customer, with the amount formatted to two decimals
// (500 becomes 500.00). It returns exec's success so seed can chain the calls with &&.
bool movement(int customer, double amount)
{
    return exec(QStringLiteral("insert into CustomerDetail (SaleDate, Customer_ID, AmountTotal) values ('2026-01-05 10:00:00', %1, %2)")
                    .arg(customer)
                    .arg(amount, 0, 'f', 2));
}

// Members 1..6 and a customer of another type, each with its movements.
bool seed()
{
    // The && chain stops at the first failed insert, so a false result can leave later customers
    // unseeded. Against Ranges, customer 2's movements total 100+3000=3100, which falls in
    // 2000..5000, so level 3. Customer 5's 10000000 equals MemberTopBound, and the inclusive top
    // bound gives level 4.
    return addCustomer(1, QStringLiteral("甲"), QStringLiteral("C1"), 1, 1) && movement(1, 500) // exactly 500: level 2
           && addCustomer(2, QStringLiteral("乙"), QStringLiteral("C2"), 1, 1) && movement(2, 100) && movement(2, 3000) // level 3
           && addCustomer(3, QStringLiteral("丙"), QStringLiteral("C3"), 1, 4) && movement(3, -20) // in no range: keeps 4
           && addCustomer(4, QStringLiteral("丁"), QStringLiteral("C4"), 0, 0) && movement(4, 3000) // not a member
           && addCustomer(5, QStringLiteral("戊"), QStringLiteral("C5"), 1, 1) && movement(5, 10000000) // the top bound: 4
           && addCustomer(6, QStringLiteral("己"), QStringLiteral("C6"), 1, 4) && movement(6, 200); // level 1 only: down from 4
}

// Reads type1 of customers 1 to 6 in id order and joins the values with commas. The seeded state
// reads "1,1,4,0,1,4", so a single string compare shows whether any customer's level changed.
QString levels()
{
    QStringList out;
    for (int id = 1; id <= 6; ++id)
        out << scalar(QStringLiteral("select type1 from Customer where Customer_ID=%1").arg(id)).toString();
    return out.join(QLatin1Char(','));
}

// Refuses the update that sets level 3, as a failing third statement would.
bool refuseLevel3()
{
    // The trigger syntax differs per engine: PostgreSQL needs a plpgsql function plus a trigger
    // that calls it, while SQLite takes an inline WHEN clause and RAISE(ABORT). Either way only
    // rows whose new type1 is 3 are refused, which here is customer 2.
    if (DM().dialect().isPostgres())
        return exec(QStringLiteral("create function refuse3() returns trigger as $$ begin if new.type1 = 3 then raise exception "
                                   "'refused'; end if; return new; end $$ language plpgsql"))
               && exec(QStringLiteral("create trigger refuse3 before update on Customer for each row execute function refuse3()"));
    // The later drop statement must match the engine: PostgreSQL's drop trigger names the table,
    // SQLite's does not.
    return exec(QStringLiteral("create trigger refuse3 before update on Customer when new.type1 = 3 begin select raise(abort, 'refused'); end"));
}

// Uses the parsed ranges of the fixed Ranges texts and ignores the check's outcome, since the
// rangeChecks row "ascending, equal bounds" shows those texts pass.
MemberRanges ranges()
{
    return CheckMemberRanges(Ranges).ranges;
}

} // namespace

class TestMemberUpgrade : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tempDir(); }

    void rangeChecks_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("field");
        // Copies Ranges and replaces one text, so each data row differs from the valid set in
        // exactly one field.
        const auto with = [](int i, const QString& v) {
            QStringList t = Ranges;
            t[i] = v;
            return t;
        };
        using O = MemberRangeCheck::Outcome;
        // Field -1 stands for no failing field when the outcome is Ok.
        QTest::newRow("ascending, equal bounds") << Ranges << int(O::Ok) << -1;
        QTest::newRow("letter in E2") << with(3, QStringLiteral("2a00")) << int(O::NotNumber) << 3;
        // An empty text is treated as not a number and reported at its own index, 0 for S1.
        QTest::newRow("empty S1") << with(0, QString()) << int(O::NotNumber) << 0;
        // S3 is a letter while its neighbours stay ordered: the outcome is NotNumber at S3 itself,
        // not an order failure at a neighbouring field.
        QTest::newRow("letter before disorder") << with(4, QStringLiteral("x")) << int(O::NotNumber) << 4;
        // S2=400 is below E1=500, so the later field of the pair, index 2, is reported.
        QTest::newRow("S2 below E1") << with(2, QStringLiteral("400")) << int(O::OutOfOrder) << 2;
        // S1=600 is above E1=500, so the report falls on E1 (index 1), again the later field of
        // the pair rather than the edited one.
        QTest::newRow("E1 below S1") << with(0, QStringLiteral("600")) << int(O::OutOfOrder) << 1;
        // S4 is compared against the fixed top bound, so a from-value above it is out of order at
        // index 6.
        QTest::newRow("S4 above the top") << with(6, QStringLiteral("20000000")) << int(O::OutOfOrder) << 6;
    }
    void rangeChecks()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, outcome);
        QFETCH(int, field);
        // Seven texts yield four ranges. Range 1 starts at S2=500, and range 3 has no to-text, so
        // its upper bound is MemberTopBound.
        const MemberRangeCheck c = CheckMemberRanges(texts);
        QCOMPARE(int(c.outcome), outcome);
        QCOMPARE(c.field, field);
        if (c.outcome == MemberRangeCheck::Outcome::Ok) {
            QCOMPARE(c.ranges[1].from, 500.0);
            QCOMPARE(c.ranges[3].to, MemberTopBound);
        }
    }

    // addEngineRows adds the engine data rows, and upgrade runs once for each engine.
    void upgrade_data() { addEngineRows(); }
    void upgrade()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seed());
        // The third statement fails: no member changes.
        QVERIFY(refuseLevel3());
        Sql::Error err;
        // UpgradeMembers returns false and fills err. The levels still matching the seed show that
        // customer 1's change to level 2 was rolled back along with the refused one.
        QVERIFY(!UpgradeMembers(DM().db(), ranges(), &err));
        QVERIFY(err.failed());
        QCOMPARE(levels(), QStringLiteral("1,1,4,0,1,4"));
        // The trigger must go before the second call, or it would refuse customer 2 again.
        QVERIFY(exec(DM().dialect().isPostgres() ? QStringLiteral("drop trigger refuse3 on Customer") : QStringLiteral("drop trigger refuse3")));

        // QVERIFY2 prints err.text if the upgrade fails.
        QVERIFY2(UpgradeMembers(DM().db(), ranges(), &err), qPrintable(err.text));
        // Customer 1's 500 lies in both 0..500 and 500..2000, and the higher level 2 wins.
        // Customer 3's -20 lies in no range, so it keeps 4. Customer 4 is no member, so it keeps
        // 0. Customer 6's 200 moves down from 4 to 1.
        QCOMPARE(levels(), QStringLiteral("2,3,4,0,4,1"));
    }

    void dialog()
    {
        // The dialog part runs on SQLite only, which is why the drop trigger below has no table
        // name.
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seed());
        // Only S1, E1 and S2 are present in the file, so E2 must show empty. The time key feeds
        // the status bar text.
        writeDrugIni(QStringLiteral("[hyUpdate]\nS1=0\nE1=100\nS2=100\ntime=2025-01-01 08:00:00\n"));
        // The recorder captures the messages shown, so rec.last() can check the latest text
        // without a real box.
        Msg::Recorder rec;
        // "会员升级" of the basic lists opens it, not modally, once this folder registered it.
        register_sales_screens();
        frmBaseInfo()->btnUpgradeClick();
        Tfrm_hyUpdate* d = frm_hyUpdate();
        QVERIFY(d->isVisible());
        QVERIFY(!d->isModal());
        // The window must be active so that focus checks and key clicks reach the fields.
        QVERIFY(QTest::qWaitForWindowActive(d));
        QCOMPARE(d->edt_hyE1->text(), QStringLiteral("100"));
        QVERIFY(d->edt_hyE2->text().isEmpty());
        // E4 always shows the top bound and is read-only, whatever the file holds.
        QCOMPARE(d->edt_hyE4->text(), QStringLiteral("10000000"));
        QVERIFY(d->edt_hyE4->isReadOnly());
        QCOMPARE(d->StatusBar1->currentMessage(), QStringLiteral("上次升级时间: 2025-01-01 08:00:00"));

        // The chain carries each to-field into the next from-field.
        d->edt_hyS1->setFocus();
        QTest::keyClick(d->edt_hyS1, Qt::Key_Return);
        d->edt_hyE1->setText(QStringLiteral("500"));
        // Enter on E1 copies its text into S2 and moves the focus there.
        QTest::keyClick(d->edt_hyE1, Qt::Key_Return);
        QCOMPARE(d->edt_hyS2->text(), QStringLiteral("500"));
        QVERIFY(d->edt_hyS2->hasFocus());
        QTest::keyClick(d->edt_hyS2, Qt::Key_Return);
        d->edt_hyE2->setText(QStringLiteral("2a00"));
        QTest::keyClick(d->edt_hyE2, Qt::Key_Return);
        // The chain copies even a non-number. Checking happens only when the update is pressed.
        QCOMPARE(d->edt_hyS3->text(), QStringLiteral("2a00"));

        // A letter: nothing is written, the focus on the field.
        d->edt_hyS3->setText(QStringLiteral("2000"));
        d->edt_hyE3->setText(QStringLiteral("5000"));
        d->edt_hyS4->setText(QStringLiteral("5000"));
        // btn_UpdateClick returns false on refusal and focuses the failing field, E2. E1 still
        // reads 100 in the settings although 500 was typed, so nothing was saved.
        QVERIFY(!d->btn_UpdateClick());
        QCOMPARE(rec.last(), QStringLiteral("请输入数字!"));
        QVERIFY(d->edt_hyE2->hasFocus());
        QCOMPARE(Settings().memberLevel(Settings::MemberLevel::E1), QStringLiteral("100"));
        QCOMPARE(levels(), QStringLiteral("1,1,4,0,1,4"));

        // Out of order: refused alike.
        d->edt_hyE2->setText(QStringLiteral("400"));
        // E2=400 is below S2=500, and the later field of the pair, E2, takes the focus.
        QVERIFY(!d->btn_UpdateClick());
        QCOMPARE(rec.last(), QStringLiteral("会员升级金额必须从小到大!"));
        QVERIFY(d->edt_hyE2->hasFocus());
        QCOMPARE(Settings().memberLevel(Settings::MemberLevel::E1), QStringLiteral("100"));

        // A failing update: the ranges stay written, the time does not.
        d->edt_hyE2->setText(QStringLiteral("2000"));
        // The ranges are valid now, so only the trigger makes the update fail.
        QVERIFY(refuseLevel3());
        QVERIFY(!d->btn_UpdateClick());
        QCOMPARE(rec.last(), QStringLiteral("数据库连接失败!错误KKA,请检查"));
        // The ranges are saved before the update runs and stay saved, while the upgrade time keeps
        // its old value and the dialog stays open.
        QCOMPARE(Settings().memberLevel(Settings::MemberLevel::E2), QStringLiteral("2000"));
        QCOMPARE(Settings().memberUpdateTime(), QStringLiteral("2025-01-01 08:00:00"));
        QCOMPARE(levels(), QStringLiteral("1,1,4,0,1,4"));
        QVERIFY(d->isVisible());
        QVERIFY(exec(QStringLiteral("drop trigger refuse3")));

        // Enter on S4 reaches "升级", the next Enter presses it.
        d->edt_hyS4->setFocus();
        // Enter on S4 skips the read-only E4 and lands on the button.
        QTest::keyClick(d->edt_hyS4, Qt::Key_Return);
        QVERIFY(d->btn_Update->hasFocus());
        QTest::keyClick(d->btn_Update, Qt::Key_Return);
        QCOMPARE(rec.last(), QStringLiteral("升级成功!"));
        // The dialog hides after a successful upgrade.
        QVERIFY(!d->isVisible());
        QCOMPARE(levels(), QStringLiteral("2,3,4,0,4,1"));
        const Settings s;
        QCOMPARE(s.memberLevel(Settings::MemberLevel::S4), QStringLiteral("5000"));
        // The new upgrade time must parse in the yyyy-MM-dd HH:mm:ss form.
        QVERIFY(QDateTime::fromString(s.memberUpdateTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    }
};

QTEST_MAIN(TestMemberUpgrade)
#include "test_member_upgrade.moc"
