// The screen blocks that declare a screen: FormBinder, RegisterPage, DrugPicker.
#include "Common.h"
#include "DataModule.h"
#include "DrugPicker.h"
#include "EnterChain.h"
#include "FormBinder.h"
#include "Msg.h"
#include "NameCombo.h"
#include "QueryList.h"
#include "RegisterPage.h"
#include "Relay.h"
#include "SearchEdit.h"
#include "Sql.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace TestSupport;

namespace {

// A supplier form of a few fields of every kind.
struct SupplierForm {
    // Declared first because members are built in declaration order, so the window exists before
    // the field initializers below pass &w as their parent; the window then owns and deletes every
    // field.
    QWidget w;
    QLineEdit* name = new QLineEdit(&w);
    QLineEdit* pay = new QLineEdit(&w);
    QLineEdit* receive = new QLineEdit(&w);
    QCheckBox* shangGang = new QCheckBox(&w);
    QComboBox* weiTuo = new QComboBox(&w);
    QDateEdit* bookTime = new QDateEdit(&w);
    // The button is not a declared field; formEnterOrder uses it as the end of the Enter chain.
    QPushButton* add = new QPushButton(QStringLiteral("添加"), &w);
    // Built empty and replaced in the constructor body, once the widgets it binds are set up.
    FormBinder form;

    SupplierForm()
    {
        // Two entries, so index 1 exists for the round trip to store and load back.
        weiTuo->addItems({QStringLiteral("无"), QStringLiteral("有")});
        bookTime->setMinimumDate(QDate(1900, 1, 1));
        // Name carries the message for an empty entry, Pay its own message for bad input, and
        // Receive none, so a bad Receive reports the binder's default text (the "default message"
        // row of formRefusals). Pay and Receive reset to 0.0, shown as "0.00". BookTime resets to
        // 2000-01-01.
        form = FormBinder({{QStringLiteral("Name"), name, FieldKind::Text, {}, {}, QStringLiteral("请填写供应商名称!")},
                           {QStringLiteral("Pay"), pay, FieldKind::Amount, 0.0, QStringLiteral("应付款输入有误!")},
                           {QStringLiteral("Receive"), receive, FieldKind::Amount, 0.0},
                           {QStringLiteral("C_ManShangGang"), shangGang},
                           {QStringLiteral("C_ManWeiTuo"), weiTuo, FieldKind::Index, 0},
                           {QStringLiteral("FR_BookVTime"), bookTime, FieldKind::Auto, QDate(2000, 1, 1)}});
        // The layout is a QObject, not a QWidget, so the direct-children search finds only the
        // field widgets and the button, and each is laid out in declaration order.
        auto* lay = new QVBoxLayout(&w);
        for (QWidget* x : w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            lay->addWidget(x);
    }
};

// Builds a named-parameter insert from the binder's written columns; for columns Name and Pay it
// gives "insert into T (Name,Pay) values (:Name,:Pay)", so the placeholders must match the names
// collect() puts in its binds.
QString insertSql(const FormBinder& f, const QString& table)
{
    const QStringList cols = f.writtenColumns();
    QStringList params;
    for (const QString& c : cols)
        params << QLatin1Char(':') + c;
    // The three-string arg() fills %1, %2 and %3 in one pass, so a '%' inside a column list is not
    // substituted again.
    return QStringLiteral("insert into %1 (%2) values (%3)").arg(table, cols.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

} // namespace

class TestUiBlocks : public QObject {
    Q_OBJECT

private slots:
    // Collected values are bound as stored and load back into the same fields.
    void formRoundTrip_data() { addEngineRows(); }
    void formRoundTrip()
    {
        // Every database case starts on a freshly connected engine, so rows from earlier cases
        // never leak in.
        QVERIFY(connectFresh(currentEngine()));
        SupplierForm a;
        // A reset must show each declared default: 0.0 formatted to two decimals and the declared
        // date.
        a.form.reset();
        QCOMPARE(a.pay->text(), QStringLiteral("0.00"));
        QCOMPARE(a.bookTime->date(), QDate(2000, 1, 1));
        // The apostrophe must survive because values are bound, not spliced into SQL; the trailing
        // spaces are trimmed before storing, as the read-back below shows.
        a.name->setText(QStringLiteral("O'Neil 药业  "));
        // Surrounding spaces are accepted, and the amount is rounded to two places: 12.345 becomes
        // 12.35.
        a.pay->setText(QStringLiteral(" 12.345 "));
        a.receive->clear(); // empty: its default
        a.shangGang->setChecked(true);
        a.weiTuo->setCurrentIndex(1);
        a.bookTime->setDate(QDate(2003, 5, 24));
        // A Values tests true when nothing was refused, and its binds then feed the insert
        // directly.
        const FormBinder::Values v = a.form.collect();
        QVERIFY(v);
        // The lookup by "pay" finds the column declared as "Pay", so value names match without
        // regard to case.
        QCOMPARE(v.value(QStringLiteral("pay")).toDouble(), 12.35);
        QVERIFY(Sql::exec(DM().db(), insertSql(a.form, QStringLiteral("SupplyerInfo")), v.binds));

        const auto row = Sql::firstRow(DM().db(), QStringLiteral("select * from SupplyerInfo"));
        QVERIFY(row && !row->isEmpty());
        QCOMPARE(row->value(QStringLiteral("Name")).toString(), QStringLiteral("O'Neil 药业"));
        // A checked box is stored as 1, and the combo stores its index, 1, not the shown text.
        QCOMPARE(row->value(QStringLiteral("C_ManShangGang")).toInt(), 1);
        QCOMPARE(row->value(QStringLiteral("C_ManWeiTuo")).toInt(), 1);
        // The emptied Receive was collected as its 0.0 default, not as null.
        QCOMPARE(row->value(QStringLiteral("Receive")).toDouble(), 0.0);

        // A second, untouched form proves that load fills the fields from the row alone: Pay shows
        // the stored 12.35 with two decimals.
        SupplierForm b;
        b.form.load(*row);
        QCOMPARE(b.name->text(), QStringLiteral("O'Neil 药业"));
        QCOMPARE(b.pay->text(), QStringLiteral("12.35"));
        QVERIFY(b.shangGang->isChecked());
        QCOMPARE(b.weiTuo->currentIndex(), 1);
        QCOMPARE(b.bookTime->date(), QDate(2003, 5, 24));
        // After a reset, Name has no default and becomes empty, and the box is unchecked.
        b.form.reset();
        QCOMPARE(b.name->text(), QString());
        QVERIFY(!b.shangGang->isChecked());
    }

    // A NameCombo field carries the key, not the shown name.
    void formComboKeys_data() { addEngineRows(); }
    void formComboKeys()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(exec(QStringLiteral("insert into SupplyerInfo (Name) values ('甲')")));
        QVERIFY(exec(QStringLiteral("insert into SupplyerInfo (Name) values ('乙')")));
        // The key is read back from the database, since the engine generates it, so the test never
        // hard-codes an ID.
        const QVariant second = scalar(QStringLiteral("select Supplyer_ID from SupplyerInfo where Name = '乙'"));
        NameCombo combo;
        QVERIFY(combo.loadSuppliers(QStringLiteral("全部")));
        // The only field is the combo, declared Auto, with just a message for when nothing is
        // chosen.
        FormBinder form({{QStringLiteral("Supplyer_ID"), &combo, FieldKind::Auto, {}, {}, QStringLiteral("请选择供应商!")}});
        form.reset();
        // Right after the reset no supplier is chosen, so collect must refuse with the declared
        // message; problem is set whenever collect refuses.
        QCOMPARE(form.collect().problem->message, QStringLiteral("请选择供应商!"));
        // Setting the value by key, again with the column name in lower case, must select the
        // matching entry so the combo shows that supplier's name.
        form.setValue(QStringLiteral("supplyer_id"), second);
        QCOMPARE(combo.name(), QStringLiteral("乙"));
        QCOMPARE(form.collect().value(QStringLiteral("Supplyer_ID")).toInt(), second.toInt());
    }

    // Bad input names its field and message; nothing is collected.
    void formRefusals_data()
    {
        // An empty column and message mark a row that collect must accept.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pay");
        QTest::addColumn<QString>("receive");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << "" << "1" << "1" << "Name" << "请填写供应商名称!";
        // Spaces alone count as an empty name.
        QTest::newRow("blank name") << "   " << "1" << "1" << "Name" << "请填写供应商名称!";
        QTest::newRow("letters") << "x" << "12a" << "1" << "Pay" << "应付款输入有误!";
        // Text that a number parser would read, such as 1e3, is still refused.
        QTest::newRow("exponent") << "x" << "1e3" << "1" << "Pay" << "应付款输入有误!";
        // A value too large for the amount field is refused with Pay's own message.
        QTest::newRow("beyond bounds") << "x" << "100000000" << "1" << "Pay" << "应付款输入有误!";
        QTest::newRow("default message") << "x" << "1" << "--1" << "Receive" << "输入有误,请检查!";
        // A negative amount is accepted, and the empty Receive falls back to its default.
        QTest::newRow("all good") << "x" << "-3" << "" << "" << "";
    }
    void formRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, pay);
        QFETCH(QString, receive);
        QFETCH(QString, column);
        QFETCH(QString, message);
        SupplierForm f;
        // The window is shown and activated so that the focus check after report can succeed; a
        // widget in an inactive window never has focus.
        f.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.w));
        f.w.activateWindow();
        f.name->setText(name);
        f.pay->setText(pay);
        f.receive->setText(receive);
        const FormBinder::Values v = f.form.collect();
        if (column.isEmpty()) {
            QVERIFY(v);
            return;
        }
        QVERIFY(!v);
        // A refused collect binds nothing, so no partial write can follow.
        QVERIFY(v.binds.empty());
        QCOMPARE(v.problem->column, column);
        QCOMPARE(v.problem->message, message);
        // The recorder keeps every message shown while it lives; report must both show the
        // problem's message and put focus on the offending field.
        Msg::Recorder rec;
        f.form.report(*v.problem);
        QCOMPARE(rec.last(), message);
        QVERIFY(f.form.widget(column)->hasFocus());
    }

    // Enter walks the declared fields, skips disabled and read-only ones, and the button
    // ending the chain stores.
    void formEnterOrder()
    {
        SupplierForm f;
        QSignalSpy added(f.add, &QPushButton::clicked);
        // The chain follows the declared field order and ends at the add button.
        f.form.installEnterChain(&f.w, {f.add});
        f.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.w));
        f.w.activateWindow();
        // Pay is read-only and the check box disabled, so Return from Name must jump straight to
        // Receive, and Return from Receive to the combo.
        f.pay->setReadOnly(true);
        f.shangGang->setEnabled(false);
        f.name->setFocus();
        QTest::keyClick(f.name, Qt::Key_Return);
        QVERIFY(f.receive->hasFocus());
        QTest::keyClick(f.receive, Qt::Key_Return);
        QVERIFY(f.weiTuo->hasFocus());
        QTest::keyClick(f.weiTuo, Qt::Key_Return);
        QVERIFY(f.bookTime->hasFocus());
        QTest::keyClick(f.bookTime, Qt::Key_Return);
        QVERIFY(f.add->hasFocus());
        // Reaching the button by Return only focuses it; a further Return on it clicks it.
        QCOMPARE(added.count(), 0);
        QTest::keyClick(f.add, Qt::Key_Return);
        QCOMPARE(added.count(), 1);
    }

    // A register declared by its table: unique name, a reference that blocks a delete, a
    // check hook, and writes that act on the chosen row only.
    void registerPageFlow_data() { addEngineRows(); }
    void registerPageFlow()
    {
        QVERIFY(connectFresh(currentEngine()));
        RegisterSpec spec;
        // Fields are the table, key column, name column, an empty entry and one reference:
        // DrugType1.Parent names a type, which blocks deleting that type.
        spec.table = {QStringLiteral("DrugType"), QStringLiteral("Type_ID"), QStringLiteral("Name"), QString(),
                      {{QStringLiteral("DrugType1"), QStringLiteral("Parent")}}};
        spec.fields = {{QStringLiteral("Name"), QStringLiteral("种类"), FieldKind::Text, {}, {}, QStringLiteral("请填写药品种类!")}};
        spec.listColumns = {{QStringLiteral("Name"), QStringLiteral("药品类别"), 200}};
        spec.texts.duplicate = QStringLiteral("该种类已经存在,请检查!");
        spec.texts.deleteQuestion = QStringLiteral("是否真的删除该类型？");
        RegisterPage page(spec);
        // The hook runs after collect and before the write; a returned Problem refuses the add
        // with its message, as the "禁" case below shows.
        page.setCheck([](RegisterPage::Action, FormBinder::Values& v, const QVariant&) -> std::optional<FormBinder::Problem> {
            if (v.value(QStringLiteral("Name")).toString() == QStringLiteral("禁"))
                return FormBinder::Problem{QStringLiteral("Name"), QStringLiteral("不可用")};
            return std::nullopt;
        });
        QList<RegisterPage::Action> done;
        // Only writes that happen are recorded: the refused and duplicate adds below add nothing,
        // so two Adds are expected.
        page.setAfterWrite([&done](RegisterPage::Action a, const QVariant&) { done << a; });
        QVERIFY(page.reload());
        auto* name = qobject_cast<QLineEdit*>(page.field(QStringLiteral("Name")));
        QVERIFY(name);
        Msg::Recorder rec;

        // An empty name is refused with the field's declared message before the hook or the
        // database is reached.
        page.addClick();
        QCOMPARE(rec.last(), QStringLiteral("请填写药品种类!"));
        name->setText(QStringLiteral("禁"));
        page.addClick();
        QCOMPARE(rec.last(), QStringLiteral("不可用"));
        name->setText(QStringLiteral("西药"));
        page.addClick();
        name->setText(QStringLiteral("中药"));
        page.addClick();
        // A second "西药" is caught as a duplicate of the unique name; the list keeps its two rows.
        name->setText(QStringLiteral("西药"));
        page.addClick();
        QCOMPARE(rec.last(), QStringLiteral("该种类已经存在,请检查!"));
        QCOMPARE(page.list->rowCountAll(), 2);
        QCOMPARE(done, (QList<RegisterPage::Action>{RegisterPage::Action::Add, RegisterPage::Action::Add}));

        // Modify acts on the chosen row, whatever row the cursor moved to since.
        emit page.list->rowChosen(0, false);
        QCOMPARE(name->text(), QStringLiteral("西药"));
        const QVariant westKey = page.chosenKey();
        // The cursor moves away, but modify must still write to the row chosen before, identified
        // by westKey.
        page.list->selectRowIndex(1);
        name->setText(QStringLiteral("西成药"));
        page.modifyClick();
        QCOMPARE(scalar(QStringLiteral("select Name from DrugType where Type_ID = %1").arg(westKey.toInt())).toString(),
                 QStringLiteral("西成药"));
        // A finished modify forgets the chosen row and disables Modify until another row is
        // chosen.
        QVERIFY(!page.chosenKey().isValid());
        QVERIFY(!page.btnModify->isEnabled());

        // A type a sub-type names stays; once free it goes.
        QVERIFY(exec(QStringLiteral("insert into DrugType1 (Parent, Name) values (%1, '片剂')").arg(westKey.toInt())));
        QVERIFY(page.list->locate(QStringLiteral("Type_ID"), westKey));
        emit page.list->rowChosen(page.list->currentRowIndex(), false);
        // The preset answer confirms the delete question, but the reference refuses the delete
        // with the spec's in-use text, which this spec leaves at its default.
        rec.answer(QMessageBox::Ok);
        page.deleteClick();
        QCOMPARE(rec.last(), spec.texts.inUse);
        QCOMPARE(page.list->rowCountAll(), 2);
        QVERIFY(exec(QStringLiteral("delete from DrugType1")));
        // A cancelled question deletes nothing, even with the type now free.
        rec.answer(QMessageBox::Cancel);
        page.deleteClick();
        QCOMPARE(page.list->rowCountAll(), 2);
        rec.answer(QMessageBox::Ok);
        page.deleteClick();
        QCOMPARE(page.list->rowCountAll(), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from DrugType where Type_ID = %1").arg(westKey.toInt())).toInt(), 0);
    }

    // Insert-only registers show no 修改/删除; the chosen row's stored values load, not the
    // formatted list columns.
    // The reply to a register row's COMMIT lost with the server away: one message that its
    // outcome is not known; back, the program finds it stored and says so, and the redo finds
    // the row there instead of storing it twice.
    void registerRowLostCommit()
    {
        // Only PostgreSQL runs behind the relay that can drop a single reply.
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("no PostgreSQL test server");
        Relayed r;
        QVERIFY(r.start());
        Relay& relay = *r.relay;
        RegisterSpec spec;
        spec.table = {QStringLiteral("DrugType"), QStringLiteral("Type_ID"), QStringLiteral("Name"), QString(), {}};
        spec.fields = {{QStringLiteral("Name"), QStringLiteral("种类"), FieldKind::Text, {}, {}, QStringLiteral("请填写药品种类!")}};
        spec.listColumns = {{QStringLiteral("Name"), QStringLiteral("药品类别"), 200}};
        spec.texts.duplicate = QStringLiteral("该种类已经存在,请检查!");
        RegisterPage page(spec);
        QVERIFY(page.reload());
        auto* name = qobject_cast<QLineEdit*>(page.field(QStringLiteral("Name")));
        QVERIFY(name);
        // This name is filled into the stored-after-all message checked below.
        DM().setActionName(QStringLiteral("药品类别"));
        Msg::Recorder rec;
        name->setText(QStringLiteral("西药"));
        relay.setRefusing(true);
        // New connections are refused and the COMMIT's reply is dropped, so the add cannot learn
        // whether the row was stored and must show exactly one not-known message.
        relay.dropReplyTo("COMMIT");
        page.addClick();
        // Lets queued events run so the message is shown before it is checked.
        QTest::qWait(0);
        QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbLostUnknownText)});
        relay.setRefusing(false);
        DM().restoreForInput(); // the next key or click
        // Once connections are allowed again, the outcome is looked up and reported as stored,
        // naming the action; QTRY waits for it to arrive.
        QTRY_COMPARE(rec.texts(), (QStringList{QString::fromUtf8(DbLostUnknownText), QString::fromUtf8(DbWasStoredText).arg(QStringLiteral("药品类别"))}));
        rec.clear();
        // Redoing the same entry meets the stored row as a duplicate, and the count proves a
        // single copy.
        name->setText(QStringLiteral("西药"));
        page.addClick();
        QCOMPARE(rec.texts(), QStringList{spec.texts.duplicate});
        QCOMPARE(count(QStringLiteral("select count(*) from DrugType where Name='西药'")), 1);
        // Clears the action name so later messages do not carry it.
        DM().setActionName({});
    }

    void registerInsertOnlyAndStoredValues_data() { addEngineRows(); }
    void registerInsertOnlyAndStoredValues()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(exec(QStringLiteral("insert into Customer (Name, Credit) values ('张三', 12.5)")));
        RegisterSpec spec;
        // The table is given only with its key column.
        spec.table = {QStringLiteral("Customer"), QStringLiteral("Customer_ID")};
        spec.fields = {{QStringLiteral("Name"), QStringLiteral("名称")},
                       {QStringLiteral("Credit"), QStringLiteral("信用额度"), FieldKind::Amount, 0.0}};
        // Credit is listed first with money formatting, but choosing a row must load the stored
        // 12.5, which the Amount field shows as "12.50".
        spec.listColumns = {{QStringLiteral("Credit"), QStringLiteral("信用额度"), 80, ColFmt::Money},
                            {QStringLiteral("Name"), QStringLiteral("名称"), 100}};
        spec.insertOnly = true;
        RegisterPage page(spec);
        // Shown first, because isVisible is false for any widget whose window is hidden.
        page.show();
        QVERIFY(!page.btnModify->isVisible());
        QVERIFY(!page.btnDelete->isVisible());
        QVERIFY(page.reload());
        QCOMPARE(page.list->currentRecord().value(QStringLiteral("Name")).toString(), QStringLiteral("张三"));
        emit page.list->rowChosen(0, false);
        QCOMPARE(qobject_cast<QLineEdit*>(page.field(QStringLiteral("Name")))->text(), QStringLiteral("张三"));
        QCOMPARE(qobject_cast<QLineEdit*>(page.field(QStringLiteral("Credit")))->text(), QStringLiteral("12.50"));
        // On an insert-only register both clicks change nothing, and the single customer remains.
        page.modifyClick();
        page.deleteClick();
        QCOMPARE(scalar(QStringLiteral("select count(*) from Customer")).toInt(), 1);
    }

    // A register with a write of its own: a refusal names its field, a failure shows the
    // register's own text, caption and icon and keeps the entry; kept fields survive a reset;
    // the print of an empty list still previews.
    void registerOwnWriteAndTexts()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        auto* day = new QDateEdit(QDate(2026, 5, 1));
        RegisterSpec spec;
        spec.table = {QStringLiteral("Customer"), QString()};
        spec.insertOnly = true;
        // The locked buttons are shown, so Delete is visible but disabled, while Modify, with an
        // empty caption, stays hidden.
        spec.showLockedButtons = true;
        spec.captions.add = QStringLiteral("纪录");
        spec.captions.modify = QString();
        spec.captions.reset = QStringLiteral("取消");
        // Escape in a field resets the form, as checked after the successful add.
        spec.escResets = true;
        // Day uses the date editor made above and differs from Name in its trailing flags; the
        // checks below show Day keeping its date across both resets while Name clears.
        spec.fields = {{QStringLiteral("Name"), QStringLiteral("名称"), FieldKind::Text, {}, {}, {}, nullptr, true, QStringLiteral("客户")},
                       {QStringLiteral("Day"), QStringLiteral("日期"), FieldKind::Auto, {}, {}, {}, day, false, QStringLiteral("客户"), true}};
        spec.listColumns = {{QStringLiteral("Name"), QStringLiteral("名称"), 100}};
        // Text, caption and kind are checked against the last recorded message after the "坏"
        // failure.
        spec.texts.writeFailed = {QStringLiteral("写入失败"), QStringLiteral("提示"), Msg::Kind::Error};
        // Shown when reload fails, as the query on a missing table shows.
        spec.texts.listFailed = {QStringLiteral("读取失败")};
        // Print builds its report from this definition; the title is what the printout must
        // contain.
        spec.reportDef = [] {
            Rpt::ReportDef def;
            def.title = QStringLiteral("客户清单");
            def.column(QStringLiteral("名称"), QStringLiteral("Name"), 40);
            return def;
        };
        RegisterPage page(spec);
        page.show();
        QVERIFY(!page.btnModify->isVisible());
        QVERIFY(page.btnDelete->isVisible() && !page.btnDelete->isEnabled());
        int writes = 0;
        // The writer replaces the register's own write: a refusal reports its problem, a Failed
        // result reports writeFailed and keeps the entry, and anything else counts as stored.
        page.setWriter([&writes](RegisterPage::Action, const FormBinder::Values& v, const QVariant&) {
            ++writes;
            RegisterPage::WriteOutcome out;
            if (v.value(QStringLiteral("Name")).toString() == QStringLiteral("拒"))
                out.refusal = FormBinder::Problem{QStringLiteral("Name"), QStringLiteral("不可用")};
            else if (v.value(QStringLiteral("Name")).toString() == QStringLiteral("坏"))
                out.result = RegisterResult::Failed;
            else if (!Sql::exec(DM().db(), QStringLiteral("insert into Customer (Name) values (:n)"), v.binds))
                out.result = RegisterResult::Failed;
            return out;
        });
        // The list reads from this query instead of one built from the spec.
        page.setListQuery(QStringLiteral("select Name from Customer"));
        QVERIFY(page.reload());
        auto* name = qobject_cast<QLineEdit*>(page.field(QStringLiteral("Name")));
        Msg::Recorder rec;

        name->setText(QStringLiteral("拒"));
        // Clicking the button takes the same path as addClick.
        page.btnAdd->click();
        name->setText(QStringLiteral("坏"));
        page.btnAdd->click();
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("不可用"), QStringLiteral("写入失败")}));
        QCOMPARE(rec.records.back().caption, QStringLiteral("提示"));
        QVERIFY(rec.records.back().kind == Msg::Kind::Error);
        // The failed entry stays in the field so it can be corrected.
        QCOMPARE(name->text(), QStringLiteral("坏"));
        name->setText(QStringLiteral("张三"));
        day->setDate(QDate(2026, 5, 2));
        page.btnAdd->click();
        // Three writer calls: the refusal, the failure and the stored add.
        QCOMPARE(writes, 3);
        QCOMPARE(page.list->rowCountAll(), 1);
        QVERIFY(name->text().isEmpty());
        QCOMPARE(day->date(), QDate(2026, 5, 2));

        name->setText(QStringLiteral("李"));
        QTest::keyClick(name, Qt::Key_Escape);
        QVERIFY(name->text().isEmpty());
        QCOMPARE(day->date(), QDate(2026, 5, 2));

        // A query on a missing table makes reload return false with the listFailed text.
        page.setListQuery(QStringLiteral("select Name from NoSuchTable"));
        QVERIFY(!page.reload());
        QCOMPARE(rec.last(), QStringLiteral("读取失败"));

        // An empty but valid list reloads successfully.
        page.setListQuery(QStringLiteral("select Name from Customer where 1=0"));
        QVERIFY(page.reload());
        // The click runs inside printed, and its output comes back as text to search: the title is
        // there, the earlier customer is not.
        const QString pdf = printed([&] { page.btnPrint->click(); });
        QVERIFY2(pdf.contains(QStringLiteral("客户清单")), qPrintable(pdf));
        QVERIFY(!pdf.contains(QStringLiteral("张三")));
    }

    // Typing searches, Enter goes into the list, Enter there takes the drug; the taken drug
    // stays when the cursor moves and is forgotten on reset.
    void drugPickerTakes_data() { addEngineRows(); }
    void drugPickerTakes()
    {
        QVERIFY(connectFresh(currentEngine()));
        // isChecked marks approved drugs; 安宫 is unapproved.
        QVERIFY(exec(QStringLiteral("insert into DrugInfo (DrugName, py_code, IsHerbal, isChecked) values ('阿莫西林', 'AMXL', 0, 1)")));
        QVERIFY(exec(QStringLiteral("insert into DrugInfo (DrugName, py_code, IsHerbal, isChecked) values ('阿司匹林', 'ASPL', 0, 1)")));
        QVERIFY(exec(QStringLiteral("insert into DrugInfo (DrugName, py_code, IsHerbal, isChecked) values ('安宫', 'AG', 0, 0)")));
        const QVariant aspirin = scalar(QStringLiteral("select Drug_ID from DrugInfo where py_code = 'ASPL'"));
        DrugPicker picker;
        picker.setEmptyMessage(QStringLiteral("药品字典中无该项药,请先添加!"));
        QSignalSpy taken(&picker, &DrugPicker::drugTaken);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.activateWindow();
        picker.search->setFocus();
        QTest::keyClicks(picker.search, QStringLiteral("as"));
        QCOMPARE(picker.list->rowCountAll(), 1); // unapproved drugs are not offered
        // Return in the search moves into the list; Return in the list takes the current drug and
        // emits drugTaken once.
        QTest::keyClick(picker.search, Qt::Key_Return);
        QVERIFY(picker.list->hasFocus());
        QTest::keyClick(picker.list, Qt::Key_Return);
        QCOMPARE(taken.count(), 1);
        QCOMPARE(picker.takenDrug().toInt(), aspirin.toInt());
        QCOMPARE(picker.takenRow().value(QStringLiteral("DrugName")).toString(), QStringLiteral("阿司匹林"));

        picker.search->setFocus();
        // The search text is now "a", which matches AMXL, ASPL and AG; only two rows show, because
        // 安宫 is unapproved.
        QTest::keyClick(picker.search, Qt::Key_Backspace);
        QCOMPARE(picker.list->rowCountAll(), 2);
        picker.list->selectRowIndex(0);
        QCOMPARE(picker.takenDrug().toInt(), aspirin.toInt()); // moving the cursor takes nothing

        Msg::Recorder rec;
        // "azz" matches nothing, so the list is empty.
        QTest::keyClicks(picker.search, QStringLiteral("zz"));
        QVERIFY(picker.list->isEmpty());
        // With no row to take, Return in the list shows the empty message and sends focus back to
        // the search; the earlier drug stays taken.
        QTest::keyClick(picker.search, Qt::Key_Down);
        QTest::keyClick(picker.list, Qt::Key_Return);
        QCOMPARE(rec.last(), QStringLiteral("药品字典中无该项药,请先添加!"));
        QVERIFY(picker.search->hasFocus());
        QCOMPARE(taken.count(), 1);

        // A reset forgets the taken drug and clears the search text.
        picker.reset();
        QVERIFY(!picker.hasTaken());
        QVERIFY(picker.search->text().isEmpty());
    }

    // The picker streams the shared search: the same rows in the same order as the search
    // itself, across pages, and the drug taken far down the list is the one shown there.
    void drugPickerStreamsTheSearch_data()
    {
        // The engine travels as an int and is cast back in the test.
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("key");
        for (Engine e : engines()) {
            const QString n = engineName(e);
            QTest::newRow(qPrintable(n + QStringLiteral(" empty field"))) << static_cast<int>(e) << QString();
            QTest::newRow(qPrintable(n + QStringLiteral(" one letter"))) << static_cast<int>(e) << QStringLiteral("y");
            QTest::newRow(qPrintable(n + QStringLiteral(" drug number"))) << static_cast<int>(e) << QStringLiteral("14");
        }
    }
    void drugPickerStreamsTheSearch()
    {
        QFETCH(int, engine);
        QFETCH(QString, key);
        QVERIFY(connectFresh(static_cast<Engine>(engine)));
        {
            // All 700 inserts share one transaction, committed at the end of the block.
            Transaction tx(DM().db());
            QVERIFY(tx.begin());
            // Codes out of number order, a few shared (the order keeps ties together); every
            // seventh drug herbal or unapproved.
            for (int i = 1; i <= 700; ++i) {
                // For example, i=1 gives YP389, i=2 gives YP278 (778 mod 500) and i=3 gives ZX167.
                // i=3 is herbal, since 3 mod 7 is 3, and i=5 is unapproved.
                const QString code = (i % 3 ? QStringLiteral("YP") : QStringLiteral("ZX")) + QString::number((i * 389) % 500);
                QVERIFY(Sql::exec(DM().db(),
                                  QStringLiteral("insert into DrugInfo (Drug_ID, DrugName, py_code, IsHerbal, isChecked) "
                                                 "values (:id, :name, :py, :herbal, :checked)"),
                                  {{QStringLiteral(":id"), i}, {QStringLiteral(":name"), QStringLiteral("药品%1").arg(i)},
                                   {QStringLiteral(":py"), code}, {QStringLiteral(":herbal"), i % 7 == 3 ? 1 : 0},
                                   {QStringLiteral(":checked"), i % 7 == 5 ? 0 : 1}}));
            }
            QVERIFY(tx.commit());
        }
        QSqlQuery q(DM().db());
        // The shared search's own rows and order are the standard the picker must match.
        QVERIFY(OpenDrugSearch(q, key));
        QList<int> expected;
        QStringList codes;
        while (q.next()) {
            expected << q.value(QStringLiteral("Drug_ID")).toInt();
            codes << q.value(QStringLiteral("py_code")).toString();
        }
        // Releases this cursor before the picker opens its own on the same connection.
        q.finish();
        QVERIFY(!expected.isEmpty());

        Msg::Recorder rec;
        DrugPicker picker;
        picker.search->setText(key);
        QVERIFY(picker.runSearch());
        // Of the 700 drugs, 100 have i mod 7 equal to 3 and 100 have it equal to 5; the other 500
        // match the count the empty key must give.
        if (key.isEmpty())
            QCOMPARE(expected.size(), 500);
        QCOMPARE(picker.list->rowCountAll(), expected.size());
        QStringList listed;
        // The codes must come out in exactly the search's order.
        for (int r = 0; r < expected.size(); ++r)
            listed << picker.list->valueAt(r, QStringLiteral("py_code")).toString();
        QCOMPARE(listed, codes);
        // Ties may come in either order; each listed row is one of the search's rows.
        QSet<int> seen;
        for (int r = 0; r < expected.size(); ++r)
            seen.insert(picker.list->valueAt(r, QStringLiteral("Drug_ID")).toInt());
        QCOMPARE(seen, QSet<int>(expected.begin(), expected.end()));

        // Selecting the last row reaches past the first page, and take must return that row's drug
        // and code.
        const int far = static_cast<int>(expected.size()) - 1;
        picker.list->selectRowIndex(far);
        QVERIFY(picker.take());
        QCOMPARE(picker.takenDrug().toInt(), picker.list->valueAt(far, QStringLiteral("Drug_ID")).toInt());
        QCOMPARE(picker.takenRow().value(QStringLiteral("py_code")).toString(), codes.last());
        // Nothing is reported anywhere in the search, listing or take.
        QVERIFY(rec.records.empty());
    }
};

// Builds the application and runs every private slot as a test; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestUiBlocks)
#include "test_uiblocks.moc"
