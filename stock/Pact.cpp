/*
 * Runs the purchase-contract dialog and previews a stored contract. The constructor lays out the
 * header boxes, a hidden supplier search list, two operator boxes and the plan lines, then loads
 * the lines and installs an event filter that moves focus on Enter. Typing in the supplier box
 * requeries and shows the search list, and choosing a row with Enter fills the box. "确定" gathers
 * the fields and every plan line into a PactInput for SavePact. A refusal puts focus on the field
 * at fault and shows the check's message; a success shows the stored number, previews the contract
 * through PrintPact and closes the dialog.
 */
#include "Pact.h"

#include "StockOutKit.h"
#include "app/ClockKey.h"
#include "app/Msg.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "Notice.h"

#include <QComboBox>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace StockKit;

namespace {
// The supplier text meaning every plan line. As planSupplier it drops the supplier filter; as
// supplier it leaves the supplier box empty.
const QString AllSuppliers = QStringLiteral("全部");
}

// PactReport gives the definition and the rows, which are moved into the previewed report. If it
// gives nothing, the connection notice is shown and the result is false.
bool PrintPact(const QString& pactNo, QWidget* parent)
{
    QString err;
    auto p = PactReport(DM().db(), pactNo, &err);
    if (!p) {
        Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
        return false;
    }
    Rpt::Report(std::move(p->def), std::move(p->rows)).preview(parent);
    return true;
}

// m_opened is read once here. It gives the date box, the number shown before saving, and
// PactInput::opened, which SavePact passes to ClockKey::claim.
Tfrm_Pact::Tfrm_Pact(const QString& planSupplier, const QString& supplier, const QString& rowCount, const QString& planSum, QWidget* parent)
    : QDialog(parent)
    , m_opened(QDateTime::currentDateTime())
    , m_planSupplier(planSupplier)
{
    setObjectName(QStringLiteral("frm_Pact"));
    setWindowTitle(QStringLiteral("采购合同"));
    auto* top = new QVBoxLayout(this);
    auto* head = new QGroupBox(QStringLiteral("采购合同"), this);
    auto* hl = new QGridLayout(head);
    edt_Date = named(new QLineEdit(m_opened.date().toString(QStringLiteral("yyyy-MM-dd")), head), "edt_Date");
    // Only a provisional number. After a save, btn_OKClick writes the number SavePact actually
    // stored over it.
    edt_No = named(new QLineEdit(ClockKey::text(m_opened), head), "edt_No");
    edt_No->setEnabled(false);
    addField(hl, 0, 0, QStringLiteral("录单日期"), edt_Date);
    addField(hl, 0, 1, QStringLiteral("单据号"), edt_No);
    top->addWidget(head);

    auto* group = new QGroupBox(this);
    auto* g = new QGridLayout(group);
    // A caller passing AllSuppliers leaves the box empty, so a real supplier must be typed or
    // chosen before SavePact accepts it.
    edt_Supplyer = named(new QLineEdit(supplier == AllSuppliers ? QString() : supplier, group), "edt_Supplyer");
    cb_FromMan = named(new QComboBox(group), "cb_FromMan");
    cb_CheckMan = named(new QComboBox(group), "cb_CheckMan");
    edt_BuildMan = named(new QLineEdit(CurrentOperator.OperName, group), "edt_BuildMan");
    edt_ZhaiYao = named(new QLineEdit(group), "edt_ZhaiYao");
    edt_ShuoMing = named(new QLineEdit(group), "edt_ShuoMing");
    addField(g, 0, 0, QStringLiteral("供应商"), edt_Supplyer);
    addField(g, 0, 1, QStringLiteral("经手人"), cb_FromMan);
    addField(g, 0, 2, QStringLiteral("审核人"), cb_CheckMan);
    addField(g, 1, 0, QStringLiteral("制单人"), edt_BuildMan);
    addField(g, 1, 1, QStringLiteral("摘要"), edt_ZhaiYao);
    addField(g, 1, 2, QStringLiteral("附加说明"), edt_ShuoMing);
    top->addWidget(group);
    // Shown by searchSuppliers and hidden again by takeSupplier or by focus leaving it.
    DBG_S = named(new QueryList(this), "DBG_S");
    DBG_S->setColumns({{QStringLiteral("Name"), QStringLiteral("供应商"), 200},
                       {QStringLiteral("py_code"), QStringLiteral("拼音码"), 80},
                       {QStringLiteral("Tel"), QStringLiteral("电话"), 100}});
    DBG_S->hide();
    top->addWidget(DBG_S);

    DBG_StockPlan = named(new QueryList(this), "DBG_StockPlan");
    DBG_StockPlan->setColumns({{QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 140},
                               {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                               {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 140},
                               {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                               {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 120},
                               {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                               {QStringLiteral("StockAmount"), QStringLiteral("进货数量"), 70, QString::fromLatin1(ColFmt::Money)},
                               {QStringLiteral("StockPrice"), QStringLiteral("进价"), 70, QString::fromLatin1(ColFmt::Price4)}});
    top->addWidget(DBG_StockPlan, 1);
    auto* foot = new QHBoxLayout;
    // The count and sum come from the caller as text and are not recomputed from the list below.
    lblCount = named(new QLabel(QStringLiteral("合计数量： 数量合计 ") + rowCount + QStringLiteral(" 笔"), this), "lblCount");
    lblSum = named(new QLabel(QStringLiteral("合计金额：  金额合计 ") + planSum + QStringLiteral(" 元"), this), "lblSum");
    btn_OK = named(new QPushButton(QStringLiteral("确定"), this), "btn_OK");
    btn_Exit = named(new QPushButton(QStringLiteral("放弃退出"), this), "btn_Exit");
    // With auto-default off, Enter in a field does not press a button. eventFilter carries Enter
    // from field to field, and only btn_OK at the end of that chain takes it.
    btn_OK->setAutoDefault(false);
    btn_Exit->setAutoDefault(false);
    foot->addWidget(lblCount);
    foot->addWidget(lblSum);
    foot->addStretch(1);
    foot->addWidget(btn_OK);
    foot->addWidget(btn_Exit);
    top->addLayout(foot);

    // Every operator's name, nothing chosen.
    for (QComboBox* box : {cb_FromMan, cb_CheckMan}) {
        fillNames(box, QStringLiteral("select OperName from OperInfo order by Oper_ID"), {});
        // Index -1 leaves currentText empty, so SavePact refuses with NoFromMan or NoCheckMan
        // until a name is picked.
        box->setCurrentIndex(-1);
    }
    Sql::Binds b;
    QString sql = QStringLiteral("select * from StockPlan");
    // With a real plan supplier, only that supplier's plan lines are loaded, and only these lines
    // become the contract's lines.
    if (planSupplier != AllSuppliers) {
        sql += QStringLiteral(" where SupplyerName=:SPName");
        b.push_back({QStringLiteral(":SPName"), planSupplier});
    }
    if (!DBG_StockPlan->setQuery(sql, b, QStringLiteral("AutoIndex")))
        Notice::failed(QStringLiteral("数据库连接出错,请检查!"));

    // eventFilter acts on Enter, and on focus leaving the search list, only for these widgets.
    for (QWidget* w : {static_cast<QWidget*>(edt_Supplyer), static_cast<QWidget*>(DBG_S), static_cast<QWidget*>(cb_FromMan),
                       static_cast<QWidget*>(cb_CheckMan), static_cast<QWidget*>(edt_ZhaiYao), static_cast<QWidget*>(edt_ShuoMing)})
        w->installEventFilter(this);
    connect(edt_Supplyer, &QLineEdit::textEdited, this, &Tfrm_Pact::searchSuppliers);
    // Only a choice made with Enter on an actual row takes the supplier; other choices leave the
    // list open.
    connect(DBG_S, &QueryList::rowChosen, this, [this](int row, bool byEnter) {
        if (byEnter && row >= 0)
            takeSupplier();
    });
    // Warns as soon as the checker matches the handler. SavePact repeats this check, so this is
    // only an early hint.
    connect(cb_CheckMan, &QComboBox::activated, this, [this] {
        if (!cb_CheckMan->currentText().isEmpty() && cb_CheckMan->currentText() == cb_FromMan->currentText()) {
            Msg::warning(PactCheckText(PactCheck::SameMan), QStringLiteral("警告"));
            cb_FromMan->setFocus(Qt::OtherFocusReason);
        }
    });
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_Pact::btn_OKClick);
    connect(btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

// Called on every edit of the supplier box. The typed text plus '%' is bound to both parameters,
// so typing "ab" lists suppliers whose py_code or d_code matches "ab%" under the dialect's ciLike.
void Tfrm_Pact::searchSuppliers()
{
    DBG_S->show();
    const Dialect d = DM().dialect();
    const QString p = edt_Supplyer->text() + QLatin1Char('%');
    if (!DBG_S->setQuery(QStringLiteral("select * from SupplyerInfo where %1 or %2")
                             .arg(d.ciLike(QStringLiteral("py_code"), QStringLiteral(":p1")), d.ciLike(QStringLiteral("d_code"), QStringLiteral(":p2"))),
                         {{QStringLiteral(":p1"), p}, {QStringLiteral(":p2"), p}}, QStringLiteral("Supplyer_ID")))
        Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
}

// Copies the trimmed Name of the current row into the supplier box, hides the list and moves on to
// the handler box. With no current row it does nothing.
void Tfrm_Pact::takeSupplier()
{
    const int row = DBG_S->currentRowIndex();
    if (row < 0)
        return;
    edt_Supplyer->setText(DBG_S->valueAt(row, QStringLiteral("Name")).toString().trimmed());
    DBG_S->hide();
    cb_FromMan->setFocus(Qt::OtherFocusReason);
}

bool Tfrm_Pact::eventFilter(QObject* o, QEvent* e)
{
    // Focus moving to a child of the list keeps it open; focus going anywhere else hides it.
    if (e->type() == QEvent::FocusOut && o == DBG_S && !DBG_S->isAncestorOf(QApplication::focusWidget()))
        DBG_S->hide();
    // Enter in the supplier box is consumed on release whether or not the list is visible. When it
    // is visible, focus enters the list so Enter there can choose a row.
    if (e->type() == QEvent::KeyRelease && o == edt_Supplyer && isEnter(static_cast<QKeyEvent*>(e))) {
        if (DBG_S->isVisible())
            DBG_S->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Enter moves focus along handler → checker → summary → note → OK. For any other watched
    // widget, next stays null and the event goes to QDialog.
    if (e->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(e))) {
        QWidget* next = o == cb_FromMan ? static_cast<QWidget*>(cb_CheckMan)
                        : o == cb_CheckMan ? static_cast<QWidget*>(edt_ZhaiYao)
                        : o == edt_ZhaiYao ? static_cast<QWidget*>(edt_ShuoMing)
                        : o == edt_ShuoMing ? static_cast<QWidget*>(btn_OK)
                                            : nullptr;
        if (next) {
            next->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Builds one PactLine from every row the list holds (rowCountAll). Drug id and amount stay
// QVariants so SavePact can tell a null from a bad value, while the price is converted to double
// at once.
std::vector<PactLine> Tfrm_Pact::planLines() const
{
    std::vector<PactLine> lines;
    for (int i = 0; i < DBG_StockPlan->rowCountAll(); ++i)
        lines.push_back({DBG_StockPlan->valueAt(i, QStringLiteral("Drug_ID")), DBG_StockPlan->valueAt(i, QStringLiteral("DrugName")).toString(),
                         DBG_StockPlan->valueAt(i, QStringLiteral("StockAmount")),
                         DBG_StockPlan->valueAt(i, QStringLiteral("StockPrice")).toDouble()});
    return lines;
}

// Saves only through SavePact, which checks every field itself; nothing here validates beforehand.
void Tfrm_Pact::btn_OKClick()
{
    PactInput in;
    in.opened = m_opened;
    in.date = edt_Date->text();
    in.supplier = edt_Supplyer->text().trimmed();
    in.fromMan = cb_FromMan->currentText();
    in.checkMan = cb_CheckMan->currentText();
    in.buildMan = edt_BuildMan->text();
    in.zhaiYao = edt_ZhaiYao->text();
    in.shuoMing = edt_ShuoMing->text();
    in.lines = planLines();
    const PactSaved s = SavePact(DM().db(), in);
    if (s.check != PactCheck::Ok) {
        QWidget* focus = nullptr;
        // DuplicateDrug, IncompleteLine and Failed point at no single field, so for them focus
        // stays where it is.
        switch (s.check) {
        case PactCheck::NoSupplier:
        case PactCheck::UnknownSupplier: focus = edt_Supplyer; break;
        case PactCheck::NoFromMan:
        case PactCheck::SameMan: focus = cb_FromMan; break;
        case PactCheck::NoCheckMan: focus = cb_CheckMan; break;
        case PactCheck::NoDate:
        case PactCheck::BadDate: focus = edt_Date; break;
        default: break;
        }
        if (s.check == PactCheck::SameMan)
            Msg::warning(PactCheckText(s.check), QStringLiteral("警告"));
        else
            Msg::info(PactCheckText(s.check));
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Hiding OK before the preview stops a second save of the same contract. The dialog accepts
    // whatever PrintPact returns.
    m_saved = s.pactNo;
    edt_No->setText(s.pactNo);
    btn_OK->hide();
    PrintPact(s.pactNo, this);
    accept();
}
