/*
 * Builds the purchase plan panel: a head row of add, delete and supplier controls, a line for
 * typing a plan entry, the editable plan table, and a foot row with the count, expected sum,
 * contract and print buttons. Every change goes to the database through the StockPlanData
 * functions. After each change, reopen reloads the table model under the current supplier filter
 * and renewTotals recomputes the labels with a separate query. Lines come from the selected rows
 * of the totals list, from a whole-list "全部加入" run, or from the typed entry line. The run does one
 * drug per event-loop turn and is tracked by m_batchRow (−1 when idle) and m_stop.
 */
#include "StockPlan.h"

#include "Pact.h"
#include "StockOutKit.h"
#include "app/Msg.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace StockKit;

namespace {

// This is the first supplier text, meaning no supplier filter. supplier() returns it when the box
// is empty.
const QString All = QString::fromUtf8(PlanAllSuppliers);

// The supplier column edits through a pick list of the supplier texts (any text may be typed).
class SupplierPickDelegate : public QStyledItemDelegate {
public:
    // The delegate keeps a pointer to the panel's list, not a copy. Each new editor therefore
    // offers whatever list showPlan last loaded.
    SupplierPickDelegate(const QStringList* texts, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_texts(texts)
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(*m_texts);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    const QStringList* m_texts;
};

// The plan's quantity and price show as the lists show theirs: two decimals, on the right; a
// cell being edited holds the stored value.
class PlanModel : public QSqlTableModel {
public:
    using QSqlTableModel::QSqlTableModel;
    // Field names are compared without regard to case because on Postgres the table is opened in
    // lower case. Only the display role is reformatted, so the edit role still gives the stored
    // number to the editor.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const QString field = record().fieldName(index.column());
        const bool figure = field.compare(QLatin1String("StockAmount"), Qt::CaseInsensitive) == 0
                            || field.compare(QLatin1String("StockPrice"), Qt::CaseInsensitive) == 0;
        if (figure && role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (figure && role == Qt::DisplayRole)
            return DisplayText(QSqlTableModel::data(index, role), QLatin1String(ColFmt::Money));
        return QSqlTableModel::data(index, role);
    }
};

QPushButton* sideButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = named(new QPushButton(text, parent), name);
    b->setToolTip(hint);
    return b;
}

} // namespace

StockPlanPanel::StockPlanPanel(QueryList* totals, QWidget* parent)
    : QWidget(parent)
    , m_totals(totals)
{
    // The head row holds the buttons named SPBtnBatch, SPBtnCancel, SpeedButton1 and SpeedButton2,
    // then the month count, the supplier box and the clear button.
    setObjectName(QStringLiteral("Panel3"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // Tight rows: on a 768-pixel screen the page holds the totals, the plan and the drug list.
    v->setSpacing(2);
    // The buttons that add and delete lines lead the head row, so that the plan's columns have
    // the panel's whole width.
    auto* head = new QHBoxLayout;
    SPBtnBatch = sideButton(this, "SPBtnBatch", QStringLiteral("全部加入"), QStringLiteral("全部加入"));
    SPBtnCancel = sideButton(this, "SPBtnCancel", QStringLiteral("取消"), QStringLiteral("取消"));
    SpeedButton1 = sideButton(this, "SpeedButton1", QStringLiteral("加入"), QStringLiteral("加入选中的药品"));
    SpeedButton2 = sideButton(this, "SpeedButton2", QStringLiteral("删除"), QStringLiteral("删除"));
    // The cancel button only replaces the batch button while a "全部加入" run is going on (see
    // SPBtnBatchClick and endBatch).
    SPBtnCancel->hide();
    for (QPushButton* b : {SPBtnBatch, SPBtnCancel, SpeedButton1, SpeedButton2})
        head->addWidget(b);
    head->addSpacing(20);
    SpinE = named(new QSpinBox(this), "SpinE");
    // SpinE is the number of months of receipts used when a drug is added from the totals.
    // CheapestRecentReceipt counts each month as 30 days, so the default of 3 looks back 90 days.
    SpinE->setRange(1, 120);
    SpinE->setValue(3);
    CB_Supplyer = named(new QComboBox(this), "CB_Supplyer");
    CB_Supplyer->setMinimumWidth(200);
    ClearPlan = sideButton(this, "ClearPlan", QStringLiteral("清除"), QStringLiteral("清除"));
    head->addWidget(new QLabel(QStringLiteral("参照近"), this));
    head->addWidget(SpinE);
    head->addWidget(new QLabel(QStringLiteral("月的进货记录"), this));
    head->addSpacing(20);
    head->addWidget(new QLabel(QStringLiteral("供应商"), this));
    head->addWidget(CB_Supplyer);
    head->addWidget(ClearPlan);
    head->addStretch(1);
    v->addLayout(head);

    auto* entry = new QGridLayout;
    entry->setVerticalSpacing(2);
    Picker = named(new DrugPicker(this), "PlanPicker");
    // The code box is the picker's own search edit, so typing in it drives the picker's list.
    Edt_PYCode = Picker->search;
    Edt_PYCode->setObjectName(QStringLiteral("Edt_PYCode"));
    Picker->setEmptyMessage(QStringLiteral("药品字典中无该项药,请先添加!"));
    Picker->setMaximumHeight(140);
    Edt_Name = named(readOnlyEdit(this), "Edt_Name");
    Ui::fitChars(Edt_Name, Ui::NameChars);
    Edt_Spec = named(readOnlyEdit(this), "Edt_Spec");
    Ui::fitText(Edt_Spec, Ui::specSample());
    DTP_ValidTime = named(dateEdit(this), "DTP_ValidTime");
    DTP_Plantime = named(dateEdit(this), "DTP_Plantime");
    Edt_Amount = named(new QLineEdit(this), "Edt_Amount");
    Edt_Price = named(new QLineEdit(this), "Edt_Price");
    // Digits and a point only, as the boxes accept.
    const QRegularExpression number(QStringLiteral("[0-9.]*"));
    // The validator lets through only digits and points, but a text such as "1.2.3" still passes
    // it. AddTypedPlanLine catches that and returns BadNumber.
    Edt_Amount->setValidator(new QRegularExpressionValidator(number, Edt_Amount));
    Edt_Price->setValidator(new QRegularExpressionValidator(number, Edt_Price));
    SPBtn_Add = named(new QPushButton(QStringLiteral("加入"), this), "SPBtn_Add");
    addField(entry, 0, 0, QStringLiteral("药品编码"), Edt_PYCode);
    addField(entry, 0, 1, QStringLiteral("药品名称"), Edt_Name);
    addField(entry, 0, 2, QStringLiteral("规  格"), Edt_Spec);
    addField(entry, 1, 0, QStringLiteral("有 效 期"), DTP_ValidTime);
    addField(entry, 1, 1, QStringLiteral("进货时间"), DTP_Plantime);
    addField(entry, 1, 2, QStringLiteral("数    量"), Edt_Amount);
    addField(entry, 1, 3, QStringLiteral("单    价"), Edt_Price);
    entry->addWidget(SPBtn_Add, 1, 8);
    v->addLayout(entry);

    m_model = new PlanModel(this, DM().db());
    // Each edited cell is written back as soon as it is left. The dataChanged connection below
    // then refreshes the count and the sum from the database.
    m_model->setEditStrategy(QSqlTableModel::OnFieldChange);
    DBG_StockPlan = named(new QTableView(this), "DBG_StockPlan");
    DBG_StockPlan->setModel(m_model);
    DBG_StockPlan->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG_StockPlan->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows as high as the other lists'.
    DBG_StockPlan->verticalHeader()->setDefaultSectionSize(DBG_StockPlan->fontMetrics().height() + 6);
    v->addWidget(DBG_StockPlan, 1);
    // Picker's list is placed by the screen: it is the list at the bottom of the screen.

    auto* foot = new QHBoxLayout;
    L_RowNum = named(new QLabel(this), "L_RowNum");
    LTPlanSum = named(new QLabel(this), "LTPlanSum");
    SpeedButton3 = named(new QPushButton(QStringLiteral("生成合同"), this), "SpeedButton3");
    BitBtn3 = named(new QPushButton(QStringLiteral("打印进货单"), this), "BitBtn3");
    foot->addWidget(new QLabel(QStringLiteral("笔数："), this));
    foot->addWidget(L_RowNum);
    foot->addSpacing(20);
    foot->addWidget(new QLabel(QStringLiteral("预计金额："), this));
    foot->addWidget(LTPlanSum);
    foot->addStretch(1);
    foot->addWidget(SpeedButton3);
    foot->addWidget(BitBtn3);
    v->addLayout(foot);

    // Enter in these four boxes moves to the next one, and on the price it presses the add button
    // (see eventFilter).
    for (QWidget* w : {static_cast<QWidget*>(DTP_ValidTime), static_cast<QWidget*>(DTP_Plantime), static_cast<QWidget*>(Edt_Amount),
                       static_cast<QWidget*>(Edt_Price)})
        w->installEventFilter(this);
    connect(Picker, &DrugPicker::drugTaken, this, [this](const QVariant&, const QSqlRecord& r) {
        Edt_PYCode->setText(r.value(QStringLiteral("py_code")).toString());
        Edt_Name->setText(r.value(QStringLiteral("DrugName")).toString());
        Edt_Spec->setText(r.value(QStringLiteral("DrugSpec")).toString());
        DTP_ValidTime->setFocus(Qt::OtherFocusReason);
    });
    connect(CB_Supplyer, &QComboBox::activated, this, [this] { reopen(); });
    connect(m_model, &QSqlTableModel::dataChanged, this, [this] { renewTotals(); });
    // The delete button works on the row last clicked, not on the selection. A keyboard move alone
    // does not change its target.
    connect(DBG_StockPlan, &QTableView::clicked, this, [this](const QModelIndex& i) {
        m_clicked = m_model->record(i.row()).value(QStringLiteral("AutoIndex"));
    });
    connect(SPBtnBatch, &QPushButton::clicked, this, &StockPlanPanel::SPBtnBatchClick);
    connect(SPBtnCancel, &QPushButton::clicked, this, &StockPlanPanel::SPBtnCancelClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &StockPlanPanel::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &StockPlanPanel::SpeedButton2Click);
    connect(ClearPlan, &QPushButton::clicked, this, &StockPlanPanel::ClearPlanClick);
    connect(SPBtn_Add, &QPushButton::clicked, this, &StockPlanPanel::SPBtn_AddClick);
    connect(SpeedButton3, &QPushButton::clicked, this, &StockPlanPanel::SpeedButton3Click);
    connect(BitBtn3, &QPushButton::clicked, this, &StockPlanPanel::BitBtn3Click);
}

QString StockPlanPanel::supplier() const
{
    // Before showPlan fills the box, its text is empty, and that counts as all suppliers.
    return CB_Supplyer->currentText().isEmpty() ? All : CB_Supplyer->currentText();
}

void StockPlanPanel::showPlan()
{
    const auto texts = PlanSupplierTexts(DM().db());
    CB_Supplyer->clear();
    // On failure the box offers only "all". m_supplierTexts keeps whatever it held before, so the
    // supplier editor may still show older texts.
    if (!texts) {
        Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
        CB_Supplyer->addItem(All);
    } else {
        CB_Supplyer->addItems(*texts);
        // mid(1) drops the leading "all" entry, so the cell editor offers only real supplier
        // texts.
        m_supplierTexts = texts->mid(1);
    }
    reopen();
    clearEntry();
}

void StockPlanPanel::clearEntry()
{
    Picker->reset();
    Edt_Name->clear();
    Edt_Spec->clear();
    Edt_Amount->clear();
    Edt_Price->clear();
    DTP_ValidTime->setDate(QDate::currentDate());
    DTP_Plantime->setDate(QDate::currentDate());
}

bool StockPlanPanel::reopen()
{
    const QSqlDatabase db = DM().db();
    // The table is set again on every reopen, which also resets the model's columns. For that
    // reason the headers, widths and delegate below are applied each time.
    m_model->setTable(DM().dialect().isPostgres() ? QStringLiteral("stockplan") : QStringLiteral("StockPlan"));
    // A table model takes its filter as SQL text: the supplier text goes in as the driver's
    // quoted literal.
    if (supplier() == All) {
        m_model->setFilter(QString());
    } else {
        QSqlField f(QStringLiteral("SupplyerName"), QMetaType(QMetaType::QString));
        f.setValue(supplier());
        // formatValue quotes and escapes the text the way the driver would, so a supplier name
        // that contains a quote still filters correctly.
        m_model->setFilter(QStringLiteral("SupplyerName=") + db.driver()->formatValue(f));
    }
    // Sorting uses whichever spelling of AutoIndex the opened table reports, which keeps lines in
    // the order they were added.
    m_model->setSort(m_model->fieldIndex(QStringLiteral("autoindex")) >= 0 ? m_model->fieldIndex(QStringLiteral("autoindex"))
                                                                           : m_model->fieldIndex(QStringLiteral("AutoIndex")),
                     Qt::AscendingOrder);
    const bool ok = m_model->select();
    // The plan's columns in this order (not the table's), each as wide as what it holds.
    const struct {
        const char* field;
        const char* title;
        int width;
    } cols[] = {{"DrugName", "药品通用名", 120}, {"DrugSpec", "规格", 80}, {"Manufacturer", "生产企业", 110}, {"DrugUnit", "单位", 40},
                {"MedicamentType", "剂型", 50}, {"PassNo", "批准文号", 110}, {"StockAmount", "进货数量", 64}, {"StockPrice", "参考进价", 64},
                {"SupplyerName", "供应商", 110}, {"Plan_time", "请求到货时间", 90}};
    // Every column is hidden first, so columns of the table that are not listed in cols stay
    // hidden.
    for (int c = 0; c < m_model->columnCount(); ++c)
        DBG_StockPlan->setColumnHidden(c, true);
    QHeaderView* h = DBG_StockPlan->horizontalHeader();
    int shown = 0;
    for (const auto& col : cols) {
        const int i = m_model->record().indexOf(QLatin1String(col.field));
        // A field missing from the table is skipped without taking a position, so the next listed
        // field moves up to fill its place.
        if (i < 0)
            continue;
        m_model->setHeaderData(i, Qt::Horizontal, QString::fromUtf8(col.title));
        DBG_StockPlan->setColumnHidden(i, false);
        // The visual index is looked up again each time because earlier moves shift the sections.
        // After the loop, the shown columns sit in the order of cols.
        h->moveSection(h->visualIndex(i), shown++);
        // The width is the listed width or the title's width, whichever is larger, so no title is
        // cut.
        DBG_StockPlan->setColumnWidth(i, std::max(col.width, ColumnTitleWidth(h, QString::fromUtf8(col.title))));
        if (QLatin1String(col.field) == QLatin1String("SupplyerName"))
            DBG_StockPlan->setItemDelegateForColumn(i, new SupplierPickDelegate(&m_supplierTexts, DBG_StockPlan));
    }
    // Never fewer than three rows in view (measured with the titles shown).
    DBG_StockPlan->setMinimumHeight(ListHeightForRows(DBG_StockPlan, 3));
    // Totals are refreshed even when the select failed, so the labels match what the database now
    // holds.
    renewTotals();
    if (!ok)
        Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
    return ok;
}

bool StockPlanPanel::renewTotals()
{
    const auto t = StockPlanTotals(DM().db(), supplier());
    if (!t) {
        Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
        return false;
    }
    L_RowNum->setText(QString::number(t->rows));
    LTPlanSum->setText(PlanSumText(t->amount));
    return true;
}

bool StockPlanPanel::addFromTotals(int row)
{
    const QVariant drug = m_totals->valueAt(row, QStringLiteral("Drug_ID"));
    // The totals row's "sum" is stored as the line's current stock. When the row has no valid
    // value, AddDrugToStockPlan stores null.
    switch (AddDrugToStockPlan(DM().db(), drug.toInt(), SpinE->value(), m_totals->valueAt(row, QStringLiteral("sum")))) {
    case PlanAdd::Added: return true;
    case PlanAdd::QueryFailed: Msg::info(QStringLiteral("查询出错,请检查！")); return false;
    case PlanAdd::InsertFailed: Msg::info(QStringLiteral("添加失败,请检查！")); return false;
    }
    return false;
}

void StockPlanPanel::SpeedButton1Click()
{
    // The loop stops at the first drug that fails. Lines added before it stay, and the reopen
    // afterwards shows them.
    const QModelIndexList rows = m_totals->selectionModel() ? m_totals->selectionModel()->selectedRows() : QModelIndexList();
    for (const QModelIndex& i : rows)
        if (!addFromTotals(i.row()))
            break;
    reopen();
}

void StockPlanPanel::SPBtnBatchClick()
{
    // Clearing m_stop and setting row 0 marks the run as live. batchRunning() tests m_batchRow,
    // not m_stop.
    m_stop = false;
    m_batchRow = 0;
    SPBtnBatch->hide();
    SPBtnCancel->show();
    // One drug per turn of the event loop, so that "取消" and closing are seen between drugs.
    QTimer::singleShot(0, this, &StockPlanPanel::batchStep);
}

void StockPlanPanel::batchStep()
{
    // A step queued before a cancel or a hide can still arrive after it. Because m_batchRow is
    // then −1, that step does nothing.
    if (m_batchRow < 0)
        return;
    // The run ends after the last row of the totals list, when it is cancelled, or at the first
    // drug that fails (below). Every line added before the end is kept.
    if (m_stop || m_batchRow >= m_totals->rowCountAll()) {
        endBatch();
        return;
    }
    if (!addFromTotals(m_batchRow)) {
        endBatch();
        return;
    }
    ++m_batchRow;
    // Reloading after every drug lets the plan and its totals grow visibly while the run goes on.
    reopen();
    QTimer::singleShot(0, this, &StockPlanPanel::batchStep);
}

void StockPlanPanel::endBatch()
{
    // Both the cancel button and a failing step call this function. The guard makes sure only the
    // first call for a run reloads the plan and emits batchEnded.
    const bool wasRunning = m_batchRow >= 0;
    m_stop = true;
    m_batchRow = -1;
    SPBtnCancel->hide();
    SPBtnBatch->show();
    if (wasRunning) {
        reopen();
        emit batchEnded();
    }
}

void StockPlanPanel::SPBtnCancelClick()
{
    endBatch();
}

void StockPlanPanel::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Closing the screen stops a run; the lines added so far stay.
    if (m_batchRow >= 0) {
        m_stop = true;
        m_batchRow = -1;
        SPBtnCancel->hide();
        SPBtnBatch->show();
        emit batchEnded();
    }
}

bool StockPlanPanel::eventFilter(QObject* o, QEvent* e)
{
    // Only Enter on the four entry widgets is taken (return true). Any other key or widget goes to
    // the default handling.
    if (e->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(e))) {
        if (o == DTP_ValidTime)
            DTP_Plantime->setFocus(Qt::OtherFocusReason);
        else if (o == DTP_Plantime)
            Edt_Amount->setFocus(Qt::OtherFocusReason);
        else if (o == Edt_Amount)
            Edt_Price->setFocus(Qt::OtherFocusReason);
        else if (o == Edt_Price)
            SPBtn_Add->click();
        else
            return QWidget::eventFilter(o, e);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void StockPlanPanel::SPBtn_AddClick()
{
    TypedPlanLine l;
    // Drug details are taken only when a drug was picked and the code box is not empty. If the
    // code was cleared after picking, drugId stays invalid and the line is reported as incomplete.
    if (Picker->hasTaken() && !Edt_PYCode->text().isEmpty()) {
        const QSqlRecord& r = Picker->takenRow();
        l.drugId = Picker->takenDrug();
        l.manufacturer = r.value(QStringLiteral("Manufacturer")).toString();
        l.drugUnit = r.value(QStringLiteral("DrugUnit")).toString();
        l.medicamentType = r.value(QStringLiteral("MedicamentType")).toString();
        l.passNo = r.value(QStringLiteral("PassNo")).toString();
    }
    l.drugName = Edt_Name->text();
    l.drugSpec = Edt_Spec->text();
    l.amount = Edt_Amount->text();
    l.price = Edt_Price->text();
    // When the filter is "all", AddTypedPlanLine stores an empty supplier name.
    l.supplier = supplier();
    l.planTime = DTP_Plantime->date();
    l.validTime = DTP_ValidTime->date();
    switch (AddTypedPlanLine(DM().db(), l)) {
    // On Incomplete or BadNumber the typed entry is kept and focus goes to the quantity for
    // correction. Only a successful add reloads the plan and clears the entry.
    case PlanTyped::Incomplete:
        Msg::warning(QStringLiteral("输入信息不完整，请检查！"), QStringLiteral("Kelvaro"));
        Edt_Amount->setFocus(Qt::OtherFocusReason);
        return;
    case PlanTyped::BadNumber:
        Msg::error(QStringLiteral("输入有误,请检查!"));
        Edt_Amount->setFocus(Qt::OtherFocusReason);
        return;
    case PlanTyped::Failed:
        Msg::info(QStringLiteral("不能加入采购单,请检查！"));
        return;
    case PlanTyped::Added:
        break;
    }
    reopen();
    clearEntry();
    Edt_PYCode->setFocus(Qt::OtherFocusReason);
}

void StockPlanPanel::SpeedButton2Click()
{
    if (!m_clicked.isValid())
        return;
    // DeletePlanLine has no value only when the statement failed. Deleting a line that is already
    // gone affects 0 rows and shows no message.
    if (!DeletePlanLine(DM().db(), m_clicked.toInt()))
        Msg::info(QStringLiteral("不能删除,请检查！"));
    // The clicked key is forgotten even after a failure, so pressing again needs a new click.
    m_clicked = QVariant();
    reopen();
}

void StockPlanPanel::ClearPlanClick()
{
    // With "all" selected, ClearStockPlan deletes every plan line, not only the ones shown.
    if (!Msg::askOkCancel(QStringLiteral("确定要清除“%1”的进货单吗？").arg(supplier())))
        return;
    if (!ClearStockPlan(DM().db(), supplier()))
        Msg::info(QStringLiteral("不能删除,请检查！"));
    reopen();
}

void StockPlanPanel::SpeedButton3Click()
{
    // The name is empty for "all" or when the supplier text does not match exactly one supplier.
    // It is null only when the query failed.
    const auto name = ContractSupplierName(DM().db(), supplier());
    if (!name) {
        Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
        return;
    }
    // The contract receives the count and sum as they read in the labels, meaning the values from
    // the last renewTotals.
    Tfrm_Pact dlg(supplier(), *name, L_RowNum->text(), LTPlanSum->text(), window());
    Msg::execModal(&dlg);
}

void StockPlanPanel::BitBtn3Click()
{
    const PlanStatement s = PlanLinesStatement(supplier());
    QVariantMap binds;
    // The statement's bindings are copied into the map that the report data set takes.
    for (const auto& [k, v] : s.binds)
        binds.insert(k, v);
    auto rows = Rpt::DataSet::fromSql(DM().db(), s.sql + QStringLiteral(" order by ") + s.order, binds);
    if (!rows) {
        Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
        return;
    }
    Rpt::Report(StockPlanReportDef(L_RowNum->text()), std::move(*rows)).preview(this);
}

Rpt::ReportDef StockPlanReportDef(const QString& rowCount)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品采购计划单");
    def.title = QStringLiteral("药品采购计划单");
    def.landscape();
    def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 36);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 22);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 10);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 36);
    def.column(QStringLiteral("供应商.电话"), QStringLiteral("SupplyerName"), 40);
    // Quantities print with two decimals and the price with four. The last column, 备注, is always
    // blank and is there to be written on.
    def.column(QStringLiteral("现有库存"), QStringLiteral("StorageAmount"), 16).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("采购量"), QStringLiteral("StockAmount"), 16).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("单价"), QStringLiteral("StockPrice"), 16).fmt(QStringLiteral("#0.0000")).right();
    def.column(QStringLiteral("最早有效期"), QStringLiteral("ValidTime"), 20).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("请求到货时间"), QStringLiteral("Plan_time"), 22).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("备注"), [](const Rpt::Record&) { return QVariant(); }, 20);
    def.total({Rpt::text(QStringLiteral("总笔数：") + rowCount)});
    return def;
}
