/*
 * Runs the inspection of received stock lines that still await acceptance. buildUi lays out three
 * parts: a QueryScreen list filtered by a date range and a supplier, a read-only block for the
 * chosen line with editable retail and member prices, a cabinet, three verdicts and a second
 * inspector, and a hidden return group. Choosing a row fills the fields and keeps the line's
 * index, supplier and special flag. The OK button validates this state and hands an AcceptInput to
 * AcceptLine. Picking the rejected verdict swaps OK for the return group, whose button hands a
 * ReturnInput to ReturnToSupplier. Each completed action ends with ResetFields and RunList, and
 * frm_StockCheck hands out one shared window.
 */
#include "StockCheck.h"

#include "StockCheckData.h"
#include "StockInData.h"
#include "StockModel.h"
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Operators.h"
#include "app/Settings.h"
#include "app/ui/EnterChain.h"
#include "app/ui/NamePicker.h"
#include "app/ui/OperatorCombo.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <tuple>

namespace {

// Qualified is the verdict every reset chooses; Rejected is the text CBConclusionChange compares
// against.
const QString Qualified = QString::fromUtf8(StockAccepted);
const QString Rejected = QString::fromUtf8(StockRejected);

QLineEdit* readOnlyEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

// Both verdicts are added in this order, so index 0 is always Qualified.
QComboBox* verdictBox(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->addItems({Qualified, Rejected});
    return c;
}

// Each field takes two grid columns: its label at col*2 and the widget at col*2+1. Column 3
// therefore fills grid columns 6 and 7; the buddy ties the label to its widget.
void addField(QGridLayout* g, int row, int col, const QString& label, QWidget* field)
{
    auto* l = new QLabel(label);
    l->setBuddy(field);
    g->addWidget(l, row, col * 2);
    g->addWidget(field, row, col * 2 + 1);
}

} // namespace

// Fields start in the cleared state before the first show; FormShow resets them again on each
// show.
Tfrm_StockCheck::Tfrm_StockCheck(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frm_StockCheck"));
    setWindowTitle(QStringLiteral("入库验收"));
    buildUi();
    ResetFields();
}

Tfrm_StockCheck::~Tfrm_StockCheck() = default;

void Tfrm_StockCheck::buildUi()
{
    auto* top = new QVBoxLayout(this);

    // The lines awaiting inspection: a query screen whose filters sit in the query group.
    List = new QueryScreen(this);
    // The two date edits and the supplier picker become filters of the query screen on
    // ST.StockDate and ST.Supplyer_ID.
    std::tie(DateTimePicker1, DateTimePicker2) = List->filters()->dateRange(QStringLiteral("ST.StockDate"));
    edtSupplyer = List->filters()->supplierPicker(QStringLiteral("ST.Supplyer_ID"));
    List->statement(AwaitingLinesBaseSql(), AwaitingLinesOrder());
    auto* query = new QGroupBox(QStringLiteral("查询条件"), this);
    (new QHBoxLayout(query))->addWidget(List->filters());
    top->addWidget(query);

    auto* info = new QGroupBox(QStringLiteral("入库信息："), this);
    auto* g = new QGridLayout(info);
    edtPY = readOnlyEdit(info);
    edtName = readOnlyEdit(info);
    edtSpec = readOnlyEdit(info);
    EdtUnit = readOnlyEdit(info);
    edtJX = readOnlyEdit(info);
    edtSCQY = readOnlyEdit(info);
    edtPassNo = readOnlyEdit(info);
    edtStockDate = readOnlyEdit(info);
    edtSCPH = readOnlyEdit(info);
    edtValidTime = readOnlyEdit(info);
    edtStockAmount = readOnlyEdit(info);
    edtStockPrice = readOnlyEdit(info);
    edtSumAmount = readOnlyEdit(info);
    edtTicketNo = readOnlyEdit(info);
    edtStockNo = readOnlyEdit(info);
    // What the chosen line's drug name, maker and approval number need to show whole.
    Ui::fitChars(edtName, Ui::NameChars);
    Ui::fitText(edtSpec, Ui::specSample());
    Ui::fitText(edtPassNo, Ui::approvalNumberSample());
    Ui::fitChars(edtSCQY, Ui::MakerChars);
    edtSalePrice = new QLineEdit(info);
    EdtSalePrice1 = new QLineEdit(info);
    CBCabinet = new QComboBox(info);
    CBQuality = verdictBox(info);
    CBBZ = verdictBox(info);
    CBConclusion = verdictBox(info);
    CB_Manager = new OperatorCombo(info);
    edtMPsw = new QLineEdit(info);
    edtMPsw->setEchoMode(QLineEdit::Password);
    BtnOk = new QPushButton(QStringLiteral("确定"), info);
    BtnCancel = new QPushButton(QStringLiteral("取消"), info);
    BtnOk->setAutoDefault(true);
    // Fields are placed four per row in this order, at row i/4 and column i%4. The 23rd (密码, i =
    // 22) lands in row 5, column 2.
    const std::pair<const char*, QWidget*> fields[] = {
        {"拼音编码", edtPY}, {"通 用 名", edtName}, {"规    格", edtSpec}, {"单    位", EdtUnit},
        {"剂    型", edtJX}, {"生产企业", edtSCQY}, {"批准文号", edtPassNo}, {"购进日期", edtStockDate},
        {"批    号", edtSCPH}, {"有效期至", edtValidTime}, {"进 货 量", edtStockAmount}, {"进    价", edtStockPrice},
        {"入库金额", edtSumAmount}, {"发 票 号", edtTicketNo}, {"入库单号", edtStockNo}, {"零 售 价", edtSalePrice},
        {"会 员 价", EdtSalePrice1}, {"存放货柜", CBCabinet}, {"质量情况", CBQuality}, {"包装情况", CBBZ},
        {"结    论", CBConclusion}, {"第二验收人", CB_Manager}, {"密    码", edtMPsw},
    };
    int i = 0;
    for (const auto& [label, w] : fields) {
        addField(g, i / 4, i % 4, QString::fromUtf8(label), w);
        ++i;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    // After the loop i is 23, so the button row sits at 23/4+1 = 6 and spans all 8 grid columns.
    g->addLayout(buttons, i / 4 + 1, 0, 1, 8);
    top->addWidget(info);

    GB_ReturnInfo = new QGroupBox(QStringLiteral("退货信息"), this);
    auto* rg = new QGridLayout(GB_ReturnInfo);
    EdtS = readOnlyEdit(GB_ReturnInfo);
    edtAccept = readOnlyEdit(GB_ReturnInfo);
    edtPaid = readOnlyEdit(GB_ReturnInfo);
    Edt_ReturnCash = readOnlyEdit(GB_ReturnInfo);
    Edt_price = new QLineEdit(GB_ReturnInfo);
    Edt_Discount = new QLineEdit(GB_ReturnInfo);
    Edt_Amount = new QLineEdit(GB_ReturnInfo);
    // The cash paid starts at 0.00 and has no label, sitting in the last grid column.
    Edt_Accept1 = new QLineEdit(QStringLiteral("0.00"), GB_ReturnInfo);
    Btn_Return = new QPushButton(QStringLiteral("退货"), GB_ReturnInfo);
    BitBtn1 = new QPushButton(QStringLiteral("取消"), GB_ReturnInfo);
    addField(rg, 0, 0, QStringLiteral("供应商"), EdtS);
    addField(rg, 0, 1, QStringLiteral("总应收"), edtAccept);
    addField(rg, 0, 2, QStringLiteral("总应付"), edtPaid);
    addField(rg, 0, 3, QStringLiteral("退货金额"), Edt_ReturnCash);
    addField(rg, 1, 0, QStringLiteral("单  价"), Edt_price);
    addField(rg, 1, 1, QStringLiteral("折  扣"), Edt_Discount);
    addField(rg, 1, 2, QStringLiteral("数  量"), Edt_Amount);
    rg->addWidget(Edt_Accept1, 1, 7);
    rg->addWidget(Btn_Return, 2, 6);
    rg->addWidget(BitBtn1, 2, 7);
    // These boxes take only digits and the decimal point.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
    // The validator only limits the characters; the numbers are checked by the parsers in
    // ReturnAmountChange and Btn_ReturnClick.
    for (QLineEdit* e : {Edt_price, Edt_Discount, Edt_Amount, Edt_Accept1})
        e->setValidator(digits);
    // The group stays hidden until the user picks the rejected verdict.
    GB_ReturnInfo->hide();
    top->addWidget(GB_ReturnInfo);

    wwDBGrid1 = List->list();
    List->columns({{QStringLiteral("Conclusion"), QStringLiteral("验收结论"), 60},
                           {QStringLiteral("StockDate"), QStringLiteral("购进时间"), 150, ColFmt::DateTime},
                           {QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 140},
                           {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 100},
                           {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                           {QStringLiteral("DrugKind"), QStringLiteral("类型"), 70},
                           {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 50},
                           {QStringLiteral("ProductNo"), QStringLiteral("生产批号"), 80},
                           {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 130},
                           {QStringLiteral("StockPrice"), QStringLiteral("进价"), 70, ColFmt::Price4},
                           {QStringLiteral("StockAmount"), QStringLiteral("购入量"), 70, ColFmt::Money},
                           {QStringLiteral("ValidTime"), QStringLiteral("有效期至"), 70},
                           {QStringLiteral("Manufacturer"), QStringLiteral("生产厂商"), 140},
                           {QStringLiteral("Name"), QStringLiteral("供应商"), 140},
                           {QStringLiteral("Receive"), QStringLiteral("应收"), 70, ColFmt::Money},
                           {QStringLiteral("Pay"), QStringLiteral("应付"), 70, ColFmt::Money},
                           {QStringLiteral("OperName"), QStringLiteral("操作员"), 70},
                           {QStringLiteral("Quality"), QStringLiteral("质量情况"), 70},
                           {QStringLiteral("Package"), QStringLiteral("包装情况"), 70}});
    top->addWidget(List, 1);

    // Each link returns the widget Enter moves to, or nullptr to stay. A bad price stops on its
    // box, because CheckPriceBox has already shown the error and refocused the box.
    m_chain = new EnterChain(this);
    m_chain->link(edtSalePrice, [this]() -> QWidget* { return CheckPriceBox(edtSalePrice, QStringLiteral("错误")) ? EdtSalePrice1 : nullptr; });
    m_chain->link(EdtSalePrice1, [this]() -> QWidget* { return CheckPriceBox(EdtSalePrice1, QStringLiteral("错误")) ? CBCabinet : nullptr; });
    // An empty place is not passed over: Enter stops there with the message 确定 would give.
    m_chain->link(CBCabinet, [this]() -> QWidget* {
        if (CBCabinet->currentIndex() >= 0)
            return CBQuality;
        Msg::info(QStringLiteral("仓库不能为空，请选择仓库！"));
        CBCabinet->setFocus(Qt::OtherFocusReason);
        return nullptr;
    });
    m_chain->add({CBQuality, CBBZ, CBConclusion, BtnOk});

    // A picked supplier runs the list (a filter change) and goes on to it.
    connect(edtSupplyer, &NamePicker::picked, this, [this] { wwDBGrid1->setFocus(Qt::OtherFocusReason); });
    // The second rowChosen argument is ignored; every chosen row goes to ChooseLine.
    connect(wwDBGrid1, &QueryList::rowChosen, this, [this](int row, bool) { ChooseLine(row); });
    connect(BtnOk, &QPushButton::clicked, this, &Tfrm_StockCheck::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &Tfrm_StockCheck::CancelClick);
    // Both cancel buttons clear the fields and rerun the list.
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_StockCheck::CancelClick);
    connect(Btn_Return, &QPushButton::clicked, this, &Tfrm_StockCheck::Btn_ReturnClick);
    // activated fires only on a user's choice, so verdicts set in code never show or hide the
    // return group.
    connect(CBConclusion, &QComboBox::activated, this, &Tfrm_StockCheck::CBConclusionChange);
    // The returned amount is recomputed on each edit of these three boxes; cash paid only counts
    // when the return is made.
    for (QLineEdit* e : {Edt_price, Edt_Discount, Edt_Amount})
        connect(e, &QLineEdit::textChanged, this, &Tfrm_StockCheck::ReturnAmountChange);
    // The filter lets Enter on an emptied supplier box be handled here.
    edtSupplyer->installEventFilter(this);
}

bool Tfrm_StockCheck::eventFilter(QObject* o, QEvent* e)
{
    if (o == edtSupplyer && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // Enter in an emptied box clears the pick, reruns the list and moves to the grid. The
        // event is consumed, so the picker never sees it; other keys pass through.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && edtSupplyer->text().isEmpty()) {
            // An emptied box lifts the supplier filter.
            edtSupplyer->clearPicked();
            RunList();
            wwDBGrid1->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void Tfrm_StockCheck::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Window-system shows, such as a restore from minimized, are spontaneous and skipped. Only
    // shows requested by the program reload the screen.
    if (!e->spontaneous())
        FormShow();
}

void Tfrm_StockCheck::FormShow()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    {
        // The blockers keep both date edits from emitting changes while the default range is set.
        // The list then runs once, at the end.
        const QSignalBlocker b1(DateTimePicker1);
        const QSignalBlocker b2(DateTimePicker2);
        // The default period runs from 30 days ago to today.
        DateTimePicker1->setDate(QDate::currentDate().addDays(-30));
        DateTimePicker2->setDate(QDate::currentDate());
    }
    BtnOk->setEnabled(true);
    const bool storeRooms = Settings().cabinetSplit();
    CBCabinet->clear();
    // On a failed cabinet query the notice is shown and the box stays empty.
    if (const auto cabinets = OperatorCabinets(DM().db(), CurrentOperator.Oper_ID, storeRooms))
        CBCabinet->addItems(*cabinets);
    else
        Notice::failed();
    CBCabinet->setCurrentIndex(CBCabinet->count() > 0 ? 0 : -1);
    // Items read "number.name"; each carries the operator's number itself.
    const QString item = DM().dialect().concat({QStringLiteral("Oper_ID"), QStringLiteral("'.'"), QStringLiteral("coalesce(OperName,'')")});
    CB_Manager->load(QStringLiteral("select Oper_ID, ") + item + QStringLiteral(" as OperName from OperInfo order by Oper_ID"));
    CB_Manager->setCurrentIndex(-1);
    // ResetFields overrides the preselection above: with more than one cabinet, none stays chosen.
    ResetFields();
    RunList();
}

void Tfrm_StockCheck::RunList()
{
    List->run();
}

void Tfrm_StockCheck::ChooseLine(int row)
{
    // An empty list or no row gives the message and leaves every field as it was.
    if (row < 0 || wwDBGrid1->isEmpty()) {
        Msg::error(QStringLiteral("没有未验收的购进纪录!"));
        return;
    }
    // Reads a named column of the chosen row.
    const auto v = [this, row](const char* field) { return wwDBGrid1->valueAt(row, QString::fromLatin1(field)); };
    std::optional<double> retail;
    // A failed lookup aborts before any field or the kept line index changes. An empty optional
    // only means no earlier retail price, shown as 0.00 below.
    if (!LastRetailPrice(DM().db(), v("Drug_ID").toInt(), &retail)) {
        Notice::failed();
        return;
    }
    edtPY->setText(v("py_code").toString());
    edtName->setText(v("DrugName").toString());
    edtSpec->setText(v("DrugSpec").toString());
    EdtUnit->setText(v("DrugUnit").toString());
    edtJX->setText(v("MedicamentType").toString());
    edtSCQY->setText(v("Manufacturer").toString());
    edtPassNo->setText(v("PassNo").toString());
    edtStockDate->setText(DbValue::toDateTime(v("StockDate")).toString(QStringLiteral("yyyy-MM-dd")));
    edtSCPH->setText(v("ProductNo").toString());
    edtValidTime->setText(v("ValidTime").toString());
    // Amounts show 2 decimals and prices 4, matching the grid's column formats.
    edtStockAmount->setText(QString::asprintf("%.2f", v("StockAmount").toDouble()));
    edtStockPrice->setText(QString::asprintf("%.4f", v("StockPrice").toDouble()));
    edtSumAmount->setText(QString::asprintf("%.2f", v("SumAmount").toDouble()));
    edtStockNo->setText(v("StockNo").toString());
    edtTicketNo->setText(v("TicketNo").toString());
    EdtS->setText(v("Name").toString());
    edtAccept->setText(QString::asprintf("%.2f", v("Receive").toDouble()));
    edtPaid->setText(QString::asprintf("%.2f", v("Pay").toDouble()));
    // These three values carry the row into the OK and return actions. A special line is one whose
    // IsSpecial is exactly 1.
    m_stockIndex = v("Stock_Index").toString();
    m_supplierId = v("Supplyer_ID").toInt();
    m_isSpecial = v("IsSpecial").toInt() == 1;

    // These setText calls fire ReturnAmountChange, but Edt_ReturnCash is then overwritten with the
    // row's SumAmount. The shown amount stays that sum until the user edits a box.
    Edt_price->setText(edtStockPrice->text());
    Edt_Discount->setText(QStringLiteral("100"));
    Edt_Amount->setText(edtStockAmount->text());
    Edt_ReturnCash->setText(edtSumAmount->text());
    // A return is possible only for a line with a supplier name.
    Btn_Return->setEnabled(!EdtS->text().isEmpty());
    CB_Manager->setEnabled(m_isSpecial);
    edtMPsw->setEnabled(m_isSpecial);
    edtSalePrice->setText(retail ? QString::asprintf("%.4f", *retail) : QStringLiteral("0.00"));
    // The row is taken: the user goes on typing its prices.
    edtSalePrice->setFocus(Qt::OtherFocusReason);
    edtSalePrice->selectAll();
}

bool Tfrm_StockCheck::CheckPriceBox(QLineEdit* box, const QString& caption)
{
    // "abc" gives the bad-input text, "0" or "-1" the greater-than-zero text, and "3.5" passes
    // silently. The 提示 caption shows an information box; any other caption shows an error box.
    const auto v = ParseNumber(box->text());
    const Msg::Kind kind = caption == QLatin1String("提示") ? Msg::Kind::Info : Msg::Kind::Error;
    QString text;
    if (!v)
        text = QString::fromUtf8(BadInputText);
    else if (*v <= 0)
        text = QStringLiteral("请输入大于0的数！");
    if (text.isEmpty())
        return true;
    Msg::show(kind, text, caption, QMessageBox::Ok);
    box->setFocus(Qt::OtherFocusReason);
    return false;
}

void Tfrm_StockCheck::BtnOkClick()
{
    // Checks run in this order: cabinet, a taken line, both prices, then for special lines the
    // second inspector and password.
    if (CBCabinet->currentIndex() < 0) {
        Msg::info(QStringLiteral("仓库不能为空，请选择仓库！"));
        CBCabinet->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_stockIndex.isEmpty()) {
        Msg::info(QStringLiteral("请选择要验收入库的药品!"));
        return;
    }
    if (!CheckPriceBox(edtSalePrice, QStringLiteral("提示")) || !CheckPriceBox(EdtSalePrice1, QStringLiteral("提示")))
        return;
    AcceptInput in;
    if (m_isSpecial) {
        if (CB_Manager->currentIndex() < 0) {
            Msg::info(QStringLiteral("请选择第二验收人。"));
            return;
        }
        const QString operId = CB_Manager->currentOperId();
        bool dbFailed = false;
        // A database failure is reported apart from a wrong password; the line is accepted only
        // when ok is true.
        const bool ok = VerifyOperatorPassword(DM().db(), operId, edtMPsw->text(), &dbFailed);
        if (dbFailed)
            Notice::failed(QString::fromUtf8(DbErrorText), QStringLiteral("提示"));
        if (!ok) {
            Msg::error(CB_Manager->currentText() + QStringLiteral("经理密码错误！"));
            return;
        }
        in.secondInspector = operId;
    }
    in.stockIndex = m_stockIndex;
    in.quality = CBQuality->currentText();
    in.package = CBBZ->currentText();
    in.conclusion = CBConclusion->currentText();
    // Both texts were parsed by CheckPriceBox above, so these optionals hold values.
    in.outPrice = *ParseNumber(edtSalePrice->text());
    in.outPrice1 = *ParseNumber(EdtSalePrice1->text());
    in.cabinet = CBCabinet->currentText();
    QString err;
    const AcceptOutcome outcome = AcceptLine(DM().db(), in, &err);
    // On failure the fields are kept so the user can retry. NotAwaiting shows its message and then
    // resets like a success.
    if (outcome == AcceptOutcome::Failed) {
        qWarning("acceptance failed: %s", qPrintable(err));
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    }
    if (outcome == AcceptOutcome::NotAwaiting) // inspected meanwhile at another workstation
        Msg::error(QStringLiteral("该药品已被其他人验收,列表已刷新!"));
    ResetFields();
    RunList();
}

void Tfrm_StockCheck::CBConclusionChange()
{
    // The rejected verdict shows the return group and disables OK; any other verdict hides it and
    // enables OK.
    const bool rejected = CBConclusion->currentText() == Rejected;
    GB_ReturnInfo->setVisible(rejected);
    BtnOk->setEnabled(!rejected);
}

void Tfrm_StockCheck::ReturnAmountChange()
{
    // An empty or unparsable box leaves the shown amount unchanged.
    if (Edt_price->text().isEmpty() || Edt_Discount->text().isEmpty() || Edt_Amount->text().isEmpty())
        return;
    const auto price = Money::parsePrice(Edt_price->text());
    const auto discount = Money::parsePrice(Edt_Discount->text());
    const auto amount = ParseNumber(Edt_Amount->text());
    if (!price || !discount || !amount)
        return;
    Edt_ReturnCash->setText(QString::asprintf("%.2f", ReturnAmount(*amount, *price, *discount)));
}

void Tfrm_StockCheck::Btn_ReturnClick()
{
    // An empty cash box counts as no cash paid.
    if (Edt_Accept1->text().isEmpty())
        Edt_Accept1->setText(QStringLiteral("0.00"));
    if (EdtS->text().isEmpty() || edtName->text().isEmpty() || m_stockIndex.isEmpty()) {
        Msg::info(QStringLiteral("请先选择购进记录！"));
        return;
    }
    const auto price = Money::parsePrice(Edt_price->text());
    const auto discount = Money::parsePrice(Edt_Discount->text());
    const auto amount = ParseNumber(Edt_Amount->text());
    const auto cash = Money::parsePrice(Edt_Accept1->text());
    if (!price || !discount || !amount || !cash) {
        Msg::error(QString::fromUtf8(BadInputText));
        return;
    }
    if (*amount <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数！"));
        Edt_Amount->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The charged amount always matches the three boxes as they stand.
    const double returned = ReturnAmount(*amount, *price, *discount);
    Edt_ReturnCash->setText(QString::asprintf("%.2f", returned));
    // d is the returned amount minus cash. Returned 120.00 with cash 20.00 gives d = 100 and the
    // 应收 line for 100. Cash 150.00 gives d = -30 and the 应付 line for 30; d = 0 shows 应付 0.
    const double d = returned - *cash;
    const QString question = QStringLiteral("本期退货总金额:") + PlainNumberText(returned) + QLatin1Char('\n')
                             + QStringLiteral("现金支付:") + PlainNumberText(*cash) + QLatin1Char('\n')
                             + (d > 0 ? QStringLiteral("本期应收:") + PlainNumberText(d) : QStringLiteral("本期应付:") + PlainNumberText(-d));
    // Cancelling the question leaves the fields and the list untouched.
    if (!Msg::askOkCancel(question))
        return;
    ReturnInput in;
    in.supplierId = m_supplierId;
    in.supplierName = EdtS->text();
    in.returnAmount = returned;
    in.discount = *discount;
    in.cash = *cash;
    // The return is recorded under the logged-in operator and the chosen row's supplier.
    in.operId = CurrentOperator.Oper_ID;
    QString err;
    // On failure the group and its values stay for another try.
    if (!ReturnToSupplier(DM().db(), in, &err)) {
        qWarning("return to supplier failed: %s", qPrintable(err));
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    }
    ResetFields();
    RunList();
    GB_ReturnInfo->hide();
}

void Tfrm_StockCheck::ResetFields()
{
    for (QLineEdit* e : {edtPY, edtName, edtSpec, EdtUnit, edtJX, edtSCQY, edtPassNo, edtStockDate, edtSCPH, edtValidTime,
                         edtStockAmount, edtStockPrice, edtSumAmount, edtTicketNo, edtStockNo, edtSalePrice, EdtSalePrice1})
        e->clear();
    // An operator with one place has nothing to choose: it stays chosen.
    CBCabinet->setCurrentIndex(CBCabinet->count() == 1 ? 0 : -1);
    // Setting the index in code emits no activated, so the return group and OK are not updated
    // here.
    for (QComboBox* c : {CBQuality, CBBZ, CBConclusion})
        c->setCurrentIndex(c->findText(Qualified));
    // With no line index kept, OK refuses until a row is chosen again.
    m_stockIndex.clear();
    m_isSpecial = false;
    m_supplierId = 0;
    CB_Manager->setCurrentIndex(-1);
    edtMPsw->clear();
    CB_Manager->setEnabled(false);
    edtMPsw->setEnabled(false);
    edtSalePrice->setFocus(Qt::OtherFocusReason);
    EdtS->clear();
    edtAccept->setText(QStringLiteral("0.00"));
    edtPaid->setText(QStringLiteral("0.00"));
    Edt_price->setText(QStringLiteral("0.00"));
    Edt_Amount->setText(QStringLiteral("0"));
    Edt_Discount->setText(QStringLiteral("100"));
    Edt_ReturnCash->setText(QStringLiteral("0.00"));
}

void Tfrm_StockCheck::CancelClick()
{
    ResetFields();
    RunList();
}

Tfrm_StockCheck* frm_StockCheck()
{
    // The QPointer becomes null once the window is deleted, so the next call creates a fresh
    // parentless window.
    static QPointer<Tfrm_StockCheck> instance;
    if (!instance)
        instance = new Tfrm_StockCheck;
    return instance;
}
