/*
 * The prescription tab of the sale form: header fields for the patient, doctor and staff, an
 * editor for one line's quantity, and a grid over the connection's RecipeTemp scratch list. The
 * ordinary page asks for the list to be rebuilt from the session's open lines, which happens at
 * once if the tab is visible or at its next non-spontaneous show. The herbal page instead switches
 * the grid to a view of the operator's open lines, in which m_viewing disables change, delete and
 * registration. Choosing a grid row loads it into the editor and keeps its AutoIndex in m_chosen
 * for the change and delete buttons. Registration checks the header, writes the list and, when the
 * outcome is lost, keeps a pending registration that RefreshRecipeTemp settles before the list is
 * put back or shown.
 */
#include "sales/RecipePage.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/ui/EnterChain.h"
#include "app/ui/QueryList.h"
#include "app/ui/UiHelpers.h"
#include "sales/RecipeData.h"
#include "sales/SaleHerbalPage.h"
#include "sales/SaleOrdinaryPage.h"
#include "Notice.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Labels go in even columns with their widget in the next odd column, perRow pairs to a grid row,
// and the buddy sends the label's mnemonic focus to the widget. With perRow 4, the ninth header
// field (the date, index 8) lands in row 2, columns 0–1, which leaves room for BitBtn7 at (2, 7).
void addField(QGridLayout* g, int index, int perRow, const char* label, QWidget* w)
{
    auto* l = new QLabel(QString::fromUtf8(label));
    l->setBuddy(w);
    g->addWidget(l, index / perRow, (index % perRow) * 2);
    g->addWidget(w, index / perRow, (index % perRow) * 2 + 1);
}

} // namespace

TSaleRecipePage::TSaleRecipePage(SaleSession* session, QWidget* parent)
    : TSalePage(session, parent)
{
    setObjectName(QStringLiteral("TabSheet3"));

    auto* head = new QGroupBox(QStringLiteral("处方信息："), this);
    Edt_RName = edit(head, "Edt_RName");
    edt_ROld = edit(head, "edt_ROld");
    CB_RGender = new QComboBox(head);
    CB_RGender->setObjectName(QStringLiteral("CB_RGender"));
    CB_RGender->addItems({QStringLiteral("男"), QStringLiteral("女")});
    edt_RAdd = edit(head, "edt_RAdd");
    edt_RDoctor = edit(head, "edt_RDoctor");
    edt_RSource = edit(head, "edt_RSource");
    CB_RChecker = new QComboBox(head);
    CB_RChecker->setObjectName(QStringLiteral("CB_RChecker"));
    CB_RMixer = new QComboBox(head);
    CB_RMixer->setObjectName(QStringLiteral("CB_RMixer"));
    Recipe_DTP = new QDateTimeEdit(head);
    Recipe_DTP->setObjectName(QStringLiteral("Recipe_DTP"));
    Recipe_DTP->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Recipe_DTP->setCalendarPopup(true);
    BitBtn7 = new QPushButton(QStringLiteral("登记"), head);
    BitBtn7->setObjectName(QStringLiteral("BitBtn7"));
    auto* hg = new QGridLayout(head);
    const std::pair<const char*, QWidget*> headFields[] = {
        {"患者姓名", Edt_RName},   {"年    龄", edt_ROld},     {"性    别", CB_RGender},  {"地址及电话", edt_RAdd},
        {"执业医师", edt_RDoctor}, {"处方来源", edt_RSource}, {"审 核人1", CB_RChecker}, {"调配发药人", CB_RMixer},
        {"日    期", Recipe_DTP},
    };
    int i = 0;
    for (const auto& [label, w] : headFields)
        addField(hg, i++, 4, label, w);
    hg->addWidget(BitBtn7, 2, 7);

    auto* lineBox = new QGroupBox(QStringLiteral("处方信息："), this);
    edt_RDrugName = SaleReadOnlyEdit(lineBox, "edt_RDrugName");
    edt_RSpec = SaleReadOnlyEdit(lineBox, "edt_RSpec");
    edt_RUnit = SaleReadOnlyEdit(lineBox, "edt_RUnit");
    edt_RMed = SaleReadOnlyEdit(lineBox, "edt_RMed");
    edt_RManu = SaleReadOnlyEdit(lineBox, "edt_RManu");
    edt_RProductNo = SaleReadOnlyEdit(lineBox, "edt_RProductNo");
    edt_RValid = SaleReadOnlyEdit(lineBox, "edt_RValid");
    edt_RAmount = edit(lineBox, "edt_RAmount");
    Ui::fitChars(edt_RDrugName, Ui::NameChars);
    Ui::fitText(edt_RSpec, Ui::specSample());
    Ui::fitChars(edt_RManu, Ui::MakerChars);
    auto* lg = new QGridLayout(lineBox);
    const std::pair<const char*, QWidget*> lineFields[] = {
        {"通 用 名", edt_RDrugName}, {"规    格", edt_RSpec},       {"单    位", edt_RUnit},  {"剂    型", edt_RMed},
        {"生产厂家", edt_RManu},     {"批    号", edt_RProductNo}, {"有 效 期", edt_RValid}, {"数    量", edt_RAmount},
    };
    i = 0;
    for (const auto& [label, w] : lineFields)
        addField(lg, i++, 4, label, w);

    wwDBGrid6 = new QueryList(this);
    wwDBGrid6->setObjectName(QStringLiteral("wwDBGrid6"));
    // Same width rule as elsewhere: chars * 8 + 8 pixels. Only the quantity column gets the Money
    // format.
    const auto c = [](const char* f, const char* title, int chars) {
        return ListColumn{QLatin1String(f), QString::fromUtf8(title), chars * 8 + 8};
    };
    wwDBGrid6->setColumns({c("DrugName", "通用名", 16), c("DrugSpec", "规格", 10), c("MedicamentType", "剂型", 8),
                           c("DrugUnit", "单位", 8), c("Manufacturer", "生产企业", 16), c("ProductNo", "批号生产", 10),
                           c("ValidTime", "有效期至", 10),
                           ListColumn{QStringLiteral("SaleAmount"), QStringLiteral("数量"), 8 * 8 + 8, ColFmt::Money}});
    btnChange = new QPushButton(QStringLiteral("修改"), this);
    btnChange->setObjectName(QStringLiteral("btnChange"));
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnChange);
    buttons->addWidget(btnDelete);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(head);
    lay->addWidget(lineBox);
    lay->addLayout(buttons);
    lay->addWidget(wwDBGrid6, 1);

    // BitBtn7Click reads the header with collect() through these column names, and
    // ClearRecipeHeader empties it with reset(). The date is read from Recipe_DTP directly so that
    // its time is kept.
    m_header = FormBinder({{QStringLiteral("CustomerName"), Edt_RName, FieldKind::Text},
                           {QStringLiteral("YearOld"), edt_ROld, FieldKind::Text},
                           {QStringLiteral("Gender"), CB_RGender, FieldKind::Text},
                           {QStringLiteral("Address"), edt_RAdd, FieldKind::Text},
                           {QStringLiteral("Doctor"), edt_RDoctor, FieldKind::Text},
                           {QStringLiteral("RecipeSource"), edt_RSource, FieldKind::Text},
                           {QStringLiteral("ShenHeRen"), CB_RChecker, FieldKind::Text},
                           {QStringLiteral("FaYaoRen"), CB_RMixer, FieldKind::Text},
                           {QStringLiteral("RecDate"), Recipe_DTP}});
    // takeLine loads this from the chosen grid row by these same column names.
    m_line = FormBinder({{QStringLiteral("DrugName"), edt_RDrugName, FieldKind::Text},
                         {QStringLiteral("DrugSpec"), edt_RSpec, FieldKind::Text},
                         {QStringLiteral("DrugUnit"), edt_RUnit, FieldKind::Text},
                         {QStringLiteral("MedicamentType"), edt_RMed, FieldKind::Text},
                         {QStringLiteral("Manufacturer"), edt_RManu, FieldKind::Text},
                         {QStringLiteral("ProductNo"), edt_RProductNo, FieldKind::Text},
                         {QStringLiteral("ValidTime"), edt_RValid, FieldKind::Text},
                         {QStringLiteral("SaleAmount"), edt_RAmount, FieldKind::Quantity, QStringLiteral("0")}});

    // Enter moves on only from a field that holds something.
    auto* chain = new EnterChain(this);
    // Each field links to the next one; the link returns nullptr while the field is blank, so
    // Enter stays put. An edit is read by its text and a combo by its current text. BitBtn7, the
    // last entry, gets no link and is handed to press() instead.
    const QList<QWidget*> order = {Edt_RName, edt_ROld, CB_RGender, edt_RAdd, edt_RDoctor, edt_RSource, CB_RChecker, CB_RMixer, BitBtn7};
    for (int k = 0; k + 1 < order.size(); ++k) {
        QWidget* from = order[k];
        QWidget* next = order[k + 1];
        chain->link(from, [from, next]() -> QWidget* {
            const auto* le = qobject_cast<QLineEdit*>(from);
            const auto* cb = qobject_cast<QComboBox*>(from);
            const QString t = le ? le->text() : cb ? cb->currentText() : QString();
            return t.trimmed().isEmpty() ? nullptr : next;
        });
    }
    chain->press(BitBtn7);

    // Enter in the quantity applies the change, and other keys in the grid take the line they land
    // on (see eventFilter).
    edt_RAmount->installEventFilter(this);
    wwDBGrid6->installEventFilter(this);
    connect(wwDBGrid6, &QueryList::rowChosen, this, [this](int, bool) { takeLine(); });
    connect(BitBtn7, &QPushButton::clicked, this, &TSaleRecipePage::BitBtn7Click);
    connect(btnChange, &QPushButton::clicked, this, &TSaleRecipePage::btnChangeClick);
    connect(btnDelete, &QPushButton::clicked, this, &TSaleRecipePage::btnDeleteClick);
    // The staff lists follow the session's operator lists whenever those change.
    connect(session, &SaleSession::listsChanged, this, &TSaleRecipePage::fillStaff);
    // The staff combos are filled first, so that ClearRecipeHeader can select their first entry.
    fillStaff();
    ClearRecipeHeader();
    clearLine();
}

QWidget* TSaleRecipePage::codeField() const
{
    return Edt_RName;
}

// Signals are blocked while each combo is refilled. The previous name is found again by its text;
// otherwise the first name is chosen, or nothing (-1) when the list is empty.
void TSaleRecipePage::fillStaff()
{
    // Both lists hold every operator's name; a name chosen before stays chosen.
    for (QComboBox* cb : {CB_RChecker, CB_RMixer}) {
        const QString was = cb->currentText();
        const QSignalBlocker b(cb);
        cb->clear();
        for (const TSalerInfo& s : session().salers())
            cb->addItem(s.OperName);
        const int at = cb->findText(was);
        cb->setCurrentIndex(at >= 0 ? at : (cb->count() > 0 ? 0 : -1));
    }
}

// While the grid is viewing the operator's lines, a refresh here would replace that view with the
// scratch list, so it is skipped.
void TSaleRecipePage::formShow()
{
    if (!m_viewing)
        RefreshRecipeTemp();
}

// Shows that come from the window system are spontaneous and do not trigger the deferred rebuild;
// only the page being shown within the program does.
void TSaleRecipePage::showEvent(QShowEvent* e)
{
    TSalePage::showEvent(e);
    if (!e->spontaneous())
        TabSheet3Show();
}

void TSaleRecipePage::TabSheet3Show()
{
    if (m_rebuild)
        rebuildList();
}

// Raises the flag first, so a hidden page rebuilds at its next show and a visible one rebuilds
// now.
void TSaleRecipePage::Btn_RecipeClick()
{
    m_rebuild = true;
    if (isVisible())
        rebuildList();
}

// Clears the flag and leaves viewing mode. It also drops the chosen line, because its AutoIndex
// belongs to rows that the refill replaces. The list is refilled only when the session refresh
// succeeds; otherwise the current scratch list is shown as it stands. A failed fill is reported,
// and the grid is still refreshed.
void TSaleRecipePage::rebuildList()
{
    m_rebuild = false;
    setViewing(false);
    clearLine();
    if (session().refresh()) {
        Sql::Error err;
        if (!FillRecipeTemp(DM().db(), session().lines(), &err)) {
            qWarning("database error: %s", qPrintable(err.text));
            Notice::failed(err);
        }
    }
    RefreshRecipeTemp();
    Edt_RName->setFocus(Qt::OtherFocusReason);
}

void TSaleRecipePage::BitBtn8Click()
{
    // Only this operator's lines: another till's sale is none of this page's business. The
    // lines carry no price and no key, so nothing can be changed or registered from them.
    m_rebuild = false;
    setViewing(true);
    clearLine();
    // The grid's own error reporting is turned off for this query so the failure is told once,
    // here, and then it is turned back on.
    wwDBGrid6->setReportErrors(false);
    if (!wwDBGrid6->setQuery(RecipeOpenLinesSql(), {{QStringLiteral(":Oper_ID"), CurrentOperator.Oper_ID}},
                             QStringLiteral("S.AutoIndex"))) {
        qWarning("database error: %s", qPrintable(wwDBGrid6->lastError()));
        Notice::failed(QStringLiteral("数据库连接错误!"));
    }
    wwDBGrid6->setReportErrors(true);
}

// Together with takeLine leaving m_chosen at 0, this keeps change, delete and registration from
// acting on the viewed rows.
void TSaleRecipePage::setViewing(bool on)
{
    m_viewing = on;
    for (QPushButton* b : {btnChange, btnDelete, BitBtn7})
        b->setEnabled(!on);
}

// Settles a lost registration first: the in-memory list is put back only when
// settlePendingRegistration allows it, so a registered list is not restored. The grid is queried
// either way.
bool TSaleRecipePage::RefreshRecipeTemp()
{
    // The prescription being typed outlives a lost connection (put back on the new one), unless
    // it was found registered meanwhile.
    Sql::Error err;
    if (settlePendingRegistration() && !RecipeTempReady(DM().db(), &err))
        Notice::failed(err);
    return wwDBGrid6->setQuery(RecipeTempSql(), {}, RecipeTempOrder());
}

// When the lookup reports the pending registration as stored, the kept lines, this connection's
// scratch table and the header are cleared, and the user is told. The result is true when goOn
// stays true or when no registration remains pending.
bool TSaleRecipePage::settlePendingRegistration()
{
    bool goOn = true;
    const QString unknown = QString::fromUtf8(DbLostUnknownText);
    if (Notice::TakeStoredBeforeRedo(m_pendingRegistration, unknown, &goOn)) {
        // Registered after all: its list and header are done with.
        ForgetRecipeLines();
        Sql::exec(DM().db(), QStringLiteral("delete from RecipeTemp"));
        ClearRecipeHeader();
        Msg::info(QString::fromUtf8(DbWasStoredText).arg(QStringLiteral("处方登记")));
    }
    return goOn || !m_pendingRegistration;
}

// Resets the date to now and each combo to its first entry, or to -1 when it is empty.
void TSaleRecipePage::ClearRecipeHeader()
{
    m_header.reset();
    Recipe_DTP->setDateTime(QDateTime::currentDateTime());
    for (QComboBox* cb : {CB_RGender, CB_RChecker, CB_RMixer})
        cb->setCurrentIndex(cb->count() > 0 ? 0 : -1);
}

// m_chosen 0 means no line is chosen, so change and delete do nothing.
void TSaleRecipePage::clearLine()
{
    m_line.reset();
    m_chosen = 0;
}

void TSaleRecipePage::takeLine()
{
    if (wwDBGrid6->isEmpty() || wwDBGrid6->currentRowIndex() < 0)
        return;
    const QSqlRecord r = wwDBGrid6->currentRecord();
    m_line.load(r);
    // Shows the quantity with two decimals, for example 3 as "3.00".
    edt_RAmount->setText(QString::asprintf("%.2f", r.value(QStringLiteral("SaleAmount")).toDouble()));
    // Viewed rows carry no key, so in viewing mode m_chosen stays 0.
    m_chosen = m_viewing ? 0 : r.value(QStringLiteral("AutoIndex")).toInt();
    // Focus and selection let a new quantity be typed over the old one and applied with Enter.
    edt_RAmount->setFocus(Qt::OtherFocusReason);
    edt_RAmount->selectAll();
}

void TSaleRecipePage::btnChangeClick()
{
    if (m_viewing || m_chosen == 0)
        return;
    // Rejects text that does not parse and any quantity of zero or less: "0" and "-1" are refused,
    // while "2.5" sets 2.5.
    const auto amount = Money::parseQuantity(edt_RAmount->text());
    if (!amount || *amount <= 0) {
        Msg::error(QString::fromUtf8(BadInputText), QStringLiteral("提示"));
        edt_RAmount->setFocus(Qt::OtherFocusReason);
        return;
    }
    Sql::Error err;
    if (!SetRecipeAmount(DM().db(), m_chosen, *amount, &err)) {
        qWarning("database error: %s", qPrintable(err.text));
        Notice::failed(err);
        return;
    }
    // After the refresh, the same AutoIndex is located again so the changed line stays current.
    RefreshRecipeTemp();
    wwDBGrid6->locate(QStringLiteral("AutoIndex"), m_chosen);
}

void TSaleRecipePage::btnDeleteClick()
{
    if (m_viewing || m_chosen == 0)
        return;
    if (Msg::askOkCancel(QStringLiteral("确定删除？"))) {
        Sql::Error err;
        if (!DeleteRecipeLine(DM().db(), m_chosen, &err)) {
            qWarning("database error: %s", qPrintable(err.text));
            Notice::failed(err);
        }
    }
    // Runs whether the delete was cancelled, failed or done, so the editor always empties
    // afterwards.
    clearLine();
    RefreshRecipeTemp();
}

void TSaleRecipePage::BitBtn7Click()
{
    if (m_viewing)
        return;
    // The name is checked first, then the four text fields in order, and focus stops at the first
    // blank one. The combos and the date are not checked.
    if (Edt_RName->text().trimmed().isEmpty()) {
        Msg::info(QStringLiteral("患者姓名不能为空！"));
        Edt_RName->setFocus(Qt::OtherFocusReason);
        return;
    }
    const std::pair<QLineEdit*, const char*> checks[] = {
        {edt_ROld, "患者年龄不能为空！"},
        {edt_RAdd, "请输入患者地址及电话！"},
        {edt_RDoctor, "必须有执业医师签字！"},
        {edt_RSource, "请输入处方来源！"},
    };
    for (const auto& [field, text] : checks)
        if (field->text().trimmed().isEmpty()) {
            Msg::warning(QString::fromUtf8(text), QStringLiteral("登记警告"));
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    // An empty list returns without a message.
    if (wwDBGrid6->isEmpty())
        return;

    const FormBinder::Values v = m_header.collect();
    const auto s = [&v](const char* column) { return v.value(QLatin1String(column)).toString(); };
    RecipeHeader h;
    h.RecDate = Recipe_DTP->dateTime();
    h.CustomerName = s("CustomerName");
    h.YearOld = s("YearOld");
    h.Gender = s("Gender");
    h.Address = s("Address");
    h.RecipeSource = s("RecipeSource");
    h.Doctor = s("Doctor");
    h.ShenHeRen = s("ShenHeRen");
    h.FaYaoRen = s("FaYaoRen");
    // A registration whose reply was lost is found out first: never registered twice.
    if (m_pendingRegistration) {
        // The refresh settles the lookup. Nothing is registered while it stays unknown, or when it
        // was found registered, which leaves the list empty.
        RefreshRecipeTemp();
        if (m_pendingRegistration || wwDBGrid6->isEmpty())
            return;
    }
    const RegisterResult r = RegisterPrescription(DM().db(), h, QDateTime::currentDateTime());
    if (r.status == RegisterResult::Failed) {
        // Not written, or not known: the list stays (kept across a lost connection).
        qWarning("database error: %s", qPrintable(r.error.text));
        Notice::failed(r.error);
        // A pending registration is kept only when the outcome is unknown, a lookup is possible
        // and the data module's unsure state is valid; otherwise this is a plain failure and the
        // list stays.
        if (r.error.unknownOutcome && r.pending.canLookUp() && DM().unsure().valid()) {
            // Still not known after the word: this page looks it up before the list is used again.
            m_pendingRegistration = PendingRegistration{r.pending};
            DM().lossTold();
        }
        return;
    }
    // Reached for both Registered and Empty, since only Failed returns above. The refresh then
    // shows the emptied list.
    clearLine();
    ClearRecipeHeader();
    RefreshRecipeTemp();
    Edt_RName->setFocus(Qt::OtherFocusReason);
}

bool TSaleRecipePage::eventFilter(QObject* o, QEvent* e)
{
    // Enter in the quantity is consumed here, so it applies the change and does nothing else.
    if (o == edt_RAmount && IsEnterKey(e)) {
        btnChangeClick();
        return true;
    }
    // Any other key in the list takes the line it lands on.
    if (o == wwDBGrid6 && e->type() == QEvent::KeyRelease && !IsEnterKey(e)) {
        const auto* ke = static_cast<QKeyEvent*>(e);
        // Only a first key release counts, so a held key does not reload the line on every repeat,
        // and Tab or Backtab, which only move focus, are ignored. The event is still passed on.
        if (!ke->isAutoRepeat() && ke->key() != Qt::Key_Tab && ke->key() != Qt::Key_Backtab)
            takeLine();
    }
    return TSalePage::eventFilter(o, e);
}

// Installs the page at the recipe page index. A request from the ordinary page rebuilds the list.
// If the herbal page is present, its request first switches this page to viewing mode and then to
// the tab, so the show that follows finds m_viewing set and no rebuild owed.
TSaleRecipePage* InstallRecipePage(TfrmSale* form)
{
    auto* page = new TSaleRecipePage(&form->session());
    form->installPage(SaleSession::RecipePage, page);
    QObject::connect(form->page0, &TSaleOrdinaryPage::recipeRequested, page, &TSaleRecipePage::Btn_RecipeClick);
    if (auto* herbal = qobject_cast<TSaleHerbalPage*>(form->page(SaleSession::HerbalPage))) {
        herbal->btnRecipe1->setEnabled(true);
        QObject::connect(herbal, &TSaleHerbalPage::recipeRequested, page, [form, page] {
            page->BitBtn8Click();
            form->PC1->setCurrentIndex(SaleSession::RecipePage);
        });
    }
    return page;
}
