/*
 * Runs the two-page drug file screen. The first page picks a drug from the dictionary through a
 * DrugPicker. It lists that drug's records of the kind chosen by radio button, with columns and
 * SQL from DrugRecordQuery. The second page picks a stock batch or an existing quality file and
 * shows its fields. From there it adds a quality file for the batch, changes the eight verdicts of
 * a chosen file, or prints the listed files. m_batch and m_batchDrug hold what is shown;
 * m_chosenFile is set only when an existing file was chosen, and it enables 修改.
 */
#include "DrugRecord.h"

#include "QualityRecRpt.h"
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString NoDrugText = QStringLiteral("药品字典中无该项药,请先添加!");
const QString NoBatchText = QStringLiteral("库存中无该项药,请先添加!");
const QString IncompleteText = QStringLiteral("请输入完整信息!");
const QString ExistsText = QStringLiteral("该笔药品已存在质量档案，请检查！");

QLineEdit* readOnlyEdit()
{
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    return e;
}

// Editable so a verdict other than the two offered can be typed; the text written is the box's
// current text.
QComboBox* verdictBox()
{
    auto* c = new QComboBox;
    c->setEditable(true);
    c->addItems({QStringLiteral("合格"), QStringLiteral("不合格")});
    return c;
}

// Label and field pairs, `perRow` pairs a row.
void addPairs(QGridLayout* g, const std::vector<std::pair<QString, QWidget*>>& pairs, int perRow)
{
    // Pair i goes to row i / perRow, with its label in column (i % perRow) * 2 and its field just
    // right of it. With perRow 3, the fifth pair (i = 4) lands in row 1, columns 2 and 3.
    int i = 0;
    for (const auto& [text, w] : pairs) {
        g->addWidget(new QLabel(text), i / perRow, (i % perRow) * 2);
        g->addWidget(w, i / perRow, (i % perRow) * 2 + 1);
        ++i;
    }
}

// Turns a width in characters into pixels, 8 per character plus 8: 10 characters become 88 pixels.
ListColumn pixels(ListColumn c)
{
    c.width = c.width * 8 + 8; // from characters
    return c;
}

// A field missing from the record yields an invalid QVariant, which converts to an empty string.
QString str(const QSqlRecord& r, const char* field)
{
    return r.value(QString::fromLatin1(field)).toString();
}

// A question icon with only an OK button, used for notices that need no answer.
void showQuestion(const QString& text)
{
    Msg::show(Msg::Kind::Question, text, QStringLiteral("提示"), QMessageBox::Ok);
}

} // namespace

// One screen per program run, rebuilt only after the previous one was deleted.
TFrm_DrugRecord* Frm_DrugRecord()
{
    static QPointer<TFrm_DrugRecord> f;
    if (!f)
        f = new TFrm_DrugRecord;
    return f;
}

TFrm_DrugRecord::TFrm_DrugRecord(QWidget* parent)
    : ScreenBase(parent)
{
    setWindowTitle(QStringLiteral("药品档案"));
    PageControl1 = new QTabWidget(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(PageControl1);

    // ---- page "药品档案"
    auto* recordPage = new QWidget;
    auto* options = new QGroupBox(QStringLiteral("选项"));
    auto* optLay = new QVBoxLayout(options);
    RB_BaseInfo = new QRadioButton(QStringLiteral("基本资料"));
    RB_StockIN = new QRadioButton(QStringLiteral("购进记录"));
    RB_CheckIN = new QRadioButton(QStringLiteral("验收记录"));
    RB_Maintain = new QRadioButton(QStringLiteral("养护记录"));
    RB_Sale = new QRadioButton(QStringLiteral("销售记录"));
    RB_Return = new QRadioButton(QStringLiteral("退货记录"));
    RB_DrugCheck = new QRadioButton(QStringLiteral("审批记录"));
    RB_Complaint = new QRadioButton(QStringLiteral("质量投诉记录"));
    // Complaints stays disabled, is not connected to LoadRecords, and has no branch in kind().
    RB_Complaint->setEnabled(false);
    for (QRadioButton* rb : {RB_BaseInfo, RB_StockIN, RB_CheckIN, RB_Maintain, RB_Sale, RB_Return, RB_DrugCheck, RB_Complaint})
        optLay->addWidget(rb);
    // The choices and the drug's fields stay together at the top of their boxes.
    optLay->addStretch(1);
    RB_BaseInfo->setChecked(true);
    // Only the button turned on reloads. The one turned off also emits toggled(false) and is
    // ignored, so each switch loads the list once.
    for (QRadioButton* rb : {RB_BaseInfo, RB_StockIN, RB_CheckIN, RB_Maintain, RB_Sale, RB_Return, RB_DrugCheck})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                LoadRecords();
        });

    drugs = new DrugPicker(this);
    // The picker itself is hidden; only its search field and list are placed in the page.
    drugs->hide();
    drugs->setEmptyMessage(NoDrugText);
    drugs->setColumns({{QStringLiteral("DrugName"), QStringLiteral("药品名称"), 140},
                       {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                       {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                       {QStringLiteral("DrugType"), QStringLiteral("类型"), 70},
                       {QStringLiteral("DrugKind"), QStringLiteral("种类"), 60},
                       {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                       {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 160},
                       {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 120}});
    Edt_PYCode = drugs->search;
    Edt_PYCode->setObjectName(QStringLiteral("Edt_PYCode"));
    wwDBGrid1 = drugs->list;
    Edt_DrugName = readOnlyEdit();
    Edt_DrugSpec = readOnlyEdit();
    Edt_DrugUnit = readOnlyEdit();
    Edt_DrugKind = readOnlyEdit();
    Edt_MedicamentType = readOnlyEdit();
    Ui::fitChars(Edt_DrugName, Ui::NameChars);
    auto* drugInfo = new QGroupBox(QStringLiteral("药品信息"));
    auto* infoLay = new QGridLayout(drugInfo);
    // Reparenting takes the search field out of the hidden picker, whose children would otherwise
    // stay hidden with it.
    Edt_PYCode->setParent(drugInfo);
    addPairs(infoLay,
             {{QStringLiteral("拼音编码"), Edt_PYCode},
              {QStringLiteral("通用名"), Edt_DrugName},
              {QStringLiteral("规    格"), Edt_DrugSpec},
              {QStringLiteral("单  位"), Edt_DrugUnit},
              {QStringLiteral("种    类"), Edt_DrugKind},
              {QStringLiteral("剂  型"), Edt_MedicamentType}},
             1); // one a row: the name's width, not twice it, beside the lists
    infoLay->setRowStretch(infoLay->rowCount(), 1);
    wwDBGrid = new QueryList;
    wwDBGrid->setObjectName(QStringLiteral("wwDBGrid"));
    auto* top = new QHBoxLayout;
    top->addWidget(options);
    top->addWidget(wwDBGrid, 1);
    top->addWidget(drugInfo);
    auto* recordLay = new QVBoxLayout(recordPage);
    recordLay->addLayout(top, 3);
    // The same reparenting for the picker's list, which is placed under the top row.
    wwDBGrid1->setParent(recordPage);
    recordLay->addWidget(wwDBGrid1, 2);
    PageControl1->addTab(recordPage, QStringLiteral("药品档案"));

    // The picker's own handler for searchRequested is removed and replaced. The search still runs,
    // but an empty search also clears the drug, reloads the records for no drug and keeps focus on
    // the code.
    disconnect(drugs->search, &SearchEdit::searchRequested, drugs, nullptr);
    connect(drugs->search, &SearchEdit::searchRequested, this, [this](const QString& text) {
        drugs->runSearch();
        if (text.isEmpty()) {
            clearDrugFields();
            LoadRecords();
            Edt_PYCode->setFocus();
        }
    });
    connect(Edt_PYCode, &QLineEdit::returnPressed, this, [this] {
        // Enter on a filled field goes to the list (SearchEdit); on an empty one it empties the drug.
        if (Edt_PYCode->text().isEmpty() && !Edt_DrugName->text().isEmpty()) {
            clearDrugFields();
            LoadRecords();
        }
    });
    // The picker signals a taken drug; drugTaken then reads the row from the picker.
    connect(drugs, &DrugPicker::drugTaken, this, &TFrm_DrugRecord::drugTaken);

    // ---- page "质量档案"
    auto* qualityPage = new QWidget;
    EdtPYCode = new SearchEdit;
    EdtPYCode->setObjectName(QStringLiteral("EdtPYCode"));
    EdtDrugName = readOnlyEdit();
    EdtMedicamentType = readOnlyEdit();
    EdtQuality = readOnlyEdit();
    EdtValidTime = readOnlyEdit();
    EdtBiaoQian = readOnlyEdit();
    EdtDrugSpec = readOnlyEdit();
    EdtManufacturer = readOnlyEdit();
    EdtPassNo = readOnlyEdit();
    EdtProductNo = readOnlyEdit();
    // What the chosen drug's name, maker and approval number need to show whole.
    Ui::fitChars(EdtDrugName, Ui::NameChars);
    Ui::fitText(EdtPassNo, Ui::approvalNumberSample());
    Ui::fitChars(EdtManufacturer, Ui::MakerChars);
    auto* batchInfo = new QGroupBox(QStringLiteral("药品信息"));
    // Three a row, the name and the maker in one column: the page fits a 1024-pixel screen.
    addPairs(new QGridLayout(batchInfo),
             {{QStringLiteral("拼音编码"), EdtPYCode},
              {QStringLiteral("通用名"), EdtDrugName},
              {QStringLiteral("规  格"), EdtDrugSpec},
              {QStringLiteral("剂  型"), EdtMedicamentType},
              {QStringLiteral("生产厂家"), EdtManufacturer},
              {QStringLiteral("批准文号"), EdtPassNo},
              {QStringLiteral("有效期"), EdtValidTime},
              {QStringLiteral("标  签"), EdtBiaoQian},
              {QStringLiteral("生产批号"), EdtProductNo},
              {QStringLiteral("质量标准版本号"), EdtQuality}},
             3);
    EdtRecordNo = readOnlyEdit();
    CB_QualityCheck = verdictBox();
    CB_LabelInfo = verdictBox();
    CB_effect = verdictBox();
    CB_QualityQuery = verdictBox();
    CB_VisitInfo = verdictBox();
    CB_QualityChanged = verdictBox();
    CB_PartCheckInfo = verdictBox();
    CB_StorageCheckInfo = verdictBox();
    auto* qualityInfo = new QGroupBox(QStringLiteral("质量信息"));
    auto* qLay = new QGridLayout(qualityInfo);
    addPairs(qLay,
             {{QStringLiteral("档案编号"), EdtRecordNo},
              {QStringLiteral("外观质量检查情况"), CB_QualityCheck},
              {QStringLiteral("包装、标签、说明书情况"), CB_LabelInfo},
              {QStringLiteral("临床疗效反映"), CB_effect},
              {QStringLiteral("质量查询情况"), CB_QualityQuery},
              {QStringLiteral("用户访问情况"), CB_VisitInfo},
              {QStringLiteral("质量标准变更情况"), CB_QualityChanged},
              {QStringLiteral("抽检化验情况"), CB_PartCheckInfo},
              {QStringLiteral("库存质量检查情况"), CB_StorageCheckInfo}},
             3);
    BitBtn1 = new QPushButton(QStringLiteral("添加"));
    Btn_Edit = new QPushButton(QStringLiteral("修改"));
    Btn_Edit->setEnabled(false);
    BitBtn2 = new QPushButton(QStringLiteral("打印"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {BitBtn1, Btn_Edit, BitBtn2})
        buttons->addWidget(b);
    qLay->addLayout(buttons, 3, 0, 1, 6);

    wwDBGrid2 = new QueryList;
    wwDBGrid2->setObjectName(QStringLiteral("wwDBGrid2"));
    // Titles and formats are converted from UTF-8 and field names from Latin-1; the format
    // defaults to plain text.
    const auto c = [](const char* field, const char* title, int width, const char* format = ColFmt::Text) {
        return ListColumn{QString::fromLatin1(field), QString::fromUtf8(title), width, QString::fromUtf8(format)};
    };
    wwDBGrid2->setColumns({c("RecordID", "档案编号", 130),           c("DrugName", "药品名称", 120),
                           c("DrugSpec", "规格", 80),                 c("MedicamentType", "剂型", 60),
                           c("ValidTime", "有效期", 50),              c("PassNo", "批准文号", 110),
                           c("Manufacturer", "生产企业", 140),        c("Quality", "质量版本号", 80),
                           c("BiaoQian", "标签", 60),                 c("StorageRequire", "存储条件", 80),
                           c("StockDate", "入库日期", 130, ColFmt::DateTime), c("StockAmount", "入库数量", 60, ColFmt::Money),
                           c("StockPrice", "入库价格", 60, ColFmt::Money),           c("ProductNo", "生产批号", 80),
                           c("ValidTo", "有效期至", 70),              c("QualityCheck", "外观质量", 60),
                           c("LabelInfo", "包装标签", 60),            c("effect", "临床疗效", 60),
                           c("QualityQuery", "质量查询", 60),         c("VisitInfo", "用户访问情况", 80),
                           c("QualityChanged", "质量标准变更", 80),   c("PartCheckInfo", "抽检化验情况", 80),
                           c("StorageCheckInfo", "库存质量情况", 80), c("MakeDate", "建档日期", 130, ColFmt::DateTime),
                           c("OperName", "建档人", 60)});
    wwDBGrid3 = new QueryList;
    wwDBGrid3->setObjectName(QStringLiteral("wwDBGrid3"));
    wwDBGrid3->setColumns({c("StockDate", "入库日期", 130, ColFmt::DateTime), c("DrugName", "药品名称", 120),
                           c("SecondName", "商品名", 100),            c("DrugSpec", "规格", 80),
                           c("MedicamentType", "剂型", 60),           c("ValidTime", "有效期", 50),
                           c("PassNo", "批准文号", 110),              c("Manufacturer", "生产厂家", 140),
                           c("Quality", "质量标准版本号", 90),        c("BiaoQian", "标签", 60),
                           c("StorageRequire", "存储条件", 80),       c("StockAmount", "入库数量", 60, ColFmt::Money),
                           c("StockPrice", "入库价格", 60, ColFmt::Money),           c("ProductNo", "生产批号", 80),
                           c("ValidTo", "有效期至", 70)});
    // The code field and the batch list are tied both ways: the edit is given its list and the
    // list its search field.
    EdtPYCode->setList(wwDBGrid3);
    wwDBGrid3->setSearchField(EdtPYCode);
    auto* qualityLay = new QVBoxLayout(qualityPage);
    qualityLay->addWidget(batchInfo);
    qualityLay->addWidget(qualityInfo);
    qualityLay->addWidget(wwDBGrid2, 1);
    qualityLay->addWidget(wwDBGrid3, 1);
    PageControl1->addTab(qualityPage, QStringLiteral("质量档案"));

    // Every search reloads the batches for the current code.
    connect(EdtPYCode, &SearchEdit::searchRequested, this, [this](const QString&) { LoadBatches(); });
    // Emptying the code, by typing or in code, clears the shown batch; showBatch blocks this
    // signal while it sets the code.
    connect(EdtPYCode, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            clearQualityFields();
    });
    // Enter on an already empty code still clears the fields, since textChanged does not fire when
    // nothing changes.
    connect(EdtPYCode, &QLineEdit::returnPressed, this, [this] {
        if (EdtPYCode->text().isEmpty())
            clearQualityFields();
    });
    // wwDBGrid3 rows are stock batches and wwDBGrid2 rows are existing quality files; choosing one
    // of either shows it in the same fields.
    connect(wwDBGrid3, &QueryList::rowChosen, this, [this](int, bool) { TakeBatch(); });
    connect(wwDBGrid2, &QueryList::rowChosen, this, [this](int row, bool) { ChooseFile(row); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_DrugRecord::BitBtn1Click);
    connect(Btn_Edit, &QPushButton::clicked, this, &TFrm_DrugRecord::Btn_EditClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_DrugRecord::BitBtn2Click);
}

void TFrm_DrugRecord::formShow()
{
    LoadRecords();
    if (!m_drugListOpen) {
        // The first time the whole dictionary; afterwards the list keeps the last search.
        const auto cols = wwDBGrid1->listModel()->columns();
        // m_drugListOpen stays false if the query fails, so the next show tries again.
        m_drugListOpen = wwDBGrid1->setQuery(QStringLiteral("select * from DrugInfo"));
        wwDBGrid1->setColumns(cols);
    }
    LoadBatches();
    LoadQualityRecords();
    // The first time on the page the menu item names.
    if (!m_shown) {
        m_shown = true;
        PageControl1->setCurrentIndex(0);
    }
    // Focus goes to the code field of whichever page is current.
    if (PageControl1->currentIndex() == 0)
        Edt_PYCode->setFocus();
    else
        EdtPYCode->setFocus();
}

// Falls through to BaseInfo whenever none of the listed buttons is checked.
DrugRecordKind TFrm_DrugRecord::kind() const
{
    if (RB_StockIN->isChecked())
        return DrugRecordKind::StockIn;
    if (RB_CheckIN->isChecked())
        return DrugRecordKind::CheckIn;
    if (RB_Maintain->isChecked())
        return DrugRecordKind::Maintain;
    if (RB_Sale->isChecked())
        return DrugRecordKind::Sale;
    if (RB_Return->isChecked())
        return DrugRecordKind::Return;
    if (RB_DrugCheck->isChecked())
        return DrugRecordKind::DrugCheck;
    return DrugRecordKind::BaseInfo;
}

bool TFrm_DrugRecord::LoadRecords()
{
    // Filters by the name shown in the drug fields, not by an id; the name is empty when no drug
    // is taken.
    const DrugRecordList l = DrugRecordQuery(kind(), Edt_DrugName->text());
    std::vector<ListColumn> cols;
    for (const ListColumn& col : l.columns)
        cols.push_back(pixels(col));
    wwDBGrid->setColumns(cols);
    // No order is passed here, only the statement and its binds.
    return wwDBGrid->setQuery(l.sql, l.binds);
}

void TFrm_DrugRecord::drugTaken()
{
    const QSqlRecord& r = drugs->takenRow();
    // The picker's row names the code field py_code, in lower case.
    Edt_PYCode->setText(str(r, "py_code"));
    Edt_DrugName->setText(str(r, "DrugName"));
    Edt_DrugSpec->setText(str(r, "DrugSpec"));
    Edt_DrugUnit->setText(str(r, "DrugUnit"));
    Edt_DrugKind->setText(str(r, "DrugKind"));
    Edt_MedicamentType->setText(str(r, "MedicamentType"));
    LoadRecords();
}

// Edt_PYCode is not cleared, so whatever the user typed stays.
void TFrm_DrugRecord::clearDrugFields()
{
    for (QLineEdit* e : {Edt_DrugName, Edt_DrugSpec, Edt_DrugUnit, Edt_DrugKind, Edt_MedicamentType})
        e->clear();
}

bool TFrm_DrugRecord::LoadBatches()
{
    // Batches are searched by the typed code through the dialect.
    const QualityList l = QualityBatchesQuery(DM().dialect(), EdtPYCode->text());
    return wwDBGrid3->setQuery(l.sql, l.binds, l.order);
}

bool TFrm_DrugRecord::LoadQualityRecords()
{
    const QualityList l = QualityRecordsQuery(DM().dialect());
    return wwDBGrid2->setQuery(l.sql, l.binds, l.order);
}

// Clearing m_batch makes 添加 refuse until another batch or file is shown. EdtPYCode, the verdict
// boxes and m_chosenFile are left as they are.
void TFrm_DrugRecord::clearQualityFields()
{
    for (QLineEdit* e : {EdtDrugName, EdtMedicamentType, EdtQuality, EdtValidTime, EdtBiaoQian, EdtDrugSpec, EdtManufacturer, EdtPassNo,
                         EdtProductNo, EdtRecordNo})
        e->clear();
    m_batch.clear();
    m_batchDrug = 0;
}

// The key is the stock index for a batch or the RecordID for a file. It shows in 档案编号 and is kept
// as m_batch, with the drug id in m_batchDrug.
void TFrm_DrugRecord::showBatch(const QSqlRecord& r, const QString& key)
{
    {
        // Showing the code must not count as emptying the field.
        const QSignalBlocker quiet(EdtPYCode);
        EdtPYCode->setText(str(r, "PY_Code"));
    }
    EdtDrugName->setText(str(r, "DrugName"));
    EdtDrugSpec->setText(str(r, "DrugSpec"));
    EdtMedicamentType->setText(str(r, "MedicamentType"));
    EdtValidTime->setText(str(r, "ValidTime"));
    EdtPassNo->setText(str(r, "PassNo"));
    EdtManufacturer->setText(str(r, "Manufacturer"));
    EdtQuality->setText(str(r, "Quality"));
    EdtBiaoQian->setText(str(r, "BiaoQian"));
    EdtProductNo->setText(str(r, "ProductNo"));
    EdtRecordNo->setText(key);
    m_batch = key;
    m_batchDrug = r.value(QStringLiteral("Drug_ID")).toInt();
}

void TFrm_DrugRecord::TakeBatch()
{
    // An empty list or no current row shows the no-stock notice and returns focus to the code.
    const int row = wwDBGrid3->currentRowIndex();
    if (wwDBGrid3->isEmpty() || row < 0) {
        showQuestion(NoBatchText);
        EdtPYCode->setFocus();
        return;
    }
    const QSqlRecord r = wwDBGrid3->listModel()->record(row);
    // 添加 writes this batch, wherever the list's cursor goes afterwards.
    showBatch(r, str(r, "Stock_Index"));
    // Taking a batch ends the editing of any chosen file: 修改 stays disabled until a file is chosen
    // again.
    m_chosenFile.clear();
    Btn_Edit->setEnabled(false);
}

void TFrm_DrugRecord::ChooseFile(int row)
{
    if (row < 0 || wwDBGrid2->isEmpty())
        return;
    const QSqlRecord r = wwDBGrid2->listModel()->record(row);
    showBatch(r, str(r, "RecordID"));
    // The editable boxes take the stored verdict text as it stands, even text that is not one of
    // the two items.
    const std::pair<QComboBox*, const char*> boxes[] = {
        {CB_QualityCheck, "QualityCheck"},   {CB_LabelInfo, "LabelInfo"},         {CB_effect, "effect"},
        {CB_QualityQuery, "QualityQuery"},   {CB_VisitInfo, "VisitInfo"},         {CB_QualityChanged, "QualityChanged"},
        {CB_PartCheckInfo, "PartCheckInfo"}, {CB_StorageCheckInfo, "StorageCheckInfo"}};
    for (const auto& [box, field] : boxes)
        box->setEditText(str(r, field));
    // m_chosenFile is the file's RecordID, equal to m_batch just after showBatch.
    m_chosenFile = m_batch;
    Btn_Edit->setEnabled(true);
}

QualityVerdicts TFrm_DrugRecord::verdicts() const
{
    return {CB_QualityCheck->currentText(), CB_LabelInfo->currentText(),      CB_effect->currentText(),
            CB_QualityQuery->currentText(), CB_VisitInfo->currentText(),      CB_QualityChanged->currentText(),
            CB_PartCheckInfo->currentText(), CB_StorageCheckInfo->currentText()};
}

void TFrm_DrugRecord::BitBtn1Click()
{
    // 档案编号 and 通用名 must both show and a key must be held.
    if (EdtRecordNo->text().isEmpty() || EdtDrugName->text().isEmpty() || m_batch.isEmpty()) {
        Msg::warning(IncompleteText, QStringLiteral("警告"));
        return;
    }
    // The operator id and the current time are passed as they are. Exists means a quality file for
    // this key is already present, and the list is not reloaded then.
    switch (AddQualityRecord(DM().db(), m_batch, m_batchDrug, verdicts(), CurrentOperator.Oper_ID, QDateTime::currentDateTime())) {
    case QualityAddResult::Added:
        LoadQualityRecords();
        break;
    case QualityAddResult::Exists:
        showQuestion(ExistsText);
        break;
    case QualityAddResult::Failed:
        Notice::failed();
        break;
    }
}

void TFrm_DrugRecord::Btn_EditClick()
{
    if (m_chosenFile.isEmpty())
        return;
    // Only the eight verdicts of the chosen file are written; the batch data stays.
    if (!ModifyQualityRecord(DM().db(), m_chosenFile, verdicts())) {
        Notice::failed();
        return;
    }
    LoadQualityRecords();
    m_chosenFile.clear();
    Btn_Edit->setEnabled(false);
    // Clearing a non-empty code fires textChanged, which clears the fields; the explicit call also
    // covers a code that was already empty.
    EdtPYCode->clear();
    clearQualityFields();
    EdtPYCode->setFocus();
}

std::optional<Rpt::Report> TFrm_DrugRecord::report() const
{
    // The report reruns the quality list's current statement with its binds, so the print matches
    // what the list was loaded with. A list never loaded, or a query that fails, gives no report.
    if (wwDBGrid2->statement().isEmpty())
        return std::nullopt;
    QVariantMap binds;
    for (const auto& [name, value] : wwDBGrid2->binds())
        binds.insert(name, value);
    auto rows = Rpt::DataSet::fromSql(DM().db(), wwDBGrid2->statement(), binds);
    if (!rows)
        return std::nullopt;
    return Rpt::Report(QualityFileSheetDef(), std::move(*rows));
}

void TFrm_DrugRecord::BitBtn2Click()
{
    const auto r = report();
    // With no report, the failure notice is shown instead of a preview.
    if (!r) {
        Notice::failed();
        return;
    }
    r->preview(this);
}
