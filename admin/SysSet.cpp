/*
 * Edits the program's settings file through a fixed-size modal dialog with four tabs: database
 * connection, sale and stock options, receipt printing, and customer display with location and
 * edition. FormShow fills every list and field from a fresh Settings each time the program shows
 * the dialog. SaveSettings first checks the numeric fields and the port clash, then writes every
 * edited key through another fresh Settings and saves it. OK saves and closes, Apply saves and
 * stays open, and Cancel rejects without writing. The display port is held both in CBB_Com and in
 * m_storedCom, so a stored value the list cannot show survives a save.
 */
#include "SysSet.h"

#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/Named.h"
#include "sales/CustomerDisplay.h"
#include "sales/RawPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Creates a named check box with a UTF-8 caption and appends it to the given layout, so each
// group's boxes stack in call order.
QCheckBox* box(QWidget* parent, const char* name, const char* caption, QLayout* into)
{
    auto* b = named(new QCheckBox(QString::fromUtf8(caption), parent), name);
    into->addWidget(b);
    return b;
}

// Editable lists accept any text, even text without an item; the printer type, port and baud rate
// are editable, while the print type and display port are not.
QComboBox* list(QWidget* parent, const char* name, bool editable)
{
    auto* c = named(new QComboBox(parent), name);
    c->setEditable(editable);
    return c;
}

// Shows a stored index in a list; a value the list has no item for leaves nothing selected,
// so that saving keeps it.
void selectStored(QComboBox* c, const QString& stored)
{
    // For example, with the items 无,COM1..COM4 (count 5), "2" selects COM2, while "7", "-1" or a
    // non-number gives -1.
    const std::optional<int> i = ParseInt(stored);
    c->setCurrentIndex(i && *i >= 0 && *i < c->count() ? *i : -1);
}

// A layout field holds a whole number or nothing.
bool layoutOk(const QLineEdit* e)
{
    // Empty or blank text passes, so a layout key can be cleared; any other text must parse as an
    // integer through ParseInt.
    return e->text().trimmed().isEmpty() || ParseInt(e->text()).has_value();
}

} // namespace

// Stays above other windows and cannot be resized on Windows; the layout's fixed size constraint
// below sets the dialog's size.
TFrm_SysSet::TFrm_SysSet(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Frm_SysSet"));
    setWindowTitle(QStringLiteral("系统设置"));
    setModal(true);

    PageControl1 = named(new QTabWidget(this), "PageControl1");

    // 数据库
    auto* dbPage = new QWidget;
    auto* dbUse = new QGroupBox(QStringLiteral("使用的数据库"), dbPage);
    auto* dbUseL = new QHBoxLayout(dbUse);
    // What the program uses: a PostgreSQL server shared by the workstations, or a SQLite file.
    RB_SQL = named(new QRadioButton(QStringLiteral("PostgreSQL服务器数据库"), dbUse), "RB_SQL");
    RB_Access = named(new QRadioButton(QStringLiteral("SQLite本地数据库"), dbUse), "RB_Access");
    dbUseL->addWidget(RB_SQL);
    dbUseL->addWidget(RB_Access);
    auto* dbDetail = new QGroupBox(QStringLiteral("详细"), dbPage);
    auto* dbForm = new QFormLayout(dbDetail);
    Edt_ServerName = named(new QLineEdit(dbDetail), "Edt_ServerName");
    Edt_DatabaseName = named(new QLineEdit(dbDetail), "Edt_DatabaseName");
    Edt_UserName = named(new QLineEdit(dbDetail), "Edt_UserName");
    Edt_Password = named(new QLineEdit(dbDetail), "Edt_Password");
    Edt_Password->setEchoMode(QLineEdit::Password);
    dbForm->addRow(QStringLiteral("服务器"), Edt_ServerName);
    dbForm->addRow(QStringLiteral("数据库名"), Edt_DatabaseName);
    dbForm->addRow(QStringLiteral("用户名"), Edt_UserName);
    dbForm->addRow(QStringLiteral("密  码"), Edt_Password);
    auto* dbL = new QVBoxLayout(dbPage);
    dbL->addWidget(dbUse);
    dbL->addWidget(dbDetail);
    dbL->addStretch();
    PageControl1->addTab(dbPage, QStringLiteral("数据库"));

    // 配置
    auto* cfgPage = new QWidget;
    auto* sale = new QGroupBox(QStringLiteral("零售"), cfgPage);
    auto* saleL = new QVBoxLayout(sale);
    CB_SaleOper = box(sale, "CB_SaleOper", "销售员和收银员不分开", saleL);
    CB_JumptoPrice = box(sale, "CB_JumptoPrice", "零售时候直接跳到价格", saleL);
    CB_Modiprice = box(sale, "CB_Modiprice", "允许操作员修改零售价格", saleL);
    CB_PrintChecked = box(sale, "CB_PrintChecked", "零售默认选择打印", saleL);
    CB_HyPrice = box(sale, "CB_HyPrice", "不需会员价", saleL);
    cb_ChargeMode = box(sale, "cb_ChargeMode", "收费模式", saleL);
    auto* stock = new QGroupBox(QStringLiteral("库存"), cfgPage);
    auto* stockL = new QVBoxLayout(stock);
    CB_Cabinet = box(stock, "CB_Cabinet", "仓库和货柜分开", stockL);
    CB_ModiStockInfo = box(stock, "CB_ModiStockInfo", "可以修改入库信息", stockL);
    CB_MustSupplyer = box(stock, "CB_MustSupplyer", "仓库操作必须输入供应商", stockL);
    auto* other = new QGroupBox(QStringLiteral("其他"), cfgPage);
    auto* otherL = new QVBoxLayout(other);
    cb_Alarm = box(other, "cb_Alarm", "启动时显示报警界面", otherL);
    auto* cfgL = new QVBoxLayout(cfgPage);
    cfgL->addWidget(sale);
    cfgL->addWidget(stock);
    cfgL->addWidget(other);
    cfgL->addStretch();
    PageControl1->addTab(cfgPage, QStringLiteral("配置"));

    // 打印
    auto* prnPage = new QWidget;
    auto* printer = new QGroupBox(QStringLiteral("打印机设置"), prnPage);
    auto* printerF = new QFormLayout(printer);
    CBB_PrinterType = list(printer, "CBB_PrinterType", true);
    CBB_Port = list(printer, "CBB_Port", true);
    CBB_PrintType = list(printer, "CBB_PrintType", false);
    printerF->addRow(QStringLiteral("打印机型号"), CBB_PrinterType);
    printerF->addRow(QStringLiteral("打印机连接端口"), CBB_Port);
    printerF->addRow(QStringLiteral("打印类型"), CBB_PrintType);
    auto* page = new QGroupBox(QStringLiteral("页面设置"), prnPage);
    auto* pageF = new QFormLayout(page);
    Edt_Left = named(new QLineEdit(page), "Edt_Left");
    Edt_FontSize = named(new QLineEdit(page), "Edt_FontSize");
    Edt_RowHeight = named(new QLineEdit(page), "Edt_RowHeight");
    Edt_PageHeight = named(new QLineEdit(page), "Edt_PageHeight");
    Edt_PageWidth = named(new QLineEdit(page), "Edt_PageWidth");
    pageF->addRow(QStringLiteral("左边距"), Edt_Left);
    pageF->addRow(QStringLiteral("字体大小"), Edt_FontSize);
    pageF->addRow(QStringLiteral("行距"), Edt_RowHeight);
    pageF->addRow(QStringLiteral("页面高度"), Edt_PageHeight);
    pageF->addRow(QStringLiteral("页面宽度"), Edt_PageWidth);
    auto* memo = new QGroupBox(QStringLiteral("备注内容"), prnPage);
    auto* memoF = new QFormLayout(memo);
    Edt_memo1 = named(new QLineEdit(memo), "Edt_memo1");
    Edt_memo2 = named(new QLineEdit(memo), "Edt_memo2");
    Edt_memo3 = named(new QLineEdit(memo), "Edt_memo3");
    memoF->addRow(QStringLiteral("备注一"), Edt_memo1);
    memoF->addRow(QStringLiteral("备注二"), Edt_memo2);
    memoF->addRow(QStringLiteral("备注三"), Edt_memo3);
    auto* prnL = new QVBoxLayout(prnPage);
    prnL->addWidget(printer);
    prnL->addWidget(page);
    prnL->addWidget(memo);
    PageControl1->addTab(prnPage, QStringLiteral(" 打印 "));

    // 其它
    auto* etcPage = new QWidget;
    auto* display = new QGroupBox(QStringLiteral("顾客显示屏设置"), etcPage);
    auto* displayF = new QFormLayout(display);
    CB_Display = named(new QCheckBox(QStringLiteral("启用顾客显示屏"), display), "CB_Display");
    // Disabled because it only reads out whether the chosen display port means a display;
    // showDisplayUsed keeps it current, and it is never saved.
    CB_Display->setEnabled(false);
    CBB_Com = list(display, "CBB_Com", false);
    CBB_Rate = list(display, "CBB_Rate", true);
    displayF->addRow(CB_Display);
    displayF->addRow(QStringLiteral("串    口"), CBB_Com);
    displayF->addRow(QStringLiteral("波 特 率"), CBB_Rate);
    auto* location = new QGroupBox(QStringLiteral("用户属地"), etcPage);
    auto* locationF = new QFormLayout(location);
    auto* hint = new QLabel(QStringLiteral("在下面输入用户属地信息，如：Pendrow的用户在此输入Pendrow"), location);
    hint->setWordWrap(true);
    Edt_UserLocation = named(new QLineEdit(location), "Edt_UserLocation");
    locationF->addRow(hint);
    locationF->addRow(QStringLiteral("属地"), Edt_UserLocation);
    auto* kind = new QGroupBox(QStringLiteral("软件版本类型"), etcPage);
    auto* kindL = new QHBoxLayout(kind);
    RB_One = named(new QRadioButton(QStringLiteral("单店版"), kind), "RB_One");
    RB_ChainClient = named(new QRadioButton(QStringLiteral("连锁门店"), kind), "RB_ChainClient");
    CB_Client = named(new QCheckBox(QStringLiteral("客户端"), kind), "CB_Client");
    // Disabled and never saved: it only shows the stored client flag.
    CB_Client->setEnabled(false);
    kindL->addWidget(RB_One);
    kindL->addWidget(RB_ChainClient);
    kindL->addWidget(CB_Client);
    auto* etcL = new QVBoxLayout(etcPage);
    etcL->addWidget(display);
    etcL->addWidget(location);
    etcL->addWidget(kind);
    etcL->addStretch();
    PageControl1->addTab(etcPage, QStringLiteral("其它"));

    BtnOK = named(new QPushButton(QStringLiteral("确定"), this), "BtnOK");
    BtnApply = named(new QPushButton(QStringLiteral("应用"), this), "BtnApply");
    BtnCancel = named(new QPushButton(QStringLiteral("取消"), this), "BtnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnApply);
    buttons->addWidget(BtnCancel);

    auto* top = new QVBoxLayout(this);
    top->addWidget(PageControl1);
    top->addLayout(buttons);
    // SetFixedSize sizes the dialog to the layout's size hint, so its size follows the tabs'
    // contents rather than the user.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // Every change of the display port refreshes CB_Display, including the changes FormShow makes
    // while filling the list.
    connect(CBB_Com, &QComboBox::currentIndexChanged, this, &TFrm_SysSet::showDisplayUsed);
    connect(BtnOK, &QPushButton::clicked, this, &TFrm_SysSet::BtnOKClick);
    connect(BtnApply, &QPushButton::clicked, this, &TFrm_SysSet::BtnApplyClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_SysSet::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a show requested by the program reloads the fields; a spontaneous show, such as the
    // window system restoring the dialog, keeps unsaved edits.
    if (!e->spontaneous())
        FormShow();
}

void TFrm_SysSet::FormShow()
{
    // A fresh Settings reads the file as it stands at this show.
    const Settings ini;
    using L = Settings::Layout;

    // The lists are refilled before any stored value is selected, because selectStored checks the
    // index against count().
    CBB_PrinterType->clear();
    CBB_PrinterType->addItems({QStringLiteral("Pos58"), QStringLiteral("其他")});
    CBB_Port->clear();
    CBB_Port->addItems({QStringLiteral("LPT1"), QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                        QStringLiteral("COM4")});
    CBB_PrintType->clear();
    CBB_PrintType->addItems({QStringLiteral("小票打印"), QStringLiteral("双联打印")});
    CBB_Com->clear();
    CBB_Com->addItems({QStringLiteral("无"), QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                       QStringLiteral("COM4")});
    CBB_Rate->clear();
    CBB_Rate->addItems({QStringLiteral("2400"), QStringLiteral("9600")});

    (ini.sqlServer() ? RB_SQL : RB_Access)->setChecked(true);
    Edt_ServerName->setText(ini.serverName());
    Edt_DatabaseName->setText(ini.databaseName());
    Edt_UserName->setText(ini.userName());
    Edt_Password->setText(ini.password());

    CB_SaleOper->setChecked(ini.uniteSalerOper());
    CB_JumptoPrice->setChecked(ini.jumpToPrice());
    CB_Modiprice->setChecked(ini.modifySalePrice());
    CB_PrintChecked->setChecked(ini.printIsChecked());
    // These two keys are stored as text, and only exactly "1" ticks the box.
    CB_HyPrice->setChecked(ini.hyPrice() == QLatin1String("1"));
    CB_Cabinet->setChecked(ini.cabinetSplit());
    CB_ModiStockInfo->setChecked(ini.modifyStockInfo());
    CB_MustSupplyer->setChecked(ini.mustEnterSupplyer() == QLatin1String("1"));
    cb_ChargeMode->setChecked(ini.chargeMode());
    cb_Alarm->setChecked(ini.alarm());

    // Both lists are editable, so a stored text with no item still appears as the edit text and is
    // saved back unchanged through currentText.
    CBB_PrinterType->setCurrentText(ini.printerType());
    CBB_Port->setCurrentText(ini.pos58Connection());
    // "InVoice" and the delivery-note value have no item: nothing selected keeps them.
    selectStored(CBB_PrintType, ini.receiptMode());
    Edt_Left->setText(ini.receiptLayoutText(L::Left));
    Edt_FontSize->setText(ini.receiptLayoutText(L::FontSize));
    Edt_RowHeight->setText(ini.receiptLayoutText(L::Size));
    Edt_PageHeight->setText(ini.receiptLayoutText(L::PageHeight));
    Edt_PageWidth->setText(ini.receiptLayoutText(L::PageWidth));
    Edt_memo1->setText(ini.storeMemo());
    Edt_memo2->setText(ini.storeMemo1());
    Edt_memo3->setText(ini.storeMemo2());

    // The port start-up opens, as an index: none or an empty value is 0, "无". "null" and a
    // device path have no item and stay unless a port is chosen.
    m_storedCom = ini.displayCom();
    // For example, "" or "  " becomes "0" and selects 无, and "3" selects COM3; "null" leaves
    // nothing selected while m_storedCom keeps it.
    selectStored(CBB_Com, m_storedCom.trimmed().isEmpty() ? QStringLiteral("0") : m_storedCom);
    // Called directly so CB_Display matches the selection and m_storedCom even when
    // setCurrentIndex changes nothing and emits no signal.
    showDisplayUsed();
    // The rate list is editable, so a stored rate other than 2400 or 9600 shows as typed text.
    CBB_Rate->setCurrentText(QString::number(ini.displayRate()));
    Edt_UserLocation->setText(ini.userLocation());
    (ini.chainClient() ? RB_ChainClient : RB_One)->setChecked(true);
    CB_Client->setChecked(ini.isClient());

    // Reopens on the database tab at every show.
    PageControl1->setCurrentIndex(0);
}

bool TFrm_SysSet::SaveSettings()
{
    // Every field is checked before a key is written, so a wrong one leaves the file as it was.
    QWidget* wrong = nullptr;
    // Parsed before the checks, so the same value is both tested and, at the end, written.
    const std::optional<int> rate = ParseInt(CBB_Rate->currentText());
    // The layout fields are checked in this order and the first bad one wins; the rate is checked
    // only when all five pass.
    for (QLineEdit* e : {Edt_Left, Edt_FontSize, Edt_RowHeight, Edt_PageHeight, Edt_PageWidth})
        if (!wrong && !layoutOk(e))
            wrong = e;
    if (!wrong && !rate)
        wrong = CBB_Rate;
    if (wrong) {
        Msg::error(QString::fromUtf8(BadInputText));
        // Brings the tab holding the bad field to the front and focuses it; nothing has been
        // written yet.
        showField(wrong);
        return false;
    }
    // The port clash question comes after the field checks, and a cancelled answer also returns
    // before any key is written.
    if (!portsAccepted())
        return false;

    // Read afresh: keys and comments this dialog does not edit stay as they are in the file.
    Settings ini;
    using L = Settings::Layout;
    ini.setSqlServer(RB_SQL->isChecked());
    ini.setServerName(Edt_ServerName->text());
    ini.setDatabaseName(Edt_DatabaseName->text());
    ini.setUserName(Edt_UserName->text());
    ini.setPassword(Edt_Password->text());
    ini.setPrinterType(CBB_PrinterType->currentText());
    ini.setPos58Connection(CBB_Port->currentText());
    // With nothing selected the stored receipt mode is not overwritten, which keeps the values the
    // list has no item for.
    if (CBB_PrintType->currentIndex() >= 0)
        ini.setReceiptMode(QString::number(CBB_PrintType->currentIndex()));
    // Layout values are saved trimmed, so " 12 " is stored as "12" and a blank field as an empty
    // value.
    ini.setReceiptLayoutText(L::Left, Edt_Left->text().trimmed());
    ini.setReceiptLayoutText(L::Size, Edt_RowHeight->text().trimmed());
    ini.setReceiptLayoutText(L::PageHeight, Edt_PageHeight->text().trimmed());
    ini.setReceiptLayoutText(L::PageWidth, Edt_PageWidth->text().trimmed());
    ini.setReceiptLayoutText(L::FontSize, Edt_FontSize->text().trimmed());
    ini.setStoreMemo(Edt_memo1->text());
    ini.setStoreMemo1(Edt_memo2->text());
    ini.setStoreMemo2(Edt_memo3->text());
    ini.setUniteSalerOper(CB_SaleOper->isChecked());
    ini.setJumpToPrice(CB_JumptoPrice->isChecked());
    ini.setModifySalePrice(CB_Modiprice->isChecked());
    ini.setPrintIsChecked(CB_PrintChecked->isChecked());
    ini.setHyPrice(CB_HyPrice->isChecked());
    ini.setCabinetSplit(CB_Cabinet->isChecked());
    ini.setModifyStockInfo(CB_ModiStockInfo->isChecked());
    ini.setMustEnterSupplyer(CB_MustSupplyer->isChecked());
    ini.setChargeMode(cb_ChargeMode->isChecked());
    ini.setAlarm(cb_Alarm->isChecked());
    // Same rule as the receipt mode: the value in m_storedCom stays in the file while no port is
    // selected.
    if (CBB_Com->currentIndex() >= 0)
        ini.setDisplayCom(QString::number(CBB_Com->currentIndex()));
    // rate holds a value here, because an empty one sent the method back at the validation step.
    ini.setDisplayRate(*rate);
    ini.setUserLocation(Edt_UserLocation->text());
    ini.setChainClient(RB_ChainClient->isChecked());
    // A failed save is reported with the file's path and counts as not saved, so OK keeps the
    // dialog open.
    if (!ini.save()) {
        Msg::error(QStringLiteral("系统设置未能保存，请检查文件 %1 能否写入！").arg(ini.path()));
        return false;
    }
    return true;
}

QString TFrm_SysSet::displayCom() const
{
    // Index 2, for example, gives "2"; with no selection, the value read at show time is returned
    // unchanged.
    return CBB_Com->currentIndex() >= 0 ? QString::number(CBB_Com->currentIndex()) : m_storedCom;
}

// Recomputes from displayCom, so a stored value with no list item still decides the box until a
// port is picked.
void TFrm_SysSet::showDisplayUsed()
{
    // The rule start-up and the till follow: "null", "无" (0) and no port mean no display.
    CB_Display->setChecked(!DisplayDevicePath(displayCom()).isEmpty());
}

void TFrm_SysSet::showField(QWidget* w)
{
    // Every tab is tested and the one containing w becomes current; w itself is then focused.
    for (int p = 0; p < PageControl1->count(); ++p)
        if (PageControl1->widget(p)->isAncestorOf(w))
            PageControl1->setCurrentIndex(p);
    w->setFocus();
}

// Only the printer type text "Pos58" is compared, by exact match; any other or typed type returns
// true without a check.
bool TFrm_SysSet::portsAccepted()
{
    // Only the raw receipt printer writes to a port; any other type prints through the system.
    if (CBB_PrinterType->currentText() != QLatin1String("Pos58"))
        return true;
    const QString display = DisplayDevicePath(displayCom());
    const QString printer = RawPortPath(CBB_Port->currentText().trimmed());
    // There is no clash when no display is set or the two resolve to different paths; only
    // identical paths reach the question.
    if (display.isEmpty() || display != printer)
        return true;
    // Cancel is the default button, so pressing Enter refuses the save.
    if (Msg::show(Msg::Kind::Warning,
                  QStringLiteral("顾客显示屏和小票打印机设在同一个端口（%1），两者不能同时使用。仍要保存吗？").arg(CBB_Port->currentText().trimmed()),
                  QStringLiteral("提示"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok)
        return true;
    // After a refusal, the display port list is shown so that another port can be chosen.
    showField(CBB_Com);
    return false;
}

void TFrm_SysSet::BtnApplyClick()
{
    // The result is not used: on failure the message has already appeared, and either way the
    // dialog stays open.
    SaveSettings();
}

void TFrm_SysSet::BtnOKClick()
{
    if (!SaveSettings())
        return;
    // Shown only after a successful save; the dialog then closes with accept.
    Msg::info(QStringLiteral("系统设置已经更改，在下一次运行本程序的时候，设置才会生效."), QStringLiteral("系统设置"));
    accept();
}

TFrm_SysSet* Frm_SysSet()
{
    // Created without a parent on first use; QPointer turns null if the dialog is deleted, so a
    // later call builds a new one.
    static QPointer<TFrm_SysSet> instance;
    if (!instance)
        instance = new TFrm_SysSet;
    return instance;
}
