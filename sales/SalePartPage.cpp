/*
 * Runs the opened-pack sale page. Every change of the code text reruns the part-stock search. A
 * chosen row is captured into m_taken. Enter in the amount checks free opened-pack stock and then
 * goes to the price or inserts at once, and Enter in the price inserts the line. Both the check
 * and the insert refuse while no row is taken, and clearEntry drops the taken row.
 * PartStockColumns also supplies the opening page's list, which shares the first seven columns.
 */
#include "sales/SalePartPage.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/QueryList.h"
#include "sales/CustomerDisplay.h"

#include <QComboBox>
#include <QLineEdit>

std::vector<ListColumn> PartStockColumns(bool salePage)
{
    // Widths use a fixed 8 px per character plus 8, not the font's width: 16 characters make 136
    // px.
    const auto c = [](const char* f, const char* title, int chars, const char* fmt = ColFmt::Text) {
        return ListColumn{QLatin1String(f), QString::fromUtf8(title), chars * 8 + 8, QString::fromUtf8(fmt)};
    };
    std::vector<ListColumn> cols{c("PartName", "拆零药品名", 16), c("PartSpec", "规格", 12), c("DrugKind", "类型", 8),
                                 c("DrugUnit", "单位", 8), c("OutPrice", "零售价", 9, ColFmt::Price4),
                                 c("StockAmount", "库存量", 6, ColFmt::Money), c("ValidTime", "有效期至", 10)};
    // The sale page adds the maker first and the cabinet last; the other page puts the cabinet
    // first and has no maker.
    if (salePage)
        for (const ListColumn& l : {c("Manufacturer", "生产企业", 16), c("ProductNo", "批号生产", 10),
                                    c("StockDate", "进货日期", 10, ColFmt::Date), c("CabinetName", "货柜", 8)})
            cols.push_back(l);
    else
        for (const ListColumn& l : {c("CabinetName", "货柜", 8), c("ProductNo", "批号生产", 10), c("StockDate", "进货日期", 10, ColFmt::Date)})
            cols.push_back(l);
    return cols;
}

TSalePartPage::TSalePartPage(SaleSession* session, QWidget* parent)
    : TSaleEntryPage(session,
                     {"TabSheet3", "数量", {"edtPY2", "edtAmount2", "LblUnit2", "edtPrice2", "edtName2", "edtSpec2", "CB_Saler2", "EdtNo2", "CBCustomer2"},
                      {"wwDBGPart", "BitBtn2", "BitBtn5", "CB_Print3", "CB_doublePrint3"}, "LMDLEDLabel3", "wwDBGrid5"},
                     parent)
{
    wwDBGrid5->setColumns(PartStockColumns(true));
    connect(edtPY2, &QLineEdit::textChanged, this, [this] { SearchPartStock(); });
}

void TSalePartPage::formShow()
{
    showPeopleAndTotal();
    // Showing the page empties the entry, so a row taken before does not stay taken when the
    // cashier comes back.
    clearEntry();
    SearchPartStock();
}

void TSalePartPage::clearEntry()
{
    m_taken.reset();
    TSaleEntryPage::clearEntry();
}

void TSalePartPage::SearchPartStock()
{
    PartStockSearch s;
    s.text = edtPY2->text();
    s.operId = CurrentOperator.Oper_ID;
    s.byCode = true;
    wwDBGrid5->setQuery(PartStockSql(DM().dialect(), s), PartStockBinds(s), PartStockOrder());
}

void TSalePartPage::TakePartRow()
{
    if (!listHasRow(true))
        return;
    // Captured now: the line inserted later is this row, whatever the list shows then.
    m_taken = PartStockRowFrom(wwDBGrid5->currentRecord());
    showTaken(m_taken->DrugName, m_taken->DrugSpec, m_taken->DrugUnit);
    // The amount is reset to 1.00 for every row taken, even when one was typed before.
    edtAmount2->setText(QStringLiteral("1.00"));
    edtPrice2->setText(SalePriceText(m_taken->OutPrice));
    showTakenCode(m_taken->PY_Code, m_taken->item_code);
    // When uniteSalerOperOff is set the focus goes to the saler box, yet the amount is still
    // selected for when the cashier returns to it.
    if (!Settings().uniteSalerOperOff())
        edtAmount2->setFocus(Qt::OtherFocusReason);
    else
        CB_Saler2->setFocus(Qt::OtherFocusReason);
    edtAmount2->selectAll();
}

bool TSalePartPage::CheckPartStock()
{
    if (!m_taken) {
        edtPY2->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const auto q = ParseNumber(edtAmount2->text());
    if (!q) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    if (*q <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        return false;
    }
    QString error;
    const auto free = FreePartStock(DM().db(), m_taken->AutoIndex, &error);
    if (!free) {
        databaseFailed(error);
        return false;
    }
    // Both sides are rounded as quantities before the compare, so figures that differ only beyond
    // that rounding count as equal.
    if (Money::roundQuantity(*q) > Money::roundQuantity(*free)) {
        Msg::error(QStringLiteral("库存不够"));
        return false;
    }
    // An editable price (setting off, or the owner) sends the cashier to the price; a locked one
    // inserts at once with the row's price.
    if (!Settings().salePriceLocked() || CurrentOperator.OperLevel)
        edtPrice2->setFocus(Qt::OtherFocusReason);
    else
        AddPartSaleLine();
    return true;
}

bool TSalePartPage::AddPartSaleLine()
{
    if (!m_taken) {
        edtPY2->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // positivePrice and salerChosen report their own errors; the amount is parsed only after both
    // pass.
    const auto price = positivePrice();
    if (!price || !salerChosen())
        return false;
    const auto q = ParseNumber(edtAmount2->text());
    if (!q) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    NewPartLine line;
    line.row = *m_taken;
    line.amount = *q;
    line.outPrice = *price;
    line.operId = CurrentOperator.Oper_ID;
    line.salerId = session().salerId();
    QString error;
    if (!lineInserted(AddPartLineToTemp(DM().db(), line, &error), error, QStringLiteral("库存不够")))
        return false;
    // The customer display gets the price only after a successful insert.
    SendToCustomerDisplay(QStringLiteral("Price"), edtPrice2->text());
    afterLineAdded();
    return true;
}

bool TSalePartPage::salerEntered()
{
    // When uniteSalerOperOff is not set, Enter in the saler box is taken as handled and the focus
    // does not move.
    if (!Settings().uniteSalerOperOff())
        return true;
    if (CB_Saler2->currentIndex() >= 0) {
        edtAmount2->setFocus(Qt::OtherFocusReason);
    } else {
        Msg::error(QStringLiteral("选择销售人！"));
        CB_Saler2->setFocus(Qt::OtherFocusReason);
    }
    return true;
}
