// The shared list, search, picker, chain and lookup-list pieces, on a fresh database.
#include "DataModule.h"
#include "Msg.h"
#include "TestSupport.h"
#include "EnterChain.h"
#include "LookupListPage.h"
#include "NameCombo.h"
#include "NamePicker.h"
#include "OperatorCombo.h"
#include "QueryList.h"
#include "ReadableTexts.h"
#include "ScreenBase.h"
#include "SearchEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyleOptionComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using namespace TestSupport;

namespace {

const LookupListSpec unitSpec{QStringLiteral("DrugUnit"), QStringLiteral("Unit_ID"), QStringLiteral("Name"),
                              QStringLiteral("药品单位"), QStringLiteral("单位"), QStringLiteral("请填写药品单位!"),
                              QStringLiteral("该单位已经存在,请检查!"), QStringLiteral("是否真的删除该种类？")};

LookupListSpec subTypeSpec()
{
    LookupListSpec s{QStringLiteral("DrugType1"), QStringLiteral("Type_ID"), QStringLiteral("Name"),
                     QStringLiteral("子分类"), QStringLiteral("药品类别"), QStringLiteral("请填写药品分种类!"),
                     QStringLiteral("该分种类已经存在,请检查!"), QStringLiteral("是否真的删除该分类型？")};
    s.parentColumn = QStringLiteral("Parent");
    return s;
}

QStringList column(QueryList& list, const QString& field)
{
    QStringList out;
    for (int r = 0; r < list.rowCountAll(); ++r)
        out << list.valueAt(r, field).toString();
    return out;
}

} // namespace

class TestWidgets : public QObject {
    Q_OBJECT

private slots:
    void listFormatsSortStateAndBinding_data() { addEngineRows(); }
    void listFormatsSortStateAndBinding()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(exec(QStringLiteral("insert into SupplyerInfo (Name, py_code, Pay, C_ManShangGang, C_ManWeiTuo, FR_BookVTime) "
                                    "values ('乙方', 'YF', 12.5, 1, 0, '2003-05-24 00:00:00')")));
        QVERIFY(exec(QStringLiteral("insert into SupplyerInfo (Name, py_code, Pay, C_ManShangGang, C_ManWeiTuo) "
                                    "values ('甲方', 'yx', 3, 0, 1)")));
        QVERIFY(exec(QStringLiteral("insert into SupplyerInfo (Name, py_code, Pay) values ('O''Neil', 'O''N', 7)")));

        QueryList list;
        list.setColumns({{QStringLiteral("Name"), QStringLiteral("名称"), 100},
                         {QStringLiteral("Pay"), QStringLiteral("应付"), 60, ColFmt::Money},
                         {QStringLiteral("C_ManShangGang"), QStringLiteral("上岗证"), 40, ColFmt::Tick},
                         {QStringLiteral("C_ManWeiTuo"), QStringLiteral("委托书"), 40, ColFmt::YesNo},
                         {QStringLiteral("FR_BookVTime"), QStringLiteral("有效期"), 80, ColFmt::Date}});
        const QString base = QStringLiteral("select * from SupplyerInfo where ") + DM().dialect().ciLike(QStringLiteral("py_code"), QStringLiteral(":py"));

        // Letter case is ignored; the default order holds until a title is clicked.
        QVERIFY(list.setQuery(base, {{QStringLiteral(":py"), QStringLiteral("Y%")}}, QStringLiteral("py_code")));
        QCOMPARE(column(list, QStringLiteral("Name")), QStringList({QStringLiteral("乙方"), QStringLiteral("甲方")}));
        QCOMPARE(list.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("应付"));
        QCOMPARE(list.model()->index(0, 1).data().toString(), QStringLiteral("12.50"));
        QCOMPARE(list.model()->index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(list.model()->index(1, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(list.model()->index(0, 3).data().toString(), QStringLiteral("否"));
        QCOMPARE(list.model()->index(1, 3).data().toString(), QStringLiteral("是"));
        QCOMPARE(list.model()->index(0, 4).data().toString(), QStringLiteral("2003-05-24"));
        QCOMPARE(list.model()->index(1, 4).data().toString(), QString());

        // Title clicks: ascending first, then alternating; another title starts ascending.
        QHeaderView* h = list.horizontalHeader();
        emit h->sectionClicked(1);
        QCOMPARE(list.sortColumn(), 1);
        QCOMPARE(list.sortDirection(), Qt::AscendingOrder);
        QCOMPARE(column(list, QStringLiteral("Name")), QStringList({QStringLiteral("甲方"), QStringLiteral("乙方")}));
        emit h->sectionClicked(1);
        QCOMPARE(list.sortDirection(), Qt::DescendingOrder);
        QCOMPARE(column(list, QStringLiteral("Name")), QStringList({QStringLiteral("乙方"), QStringLiteral("甲方")}));
        // A new search keeps the sort the user chose.
        QVERIFY(list.setQuery(base, {{QStringLiteral(":py"), QStringLiteral("%")}}, QStringLiteral("py_code")));
        QCOMPARE(list.orderClause(), QStringLiteral("Pay desc"));
        QCOMPARE(column(list, QStringLiteral("Pay")), QStringList({QStringLiteral("12.5"), QStringLiteral("7"), QStringLiteral("3")}));
        emit h->sectionClicked(0);
        QCOMPARE(list.sortColumn(), 0);
        QCOMPARE(list.sortDirection(), Qt::AscendingOrder);

        // A quote in the search text is searched for, not pasted into the statement.
        Msg::Recorder rec;
        QVERIFY(list.setQuery(base, {{QStringLiteral(":py"), QStringLiteral("o'%")}}));
        QCOMPARE(column(list, QStringLiteral("Name")), QStringList({QStringLiteral("O'Neil")}));
        QVERIFY(rec.records.empty());

        QVERIFY(list.locate(QStringLiteral("name"), QStringLiteral("O'Neil")));
        QCOMPARE(list.value(QStringLiteral("PAY")).toDouble(), 7.0);

        // First rows of a long list (engines that send whole results): the rest on demand,
        // in the same order and with the sort kept.
        list.setFirstRows(2);
        QVERIFY(list.setQuery(base, {{QStringLiteral(":py"), QStringLiteral("%")}}));
        QCOMPARE(list.partial(), DM().dialect().isPostgres());
        QCOMPARE(list.model()->rowCount(), DM().dialect().isPostgres() ? 2 : 3);
        QVERIFY(list.locate(QStringLiteral("Name"), QStringLiteral("甲方"))); // the third row
        QVERIFY(!list.partial());
        QCOMPARE(list.currentRowIndex(), 2);
        QCOMPARE(column(list, QStringLiteral("Name")), QStringList({QStringLiteral("O'Neil"), QStringLiteral("乙方"), QStringLiteral("甲方")}));
        list.setFirstRows(0);
        // Small pages on both engines (a list searched on every keystroke): the same rows in
        // the same order as the list scrolls.
        list.setPageRows(1);
        QVERIFY(list.setQuery(base, {{QStringLiteral(":py"), QStringLiteral("%")}}));
        QCOMPARE(list.model()->rowCount(), 1);
        QCOMPARE(column(list, QStringLiteral("Name")), QStringList({QStringLiteral("O'Neil"), QStringLiteral("乙方"), QStringLiteral("甲方")}));
        list.setPageRows(0);

        // Another statement on the same list with its fields in another order: the columns
        // follow the fields by name.
        QVERIFY(list.setQuery(QStringLiteral("select Pay, FR_BookVTime, C_ManWeiTuo, C_ManShangGang, Name from SupplyerInfo where Pay = 12.5")));
        QCOMPARE(list.model()->index(0, 0).data().toString(), QStringLiteral("乙方"));
        QCOMPARE(list.model()->index(0, 1).data().toString(), QStringLiteral("12.50"));
        QCOMPARE(list.model()->index(0, 4).data().toString(), QStringLiteral("2003-05-24"));

        // A failing statement is reported and leaves the list empty.
        QVERIFY(!list.setQuery(QStringLiteral("select * from NoSuchTable")));
        QCOMPARE(rec.last(), QString::fromUtf8(DbErrorText));
        QVERIFY(list.isEmpty());
    }

    void searchFieldAndListKeys_data() { addEngineRows(); }
    void searchFieldAndListKeys()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(exec(QStringLiteral("insert into DrugUnit (Name) values ('盒')")));
        QWidget w;
        auto* lay = new QVBoxLayout(&w);
        auto* edt = new SearchEdit(&w);
        auto* list = new QueryList(&w);
        lay->addWidget(edt);
        lay->addWidget(list);
        edt->setList(list);
        list->setSearchField(edt);
        list->setColumns({{QStringLiteral("Name"), QStringLiteral("单位"), 80}});
        QVERIFY(list->setQuery(QStringLiteral("select * from DrugUnit")));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        edt->setFocus();
        QSignalSpy searches(edt, &SearchEdit::searchRequested);
        QSignalSpy chosen(list, &QueryList::rowChosen);

        QTest::keyClicks(edt, QStringLiteral("a1"));
        QCOMPARE(searches.count(), 2);
        QCOMPARE(searches.last().at(0).toString(), QStringLiteral("a1"));
        QTest::keyClick(edt, Qt::Key_Return);
        QCOMPARE(searches.count(), 2); // Enter is not an editing key
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.last().at(0).toInt(), 0);
        QCOMPARE(chosen.last().at(1).toBool(), true);
        // An editing key in the list goes back to the field and is typed there.
        QTest::keyClick(list, Qt::Key_B);
        QVERIFY(edt->hasFocus());
        QCOMPARE(edt->text(), QStringLiteral("a1b"));
        QCOMPARE(searches.last().at(0).toString(), QStringLiteral("a1b"));
        // Enter in an empty field stays there.
        edt->clear();
        QTest::keyClick(edt, Qt::Key_Return);
        QVERIFY(edt->hasFocus());
    }

    void enterChain()
    {
        QWidget w;
        auto* lay = new QVBoxLayout(&w);
        auto* a = new QLineEdit(&w);
        auto* b = new QLineEdit(&w);
        auto* c = new QComboBox(&w);
        auto* d = new QLineEdit(&w);
        auto* btn = new QPushButton(QStringLiteral("添加"), &w);
        for (QWidget* x : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c), static_cast<QWidget*>(d),
                           static_cast<QWidget*>(btn)})
            lay->addWidget(x);
        EnterChain* chain = InstallEnterChain({a, b, c, btn});
        chain->stop(d);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        b->setEnabled(false);
        a->setFocus();
        QTest::keyClick(a, Qt::Key_Return);
        QVERIFY(c->hasFocus()); // the disabled field is skipped
        QTest::keyClick(c, Qt::Key_Enter);
        QVERIFY(btn->hasFocus());
        QSignalSpy clicked(btn, &QPushButton::clicked);
        QCOMPARE(clicked.count(), 0); // reaching a button only focuses it
        d->setFocus();
        QTest::keyClick(d, Qt::Key_Return);
        QVERIFY(d->hasFocus());
        chain->link(a, [d]() { return d; });
        a->setFocus();
        QTest::keyClick(a, Qt::Key_Return);
        QVERIFY(d->hasFocus());
        // The button ending the chain is pressed by Enter (not a default button), once.
        btn->setFocus();
        QTest::keyClick(btn, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        btn->setEnabled(false);
        QTest::keyClick(btn, Qt::Key_Enter);
        QCOMPARE(clicked.count(), 1);
    }

    // Name, Enter, Enter stores the row: the chain ends on 添加 and presses it.
    void lookupPageEnterStores_data() { addEngineRows(); }
    void lookupPageEnterStores()
    {
        QVERIFY(connectFresh(currentEngine()));
        LookupListPage page(unitSpec);
        QVERIFY(page.reload());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.activateWindow();
        page.edtName->setFocus();
        page.edtName->setText(QStringLiteral("盒"));
        QTest::keyClick(page.edtName, Qt::Key_Return);
        QVERIFY(page.btnAdd->hasFocus());
        QTest::keyClick(page.btnAdd, Qt::Key_Return);
        QCOMPARE(scalar(QStringLiteral("select count(*) from DrugUnit where Name = '盒'")).toInt(), 1);
        QCOMPARE(page.list->rowCountAll(), 1);
    }

    // formShow runs once per showing, whether the shell or a caller shows the screen, and
    // a page the shell asks for wins over the first page formShow turns to.
    void screenBaseFormShow()
    {
        struct Screen : ScreenBase {
            int shows = 0;
            int pageSeen = -1;
            QTabWidget* tabs = new QTabWidget(this);
            Screen()
            {
                tabs->setObjectName(QStringLiteral("PageControl1"));
                tabs->addTab(new QWidget, QStringLiteral("一"));
                tabs->addTab(new QWidget, QStringLiteral("二"));
            }
            void formShow() override
            {
                ++shows;
                tabs->setCurrentIndex(0);
                pageSeen = tabs->currentIndex();
            }
        } s;
        s.show();
        QCOMPARE(s.shows, 1);
        s.hide();
        ScreenBase::showEmbedded(&s, 1);
        QCOMPARE(s.shows, 2);
        QCOMPARE(s.tabs->currentIndex(), 1);
        ScreenBase::showEmbedded(&s, -1); // already shown: still brought up to date
        QCOMPARE(s.shows, 3);
        QCOMPARE(s.tabs->currentIndex(), 0);
        QWidget plain;
        ScreenBase::showEmbedded(&plain);
        QVERIFY(plain.isVisible());
    }

    void lookupListRules_data() { addEngineRows(); }
    void lookupListRules()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        QVariant key;
        QCOMPARE(LookupListAdd(db, unitSpec, QStringLiteral("盒  "), QVariant(), &key), LookupResult::Ok);
        QVERIFY(key.isValid());
        QCOMPARE(scalar(QStringLiteral("select Name from DrugUnit where Unit_ID = %1").arg(key.toInt())).toString(), QStringLiteral("盒"));
        QCOMPARE(LookupListAdd(db, unitSpec, QStringLiteral("盒")), LookupResult::Duplicate);
        QCOMPARE(LookupListAdd(db, unitSpec, QStringLiteral("  ")), LookupResult::Empty);
        QCOMPARE(LookupListAdd(db, unitSpec, QStringLiteral("瓶")), LookupResult::Ok);
        QCOMPARE(LookupListModify(db, unitSpec, key, QStringLiteral("瓶")), LookupResult::Duplicate);
        QCOMPARE(LookupListModify(db, unitSpec, key, QStringLiteral("盒")), LookupResult::Ok); // its own name
        QCOMPARE(LookupListModify(db, unitSpec, key, QStringLiteral("支")), LookupResult::Ok);
        QCOMPARE(LookupListModify(db, unitSpec, QVariant(9999), QStringLiteral("片")), LookupResult::Failed);
        QCOMPARE(LookupListDelete(db, unitSpec, key), LookupResult::Ok);
        QCOMPARE(LookupListDelete(db, unitSpec, key), LookupResult::Failed);
        QCOMPARE(scalar(QStringLiteral("select count(*) from DrugUnit")).toInt(), 1);

        // Sub-type names are unique under one type only.
        const LookupListSpec sub = subTypeSpec();
        QVariant s1;
        QCOMPARE(LookupListAdd(db, sub, QStringLiteral("口服"), 1, &s1), LookupResult::Ok);
        QCOMPARE(LookupListAdd(db, sub, QStringLiteral("口服"), 1), LookupResult::Duplicate);
        QCOMPARE(LookupListAdd(db, sub, QStringLiteral("口服"), 2), LookupResult::Ok);
        QCOMPARE(LookupListAdd(db, sub, QStringLiteral("外用"), 1), LookupResult::Ok);
        QCOMPARE(LookupListModify(db, sub, s1, QStringLiteral("外用")), LookupResult::Duplicate);
        QCOMPARE(scalar(QStringLiteral("select Parent from DrugType1 where Type_ID = %1").arg(s1.toInt())).toInt(), 1);
    }

    void lookupPageFlow_data() { addEngineRows(); }
    void lookupPageFlow()
    {
        QVERIFY(connectFresh(currentEngine()));
        LookupListPage page(unitSpec);
        QVERIFY(page.reload());
        Msg::Recorder rec;
        page.addClick();
        QCOMPARE(rec.last(), QStringLiteral("请填写药品单位!"));
        page.edtName->setText(QStringLiteral("盒"));
        page.addClick();
        QCOMPARE(page.edtName->text(), QString());
        QCOMPARE(page.list->rowCountAll(), 1);
        page.edtName->setText(QStringLiteral("盒"));
        page.addClick();
        QCOMPARE(rec.last(), QStringLiteral("该单位已经存在,请检查!"));
        // Modify and delete act on the row the user chose, not on the cursor.
        QVERIFY(!page.btnModify->isEnabled());
        page.edtName->setText(QStringLiteral("瓶"));
        page.addClick();
        emit page.list->rowChosen(0, false);
        QCOMPARE(page.edtName->text(), QStringLiteral("盒"));
        QVERIFY(page.btnModify->isEnabled());
        page.list->selectRowIndex(1);
        page.edtName->setText(QStringLiteral("支"));
        page.modifyClick();
        QCOMPARE(scalar(QStringLiteral("select count(*) from DrugUnit where Name = '支'")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from DrugUnit where Name = '瓶'")).toInt(), 1);
        QCOMPARE(page.list->value(QStringLiteral("Name")).toString(), QStringLiteral("支"));
        QVERIFY(!page.btnDelete->isEnabled());
        emit page.list->rowChosen(0, false);
        page.setDeleteCheck([](const QVariant&, const QString& name) {
            return name == QStringLiteral("支") ? QStringLiteral("在用") : QString();
        });
        rec.answer(QMessageBox::Ok);
        page.deleteClick();
        QCOMPARE(rec.last(), QStringLiteral("在用"));
        QCOMPARE(page.list->rowCountAll(), 2);
        rec.answer(QMessageBox::Cancel);
        emit page.list->rowChosen(1, false);
        page.deleteClick();
        QCOMPARE(page.list->rowCountAll(), 2);
        rec.answer(QMessageBox::Ok);
        page.deleteClick();
        QCOMPARE(page.list->rowCountAll(), 1);
        QCOMPARE(rec.records.back().text, QStringLiteral("是否真的删除该种类？"));
    }

    void pickersCarryKeys_data() { addEngineRows(); }
    void pickersCarryKeys()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(exec(QStringLiteral("insert into ManufactureInfo (Manu_Name, py_code) values ('华北制药  ', 'HBZY')")));
        QVERIFY(exec(QStringLiteral("insert into ManufactureInfo (Manu_Name, py_code) values ('哈药', 'HY')")));
        QVERIFY(exec(QStringLiteral("insert into ManufactureInfo (Manu_Name, py_code) values ('北京制药', 'BJZY')")));
        const int hb = scalar(QStringLiteral("select manu_ID from ManufactureInfo where py_code = 'HBZY'")).toInt();

        NameCombo combo;
        QVERIFY(combo.loadManufacturers());
        QCOMPARE(combo.count(), 3);
        QVERIFY(!combo.key().isValid());
        QVERIFY(combo.setKey(hb));
        QCOMPARE(combo.name(), QStringLiteral("华北制药"));
        QVERIFY(combo.selectName(QStringLiteral("哈药")));
        QVERIFY(combo.key().toInt() != hb);

        QWidget w;
        auto* lay = new QVBoxLayout(&w);
        auto* picker = new NamePicker(NamePicker::manufacturers(), &w);
        auto* next = new QLineEdit(&w);
        lay->addWidget(picker);
        lay->addWidget(next);
        lay->addStretch();
        w.resize(300, 300);
        picker->setNextAfterPick(next);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        picker->setFocus();
        QSignalSpy picked(picker, &NamePicker::picked);
        QTest::keyClicks(picker, QStringLiteral("h"));
        QVERIFY(picker->popupVisible());
        QCOMPARE(picker->popupList()->count(), 2);
        QTest::keyClick(picker, Qt::Key_Return);
        QVERIFY(picker->popupList()->hasFocus());
        QTest::keyClick(picker->popupList(), Qt::Key_Return);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picker->text(), QStringLiteral("华北制药"));
        QCOMPARE(picker->key().toInt(), hb);
        QVERIFY(!picker->popupVisible());
        QVERIFY(next->hasFocus());
        // Typing again forgets the picked key; an empty field hides the list.
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Backspace);
        QVERIFY(!picker->key().isValid());
        picker->clear();
        QTest::keyClick(picker, Qt::Key_Backspace);
        QVERIFY(!picker->popupVisible());
    }

    void operatorComboCarriesNumbers_data() { addEngineRows(); }
    void operatorComboCarriesNumbers()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(addOperator(QStringLiteral("007"), QStringLiteral("张三")));
        QVERIFY(addOperator(QStringLiteral("002"), QStringLiteral("李四"), QStringLiteral("否")));
        OperatorCombo combo;
        QVERIFY(combo.load(QString(), {}, QStringLiteral("全部")));
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.currentOperId(), QString());
        QVERIFY(combo.setCurrentOperId(QStringLiteral("007")));
        QCOMPARE(combo.currentText(), QStringLiteral("张三"));
        QCOMPARE(combo.currentOperator().Oper_ID, QStringLiteral("007"));
        QVERIFY(combo.load(QStringLiteral("select Oper_ID, OperName from OperInfo where IsActive = :a"), {{QStringLiteral(":a"), QStringLiteral("是")}}));
        QCOMPARE(combo.count(), 1);
        QCOMPARE(combo.currentOperId(), QStringLiteral("007")); // the choice survives a reload
    }

    // A long list does not keep the database file locked: another workstation can write
    // while the list is shown, once the list has been idle for a moment.
    void longListReleasesFile()
    {
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        QVERIFY(DM().connect(p));
        QVERIFY(exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                                    "INSERT INTO DrugUnit (Name) SELECT 'u' || i FROM n")));
        QueryList list;
        list.setColumns({ListColumn{QStringLiteral("Name"), QStringLiteral("单位"), 80}});
        QVERIFY(list.setQuery(QStringLiteral("select Name from DrugUnit"), {}, QStringLiteral("Name")));
        QVERIFY(list.model()->canFetchMore(QModelIndex())); // streamed: the first page only
        QTRY_COMPARE(WriteFromOtherConnection(p), QString());
        QCOMPARE(list.rowCountAll(), 3000);
        QCOMPARE(WriteFromOtherConnection(p), QString());
        DM().disconnect();
    }

    // A read-only field too narrow for what the program put in shows its start, and the whole
    // text as its tip; a field the user types into keeps its cursor where typing left it.
    void readOnlyFieldsShowTheirStart()
    {
        Ui::InstallReadableTexts();
        QWidget w;
        auto* lay = new QVBoxLayout(&w);
        auto* shown = new QLineEdit;
        shown->setReadOnly(true);
        auto* typed = new QLineEdit;
        auto* ownTip = new QLineEdit;
        ownTip->setReadOnly(true);
        ownTip->setToolTip(QStringLiteral("文件的完整路径"));
        for (QLineEdit* e : {shown, typed, ownTip}) {
            e->setFixedWidth(80);
            lay->addWidget(e);
        }
        const QString name = QStringLiteral("复方甘草酸苷注射液（进口分装）");
        shown->setText(name); // before the window shows, as screens fill fields on showing
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(shown->cursorPosition(), 0);
        shown->setText(name + QStringLiteral("注"));
        QCOMPARE(shown->cursorPosition(), 0);
        // The same text again (the same drug taken twice): QLineEdit moves the cursor to the
        // end without a change of text.
        shown->setText(name + QStringLiteral("注"));
        QCOMPARE(shown->cursorPosition(), 0);
        // A field the user types into, filled while the user is elsewhere (a row taken), shows
        // its start too, also when filled again with the same text.
        typed->setText(name);
        QCOMPARE(typed->cursorPosition(), 0);
        typed->setText(name);
        QCOMPARE(typed->cursorPosition(), 0);
        // Focus given by the program: typing goes on at the end.
        typed->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(typed->hasFocus());
        QCOMPARE(typed->cursorPosition(), int(name.size()));
        QTest::keyClicks(typed, QStringLiteral("x"));
        QCOMPARE(typed->text(), name + QStringLiteral("x"));
        // While the user is in it, a fill leaves the cursor where QLineEdit puts it.
        typed->setText(name);
        QCOMPARE(typed->cursorPosition(), int(name.size()));
        typed->clearFocus();

        auto tipOf = [](QLineEdit* e) {
            QToolTip::hideText();
            for (int i = 0; i < 50 && QToolTip::isVisible(); ++i)
                QTest::qWait(20);
            QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(e, &tip);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QTRY_COMPARE(tipOf(shown), name + QStringLiteral("注"));
        shown->setText(QStringLiteral("当归"));
        QCOMPARE(tipOf(shown), QString()); // shown whole: no tip
        ownTip->setText(name);
        QTRY_COMPARE(tipOf(ownTip), QStringLiteral("文件的完整路径"));
        QToolTip::hideText();
    }

    // A list never cuts a figure; the width it has to spare goes to cut texts, names first;
    // the widths the screen gave stay its own.
    void listColumnsKeepFiguresWhole()
    {
        Ui::InstallReadableTexts();
        QTableView list;
        QStandardItemModel model(2, 4);
        model.setHorizontalHeaderLabels({QStringLiteral("规格"), QStringLiteral("药品名称"), QStringLiteral("库存量"), QStringLiteral("单位")});
        const QStringList row0{QStringLiteral("0.2285g(7:1)*12片"), QStringLiteral("复方甘草酸苷注射液（进口分装）"), QStringLiteral("1000.00"),
                               QStringLiteral("克")};
        const QStringList row1{QStringLiteral("片"), QStringLiteral("当归"), QStringLiteral("12.50"), QStringLiteral("克")};
        for (int c = 0; c < 4; ++c) {
            model.setItem(0, c, new QStandardItem(row0[c]));
            model.setItem(1, c, new QStandardItem(row1[c]));
        }
        list.setModel(&model);
        auto need = [&](int row, int column) { return Ui::cellWidthNeeded(&list, model.index(row, column)); };
        // The unit as wide as it needs: it has no width to give.
        const int unit = std::max(ColumnTitleWidth(list.horizontalHeader(), QStringLiteral("单位")), need(0, 3));
        for (int c = 0; c < 3; ++c)
            list.setColumnWidth(c, 40);
        list.setColumnWidth(3, unit);
        auto widths = [&] {
            Ui::fitColumnsNow(&list);
            return QList<int>{list.columnWidth(0), list.columnWidth(1), list.columnWidth(2), list.columnWidth(3)};
        };

        list.resize(200, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const int frame = list.width() - list.viewport()->width();
        // No width to spare: only the figure widens.
        list.resize(frame + 40 * 2 + unit + need(0, 2), 200);
        QCOMPARE(widths(), (QList<int>{40, 40, need(0, 2), unit}));
        // Enough for the name and a little: the name takes it before the 规格 column left of it.
        list.resize(frame + 40 + unit + need(0, 1) + need(0, 2) + 10, 200);
        QCOMPARE(widths(), (QList<int>{50, need(0, 1), need(0, 2), unit}));
        // Room for everything: every text whole, the name takes the rest (no empty strip of
        // titles at the right).
        list.resize(1000, 200);
        QCOMPARE(widths(), (QList<int>{need(0, 0), list.viewport()->width() - need(0, 0) - need(0, 2) - unit, need(0, 2), unit}));
        for (int c = 0; c < 3; ++c)
            QCOMPARE(Ui::declaredColumnWidth(&list, c), 40);
        // A width the screen sets is its own again; the figure still shows whole.
        list.setColumnWidth(2, 30);
        QCOMPARE(Ui::declaredColumnWidth(&list, 2), 30);
        QCOMPARE(widths().at(2), need(0, 2));
    }

    // A list shows each text on one line, elided within its column ("0.2285g(7:1…", not a
    // word-wrapped "0.…"), its whole text as the tip; a column that does not use its width (an
    // empty one down to its title) gives it to a cut text beside it.
    void listsElideTextsOnOneLine()
    {
        Ui::InstallReadableTexts();
        QTableView list;
        QStandardItemModel model(1, 3);
        model.setHorizontalHeaderLabels({QStringLiteral("规格"), QStringLiteral("商品名"), QStringLiteral("库存量")});
        const QString spec = QStringLiteral("0.2285g(7:1)*12片");
        model.setItem(0, 0, new QStandardItem(spec));
        model.setItem(0, 2, new QStandardItem(QStringLiteral("1000.00")));
        list.setModel(&model);
        const int specNeed = Ui::cellWidthNeeded(&list, model.index(0, 0));
        const int emptyTitle = ColumnTitleWidth(list.horizontalHeader(), QStringLiteral("商品名"));
        const int figure = std::max(ColumnTitleWidth(list.horizontalHeader(), QStringLiteral("库存量")),
                                    Ui::cellWidthNeeded(&list, model.index(0, 2)));
        list.setColumnWidth(0, specNeed - 30);
        list.setColumnWidth(1, emptyTitle + 20);
        list.setColumnWidth(2, figure);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(!list.wordWrap());
        // Exactly as wide as the columns: no width to spare, but the empty column's.
        list.resize(list.width() - list.viewport()->width() + specNeed - 30 + emptyTitle + 20 + figure, 200);
        Ui::fitColumnsNow(&list);
        QCOMPARE(list.columnWidth(1), emptyTitle);
        QCOMPARE(list.columnWidth(0), specNeed - 10);
        // Still cut: the tip holds it whole.
        const QRect cell = list.visualRect(model.index(0, 0));
        QHelpEvent tip(QEvent::ToolTip, cell.center(), list.viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(list.viewport(), &tip);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), spec);
        QToolTip::hideText();
    }

    // A choice box filled after it was laid out asks for its longest item's width, and shows it
    // whole where its window has room.
    void choiceBoxesFitTheirItems()
    {
        Ui::InstallReadableTexts();
        QWidget w;
        auto* lay = new QHBoxLayout(&w);
        auto* box = new QComboBox;
        lay->addWidget(new QLabel(QStringLiteral("管理人")));
        lay->addWidget(box);
        lay->addStretch(1);
        w.resize(600, 60);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        box->addItems({QStringLiteral("1001 王芳"), QStringLiteral("1002 欧阳晓明")});
        QTRY_VERIFY(box->width() >= box->sizeHint().width());
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
        QVERIFY2(field.width() >= box->fontMetrics().horizontalAdvance(QStringLiteral("1002 欧阳晓明")), qPrintable(QString::number(field.width())));
    }

    // Amounts past the right edge come into view: the columns before them give up width, texts
    // other than names before names, none below its title; a column the user dragged keeps its
    // width; a list that cannot show its amounts so keeps its widths.
    void listBringsItsAmountsIntoView()
    {
        Ui::InstallReadableTexts();
        QTableView list;
        QStandardItemModel model(1, 5);
        model.setHorizontalHeaderLabels({QStringLiteral("药品名称"), QStringLiteral("生产企业"), QStringLiteral("规格"),
                                         QStringLiteral("库存量"), QStringLiteral("零售价")});
        const QStringList row{QStringLiteral("复方甘草酸苷注射液（进口分装）"), QStringLiteral("日本某株式会社（中国）分装有限公司"),
                              QStringLiteral("20ml:40mg*10支"), QStringLiteral("20.00"), QStringLiteral("9.50")};
        for (int c = 0; c < 5; ++c)
            model.setItem(0, c, new QStandardItem(row[c]));
        list.setModel(&model);
        // The texts narrower than they need, the figures wider.
        const int declared[] = {120, 140, 90, 70, 70};
        for (int c = 0; c < 5; ++c)
            list.setColumnWidth(c, declared[c]);
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const int frame = list.width() - list.viewport()->width();
        auto fitAt = [&](int viewport) {
            list.resize(frame + viewport, 200);
            Ui::fitColumnsNow(&list);
            QList<int> w;
            for (int c = 0; c < 5; ++c)
                w << list.columnWidth(c);
            return w;
        };

        auto title = [&](int c) { return ColumnTitleWidth(list.horizontalHeader(), model.headerData(c, Qt::Horizontal).toString()); };
        const int figures = std::max(title(3), Ui::cellWidthNeeded(&list, model.index(0, 3)))
                            + std::max(title(4), Ui::cellWidthNeeded(&list, model.index(0, 4)));
        // Short of room: first the figures' unused width, then the maker and the
        // 规格 give, the name keeps its own.
        const int shortOf = 120 + 140 + 90 + figures - 30;
        QList<int> w = fitAt(shortOf);
        QCOMPARE(w[0], 120);
        QVERIFY(w[1] < 140 || w[2] < 90);
        QCOMPARE(w[3] + w[4], figures);
        QCOMPARE(w[0] + w[1] + w[2] + w[3] + w[4], shortOf);
        // Much shorter: the name gives too, nothing below its title.
        w = fitAt(figures + 200);
        QVERIFY(w[0] < 120);
        for (int c = 0; c < 3; ++c)
            QVERIFY(w[c] >= title(c));
        QVERIFY(w[0] + w[1] + w[2] + w[3] + w[4] <= figures + 200);
        // Too short even so: the screen's widths stay.
        QCOMPARE(fitAt(100), (QList<int>{120, 140, 90, 70, 70}));

        // The user drags the maker wider: it keeps that width; the others give instead.
        QWidget* titles = list.horizontalHeader()->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), titles->mapToGlobal(QPointF(1, 1)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(titles, &press);
        list.horizontalHeader()->resizeSection(1, 150);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), titles->mapToGlobal(QPointF(1, 1)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(titles, &release);
        w = fitAt(shortOf);
        QCOMPARE(w[1], 150);
        QCOMPARE(w[0] + w[1] + w[2] + w[3] + w[4], shortOf);
        QCOMPARE(Ui::declaredColumnWidth(&list, 1), 150);
    }

    // A message box is wide enough for its caption beside a window manager's title buttons,
    // even for a short text.
    void messageBoxShowsItsCaption()
    {
        const auto box = Msg::makeBox(Msg::Kind::Error, QStringLiteral("库存不够"), QStringLiteral("错误"), QMessageBox::Ok);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QVERIFY2(box->width() >= box->fontMetrics().horizontalAdvance(QStringLiteral("错误")) + 180, qPrintable(QString::number(box->width())));
        const QString long_ = QStringLiteral("系统设置已经更改的提示框标题");
        const auto wide = Msg::makeBox(Msg::Kind::Info, QStringLiteral("好"), long_, QMessageBox::Ok);
        wide->show();
        QVERIFY(QTest::qWaitForWindowExposed(wide.get()));
        QVERIFY(wide->width() >= wide->fontMetrics().horizontalAdvance(long_) + 180);
    }
};

QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
