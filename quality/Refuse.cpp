/*
 * Runs the rejection report screen. A RegisterPage over the refuse table lists, adds, modifies,
 * deletes and prints reports, and a second list below it searches the drug dictionary by the
 * pinyin code typed in Edt_Code. Each change to the code re-runs that search. Enter on a drug
 * copies its code, name and spec into the form and moves on to the amount. The page is given
 * precondition, check, writer and after-write hooks, and the after-write hook resets the whole
 * screen through ResetForm, which also re-reads both lists; RejectionReportDef is the printed
 * form.
 */
#include "Refuse.h"

#include "RefuseData.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/PrintHelpers.h"
#include "app/ui/EnterChain.h"
#include "app/ui/QueryList.h"
#include "app/ui/RegisterPage.h"
#include "app/ui/UiHelpers.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString Caption = QStringLiteral("药品拒收报告");
const QString DrugGroup = QStringLiteral("药品信息");
const QString CheckGroup = QStringLiteral("验收信息");

// Used for the drug name and spec, which come only from the dictionary through takeDrug.
QLineEdit* readOnlyEdit()
{
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    return e;
}

QDateEdit* datePicker()
{
    auto* d = new QDateEdit(QDate::currentDate());
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

// Builds a FieldKind::Auto field from a Latin-1 column and a UTF-8 label; the other positional
// members stay empty, and the flag before the group is set for every field built here.
RegisterField field(const char* column, const char* label, QWidget* w, const QString& group)
{
    return {QString::fromLatin1(column), QString::fromUtf8(label), FieldKind::Auto, {}, {}, {}, w, true, group};
}

// A number typed into a field, or nothing after the field's message (the focus left there).
std::optional<double> number(QLineEdit* edit, const QString& message)
{
    // When ParseNumber yields nothing, the warning shows and the focus and a full selection return
    // to the field so the user can retype at once; the empty optional still goes back, so callers
    // treat it as a failed check.
    const auto v = ParseNumber(edit->text());
    if (!v) {
        Msg::warning(message, Caption);
        edit->setFocus();
        edit->selectAll();
    }
    return v;
}

} // namespace

TFrm_Refuse* Frm_Refuse()
{
    // QPointer turns null once the screen is destroyed, so the next call builds a fresh one;
    // otherwise every call returns the same instance.
    static QPointer<TFrm_Refuse> f;
    if (!f)
        f = new TFrm_Refuse;
    return f;
}

TFrm_Refuse::TFrm_Refuse(QWidget* parent)
    : ScreenBase(parent)
{
    setWindowTitle(QStringLiteral("药品拒收报告单"));
    Edt_Code = new QLineEdit;
    Edt_DrugName = readOnlyEdit();
    Edt_DrugSpec = readOnlyEdit();
    Edt_Amount = new QLineEdit;
    Edt_Cash = new QLineEdit;
    Edt_ProductNo = new QLineEdit;
    Edt_Supplyer = new QLineEdit;
    Edt_Manu = new QLineEdit;
    Edt_Problem = new QLineEdit;
    DTP_CheckDate1 = datePicker();
    Edt_CheckMan1 = new QLineEdit;
    Edt_Depart = new QLineEdit;
    DTP_CheckDate2 = datePicker();
    Edt_CheckMan2 = new QLineEdit;

    RegisterSpec spec;
    spec.table = {QStringLiteral("refuse"), QStringLiteral("autoindex")};
    spec.captions.reset = QStringLiteral("重写");
    // 药品编码 is the search text: a chosen report leaves it alone.
    spec.fields = {{QStringLiteral("PY_Code"), QStringLiteral("药品编码"), FieldKind::Text, {}, {}, {}, Edt_Code, false, DrugGroup, true},
                   field("DrugName", "药品名称", Edt_DrugName, DrugGroup),
                   field("DrugSpec", "规格", Edt_DrugSpec, DrugGroup),
                   field("Amount", "数    量", Edt_Amount, DrugGroup),
                   field("Cash", "金    额", Edt_Cash, DrugGroup),
                   field("ProductNo", "批号", Edt_ProductNo, DrugGroup),
                   field("Supplyer", "供货企业", Edt_Supplyer, DrugGroup),
                   field("Manufacturer", "生产企业", Edt_Manu, DrugGroup),
                   field("problem", "验收情况与存在问题", Edt_Problem, CheckGroup),
                   field("CheckDate1", "验收日期", DTP_CheckDate1, CheckGroup),
                   field("CheckMan1", "验收员签字", Edt_CheckMan1, CheckGroup),
                   field("Depart", "质量管理部门意见", Edt_Depart, CheckGroup),
                   field("CheckDate2", "日    期", DTP_CheckDate2, CheckGroup),
                   field("CheckMan2", "质管员签字", Edt_CheckMan2, CheckGroup)};
    // Three a row: the drug's name and its maker whole on a 1024-pixel screen.
    spec.fieldsPerRow = 3;
    Ui::fitChars(Edt_DrugName, Ui::NameChars);
    Ui::fitChars(Edt_Manu, Ui::MakerChars);
    spec.listColumns = {{QStringLiteral("DrugName"), QStringLiteral("药品名称"), 120},
                        {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 80},
                        {QStringLiteral("Amount"), QStringLiteral("数量"), 60},
                        {QStringLiteral("Cash"), QStringLiteral("金额"), 70},
                        {QStringLiteral("ProductNo"), QStringLiteral("生产批号"), 90},
                        {QStringLiteral("Supplyer"), QStringLiteral("供应商"), 120},
                        {QStringLiteral("Manufacturer"), QStringLiteral("生产商"), 120},
                        {QStringLiteral("problem"), QStringLiteral("验收情况与存在问题"), 160},
                        {QStringLiteral("CheckDate1"), QStringLiteral("验收日期"), 90, ColFmt::Date},
                        {QStringLiteral("CheckMan1"), QStringLiteral("验收员"), 70},
                        {QStringLiteral("Depart"), QStringLiteral("质管部门意见"), 140},
                        {QStringLiteral("CheckDate2"), QStringLiteral("日期"), 90, ColFmt::Date},
                        {QStringLiteral("CheckMan2"), QStringLiteral("质管员"), 70}};
    // The print layout is built only when the page asks for it.
    spec.reportDef = [] { return RejectionReportDef(); };
    // The page's list reads every report from RejectionReportsQuery, ordered by autoindex.
    const QualityList l = RejectionReportsQuery();
    spec.listSql = l.sql;
    spec.listOrder = l.order;
    // The page creates the buttons and the report list; their pointers are copied out so the
    // screen's members name them.
    page = new RegisterPage(spec, this);
    btn_Add = page->btnAdd;
    btn_Modify = page->btnModify;
    btn_Delete = page->btnDelete;
    btn_Reset = page->btnReset;
    btn_Print = page->btnPrint;
    DBGrid2 = page->list;
    // The drug list is not part of the page and is fed only by runDrugSearch.
    DBGrid1 = new QueryList(this);
    DBGrid1->setColumns({{QStringLiteral("Drug_ID"), QStringLiteral("编码"), 60},
                         {QStringLiteral("DrugName"), QStringLiteral("药品名称"), 140},
                         {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 80},
                         {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                         {QStringLiteral("DrugType"), QStringLiteral("类型"), 60},
                         {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                         {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 110},
                         {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 140}});
    DBGrid1->setSearchField(Edt_Code);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // Stretch 2 to 1: the page gets two thirds of any spare height, the drug list one third.
    lay->addWidget(page, 2);
    lay->addWidget(DBGrid1, 1);

    connect(Edt_Code, &QLineEdit::textChanged, this, &TFrm_Refuse::codeChanged);
    // Only a choice made by Enter on a real row takes the drug; any other choice, or row -1, just
    // moves the selection.
    connect(DBGrid1, &QueryList::rowChosen, this, [this](int row, bool byEnter) {
        if (byEnter && row >= 0)
            takeDrug();
    });
    // A key released in the report list chooses its current report, as a click does.
    DBGrid2->installEventFilter(this);
    // The figures of a chosen report as the list shows them (a plain text would turn 2000000
    // into "2e+06").
    connect(page, &RegisterPage::rowChosen, this, [this](int row) {
        // A negative row means nothing is chosen, and the two fields keep what the page put there.
        if (row < 0)
            return;
        for (auto [edit, column] : {std::pair{Edt_Amount, "Amount"}, std::pair{Edt_Cash, "Cash"}})
            edit->setText(DisplayText(DBGrid2->valueAt(row, QString::fromLatin1(column))));
    });

    EnterChain* chain = page->enterChain();
    // Enter in the code moves into the drug list, making row 0 current if none is, so a search
    // with three hits and no selection lands on the first; an empty list gives no next widget.
    chain->link(Edt_Code, [this]() -> QWidget* {
        if (DBGrid1->isEmpty())
            return nullptr;
        if (DBGrid1->currentRowIndex() < 0)
            DBGrid1->selectRowIndex(0);
        return DBGrid1;
    });
    // On a bad number, number() has already warned and put the focus back in the field, so the
    // link gives no next widget and the user stays there.
    chain->link(Edt_Amount, [this]() -> QWidget* { return checkAmount() ? Edt_Cash : nullptr; });
    chain->link(Edt_Cash, [this]() -> QWidget* { return checkCash() ? Edt_ProductNo : nullptr; });

    // Add always passes, since a new report needs no chosen row.
    page->setPrecondition([this](RegisterPage::Action a) {
        if (a == RegisterPage::Action::Add)
            return true;
        if (!page->chosenKey().isValid())
            return false; // modify and delete act only on a chosen report
        if (a == RegisterPage::Action::Delete)
            return Msg::show(Msg::Kind::Warning, QStringLiteral("真的要删除该记录吗？"), QStringLiteral("药品拒收报告单"),
                             QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
        return true;
    });
    page->setCheck([this](RegisterPage::Action a, FormBinder::Values&, const QVariant&) -> std::optional<FormBinder::Problem> {
        if (a == RegisterPage::Action::Delete)
            return std::nullopt;
        // The drug name is read-only and filled only by takeDrug, so an empty one means no drug
        // was taken from the dictionary; the focus goes to the code to search for one.
        if (a == RegisterPage::Action::Add && Edt_DrugName->text().trimmed().isEmpty()) {
            Msg::warning(QStringLiteral("药品名称不能为空"), Caption);
            Edt_Code->setFocus();
            return FormBinder::Problem{};
        }
        // A modify is checked as an add is: a bad number would otherwise be stored as 0.
        if (!checkAmount() || !checkCash())
            return FormBinder::Problem{};
        return std::nullopt;
    });
    page->setWriter([this](RegisterPage::Action a, const FormBinder::Values&, const QVariant& key) {
        // For a delete the report stays default, because only the key is sent.
        RejectionReport r;
        if (a != RegisterPage::Action::Delete) {
            r.drugName = Edt_DrugName->text();
            r.drugSpec = Edt_DrugSpec->text();
            // value_or(0) stores 0 for any text ParseNumber cannot read.
            r.amount = ParseNumber(Edt_Amount->text()).value_or(0);
            r.cash = ParseNumber(Edt_Cash->text()).value_or(0);
            r.productNo = Edt_ProductNo->text();
            r.supplyer = Edt_Supplyer->text();
            r.manufacturer = Edt_Manu->text();
            r.problem = Edt_Problem->text();
            r.checkDate1 = DTP_CheckDate1->date();
            r.checkMan1 = Edt_CheckMan1->text();
            r.depart = Edt_Depart->text();
            r.checkDate2 = DTP_CheckDate2->date();
            r.checkMan2 = Edt_CheckMan2->text();
        }
        bool ok = false;
        switch (a) {
        // Modify and delete take the page's chosen key as an int.
        case RegisterPage::Action::Add: ok = AddRejectionReport(DM().db(), r); break;
        case RegisterPage::Action::Modify: ok = ModifyRejectionReport(DM().db(), key.toInt(), r); break;
        case RegisterPage::Action::Delete: ok = DeleteRejectionReport(DM().db(), key.toInt()); break;
        }
        RegisterPage::WriteOutcome out;
        if (!ok) {
            // Each action has its own text; the fields stay as typed.
            Msg::error(a == RegisterPage::Action::Delete ? QStringLiteral("数据连接库出错") : QStringLiteral("连接数据库出错"), Caption);
            // A failed write is marked Failed and carries a refusal.
            out.result = RegisterResult::Failed;
            out.refusal = FormBinder::Problem{};
        }
        return out;
    });
    // After a write, ResetForm clears the form, restores the dates and re-reads both lists.
    page->setAfterWrite([this](RegisterPage::Action, const QVariant&) { ResetForm(); });
    // The page's own reset handler is dropped, so a click runs only ResetForm, which also empties
    // the search code and re-runs the search.
    disconnect(btn_Reset, &QPushButton::clicked, page, nullptr);
    connect(btn_Reset, &QPushButton::clicked, this, &TFrm_Refuse::ResetForm);
}

void TFrm_Refuse::formShow()
{
    // Each showing starts from an empty form and a freshly read dictionary list.
    ResetForm();
    Edt_Code->setFocus();
}

void TFrm_Refuse::ResetForm()
{
    // While set, the textChanged signals raised by page->resetForm and Edt_Code->clear are ignored
    // in codeChanged. Clearing the code therefore neither calls ResetForm again nor starts a
    // search partway through the reset.
    m_resetting = true;
    page->resetForm();
    Edt_Code->clear();
    DTP_CheckDate1->setDate(QDate::currentDate());
    DTP_CheckDate2->setDate(QDate::currentDate());
    m_resetting = false;
    // The lists are re-read only after the flag drops; with the code now empty, the search pattern
    // is "%" and the drug list shows the whole dictionary.
    page->reload();
    runDrugSearch();
}

void TFrm_Refuse::codeChanged(const QString& text)
{
    if (m_resetting)
        return;
    // For example, typing "a" and then "ab" runs two searches, and deleting back to "" resets the
    // report.
    if (text.isEmpty())
        ResetForm(); // an emptied code starts the report afresh
    else
        runDrugSearch();
}

bool TFrm_Refuse::runDrugSearch()
{
    const QualityList q = RejectionDrugSearch(DM().dialect(), Edt_Code->text());
    // A failed query returns false and leaves the selection alone; otherwise row 0 becomes
    // current, so Enter from the code field lands on it.
    if (!DBGrid1->setQuery(q.sql, q.binds, q.order))
        return false;
    DBGrid1->selectRowIndex(0);
    return true;
}

void TFrm_Refuse::takeDrug()
{
    // The record is copied before the code is set: setting the code re-runs the search and
    // replaces the list's rows, so the later reads come from this copy.
    const QSqlRecord r = DBGrid1->currentRecord();
    // The code first: its change re-runs the search (and an empty one resets the screen).
    Edt_Code->setText(r.value(QStringLiteral("PY_Code")).toString());
    // Name and spec are set after the code, so a reset caused by an empty code cannot wipe them.
    Edt_DrugName->setText(r.value(QStringLiteral("DrugName")).toString());
    Edt_DrugSpec->setText(r.value(QStringLiteral("DrugSpec")).toString());
    Edt_Amount->setFocus();
}

bool TFrm_Refuse::checkAmount()
{
    // True only when the amount text parses; otherwise the field is warned about and refocused.
    return number(Edt_Amount, QStringLiteral("请输入正确的数量")).has_value();
}

bool TFrm_Refuse::checkCash()
{
    return number(Edt_Cash, QStringLiteral("请输入正确的金额")).has_value();
}

bool TFrm_Refuse::eventFilter(QObject* o, QEvent* e)
{
    // Only a real key release, not an auto-repeat, on a list that has rows. The report list's own
    // rowChosen is then sent with its current row and false, so moving through reports with the
    // arrow keys loads each one as a click does. The event still goes on to ScreenBase.
    if (o == DBGrid2 && e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat() && !DBGrid2->isEmpty())
        emit DBGrid2->rowChosen(DBGrid2->currentRowIndex(), false);
    return ScreenBase::eventFilter(o, e);
}

// One card per report: three rows of two label/field pairs with 28-wide labels and the right field
// 50 wide, then the product number, then the two signed sections.
Rpt::ReportDef RejectionReportDef()
{
    using Rpt::field;
    using Rpt::label;
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品拒收报告单");
    def.title = QStringLiteral("药品拒收报告单");
    Rpt::Card& card = def.cards();
    // Leaves 8 units after each card before the next report's form.
    card.gapAfter = 8;
    const double l = 28; // label width
    const double h = 9;  // line height
    card.row({label(QStringLiteral("品    名"), l), field(QStringLiteral("DrugName")), label(QStringLiteral("规    格"), l),
              field(QStringLiteral("DrugSpec"), 50)},
             h);
    card.row({label(QStringLiteral("数    量"), l), field(QStringLiteral("Amount")), label(QStringLiteral("供货企业"), l),
              field(QStringLiteral("Supplyer"), 50)},
             h);
    card.row({label(QStringLiteral("金    额"), l), field(QStringLiteral("Cash")), label(QStringLiteral("生产企业(产地)"), l),
              field(QStringLiteral("Manufacturer"), 50)},
             h);
    card.row({label(QStringLiteral("产品批号"), l), field(QStringLiteral("ProductNo"))}, h);
    // The acceptance section is one block: heading 6 high, findings 24 high, then a 9-high line
    // with the check date and the signer, 39 in all.
    card.row({Rpt::block(0, {{{label(QStringLiteral("验收情况与存在问题：")).noFrame()}, 6},
                             {{field(QStringLiteral("problem")).noFrame()}, 24},
                             {{label(QStringLiteral("验收日期："), l).noFrame(),
                               field(QStringLiteral("CheckDate1")).fmt(QStringLiteral("yyyy-mm-dd")).noFrame(),
                               label(QStringLiteral("验收员签字："), l).noFrame(), field(QStringLiteral("CheckMan1"), 40).noFrame()},
                              h}})});
    // The quality department's opinion has a centred two-line label beside a block of the opinion
    // (24) over its dated, signed line (9).
    card.row({label(QStringLiteral("质量管理\n部门意见"), l).center(),
              Rpt::block(0, {{{field(QStringLiteral("Depart")).noFrame()}, 24},
                             {{label(QStringLiteral("日期："), l).noFrame(),
                               field(QStringLiteral("CheckDate2")).fmt(QStringLiteral("yyyy-mm-dd")).noFrame(),
                               label(QStringLiteral("质管员签字："), l).noFrame(), field(QStringLiteral("CheckMan2"), 40).noFrame()},
                              h}})});
    return def;
}
