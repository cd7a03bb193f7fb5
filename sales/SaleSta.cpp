/*
 * Builds the sales statistics screen, which has four pages: a summary at 0, the detail lines at 1,
 * customer accounts at 2 and a sales trend at 3. filterOf gathers each page's filter from its own
 * date pickers, combos and drug name. A query builder turns that filter into the SQL behind the
 * page's grid, and separate totals calls fill the page's line edits. formShow resets every control
 * and runs page 0, then marks the other pages unread in m_unread, so pageChanged reads each page
 * once when it first shows. One drug picker serves pages 0, 1 and 3, and m_drug holds the one drug
 * id that whichever page filters on. The print methods build a report head from the same controls
 * and preview the page's grid.
 */
#include "sales/SaleSta.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/HeldRows.h"
#include "app/ui/NameCombo.h"
#include "app/ui/Named.h"
#include "app/ui/OperatorCombo.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/TrendChart.h"
#include "app/ui/UiHelpers.h"
#include "sales/ReturnUi.h"
#include "Notice.h"

#include <QAbstractAxis>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>

using ReturnUi::addField;

namespace {

// Every totals field shows two decimals, e.g. 1234.5 becomes "1234.50".
QString total(double v)
{
    return QString::asprintf("%.2f", v);
}

// A combo's chosen name, empty on "全部".
QString chosenName(const NameCombo* c)
{
    // Both tests must pass: a box at position 0, or one whose text is All at any position, gives
    // no filter.
    return c->currentIndex() > 0 && c->currentText() != Tfrm_SaleSta::All ? c->currentText() : QString();
}

QString chosenOper(const OperatorCombo* c)
{
    // Same rule as chosenName, but yields the operator's id rather than the shown name, so the
    // filter matches on the number.
    return c->currentIndex() > 0 && c->currentText() != Tfrm_SaleSta::All ? c->currentOperId() : QString();
}

} // namespace

Tfrm_SaleSta* frm_SaleSta()
{
    // QPointer goes null when the widget is destroyed, so the next call builds a fresh screen
    // rather than returning a dangling pointer.
    static QPointer<Tfrm_SaleSta> f;
    if (!f)
        f = new Tfrm_SaleSta;
    return f;
}

Tfrm_SaleSta::Tfrm_SaleSta(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frm_SaleSta"));
    setWindowTitle(QStringLiteral("销售统计"));
    buildUi();
}

SearchEdit* Tfrm_SaleSta::drugCode(int page) const
{
    // Only pages 1 and 3 have their own fields; page 0 and every other page, including 2, which
    // has no drug field, get page 0's fields, e.g. drugCode(2) returns edtPY1.
    return page == 1 ? edtPY2 : page == 3 ? edtPY4 : edtPY1;
}

QLineEdit* Tfrm_SaleSta::drugName(int page) const
{
    return page == 1 ? edtName2 : page == 3 ? edtName4 : edtName1;
}

bool Tfrm_SaleSta::allSales() const
{
    return CurrentOperator.right(2);
}

void Tfrm_SaleSta::maskProfit(bool mask)
{
    m_maskProfit = mask;
}

void Tfrm_SaleSta::setDatePickersEnabled(bool on)
{
    // Remembered so that formShow can apply the lock again. DateTimePicker7 and DateTimePicker8 of
    // the trend page are not in this list and stay enabled.
    m_pickersEnabled = on;
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4, DateTimePicker5, DateTimePicker6})
        d->setEnabled(on);
}

SaleStaMode Tfrm_SaleSta::mode() const
{
    // The salesperson choice wins; the cashier choice counts only while visible, because formShow
    // hides it when salesperson and cashier are one; anything else groups by drug.
    if (rbSaler->isChecked())
        return SaleStaMode::BySaler;
    if (rbCashier->isChecked() && !rbCashier->isHidden())
        return SaleStaMode::ByCashier;
    return SaleStaMode::ByDrug;
}

SaleStaFilter Tfrm_SaleSta::filterOf(int page) const
{
    // Each page reads only its own controls. drugId is set only while the page's name field has
    // text, so emptying the name drops the drug filter even though m_drug still holds the id.
    SaleStaFilter f;
    f.allSales = allSales();
    f.ownOper = CurrentOperator.Oper_ID;
    switch (page) {
    case 0:
        f.from = DateTimePicker1->date();
        f.to = DateTimePicker2->date();
        if (!edtName1->text().isEmpty())
            f.drugId = m_drug;
        f.oper = chosenOper(cbOper1);
        f.type = chosenName(cbType1);
        f.subType = chosenName(cbSubType1);
        f.kind = chosenName(cbKind1);
        break;
    case 1:
        f.from = DateTimePicker3->date();
        f.to = DateTimePicker4->date();
        if (!edtName2->text().isEmpty())
            f.drugId = m_drug;
        f.oper = chosenOper(cbCashier);
        // The salesperson box is hidden when salesperson and cashier are united, or when only own
        // sales are shown; saler then stays unset.
        if (!cbSaler->isHidden())
            f.saler = chosenOper(cbSaler);
        f.type = chosenName(cbType2);
        f.subType = chosenName(cbSubType2);
        f.kind = chosenName(cbKind2);
        break;
    case 2:
        f.from = DateTimePicker5->date();
        f.to = DateTimePicker6->date();
        f.oper = chosenOper(cbOper3);
        if (cbCustomer->currentIndex() > 0)
            f.customerId = cbCustomer->key();
        break;
    // Page 3, the trend, filters on period and drug only.
    default:
        f.from = DateTimePicker7->date();
        f.to = DateTimePicker8->date();
        if (!edtName4->text().isEmpty())
            f.drugId = m_drug;
        break;
    }
    return f;
}

void Tfrm_SaleSta::fillOperators()
{
    const bool all = allSales();
    for (OperatorCombo* c : {cbOper1, cbCashier, cbSaler, cbOper3}) {
        const QSignalBlocker block(c);
        // All is passed to load as the entry that chosenOper treats as no filter.
        if (all) {
            c->load(QString(), {}, All);
            c->setCurrentIndex(0);
        } else {
            // The own name only; the statements take the own number from the rights anyway.
            c->load(QStringLiteral("select Oper_ID,OperName from OperInfo where Oper_ID=:id"),
                    {{QStringLiteral(":id"), CurrentOperator.Oper_ID}}, All);
            // The own operator's row comes last; selecting it makes chosenOper return the own id.
            // The box is disabled below, so it cannot change.
            c->setCurrentIndex(c->count() - 1);
        }
        c->setEnabled(all);
    }
    if (!all) {
        lblSaler->hide();
        cbSaler->hide();
    }
}

void Tfrm_SaleSta::fillSubTypes(NameCombo* type, NameCombo* sub)
{
    // Signals stay blocked so refilling the sub-type box does not run a page with a half-filled
    // list.
    const QSignalBlocker block(sub);
    // No type chosen (All at 0, or nothing at -1): the sub-type box holds only All.
    if (type->currentIndex() <= 0) {
        sub->clear();
        sub->addItem(All);
        return;
    }
    // Sub-types are the DrugType1 children whose parent type has the chosen name, in Type_ID
    // order.
    sub->load(QStringLiteral("select DT1.Type_ID,DT1.Name from DrugType DT,DrugType1 DT1 where DT.Type_ID=DT1.Parent and DT.Name=:Name"
                             " order by DT1.Type_ID"),
              {{QStringLiteral(":Name"), type->currentText()}}, All);
    sub->setCurrentIndex(0);
}

void Tfrm_SaleSta::formShow()
{
    const bool all = allSales();
    // Resetting dozens of controls must not run a page on each change. PageControl1 stays blocked
    // to the end, while the other blockers are released at blocks.clear(), just before the single
    // runStatistics.
    const QSignalBlocker b0(PageControl1);
    std::vector<std::unique_ptr<QSignalBlocker>> blocks;
    for (QObject* o : std::initializer_list<QObject*>{edtName1, edtName2, edtName4, rbDrug, rbSaler, rbCashier, rbPerCustomer,
                                                      rbCustomerLines})
        blocks.push_back(std::make_unique<QSignalBlocker>(o));

    // Salesperson and cashier kept apart only when the setting says "0".
    const bool apart = Settings().uniteSalerOperOff();
    lblSaler->setVisible(apart);
    cbSaler->setVisible(apart);
    lblCashier->setText(apart ? QStringLiteral("收银员") : QStringLiteral("销售员"));
    rbCashier->setVisible(apart);
    // Each opening starts with statistics grouped by drug.
    rbDrug->setChecked(true);
    fillOperators();

    for (NameCombo* c : {cbType1, cbType2}) {
        const QSignalBlocker block(c);
        c->load(QStringLiteral("select Type_ID,Name from DrugType order by Type_ID"), {}, All);
        c->setCurrentIndex(0);
    }
    for (NameCombo* c : {cbKind1, cbKind2}) {
        c->load(QStringLiteral("select Type_ID,Name from DrugKind order by Type_ID"), {}, All);
        c->setCurrentIndex(0);
    }
    // The customers' names fill their box when their page first shows: tens of thousands at a
    // busy store froze the screen's opening 150 ms.
    cbCustomer->clear();
    cbCustomer->addItem(All);
    cbCustomer->setCurrentIndex(0);
    m_customersListed = false;
    fillSubTypes(cbType1, cbSubType1);
    fillSubTypes(cbType2, cbSubType2);

    const QDate today = QDate::currentDate();
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4, DateTimePicker5, DateTimePicker6,
                         DateTimePicker8})
        d->setDate(today);
    // Every other picker shows today; the trend page spans the last 30 days up to today.
    DateTimePicker7->setDate(today.addDays(-30));
    // The shell locks the period of an operator without A2 before showing the screen.
    setDatePickersEnabled(all || m_pickersEnabled);
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{edtPY1, edtName1, edtPY2, edtName2, edtPY4, edtName4})
        e->clear();
    m_drug = QVariant();
    PageControl1->setCurrentIndex(0);
    // Called by hand because PageControl1's signals are blocked, so the picker and search field
    // still follow page 0.
    pageChanged(0);

    Picker->search->clear();
    Picker->runSearch();
    setStatisticsColumns();
    blocks.clear();

    // The pages not shown read when they first show.
    runStatistics();
    // Set after runStatistics, since that clears m_unread[0]; the other pages wait for
    // pageChanged.
    m_unread = {false, true, true, true};
}

void Tfrm_SaleSta::pageChanged(int page)
{
    // The trend page is refused unless all sales are shown, and the screen goes back to page 0.
    if (page == 3 && !allSales()) {
        PageControl1->setCurrentIndex(0);
        return;
    }
    // The customer page has no drug filter, so the picker is hidden there.
    Picker->setVisible(page != 2);
    Picker->list->setSearchField(drugCode(page));
    // Loaded once per formShow, which clears m_customersListed, so a later visit to page 2 keeps
    // the chosen customer.
    if (page == 2 && !m_customersListed) {
        m_customersListed = true;
        const QSignalBlocker block(cbCustomer);
        cbCustomer->load(QStringLiteral("select Customer_ID,Name from Customer order by Customer_ID"), {}, All);
        cbCustomer->setCurrentIndex(0);
    }
    // The table is indexed by page, so its order must stay 0 statistics, 1 detail, 2 customers, 3
    // trend. Each run clears its own flag, so a page is read at most once until formShow marks it
    // unread again.
    if (page >= 0 && page < 4 && m_unread[static_cast<size_t>(page)]) {
        using Run = void (Tfrm_SaleSta::*)();
        static constexpr Run runs[] = {&Tfrm_SaleSta::runStatistics, &Tfrm_SaleSta::runDetail, &Tfrm_SaleSta::runCustomers,
                                       &Tfrm_SaleSta::runTrend};
        (this->*runs[page])();
    }
}

bool Tfrm_SaleSta::eventFilter(QObject* o, QEvent* e)
{
    // Enter in an empty code field drops the drug filter of its page.
    if (e->type() == QEvent::KeyPress && Ui::isEnterKey(static_cast<QKeyEvent*>(e)->key())) {
        // Only pages 0, 1 and 3 have code fields. Clearing the name is enough because filterOf
        // tests the name, and returning true consumes the Enter.
        for (int page : {0, 1, 3}) {
            if (o == drugCode(page) && drugCode(page)->text().isEmpty()) {
                drugName(page)->clear();
                return true;
            }
        }
    }
    return ScreenBase::eventFilter(o, e);
}

void Tfrm_SaleSta::drugTaken(const QVariant& id, const QString& py, const QString& name)
{
    // The chosen drug goes into whichever page is active; the picker is hidden on page 2, so only
    // pages 0, 1 and 3 receive one.
    const int page = PageControl1->currentIndex();
    SearchEdit* code = drugCode(page);
    QLineEdit* nameField = drugName(page);
    m_drug = id;
    code->setText(py);
    // A change of the name runs the page; the same name again runs it too.
    if (nameField->text() == name)
        emit nameField->textChanged(name);
    else
        nameField->setText(name);
    code->setFocus(Qt::OtherFocusReason);
}

void Tfrm_SaleSta::runStatistics()
{
    m_unread[0] = false;
    const SaleStaFilter f = filterOf(0);
    const SaleStaQuery q = BuildSaleStatistics(DM().db(), f, mode());
    // Cleared before setQuery, so a failed query leaves no pending totals for statisticsTotalsIn
    // to fill later.
    m_totalsComing = false;
    if (!grdSta->setQuery(q.sql, q.binds, q.order, q.wholeSql, q.wholeBinds))
        return;
    // Without totalsApart the first grid row carries the totals; an empty grid passes an empty
    // record.
    if (!q.totalsApart) {
        showStatisticsTotals(ShowStatisticsTotals(grdSta->isEmpty() ? QSqlRecord() : grdSta->listModel()->rowRecord(0), f.allSales));
        return;
    }
    // The rows of a walked list carry no totals: every row is grouped on a connection of its
    // own while the first rows show, and held for a sort by a title and a print; the grouped
    // rows carry the totals. The fields stay empty meanwhile.
    m_totalsComing = true;
    for (QLineEdit* e : {edtTSum1, edtTSale1, edtTProfit1, edtTD1})
        e->clear();
    grdSta->holdWholeBeside();
}

void Tfrm_SaleSta::showStatisticsTotals(const SaleStaTotals& t)
{
    edtTSum1->setText(total(t.amount));
    edtTSale1->setText(total(t.sale));
    edtTProfit1->setText(t.profit && !m_maskProfit ? total(*t.profit) : QStringLiteral("*"));
    edtTD1->setText(total(t.discount));
}

void Tfrm_SaleSta::statisticsTotalsIn()
{
    // Does nothing unless a walked list is still owed its totals; printStatistics calls it so that
    // pending totals reach the printed head.
    if (!m_totalsComing)
        return;
    m_totalsComing = false;
    QString error;
    const auto rows = grdSta->heldRows(true, &error);
    if (!rows) {
        qWarning("database error: %s", qPrintable(error));
        Notice::failed();
        return;
    }
    showStatisticsTotals(ShowStatisticsTotals(rows->recordAt(0), filterOf(0).allSales));
}

void Tfrm_SaleSta::totalsHeld(const QString& error)
{
    // On success the held rows supply the totals. An error is reported only while totals are still
    // awaited, so a late error after a rerun without a walk is ignored.
    if (error.isEmpty()) {
        statisticsTotalsIn();
    } else if (m_totalsComing) {
        m_totalsComing = false;
        qWarning("database error: %s", qPrintable(error));
        Notice::failed();
    }
}

void Tfrm_SaleSta::runDetail()
{
    m_unread[1] = false;
    const SaleStaFilter f = filterOf(1);
    // The detail columns depend on allSales, so they are set before the query fills the grid.
    setDetailColumns(f.allSales);
    const SaleStaQuery q = ListSaleDetail(DM().db(), f);
    if (!grdDetail->setQuery(q.sql, q.binds, q.order))
        return;
    // The count and sums come from their own query over the same filter, not from the grid rows.
    const auto t = ShowDetailTotals(DM().db(), f);
    if (!t) {
        Notice::failed();
        return;
    }
    lblCount->setText(QStringLiteral("共有%1笔销售明细").arg(t->count));
    edtTSum2->setText(total(t->amount));
    edtTSale2->setText(total(t->sale));
    edtTProfit2->setText(t->profit && !m_maskProfit ? total(*t->profit) : QStringLiteral("*"));
    edtTD2->setText(total(t->discount));
}

void Tfrm_SaleSta::runCustomers()
{
    m_unread[2] = false;
    const SaleStaFilter f = filterOf(2);
    // The radio picks a list per customer or a list of account lines. The period totals and the
    // balances are read and reported apart, and the balances take only the customer, not the
    // period.
    const SaleStaQuery q = ListCustomerAccounts(DM().db(), f, rbPerCustomer->isChecked());
    grdCustomer->setQuery(q.sql, q.binds, q.order);
    if (const auto t = ShowCustomerPeriodTotals(DM().db(), f)) {
        edtReceivable->setText(total(t->receivable));
        edtPayable->setText(total(t->payable));
    } else {
        Notice::failed();
    }
    if (const auto b = ShowCustomerBalances(DM().db(), f.customerId)) {
        edtTotalReceivable->setText(total(b->receivable));
        edtTotalPayable->setText(total(b->payable));
    } else {
        Notice::failed();
    }
}

void Tfrm_SaleSta::runTrend()
{
    m_unread[3] = false;
    // Marked read even when refused, so the trend is not tried again on every showing.
    if (!allSales())
        return;
    const auto points = ShowSalesTrend(DM().db(), filterOf(3));
    if (!points) {
        Notice::failed();
        return;
    }
    std::vector<TrendPoint> pts;
    pts.reserve(points->size());
    // Converts to the chart's own point type, keeping day, amount and profit.
    for (const SalesTrendPoint& p : *points)
        pts.push_back({p.day, p.amount, p.profit});
    Chart->setPoints(pts);
}

void Tfrm_SaleSta::carryOver()
{
    // Copies page 0's period, its drug or name, operator, kind and type to page 1, then reads the
    // detail. edtName2 is blocked so that setting the name does not run page 1 before the dates
    // and boxes are copied.
    if (grdSta->isEmpty() || grdSta->currentRowIndex() < 0)
        return;
    const QSignalBlocker block(edtName2);
    DateTimePicker3->setDate(DateTimePicker1->date());
    DateTimePicker4->setDate(DateTimePicker2->date());
    // By drug, the current row supplies the drug. Otherwise page 0's name is copied and m_drug
    // keeps page 0's drug.
    if (mode() == SaleStaMode::ByDrug) {
        m_drug = grdSta->value(QStringLiteral("Drug_ID"));
        edtName2->setText(grdSta->value(QStringLiteral("DrugName1")).toString());
    } else {
        edtName2->setText(edtName1->text());
    }
    // Index copies rely on both boxes having the same item order, which formShow and fillOperators
    // load by the same queries. Without all sales both boxes already hold the own operator.
    if (allSales())
        cbCashier->setCurrentIndex(cbOper1->currentIndex());
    cbKind2->setCurrentIndex(cbKind1->currentIndex());
    cbType2->setCurrentIndex(cbType1->currentIndex());
    m_unread[1] = false; // read below with what was carried over
    PageControl1->setCurrentIndex(1);
    runDetail();
}

SaleStaPrintHead Tfrm_SaleSta::printHead(int page) const
{
    // The head copies the texts as shown, so a masked profit prints as "*". Any page other than 0
    // and 1 gets the customer page's fields.
    SaleStaPrintHead h;
    h.allSales = allSales();
    if (page == 0) {
        h.from = DateTimePicker1->date();
        h.to = DateTimePicker2->date();
        h.type = cbType1->currentText();
        h.kind = cbKind1->currentText();
        h.drugName = edtName1->text();
        h.oper = cbOper1->currentText();
        h.amount = edtTSum1->text();
        h.sale = edtTSale1->text();
        h.profit = edtTProfit1->text();
    } else if (page == 1) {
        h.from = DateTimePicker3->date();
        h.to = DateTimePicker4->date();
        h.type = cbType2->currentText();
        h.kind = cbKind2->currentText();
        h.drugName = edtName2->text();
        h.oper = cbCashier->currentText();
        h.amount = edtTSum2->text();
        h.sale = edtTSale2->text();
        h.profit = edtTProfit2->text();
    } else {
        h.from = DateTimePicker5->date();
        h.to = DateTimePicker6->date();
        h.oper = cbOper3->currentText();
        h.customer = cbCustomer->currentText();
        h.receivable = edtReceivable->text();
        h.payable = edtPayable->text();
        h.totalReceivable = edtTotalReceivable->text();
        h.totalPayable = edtTotalPayable->text();
    }
    return h;
}

Rpt::ReportDef Tfrm_SaleSta::statisticsReport() const
{
    return SaleStaReportDef(mode(), printHead(0));
}

Rpt::ReportDef Tfrm_SaleSta::detailReport() const
{
    return SaleDetailReportDef(printHead(1));
}

Rpt::ReportDef Tfrm_SaleSta::checkSheetReport() const
{
    return SaleCheckSheetReportDef(printHead(1));
}

Rpt::ReportDef Tfrm_SaleSta::customerReport() const
{
    return CustomerReportDef(rbPerCustomer->isChecked(), printHead(2));
}

void Tfrm_SaleSta::printStatistics()
{
    // Fills totals that are still pending from a walked list before the head copies edtTSum1 and
    // the fields beside it.
    statisticsTotalsIn();
    PreviewList(statisticsReport(), *grdSta, this);
}

void Tfrm_SaleSta::printDetail()
{
    PreviewList(detailReport(), *grdDetail, this);
}

void Tfrm_SaleSta::printCheckSheet()
{
    PreviewList(checkSheetReport(), *grdDetail, this);
}

void Tfrm_SaleSta::printCustomers()
{
    PreviewList(customerReport(), *grdCustomer, this);
}
