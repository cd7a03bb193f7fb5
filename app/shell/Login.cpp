/*
 * Runs login, logout and the two password dialogs, and reaches the main window only through
 * MenuHost::current(), so each window update is skipped when there is no window. A login first
 * checks the two built-in numbers against hashed settings and otherwise the operators table. On
 * success it fills CurrentOperator, passes the number to DM(), applies the menu rights and calls
 * the named hooks. The file-level flag g_builtInLogin records which kind of login took place and
 * gates the inspector password change. g_yjj lets Logout close that dialog. Each dialog is one
 * lazily created instance whose parent is the host widget.
 */
#include "Login.h"

#include "Config.h"
#include "DataModule.h"
#include "FileUtil.h"
#include "MenuHost.h"
#include "MenuTable.h"
#include "Msg.h"
#include "Operators.h"
#include "Settings.h"
#include "ScreenRegistry.h"
#include "Notice.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// The built-in accounts log in as this number.
const QString BuiltInNumber = QStringLiteral("yjj");
// True while one of the built-in accounts is logged in (it may change the inspector password).
bool g_builtInLogin = false;
// The inspector password dialog, while it exists (logout closes it).
QPointer<Tfrm_YJJ> g_yjj;

// The main window as login sees it; nullptr when there is none.
MenuHost* host()
{
    // Every helper below goes through this, so with no window the menu and status updates are
    // skipped rather than reaching a null pointer.
    return MenuHost::current();
}

// Parent for the single dialogs; with no host they are created as top-level windows.
QWidget* hostWidget()
{
    return host() ? host()->hostWidget() : nullptr;
}

// Sets both states in one call and does nothing without a host.
void setItemShown(const QString& name, bool visible, bool enabled)
{
    if (MenuHost* h = host()) {
        h->setItemVisible(name, visible);
        h->setItemEnabled(name, enabled);
    }
}

void setStatusText(const QString& text)
{
    if (MenuHost* h = host())
        h->SetOperatorStatusText(text);
}

// The masked input used by all three dialogs.
QLineEdit* passwordEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// With auto-default off, a focused button does not become the default on Enter; only the button
// given setDefault(true) answers Enter.
QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The fields above a right-aligned row of the two buttons, in a dialog of fixed size.
void layOutFixed(QDialog* dlg, QLayout* fields, QPushButton* ok, QPushButton* cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* lay = new QVBoxLayout(dlg);
    lay->addLayout(fields);
    lay->addLayout(buttons);
    // SetFixedSize makes the dialog take exactly its layout's size hint, so the user cannot resize
    // it.
    lay->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace

// ---- Login dialog ----------------------------------------------------------

TfrmLogin::TfrmLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("登录。。。"));
    Edt_OperID = new QLineEdit(this);
    Edt_OperID->setObjectName(QStringLiteral("Edt_OperID"));
    Edt_Pwd = passwordEdit(this);
    Edt_Pwd->setObjectName(QStringLiteral("Edt_Pwd"));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    // Display only: Edt_OperIDChange fills it.
    edtName->setEnabled(false);
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("确定"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("取消"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("员工号："), Edt_OperID);
    form->addRow(QStringLiteral("密  码："), Edt_Pwd);
    form->addRow(QStringLiteral("姓  名："), edtName);
    layOutFixed(this, form, BitBtn1, BitBtn2);
    // The form's field column takes its width from the widest field, so the other rows follow this
    // minimum.
    Edt_OperID->setMinimumWidth(180);

    // Every keystroke in the number runs a database lookup.
    connect(Edt_OperID, &QLineEdit::textChanged, this, &TfrmLogin::Edt_OperIDChange);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmLogin::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The filter sees Enter before the default button, which would otherwise confirm at once.
    Edt_OperID->installEventFilter(this);
}

// The one instance is reused for every login, so each show starts with empty fields.
void TfrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Clearing the number emits textChanged, so one lookup runs with an empty number. Its empty
    // result leaves edtName alone; the next line clears it.
    Edt_OperID->clear();
    Edt_Pwd->clear();
    edtName->clear();
    Edt_OperID->setFocus();
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the number field moves on to the password instead of confirming.
    if (watched == Edt_OperID && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edt_Pwd->setFocus();
            // Returning true swallows the key, so BitBtn1 does not fire.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::Edt_OperIDChange()
{
    bool failed = false;
    // failed reports a database error; an unknown number gives an empty name without failing.
    const QString name = ActiveOperatorName(DM().db(), Edt_OperID->text(), &failed);
    if (failed) {
        Notice::failed();
        return;
    }
    // Only a found name is written, so a stale name can stay. Example: after "12" matches, typing
    // "123" that matches nothing leaves the name of "12" shown.
    if (!name.isEmpty())
        edtName->setText(name);
}

void TfrmLogin::BitBtn1Click()
{
    // N14 is hidden at every attempt; only a built-in login shows it again.
    if (MenuHost* h = host())
        h->setItemVisible(QStringLiteral("N14"), false);
    const QString number = Edt_OperID->text();
    const QString password = Edt_Pwd->text();
    const QSqlDatabase db = DM().db();

    // The built-in accounts: the administrator's password and the inspector's are settings.
    // The hash takes a fraction of a second by design: the windows go on answering meanwhile.
    bool failed = false;
    bool builtIn = false;
    // Both built-in numbers log in as BuiltInNumber with full rights; they differ only in which
    // setting holds the password hash. Any other number leaves builtIn false and goes on to the
    // operators table.
    if (number == QLatin1String("administrator"))
        builtIn = VerifySettingPassword(db, QStringLiteral("AdminPwd"), password, &failed, VerifyPasswordAnswering);
    else if (number == BuiltInNumber)
        builtIn = VerifySettingPassword(db, QStringLiteral("Vostrel"), password, &failed, VerifyPasswordAnswering);
    // A database failure here ends the attempt without trying the operators table.
    if (failed) {
        Notice::failed();
        return;
    }
    // A built-in login skips the SaleTemp cleanup and the alarm hook that a table login runs.
    if (builtIn) {
        TUserInfo u;
        u.Oper_ID = BuiltInNumber;
        u.OperName = QStringLiteral("管理员");
        u.OperLevel = true;
        u.A.fill(true);
        CurrentOperator = u;
        DM().setOperatorNumber(u.Oper_ID);
        g_builtInLogin = true;
        setItemShown(QStringLiteral("N14"), true, true);
        ApplyOperatorRights(u);
        // accept() closes the login before the status text and the hook, so the hook's work runs
        // with the dialog gone.
        accept();
        setStatusText(QStringLiteral("系统管理员:") + u.OperName);
        ScreenRegistry::instance().callHook(QStringLiteral("ClearExhaustedStock"));
        return;
    }

    TUserInfo u;
    // The operator row is read only after the password matched. A row that ReadActiveOperator
    // rejects gets the same message as a wrong password.
    bool ok = VerifyOperatorPassword(db, number, password, &failed, VerifyPasswordAnswering);
    if (ok && !failed)
        ok = ReadActiveOperator(db, number, u, &failed);
    // Failure is tested before ok, so a database error is reported as such and not as a wrong
    // password.
    if (failed) {
        Notice::failed();
        return;
    }
    if (!ok) {
        Msg::error(QStringLiteral("用户名或密码错误！"));
        return;
    }
    CurrentOperator = u;
    DM().setOperatorNumber(u.Oper_ID);
    // A table login never keeps the inspector right, whatever logged in before.
    g_builtInLogin = false;
    ApplyOperatorRights(u);
    accept();
    // OperLevel chooses the status prefix.
    setStatusText((u.OperLevel ? QStringLiteral("系统管理员:") : QStringLiteral("普通操作员:")) + u.OperName);

    // Open sale lines left from an earlier run of this operator are dropped.
    Sql::Error err;
    // If the delete fails, the return skips both hooks, although the operator is already logged in
    // and the dialog closed.
    if (!Sql::exec(db, QStringLiteral("delete from SaleTemp where Oper_ID=:Oper_ID"), {{QStringLiteral(":Oper_ID"), u.Oper_ID}}, &err)) {
        Notice::failed(err);
        return;
    }
    ScreenRegistry::instance().callHook(QStringLiteral("ClearExhaustedStock"));
    // The alarm hook runs only for table operators, and only while the setting is on.
    if (Settings().alarm())
        ScreenRegistry::instance().callHook(QStringLiteral("ShowAlarm"));
}

TfrmLogin* frmLogin()
{
    // The QPointer becomes null when the dialog is deleted, for example together with its parent,
    // so the next call builds a new one.
    static QPointer<TfrmLogin> dlg;
    if (!dlg)
        dlg = new TfrmLogin(hostWidget());
    return dlg;
}

// ---- Rights ----------------------------------------------------------------

void ApplyOperatorRights(const TUserInfo& user)
{
    // Without a host no menu changes; CurrentOperator is still set by the caller.
    if (MenuHost* h = host())
        Menu::applyRights(*h, user);
}

// ---- Logout ----------------------------------------------------------------

void ClearCurrentOperator()
{
    CurrentOperator.clear();
    g_builtInLogin = false;
}

void AutoBackupDatabase()
{
    // The copy is of the local database file; a server or client database is not ours to copy.
    if (IsSQLServer || IsClientMode)
        return;
    // The copy runs only when OperInfo holds exactly one row for the current number. A failed
    // query or a number missing from the table skips it.
    const auto oper = Sql::rows(DM().db(), QStringLiteral("select Oper_ID from OperInfo where Oper_ID=:Oper_ID"),
                                {{QStringLiteral(":Oper_ID"), CurrentOperator.Oper_ID}});
    if (!oper || oper->size() != 1)
        return;
    QString error;
    // A failed copy is only logged; the logout goes on.
    if (!FileUtil::CopyLiveDatabase(WorkPath(QStringLiteral("DB/DrugDB.db")), WorkPath(QStringLiteral("DB/AutoSaveDB.db")), &error))
        qWarning("automatic database copy failed: %s", qPrintable(error));
}

bool Logout()
{
    // With nobody logged in, the sale check and the copy are skipped, but the rest still runs, so
    // the logged-out menus are always applied.
    if (!CurrentOperator.Oper_ID.isEmpty()) {
        Sql::Error err;
        const auto lines = Sql::scalar(DM().db(), QStringLiteral("select count(*) from SaleTemp where Oper_ID=:Oper_ID"),
                                       {{QStringLiteral(":Oper_ID"), CurrentOperator.Oper_ID}}, &err);
        // A failed count is reported and then treated as no open lines, so the logout goes on.
        if (!lines)
            Notice::failed(err);
        const bool open = lines && lines->toInt() > 0;
        if (open) {
            Msg::error(QStringLiteral("请先收费或退药！"));
            return false;
        }
        // The copy comes before ClearCurrentOperator because it looks up CurrentOperator.Oper_ID.
        AutoBackupDatabase();
    }
    MenuHost* h = host();
    if (h)
        h->CloseEmbeddedForms();
    // Windows of other folders that must not outlive the operator (the approvals).
    ScreenRegistry::instance().callHook(QStringLiteral("CloseMasterDataWindows"));
    ClearCurrentOperator();
    if (h) {
        // applyLoggedOut runs first, and the N14 setting after it then decides that item's enabled
        // state.
        Menu::applyLoggedOut(*h);
        // N14 stays visible until the next login attempt, but does nothing without a built-in login.
        h->setItemEnabled(QStringLiteral("N14"), false);
    }
    // Closing hides the dialog; g_yjj keeps it for the next frm_YJJ call.
    if (g_yjj)
        g_yjj->close();
    // An empty text blanks the operator panel.
    setStatusText(QString());
    return true;
}

// ---- Own password ----------------------------------------------------------

Tfrm_MdPwd::Tfrm_MdPwd(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frm_MdPwd"));
    setWindowTitle(QStringLiteral("修改密码"));
    Edit1 = passwordEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = passwordEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3 = passwordEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("确定"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("取消"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("请输入旧密码："), Edit1);
    form->addRow(QStringLiteral("请输入新密码："), Edit2);
    form->addRow(QStringLiteral("请确认新密码："), Edit3);
    layOutFixed(this, form, BitBtn1, BitBtn2);
    Edit1->setMinimumWidth(180);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_MdPwd::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm_MdPwd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The one instance is reused, so typed passwords never stay from an earlier show.
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    Edit1->setFocus();
}

void Tfrm_MdPwd::BitBtn1Click()
{
    // All three values are trimmed, so surrounding spaces never become part of a password: "  abc
    // " is checked or stored as "abc".
    const QString oldPwd = Edit1->text().trimmed();
    const QString newPwd = Edit2->text().trimmed();
    const QString confirm = Edit3->text().trimmed();
    const QSqlDatabase db = DM().db();
    bool failed = false;
    // The old password is checked against the stored hash: no password is kept in memory.
    if (!VerifyOperatorPassword(db, CurrentOperator.Oper_ID, oldPwd, &failed)) {
        if (failed) {
            Notice::failed();
            return;
        }
        Msg::show(Msg::Kind::Error, QStringLiteral("密码输入错误!"), QStringLiteral("提示"), QMessageBox::Ok);
        Edit1->clear();
        Edit1->setFocus();
        return;
    }
    // Checks run in order old, match, empty. Two empty new fields pass the match test and are
    // rejected by the next one.
    if (newPwd != confirm) {
        Msg::show(Msg::Kind::Error, QStringLiteral("新密码重复错误!"), QStringLiteral("提示"), QMessageBox::Ok);
        Edit3->clear();
        Edit3->setFocus();
        return;
    }
    if (newPwd.isEmpty()) {
        Msg::show(Msg::Kind::Error, QStringLiteral("新密码不能为空!"), QStringLiteral("提示"), QMessageBox::Ok);
        Edit2->clear();
        Edit2->setFocus();
        return;
    }
    // A false result gives only the generic message; a database failure is not told apart here.
    if (SetOperatorPassword(db, CurrentOperator.Oper_ID, newPwd)) {
        Msg::info(QStringLiteral("密码修改成功"), QStringLiteral("恭喜"));
        accept();
    } else {
        Msg::error(QStringLiteral("密码修改错误!"));
    }
}

Tfrm_MdPwd* frm_MdPwd()
{
    // Same lazy single instance as frmLogin.
    static QPointer<Tfrm_MdPwd> dlg;
    if (!dlg)
        dlg = new Tfrm_MdPwd(hostWidget());
    return dlg;
}

// ---- Inspector password ----------------------------------------------------

Tfrm_YJJ::Tfrm_YJJ(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frm_YJJ"));
    setWindowTitle(QStringLiteral("药监局密码修改"));
    Edit1 = passwordEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = passwordEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("确定"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("退出"), this);
    auto* group = new QGroupBox(QStringLiteral("修改密码"), this);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("请输入新密码"), Edit1);
    form->addRow(QStringLiteral("请确认新密码"), Edit2);
    auto* body = new QVBoxLayout;
    body->addWidget(group);
    layOutFixed(this, body, BitBtn1, BitBtn2);
    Edit1->setMinimumWidth(160);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_YJJ::BitBtn1Click);
    // Closing hides the dialog, so g_yjj keeps the same instance for the next show.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::close);
}

void Tfrm_YJJ::BitBtn1Click()
{
    // Unlike Tfrm_MdPwd, the texts are not trimmed, so spaces are part of the password.
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty()) {
        Msg::info(QStringLiteral("密码不能为空"));
        return;
    }
    if (Edit1->text() != Edit2->text()) {
        Msg::info(QStringLiteral("两次密码不一样！"));
        return;
    }
    // Only a built-in login may change it; a missing settings row changes nothing.
    if (g_builtInLogin && SetSettingPassword(DM().db(), QStringLiteral("Vostrel"), Edit1->text()))
        Msg::info(QStringLiteral("密码修改成功！"));
    else
        Msg::error(QStringLiteral("密码修改失败"));
}

Tfrm_YJJ* frm_YJJ()
{
    // The pointer is shared with Logout, which closes this instance.
    if (!g_yjj)
        g_yjj = new Tfrm_YJJ(hostWidget());
    return g_yjj;
}
