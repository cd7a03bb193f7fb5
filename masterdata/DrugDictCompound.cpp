/*
 * The compound-drug page of the drug dictionary: a form for a compound's own fields sits above the
 * list of compounds, and beside them a panel builds the compound's components from dictionary
 * drugs chosen with a DrugPicker. Choosing a compound row loads its fields into the form and reads
 * its components from the database into m_parts, which lstComponents mirrors. Components are added
 * and removed only in memory; add and modify then write the form's fields together with m_parts,
 * and delete removes the loaded compound. prepare must run before use: it fills the three choice
 * lists, clears the form and runs the first search.
 */
#include "DrugDictPages.h"

#include "MasterdataUtil.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/PinyinCodes.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/EnterChain.h"
#include "app/ui/NamePicker.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using masterdata::rtrim;

// An unchosen combo (index -1, as ClearCompoundFields leaves all three) yields an empty string,
// whatever text the combo holds.
QString comboText(const QComboBox* c)
{
    return c->currentIndex() < 0 ? QStringLiteral("") : c->currentText();
}

// The field name is taken as Latin-1, the title and format as UTF-8; the format defaults to plain
// text.
ListColumn col(const char* f, const char* title, int w, const char* fmt = ColFmt::Text)
{
    return ListColumn{QLatin1String(f), QString::fromUtf8(title), w, QString::fromUtf8(fmt)};
}

} // namespace

// The dictionary's drug list with the columns of the component and split searches.
std::vector<ListColumn> DictPickColumns(bool withSecondName)
{
    // The name always comes first; the trade-name column follows only when asked for, and the
    // component picker on this page asks without it.
    std::vector<ListColumn> cols{col("DrugName", "药品名称", 140)};
    if (withSecondName)
        cols.push_back(col("SecondName", "商品名", 100));
    // The remaining columns keep this fixed order; IsRecipe uses the inverse tick, so a stored 1
    // shows unticked, matching loadCompound's reading of 1 as "not OTC".
    for (const ListColumn& c : {col("DrugSpec", "规格", 90), col("DrugUnit", "单位", 40), col("DrugType", "种类", 70),
                                col("MedicamentType", "剂型", 60), col("IsRecipe", "OTC", 40, ColFmt::TickInverse),
                                col("Manufacturer", "生产企业", 160), col("PassNo", "批准文号", 120), col("ValidTime", "有效期", 50),
                                col("LowLevel", "库存下限", 60), col("DrugApply", "适用症状", 160), col("py_code", "拼音代码", 80),
                                col("d_code", "五笔编码", 80), col("item_code", "条形码编码", 110)})
        cols.push_back(c);
    return cols;
}

// Builds the form, the compound list and the component panel, then wires searches, row choices,
// buttons and the Enter order; the small lambdas place a label, line edit or combo at a grid row
// and column.
TDrugDictCompoundPage::TDrugDictCompoundPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TabCompound"));
    auto* grp = new QGroupBox(QStringLiteral("药品信息："), this);
    auto* g = new QGridLayout(grp);
    const auto label = [grp, g](const char* text, int row, int c) { g->addWidget(new QLabel(QString::fromUtf8(text), grp), row, c); };
    const auto edit = [grp, g](const char* name, int row, int c) {
        auto* e = named(new QLineEdit(grp), name);
        g->addWidget(e, row, c);
        return e;
    };
    const auto combo = [grp, g](const char* name, int row, int c) {
        auto* b = named(new QComboBox(grp), name);
        g->addWidget(b, row, c);
        return b;
    };
    // The long texts (name, 规格, maker, use) span the three right columns and the choices sit
    // in the left one: all show whole beside the components' panel on a 1024-pixel screen.
    label("拼音编码", 0, 0);
    edtPY2 = named(new SearchEdit(grp), "edtPY2");
    g->addWidget(edtPY2, 0, 1);
    label("通用名", 0, 2);
    edtName2 = named(new QLineEdit(grp), "edtName2");
    Ui::fitChars(edtName2, Ui::NameChars);
    g->addWidget(edtName2, 0, 3, 1, 3);
    label("规  格", 1, 2);
    edtSpec2 = named(new QLineEdit(grp), "edtSpec2");
    Ui::fitText(edtSpec2, Ui::specSample());
    g->addWidget(edtSpec2, 1, 3, 1, 3);
    label("生产商", 2, 2);
    Edt_FactPY2 = named(new NamePicker(NamePicker::manufacturers(), grp), "Edt_FactPY2");
    Ui::fitChars(Edt_FactPY2, Ui::MakerChars);
    g->addWidget(Edt_FactPY2, 2, 3, 1, 3);
    label("单  位", 1, 0);
    CBUnit2 = combo("CBUnit2", 1, 1);
    label("种类", 2, 0);
    cbbType2 = combo("cbbType2", 2, 1);
    label("剂型", 3, 0);
    cbbMedicamentType2 = combo("cbbMedicamentType2", 3, 1);
    label("条形码", 4, 0);
    edtItem2 = edit("edtItem2", 4, 1);
    label("适用症状", 3, 2);
    edtApply2 = named(new QLineEdit(grp), "edtApply2");
    g->addWidget(edtApply2, 3, 3, 1, 3);
    label("五笔编码", 4, 2);
    edtCode2 = named(new SearchEdit(grp), "edtCode2");
    g->addWidget(edtCode2, 4, 3);
    // These four are created hidden; of them only edtWubi2 and cbxRecipe2 feed fields(), and
    // ClearCompoundFields sets the OTC box to ticked.
    edtWubi2 = named(new QLineEdit(grp), "edtWubi2");
    cbxRecipe2 = named(new QCheckBox(QStringLiteral("OTC"), grp), "cbxRecipe2");
    cbxNation2 = named(new QCheckBox(QStringLiteral("进口"), grp), "cbxNation2");
    cbxPoison2 = named(new QCheckBox(QStringLiteral("毒麻"), grp), "cbxPoison2");
    for (QWidget* w : {static_cast<QWidget*>(edtWubi2), static_cast<QWidget*>(cbxRecipe2), static_cast<QWidget*>(cbxNation2),
                       static_cast<QWidget*>(cbxPoison2)})
        w->hide();
    auto* buttons = new QHBoxLayout;
    bbtAdd2 = named(new QPushButton(QStringLiteral("添加"), grp), "bbtAdd2");
    bbtModify2 = named(new QPushButton(QStringLiteral("修改"), grp), "bbtModify2");
    bbtDelete2 = named(new QPushButton(QStringLiteral("删除"), grp), "bbtDelete2");
    for (QPushButton* b : {bbtAdd2, bbtModify2, bbtDelete2})
        buttons->addWidget(b);
    buttons->addStretch();
    g->addLayout(buttons, 5, 1, 1, 5);

    dbgHerbal = named(new QueryList(this), "dbgHerbal");
    dbgHerbal->setColumns({col("DrugName", "通用名", 140), col("DrugSpec", "规格", 90), col("DrugUnit", "单位", 40),
                           col("LowLevel", "库存下限", 60), col("IsRecipe", "OTC", 40, ColFmt::TickInverse),
                           col("py_code", "拼音代码", 80), col("Manufacturer", "厂商", 160), col("DrugApply", "适用症状", 160),
                           col("d_code", "五笔编码", 80), col("item_code", "条形码编码", 110)});
    // Both code fields search the compound list, and each triggers the same search handler.
    edtPY2->setList(dbgHerbal);
    edtCode2->setList(dbgHerbal);
    dbgHerbal->setSearchField(edtPY2);

    // The component entry: the picker's field sits in the panel, its list at the bottom.
    compPicker = named(new DrugPicker(this), "compPicker");
    compPicker->search->setObjectName(QStringLiteral("edtCompPY"));
    compPicker->list->setObjectName(QStringLiteral("dbgCompDrug"));
    compPicker->setColumns(DictPickColumns(false));
    // The components come from the dictionary itself (approved or not), not the common search.
    disconnect(compPicker->search, &SearchEdit::searchRequested, compPicker, nullptr);
    // The typed text passed with the signal is ignored; QueryComponentDrugs reads the search field
    // itself.
    connect(compPicker->search, &SearchEdit::searchRequested, this, [this](const QString&) { QueryComponentDrugs(); });
    auto* panel = new QGroupBox(this);
    auto* pg = new QGridLayout(panel);
    pg->addWidget(new QLabel(QStringLiteral("拼音编码"), panel), 0, 0);
    pg->addWidget(compPicker->search, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("药品名称"), panel), 1, 0);
    edtCompName = named(new QLineEdit(panel), "edtCompName");
    edtCompName->setReadOnly(true);
    Ui::fitChars(edtCompName, Ui::NameChars);
    pg->addWidget(edtCompName, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("药品数量"), panel), 2, 0);
    // Starts at the same "0.00" that resetComponentEntry restores.
    edtCompAmount = named(new QLineEdit(QStringLiteral("0.00"), panel), "edtCompAmount");
    pg->addWidget(edtCompAmount, 2, 1);
    lblCompUnit = named(new QLabel(QStringLiteral("单位"), panel), "lblCompUnit");
    pg->addWidget(lblCompUnit, 2, 2);
    btnCompAdd = named(new QPushButton(QStringLiteral("添加"), panel), "btnCompAdd");
    btnCompDelete = named(new QPushButton(QStringLiteral("删除"), panel), "btnCompDelete");
    pg->addWidget(btnCompAdd, 3, 0);
    pg->addWidget(btnCompDelete, 3, 1);
    lstComponents = named(new QTableWidget(0, 3, panel), "lstComponents");
    lstComponents->setHorizontalHeaderLabels({QStringLiteral("药品名称"), QStringLiteral("数量"), QStringLiteral("单位")});
    lstComponents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstComponents->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstComponents->setSelectionMode(QAbstractItemView::SingleSelection);
    lstComponents->verticalHeader()->hide();
    // Rows as high as the other lists'.
    lstComponents->verticalHeader()->setDefaultSectionSize(lstComponents->fontMetrics().height() + 6);
    // The list under the entry, the panel's width wide: the amount and the unit keep room for
    // what they hold ("1000.00", a unit of a few characters), the name takes the rest.
    QHeaderView* titles = lstComponents->horizontalHeader();
    titles->setSectionResizeMode(0, QHeaderView::Stretch);
    titles->setSectionResizeMode(1, QHeaderView::Fixed);
    titles->setSectionResizeMode(2, QHeaderView::Fixed);
    const QFontMetrics fm = lstComponents->fontMetrics();
    // Each fixed column gets the larger of a sample value's width plus padding and its title's
    // width, so neither the value nor the title is cut.
    lstComponents->setColumnWidth(1, std::max(fm.horizontalAdvance(QStringLiteral("10000.00")) + 16, ColumnTitleWidth(titles, QStringLiteral("数量"))));
    lstComponents->setColumnWidth(2, std::max(fm.horizontalAdvance(QStringLiteral("药药药")) + 16, ColumnTitleWidth(titles, QStringLiteral("单位"))));
    pg->addWidget(lstComponents, 4, 0, 1, 3);

    // The compounds under their form, the components beside both: no empty room under the
    // form where the components' panel is taller.
    auto* left = new QVBoxLayout;
    left->addWidget(grp);
    left->addWidget(dbgHerbal, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 3);
    top->addWidget(panel, 2);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top, 1);
    lay->addWidget(compPicker, 1);

    // Every change of the name recomputes the pinyin and five-stroke codes into their fields; the
    // places that set or clear the name under a QSignalBlocker skip this.
    connect(edtName2, &QLineEdit::textChanged, this, [this](const QString& name) {
        QString py, wb;
        GetPyAndWbCode(DM().db(), name, py, wb);
        edtPY2->setText(py);
        edtWubi2->setText(wb);
    });
    // After each search, an empty result turns add on and modify and delete off.
    const auto search = [this](const QString&) {
        QueryCompoundDrugs();
        if (dbgHerbal->isEmpty()) {
            bbtAdd2->setEnabled(true);
            bbtModify2->setEnabled(false);
            bbtDelete2->setEnabled(false);
        }
    };
    connect(edtPY2, &SearchEdit::searchRequested, this, search);
    connect(edtCode2, &SearchEdit::searchRequested, this, search);
    // A row of -1 means the search matched nothing; loadCompound handles that case.
    connect(dbgHerbal, &QueryList::rowChosen, this, [this](int row, bool) { loadCompound(row); });
    // A row of -1 is reported and focus returns to the search; a choice made other than by Enter
    // takes the drug without touching the amount, while drugTaken below takes it with the amount
    // set.
    connect(compPicker->list, &QueryList::rowChosen, this, [this](int row, bool byEnter) {
        if (row < 0) {
            Msg::info(QStringLiteral("药品字典中无该项药,请在药品字典页面中添加"));
            compPicker->search->setFocus(Qt::OtherFocusReason);
        } else if (!byEnter) {
            takeComponent(false);
        }
    });
    connect(compPicker, &DrugPicker::drugTaken, this, [this] { takeComponent(true); });
    // Only the shown texts are copied; m_compId and m_compSpec stay as they are, so after a reset
    // btnCompAddClick sees no taken drug.
    connect(lstComponents, &QTableWidget::cellClicked, this, [this](int row, int) {
        edtCompName->setText(lstComponents->item(row, 0)->text());
        edtCompAmount->setText(lstComponents->item(row, 1)->text());
        lblCompUnit->setText(lstComponents->item(row, 2)->text());
    });
    connect(bbtAdd2, &QPushButton::clicked, this, &TDrugDictCompoundPage::bbtAdd2Click);
    connect(bbtModify2, &QPushButton::clicked, this, &TDrugDictCompoundPage::bbtModify2Click);
    connect(bbtDelete2, &QPushButton::clicked, this, &TDrugDictCompoundPage::bbtDelete2Click);
    connect(btnCompAdd, &QPushButton::clicked, this, &TDrugDictCompoundPage::btnCompAddClick);
    connect(btnCompDelete, &QPushButton::clicked, this, &TDrugDictCompoundPage::btnCompDeleteClick);

    // Enter leaves the maker picker for the use field whether or not its popup was used.
    Edt_FactPY2->setNextWithoutPopup(edtApply2);
    Edt_FactPY2->setNextAfterPick(edtApply2);
    // Two Enter chains: the entry fields down to the maker, then the use field to the add button,
    // with the component entry (name, amount, add) appended to the second.
    InstallEnterChain({edtName2, edtSpec2, CBUnit2, cbbType2, edtItem2, Edt_FactPY2}, this);
    EnterChain* chain = InstallEnterChain({edtApply2, bbtAdd2}, this);
    chain->add({edtCompName, edtCompAmount, btnCompAdd});
}

// The chain-client flag is kept for QueryComponentDrugs; the combos are filled before
// ClearCompoundFields so it resets each to no choice.
void TDrugDictCompoundPage::prepare(bool chainClient)
{
    m_chainClient = chainClient;
    masterdata::fillNames(cbbType2, QStringLiteral("select Name from DrugType  order by Type_ID"));
    masterdata::fillNames(CBUnit2, QStringLiteral("select Name from DrugUnit "));
    masterdata::fillNames(cbbMedicamentType2, QStringLiteral("select Name from MedicamentType "));
    ClearCompoundFields();
    QueryCompoundDrugs();
}

// Filters the compound list by both code fields; the result tells whether the list could be read.
bool TDrugDictCompoundPage::QueryCompoundDrugs()
{
    const DrugDictQuery q = CompoundListQuery(DM().dialect(), edtPY2->text(), edtCode2->text());
    return dbgHerbal->setQuery(q.sql, q.binds, q.defaultOrder);
}

// The first row is selected after each search, so takeComponent has a current row whenever
// something matched.
bool TDrugDictCompoundPage::QueryComponentDrugs()
{
    const DrugDictQuery q = DictDrugPickQuery(DM().dialect(), compPicker->search->text(), m_chainClient);
    const bool ok = compPicker->list->setQuery(q.sql, q.binds, q.defaultOrder);
    compPicker->list->selectRowIndex(0);
    return ok;
}

// The blocker stops the name's clearing from recomputing the codes; forgetting m_compound and
// m_parts empties the components table and turns modify and delete off.
void TDrugDictCompoundPage::ClearCompoundFields()
{
    {
        const QSignalBlocker b(edtName2);
        for (QLineEdit* e : {static_cast<QLineEdit*>(edtPY2), edtName2, edtSpec2, edtApply2, edtItem2,
                             static_cast<QLineEdit*>(edtCode2), edtWubi2})
            e->clear();
    }
    Edt_FactPY2->clearPicked();
    cbxRecipe2->setChecked(true);
    cbxNation2->setChecked(false);
    cbxPoison2->setChecked(false);
    for (QComboBox* c : {cbbType2, CBUnit2, cbbMedicamentType2})
        c->setCurrentIndex(-1);
    m_compound = QVariant();
    m_parts.clear();
    showComponents();
    resetComponentEntry();
    bbtModify2->setEnabled(false);
    bbtDelete2->setEnabled(false);
}

// m_compId of 0 marks that no drug has been taken into the entry.
void TDrugDictCompoundPage::resetComponentEntry()
{
    compPicker->search->clear();
    edtCompName->clear();
    edtCompAmount->setText(QStringLiteral("0.00"));
    lblCompUnit->setText(QStringLiteral("单位"));
    m_compId = 0;
    m_compSpec.clear();
}

// Rebuilds the table from m_parts in order, one row per component, so a table row's index is its
// index in m_parts, which btnCompDeleteClick relies on.
void TDrugDictCompoundPage::showComponents()
{
    lstComponents->setRowCount(0);
    for (const CompoundComponent& c : m_parts) {
        const int r = lstComponents->rowCount();
        lstComponents->insertRow(r);
        lstComponents->setItem(r, 0, new QTableWidgetItem(c.name));
        auto* amount = new QTableWidgetItem(Money::text(c.amount));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lstComponents->setItem(r, 1, amount);
        lstComponents->setItem(r, 2, new QTableWidgetItem(c.unit));
    }
}

// Fills the form from the chosen list row, right-trimmed, then reads that compound's components
// from the database.
void TDrugDictCompoundPage::loadCompound(int row)
{
    if (row < 0) {
        Msg::info(QStringLiteral("配置药品字典中无该项药,请填写详细信息后添加"));
        bbtAdd2->setEnabled(true);
        edtName2->setFocus(Qt::OtherFocusReason);
        return;
    }
    const auto v = [this, row](const char* f) { return dbgHerbal->valueAt(row, QLatin1String(f)); };
    const auto s = [&v](const char* f) { return rtrim(v(f).toString()); };
    m_compound = v("Drug_ID");
    {
        // The stored codes are shown as they are, not recomputed from the name.
        const QSignalBlocker b(edtName2);
        edtName2->setText(s("DrugName"));
    }
    edtSpec2->setText(s("DrugSpec"));
    CBUnit2->setCurrentIndex(FindComboItem(CBUnit2, s("DrugUnit")));
    cbbType2->setCurrentIndex(FindComboItem(cbbType2, s("DrugType")));
    cbbMedicamentType2->setCurrentIndex(FindComboItem(cbbMedicamentType2, s("MedicamentType")));
    edtItem2->setText(s("item_code"));
    edtApply2->setText(s("DrugApply"));
    // The maker is set by name only, with no id.
    Edt_FactPY2->setPicked(QVariant(), s("Manufacturer"));
    edtPY2->setText(s("py_code"));
    edtWubi2->setText(s("d_code"));
    // A stored IsRecipe of 1 means not OTC, so the box is ticked for any other value.
    cbxRecipe2->setChecked(v("IsRecipe").toInt() != 1);
    bbtModify2->setEnabled(true);
    bbtDelete2->setEnabled(true);
    QString error;
    // On a read failure a warning is logged and a notice shown; the form stays loaded but m_parts
    // and the table are not replaced.
    const auto parts = CompoundComponents(DM().db(), m_compound.toInt(), &error);
    if (!parts) {
        qWarning("database error: %s", qPrintable(error));
        Notice::failed();
        return;
    }
    m_parts = *parts;
    showComponents();
}

// Copies the picker's current record into the entry; with setAmount the amount becomes 1, focused
// and selected so typing replaces it.
void TDrugDictCompoundPage::takeComponent(bool setAmount)
{
    const int row = compPicker->list->currentRowIndex();
    if (row < 0)
        return;
    const QSqlRecord r = compPicker->list->currentRecord();
    m_compId = r.value(QStringLiteral("Drug_ID")).toInt();
    m_compSpec = rtrim(r.value(QStringLiteral("DrugSpec")).toString());
    edtCompName->setText(rtrim(r.value(QStringLiteral("DrugName")).toString()));
    lblCompUnit->setText(rtrim(r.value(QStringLiteral("DrugUnit")).toString()));
    {
        // The blocker keeps the new search text from starting another search.
        const QSignalBlocker b(compPicker->search);
        compPicker->search->setText(rtrim(r.value(QStringLiteral("py_code")).toString()));
    }
    if (setAmount) {
        edtCompAmount->setText(QStringLiteral("1"));
        edtCompAmount->setFocus(Qt::OtherFocusReason);
        edtCompAmount->selectAll();
    }
}

// CheckComponent checks the name and amount text and writes the parsed amount; its field tells
// whether to focus the search or the amount. With m_compId 0 it receives an empty name.
void TDrugDictCompoundPage::btnCompAddClick()
{
    double amount = 0;
    // A name shown without a drug taken (a clicked list item) is no component to add.
    if (const auto p = CheckComponent(m_compId > 0 ? edtCompName->text() : QString(), edtCompAmount->text(), &amount)) {
        Msg::show(p->kind, p->message, p->caption, QMessageBox::Ok);
        if (p->field == QLatin1String("name"))
            compPicker->search->setFocus(Qt::OtherFocusReason);
        else
            edtCompAmount->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The component keeps the taken drug's id and spec, the shown name and unit, and the parsed
    // amount.
    m_parts.push_back({m_compId, edtCompName->text(), amount, lblCompUnit->text(), m_compSpec});
    showComponents();
    resetComponentEntry();
    compPicker->search->setFocus(Qt::OtherFocusReason);
}

// Removes the selected component only when the selection is within m_parts; the entry is reset
// either way.
void TDrugDictCompoundPage::btnCompDeleteClick()
{
    const int row = lstComponents->currentRow();
    if (row >= 0 && row < static_cast<int>(m_parts.size())) {
        m_parts.erase(m_parts.begin() + row);
        showComponents();
    }
    resetComponentEntry();
}

// Collects the form as CompoundFields: the maker as its typed text, unchosen combos as empty
// strings, OTC from the hidden box.
CompoundFields TDrugDictCompoundPage::fields() const
{
    CompoundFields f;
    f.DrugName = edtName2->text();
    f.DrugSpec = edtSpec2->text();
    f.Manufacturer = Edt_FactPY2->text();
    f.DrugUnit = comboText(CBUnit2);
    f.DrugType = comboText(cbbType2);
    f.MedicamentType = comboText(cbbMedicamentType2);
    f.DrugApply = edtApply2->text();
    f.PY_Code = edtPY2->text();
    f.D_Code = edtWubi2->text();
    f.Item_Code = edtItem2->text();
    f.otc = cbxRecipe2->isChecked();
    return f;
}

// Shows the problem, then focuses the pinyin field for a PY_Code problem and the name for any
// other.
void TDrugDictCompoundPage::focusProblem(const FieldProblem& p)
{
    Msg::show(p.kind, p.message, p.caption, QMessageBox::Ok);
    if (p.field == QLatin1String("PY_Code"))
        edtPY2->setFocus(Qt::OtherFocusReason);
    else
        edtName2->setFocus(Qt::OtherFocusReason);
}

bool TDrugDictCompoundPage::unitAccepted(const CompoundFields& f)
{
    // The till sells a compound by its unit ("付数" beside it): one without a unit is stored
    // only when the user says so.
    if (!f.DrugUnit.trimmed().isEmpty() || Msg::askOkCancel(QStringLiteral("没有选择单位，确定要保存该配置药品吗？")))
        return true;
    CBUnit2->setFocus(Qt::OtherFocusReason);
    return false;
}

// Validation runs first, then the unit confirmation; the compound and m_parts are written
// together, and on failure the form is left as entered.
void TDrugDictCompoundPage::bbtAdd2Click()
{
    const CompoundFields f = fields();
    if (const auto p = CheckCompound(f)) {
        focusProblem(*p);
        return;
    }
    if (!unitAccepted(f))
        return;
    if (CompoundAdd(DM().db(), f, m_parts) != DataResult::Ok) {
        Notice::failed();
        return;
    }
    ClearCompoundFields();
    QueryCompoundDrugs();
}

// Needs a loaded compound; otherwise the same checks and write as add, keyed by m_compound.
void TDrugDictCompoundPage::bbtModify2Click()
{
    if (!m_compound.isValid()) {
        Msg::error(QStringLiteral("请选择要修改的药品!"));
        return;
    }
    const CompoundFields f = fields();
    if (const auto p = CheckCompound(f)) {
        focusProblem(*p);
        return;
    }
    if (!unitAccepted(f))
        return;
    if (CompoundModify(DM().db(), m_compound, f, m_parts) != DataResult::Ok) {
        Notice::failed();
        return;
    }
    ClearCompoundFields();
    QueryCompoundDrugs();
}

// The confirmation is asked before checking that a compound is loaded.
void TDrugDictCompoundPage::bbtDelete2Click()
{
    if (!Msg::askOkCancel(QStringLiteral("是否真的删除该药品？")))
        return;
    if (!m_compound.isValid()) {
        Msg::error(QStringLiteral("请选择要删除的药品!"));
        return;
    }
    switch (CompoundDelete(DM().db(), m_compound)) {
    case DataResult::Ok:
        ClearCompoundFields();
        QueryCompoundDrugs();
        return;
    // InUse leaves the form and list unchanged and only reports that the drug cannot be deleted.
    case DataResult::InUse:
        Msg::info(QStringLiteral("该药品信息正在使用，不能删除,请检查！"));
        return;
    default:
        Notice::failed();
        return;
    }
}
