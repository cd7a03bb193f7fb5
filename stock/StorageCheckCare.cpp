/*
 * Runs the storage-care screen, with a care tab and a history tab. On the care tab the kind box
 * selects either the batch list (the operator's places, optionally narrowed by code) or a to-do
 * list. Choosing a row copies its keys into m_row and its details into read-only fields. Recording
 * checks the entry, may ask to freeze or release the row, and calls RecordCare; it then reloads
 * the records and moves the list to the to-do view. The history tab's QueryScreen combines a date
 * range, the drug type and conditions built from historyFilter, and a drug picker fills the code
 * and name. The print buttons preview report layouts over the rows their grids hold.
 */
#include "StorageCheckCare.h"

#include "StockOutKit.h"
#include "ValidQuery.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Report.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/EnterChain.h"
#include "app/ui/NameCombo.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace StockKit;

namespace {

const char* const NoRowText = "没有该库存的药,请检查!";

QString Unqualified()
{
    // The shared constants are UTF-8 char strings, so the texts compared against combo entries
    // must be decoded the same way.
    return QString::fromUtf8(CareUnqualified);
}

// The columns of the care records and of the history: the same but for the drug's kind.
std::vector<ListColumn> careColumns(const std::vector<ListColumn>& kindColumns)
{
    // The caller's kind columns go after the spec and before the amount. The records grid passes
    // unit and kind; the history passes the dosage form.
    std::vector<ListColumn> cols{{QStringLiteral("CheckDate"), QStringLiteral("检查日期"), 80, ColFmt::Date},
                                 {QStringLiteral("DrugName"), QStringLiteral("通用名"), 140},
                                 {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90}};
    cols.insert(cols.end(), kindColumns.begin(), kindColumns.end());
    cols.insert(cols.end(), {{QStringLiteral("StorageAmount"), QStringLiteral("数量"), 60, ColFmt::Money},
                             {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 140},
                             {QStringLiteral("ProductNo"), QStringLiteral("批号"), 80},
                             {QStringLiteral("ValidTime"), QStringLiteral("有效期至"), 60},
                             {QStringLiteral("StorageAddress"), QStringLiteral("存放地点"), 70},
                             {QStringLiteral("Package"), QStringLiteral("包装情况"), 60},
                             {QStringLiteral("ActionMemo1"), QStringLiteral("处理意见"), 80},
                             {QStringLiteral("ActionMemo2"), QStringLiteral("备注"), 100},
                             {QStringLiteral("OperName"), QStringLiteral("操作员"), 60}});
    return cols;
}

} // namespace

Tfrm_StorageCheck* frm_StorageCheck()
{
    // Same single-instance pattern: a destroyed screen is rebuilt on the next call.
    static QPointer<Tfrm_StorageCheck> f;
    if (!f)
        f = new Tfrm_StorageCheck;
    return f;
}

Tfrm_StorageCheck::Tfrm_StorageCheck(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frm_StorageCheck"));
    setWindowTitle(QStringLiteral("在库药品养护"));
    buildUi();
}

void Tfrm_StorageCheck::buildUi()
{
    auto* top = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    auto* care = new QWidget(PageControl1);
    auto* query = new QWidget(PageControl1);
    PageControl1->addTab(care, QStringLiteral("药品养护"));
    PageControl1->addTab(query, QStringLiteral("养护查询"));
    top->addWidget(PageControl1);
    buildCarePage(care);
    buildQueryPage(query);
    // Index 1 is the history tab, so each switch to it reruns the history with the current
    // filters.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            RunHistory();
    });
}

void Tfrm_StorageCheck::buildCarePage(QWidget* page)
{
    auto* lay = new QVBoxLayout(page);

    auto* kinds = new QHBoxLayout;
    CBType = named(new QComboBox(page), "CBType");
    // The entry order must match CareKind, because kind() casts the index straight to it.
    CBType->addItems({QStringLiteral("所有库存信息"), QStringLiteral("正常库存信息"), QStringLiteral("冻结库存信息"),
                      QStringLiteral("未养护库存信息")});
    CBType1 = named(new QComboBox(page), "CBType1");
    CBType1->addItems({QStringLiteral("全部"), QStringLiteral("特殊药品"), QStringLiteral("近效期药品"), QStringLiteral("本季度未养护的药品")});
    CBType1->hide();
    kinds->addWidget(new QLabel(QStringLiteral("库存信息")));
    kinds->addWidget(CBType);
    kinds->addWidget(CBType1);
    kinds->addStretch();
    lay->addLayout(kinds);

    auto* group = new QGroupBox(QStringLiteral("库存养护检查信息输入"), page);
    auto* g = new QGridLayout(group);
    edtPY = named(new SearchEdit(group), "edtPY");
    edtName = named(readOnlyEdit(group), "edtName");
    Ui::fitChars(edtName, Ui::NameChars);
    edtSpec = named(readOnlyEdit(group), "edtSpec");
    Ui::fitText(edtSpec, Ui::specSample());
    edtUnit = named(readOnlyEdit(group), "edtUnit");
    edtManufacturer = named(readOnlyEdit(group), "edtManufacturer");
    Ui::fitChars(edtManufacturer, Ui::MakerChars);
    edtProductNo = named(readOnlyEdit(group), "edtProductNo");
    edtValidTime = named(readOnlyEdit(group), "edtValidTime");
    edtAmount = named(new QLineEdit(group), "edtAmount");
    EdtCabinet = named(new QLineEdit(group), "EdtCabinet");
    CBOTC = named(new QCheckBox(QStringLiteral("OTC"), group), "CBOTC");
    CBOTC->setEnabled(false); // shows the drug's kind, changes nothing
    CBActive = named(new QCheckBox(QStringLiteral("冻结"), group), "CBActive");
    CB_Package = named(new QComboBox(group), "CB_Package");
    // The first, empty entry records no finding. CB_PackageChange and the history filter compare
    // against the decoded "不合格" text.
    CB_Package->addItems({QString(), QString::fromUtf8(CareQualified), Unqualified()});
    Edt_Reason = named(new QLineEdit(group), "Edt_Reason");
    CB_Advice = named(new QComboBox(group), "CB_Advice");
    CB_Advice->setEditable(true);
    // Editable without insertion: typed advice is not added to the list, but currentText returns
    // it, so btnRecClick records it.
    CB_Advice->setInsertPolicy(QComboBox::NoInsert);
    CB_Advice->addItems({QString(), QStringLiteral("继续使用"), QStringLiteral("停止使用"), QStringLiteral("其它状况")});
    EdtMemo = named(new QLineEdit(group), "EdtMemo");
    btnRec = named(new QPushButton(QStringLiteral("记录"), group), "btnRec");
    addField(g, 0, 0, QStringLiteral("药品编码"), edtPY);
    addField(g, 0, 1, QStringLiteral("通 用 名"), edtName);
    addField(g, 0, 2, QStringLiteral("规    格"), edtSpec);
    addField(g, 0, 3, QStringLiteral("单    位"), edtUnit);
    // The maker under the drug's name and on over the 规格's label: the long texts share a
    // column (1024-pixel screens).
    addField(g, 1, 0, QStringLiteral("生产批号"), edtProductNo);
    auto* makerLabel = new QLabel(QStringLiteral("生产企业"), group);
    makerLabel->setBuddy(edtManufacturer);
    g->addWidget(makerLabel, 1, 2);
    g->addWidget(edtManufacturer, 1, 3, 1, 3);
    addField(g, 1, 3, QStringLiteral("有效期至"), edtValidTime);
    addField(g, 2, 0, QStringLiteral("货柜"), EdtCabinet);
    g->addWidget(CBOTC, 2, 2);
    g->addWidget(CBActive, 2, 3);
    addField(g, 2, 2, QStringLiteral("质量状况"), CB_Package);
    addField(g, 2, 3, QStringLiteral("不合格原因"), Edt_Reason, &lblReason);
    addField(g, 3, 0, QStringLiteral("处理意见"), CB_Advice);
    addField(g, 3, 1, QStringLiteral("备    注"), EdtMemo);
    addField(g, 3, 2, QStringLiteral("数量"), edtAmount);
    g->addWidget(btnRec, 3, 7);
    // The reason row appears only when "不合格" is chosen (CB_PackageChange), and ClearEntry hides it
    // again.
    lblReason->hide();
    Edt_Reason->hide();
    lay->addWidget(group);

    auto* title = new QHBoxLayout;
    // Starts with the first kind's text. ShowKind and CBType1Change keep it naming the list shown.
    Label20 = named(new QLabel(CBType->itemText(0), page), "Label20");
    Btn_Print = named(new QPushButton(QStringLiteral("打印未养护报表"), page), "Btn_Print");
    Btn_Print->hide();
    title->addWidget(Label20);
    title->addStretch();
    title->addWidget(Btn_Print);
    lay->addLayout(title);

    wwDBGrid1 = named(new QueryList(page), "wwDBGrid1");
    // The inverse tick marks rows whose IsActive is 0, that is, frozen rows, under the "冻结"
    // heading.
    wwDBGrid1->setColumns({{QStringLiteral("IsActive"), QStringLiteral("冻结"), 40, ColFmt::TickInverse},
                           {QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 140},
                           {QStringLiteral("SecondName"), QStringLiteral("简称"), 90},
                           {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                           {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                           {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60},
                           {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                           {QStringLiteral("ProductNo"), QStringLiteral("批号"), 80},
                           {QStringLiteral("StockDate"), QStringLiteral("进货时间"), 80, ColFmt::Date},
                           {QStringLiteral("StockAmount"), QStringLiteral("库存量"), 60, ColFmt::Money},
                           {QStringLiteral("ValidTime"), QStringLiteral("有效期至"), 60},
                           {QStringLiteral("Cabinet"), QStringLiteral("存放货柜"), 70},
                           {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 140}});
    wwDBGrid1->setFirstRows(200);
    lay->addWidget(wwDBGrid1, 3);
    // Linked both ways: the search field drives this list, and the list knows which field to
    // return to.
    edtPY->setList(wwDBGrid1);
    wwDBGrid1->setSearchField(edtPY);

    wwDBGrid2 = named(new QueryList(page), "wwDBGrid2");
    wwDBGrid2->setColumns(careColumns({{QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                                       {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60}}));
    wwDBGrid2->setFirstRows(200);
    lay->addWidget(wwDBGrid2, 2);

    connect(CBType, &QComboBox::activated, this, &Tfrm_StorageCheck::CBTypeChange);
    connect(CBType1, &QComboBox::activated, this, &Tfrm_StorageCheck::CBType1Change);
    // The to-do lists take no code, so a search while one is shown leaves the list as it is.
    connect(edtPY, &SearchEdit::searchRequested, this, [this] {
        if (kind() != CareKind::ToDo)
            RunList();
    });
    // byEnter tells TakeRow whether to keep the typed code and move focus on to the quality box.
    connect(wwDBGrid1, &QueryList::rowChosen, this, [this](int, bool byEnter) { TakeRow(byEnter); });
    connect(CB_Package, &QComboBox::activated, this, &Tfrm_StorageCheck::CB_PackageChange);
    connect(btnRec, &QPushButton::clicked, this, &Tfrm_StorageCheck::btnRecClick);
    connect(Btn_Print, &QPushButton::clicked, this, &Tfrm_StorageCheck::Btn_PrintClick);

    // The reason box is skipped while hidden.
    m_chain = InstallEnterChain({edtAmount, EdtCabinet, CBActive, CB_Package, Edt_Reason, CB_Advice, EdtMemo, btnRec}, this);
}

void Tfrm_StorageCheck::buildQueryPage(QWidget* page)
{
    auto* lay = new QVBoxLayout(page);
    History = new QueryScreen(page);
    auto* f = History->filters();
    // Both pickers filter SC.CheckDate. formShow sets them to the last 30 days.
    std::tie(DateTimePicker1, DateTimePicker2) = f->dateRange(QStringLiteral("SC.CheckDate"));
    cbbDrugType = named(f->types(QStringLiteral("D.DrugType"), QStringLiteral("药品类型")), "cbbDrugType");
    // Conditions are built into a local bind list and then appended to the screen's list. An empty
    // filter returns an empty string.
    f->custom([this](Sql::Binds& b) {
        Sql::Binds own;
        const QStringList c = CareHistoryConditions(DM().dialect(), historyFilter(), own);
        b.insert(b.end(), own.begin(), own.end());
        return c.join(QStringLiteral(" and "));
    });
    // The base statement ends in "where 1=1", so the screen's date and custom conditions can
    // follow with "and".
    History->statement(CareHistoryBaseSql(), QStringLiteral("SC.CheckDate"));
    wwDBGrid3 = named(History->list(), "wwDBGrid3");
    History->columns(careColumns({{QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60}}));

    Drugs = new DrugPicker(page);
    Drugs->hide(); // its field and list sit in the page's own layout
    EdtPY1 = named(Drugs->search, "EdtPY1");
    wwDBGrid4 = named(Drugs->list, "wwDBGrid4");
    Drugs->setEmptyMessage(QStringLiteral("药品字典中无该项药,请先添加!"));
    EdtName1 = named(readOnlyEdit(page), "EdtName1");
    Ui::fitChars(EdtName1, Ui::NameChars);
    CB_OTC = named(new QComboBox(page), "CB_OTC");
    CB_OTC->addItems({QStringLiteral("所有药品"), QStringLiteral("处方药"), QStringLiteral("非处方药")});
    CBBQuality = named(new QComboBox(page), "CBBQuality");
    CBBQuality->addItems({QStringLiteral("全部"), QString::fromUtf8(CareQualified), Unqualified()});
    BitBtn4 = named(new QPushButton(QStringLiteral("打印养护报表"), page), "BitBtn4");
    BtnPrint = named(new QPushButton(QStringLiteral("打印不合格药品记录"), page), "BtnPrint");
    BtnPrint->hide();

    auto* group = new QGroupBox(QStringLiteral("查询信息"), page);
    auto* g = new QVBoxLayout(group);
    g->addWidget(f);
    auto* row = new QHBoxLayout;
    for (const auto& [label, w] : {std::pair<const char*, QWidget*>{"拼音代码", EdtPY1}, {"通 用 名", EdtName1}, {"OTC", CB_OTC},
                                   {"质量情况", CBBQuality}}) {
        row->addWidget(new QLabel(QString::fromUtf8(label)));
        row->addWidget(w);
    }
    row->addStretch();
    row->addWidget(BitBtn4);
    row->addWidget(BtnPrint);
    g->addLayout(row);
    lay->addWidget(group);
    auto* lists = new QHBoxLayout;
    // The picker is hidden, so its list is moved onto this page to be shown beside the history.
    wwDBGrid4->setParent(page);
    lists->addWidget(wwDBGrid4, 1);
    lists->addWidget(History, 3);
    lay->addLayout(lists, 1);

    // Any change to the name reruns the history. That covers the picker's choice and clearing on
    // an empty code. historyFilter itself reads the code field, not the name.
    connect(EdtName1, &QLineEdit::textChanged, this, &Tfrm_StorageCheck::RunHistory);
    connect(CB_OTC, &QComboBox::activated, f, &FilterBar::notifyChanged);
    connect(CBBQuality, &QComboBox::activated, this, &Tfrm_StorageCheck::CBBQualityChange);
    connect(EdtPY1, &SearchEdit::searchRequested, this, [this](const QString& text) {
        // An emptied code clears the name, which reruns the history without a drug filter.
        if (text.isEmpty())
            EdtName1->clear();
    });
    connect(EdtPY1, &SearchEdit::movedToList, this, [this] {
        if (wwDBGrid4->isEmpty()) {
            Msg::error(QStringLiteral("药品字典中无该项药品,请先添加!"));
            EdtPY1->setFocus(Qt::OtherFocusReason);
        }
    });
    connect(Drugs, &DrugPicker::drugTaken, this, [this](const QVariant&, const QSqlRecord& r) {
        EdtPY1->setText(r.value(QStringLiteral("py_code")).toString());
        EdtName1->setText(r.value(QStringLiteral("DrugName")).toString());
    });
    connect(BitBtn4, &QPushButton::clicked, this, &Tfrm_StorageCheck::BitBtn4Click);
    connect(BtnPrint, &QPushButton::clicked, this, &Tfrm_StorageCheck::BtnPrintClick);
    EdtPY1->installEventFilter(this);
}

bool Tfrm_StorageCheck::eventFilter(QObject* o, QEvent* e)
{
    // Enter in an empty drug field lifts the drug filter.
    if (o == EdtPY1 && e->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(e)) && EdtPY1->text().isEmpty()) {
        EdtName1->clear();
        // Returning true consumes the Enter, so the field does not also pass it on as a search.
        return true;
    }
    return ScreenBase::eventFilter(o, e);
}

CareKind Tfrm_StorageCheck::kind() const
{
    // An index of -1 (nothing selected) falls back to the first entry instead of an invalid enum
    // value.
    return static_cast<CareKind>(std::max(0, CBType->currentIndex()));
}

CareToDo Tfrm_StorageCheck::toDo() const
{
    return static_cast<CareToDo>(std::max(0, CBType1->currentIndex()));
}

void Tfrm_StorageCheck::formShow()
{
    {
        // Blocked so that setting the dates does not run the history twice. It runs once, below,
        // with both dates set.
        const QSignalBlocker b1(DateTimePicker1);
        const QSignalBlocker b2(DateTimePicker2);
        DateTimePicker1->setDate(QDate::currentDate().addDays(-30));
        DateTimePicker2->setDate(QDate::currentDate());
    }
    // The type list is reloaded only when the combo really is a NameCombo, with "全部" as its first
    // entry.
    if (auto* types = qobject_cast<NameCombo*>(cbbDrugType))
        types->load(QStringLiteral("select Name, Name from DrugType order by Name"), {}, QStringLiteral("全部"));
    cbbDrugType->setCurrentIndex(0);
    CB_OTC->setCurrentIndex(0);
    ClearEntry();
    // The kind box is back on its first entry: the list follows it.
    CBType->setCurrentIndex(0);
    ShowKind();
    PageControl1->setCurrentIndex(0);
    LoadRecords();
    // The batch list is read on the first show only; a later show keeps it (it may be long),
    // unless it shows a to-do list that the kind box no longer names.
    if (!m_listLoaded || m_listIsToDo)
        RunList();
    m_listLoaded = true;
    RunHistory();
    Drugs->runSearch();
    edtPY->setFocus(Qt::OtherFocusReason);
}

void Tfrm_StorageCheck::ClearEntry()
{
    // With m_row empty, btnRecClick refuses to record until a row is taken again.
    m_row.reset();
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtPY), edtName, edtSpec, edtUnit, edtManufacturer, edtProductNo, edtValidTime,
                         edtAmount, EdtCabinet, Edt_Reason, EdtMemo})
        e->clear();
    CBOTC->setChecked(false);
    CBActive->setChecked(false);
    CB_Package->setCurrentIndex(0);
    CB_Advice->setCurrentIndex(0);
    CB_Advice->setEditText(QString());
    lblReason->hide();
    Edt_Reason->hide();
}

void Tfrm_StorageCheck::ShowKind()
{
    Label20->setText(CBType->currentText());
    // Picking the to-do kind always resets the to-do box to "全部". The records grid is hidden while
    // a to-do list is shown.
    const bool toDoList = kind() == CareKind::ToDo;
    if (toDoList)
        CBType1->setCurrentIndex(0);
    CBType1->setVisible(toDoList);
    Btn_Print->setVisible(toDoList);
    wwDBGrid2->setVisible(!toDoList);
}

void Tfrm_StorageCheck::CBTypeChange()
{
    ShowKind();
    RunList();
}

void Tfrm_StorageCheck::CBType1Change()
{
    // Example: "未养护库存信息：近效期药品".
    Label20->setText(CBType->currentText() + QStringLiteral("：") + CBType1->currentText());
    RunList();
}

void Tfrm_StorageCheck::RunList()
{
    m_listIsToDo = kind() == CareKind::ToDo;
    // nearDays matters only for the near-expiry list; the other to-do queries ignore the 0 passed.
    const CareList l = m_listIsToDo ? CareToDoQuery(toDo(), QDate::currentDate(), toDo() == CareToDo::NearExpiry ? NearExpiryDays() : 0)
                                    : CareBatchListQuery(DM().dialect(), CurrentOperator.Oper_ID, edtPY->text(), kind());
    wwDBGrid1->setQuery(l.sql, l.binds);
}

void Tfrm_StorageCheck::LoadRecords()
{
    const CareList l = CareRecordsQuery();
    // The records come in AutoIndex order, that is, in the order they were written.
    wwDBGrid2->setQuery(l.sql, l.binds, QStringLiteral("S.AutoIndex"));
}

void Tfrm_StorageCheck::TakeRow(bool byEnter)
{
    // A row must be both present and selected; otherwise focus goes back to the code field.
    if (wwDBGrid1->isEmpty() || wwDBGrid1->currentRowIndex() < 0) {
        Msg::show(Msg::Kind::Question, QString::fromUtf8(NoRowText), QStringLiteral("提示"), QMessageBox::Ok);
        edtPY->setFocus(Qt::OtherFocusReason);
        return;
    }
    const auto v = [this](const char* field) { return wwDBGrid1->value(QString::fromLatin1(field)); };
    TakenRow r;
    r.storageIndex = v("Storage_Index").toInt();
    r.drugId = v("Drug_ID").toInt();
    r.stockIndex = v("Stock_Index").toString();
    r.validTime = v("ValidTime").toString();
    r.productNo = v("ProductNo").toString();
    // IsActive 0 means frozen. btnRecClick compares the freeze tick against this saved state.
    r.frozen = v("IsActive").toInt() == 0;
    m_row = r;
    edtName->setText(v("DrugName").toString());
    edtSpec->setText(v("DrugSpec").toString());
    edtUnit->setText(v("DrugUnit").toString());
    edtManufacturer->setText(v("Manufacturer").toString());
    edtProductNo->setText(r.productNo);
    edtValidTime->setText(r.validTime);
    // Two decimals in a six-character field: 12.5 becomes " 12.50". btnRecClick trims it before
    // parsing.
    edtAmount->setText(QString::asprintf("%6.2f", v("StockAmount").toDouble()));
    // After Enter the typed code stays; after a click the field takes the drug's pinyin code.
    if (!byEnter)
        edtPY->setText(v("PY_Code").toString());
    EdtCabinet->setText(v("Cabinet").toString());
    // The tick is set for every IsRecipe value other than 1.
    CBOTC->setChecked(v("IsRecipe").toInt() != 1);
    CBActive->setChecked(r.frozen);
    if (byEnter)
        CB_Package->setFocus(Qt::OtherFocusReason);
}

void Tfrm_StorageCheck::CB_PackageChange()
{
    const bool unqualified = CB_Package->currentText() == Unqualified();
    lblReason->setVisible(unqualified);
    Edt_Reason->setVisible(unqualified);
    if (unqualified)
        Edt_Reason->setFocus(Qt::OtherFocusReason);
}

void Tfrm_StorageCheck::btnRecClick()
{
    if (!m_row || edtName->text().isEmpty() || edtAmount->text().trimmed().isEmpty()) {
        Msg::error(QStringLiteral("请填写完整信息！"));
        return;
    }
    // parseQuantity yields nothing for text that is not a valid quantity, and focus goes back to
    // the amount.
    const auto amount = Money::parseQuantity(edtAmount->text().trimmed());
    if (!amount) {
        Msg::error(QString::fromUtf8(BadInputText));
        edtAmount->setFocus(Qt::OtherFocusReason);
        return;
    }
    CareInput in;
    in.storageIndex = m_row->storageIndex;
    in.drugId = m_row->drugId;
    in.stockIndex = m_row->stockIndex;
    in.amount = *amount;
    in.place = EdtCabinet->text();
    in.validTime = m_row->validTime;
    in.productNo = m_row->productNo;
    in.operId = CurrentOperator.Oper_ID;
    in.package = CB_Package->currentText();
    in.advice = CB_Advice->currentText();
    in.memo = EdtMemo->text();
    in.reason = Edt_Reason->text();
    // The question is asked only when the tick differs from the row's saved state. Example: a
    // frozen row with the tick cleared asks "解冻" and, on OK, sets freeze false, which writes
    // IsActive 1. On Cancel the record is still written, without the change.
    if (CBActive->isChecked() != m_row->frozen
        && Msg::askOkCancel(m_row->frozen ? QStringLiteral("解冻该库存！") : QStringLiteral("冻结该库存！")))
        in.freeze = CBActive->isChecked();
    QString err;
    const CareOutcome outcome = RecordCare(DM().db(), in, &err);
    if (outcome == CareOutcome::Failed) {
        qWarning("care record failed: %s", qPrintable(err));
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    }
    if (outcome == CareOutcome::RowGone) {
        Msg::error(QString::fromUtf8(NoRowText));
        ClearEntry();
        RunList();
        return;
    }
    // The cursor goes on to the row after the one recorded (a to-do list drops that one).
    const int at = wwDBGrid1->currentRowIndex();
    // The next row's key is read before the reload. At the last row it is invalid, and the cursor
    // then falls back to the old index.
    const QVariant next = at >= 0 ? wwDBGrid1->valueAt(at + 1, QStringLiteral("Storage_Index")) : QVariant();
    ClearEntry();
    LoadRecords();
    // From a record on the list shows what is still to do, and the kind box says so (a to-do
    // choice made before stays); a list newly switched to starts at its first row.
    const bool switched = kind() != CareKind::ToDo;
    if (switched) {
        // Setting the index does not emit activated, so ShowKind is called directly to update the
        // label, the to-do box and the grids.
        CBType->setCurrentIndex(static_cast<int>(CareKind::ToDo));
        ShowKind();
    }
    RunList();
    if (switched)
        wwDBGrid1->selectRowIndex(0);
    else if (!next.isValid() || !wwDBGrid1->locate(QStringLiteral("Storage_Index"), next))
        wwDBGrid1->selectRowIndex(std::max(0, at));
    wwDBGrid1->setFocus(Qt::OtherFocusReason);
}

void Tfrm_StorageCheck::Btn_PrintClick()
{
    // The to-do box's text becomes the print's subtitle line.
    PreviewList(ToDoReportDef(CBType1->currentText()), *wwDBGrid1, this);
}

CareHistoryFilter Tfrm_StorageCheck::historyFilter() const
{
    CareHistoryFilter f;
    f.from = DateTimePicker1->date();
    f.to = DateTimePicker2->date();
    f.py = EdtPY1->text();
    // The index maps directly onto the filter's otc values: 0 all, 1 prescription, 2
    // non-prescription.
    f.otc = std::max(0, CB_OTC->currentIndex());
    // Index 0 ("全部") leaves quality empty, meaning any finding.
    if (CBBQuality->currentIndex() > 0)
        f.quality = CBBQuality->currentText();
    return f;
}

void Tfrm_StorageCheck::RunHistory()
{
    History->run();
}

void Tfrm_StorageCheck::CBBQualityChange()
{
    // The unqualified print is offered only while the history is filtered to "不合格".
    BtnPrint->setVisible(CBBQuality->currentText() == Unqualified());
    RunHistory();
}

void Tfrm_StorageCheck::BitBtn4Click()
{
    PreviewList(CareReportDef(DateTimePicker1->date(), DateTimePicker2->date(), cbbDrugType->currentText()), *wwDBGrid3, this);
}

void Tfrm_StorageCheck::BtnPrintClick()
{
    PreviewList(UnqualifiedReportDef(), *wwDBGrid3, this);
}

void Tfrm_StorageCheck::ShowUnqualified()
{
    // Index 2 is "不合格". setCurrentIndex does not emit activated, so the print button is shown here
    // directly.
    CBBQuality->setCurrentIndex(2);
    BtnPrint->show();
}

Rpt::ReportDef CareReportDef(const QDate& from, const QDate& to, const QString& drugType)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("库存药品养护记录");
    def.title = ReportStoreName + QStringLiteral("库存药品养护记录");
    def.landscape();
    def.line(from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("至") + to.toString(QStringLiteral("yyyy-MM-dd")));
    // The drug type goes in the first of three parts of a second header line, under the date
    // range.
    def.line(QStringLiteral("药品类型: ") + drugType, QString(), QString());
    def.column(QStringLiteral("日期"), QStringLiteral("CheckDate"), 20).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 34);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 20);
    def.column(QStringLiteral("剂型"), QStringLiteral("MedicamentType"), 14);
    def.column(QStringLiteral("数量"), QStringLiteral("StorageAmount"), 14).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 32);
    def.column(QStringLiteral("批号"), QStringLiteral("ProductNo"), 16);
    def.column(QStringLiteral("有效期至"), QStringLiteral("ValidTime"), 14);
    def.column(QStringLiteral("存放地址"), QStringLiteral("StorageAddress"), 16);
    def.column(QStringLiteral("外观及包装质量"), QStringLiteral("Package"), 18);
    def.column(QStringLiteral("处理意见"), QStringLiteral("ActionMemo1"), 18);
    def.column(QStringLiteral("养护人员"), QStringLiteral("OperName"), 16);
    def.column(QStringLiteral("备注"), QStringLiteral("ActionMemo2"), 24);
    return def;
}

Rpt::ReportDef ToDoReportDef(const QString& toDo)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("未养护药品记录");
    def.title = CurStoreName + QStringLiteral("未养护药品记录");
    def.line(toDo);
    def.column(QStringLiteral("药品名称"), QStringLiteral("DrugName"), 32);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 18);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 10);
    def.column(QStringLiteral("类型"), QStringLiteral("DrugKind"), 12);
    def.column(QStringLiteral("批号"), QStringLiteral("ProductNo"), 16);
    def.column(QStringLiteral("进货时间"), QStringLiteral("StockDate"), 18).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("库存量"), QStringLiteral("StockAmount"), 14).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("有效期"), QStringLiteral("ValidTime"), 12);
    def.column(QStringLiteral("存放货柜"), QStringLiteral("Cabinet"), 14);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 30);
    return def;
}

Rpt::ReportDef UnqualifiedReportDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("不合格药品记录");
    def.title = ReportStoreName + QStringLiteral("不合格药品记录");
    // The serial number is the record's AutoIndex from the history query.
    def.column(QStringLiteral("序号"), QStringLiteral("AutoIndex"), 10).right();
    def.column(QStringLiteral("检查日期"), QStringLiteral("CheckDate"), 18).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("品    名"), QStringLiteral("DrugName"), 26);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 16);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 8);
    def.column(QStringLiteral("数量"), QStringLiteral("StorageAmount"), 12).fmt(QStringLiteral("#0.00")).right();
    // Amount comes from the history statement as the checked amount times the batch's purchase
    // price, and is empty when the batch is missing.
    def.column(QStringLiteral("金额"), QStringLiteral("Amount"), 14).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 24);
    def.column(QStringLiteral("批号"), QStringLiteral("ProductNo"), 14);
    def.column(QStringLiteral("不合格原因"), QStringLiteral("Reason"), 18);
    def.column(QStringLiteral("处理结果"), QStringLiteral("ActionMemo1"), 14);
    def.column(QStringLiteral("退货员"), QStringLiteral("OperName"), 12);
    def.column(QStringLiteral("备注"), QStringLiteral("ActionMemo2"), 16);
    return def;
}
