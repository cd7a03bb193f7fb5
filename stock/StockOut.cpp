/*
 * Drives the stock-out screen: the operator searches storage rows by code, takes one from the
 * list, enters amount, price, kind and reason, may pick a supplier, and posts the stock out
 * through TakeStockOut. Taking a row fills m_row with its keys, stock and prices. The amount
 * checks and the post both rely on m_row, and editing the code box or resetting the entry clears
 * it. FormShow loads the stock-out kinds into m_kinds in the same order as CBType's items, so a
 * combo index selects a kind id. An EnterChain moves focus from amount to price to kind to reason
 * to the button, and holds it where a check fails.
 */
#include "StockOut.h"

#include "StockModel.h"
#include "StockOutKit.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Wait.h"
#include "app/ui/EnterChain.h"
#include "app/ui/Named.h"
#include "app/ui/NamePicker.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"
#include "Notice.h"
#include "app/ui/UiHelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace StockKit;

namespace {

// Shown when an amount exceeds the taken row's stock: by CheckAmount, by BitBtn1Click, and when
// the post finds less stock than asked.
const char* const NotEnoughText = "输入值大于当前的库存量!";
const char* const NotPositiveText = "请输入大于0的数值!";

} // namespace

// The QPointer becomes null when the screen is destroyed, so a deleted screen is rebuilt on the
// next call instead of being returned dangling.
TfrmStockOut* frmStockOut()
{
    static QPointer<TfrmStockOut> f;
    if (!f)
        f = new TfrmStockOut;
    return f;
}

TfrmStockOut::TfrmStockOut(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmStockOut"));
    buildUi();
}

void TfrmStockOut::buildUi()
{
    auto* top = new QVBoxLayout(this);

    auto* group = new QGroupBox(QStringLiteral("药品信息："), this);
    auto* g = new QGridLayout(group);
    edtPY = named(new SearchEdit(group), "edtPY");
    edtName = named(readOnlyEdit(group), "edtName");
    Ui::fitChars(edtName, Ui::NameChars);
    edtAmount = named(new QLineEdit(group), "edtAmount");
    edtPrice = named(new QLineEdit(group), "edtPrice");
    EdtTotalOutAmount = named(readOnlyEdit(group), "EdtTotalOutAmount");
    CBType = named(new QComboBox(group), "CBType");
    edtMemo = named(new QLineEdit(group), "edtMemo");
    CB_Cabinet = named(new QComboBox(group), "CB_Cabinet");
    // Display only: TakeRow sets it to the taken row's cabinet.
    CB_Cabinet->setEnabled(false);
    BitBtn1 = named(new QPushButton(QStringLiteral("出库"), group), "BitBtn1");
    addField(g, 0, 0, QStringLiteral("药品编码"), edtPY);
    addField(g, 0, 1, QStringLiteral("通 用 名"), edtName);
    addField(g, 0, 2, QStringLiteral("存放货柜"), CB_Cabinet);
    addField(g, 1, 0, QStringLiteral("数  量"), edtAmount);
    addField(g, 1, 1, QStringLiteral("出库价格"), edtPrice);
    addField(g, 1, 2, QStringLiteral("出库金额"), EdtTotalOutAmount);
    addField(g, 2, 0, QStringLiteral("出库类型"), CBType);
    addField(g, 2, 1, QStringLiteral("出库原因"), edtMemo);
    g->addWidget(BitBtn1, 2, 5);
    top->addWidget(group);

    auto* sgroup = new QGroupBox(this);
    auto* sbar = new QHBoxLayout(sgroup);
    EdtS = named(new NamePicker(NamePicker::suppliers(), sgroup), "EdtS");
    edtAccept = named(readOnlyEdit(sgroup), "edtAccept");
    edtPaid = named(readOnlyEdit(sgroup), "edtPaid");
    sbar->addWidget(new QLabel(QStringLiteral("出库对象（供应商）")));
    sbar->addWidget(EdtS, 2);
    sbar->addWidget(new QLabel(QStringLiteral("总应收")));
    sbar->addWidget(edtAccept, 1);
    sbar->addWidget(new QLabel(QStringLiteral("总应付")));
    sbar->addWidget(edtPaid, 1);
    top->addWidget(sgroup);

    wwDBGrid1 = named(new QueryList(this), "wwDBGrid1");
    wwDBGrid1->setColumns(BatchListColumns(QStringLiteral("简称")));
    wwDBGrid1->setFirstRows(200);
    top->addWidget(wwDBGrid1, 3);
    edtPY->setList(wwDBGrid1);
    wwDBGrid1->setSearchField(edtPY);
    EdtS->setNextAfterPick(BitBtn1);

    // Reruns the list with the box's text as a code prefix.
    connect(edtPY, &SearchEdit::searchRequested, this, &TfrmStockOut::RunList);
    // A typed code is not a taken row: only the list takes one.
    connect(edtPY, &QLineEdit::textEdited, this, [this] {
        m_row.reset();
        edtName->clear();
    });
    // The row number is ignored because TakeRow reads the list's current row itself.
    connect(wwDBGrid1, &QueryList::rowChosen, this, [this](int, bool byEnter) { TakeRow(byEnter); });
    connect(EdtS, &NamePicker::picked, this, &TfrmStockOut::SupplierPicked);
    // The balances shown belong to the supplier taken; a changed name has none.
    connect(EdtS, &QLineEdit::textEdited, this, [this] {
        edtAccept->setText(QStringLiteral("0.00"));
        edtPaid->setText(QStringLiteral("0.00"));
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmStockOut::BitBtn1Click);
    // See eventFilter: Enter in an empty supplier box is handled here.
    EdtS->installEventFilter(this);

    // Each link runs its field's check and returns the next widget, or nullptr when the check
    // fails. The memo has no check and leads straight to the button.
    m_chain = new EnterChain(this);
    m_chain->link(edtAmount, [this]() -> QWidget* { return CheckAmount() ? edtPrice : nullptr; });
    m_chain->link(edtPrice, [this]() -> QWidget* { return CheckPrice() ? CBType : nullptr; });
    m_chain->link(CBType, [this]() -> QWidget* { return CheckKind() ? edtMemo : nullptr; });
    m_chain->add({edtMemo, BitBtn1});
}

void TfrmStockOut::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimized window.
    // Skipping them keeps the entered data; only a show by the program reloads and resets.
    if (!e->spontaneous())
        FormShow();
}

bool TfrmStockOut::eventFilter(QObject* o, QEvent* e)
{
    // Enter in an empty supplier box zeroes both balances and is consumed (true), so it does not
    // reach the picker. An open popup is searched with empty text.
    if (o == EdtS && e->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(e)) && EdtS->text().isEmpty()) {
        edtAccept->setText(QStringLiteral("0.00"));
        edtPaid->setText(QStringLiteral("0.00"));
        if (EdtS->popupVisible())
            EdtS->search(QString());
        return true;
    }
    return QWidget::eventFilter(o, e);
}

bool TfrmStockOut::storeRoomsOnly() const
{
    return separatesStoreRooms();
}

void TfrmStockOut::FormShow()
{
    // Compared with NoOutPriceSite when posting, to decide whether OutPrice is left out.
    m_location = Settings().userLocation();
    fillNames(CB_Cabinet, QStringLiteral("select Name from Cabinet order by Cabinet_ID"), {});
    CBType->clear();
    // Cleared together with CBType so the two stay index-aligned. If loading fails, both stay
    // empty and BitBtn1Click refuses to post.
    m_kinds.clear();
    Sql::Error err;
    if (auto kinds = LoadStockOutKinds(DM().db(), &err)) {
        m_kinds = std::move(*kinds);
        for (const StockOutKind& k : m_kinds)
            CBType->addItem(k.name);
    } else {
        Notice::failed();
    }
    // Runs after the kinds are loaded, so CBType can select its first kind.
    ResetEntry();
    edtPY->setFocus(Qt::OtherFocusReason);
    // The code box is now empty, so this lists every row the operator may take.
    RunList();
}

void TfrmStockOut::ResetEntry()
{
    m_row.reset();
    edtPY->clear();
    edtName->clear();
    edtAmount->clear();
    // No cabinet is shown until a row is taken.
    CB_Cabinet->setCurrentIndex(-1);
    CBType->setCurrentIndex(CBType->count() > 0 ? 0 : -1);
    EdtTotalOutAmount->setText(QStringLiteral("0.00"));
    edtMemo->clear();
    edtPrice->setText(QStringLiteral("0.00"));
    // Drops the supplier key, so chosenSupplier yields nothing.
    EdtS->clearPicked();
    edtAccept->setText(QStringLiteral("0.00"));
    edtPaid->setText(QStringLiteral("0.00"));
}

void TfrmStockOut::RunList()
{
    // Rows are limited to the operator's cabinets, or to store rooms only when the store separates
    // them.
    const StockList l = StockOutListQuery(DM().dialect(), CurrentOperator.Oper_ID, storeRoomsOnly(), edtPY->text());
    wwDBGrid1->setQuery(l.sql, l.binds);
}

void TfrmStockOut::TakeRow(bool byEnter)
{
    // The message depends on how the row was chosen: an error for Enter, information for a click.
    // m_row keeps its previous value.
    if (wwDBGrid1->isEmpty() || wwDBGrid1->currentRowIndex() < 0) {
        if (byEnter)
            Msg::error(QStringLiteral("没有该库存的药,请检查!"));
        else
            Msg::info(QStringLiteral("库存中无该项药可出库！"));
        return;
    }
    TakenRow r;
    r.autoIndex = wwDBGrid1->value(QStringLiteral("AutoIndex")).toInt();
    r.stockIndex = wwDBGrid1->value(QStringLiteral("Stock_Index")).toString();
    r.stock = wwDBGrid1->value(QStringLiteral("StockAmount")).toDouble();
    r.outPrice = wwDBGrid1->value(QStringLiteral("OutPrice")).toDouble();
    r.stockPrice = wwDBGrid1->value(QStringLiteral("StockPrice")).toDouble();
    m_row = r;
    edtName->setText(wwDBGrid1->value(QStringLiteral("DrugName")).toString());
    // The amount starts at the whole stock, so a row holding 12 offers 12 and posting unchanged
    // empties it.
    edtAmount->setText(Money::text(r.stock));
    edtPY->setText(wwDBGrid1->value(QStringLiteral("PY_Code")).toString());
    // Defaults to the purchase price (StockPrice) with four decimals, not the retail OutPrice.
    edtPrice->setText(QString::asprintf("%.4f", r.stockPrice));
    CB_Cabinet->setCurrentIndex(FindComboItem(CB_Cabinet, wwDBGrid1->value(QStringLiteral("Cabinet")).toString()));
    edtAmount->setFocus(Qt::OtherFocusReason);
    edtAmount->selectAll();
}

bool TfrmStockOut::CheckAmount()
{
    // Three failures are checked in turn: unparsable text, a value of zero or less, and a value
    // above the taken row's stock.
    const auto amount = Money::parseQuantity(edtAmount->text());
    if (!amount) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    if (*amount <= 0) {
        Msg::error(QString::fromUtf8(NotPositiveText));
        return false;
    }
    // With no taken row there is no upper bound here; BitBtn1Click still refuses to post without
    // m_row.
    if (m_row && *amount > m_row->stock) {
        Msg::error(QString::fromUtf8(NotEnoughText));
        return false;
    }
    return true;
}

bool TfrmStockOut::CheckPrice()
{
    const auto price = Money::parseAmount(edtPrice->text());
    if (!price) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    if (*price <= 0) {
        Msg::error(QString::fromUtf8(NotPositiveText));
        return false;
    }
    // The total is refreshed only when the amount also parses. For example, 3 at 2.5 shows 7.5,
    // rounded to cents.
    if (const auto amount = Money::parseQuantity(edtAmount->text()))
        EdtTotalOutAmount->setText(Money::text(StockOutTotal(*amount, *price)));
    return true;
}

bool TfrmStockOut::CheckKind()
{
    // Only -1 when the box holds no kinds, since ResetEntry selects item 0 whenever one exists.
    if (CBType->currentIndex() < 0) {
        Msg::error(QStringLiteral("请选择出库类型!"));
        return false;
    }
    return true;
}

std::optional<StockOutSupplier> TfrmStockOut::chosenSupplier() const
{
    const QString name = EdtS->text().trimmed();
    // An invalid key or a key of 0 counts as no supplier. The name is taken from the box text,
    // trimmed.
    if (name.isEmpty() || !EdtS->key().isValid() || EdtS->key().toInt() == 0)
        return std::nullopt;
    return StockOutSupplier{EdtS->key().toInt(), name};
}

void TfrmStockOut::SupplierPicked()
{
    const auto s = chosenSupplier();
    if (!s)
        return;
    QString err;
    // On failure the previously shown balances stay.
    const auto balance = ReadSupplierBalance(DM().db(), s->id, &err);
    if (!balance) {
        Notice::failed();
        return;
    }
    edtAccept->setText(Money::text(balance->receive));
    edtPaid->setText(Money::text(balance->pay));
}

void TfrmStockOut::BitBtn1Click()
{
    // A name typed but not taken from the list names no account holder.
    if (!EdtS->text().trimmed().isEmpty() && !chosenSupplier()) {
        Msg::info(QStringLiteral("请从供应商列表中选择供应商！"));
        EdtS->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Compared by displayed name; kind names are trimmed when loaded. Only this kind skips the
    // question about a missing recipient.
    const bool gift = CBType->currentText() == QString::fromUtf8(GiftStockOutKind);
    // Answering yes returns to the supplier box; answering no continues without a supplier.
    if (!gift && !chosenSupplier()
        && Msg::askYesNo(QStringLiteral("真的确定没有出库对象吗?选择\"是\"填写供应商"))) {
        EdtS->setFocus(Qt::OtherFocusReason);
        return;
    }
    // !m_row catches a code that was typed but never taken from the list.
    if (edtName->text().isEmpty() || edtAmount->text().trimmed().isEmpty() || !m_row) {
        Msg::info(QStringLiteral("请填写完整信息！"));
        return;
    }
    const auto amount = Money::parseQuantity(edtAmount->text());
    const auto price = Money::parseAmount(edtPrice->text());
    // A price of 0 passes here, although CheckPrice refuses it on Enter.
    if (!amount || !price || *price < 0) {
        Msg::info(QStringLiteral("请填写正确信息！"));
        return;
    }
    // The total is shown before the amount checks, so it reflects the entry even when the entry is
    // refused.
    const double total = StockOutTotal(*amount, *price);
    EdtTotalOutAmount->setText(Money::text(total));
    if (*amount <= 0) {
        Msg::error(QString::fromUtf8(NotPositiveText));
        return;
    }
    // Checked against the stock read when the row was taken; TakeStockOut checks again against the
    // database.
    if (*amount > m_row->stock) {
        Msg::error(QString::fromUtf8(NotEnoughText));
        return;
    }
    const int kind = CBType->currentIndex();
    // Bounded by m_kinds, which stays empty if loading the kinds failed.
    if (kind < 0 || kind >= static_cast<int>(m_kinds.size())) {
        Msg::info(QStringLiteral("请填写出库类型！"));
        return;
    }
    if (!Msg::askOkCancel(QStringLiteral("确定要将该药品出库？")))
        return;

    StockOutInput in;
    in.storageIndex = m_row->autoIndex;
    in.stockIndex = m_row->stockIndex;
    in.amount = *amount;
    in.price = *price;
    in.kindId = m_kinds[static_cast<size_t>(kind)].id;
    in.operId = CurrentOperator.Oper_ID;
    in.memo = edtMemo->text();
    in.outPrice = m_row->outPrice;
    in.supplier = chosenSupplier();
    // True makes TakeStockOut leave out OutPrice when a supplier is set.
    in.site = m_location == QLatin1String(NoOutPriceSite);
    QString err;
    switch (Wait::run(DM().db(), [&] { return TakeStockOut(DM().db(), in, &err); })) {
    case StockOutOutcome::Done:
        break;
    case StockOutOutcome::NotEnoughStock:
        // Sold or moved meanwhile: nothing was written; the list shows what is left.
        Msg::error(QString::fromUtf8(NotEnoughText));
        RunList();
        // Keeps the same storage row current after the list is rerun.
        wwDBGrid1->locate(QStringLiteral("AutoIndex"), m_row->autoIndex);
        return;
    case StockOutOutcome::RecordFailed:
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    // Shows a connection notice, then falls through to the reset below, which clears the entry.
    case StockOutOutcome::Failed:
        Notice::failed(QStringLiteral("数据库连接失败,请确认"), QStringLiteral("失败"));
        break;
    }
    // Rerunning the list shows the lowered stock.
    ResetEntry();
    RunList();
}
