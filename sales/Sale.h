#pragma once
// The till screen TfrmSale: a page control whose pages (ordinary drugs, herbal compounds,
// opened-pack sale, pack opening, prescription registration) are separate widgets sharing
// one SaleSession. The ordinary page is TSaleOrdinaryPage; the other pages plug in through
// installPage() and stay disabled until they do.
#include "sales/SalePage.h"

#include <array>

class QTabWidget;
class TSaleOrdinaryPage;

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
