/*
 * Runs a modal two-tab dialog for the store identity and the first-use clears. Each time the
 * dialog is shown it returns to the first tab and reads the name, phone and address rows through
 * LoadStoreIdentity. OK writes them back with SaveStoreIdentity and, only on success, copies them
 * into the program-wide store variables and the main window title before closing. The second tab
 * asks for confirmation, then calls ClearBusinessData or ClearDrugDictionary and turns the outcome
 * into an information, warning or failure message. All database work happens in those functions,
 * and the dialog keeps no state beyond its widgets.
 */
#include "SysInitial.h"

#include "SysInitialData.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/shell/MainWindow.h"
#include "Notice.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmSysInitial::TfrmSysInitial(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSysInitial"));
    setWindowTitle(QStringLiteral("系统初始化"));
    setModal(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto* page1 = new QWidget;
    auto* group1 = new QGroupBox(QStringLiteral("药店基本信息"), page1);
    auto* form = new QFormLayout(group1);
    Edt_StoreName = new QLineEdit(group1);
    Edt_Phone = new QLineEdit(group1);
    Edt_Addr = new QLineEdit(group1);
    form->addRow(QStringLiteral("药店名称："), Edt_StoreName);
    form->addRow(QStringLiteral("电    话："), Edt_Phone);
    form->addRow(QStringLiteral("地    址："), Edt_Addr);
    form->addRow(new QLabel(QStringLiteral("第一次使用时请输入药店名称。"), group1));
    BtnOK = new QPushButton(QStringLiteral("确定"), page1);
    BtnCancel = new QPushButton(QStringLiteral("取消"), page1);
    auto* v1 = new QVBoxLayout(page1);
    v1->addWidget(group1);
    auto* b1 = new QHBoxLayout;
    b1->addStretch();
    b1->addWidget(BtnOK);
    b1->addWidget(BtnCancel);
    v1->addLayout(b1);
    PageControl1->addTab(page1, QStringLiteral("药店信息"));

    auto* page2 = new QWidget;
    auto* group2 = new QGroupBox(QStringLiteral("清除数据："), page2);
    auto* v2g = new QVBoxLayout(group2);
    v2g->addWidget(new QLabel(QStringLiteral("警告："), group2));
    v2g->addWidget(new QLabel(QStringLiteral("系统初始化是第一次使用本系统时对数据库\n"
                                             "中的临时或非正式数据进行清除的处理操作。\n"
                                             "是一种永久性的删除处理，清除后的数据不\n"
                                             "能进行恢复，所以进行此操作的过程一定要\n"
                                             "小心谨慎而为。"),
                              group2));
    BtnClearBusiness = new QPushButton(QStringLiteral("清除业务数据"), page2);
    BtnClearDrug = new QPushButton(QStringLiteral("清除药品字典"), page2);
    BtnCancel2 = new QPushButton(QStringLiteral("取消"), page2);
    auto* v2 = new QVBoxLayout(page2);
    v2->addWidget(group2);
    auto* b2 = new QHBoxLayout;
    b2->addWidget(BtnClearBusiness);
    b2->addWidget(BtnClearDrug);
    b2->addStretch();
    b2->addWidget(BtnCancel2);
    v2->addLayout(b2);
    PageControl1->addTab(page2, QStringLiteral("数据初始化"));

    auto* top = new QVBoxLayout(this);
    top->addWidget(PageControl1);

    connect(BtnOK, &QPushButton::clicked, this, &TfrmSysInitial::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnClearBusiness, &QPushButton::clicked, this, &TfrmSysInitial::BtnClearBusinessClick);
    connect(BtnClearDrug, &QPushButton::clicked, this, &TfrmSysInitial::BtnClearDrugClick);
    connect(BtnCancel2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSysInitial::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Reset on every show, so the dialog opens on the identity tab even if it was closed on the
    // clearing tab.
    PageControl1->setCurrentIndex(0);
    const std::optional<StoreIdentity> id = LoadStoreIdentity(DM().db());
    // On a failed read the fields keep whatever text they held before, which is empty on the first
    // show, and the dialog stays open.
    if (!id) {
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    }
    Edt_StoreName->setText(id->name);
    Edt_Phone->setText(id->tel);
    Edt_Addr->setText(id->address);
}

void TfrmSysInitial::BtnOKClick()
{
    const StoreIdentity id{Edt_StoreName->text(), Edt_Phone->text(), Edt_Addr->text()};
    QString err;
    if (!SaveStoreIdentity(DM().db(), id, &err)) {
        // Nothing was written: the dialog stays open so that the typing is not lost.
        qWarning("store identity not saved: %s", qPrintable(err));
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    }
    // These globals change only after the rows are committed, so a failed save leaves the running
    // program's identity as it was.
    CurStoreName = id.name;
    CurStoreTel = id.tel;
    CurStoreAddress = id.address;
    // ReportStoreName follows the new name only while the showStoreName setting is on; otherwise
    // it keeps its earlier value.
    if (Settings().showStoreName())
        ReportStoreName = id.name;
    // The title is a fixed prefix followed by the name, with a client suffix added in client mode;
    // the main window takes it at once.
    MainTitle = QStringLiteral("Kelvaro_") + id.name;
    if (IsClientMode)
        MainTitle += QStringLiteral("_客户端");
    frmMain()->setWindowTitle(MainTitle);
    accept();
}

void TfrmSysInitial::BtnClearBusinessClick()
{
    if (!Msg::askOkCancel(QStringLiteral("执行清除操作之后所有的业务信息将被删除!")))
        return;
    QString err;
    // Anything but Done counts as failure here; by ClearOutcome's declaration InUse belongs to the
    // dictionary clear only, and Failed means nothing was changed.
    if (ClearBusinessData(DM().db(), &err) != ClearOutcome::Done) {
        qWarning("business data not cleared: %s", qPrintable(err));
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    }
    Msg::info(QStringLiteral("业务信息清除完成！"));
}

void TfrmSysInitial::BtnClearDrugClick()
{
    if (!Msg::askOkCancel(QStringLiteral("执行清除操作之后所有的药品字典信息将被删除!")))
        return;
    QString err;
    switch (ClearDrugDictionary(DM().db(), &err)) {
    case ClearOutcome::Done:
        Msg::info(QStringLiteral("药品字典清除完成！"));
        break;
    // The dictionary clear refuses while business rows still name drugs, so the user is sent to
    // clear business data first; nothing is deleted in this case.
    case ClearOutcome::InUse:
        Msg::warning(QStringLiteral("还有业务数据引用药品字典,请先清除业务数据!"));
        break;
    case ClearOutcome::Failed:
        qWarning("drug dictionary not cleared: %s", qPrintable(err));
        Notice::failed(QString::fromUtf8(DbErrorText));
        break;
    }
}

TfrmSysInitial* frmSysInitial()
{
    // QPointer becomes null once the dialog is deleted, so the next call builds a new one; the
    // dialog is created without a parent.
    static QPointer<TfrmSysInitial> instance;
    if (!instance)
        instance = new TfrmSysInitial;
    return instance;
}
