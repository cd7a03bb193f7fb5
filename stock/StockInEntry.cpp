// The receiving screen's entry of a line: the drug taken, the checks of amount and prices, adding
// a line and changing a pending one (StockIn.h).
#include "StockIn.h"

#include "StockCheck.h"
#include "StockModel.h"
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/EnterChain.h"
#include "app/ui/NamePicker.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {
// The accepted inspection text that ResetEntry selects in the quality, package and conclusion
// boxes.
const QString Qualified = QString::fromUtf8(StockAccepted);
} // namespace

// Copies the code box into the shared picker's own search box before searching, so the list shows
// matches of what was typed here.
void TfrmStockIn::RunDrugSearch()
{
    Picker->search->setText(edtPY->text());
    Picker->runSearch();
}

// When the picker has no row to take, the user is told to add the drug first and sent back to the
// code box.
void TfrmStockIn::TakeDrug()
{
    if (!Picker->take())
        NoDrugToTake();
}

void TfrmStockIn::NoDrugToTake()
{
    Msg::error(QStringLiteral("药品字典中无该项药,请先添加!"));
    edtPY->setFocus(Qt::OtherFocusReason);
}

// Both look-ups run before any field changes, so a failed query leaves the entry and m_drugId as
// they were.
void TfrmStockIn::DrugTaken(const QSqlRecord& row)
{
    const int drugId = row.value(QStringLiteral("Drug_ID")).toInt();
    std::optional<double> inPrice;
    std::optional<StoragePrices> prices;
    if (!LastPurchasePrice(DM().db(), drugId, &inPrice) || !LastStoragePrices(DM().db(), drugId, &prices)) {
        Notice::failed();
        return;
    }
    m_drugId = drugId;
    m_drugValidMonths = row.value(QStringLiteral("ValidTime")).toInt();
    edtPY->setText(row.value(QStringLiteral("py_code")).toString());
    edtName->setText(row.value(QStringLiteral("DrugName")).toString());
    edtSpec->setText(row.value(QStringLiteral("DrugSpec")).toString());
    EdtUnit->setText(row.value(QStringLiteral("DrugUnit")).toString());
    edtJX->setText(row.value(QStringLiteral("MedicamentType")).toString());
    edtSCQY->setText(row.value(QStringLiteral("Manufacturer")).toString());
    edtPassNo->setText(row.value(QStringLiteral("PassNo")).toString());
    const QVariant nation = row.value(QStringLiteral("DrugNation"));
    // Only an explicit DrugNation of 0 counts as imported; a null value hides the port inspection
    // box.
    const bool imported = !nation.isNull() && nation.toInt() == 0;
    lblBook->setVisible(imported);
    edt_Book->setVisible(imported);

    // A drug never received shows "0.00"; without a storage row only the retail price and place
    // are reset, and the other sale price boxes keep what they held.
    edtStockPrice->setText(inPrice ? QString::asprintf("%.4f", *inPrice) : QStringLiteral("0.00"));
    if (prices) {
        edtSalePrice->setText(QString::asprintf("%.4f", prices->outPrice));
        EdtSalePrice1->setText(QString::asprintf("%.4f", prices->outPrice1));
        edtSalePrice2->setText(QString::asprintf("%.4f", prices->outPrice2));
        edtSalePrice3->setText(QString::asprintf("%.4f", prices->outPrice3));
        edtSalePrice4->setText(QString::asprintf("%.4f", prices->outPrice4));
        edtPFPrice->setText(QString::asprintf("%.4f", prices->pfPrice));
        CBCabinet->setCurrentIndex(FindComboItem(CBCabinet, prices->cabinet.trimmed()));
    } else {
        edtSalePrice->setText(QStringLiteral("0.00"));
        CBCabinet->setCurrentIndex(-1);
    }
    DTP_StockDate->setFocus(Qt::OtherFocusReason);
}

// The batch number and expiry both follow the production date; the expiry uses the shelf life
// DrugTaken stored, which is 0 when no drug was taken.
void TfrmStockIn::ProduceDateEnter()
{
    edtSCPH->setText(DefaultProductNo(ProduceDate->date()));
    setDateQuiet(DTPValidTime, DefaultExpiry(ProduceDate->date(), m_drugValidMonths));
}

// The sum box is cleared when either value is missing, unreadable or not above 0, so an empty sum
// tells ReadEntryQuantities that the line is incomplete.
void TfrmStockIn::FillLineAmount()
{
    const auto a = ParseNumber(edtStockAmount->text());
    const auto p = Money::parsePrice(edtStockPrice->text());
    if (a && p && *a > 0 && *p > 0)
        edtSumAmount->setText(MoneyText(*a * *p));
    else
        edtSumAmount->clear();
}

bool TfrmStockIn::CheckAmount()
{
    const auto a = ParseNumber(edtStockAmount->text());
    if (!a) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    if (*a <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数值！"));
        return false;
    }
    return true;
}

// On success it also refreshes the line amount from the accepted price.
bool TfrmStockIn::CheckPrice()
{
    const auto p = Money::parseAmount(edtStockPrice->text());
    if (!p) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    if (*p <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数！"));
        return false;
    }
    FillLineAmount();
    return true;
}

// Chooses the next box after the purchase price: the port inspection box for an imported drug, the
// retail price with direct inspection, otherwise Ok, and in that last case the member and
// wholesale prices are set to 0 first.
QWidget* TfrmStockIn::AfterPriceBox()
{
    if (!edt_Book->isHidden())
        return edt_Book;
    if (directCheck())
        return edtSalePrice;
    ZeroMemberPrices();
    return BtnOk;
}

void TfrmStockIn::ZeroMemberPrices()
{
    for (QLineEdit* box : {EdtSalePrice1, edtSalePrice2, edtSalePrice3, edtSalePrice4, edtPFPrice})
        box->setText(QStringLiteral("0"));
}

// The order of checks is parse, then comparison, then sign; e.g. purchase 5 and retail 4 is
// refused, while retail equal to purchase passes, because only a higher purchase price is refused.
bool TfrmStockIn::CheckSalePrice()
{
    const auto sale = Money::parseAmount(edtSalePrice->text());
    if (!sale) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    const auto in = Money::parsePrice(edtStockPrice->text());
    if (in && *in > *sale) {
        Msg::info(QStringLiteral("零售价应当高于进价！"));
        return false;
    }
    if (*sale <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数！"));
        return false;
    }
    FillEmptyPrices();
    return true;
}

// Copies the retail price only into empty member and wholesale boxes, keeping any typed price; an
// unreadable retail price copies nothing.
void TfrmStockIn::FillEmptyPrices()
{
    if (!Money::parsePrice(edtSalePrice->text()))
        return;
    for (QLineEdit* box : {EdtSalePrice1, edtSalePrice2, edtSalePrice3, edtSalePrice4, edtPFPrice})
        if (box->text().isEmpty())
            box->setText(edtSalePrice->text());
}

bool TfrmStockIn::CheckNumberBox(QLineEdit* box)
{
    if (Money::parsePrice(box->text()))
        return true;
    Msg::info(QStringLiteral("输入错误!请输入数字"));
    return false;
}

// Setting "1" requires a supplier, "0" warns and returns to the box on Yes, and any other setting
// or No lets the line go on without a supplier.
bool TfrmStockIn::CheckSupplierForLine()
{
    const QString must = Settings().mustEnterSupplyer();
    if (EdtS->text().trimmed().isEmpty()) {
        if (must == QLatin1String("1")) {
            Msg::info(QStringLiteral("请输入供应商"));
            EdtS->setFocus(Qt::OtherFocusReason);
            return false;
        }
        if (must == QLatin1String("0")
            && Msg::show(Msg::Kind::Warning, QStringLiteral("警告!供应商为空,请填写供应商"), QStringLiteral("警告"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes) {
            EdtS->setFocus(Qt::OtherFocusReason);
            return false;
        }
        return true;
    }
    // A name typed but not taken from the list names no account holder.
    if (!chosenSupplier()) {
        Msg::info(QStringLiteral("请从供应商列表中选择供应商！"));
        EdtS->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// An empty box gives 0, and without direct inspection an unreadable one also gives 0 silently;
// with allPrices false only retail and price 1 are read and the line keeps its other prices, which
// is how changing a line works.
bool TfrmStockIn::ReadEntryPrices(TStockInInfo& line, bool allPrices)
{
    // Prices are stored only with direct inspection; there a typed price must be a number.
    const bool strict = directCheck();
    QList<std::pair<QLineEdit*, double*>> boxes{{edtSalePrice, &line.outPrice}, {EdtSalePrice1, &line.outPrice1}};
    if (allPrices)
        boxes << std::pair{edtSalePrice2, &line.outPrice2} << std::pair{edtSalePrice3, &line.outPrice3}
              << std::pair{edtSalePrice4, &line.outPrice4} << std::pair{edtPFPrice, &line.pfPrice};
    for (const auto& [box, value] : boxes) {
        if (box->text().trimmed().isEmpty()) {
            *value = 0;
            continue;
        }
        const auto v = Money::parsePrice(box->text());
        if (!v && strict) {
            Msg::error(QString::fromUtf8(BadInputText));
            box->setFocus(Qt::OtherFocusReason);
            return false;
        }
        *value = v.value_or(0);
    }
    return true;
}

// The port inspection number is not copied here: adding a line sets it afterwards, and changing a
// line keeps the stored one.
void TfrmStockIn::ReadEntryLine(TStockInInfo& l, double amount, double price) const
{
    l.code = edtPY->text();
    l.drugId = m_drugId;
    l.drugName = edtName->text();
    l.drugSpec = edtSpec->text();
    l.drugUnit = EdtUnit->text();
    l.medicamentType = edtJX->text();
    l.manufacturer = edtSCQY->text();
    l.passNo = edtPassNo->text();
    l.stockDate = DTP_StockDate->date();
    l.amount = amount;
    l.stockPrice = price;
    l.productNo = edtSCPH->text();
    l.ticketNo = edtTicketNo->text();
    l.stockNo = edtStockNo->text();
    l.productDate = ProduceDate->date();
    l.validDate = DTPValidTime->date();
    l.quality = CBQuality->currentText();
    l.package = CBBZ->currentText();
    l.conclusion = CBConclusion->currentText();
    l.cabinet = chosenCabinet();
}

bool TfrmStockIn::ReadEntryQuantities(double* amount, double* price)
{
    if (m_drugId == 0) {
        Msg::error(QStringLiteral("请从药品列表中选择药品！"));
        edtPY->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (const auto problem = ReceiptDraft::checkQuantities(edtStockAmount->text(), edtStockPrice->text())) {
        Msg::error(problem->message);
        (problem->field == ReceiptDraft::Field::Price ? edtStockPrice : edtStockAmount)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // These parses rely on checkQuantities having already accepted both texts.
    const auto a = ParseNumber(edtStockAmount->text());
    const auto p = ParseNumber(edtStockPrice->text());
    FillLineAmount();
    // FillLineAmount uses the price parser, so a price it rejects also ends here as an incomplete
    // line.
    if (edtSumAmount->text().isEmpty()) {
        Msg::error(QStringLiteral("请填写完整信息！"));
        return false;
    }
    *amount = *a;
    *price = *p;
    return true;
}

bool TfrmStockIn::ReadCheckedEntry(const QLineEdit* required, double* amount, double* price)
{
    // Dates are checked first, then the required boxes for emptiness, then the drug and
    // quantities.
    if (const auto problem = ReceiptDraft::checkDates(ProduceDate->date(), DTPValidTime->date())) {
        Msg::error(problem->message);
        DTPValidTime->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (required->text().isEmpty() || edtStockAmount->text().isEmpty() || edtStockPrice->text().isEmpty()) {
        Msg::error(QStringLiteral("请填写完整信息！"));
        return false;
    }
    return ReadEntryQuantities(amount, price);
}

void TfrmStockIn::BtnOkClick()
{
    if (!CheckSupplierForLine())
        return;
    double amount = 0;
    double price = 0;
    if (!ReadCheckedEntry(edtPY, &amount, &price))
        return;
    // Capacity is checked only after the entry passes, so a full draft is reported only for a
    // complete line.
    if (m_draft.full()) {
        Msg::error(QStringLiteral("一次最多入库%1笔，请先入库！").arg(MaxReceiptLines));
        return;
    }
    TStockInInfo l;
    if (!ReadEntryPrices(l, true))
        return;
    ReadEntryLine(l, amount, price);
    l.book = edt_Book->text();
    m_draft.add(l);
    // After adding, the entry is reset, which empties the code box, so the search that follows
    // runs on empty text.
    RebuildGrid();
    LinesChanged();
    ResetEntry();
    RunDrugSearch();
}

void TfrmStockIn::BtnCancelClick()
{
    ResetEntry();
    RunDrugSearch();
}

void TfrmStockIn::ChooseLine(int row)
{
    // Selections made while the grid is rebuilt are ignored, and a row past the lines, such as the
    // empty last row, resets the entry.
    if (m_rebuilding || row < 0)
        return;
    if (!m_draft.valid(row)) {
        ResetEntry();
        return;
    }
    const TStockInInfo& l = m_draft.at(row);
    m_chosenLine = row;
    m_drugId = l.drugId;
    edtPY->setText(l.code);
    edtName->setText(l.drugName);
    edtSpec->setText(l.drugSpec);
    EdtUnit->setText(l.drugUnit);
    edtJX->setText(l.medicamentType);
    edtSCQY->setText(l.manufacturer);
    edtPassNo->setText(l.passNo);
    // Quiet setting keeps loading a line's dates from running the pickers' change handlers; only
    // retail and price 1 of the prices are shown, matching what changing a line reads back.
    setDateQuiet(ProduceDate, l.productDate);
    edtSCPH->setText(l.productNo);
    setDateQuiet(DTPValidTime, l.validDate);
    edtStockAmount->setText(PlainNumberText(l.amount));
    edtStockPrice->setText(PlainNumberText(l.stockPrice));
    edtSumAmount->setText(MoneyText(l.amount * l.stockPrice));
    edtSalePrice->setText(PlainNumberText(l.outPrice));
    EdtSalePrice1->setText(PlainNumberText(l.outPrice1));
    edtStockNo->setText(l.stockNo);
    CBCabinet->setCurrentIndex(FindComboItem(CBCabinet, l.cabinet));
    edtTicketNo->setText(l.ticketNo);
    CBQuality->setCurrentIndex(FindComboItem(CBQuality, l.quality));
    CBBZ->setCurrentIndex(FindComboItem(CBBZ, l.package));
    CBConclusion->setCurrentIndex(FindComboItem(CBConclusion, l.conclusion));
}

void TfrmStockIn::btnChangeClick()
{
    // With no valid chosen line only the totals and count are refreshed.
    if (!m_draft.valid(m_chosenLine)) {
        Totals();
        edtCount->setText(QString::number(m_draft.count()));
        return;
    }
    double amount = 0;
    double price = 0;
    // The drug name is the required box here, where adding a line requires the code box.
    if (!ReadCheckedEntry(edtName, &amount, &price))
        return;
    TStockInInfo changed = m_draft.at(m_chosenLine);
    if (!ReadEntryPrices(changed, false))
        return;
    ReadEntryLine(changed, amount, price);
    m_draft.replace(m_chosenLine, changed);
    RebuildGrid();
    // The flag makes the selection this causes return early from ChooseLine, so the entry is not
    // reloaded over what was just saved.
    m_rebuilding = true;
    wwStringGrid->setCurrentCell(m_chosenLine, 0);
    m_rebuilding = false;
    Totals();
    edtCount->setText(QString::number(m_draft.count()));
}


void TfrmStockIn::ResetEntry()
{
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtPY), edtName, edtSpec, EdtUnit, edtJX, edtPassNo, edtSCQY, edtSCPH, edtStockNo,
                         edtTicketNo, edtStockAmount, edtStockPrice, edtSumAmount, edt_Book})
        e->clear();
    lblBook->hide();
    edt_Book->hide();
    setDateQuiet(ProduceDate, QDate::currentDate());
    setDateQuiet(DTPValidTime, QDate::currentDate());
    // Retail is set to "0" while the member and wholesale boxes are cleared, so FillEmptyPrices
    // can fill them later; m_chosenLine is reset so changing a line has no target until a row is
    // chosen again.
    edtSalePrice->setText(QStringLiteral("0"));
    for (QLineEdit* e : {EdtSalePrice1, edtSalePrice2, edtSalePrice3, edtSalePrice4, edtPFPrice})
        e->clear();
    for (QComboBox* c : {CBQuality, CBBZ, CBConclusion})
        c->setCurrentIndex(FindComboItem(c, Qualified));
    m_drugId = 0;
    m_drugValidMonths = 0;
    m_chosenLine = -1;
    edtPY->setFocus(Qt::OtherFocusReason);
}
