/*
 * Builds the till screen: a tab control whose page 0 is the ordinary-sale page, built here, and
 * whose four other tabs start as disabled placeholders until installPage swaps in real pages.
 * Non-spontaneous show events run FormShow, which resets the shared SaleSession and every
 * installed page. Switching tabs tells the session the page index and moves focus to that page's
 * code field. frmSale() hands out one instance that lives until exit.
 */
#include "sales/Sale.h"

#include "app/Common.h"
#include "sales/SaleLines.h"
#include "sales/SaleOrdinaryPage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// There is one caption per page index; the constructor and installPage both read it.
const char* const PageCaptions[TfrmSale::PageCount] = {"普通药品", "中草药", "拆零销售", "药品拆零", "处方登记"};
}

TfrmSale::TfrmSale(SaleSession* session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("frmSale"));
    PC1 = new QTabWidget(this);
    PC1->setObjectName(QStringLiteral("PC1"));
    page0 = new TSaleOrdinaryPage(session, PC1);
    // page0 is also stored in m_pages, so page(0) and FormShow's loop reach it.
    m_pages[0] = page0;
    PC1->addTab(page0, QString::fromUtf8(PageCaptions[0]));
    for (int i = 1; i < PageCount; ++i) {
        PC1->addTab(new QWidget(PC1), QString::fromUtf8(PageCaptions[i]));
        PC1->setTabEnabled(i, false); // comes with its own page widget
    }
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(PC1);

    // The connection is made after the tabs are added, so adding the first tab does not call the
    // session while the screen is being built.
    connect(PC1, &QTabWidget::currentChanged, this, &TfrmSale::PC1Change);
    connect(page0, &TSaleOrdinaryPage::recipeRequested, this, [this] {
        if (PC1->isTabEnabled(4))
            PC1->setCurrentIndex(4);
    });
    // The prescription button stays disabled until page 4 is installed.
    page0->btnRecipe->setEnabled(false);
}

void TfrmSale::installPage(int index, TSalePage* page)
{
    // Index 0, an index outside the page range and a null page are all ignored.
    if (index <= 0 || index >= PageCount || !page)
        return;
    QWidget* old = PC1->widget(index);
    // Whether the tab is current is read before removeTab moves the current index, and is restored
    // after the insert.
    const bool current = PC1->currentIndex() == index;
    PC1->removeTab(index);
    delete old;
    PC1->insertTab(index, page, QString::fromUtf8(PageCaptions[index]));
    PC1->setTabEnabled(index, true);
    m_pages[static_cast<size_t>(index)] = page;
    if (current)
        PC1->setCurrentIndex(index);
    if (index == 4)
        page0->btnRecipe->setEnabled(true);
}

TSalePage* TfrmSale::page(int index) const
{
    return index >= 0 && index < PageCount ? m_pages[static_cast<size_t>(index)] : nullptr;
}

void TfrmSale::ctrlKey(int qtKey)
{
    if (PC1->currentIndex() != 0)
        return;
    switch (qtKey) {
    case Qt::Key_W: page0->edtAmount->setFocus(Qt::ShortcutFocusReason); break;
    case Qt::Key_Q: page0->edtPY->setFocus(Qt::ShortcutFocusReason); break;
    case Qt::Key_E: page0->EdtCNo->setFocus(Qt::ShortcutFocusReason); break;
    default: break;
    }
}

void TfrmSale::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Spontaneous shows, such as a restore by the window system, keep the screen's state. Only
    // shows the program triggers run the reset.
    if (!e->spontaneous())
        FormShow();
}

void TfrmSale::FormShow()
{
    SaleSession& s = session();
    // A member chosen by card number stays chosen across showings; otherwise the sale
    // starts with the walk-in customer.
    const QString cardNo = s.customerCodeText();
    s.loadPrintBox();
    {
        // Blocking signals stops PC1Change from calling setPage here. The session gets its page
        // once, at the setPage call below, after its lists are loaded.
        const QSignalBlocker b(PC1);
        PC1->setCurrentIndex(0);
    }
    s.loadLists();
    s.selectWalkIn();
    s.selectOperatorAsSaler();
    BarcodeInputMode = false;
    s.setPage(SaleSession::OrdinaryPage); // reloads the open lines and the total
    for (TSalePage* p : m_pages)
        if (p)
            p->formShow();
    if (!cardNo.isEmpty()) {
        s.setCustomerCodeText(cardNo);
        s.findCustomerByCode(cardNo, false);
    }
    page0->edtPY->setFocus(Qt::OtherFocusReason);
}

void TfrmSale::PC1Change(int index)
{
    session().setPage(index);
    // Every page starts at its code field, so what the cashier types next is a code.
    if (TSalePage* p = page(index))
        if (QWidget* code = p->codeField())
            code->setFocus(Qt::TabFocusReason);
}

TfrmSale* frmSale()
{
    // The instance is created on the first call, has no parent and is never deleted.
    static TfrmSale* form = new TfrmSale();
    return form;
}
