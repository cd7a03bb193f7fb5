#pragma once
// The till screen TfrmSale: a page control whose pages (ordinary drugs, herbal compounds,
// opened-pack sale, pack opening, prescription registration) are separate widgets sharing
// one SaleSession. The ordinary page is TSaleOrdinaryPage; the other pages plug in through
// installPage() and stay disabled until they do.
#include "sales/SaleSession.h"

#include <QWidget>

#include <array>

class QTabWidget;
class TSaleOrdinaryPage;

// A page of the sale screen.
class TSalePage : public QWidget {
    Q_OBJECT
public:
    explicit TSalePage(SaleSession* session, QWidget* parent = nullptr);
    SaleSession& session() const { return *m_session; }
    // Each time the screen is shown, after the shared lists were read and the open lines
    // reloaded: the page's own preparation (searches, slots, fields).
    virtual void formShow() {}
    // The page's code field (Enter in the print boxes goes there).
    virtual QWidget* codeField() const { return nullptr; }

protected:
    // Moves the focus after a message: a price typed stays in its field, which empties only
    // when the cashier leaves it.
    void focusAfterMessage(QWidget* w);
    // Whether a focus-out of a price field is the cashier leaving it (a message box, a pop-up
    // or a move after a message is not).
    bool leavesPrice(QEvent* e) const;

private:
    SaleSession* m_session;
    bool m_movingAfterMessage = false;
};

class TfrmSale : public QWidget {
    Q_OBJECT
public:
    static constexpr int PageCount = 5;

    explicit TfrmSale(SaleSession* session = &saleSession(), QWidget* parent = nullptr);

    SaleSession& session() const { return *m_session; }
    QTabWidget* PC1;
    TSaleOrdinaryPage* page0;

    // Puts a page widget in place of the empty page at index 1..4 and enables its tab.
    void installPage(int index, TSalePage* page);
    TSalePage* page(int index) const;

    // The window-level Ctrl keys while the screen is shown: Ctrl+W amount field, Ctrl+Q code
    // field, Ctrl+E card-number field (of the ordinary page).
    void ctrlKey(int qtKey);

    // The preparation each showing repeats (screen lists, print boxes, page 0, input mode,
    // open lines, searches, price editing, salesperson lock, member by card number).
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void PC1Change(int index);

    SaleSession* m_session;
    std::array<TSalePage*, PageCount> m_pages{};
};

// The screen's single instance (created on first use, kept until exit).
TfrmSale* frmSale();
