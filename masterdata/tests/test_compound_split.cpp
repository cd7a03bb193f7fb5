// Compound drugs and split-unit settings: the write rules on SQLite and PostgreSQL, and the
// two dictionary pages driven through their main paths.
#include "TestSupport.h"

#include "masterdata/DrugDict.h"
#include "masterdata/DrugDictPages.h"
#include "masterdata/DrugPartData.h"
#include "masterdata/MixtureData.h"

#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace TestSupport;

namespace {

// Builds the compound's own fields from a name and pinyin code; the unit is always 付, which
// compoundPageFlow adds to DrugUnit so the page's unit box can offer it, and every other field
// keeps its default.
CompoundFields compound(const QString& name, const QString& py)
{
    CompoundFields f;
    f.DrugName = name;
    f.PY_Code = py;
    f.DrugUnit = QStringLiteral("付");
    return f;
}

// Two ordinary drugs to compose with: 1 金银花, 2 连翘.
bool seedHerbs()
{
    // Numbered by the database, so that its counter goes on from them.
    return addDrug(0, QStringLiteral("金银花"), QStringLiteral("JYH")) && addDrug(0, QStringLiteral("连翘"), QStringLiteral("LQ"))
        && scalar(QStringLiteral("select max(Drug_ID) from DrugInfo")).toInt() == 2;
}

// Makes the n-th insert into Mixture (counting from 1) and every later one fail.
bool failMixtureInsertFrom(int n)
{
    // The trigger fires before each insert, so the count is of rows already there, including rows
    // from other compounds and uncommitted rows of the same transaction; for n=3 the condition is
    // count>=2, so two inserts pass and the third is refused.
    const QString cond = QStringLiteral("(select count(*) from Mixture) >= %1").arg(n - 1);
    // PostgreSQL needs the condition inside a plpgsql trigger function that raises; SQLite takes
    // it as the trigger's WHEN clause with RAISE(ABORT). Either way the whole statement aborts
    // with the text 'injected'.
    if (DM().dialect().isPostgres())
        return exec(QStringLiteral("create function kt_fail() returns trigger as $$ begin if %1 then raise exception 'injected'; "
                                   "end if; return new; end $$ language plpgsql")
                        .arg(cond))
            && exec(QStringLiteral("create trigger kt_fail before insert on Mixture for each row execute function kt_fail()"));
    return exec(QStringLiteral("create trigger kt_fail before insert on Mixture when %1 begin select raise(abort,'injected'); end").arg(cond));
}

} // namespace

// QtTest suite: each slot opens its own fresh database, the rows from addEngineRows repeat a slot
// once per engine, and the page tests drive the shared dictionary form with a Msg::Recorder
// catching the message boxes.
class TestCompoundSplit : public QObject {
    Q_OBJECT

private slots:
    // Empty expected text means the input is accepted; the "no drug" row expects no split message
    // because the split check never sees the component name.
    void entryChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("splitMessage");
        QTest::newRow("no drug") << "" << "1" << "请输入药品!" << "";
        QTest::newRow("not a number") << "金银花" << "1a" << "请输入数字!" << "拆零数量输入有误,请输入数字!";
        QTest::newRow("zero") << "金银花" << "0" << "数量不能为零!" << "请输入大于0的数字!";
        QTest::newRow("negative") << "金银花" << "-2" << "数量不能为零!" << "请输入大于0的数字!";
        QTest::newRow("fine") << "金银花" << "2.5" << "" << "";
    }
    void entryChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QString, splitMessage);
        // CheckComponent yields nothing when the entry passes, so a missing result is compared as
        // an empty string.
        const auto p = CheckComponent(name, amount);
        QCOMPARE(p ? p->message : QString(), message);
        // The split amount follows the same idea with its own texts.
        SplitFields s{QStringLiteral("片"), QString(), QString(), amount};
        const auto sp = CheckSplit(s, 1);
        QCOMPARE(sp ? sp->message : QString(), splitMessage);
        // With drug id 0 this text wins on every row, bad amounts included, so the drug is checked
        // before the amount.
        QCOMPARE(CheckSplit(s, 0)->message, QStringLiteral("请先选择要拆零的药品！"));
        s.PartName.clear();
        // Likewise an empty part name is reported before any amount fault, even for "1a".
        QCOMPARE(CheckSplit(s, 1)->message, QStringLiteral("请填写拆零药品名称！"));
    }

    // One row per engine; currentEngine() reads the running row.
    void compoundWrites_data() { addEngineRows(); }
    void compoundWrites()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        QVERIFY(seedHerbs());
        // Each component is drug id, name, amount, unit and a trailing empty field; only the id
        // and amount are checked back below.
        const std::vector<CompoundComponent> parts{{1, QStringLiteral("金银花"), 2, QStringLiteral("克"), QString()},
                                                   {2, QStringLiteral("连翘"), 1.5, QStringLiteral("克"), QString()}};
        QVariant first, second;
        // The first compound has no components at all, which the Mixture count below shows is
        // allowed.
        QCOMPARE(CompoundAdd(db, compound(QStringLiteral("银翘散"), QStringLiteral("YQS")), {}, &first), DataResult::Ok);
        // A second compound of the same code and name gets its own components.
        QCOMPARE(CompoundAdd(db, compound(QStringLiteral("银翘散"), QStringLiteral("YQS")), parts, &second), DataResult::Ok);
        // Same name and pinyin do not count as duplicates: two rows with different ids.
        QVERIFY(first != second);
        QCOMPARE(count(QStringLiteral("select count(*) from Mixture where Herbal_ID=%1").arg(first.toInt())), 0);
        const auto stored = CompoundComponents(db, second.toInt());
        QVERIFY(stored);
        QCOMPARE(stored->size(), size_t(2));
        // Components come back in the order given: index 1 is 连翘 with 1.5.
        QCOMPARE(stored->at(1).amount, 1.5);
        // Exactly the two compounds carry IsHerbal=1; the seeded herbs do not.
        QCOMPARE(count(QStringLiteral("select count(*) from DrugInfo where IsHerbal=1 and IsRecipe=0")), 2);

        // The compound list finds compounds only, by pinyin, else Wubi.
        QSqlQuery q(db);
        // "yq" matches both 银翘散 rows; 金银花 (JYH) and 连翘 (LQ) are ordinary drugs, so rows stays at
        // 2.
        const DrugDictQuery list = CompoundListQuery(DM().dialect(), QStringLiteral("yq"), QString());
        QVERIFY(Sql::run(q, list.sql, list.binds));
        int rows = 0;
        while (q.next())
            ++rows;
        QCOMPARE(rows, 2);

        // Modify rewrites the whole set; an ordinary drug is no compound to modify.
        QCOMPARE(CompoundModify(db, second, compound(QStringLiteral("银翘丸"), QStringLiteral("YQW")), {parts[1]}), DataResult::Ok);
        // Three stored components would have been two had modify appended; it replaced them with
        // the one given.
        QCOMPARE(count(QStringLiteral("select count(*) from Mixture where Herbal_ID=%1").arg(second.toInt())), 1);
        QCOMPARE(scalar(QStringLiteral("select DrugName from DrugInfo where Drug_ID=%1").arg(second.toInt())).toString(),
                 QStringLiteral("银翘丸"));
        // Drug 1 is the ordinary 金银花, so there is no compound to modify; an empty name is refused
        // as well.
        QCOMPARE(CompoundModify(db, 1, compound(QStringLiteral("x"), QStringLiteral("X")), parts), DataResult::Failed);
        QCOMPARE(CompoundModify(db, second, compound(QString(), QStringLiteral("X")), parts), DataResult::Failed);

        // A compound named by an open line is kept with its components; else it goes with them.
        QVERIFY(addOpenLine(QStringLiteral("001"), second.toInt(), second.toInt(), 1, 10));
        QCOMPARE(CompoundDelete(db, second), DataResult::InUse);
        // The refused delete leaves the component row in place.
        QCOMPARE(count(QStringLiteral("select count(*) from Mixture where Herbal_ID=%1").arg(second.toInt())), 1);
        QVERIFY(exec(QStringLiteral("delete from SaleTemp")));
        QCOMPARE(CompoundDelete(db, second), DataResult::Ok);
        // The first compound had no components, so Mixture is empty and it is the one compound
        // left.
        QCOMPARE(count(QStringLiteral("select count(*) from Mixture")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from DrugInfo where IsHerbal=1")), 1);
    }

    void compoundAllOrNothing_data() { addEngineRows(); }
    void compoundAllOrNothing()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        QVERIFY(seedHerbs());
        // Drug 1 appears twice; the third component repeats it with amount 3.
        const std::vector<CompoundComponent> parts{{1, QString(), 1, QString(), QString()}, {2, QString(), 2, QString(), QString()}, {1, QString(), 3, QString(), QString()}};
        QVariant id;
        QCOMPARE(CompoundAdd(db, compound(QStringLiteral("甲方"), QStringLiteral("JF")), {parts[0]}, &id), DataResult::Ok);
        // 甲方 already holds one Mixture row, so 乙方's first component sees count 1 and passes, and
        // its second sees count 2 and fails midway.
        QVERIFY(failMixtureInsertFrom(3));
        QCOMPARE(CompoundAdd(db, compound(QStringLiteral("乙方"), QStringLiteral("YF")), parts, nullptr), DataResult::Failed);
        // The compound's DrugInfo row is undone along with its one component that did go in.
        QCOMPARE(count(QStringLiteral("select count(*) from DrugInfo where IsHerbal=1")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from Mixture")), 1);
        // A failed modify keeps the compound as it was.
        QCOMPARE(CompoundModify(db, id, compound(QStringLiteral("丙方"), QStringLiteral("BF")), parts), DataResult::Failed);
        QCOMPARE(scalar(QStringLiteral("select DrugName from DrugInfo where IsHerbal=1")).toString(), QStringLiteral("甲方"));
        QCOMPARE(count(QStringLiteral("select count(*) from Mixture")), 1);
    }

    void splitWrites_data() { addEngineRows(); }
    void splitWrites()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        QVERIFY(seedHerbs());
        const SplitFields f{QStringLiteral("金银花小包"), QStringLiteral("1g"), QStringLiteral("包"), QStringLiteral("10")};
        // The second add for the same drug is reported as Duplicate, not as a failure.
        QCOMPARE(SplitAdd(db, 1, f), DataResult::Ok);
        QCOMPARE(SplitAdd(db, 1, f), DataResult::Duplicate);
        // The unique key holds even past the screen's own test.
        QVERIFY(!Sql::exec(db, QStringLiteral("insert into DrugPart (Drug_ID,PartName) values (1,'x')")));
        SplitFields g = f;
        g.PartAmount = QStringLiteral("12");
        QCOMPARE(SplitModify(db, 1, g), DataResult::Ok);
        // The amount is stored as a number: "12" reads back as 12.0.
        QCOMPARE(scalar(QStringLiteral("select PartAmount from DrugPart where Drug_ID=1")).toDouble(), 12.0);
        // Drug 2 has no split setting, so there is nothing to modify.
        QCOMPARE(SplitModify(db, 2, g), DataResult::Failed);
        const auto rec = SplitOfDrug(db, 1);
        QVERIFY(rec && !rec->isEmpty());
        // Part_ID is needed to point the part sale row at this setting.
        const int partId = rec->value(QStringLiteral("Part_ID")).toInt();

        // Refused while opened stock, an open part line or a part sale depends on it.
        QVERIFY(addBatch(QStringLiteral("S1"), 1, QStringLiteral("合格"), 5));
        const QStringList uses{QStringLiteral("insert into PartStorageInfo (Stock_Index,StockAmount) values ('S1',3)"),
                               QStringLiteral("insert into SaleTemp (Storage_Index,Drug_ID,IsPart,Oper_ID) values (1,1,1,'001')"),
                               QStringLiteral("insert into PartSaleDetail (TicketNo,Part_ID) values ('t',%1)").arg(partId)};
        // Each dependency is inserted alone and all three tables are emptied after, so each one is
        // shown to block the delete by itself.
        for (const QString& use : uses) {
            QVERIFY(exec(use));
            QCOMPARE(SplitDelete(db, 1), DataResult::InUse);
            for (const char* t : {"PartStorageInfo", "SaleTemp", "PartSaleDetail"})
                QVERIFY(exec(QStringLiteral("delete from %1").arg(QLatin1String(t))));
        }
        QCOMPARE(SplitDelete(db, 1), DataResult::Ok);
        QCOMPARE(count(QStringLiteral("select count(*) from DrugPart")), 0);
        // A second delete finds no setting and fails.
        QCOMPARE(SplitDelete(db, 1), DataResult::Failed);
    }

    // Runs on SQLite only; the page logic does not vary with the engine.
    void compoundPageFlow()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(exec(QStringLiteral("insert into DrugUnit (Name) values ('付')")));
        QVERIFY(seedHerbs());
        TfrmDrugDict* f = frmDrugDict();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        // formShow loads the form's lists before the page is used.
        f->formShow();
        TDrugDictCompoundPage* p = f->compoundPage;
        f->PageControl1->setCurrentWidget(p);
        Msg::Recorder rec;

        p->edtName2->setText(QStringLiteral("银翘散"));
        // Typing the name fills the pinyin code.
        QCOMPARE(p->edtPY2->text(), QStringLiteral("YQS"));
        // A component is taken from the dictionary list by Enter and added with its amount.
        QTest::mouseClick(p->btnCompAdd, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("请输入药品!"));
        p->compPicker->search->setFocus();
        QTest::keyClicks(p->compPicker->search, QStringLiteral("jy"));
        // Enter in the search runs it; Enter in the list takes the selected drug and moves focus
        // to the amount.
        QTest::keyClick(p->compPicker->search, Qt::Key_Return);
        QTest::keyClick(p->compPicker->list, Qt::Key_Return);
        QCOMPARE(p->edtCompName->text(), QStringLiteral("金银花"));
        QVERIFY(p->edtCompAmount->hasFocus());
        p->edtCompAmount->setText(QStringLiteral("3"));
        // Enter in the amount moves focus to the add button.
        QTest::keyClick(p->edtCompAmount, Qt::Key_Return);
        QVERIFY(p->btnCompAdd->hasFocus());
        QTest::mouseClick(p->btnCompAdd, Qt::LeftButton);
        QCOMPARE(p->lstComponents->rowCount(), 1);
        // After the add the unit label is back to its placeholder text.
        QCOMPARE(p->lblCompUnit->text(), QStringLiteral("单位"));
        // Without a unit the compound is stored only when the user says so.
        rec.clear();
        // Cancel answers the no-unit question, so nothing is stored and focus goes to the unit
        // box.
        rec.answer(QMessageBox::Cancel);
        QTest::mouseClick(p->bbtAdd2, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("没有选择单位，确定要保存该配置药品吗？")});
        QCOMPARE(count(QStringLiteral("select count(*) from DrugInfo where IsHerbal=1")), 0);
        QCOMPARE(p->window()->focusWidget(), static_cast<QWidget*>(p->CBUnit2));
        p->CBUnit2->setCurrentText(QStringLiteral("付"));
        rec.clear();
        QTest::mouseClick(p->bbtAdd2, Qt::LeftButton);
        // Any message here fails the test and shows the last one.
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        // One join checks name, unit, component drug and amount 3 together.
        QCOMPARE(count(QStringLiteral("select count(*) from Mixture M, DrugInfo D where D.Drug_ID=M.Herbal_ID and D.DrugName='银翘散' "
                                      "and D.DrugUnit='付' and M.Drug_ID=1 and M.DrugAmount=3")),
                 1);
        // A saved compound clears the component list.
        QCOMPARE(p->lstComponents->rowCount(), 0);

        // Found again and loaded with its components; modify needs it loaded.
        p->edtPY2->setFocus();
        QTest::keyClicks(p->edtPY2, QStringLiteral("yq"));
        QTest::keyClick(p->edtPY2, Qt::Key_Return);
        // Enter on the result grid loads the compound and its components.
        QTest::keyClick(p->dbgHerbal, Qt::Key_Return);
        QCOMPARE(p->currentCompound().isValid(), true);
        QCOMPARE(p->lstComponents->rowCount(), 1);
        // Amounts are shown with two decimals.
        QCOMPARE(p->lstComponents->item(0, 1)->text(), QStringLiteral("3.00"));
        // Ok confirms the delete.
        rec.answer(QMessageBox::Ok);
        QTest::mouseClick(p->bbtDelete2, Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("select count(*) from DrugInfo where IsHerbal=1")), 0);
        // With the compound deleted nothing is loaded, so modify stays disabled.
        QVERIFY(!p->bbtModify2->isEnabled());
        f->close();
    }

    void splitPageFlow()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        // Two units; index 0 is 包, as the DrugPart check below requires.
        QVERIFY(exec(QStringLiteral("insert into DrugUnit (Name) values ('包')")));
        QVERIFY(exec(QStringLiteral("insert into DrugUnit (Name) values ('盒')")));
        QVERIFY(seedHerbs());
        TfrmDrugDict* f = frmDrugDict();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->formShow();
        TDrugDictSplitPage* p = f->splitPage;
        f->PageControl1->setCurrentWidget(p);
        Msg::Recorder rec;

        // Adding with no drug chosen is refused.
        QTest::mouseClick(p->btnSplitAdd, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("请先选择要拆零的药品！"));
        p->edtPY3->setFocus();
        QTest::keyClicks(p->edtPY3, QStringLiteral("lq"));
        QTest::keyClick(p->edtPY3, Qt::Key_Return);
        // 连翘 is drug 2; choosing it fills both names and focuses the part name.
        QTest::keyClick(p->dbgSplitDrug, Qt::Key_Return);
        QCOMPARE(p->edtName3->text(), QStringLiteral("连翘"));
        QCOMPARE(p->edtPartName->text(), QStringLiteral("连翘"));
        QVERIFY(p->edtPartName->hasFocus());
        p->edtPartAmount->setText(QStringLiteral("0"));
        QTest::mouseClick(p->btnSplitAdd, Qt::LeftButton);
        // Zero is refused with the split amount's own text.
        QCOMPARE(rec.last(), QStringLiteral("请输入大于0的数字!"));
        p->edtPartAmount->setText(QStringLiteral("20"));
        p->CBPartUnit->setCurrentIndex(0);
        rec.clear();
        QTest::mouseClick(p->btnSplitAdd, Qt::LeftButton);
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        QCOMPARE(count(QStringLiteral("select count(*) from DrugPart where Drug_ID=2 and PartAmount=20 and DrugUnit='包'")), 1);
        // A saved setting clears the chosen drug.
        QCOMPARE(p->currentDrug(), 0);

        // Chosen again it shows its setting; a second add is refused, modify changes it.
        p->edtPY3->setFocus();
        QTest::keyClicks(p->edtPY3, QStringLiteral("lq"));
        QTest::keyClick(p->edtPY3, Qt::Key_Return);
        QTest::keyClick(p->dbgSplitDrug, Qt::Key_Return);
        // The stored setting is loaded, the amount shown with two decimals.
        QCOMPARE(p->edtPartAmount->text(), QStringLiteral("20.00"));
        QVERIFY(p->btnSplitModify->isEnabled());
        QTest::mouseClick(p->btnSplitAdd, Qt::LeftButton);
        // The page itself refuses a second setting for the drug.
        QCOMPARE(rec.last(), QStringLiteral("该药品的拆零设置已经存在，请确认!"));
        p->edtPartAmount->setText(QStringLiteral("24"));
        QTest::mouseClick(p->btnSplitModify, Qt::LeftButton);
        QCOMPARE(scalar(QStringLiteral("select PartAmount from DrugPart")).toDouble(), 24.0);
        // The split list shows the one setting after the modify.
        QCOMPARE(p->dbgSplit->listModel()->rowCount(), 1);
        f->close();
    }
};

QTEST_MAIN(TestCompoundSplit)
#include "test_compound_split.moc"
