/*
 * Runs the screen that destroys unqualified drugs. A RegisterPage built from the field spec
 * handles the form, the history list and the add, delete and print buttons; this code adds a date
 * query bar above the history and a candidate list at the bottom. Typing a pinyin code reloads the
 * candidates, and choosing one stores its storage row, drug, batch, cabinet and price in m_taken
 * and fills the read-only drug fields. An add then passes through the precondition, the writer,
 * which calls DestroyDrug and maps each outcome to a refusal or a failure, and the after-write
 * hook, which forgets the candidate. m_period decides whether the history is limited to a date
 * range or lists every destruction.
 */
#include "DrugDestroy.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Wait.h"
#include "app/ui/EnterChain.h"
#include "app/ui/QueryList.h"
#include "app/ui/RegisterPage.h"
#include "app/ui/UiHelpers.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {

const QString DrugGroup = QStringLiteral("药品信息");
const QString DestroyGroup = QStringLiteral("销毁信息");
const QString NoCandidateText = QStringLiteral("请先选择要销毁的不合格药品!");
const QString NoOperatorText = QStringLiteral("请先登录!");
const QString TooMuchText = QStringLiteral("销毁数量大于库存量!");

// Fields the user cannot type into; their text comes only from the chosen candidate or from a
// computed sum.
QLineEdit* readOnlyEdit()
{
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    return e;
}

// An editable field of the destruction group whose typed value the page writes; the true flag is
// what sets it apart from shownField.
RegisterField textField(const QString& column, const QString& label, QLineEdit* edit, const QString& group)
{
    return {column, label, FieldKind::Text, {}, {}, {}, edit, true, group};
}

// Shown only: filled from the candidate, never written as typed.
RegisterField shownField(const QString& column, const QString& label, QLineEdit* edit)
{
    return {column, label, FieldKind::Text, {}, {}, {}, edit, false, DrugGroup};
}

} // namespace

// One screen per program run. The QPointer becomes null once the widget is deleted, so the next
// call builds a fresh screen instead of returning a dangling pointer.
Tfrm_DrugDestroy* frm_DrugDestroy()
{
    static QPointer<Tfrm_DrugDestroy> f;
    if (!f)
        f = new Tfrm_DrugDestroy;
    return f;
}

Tfrm_DrugDestroy::Tfrm_DrugDestroy(QWidget* parent)
    : ScreenBase(parent)
{
    // Left editable because it is the candidate search: typing here reloads the candidate list.
    edt_DrugNo = new QLineEdit;
    edt_DrugName = readOnlyEdit();
    edt_Mft = readOnlyEdit();
    edt_DrugSpec = readOnlyEdit();
    edt_ProductNo = readOnlyEdit();
    // Editable so a part of the finding can be destroyed; it is prefilled with the finding's whole
    // stored amount when a candidate is taken.
    edt_Amount = new QLineEdit;
    edt_Sum = readOnlyEdit();
    edt_Reason = new QLineEdit;
    dtp_DTime = new QDateEdit;
    dtp_DTime->setCalendarPopup(true);
    dtp_DTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edt_Site = new QLineEdit;
    edt_Mode = new QLineEdit;
    edt_Qopinion = new QLineEdit;
    edt_Copinion = new QLineEdit;
    edt_Mopinion = new QLineEdit;
    edt_FrmMan = new QLineEdit;
    edt_SupperMan = new QLineEdit;

    RegisterSpec spec;
    spec.table = {QStringLiteral("DestroyInfo"), QString()};
    spec.insertOnly = true;
    spec.showLockedButtons = true;
    spec.captions.modify = QString();
    spec.loadChosenRow = false;
    // Three a row, the drug's name above its maker: both whole on a 1024-pixel screen.
    spec.fieldsPerRow = 3;
    Ui::fitChars(edt_DrugName, Ui::NameChars);
    Ui::fitChars(edt_Mft, Ui::MakerChars);
    // All drug fields except Amount are shownField. Amount is a Quantity field carrying the
    // bad-input message for its check. The DTime entry is Auto and not written as typed; the
    // writer reads the date straight from dtp_DTime.
    spec.fields = {shownField(QStringLiteral("DrugNo"), QStringLiteral("药品编码"), edt_DrugNo),
                   shownField(QStringLiteral("DrugName"), QStringLiteral("药品名称"), edt_DrugName),
                   shownField(QStringLiteral("DrugSpec"), QStringLiteral("规    格"), edt_DrugSpec),
                   shownField(QStringLiteral("ProductNo"), QStringLiteral("批    号"), edt_ProductNo),
                   shownField(QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), edt_Mft),
                   {QStringLiteral("Amount"), QStringLiteral("数    量"), FieldKind::Quantity, {}, {}, QString::fromUtf8(BadInputText), edt_Amount,
                    true, DrugGroup},
                   shownField(QStringLiteral("Sum"), QStringLiteral("金    额"), edt_Sum),
                   textField(QStringLiteral("Reason"), QStringLiteral("处理原因"), edt_Reason, DestroyGroup),
                   {QStringLiteral("DTime"), QStringLiteral("处理日期"), FieldKind::Auto, {}, {}, {}, dtp_DTime, false, DestroyGroup, true},
                   textField(QStringLiteral("Site"), QStringLiteral("处理地点"), edt_Site, DestroyGroup),
                   textField(QStringLiteral("Mode"), QStringLiteral("处理方式"), edt_Mode, DestroyGroup),
                   textField(QStringLiteral("Qopinion"), QStringLiteral("质 管 部 意 见"), edt_Qopinion, DestroyGroup),
                   textField(QStringLiteral("Copinion"), QStringLiteral("财 务 部 意 见"), edt_Copinion, DestroyGroup),
                   textField(QStringLiteral("Mopinion"), QStringLiteral("企业负责人意见"), edt_Mopinion, DestroyGroup),
                   textField(QStringLiteral("FrmMan"), QStringLiteral("经 手 人"), edt_FrmMan, DestroyGroup),
                   textField(QStringLiteral("SupperMan"), QStringLiteral("现场监督人"), edt_SupperMan, DestroyGroup)};
    // Columns of the destruction history; each field name matches a column selected by
    // DestroyHistoryQuery, and Amount uses the money format.
    spec.listColumns = {{QStringLiteral("DTime"), QStringLiteral("销毁时间"), 90, ColFmt::Date},
                        {QStringLiteral("DrugName"), QStringLiteral("药品名称"), 120},
                        {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 120},
                        {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 80},
                        {QStringLiteral("ProductNo"), QStringLiteral("批号"), 80},
                        {QStringLiteral("Amount"), QStringLiteral("数量"), 60, ColFmt::Money},
                        {QStringLiteral("Sum"), QStringLiteral("金额"), 70, ColFmt::Money},
                        {QStringLiteral("Reason"), QStringLiteral("处理原因"), 100},
                        {QStringLiteral("Site"), QStringLiteral("处理地点"), 80},
                        {QStringLiteral("Mode"), QStringLiteral("处理方式"), 80},
                        {QStringLiteral("Qopinion"), QStringLiteral("质管部意见"), 100},
                        {QStringLiteral("Copinion"), QStringLiteral("财务部意见"), 100},
                        {QStringLiteral("Mopinion"), QStringLiteral("企业负责人意见"), 100},
                        {QStringLiteral("FrmMan"), QStringLiteral("经手人"), 60},
                        {QStringLiteral("SupperMan"), QStringLiteral("现场监督人"), 70}};
    spec.texts.writeFailed = {QStringLiteral("数据库连接失败!可能您使用的是旧版本的数据库,请升级后再尝试"), QStringLiteral("提示"), Msg::Kind::Error};
    spec.texts.listFailed = {QStringLiteral("数据库错误,可能您使用的是一个旧版的数据库,请升级后再尝试")};
    // Printing uses the card layout, giving one record card for each destruction in the list.
    spec.reportDef = DestroyCardDef;
    entry = new RegisterPage(spec, this);
    // These members alias widgets the page created; they are not separate widgets.
    btn_Add = entry->btnAdd;
    btn_Del = entry->btnDelete;
    btn_Print = entry->btnPrint;
    DBGrid2 = entry->list;

    // The history's query bar sits between the buttons and the history; the candidates below.
    auto* box = new QGroupBox(QStringLiteral("销毁记录查询"), entry);
    auto* row = new QHBoxLayout(box);
    DateTimePicker1 = new QDateEdit(box);
    DateTimePicker2 = new QDateEdit(box);
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    BitBtn1 = new QPushButton(QStringLiteral("查询"), box);
    row->addWidget(new QLabel(QStringLiteral("开始时间"), box));
    row->addWidget(DateTimePicker1);
    row->addWidget(new QLabel(QStringLiteral("结束时间"), box));
    row->addWidget(DateTimePicker2);
    row->addWidget(BitBtn1);
    // btn_Print is laid out in this query bar, next to 查询, instead of among the page's other
    // buttons.
    row->addWidget(btn_Print);
    row->addStretch(1);
    auto* pageLay = static_cast<QVBoxLayout*>(entry->layout());
    // Inserting at the history list's index puts the bar directly above the history.
    pageLay->insertWidget(pageLay->indexOf(DBGrid2), box);
    auto* caption = new QLabel(QStringLiteral("不合格药品"), entry);
    caption->setStyleSheet(QStringLiteral("background: palette(mid); padding: 2px;"));
    // The caption and then the candidate list are appended after everything the page laid out, so
    // both end up at the bottom.
    pageLay->addWidget(caption);
    DBGrid1 = new QueryList(entry);
    DBGrid1->setColumns({{QStringLiteral("CheckDate"), QStringLiteral("检查日期"), 90, ColFmt::Date},
                         {QStringLiteral("DrugName"), QStringLiteral("通用名"), 120},
                         {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 80},
                         {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 120},
                         {QStringLiteral("ProductNo"), QStringLiteral("批号"), 80},
                         {QStringLiteral("ValidTime"), QStringLiteral("有效期至"), 70},
                         {QStringLiteral("StorageAmount"), QStringLiteral("数量"), 60, ColFmt::Money},
                         {QStringLiteral("StorageAddress"), QStringLiteral("存放地点"), 80},
                         {QStringLiteral("Package"), QStringLiteral("包装情况"), 70},
                         {QStringLiteral("ActionMemo1"), QStringLiteral("处理意见"), 100},
                         {QStringLiteral("ActionMemo2"), QStringLiteral("备注"), 100},
                         {QStringLiteral("OperName"), QStringLiteral("操作员"), 60},
                         {QStringLiteral("Cabinet"), QStringLiteral("现存放货柜"), 80},
                         {QStringLiteral("StockAmount"), QStringLiteral("现库存"), 60, ColFmt::Money}});
    // The code field drives this list's search.
    DBGrid1->setSearchField(edt_DrugNo);
    // The history gets the larger share; the candidates keep at least three rows.
    pageLay->setStretchFactor(DBGrid2, 3);
    // With stretch factors 3 and 2, spare height is split 3 to 2: for example, 500 spare pixels
    // give 300 to the history and 200 to the candidates.
    pageLay->addWidget(DBGrid1, 2);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(entry);

    // Enter: the code into the candidates, a candidate taken to 处理原因 (TakeCandidate), the
    // query pickers on to 处理地点 as the destruction date does.
    EnterChain* chain = entry->enterChain();
    chain->link(edt_DrugNo, [this]() -> QWidget* { return DBGrid1; });
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2})
        chain->link(d, [this]() -> QWidget* { return edt_Site; });

    // The history query is rebuilt on every reload. With m_period set, it uses the dates captured
    // at show or by 查询; otherwise it lists every destruction.
    entry->setListSource([this] {
        const DestroyList l = m_period ? DestroyHistoryQuery(m_period->first, m_period->second) : DestroyHistoryQuery();
        return RegisterPage::ListQuery{l.sql, l.binds, l.order};
    });
    // Runs before any write, whatever the action. A missing candidate refuses and moves focus to
    // the candidate list. An operator id that is blank or only spaces also refuses.
    entry->setPrecondition([this](RegisterPage::Action) {
        if (!m_taken) {
            Msg::info(NoCandidateText);
            DBGrid1->setFocus();
            return false;
        }
        if (CurrentOperator.Oper_ID.trimmed().isEmpty()) {
            Msg::info(NoOperatorText);
            return false;
        }
        return true;
    });
    // Builds the DestroyInput from three sources: the taken candidate for the storage row, drug,
    // batch, cabinet and price; the form values for the amount and the texts; and dtp_DTime for
    // the date. m_taken is dereferenced unchecked, relying on the precondition having refused when
    // no candidate was taken.
    entry->setWriter([this](RegisterPage::Action, const FormBinder::Values& v, const QVariant&) {
        DestroyInput in;
        in.storageIndex = m_taken->storageIndex;
        in.drugId = m_taken->drugId;
        in.productNo = m_taken->productNo;
        in.cabinet = m_taken->cabinet;
        in.price = m_taken->price;
        // An amount that does not parse becomes 0 here, which DestroyDrug reports as BadAmount.
        in.amount = v.value(QStringLiteral("Amount")).toDouble();
        in.operId = CurrentOperator.Oper_ID;
        in.when = dtp_DTime->date();
        in.reason = v.value(QStringLiteral("Reason")).toString();
        in.site = v.value(QStringLiteral("Site")).toString();
        in.mode = v.value(QStringLiteral("Mode")).toString();
        in.qopinion = v.value(QStringLiteral("Qopinion")).toString();
        in.copinion = v.value(QStringLiteral("Copinion")).toString();
        in.mopinion = v.value(QStringLiteral("Mopinion")).toString();
        in.frmMan = v.value(QStringLiteral("FrmMan")).toString();
        in.supperMan = v.value(QStringLiteral("SupperMan")).toString();
        RegisterPage::WriteOutcome out;
        // The switch acts on the DestroyOutcome that Wait::run hands back from DestroyDrug, which
        // runs on the main connection.
        switch (Wait::run(DM().db(), [&] { return DestroyDrug(DM().db(), in); })) {
        case DestroyOutcome::Done:
            m_period.reset(); // the history shows every destruction until 查询
            break;
        // Refusals that name Amount point the form at that field. The NoOperator refusal has an
        // empty field name, so it is tied to no field.
        case DestroyOutcome::BadAmount:
            out.refusal = FormBinder::Problem{QStringLiteral("Amount"), QString::fromUtf8(BadInputText)};
            break;
        case DestroyOutcome::NotEnoughStock:
            out.refusal = FormBinder::Problem{QStringLiteral("Amount"), TooMuchText};
            break;
        case DestroyOutcome::NoOperator:
            out.refusal = FormBinder::Problem{QString(), NoOperatorText};
            break;
        // Failed sets only the result and leaves the refusal empty; the page's writeFailed text
        // covers it.
        case DestroyOutcome::Failed:
            out.result = RegisterResult::Failed;
            break;
        }
        return out;
    });
    // After a write the candidate is forgotten. Another destruction therefore needs a fresh choice
    // from the list, or the precondition refuses.
    entry->setAfterWrite([this](RegisterPage::Action, const QVariant&) { m_taken.reset(); });

    // textEdited fires only when the user edits the text, not on setText, so filling or clearing
    // the field in code does not reload the candidates.
    connect(edt_DrugNo, &QLineEdit::textEdited, this, &Tfrm_DrugDestroy::LoadCandidates);
    // The bool of rowChosen is ignored; a click and Enter both take the row.
    connect(DBGrid1, &QueryList::rowChosen, this, [this](int r, bool) { TakeCandidate(r); });
    // editingFinished fires on Enter or on losing focus, and the handler then recomputes 金额 from
    // the typed amount.
    connect(edt_Amount, &QLineEdit::editingFinished, this, &Tfrm_DrugDestroy::edt_AmountExit);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_DrugDestroy::BitBtn1Click);
}

// Each show starts a fresh entry: the form is cleared, the candidate dropped, the date set to
// today, the history limited to recent days, and the candidates reloaded for the current code.
void Tfrm_DrugDestroy::formShow()
{
    entry->resetForm();
    m_taken.reset();
    dtp_DTime->setDate(QDate::currentDate());
    // The history starts with the last 30 days.
    DateTimePicker1->setDate(QDate::currentDate().addDays(-30));
    DateTimePicker2->setDate(QDate::currentDate());
    // Setting m_period before the reload makes the first history list the 30-day window. Shown on
    // day D, it covers D-30 through D, 31 calendar days, because the period runs from the first
    // day's start to the last day's end.
    m_period = std::make_pair(DateTimePicker1->date(), DateTimePicker2->date());
    LoadCandidates();
    entry->reload();
    edt_DrugNo->setFocus();
}

bool Tfrm_DrugDestroy::LoadCandidates()
{
    // The code is trimmed, so a code made only of spaces lists every unqualified finding.
    const DestroyList l = DestroyCandidatesQuery(DM().dialect(), edt_DrugNo->text().trimmed());
    return DBGrid1->setQuery(l.sql, l.binds, l.order);
}

void Tfrm_DrugDestroy::TakeCandidate(int row)
{
    // A negative row means no row is current, and nothing changes then.
    if (row < 0)
        return;
    const QSqlRecord r = DBGrid1->listModel()->record(row);
    Candidate c;
    // The storage row's AutoIndex is taken, not the finding's SC_AutoIndex, because that row's
    // stock is what a destruction lowers.
    c.storageIndex = r.value(QStringLiteral("AutoIndex")).toInt();
    c.drugId = r.value(QStringLiteral("Drug_ID")).toInt();
    c.productNo = r.value(QStringLiteral("ProductNo")).toString();
    c.cabinet = r.value(QStringLiteral("Cabinet")).toString();
    // The batch's purchase price; the record's Amount field is StorageAmount times this price,
    // computed by the query.
    c.price = r.value(QStringLiteral("StockPrice")).toDouble();
    m_taken = c;
    edt_DrugName->setText(r.value(QStringLiteral("DrugName")).toString());
    edt_Mft->setText(r.value(QStringLiteral("Manufacturer")).toString());
    edt_DrugSpec->setText(r.value(QStringLiteral("DrugSpec")).toString());
    edt_ProductNo->setText(c.productNo);
    // Proposes the finding's whole stored quantity with two decimals: 12 shows as 12.00, and the
    // user may lower it.
    edt_Amount->setText(QString::number(r.value(QStringLiteral("StorageAmount")).toDouble(), 'f', 2));
    // This 金额 is the product computed by the query; edt_AmountExit replaces it once the quantity
    // is edited.
    edt_Sum->setText(Money::text(r.value(QStringLiteral("Amount")).toDouble()));
    edt_Reason->setFocus();
}

void Tfrm_DrugDestroy::edt_AmountExit()
{
    // Without a candidate there is no price, so the sum is left as it is.
    if (!m_taken)
        return;
    // Text that does not parse as a quantity leaves the previous sum. For example, 2 at a price of
    // 1.234 gives 2.468, which DestroySum rounds to 2.47.
    if (const auto q = Money::parseQuantity(edt_Amount->text()))
        edt_Sum->setText(Money::text(DestroySum(*q, m_taken->price)));
}

void Tfrm_DrugDestroy::BitBtn1Click()
{
    // Captures the pickers at click time: later changes to them take effect only on the next 查询,
    // and a successful destruction drops the period again.
    m_period = std::make_pair(DateTimePicker1->date(), DateTimePicker2->date());
    entry->reload();
}

// Lays out one card per destruction. A row of nine centred headings sits over a row of the
// matching fields. Then comes one labelled line each for the reason, the three opinions, a
// valueless 销毁处理情况 line, the date, the site and the method. A last line holds the handler and the
// supervisor.
Rpt::ReportDef DestroyCardDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("不合格药品确认,报损,销毁记录");
    def.title = QStringLiteral("不合格药品确认,报损,销毁记录");
    Rpt::Card& card = def.cards();
    card.gapAfter = 8;
    // The widths, titles and values arrays are parallel, index for index. The loop runs over the
    // size of widths and indexes the other two with it, so all three must keep the same length and
    // order.
    const double widths[] = {30, 18, 12, 16, 16, 18, 22, 0, 22};
    const char* const titles[] = {"药品名称", "规    格", "单    位", "价    格", "数    量", "金    额", "产品批号", "生产企业", "报告日期"};
    // The price prints with four decimals, the amount and the sum with two, and the date as year,
    // month and day.
    const std::pair<const char*, const char*> values[] = {{"DrugName", ""},       {"DrugSpec", ""},  {"DrugUnit", ""},
                                                          {"price", "#0.0000"},  {"Amount", "#0.00"}, {"Sum", "#0.00"},
                                                          {"ProductNo", ""},     {"Manufacturer", ""}, {"DTime", "yyyy-mm-dd"}};
    std::vector<Rpt::Cell> head, data;
    for (size_t i = 0; i < std::size(widths); ++i) {
        head.push_back(Rpt::label(QString::fromUtf8(titles[i]), widths[i]).center());
        data.push_back(Rpt::field(QString::fromLatin1(values[i].first), widths[i]).fmt(QString::fromLatin1(values[i].second)));
    }
    card.row(head, 7);
    card.row(data, 7);
    const std::pair<const char*, const char*> lines[] = {
        {"确认及报损原因", "Reason"},  {"质量部门(人员)意见", "Qopinion"}, {"财务部门(人员)意见", "Copinion"},
        {"企业负责人意见", "Mopinion"}, {"销毁处理情况", nullptr},          {"销毁处理日期", "DTime"},
        {"销毁处理地点", "Site"},       {"销毁处理方法", "Mode"}};
    for (const auto& [title, field] : lines) {
        // A null field gives an empty label, making 销毁处理情况 a heading without a value; that line is
        // drawn at height 14 instead of 7.
        Rpt::Cell value = field ? Rpt::field(QString::fromLatin1(field)) : Rpt::label(QString());
        // Only the DTime line gets a date format.
        if (field && QString::fromLatin1(field) == QStringLiteral("DTime"))
            value.fmt(QStringLiteral("yyyy-mm-dd"));
        card.row({Rpt::label(QString::fromUtf8(title), 40), value}, field ? 7 : 14);
    }
    card.row({Rpt::label(QStringLiteral("销毁经手人"), 40), Rpt::field(QStringLiteral("FrmMan")), Rpt::label(QStringLiteral("现场监督人"), 40),
              Rpt::field(QStringLiteral("SupperMan"))},
             7);
    return def;
}
