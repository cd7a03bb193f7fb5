// The drug file browser and the batch quality files: the lists and writes on both engines, the
// screen's main paths and the quality sheet.
#include "quality/DrugRecord.h"

#include "Common.h"
#include "DrugPicker.h"
#include "Msg.h"
#include "QueryList.h"
#include "SearchEdit.h"
#include "Sql.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>

using namespace TestSupport;

namespace {

// Stock_Index keys of the three seeded receipts; the lists are checked against these strings.
const QString BatchA = QStringLiteral("20260301100000001");
const QString BatchB = QStringLiteral("20260301100000002");
const QString BatchC = QStringLiteral("20260301100000003");

// Two drugs named 阿莫西林 (one special and on prescription, approved twice), and 阿司匹林.
// Receipts: A of the first drug from a supplier, B of the second without one, C of 阿司匹林
// still awaiting inspection. Care, sales and a return, partly by operators that do not exist.
bool seedBrowser()
{
    // Sets the global login to operator 01 and clears BarcodeInputMode before seeding; the screens
    // opened later read both.
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    BarcodeInputMode = false;
    DrugSeed amx;
    amx.id = 1;
    amx.name = QStringLiteral("阿莫西林");
    amx.py = QStringLiteral("AMXL");
    amx.special = 1;
    amx.recipe = 1;
    // amx2 copies amx and so shares its name; only id, py, spec and the two flags differ, which
    // gives the name filter two specs with opposite flags.
    DrugSeed amx2 = amx;
    amx2.id = 2;
    amx2.py = QStringLiteral("AMXLK");
    amx2.spec = QStringLiteral("20片");
    amx2.special = 0;
    amx2.recipe = 0;
    DrugSeed asp;
    asp.id = 3;
    asp.name = QStringLiteral("阿司匹林");
    asp.py = QStringLiteral("ASPL");
    SupplierSeed sp;
    sp.id = 7;
    sp.name = QStringLiteral("康达医药");
    BatchSeed a;
    a.stockIndex = BatchA;
    a.drugId = 1;
    a.inPrice = 2.5;
    a.supplierId = 7;
    a.operId = QStringLiteral("01");
    a.stockDate = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    BatchSeed b = a;
    b.stockIndex = BatchB;
    b.drugId = 2;
    // A null supplierId leaves receipt B without a supplier; this is the row the receipt list
    // shows with an empty Name.
    b.supplierId = QVariant();
    BatchSeed c = a;
    c.stockIndex = BatchC;
    c.drugId = 3;
    // A null conclusion leaves receipt C uninspected, so the acceptance list never contains it.
    c.conclusion = QVariant();
    // Operator 09 in DrugCheck and StorageCheck, and 0000 in SaleDetail and ReturnDrug, are never
    // added as operators; that is why several lists expect an empty OperName. The sale T1 of drug
    // 1 (2 at 3.5) gives the line sum 7, and the return (2 at 5 with discount 90) gives 2 × 5 × 90
    // / 100 = 9. The && chain stops at the first failed step.
    return addOperator(QStringLiteral("01"), QStringLiteral("张三")) && addSupplier(sp) && addDrug(amx) && addDrug(amx2) && addDrug(asp)
           && addBatch(a) && addBatch(b) && addBatch(c)
           && exec(QStringLiteral("insert into DrugCheck (Drug_ID,CheckTime,Oper_ID,DrugName,DrugSpec,Manufacturer,Quality,BiaoQian,StorageRequire)"
                                  " values (1,'2026-01-01 09:00:00','01','阿莫西林','10片','制药厂','2010版','完整','阴凉'),"
                                  " (1,'2026-02-01 09:00:00','09','阿莫西林','10片','制药厂','2015版','清晰','冷藏')"))
           && exec(QStringLiteral("insert into StorageCheck (CheckDate,Drug_ID,Stock_Index,StorageAmount,Oper_ID,Package)"
                                  " values ('2026-03-05 09:00:00',1,'20260301100000001',50,'01','完好'),"
                                  " ('2026-03-06 09:00:00',3,'20260301100000003',20,'09','破损')"))
           && exec(QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,SaleAmount,OutPrice,Oper_ID)"
                                  " values ('T1','2026-03-07 10:00:00',1,2,3.5,'0000'), ('T2','2026-03-07 11:00:00',3,1,8,'01')"))
           && exec(QStringLiteral("insert into ReturnDrug (Drug_ID,inPrice,Amount,ReturnTime,ReturnPrice,Discount,Conclusion,Oper_ID)"
                                  " values (2,2.5,2,'2026-03-08 10:00:00',5,90,'退回','0000')"));
}

// One column of every listed row, sorted, joined by "|".
QString column(const QString& sql, const Sql::Binds& binds, const QString& field)
{
    // The values are sorted so the result does not depend on the engine's row order. A failed
    // query returns a marker that no expected string equals, so a broken query fails the test
    // instead of matching an empty expectation.
    QStringList out;
    const auto rows = Sql::rows(DM().db(), sql, binds);
    if (!rows)
        return QStringLiteral("<failed>");
    for (const QSqlRecord& r : *rows)
        out << r.value(field).toString();
    out.sort();
    return out.join(QLatin1Char('|'));
}

QualityVerdicts verdicts(const QString& effect)
{
    QualityVerdicts v;
    // Every verdict except effect gets the same text, so the tests differ only in effect.
    v.qualityCheck = v.labelInfo = v.qualityQuery = v.visitInfo = v.qualityChanged = v.partCheckInfo = v.storageCheckInfo =
        QStringLiteral("合格");
    v.effect = effect;
    return v;
}

QString pdfOf(const std::optional<Rpt::Report>& report)
{
    if (!report)
        return QString();
    // The old file is removed first, so a failed export cannot leave an earlier sheet to be read.
    // A missing report or a failed export yields an empty text.
    const QString path = tempDir() + QStringLiteral("/sheet.pdf");
    QFile::remove(path);
    return report->exportPdf(path) ? pdfText(path) : QString();
}

} // namespace

class TestDrugRecord : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function; pdfOf writes its sheet into the same directory.
    void init() { tempDir(); }
    void browserKinds_data();
    void browserKinds();
    // This test and the two below each run once per engine row from addEngineRows().
    void qualityLists_data() { addEngineRows(); }
    void qualityLists();
    void recordPage_data() { addEngineRows(); }
    void recordPage();
    void qualityPage_data() { addEngineRows(); }
    void qualityPage();
};

void TestDrugRecord::browserKinds_data()
{
    // Each row names an engine and a list kind. An empty drug means no name filter, and values is
    // the sorted, "|"-joined column that column() returns; an empty string means no rows.
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("drug");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("values");
    struct Case {
        const char* name;
        DrugRecordKind kind;
        const char* drug;
        const char* field;
        const char* values;
    };
    // In the expected values, "|张三" stands for two rows, one of them by an operator that does not
    // exist. "否|是" comes from the two specs of 阿莫西林, only one of which is special and on
    // prescription.
    const Case cases[] = {
        {"基本资料 all", DrugRecordKind::BaseInfo, "", "DrugName", "阿司匹林|阿莫西林|阿莫西林"},
        // The name filter takes every spec of that name; a special drug reads 是.
        {"基本资料 one name", DrugRecordKind::BaseInfo, "阿莫西林", "IsSpecial", "否|是"},
        {"基本资料 recipe", DrugRecordKind::BaseInfo, "阿莫西林", "IsRecipe", "否|是"},
        {"审批记录 deleted operator", DrugRecordKind::DrugCheck, "阿莫西林", "OperName", "|张三"},
        {"审批记录 other name", DrugRecordKind::DrugCheck, "阿司匹林", "DrugName", ""},
        // A line without supplier lists with an empty one.
        {"购进记录 all", DrugRecordKind::StockIn, "", "Name", "|康达医药|康达医药"},
        {"购进记录 one name", DrugRecordKind::StockIn, "阿司匹林", "Conclusion", ""},
        {"购进记录 recipe", DrugRecordKind::StockIn, "阿莫西林", "IsRecipe", "否|是"},
        // The line awaiting inspection is only a receipt.
        {"验收记录 all", DrugRecordKind::CheckIn, "", "DrugName", "阿莫西林|阿莫西林"},
        {"验收记录 awaiting", DrugRecordKind::CheckIn, "阿司匹林", "DrugName", ""},
        {"养护记录 all", DrugRecordKind::Maintain, "", "OperName", "|张三"},
        {"养护记录 one name", DrugRecordKind::Maintain, "阿司匹林", "Package", "破损"},
        // The built-in account's sale stays listed.
        {"销售记录 all", DrugRecordKind::Sale, "", "OperName", "|张三"},
        {"销售记录 line sum", DrugRecordKind::Sale, "阿莫西林", "LineSum", "7"},
        {"退货记录 sum", DrugRecordKind::Return, "", "ReturnSum", "9"},
        {"退货记录 other name", DrugRecordKind::Return, "阿司匹林", "DrugName", ""},
    };
    // Every case is repeated for every engine, and each row is named engine/case.
    for (Engine e : engines())
        for (const Case& c : cases)
            QTest::newRow(qPrintable(engineName(e) + QLatin1Char('/') + QString::fromUtf8(c.name)))
                << static_cast<int>(e) << static_cast<int>(c.kind) << QString::fromUtf8(c.drug) << QString::fromLatin1(c.field)
                << QString::fromUtf8(c.values);
}

void TestDrugRecord::browserKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, drug);
    QFETCH(QString, field);
    QFETCH(QString, values);
    // Each row starts from a fresh connection and the same seed, so the cases cannot affect each
    // other.
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedBrowser());
    const DrugRecordList l = DrugRecordQuery(static_cast<DrugRecordKind>(kind), drug);
    QCOMPARE(column(l.sql, l.binds, field), values);
    // Every declared column is in the result.
    const auto first = Sql::firstRow(DM().db(), l.sql, l.binds);
    QVERIFY(first);
    if (!first->isEmpty())
        for (const ListColumn& c : l.columns)
            QVERIFY2(first->indexOf(c.field) >= 0, qPrintable(c.field));
}

void TestDrugRecord::qualityLists()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedBrowser());
    // A kept in two places; B in one; C none; D of a drug neither approved nor checked.
    DrugSeed unapproved;
    unapproved.id = 4;
    unapproved.name = QStringLiteral("感冒灵");
    unapproved.py = QStringLiteral("GML");
    unapproved.checked = 0;
    // Drug 4 is added with checked = 0, and its batch gets storage below, so only the drug's state
    // keeps batch D out of the batch list.
    QVERIFY(addDrug(unapproved) && addBatch(QStringLiteral("20260301100000004"), 4, QStringLiteral("合格"), 1));
    QVERIFY(addStorage(BatchA, QStringLiteral("药库"), 30) && addStorage(BatchA, QStringLiteral("柜台"), 20));
    QVERIFY(addStorage(BatchB, QStringLiteral("药库"), 10) && addStorage(QStringLiteral("20260301100000004"), QStringLiteral("药库"), 5));

    const Dialect d = DM().dialect();
    QualityList b = QualityBatchesQuery(d, QString());
    // Only A and B are expected: C has no storage row, and D's drug is not checked.
    QCOMPARE(column(b.sql, b.binds, QStringLiteral("Stock_Index")), BatchA + QLatin1Char('|') + BatchB);
    // The latest approval's texts; an approved drug without approval row reads 合格.
    QCOMPARE(column(b.sql, b.binds, QStringLiteral("Quality")), QStringLiteral("2015版|合格"));
    // 冷藏 is the storage requirement of drug 1's later DrugCheck row; drug 2 has no approval row,
    // so its value reads 合格.
    QCOMPARE(column(b.sql, b.binds, QStringLiteral("StorageRequire")), QStringLiteral("冷藏|合格"));
    // The lower-case code amxlk matches drug 2's AMXLK but not drug 1's AMXL, so case does not
    // matter and the match is not just on a shared prefix.
    b = QualityBatchesQuery(d, QStringLiteral("amxlk"));
    QCOMPARE(column(b.sql, b.binds, QStringLiteral("Stock_Index")), BatchB);
    // A code holding a quote and a percent sign still runs and lists nothing.
    b = QualityBatchesQuery(d, QStringLiteral("A'%"));
    QCOMPARE(column(b.sql, b.binds, QStringLiteral("Stock_Index")), QString());

    const QDateTime made(QDate(2026, 3, 2), QTime(9, 30, 15));
    // made becomes MakeDate; the checks after the modify expect it unchanged.
    QCOMPARE(AddQualityRecord(DM().db(), BatchA, 1, verdicts(QStringLiteral("良好")), QStringLiteral("01"), made), QualityAddResult::Added);
    // A second add for the same batch reports Exists and keeps the first effect, as the select of
    // 良好 below confirms.
    QCOMPARE(AddQualityRecord(DM().db(), BatchA, 1, verdicts(QStringLiteral("差")), QStringLiteral("01"), made), QualityAddResult::Exists);
    // An empty effect and the built-in operator 0000 are both accepted.
    QCOMPARE(AddQualityRecord(DM().db(), BatchB, 2, verdicts(QString()), QStringLiteral("0000"), made), QualityAddResult::Added);
    QCOMPARE(scalar(QStringLiteral("select effect from QualityRecord where RecordID='20260301100000001'")).toString(), QStringLiteral("良好"));

    // A modify changes the verdicts only; MakeDate, Oper_ID and Drug_ID keep what the add stored.
    // An unknown RecordID makes it return false.
    QVERIFY(ModifyQualityRecord(DM().db(), BatchA, verdicts(QStringLiteral("一般"))));
    QVERIFY(!ModifyQualityRecord(DM().db(), QStringLiteral("nothing"), verdicts(QStringLiteral("一般"))));
    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select effect,MakeDate,Oper_ID,Drug_ID from QualityRecord where RecordID=:r"),
                                   {{QStringLiteral(":r"), BatchA}});
    QVERIFY(row && !row->isEmpty());
    QCOMPARE(row->value(0).toString(), QStringLiteral("一般"));
    QCOMPARE(DbValue::toDateTime(row->value(1)), made);
    QCOMPARE(row->value(2).toString(), QStringLiteral("01"));
    QCOMPARE(row->value(3).toInt(), 1);

    // Sold out (no storage row) and cleaned up (no receipt line): both files stay listed, the
    // second with its drug's columns; the unknown creator's file too.
    QVERIFY(exec(QStringLiteral("delete from StorageInfo where Stock_Index='20260301100000001'")));
    QVERIFY(exec(QStringLiteral("delete from StockInfo where Stock_Index='20260301100000002'")));
    // The files are listed with the query's own order appended. B's DrugSpec 20片 comes from its
    // drug, because its receipt is gone. B's ProductNo is empty while A keeps B1, B's creator 0000
    // has no name, and B's drug has no approval, so its BiaoQian reads 合格.
    const QualityList f = QualityRecordsQuery(d);
    const QString sql = f.sql + QStringLiteral(" order by ") + f.order;
    QCOMPARE(column(sql, f.binds, QStringLiteral("RecordID")), BatchA + QLatin1Char('|') + BatchB);
    QCOMPARE(column(sql, f.binds, QStringLiteral("DrugSpec")), QStringLiteral("10片|20片"));
    QCOMPARE(column(sql, f.binds, QStringLiteral("OperName")), QStringLiteral("|张三"));
    QCOMPARE(column(sql, f.binds, QStringLiteral("ProductNo")), QStringLiteral("|B1"));
    QCOMPARE(column(sql, f.binds, QStringLiteral("BiaoQian")), QStringLiteral("合格|清晰"));
    // With A's storage and B's receipt deleted, no batch is left to list.
    b = QualityBatchesQuery(d, QString());
    QCOMPARE(column(b.sql, b.binds, QStringLiteral("Stock_Index")), QString());
}

void TestDrugRecord::recordPage()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedBrowser());
    // rec collects the messages the screen raises, so their texts, captions and kinds can be
    // checked.
    Msg::Recorder rec;
    TFrm_DrugRecord f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    // The first show opens on the page the menu item names; later shows keep the page last
    // shown.
    QCOMPARE(f.PageControl1->currentIndex(), 0);
    // formShow after a page change must stay on page 1 rather than return to the menu's page.
    f.PageControl1->setCurrentIndex(1);
    f.formShow();
    QCOMPARE(f.PageControl1->currentIndex(), 1);
    f.PageControl1->setCurrentIndex(0);
    // The base-info kind is checked and the complaint kind is disabled; base info lists the three
    // seeded drugs.
    QVERIFY(f.RB_BaseInfo->isChecked() && !f.RB_Complaint->isEnabled());
    QCOMPARE(f.wwDBGrid->rowCountAll(), 3);
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 3); // the whole dictionary

    // Typing searches; Enter in the list takes the drug and narrows the records to its name.
    f.Edt_PYCode->setFocus();
    // aspl narrows the drug picker to the one drug with that code.
    QTest::keyClicks(f.Edt_PYCode, QStringLiteral("aspl"));
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 1);
    // Enter in the code field moves focus to the picker list; a second Enter in the list takes the
    // drug and fills name, spec and code.
    QTest::keyClick(f.Edt_PYCode, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.wwDBGrid1);
    QTest::keyClick(f.wwDBGrid1, Qt::Key_Return);
    QCOMPARE(f.Edt_DrugName->text(), QStringLiteral("阿司匹林"));
    QCOMPARE(f.Edt_DrugSpec->text(), QStringLiteral("10片"));
    QCOMPARE(f.Edt_PYCode->text(), QStringLiteral("ASPL"));
    QCOMPARE(f.wwDBGrid->rowCountAll(), 1);
    // Switching kinds keeps the name filter: that drug has one receipt (C, from the supplier), and
    // no acceptance, because C still awaits inspection.
    f.RB_StockIN->setChecked(true);
    QCOMPARE(f.wwDBGrid->rowCountAll(), 1);
    QCOMPARE(f.wwDBGrid->value(QStringLiteral("Name")).toString(), QStringLiteral("康达医药"));
    f.RB_CheckIN->setChecked(true);
    QCOMPARE(f.wwDBGrid->rowCountAll(), 0);

    // Emptying the code empties the drug and lists every drug's records.
    f.Edt_PYCode->setFocus();
    f.Edt_PYCode->selectAll();
    // Select-all then Backspace empties the code. The acceptance kind is still selected, so the 2
    // rows are the accepted receipts A and B.
    QTest::keyClick(f.Edt_PYCode, Qt::Key_Backspace);
    QVERIFY(f.Edt_DrugName->text().isEmpty() && f.Edt_DrugSpec->text().isEmpty());
    QCOMPARE(f.wwDBGrid->rowCountAll(), 2);
    QCOMPARE(QApplication::focusWidget(), f.Edt_PYCode);

    // No drug found: Enter in the empty list says so and goes back to the code.
    QTest::keyClicks(f.Edt_PYCode, QStringLiteral("zz"));
    QVERIFY(f.wwDBGrid1->isEmpty());
    f.wwDBGrid1->setFocus();
    QTest::keyClick(f.wwDBGrid1, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("药品字典中无该项药,请先添加!"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("错误"));
    QCOMPARE(QApplication::focusWidget(), f.Edt_PYCode);
}

void TestDrugRecord::qualityPage()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedBrowser());
    // Gives drug 1 a trade name, which the printed sheet is expected to show.
    QVERIFY(exec(QStringLiteral("update DrugInfo set SecondName='阿莫仙' where Drug_ID=1")));
    QVERIFY(addStorage(BatchA, QStringLiteral("药库"), 30) && addStorage(BatchA, QStringLiteral("柜台"), 20));
    QVERIFY(addStorage(BatchB, QStringLiteral("药库"), 10));
    Msg::Recorder rec;
    TFrm_DrugRecord f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    // Batches A and B have storage and C has none, so two batches are listed, and no quality file
    // exists yet.
    QCOMPARE(f.wwDBGrid3->rowCountAll(), 2);
    QVERIFY(f.wwDBGrid2->isEmpty());

    // Nothing taken.
    f.BitBtn1->click();
    QCOMPARE(rec.last(), QStringLiteral("请输入完整信息!"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("警告"));

    // Take A, then type on so that only B is listed: the file is still A's.
    f.EdtPYCode->setFocus();
    // amxl matches both AMXL and AMXLK, so both drugs' batches stay listed and A must be located
    // before it is taken.
    QTest::keyClicks(f.EdtPYCode, QStringLiteral("amxl"));
    QCOMPARE(f.wwDBGrid3->rowCountAll(), 2);
    QVERIFY(f.wwDBGrid3->locate(QStringLiteral("Stock_Index"), BatchA));
    f.wwDBGrid3->setFocus();
    QTest::keyClick(f.wwDBGrid3, Qt::Key_Return);
    QCOMPARE(f.EdtRecordNo->text(), BatchA);
    QCOMPARE(f.EdtDrugName->text(), QStringLiteral("阿莫西林"));
    // Quality shows 2015版, the text of drug 1's later approval, and the product number comes from
    // the receipt.
    QCOMPARE(f.EdtQuality->text(), QStringLiteral("2015版"));
    QCOMPARE(f.EdtProductNo->text(), QStringLiteral("B1"));
    f.EdtPYCode->setFocus();
    f.EdtPYCode->end(false);
    // Appending k makes the code amxlk, which leaves only B in the list. The add that follows must
    // still file the taken batch A, not the list's current row.
    QTest::keyClicks(f.EdtPYCode, QStringLiteral("k"));
    QCOMPARE(f.wwDBGrid3->rowCountAll(), 1);
    QCOMPARE(f.wwDBGrid3->value(QStringLiteral("Stock_Index")).toString(), BatchB);
    f.CB_effect->setEditText(QStringLiteral("未反馈")); // typed freely
    rec.clear();
    f.BitBtn1->click();
    // A successful add raises no message at all.
    QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
    const auto file = Sql::firstRow(DM().db(), QStringLiteral("select RecordID,Drug_ID,Oper_ID,effect,MakeDate from QualityRecord"));
    QVERIFY(file && !file->isEmpty());
    QCOMPARE(file->value(0).toString(), BatchA);
    QCOMPARE(file->value(1).toInt(), 1);
    QCOMPARE(file->value(2).toString(), QStringLiteral("01"));
    QCOMPARE(file->value(3).toString(), QStringLiteral("未反馈"));
    QCOMPARE(f.wwDBGrid2->rowCountAll(), 1);
    QCOMPARE(f.EdtRecordNo->text(), BatchA); // the fields keep their contents

    // A second 添加 for A is refused.
    f.BitBtn1->click();
    QCOMPARE(rec.last(), QStringLiteral("该笔药品已存在质量档案，请检查！"));
    QCOMPARE(rec.records.back().kind, Msg::Kind::Question);
    QCOMPARE(scalar(QStringLiteral("select count(*) from QualityRecord")).toInt(), 1);

    // 修改 changes the verdicts only, then empties the page.
    QVERIFY(exec(QStringLiteral("update QualityRecord set MakeDate='2026-03-02 09:30:15'")));
    // Edit is enabled only after a file is chosen; emitting rowChosen acts as choosing the first
    // file, which loads its verdicts.
    QVERIFY(!f.Btn_Edit->isEnabled());
    f.wwDBGrid2->selectRowIndex(0);
    emit f.wwDBGrid2->rowChosen(0, false);
    QVERIFY(f.Btn_Edit->isEnabled());
    QCOMPARE(f.CB_effect->currentText(), QStringLiteral("未反馈"));
    f.CB_effect->setEditText(QStringLiteral("良好"));
    f.CB_VisitInfo->setEditText(QStringLiteral("不合格"));
    rec.clear();
    // The modify writes effect and VisitInfo, keeps MakeDate and Oper_ID, then disables Edit and
    // empties the page and the taken batch.
    f.Btn_Edit->click();
    QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
    const auto changed = Sql::firstRow(DM().db(), QStringLiteral("select effect,VisitInfo,MakeDate,Oper_ID from QualityRecord"));
    QVERIFY(changed && !changed->isEmpty());
    QCOMPARE(changed->value(0).toString(), QStringLiteral("良好"));
    QCOMPARE(changed->value(1).toString(), QStringLiteral("不合格"));
    QCOMPARE(DbValue::toDateTime(changed->value(2)), QDateTime(QDate(2026, 3, 2), QTime(9, 30, 15)));
    QCOMPARE(changed->value(3).toString(), QStringLiteral("01"));
    QVERIFY(!f.Btn_Edit->isEnabled());
    QVERIFY(f.EdtPYCode->text().isEmpty() && f.EdtRecordNo->text().isEmpty() && f.EdtDrugName->text().isEmpty());
    QVERIFY(f.takenBatch().isEmpty());

    // No batch for the code typed.
    QTest::keyClicks(f.EdtPYCode, QStringLiteral("zz"));
    QVERIFY(f.wwDBGrid3->isEmpty());
    f.wwDBGrid3->setFocus();
    QTest::keyClick(f.wwDBGrid3, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("库存中无该项药,请先添加!"));
    QCOMPARE(rec.records.back().caption, QStringLiteral("提示"));
    QCOMPARE(QApplication::focusWidget(), f.EdtPYCode);

    // A sold out: no longer a batch, its file still listed and printed with the trade name.
    QVERIFY(exec(QStringLiteral("delete from StorageInfo where Stock_Index='20260301100000001'")));
    f.EdtPYCode->clear();
    QVERIFY(f.LoadBatches() && f.LoadQualityRecords());
    QCOMPARE(f.wwDBGrid3->rowCountAll(), 1);
    QCOMPARE(f.wwDBGrid2->rowCountAll(), 1);
    // A file for B is added directly, so the sheet covers two files: two titles and two form
    // feeds, one page each.
    QVERIFY(AddQualityRecord(DM().db(), BatchB, 2, verdicts(QStringLiteral("合格")), QStringLiteral("01"), QDateTime::currentDateTime())
            == QualityAddResult::Added);
    QVERIFY(f.LoadQualityRecords());
    const QString pdf = pdfOf(f.report());
    QCOMPARE(pdf.count(QStringLiteral("药品质量档案表")), 2);
    QCOMPARE(pdf.count(QChar(u'\f')), 2); // one sheet a file
    // The sheet must show both batch keys, the trade name, the effect 良好 set by the modify, the
    // approval text and the fixed MakeDate.
    for (const QString& text : {BatchA, BatchB, QStringLiteral("阿莫仙"), QStringLiteral("编号："), QStringLiteral("良好"),
                                QStringLiteral("2015版"), QStringLiteral("库存质量化验情况"), QStringLiteral("2026-03-02 09:30:15")})
        QVERIFY2(pdf.contains(text), qPrintable(text + QStringLiteral(" missing in:\n") + pdf));

    // An empty list still prints.
    QVERIFY(exec(QStringLiteral("delete from QualityRecord")));
    QVERIFY(f.LoadQualityRecords());
    QVERIFY(pdfOf(f.report()).contains(QStringLiteral("药品质量档案表")) || !havePdfToText());
}

QTEST_MAIN(TestDrugRecord)
#include "test_drug_record.moc"
