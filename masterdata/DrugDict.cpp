/*
 * Implements the drug dictionary screen: one tab edits and searches drugs, and two further tabs
 * hold the compound and split pages. Typing in the pinyin or wubi fields runs QueryDrugDict. It
 * starts a row count in LateCount, which may finish later and then calls showCount, and sets the
 * list's statement. Choosing a row calls loadRow, which fills the fields and remembers m_drugId.
 * Add, modify and delete read the fields through fields(), check them with CheckDrug, write
 * through the DrugDictData calls, then clear and query again. formShow fills the combo lists,
 * resets the screen and marks the other two tabs to reload when first shown.
 */
#include "DrugDict.h"

#include "DrugDictData.h"
#include "DrugDictPages.h"
#include "DrugDictRpt.h"

#include "MasterdataUtil.h"

#include "app/Common.h"
#include "app/Config.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/PinyinCodes.h"
#include "app/Settings.h"
#include "app/shell/ScreenRegistry.h"
#include "app/ui/EnterChain.h"
#include "app/ui/Named.h"
#include "app/ui/StreamModel.h"
#include "Notice.h"
#include "app/ui/UiHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace {


using masterdata::rtrim;

// Index 0 is "有" and index 1 "无". loadRow and fields() rely on this order: anything but index 1
// means present.
QComboBox* haveBox(QWidget* parent, const char* name)
{
    auto* c = named(new QComboBox(parent), name);
    c->addItems({QStringLiteral("有"), QStringLiteral("无")});
    return c;
}

// The text a combo box gives a statement: its shown item, empty when none is chosen.
QString comboText(const QComboBox* c)
{
    // With nothing chosen (index -1), the statement gets an empty string, whatever text the box
    // might show.
    return c->currentIndex() < 0 ? QStringLiteral("") : c->currentText();
}

} // namespace

// QPointer becomes null once the window is destroyed, so the next call makes a fresh screen
// instead of returning a dangling pointer.
TfrmDrugDict* frmDrugDict()
{
    static QPointer<TfrmDrugDict> instance;
    if (!instance)
        instance = new TfrmDrugDict;
    return instance;
}

// The counter exists before its ready signal is connected, so a count that arrives later always
// reaches showCount.
TfrmDrugDict::TfrmDrugDict(QWidget* parent)
    : ScreenBase(parent)
    , m_counter(new LateCount(this))
{
    connect(m_counter, &LateCount::ready, this, &TfrmDrugDict::showCount);
    setObjectName(QStringLiteral("frmDrugDict"));
    setWindowTitle(QStringLiteral("药品字典管理"));
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    // The dictionary page is tab 0, which formShow selects on every opening.
    PageControl1->addTab(buildDictPage(), QStringLiteral("药品字典"));
    compoundPage = new TDrugDictCompoundPage(PageControl1);
    PageControl1->addTab(compoundPage, QStringLiteral("配置药品"));
    splitPage = new TDrugDictSplitPage(PageControl1);
    PageControl1->addTab(splitPage, QStringLiteral("拆零设置"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(PageControl1);
    // Switching tabs lets a stale compound or split page read its list the first time it is shown.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { prepareCurrentPage(); });
}

// The compound and split pages read their lists when first shown after the screen opens,
// so that opening the dictionary reads only its own list.
void TfrmDrugDict::prepareCurrentPage()
{
    QWidget* page = PageControl1->currentWidget();
    // Each stale flag is cleared before prepare runs, so a page prepares once per opening even if
    // the tab is chosen again.
    if (page == compoundPage && m_compoundStale) {
        m_compoundStale = false;
        compoundPage->prepare(m_chainClient);
    } else if (page == splitPage && m_splitStale) {
        m_splitStale = false;
        splitPage->prepare(m_chainClient);
    }
}

QWidget* TfrmDrugDict::buildDictPage()
{
    auto* page = new QWidget(this);
    auto* grp = new QGroupBox(QStringLiteral("药品信息："), page);
    auto* g = new QGridLayout(grp);
    const auto label = [grp, g](const QString& text, int row, int col) { g->addWidget(new QLabel(text, grp), row, col); };
    const auto edit = [grp, g](const char* name, int row, int col) {
        auto* e = named(new QLineEdit(grp), name);
        g->addWidget(e, row, col);
        return e;
    };
    const auto combo = [grp, g](const char* name, int row, int col) {
        auto* c = named(new QComboBox(grp), name);
        g->addWidget(c, row, col);
        return c;
    };

    // Labels in even columns, fields in odd ones, four a row: the name, its 规格, its maker and
    // its approval number show whole on a 1024-pixel screen (the name's column holds the 规格
    // and the approval number).
    label(QStringLiteral("拼音编码"), 0, 0);
    // The pinyin field is also the list's search field, linked both ways further down.
    edtPY = named(new SearchEdit(grp), "edtPY");
    g->addWidget(edtPY, 0, 1);
    label(QStringLiteral("通 用 名"), 0, 2);
    edtName = edit("edtName", 0, 3);
    Ui::fitChars(edtName, Ui::NameChars);
    label(QStringLiteral("商品名"), 0, 4);
    auto* secName = new QHBoxLayout;
    EdtSecName = named(new QLineEdit(grp), "EdtSecName");
    PYSecond = named(new QLineEdit(grp), "PYSecond");
    // The trade name's code is shown, never typed: it looks read-only.
    PYSecond->setReadOnly(true);
    PYSecond->setFocusPolicy(Qt::NoFocus);
    PYSecond->setToolTip(QStringLiteral("商品名拼音编码"));
    // The background takes the window colour, so the field looks like a label beside the trade
    // name.
    QPalette readOnly = PYSecond->palette();
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    PYSecond->setPalette(readOnly);
    PYSecond->setMaximumWidth(90);
    secName->addWidget(EdtSecName, 2);
    secName->addWidget(PYSecond, 1);
    g->addLayout(secName, 0, 5);
    label(QStringLiteral("五笔编码"), 0, 6);
    edtCode = named(new SearchEdit(grp), "edtCode");
    g->addWidget(edtCode, 0, 7);

    // The 规格 under the name, in the column wide enough for the long ones.
    label(QStringLiteral("单    位"), 1, 0);
    CBUnit = combo("CBUnit", 1, 1);
    label(QStringLiteral("规    格"), 1, 2);
    edtSpec = edit("edtSpec", 1, 3);
    Ui::fitText(edtSpec, Ui::specSample());
    label(QStringLiteral("条 形 码"), 1, 4);
    edtItem = edit("edtItem", 1, 5);
    label(QStringLiteral("药品种类"), 1, 6);
    cbbType = combo("cbbType", 1, 7);

    label(QStringLiteral("类    型"), 2, 0);
    cbbKind = combo("cbbKind", 2, 1);
    label(QStringLiteral("批准文号"), 2, 2);
    edtPassNo = edit("edtPassNo", 2, 3);
    label(QStringLiteral("子 种 类"), 2, 4);
    cbbType1 = combo("cbbType1", 2, 5);
    label(QStringLiteral("剂    型"), 2, 6);
    cbbMedicamentType = combo("cbbMedicamentType", 2, 7);

    label(QStringLiteral("注册商标"), 3, 0);
    CBRegBand = haveBox(grp, "CBRegBand");
    g->addWidget(CBRegBand, 3, 1);
    label(QStringLiteral("合格证"), 3, 2);
    CB_HeGeZheng = haveBox(grp, "CB_HeGeZheng");
    g->addWidget(CB_HeGeZheng, 3, 3);
    label(QStringLiteral("有 效 期"), 3, 4);
    auto* vt = new QHBoxLayout;
    edtValidtime = named(new QLineEdit(grp), "edtValidtime");
    vt->addWidget(edtValidtime);
    vt->addWidget(new QLabel(QStringLiteral("月"), grp));
    g->addLayout(vt, 3, 5);
    label(QStringLiteral("库存下限"), 3, 6);
    edtLowLevel = edit("edtLowLevel", 3, 7);

    label(QStringLiteral("生产企业"), 4, 0);
    // The manufacturer picker spans three grid columns, so long company names show whole.
    Edt_FactPY = named(new NamePicker(NamePicker::manufacturers(), grp), "Edt_FactPY");
    g->addWidget(Edt_FactPY, 4, 1, 1, 3);
    label(QStringLiteral("注册证号"), 4, 4);
    edtRegisterNo = edit("edtRegisterNo", 4, 5);
    // Two tick boxes side by side in the last two columns of a row.
    const auto ticks = [grp, g](int row, const char* first, const char* firstName, const char* second, const char* secondName) {
        auto* a = named(new QCheckBox(QString::fromUtf8(first), grp), firstName);
        auto* b = named(new QCheckBox(QString::fromUtf8(second), grp), secondName);
        auto* line = new QHBoxLayout;
        line->addWidget(a);
        line->addWidget(b);
        line->addStretch();
        g->addLayout(line, row, 6, 1, 2);
        return std::pair{a, b};
    };
    std::tie(CB_frmMft, CBNotSigned) = ticks(4, "厂家直销", "CB_frmMft", "未签字药品", "CBNotSigned");
    label(QStringLiteral("适用症状"), 5, 0);
    edtApply = named(new QLineEdit(grp), "edtApply");
    g->addWidget(edtApply, 5, 1, 1, 5);
    std::tie(cbxNation, CB_Special) = ticks(5, "进口", "cbxNation", "特殊药品", "CB_Special");

    // These hidden widgets still feed fields() and are set by loadRow and ClearDrugFields, so
    // their values travel with every add and modify. For example, OTC defaults to checked.
    cbxRecipe = named(new QCheckBox(QStringLiteral("OTC"), grp), "cbxRecipe");
    cbxNew = named(new QCheckBox(QStringLiteral("新药"), grp), "cbxNew");
    cbxPoison = named(new QCheckBox(QStringLiteral("毒麻"), grp), "cbxPoison");
    edtAllowNo = named(new QLineEdit(grp), "edtAllowNo");
    edtBacteria = named(new QLineEdit(grp), "edtBacteria");
    for (QWidget* w : {static_cast<QWidget*>(cbxRecipe), static_cast<QWidget*>(cbxNew), static_cast<QWidget*>(cbxPoison),
                       static_cast<QWidget*>(edtAllowNo), static_cast<QWidget*>(edtBacteria)})
        w->hide();

    auto* buttons = new QHBoxLayout;
    bbtAdd = named(new QPushButton(QStringLiteral("添加"), grp), "bbtAdd");
    bbtModify = named(new QPushButton(QStringLiteral("修改"), grp), "bbtModify");
    bbtDelete = named(new QPushButton(QStringLiteral("删除"), grp), "bbtDelete");
    BitBtn1 = named(new QPushButton(QStringLiteral("重填"), grp), "BitBtn1");
    btnPrint = named(new QPushButton(QStringLiteral("打印"), grp), "btnPrint");
    BitBtn6 = named(new QPushButton(QStringLiteral("首营品种审批"), grp), "BitBtn6");
    for (QPushButton* b : {bbtAdd, bbtModify, bbtDelete, BitBtn1, btnPrint, BitBtn6})
        buttons->addWidget(b);
    buttons->addStretch();
    g->addLayout(buttons, 6, 0, 1, 10);

    dbgDrug = named(new QueryList(page), "dbgDrug");
    // Each column also carries its D.-qualified name, the form QueryDrugDict looks for when it
    // tests whether the order starts with D.DrugName.
    const auto col = [](const char* f, const char* title, int w, const char* fmt = ColFmt::Text) {
        const QString field = QLatin1String(f);
        return ListColumn{field, QString::fromUtf8(title), w, QString::fromUtf8(fmt), QStringLiteral("D.") + field};
    };
    // DrugNation uses the inverse tick, matching loadRow, where a stored 1 means not imported.
    dbgDrug->setColumns({
        col("Drug_ID", "药品编码", 60),
        col("DrugName", "通用名", 140),
        col("SecondName", "商品名", 120),
        col("DrugSpec", "规格", 100),
        col("DrugUnit", "单位", 40),
        col("DrugType", "种类", 70),
        col("DrugType1", "子种类", 70),
        col("DrugKind", "类型", 70),
        col("MedicamentType", "剂型", 60),
        col("DrugNation", "进口", 40, ColFmt::TickInverse),
        col("IsSpecial", "特殊药品", 60, ColFmt::Tick),
        col("Manufacturer", "生产企业", 160),
        col("PassNo", "批准文号", 170),
        col("HaveRegBand", "注册商标", 60),
        col("IsQualified", "合格证", 50),
        col("ValidTime", "有效期", 50),
        col("LowLevel", "库存下限", 60),
        col("RegisterNo", "注册证号", 100),
        col("DrugApply", "适用症状", 160),
        col("py_code", "拼音代码", 80),
        col("item_code", "条形码编码", 110),
        col("D_Code", "五笔编码", 80),
    });
    edtPY->setList(dbgDrug);
    dbgDrug->setSearchField(edtPY);
    // A few screens of rows per read: a keystroke on PostgreSQL fetches and converts little more
    // than the list shows, the rest follows in steps of the same size as the list scrolls.
    dbgDrug->setFirstRows(64);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("记录:"), page));
    btnFirst = named(new QPushButton(QStringLiteral("|<"), page), "btnFirst");
    btnPrior = named(new QPushButton(QStringLiteral("<"), page), "btnPrior");
    edt_RowNo = named(new QLineEdit(page), "edt_RowNo");
    edt_RowNo->setMaximumWidth(80);
    btnNext = named(new QPushButton(QStringLiteral(">"), page), "btnNext");
    btnLast = named(new QPushButton(QStringLiteral(">|"), page), "btnLast");
    lblCount = named(new QLabel(page), "lblCount");
    // A fixed size, wide enough for any count: a label that may change size makes the tab
    // widget lay out and repaint the whole window on every keystroke's new count.
    lblCount->setFixedSize(lblCount->fontMetrics().horizontalAdvance(QStringLiteral("共有记录数：0000000")),
                           lblCount->sizeHint().height());
    for (QWidget* w : {static_cast<QWidget*>(btnFirst), static_cast<QWidget*>(btnPrior), static_cast<QWidget*>(edt_RowNo),
                       static_cast<QWidget*>(btnNext), static_cast<QWidget*>(btnLast)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(lblCount);

    auto* lay = new QVBoxLayout(page);
    lay->addWidget(grp);
    lay->addWidget(dbgDrug, 1);
    lay->addLayout(bar);

    // Codes follow the names as they are typed; the user may overwrite them before saving.
    connect(edtName, &QLineEdit::textChanged, this, [this](const QString& name) {
        QString py, wb;
        GetPyAndWbCode(DM().db(), name, py, wb);
        edtPY->setText(py);
        edtCode->setText(wb);
    });
    connect(EdtSecName, &QLineEdit::textChanged, this,
            [this](const QString& name) { PYSecond->setText(GetPyCode(DM().db(), name)); });
    // A search with no match enables Add, so a new drug can be entered under the typed code.
    connect(edtPY, &SearchEdit::searchRequested, this, [this](const QString&) {
        QueryDrugDict();
        if (dbgDrug->isEmpty())
            bbtAdd->setEnabled(true);
    });
    connect(edtCode, &SearchEdit::searchRequested, this, [this](const QString&) {
        // While a row is loaded (modify enabled), the wubi field does not search, so editing it
        // cannot replace the loaded row's list.
        if (bbtModify->isEnabled())
            return;
        QueryDrugDict();
        if (dbgDrug->isEmpty())
            bbtAdd->setEnabled(true);
    });
    connect(cbbType, &QComboBox::currentIndexChanged, this, [this](int) { FillSubTypeList(); });
    // A chosen row of -1 means the search found nothing, and loadRow handles that case.
    connect(dbgDrug, &QueryList::rowChosen, this, [this](int row, bool) { loadRow(row); });
    connect(dbgDrug, &QueryList::currentRowChanged, this, [this](int) { showRowNo(); });
    connect(dbgDrug, &QueryList::refreshed, this, [this]() { showRowNo(); });
    connect(CBNotSigned, &QCheckBox::clicked, this, &TfrmDrugDict::CBNotSignedClick);
    connect(bbtAdd, &QPushButton::clicked, this, &TfrmDrugDict::bbtAddClick);
    connect(bbtModify, &QPushButton::clicked, this, &TfrmDrugDict::bbtModifyClick);
    connect(bbtDelete, &QPushButton::clicked, this, &TfrmDrugDict::bbtDeleteClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmDrugDict::BitBtn1Click);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmDrugDict::btnPrintClick);
    connect(BitBtn6, &QPushButton::clicked, this, &TfrmDrugDict::BitBtn6Click);
    connect(edt_RowNo, &QLineEdit::returnPressed, this, &TfrmDrugDict::edt_RowNoEnter);
    connect(btnFirst, &QPushButton::clicked, this, [this]() { moveTo(0); });
    // Prior stops at row 0. Next and Last rely on moveTo to clamp at the last counted row.
    connect(btnPrior, &QPushButton::clicked, this, [this]() { moveTo(std::max(0, dbgDrug->currentRowIndex() - 1)); });
    connect(btnNext, &QPushButton::clicked, this, [this]() { moveTo(dbgDrug->currentRowIndex() + 1); });
    connect(btnLast, &QPushButton::clicked, this, [this]() { moveTo(rowCount() - 1); });

    // Enter skips past the picker to the registration number when no list pops up, and goes to the
    // indications field after a pick.
    Edt_FactPY->setNextWithoutPopup(edtRegisterNo);
    Edt_FactPY->setNextAfterPick(edtApply);
    EnterChain* chain = InstallEnterChain({EdtSecName, edtName, edtSpec, CBUnit, edtItem, cbbType, cbbType1, cbbKind, edtPassNo,
                                           cbbMedicamentType, CBRegBand, CB_HeGeZheng, edtValidtime, edtLowLevel, cbxNation,
                                           CB_Special, Edt_FactPY},
                                          this);
    chain->add({edtRegisterNo, edtApply, bbtAdd});
    // Enter in the wubi field moves to the barcode field.
    chain->link(edtCode, [this]() -> QWidget* { return edtItem; });
    return page;
}

bool TfrmDrugDict::QueryDrugDict()
{
    DrugDictSearch s;
    s.py = edtPY->text();
    s.wubi = edtCode->text();
    s.notSigned = CBNotSigned->isChecked();
    s.chainClient = m_chainClient;
    const Dialect d = DM().dialect();
    // The count first: it also tells how broad the search is. On the server it is counted
    // while the list and the window are drawn, and shown when it comes in.
    const DrugDictQuery c = BuildDrugDictCount(d, s);
    // Only a search with both code fields empty counts the whole dictionary, and only that count
    // is kept as m_allCount.
    m_countsAll = s.py.isEmpty() && s.wubi.isEmpty();
    m_counter->start(DM().db(), c.sql, c.binds);
    std::optional<qint64> counted;
    // The counter may finish inside start(). Then its value is used right away; otherwise it
    // arrives through the ready signal.
    if (!m_counter->pending())
        counted = m_counter->value();
    // The unfiltered list's own count is the whole dictionary (kept by showCount below).
    const qint64 all = m_countsAll && counted ? *counted : m_allCount;
    // A broad search in name order reads the name index (engines that hand rows over as
    // they are read stop after the first screen of rows; these count at once).
    const QSqlDriver* drv = DM().db().driver();
    // Drivers without QuerySize report no size up front. The code takes them as the engines that
    // hand rows over as they are read.
    const bool lazyRows = drv && !drv->hasFeature(QSqlDriver::QuerySize);
    const DrugDictQuery probe = BuildDrugDictQuery(d, s);
    const QString order = dbgDrug->sortColumn() >= 0 ? dbgDrug->orderClause() : probe.defaultOrder;
    // The name-index query is used when the match count squared exceeds 255 times the whole
    // dictionary. For example, with all 10000, a count of 2000 gives 4,000,000 > 2,550,000 (use
    // it), while 1000 gives 1,000,000 (do not).
    const bool byName = lazyRows && counted && order.startsWith(QLatin1String("D.DrugName"), Qt::CaseInsensitive)
        && *counted * *counted > qint64(255) * std::max<qint64>(all, 1);
    const DrugDictQuery q = byName ? BuildDrugDictQuery(d, s, true) : probe;
    m_listOk = dbgDrug->setQuery(q.sql, q.binds, q.defaultOrder);
    // The count is reset before showing, so rowCount never returns a count left over from the
    // previous search.
    m_count = 0;
    if (m_counter->pending())
        lblCount->setText(QStringLiteral("共有记录数："));
    else
        showCount();
    showRowNo();
    return m_listOk;
}

void TfrmDrugDict::showCount()
{
    const std::optional<qint64> counted = m_counter->value();
    // Only an unfiltered search updates the whole-dictionary count that the name-index test
    // compares against.
    if (m_countsAll && counted)
        m_allCount = static_cast<int>(*counted);
    m_count = 0;
    // A failed list shows 0. A count that gave no value falls back to the rows the list itself
    // reports.
    if (m_listOk)
        m_count = counted ? static_cast<int>(*counted) : dbgDrug->rowCountAll();
    lblCount->setText(QStringLiteral("共有记录数：%1").arg(m_count));
}

int TfrmDrugDict::rowCount()
{
    // Navigation needs a number now. A count still pending is shown at once through showCount,
    // which uses the list's rowCountAll when no counted value is there.
    if (m_counter->pending())
        showCount();
    return m_count;
}

// Returns a 1-based row number, or -1. The current row is tested first, then the model's rows in
// order, comparing ids as strings.
int TfrmDrugDict::FindDrugRowNo(const QVariant& drugId)
{
    const int cur = dbgDrug->currentRowIndex();
    if (cur >= 0 && dbgDrug->valueAt(cur, QStringLiteral("Drug_ID")).toString() == drugId.toString())
        return cur + 1;
    QAbstractItemModel* m = dbgDrug->model();
    // Only rows the model already holds are scanned, so a drug in a part of the list not yet read
    // is reported as -1.
    for (int r = 0; r < m->rowCount(); ++r)
        if (dbgDrug->valueAt(r, QStringLiteral("Drug_ID")).toString() == drugId.toString())
            return r + 1;
    return -1;
}

void TfrmDrugDict::showRowNo()
{
    const int cur = dbgDrug->currentRowIndex();
    edt_RowNo->setText(cur < 0 ? QString() : QString::number(cur + 1));
}

void TfrmDrugDict::moveTo(int row)
{
    const int count = rowCount();
    // A negative row or an empty list moves nothing. Rows past the end clamp to the last one: with
    // 50 rows, row 70 selects row 49.
    if (row < 0 || count <= 0)
        return;
    dbgDrug->selectRowIndex(std::min(row, count - 1));
    showRowNo();
}

void TfrmDrugDict::edt_RowNoEnter()
{
    // Non-integer input only shows a message. Otherwise RowNumberTarget maps the typed number
    // against the current count.
    const auto n = ParseInt(edt_RowNo->text());
    if (!n) {
        Msg::show(Msg::Kind::Info, QStringLiteral("请输入整数!"), QStringLiteral("确认"), QMessageBox::Ok);
        return;
    }
    moveTo(RowNumberTarget(*n, rowCount()));
}

bool TfrmDrugDict::FillSubTypeList()
{
    // The subtype list always starts empty. With no type chosen it stays empty and counts as
    // success.
    cbbType1->clear();
    if (cbbType->currentIndex() < 0)
        return true;
    Sql::Error err;
    // Subtypes are found by the chosen type's name, through DrugType1.Parent linked to
    // DrugType.Type_ID.
    const auto rows = Sql::rows(DM().db(),
                                QStringLiteral("select DT1.Type_ID,DT1.Parent,DT1.Name from DrugType DT,DrugType1 DT1  "
                                               "where DT.Type_ID=DT1.Parent and DT.Name=:Name"),
                                {{QStringLiteral(":Name"), cbbType->currentText()}}, &err);
    if (!rows) {
        Notice::failed(err);
        return false;
    }
    for (const QSqlRecord& r : *rows)
        cbbType1->addItem(rtrim(r.value(2).toString()));
    // No subtype is preselected after filling, so loadRow or the user picks one.
    cbbType1->setCurrentIndex(-1);
    return true;
}

void TfrmDrugDict::ClearDrugFields()
{
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtPY), EdtSecName, PYSecond, edtName, static_cast<QLineEdit*>(edtCode), edtSpec,
                         edtItem, edtPassNo, edtRegisterNo, edtApply, edtAllowNo, edtBacteria})
        e->clear();
    Edt_FactPY->clearPicked();
    // A cleared form is a new drug's defaults: 6 months of validity, a low level of 0, OTC ticked,
    // and both have-boxes on "有".
    edtValidtime->setText(QStringLiteral("6"));
    edtLowLevel->setText(QStringLiteral("0"));
    cbxRecipe->setChecked(true);
    for (QCheckBox* c : {cbxNation, cbxNew, cbxPoison, CB_Special, CB_frmMft})
        c->setChecked(false);
    cbbKind->setCurrentIndex(-1);
    CBUnit->setCurrentIndex(-1);
    cbbMedicamentType->setCurrentIndex(-1);
    CBRegBand->setCurrentIndex(0);
    CB_HeGeZheng->setCurrentIndex(0);
    // No row is loaded any more: modify and delete have nothing to act on.
    m_drugId = QVariant();
    bbtModify->setEnabled(false);
    bbtDelete->setEnabled(false);
}

void TfrmDrugDict::loadRow(int row)
{
    // A negative row means the search matched nothing. Add is enabled and focus moves to the name
    // to start a new entry.
    if (row < 0) {
        Msg::info(QStringLiteral("药品字典中无该项药,请填写详细信息后添加"));
        bbtAdd->setEnabled(true);
        edtName->setFocus();
        return;
    }
    const auto v = [this, row](const char* f) { return dbgDrug->valueAt(row, QLatin1String(f)); };
    const auto s = [&v](const char* f) { return rtrim(v(f).toString()); };
    m_drugId = v("Drug_ID");
    edtName->setText(s("DrugName"));
    edtSpec->setText(s("DrugSpec"));
    CBUnit->setCurrentIndex(FindComboItem(CBUnit, s("DrugUnit")));
    cbbType->setCurrentIndex(FindComboItem(cbbType, s("DrugType")));
    // The subtype list depends on the type just set, so it is filled before the stored subtype is
    // looked up in it.
    FillSubTypeList();
    cbbType1->setCurrentIndex(FindComboItem(cbbType1, s("DrugType1")));
    cbbMedicamentType->setCurrentIndex(FindComboItem(cbbMedicamentType, s("MedicamentType")));
    cbbKind->setCurrentIndex(FindComboItem(cbbKind, s("DrugKind")));
    edtPassNo->setText(s("PassNo"));
    edtPY->setText(s("py_code"));
    edtItem->setText(s("item_code"));
    edtCode->setText(s("d_code"));
    // A NULL low level or validity shows an empty field rather than 0.
    edtLowLevel->setText(v("LowLevel").isNull() ? QString() : QString::number(v("LowLevel").toLongLong()));
    edtApply->setText(s("DrugApply"));
    Edt_FactPY->setPicked(QVariant(), s("Manufacturer"));
    edtValidtime->setText(v("ValidTime").isNull() ? QString() : QString::number(v("ValidTime").toLongLong()));
    edtRegisterNo->setText(s("RegisterNo"));
    edtAllowNo->setText(s("AllowNo"));
    edtBacteria->setText(s("Bacteria"));
    EdtSecName->setText(s("SecondName"));
    // IsRecipe and DrugNation are stored inverted: a 1 leaves OTC or import unticked, and any
    // other value ticks it.
    cbxRecipe->setChecked(v("IsRecipe").toInt() != 1);
    cbxNation->setChecked(v("DrugNation").toInt() != 1);
    cbxNew->setChecked(v("IsNew").toInt() == 1);
    cbxPoison->setChecked(v("IsPoison").toInt() == 1);
    CB_frmMft->setChecked(v("frmMft").toInt() == 1);
    CB_Special->setChecked(v("IsSpecial").toInt() == 1);
    // Only an exact "有" selects index 0. Empty or other text shows "无".
    CBRegBand->setCurrentIndex(s("HaveRegBand") == QStringLiteral("有") ? 0 : 1);
    CB_HeGeZheng->setCurrentIndex(s("IsQualified") == QStringLiteral("有") ? 0 : 1);
    bbtModify->setEnabled(true);
    bbtDelete->setEnabled(true);
    showRowNo();
}

DrugFields TfrmDrugDict::fields() const
{
    DrugFields f;
    f.DrugName = edtName->text();
    f.SecondName = EdtSecName->text();
    f.DrugSpec = edtSpec->text();
    f.DrugUnit = comboText(CBUnit);
    f.DrugType = comboText(cbbType);
    f.DrugType1 = comboText(cbbType1);
    f.DrugKind = comboText(cbbKind);
    f.MedicamentType = comboText(cbbMedicamentType);
    f.Manufacturer = Edt_FactPY->text();
    f.PassNo = edtPassNo->text();
    f.RegisterNo = edtRegisterNo->text();
    f.AllowNo = edtAllowNo->text();
    f.Bacteria = edtBacteria->text();
    f.DrugApply = edtApply->text();
    f.PY_Code = edtPY->text();
    f.D_Code = edtCode->text();
    f.Item_Code = edtItem->text();
    f.ValidTime = edtValidtime->text();
    f.LowLevel = edtLowLevel->text();
    f.otc = cbxRecipe->isChecked();
    f.imported = cbxNation->isChecked();
    f.IsNew = cbxNew->isChecked();
    f.IsPoison = cbxPoison->isChecked();
    f.IsSpecial = CB_Special->isChecked();
    f.frmMft = CB_frmMft->isChecked();
    // No selection (index -1) counts as present, the same as "有".
    f.HaveRegBand = CBRegBand->currentIndex() != 1;
    f.IsQualified = CB_HeGeZheng->currentIndex() != 1;
    return f;
}

namespace {

void focusProblem(const TfrmDrugDict* f, const FieldProblem& p)
{
    Msg::show(p.kind, p.message, p.caption, QMessageBox::Ok);
    // Only these four field names move the focus. Other problems only show their message.
    if (p.field == QLatin1String("PY_Code"))
        f->edtPY->setFocus();
    else if (p.field == QLatin1String("DrugName"))
        f->edtName->setFocus();
    else if (p.field == QLatin1String("ValidTime"))
        f->edtValidtime->setFocus();
    else if (p.field == QLatin1String("LowLevel"))
        f->edtLowLevel->setFocus();
}

} // namespace

void TfrmDrugDict::bbtAddClick()
{
    const DrugFields f = fields();
    // The second argument marks an add, as opposed to the modify check below.
    if (const auto p = CheckDrug(f, true)) {
        focusProblem(this, *p);
        return;
    }
    // Success clears the form and searches again with the now-empty codes. Any result besides Ok
    // or Duplicate gets the combined message.
    switch (DrugAdd(DM().db(), f)) {
    case DataResult::Ok:
        ClearDrugFields();
        QueryDrugDict();
        return;
    case DataResult::Duplicate:
        Msg::show(Msg::Kind::Error, QStringLiteral("该药品已经存在!"), QStringLiteral("提示"), QMessageBox::Ok);
        return;
    default:
        Notice::failed(QStringLiteral("该药品已经存在请确认，或数据库连接失败!"), QStringLiteral("确认"));
        return;
    }
}

void TfrmDrugDict::bbtModifyClick()
{
    if (!m_drugId.isValid())
        return;
    const DrugFields f = fields();
    if (const auto p = CheckDrug(f, false)) {
        focusProblem(this, *p);
        return;
    }
    // The id is copied because ClearDrugFields resets m_drugId before the list is re-read and the
    // modified row is located again.
    const QVariant id = m_drugId;
    if (DrugModify(DM().db(), id, f) != DataResult::Ok) {
        Notice::failed();
        return;
    }
    ClearDrugFields();
    QueryDrugDict();
    dbgDrug->locate(QStringLiteral("Drug_ID"), id);
}

void TfrmDrugDict::bbtDeleteClick()
{
    if (!m_drugId.isValid())
        return;
    if (!Msg::askOkCancel(QStringLiteral("是否真的删除该药品？")))
        return;
    // InUse means the drug is referenced elsewhere and stays. Other failures get the general
    // notice.
    switch (DrugDelete(DM().db(), m_drugId)) {
    case DataResult::Ok:
        ClearDrugFields();
        QueryDrugDict();
        return;
    case DataResult::InUse:
        Msg::info(QStringLiteral("该药品信息正在使用，不能删除,请检查！"));
        return;
    default:
        Notice::failed();
        return;
    }
}

void TfrmDrugDict::BitBtn1Click()
{
    ClearDrugFields();
    edtPY->setFocus();
}

void TfrmDrugDict::CBNotSignedClick()
{
    // Clearing first means no row loaded under the old filter stays editable after the list
    // changes.
    ClearDrugFields();
    QueryDrugDict();
}

void TfrmDrugDict::btnPrintClick()
{
    // The print shows the rows of the list as it stands, in its order.
    Tfrm_DrugDictRpt::Preview(*dbgDrug, this);
}

void TfrmDrugDict::BitBtn6Click()
{
    // Opens the approval screen through the screen registry by its name. formShow enables this
    // button only when that screen may be used.
    masterdata::showRegisteredScreen(QStringLiteral("TFrm_DrugCheck"));
}

void TfrmDrugDict::formShow()
{
    masterdata::enableForScreen(BitBtn6, QStringLiteral("TFrm_DrugCheck"));
    // The chain client is read before the query and the page preparation, since both pass it on.
    m_chainClient = Settings().chainClient();
    PageControl1->setCurrentIndex(0);
    bbtModify->setEnabled(false);
    bbtDelete->setEnabled(false);
    // Signals are blocked while the type list fills, so FillSubTypeList does not run for each
    // added name. The subtype list is cleared explicitly below.
    cbbType->blockSignals(true);
    masterdata::fillNames(cbbType, QStringLiteral("select Name from DrugType  order by Type_ID"));
    cbbType->blockSignals(false);
    masterdata::fillNames(cbbKind, QStringLiteral("select Name from DrugKind  order by Type_ID"));
    masterdata::fillNames(CBUnit, QStringLiteral("select Name from DrugUnit "));
    masterdata::fillNames(cbbMedicamentType, QStringLiteral("select Name from MedicamentType "));
    cbbType1->clear();
    ClearDrugFields();
    QueryDrugDict();
    // Both other pages are marked stale after tab 0 is selected, so neither reads its list now;
    // each reads it when its tab is first chosen.
    m_compoundStale = m_splitStale = true;
    prepareCurrentPage();
    // A lock applied earlier is applied again on every opening.
    if (m_locked)
        LockEditing();
    edtPY->setFocus();
}

void TfrmDrugDict::LockEditing()
{
    // The flag stays set, so later openings keep the editing buttons hidden; nothing shown here
    // clears it.
    m_locked = true;
    for (QPushButton* b : {bbtAdd, bbtModify, bbtDelete, BitBtn1, BitBtn6})
        b->hide();
}
