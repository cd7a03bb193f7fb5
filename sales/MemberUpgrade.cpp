/*
 * Shows and runs the member upgrade dialog. The constructor lays out four rows of from/to fields;
 * FormShow fills seven of them from Settings on each programmatic show; btn_UpdateClick checks
 * them with CheckMemberRanges, stores them in Settings, runs UpgradeMembers and records the
 * upgrade time only after that succeeds. An EnterChain moves focus through the fields with Enter,
 * copies each level's to-value into the next level's from-field, and ends at the upgrade button.
 * frm_hyUpdate hands out one shared instance.
 */
#include "sales/MemberUpgrade.h"

#include "sales/MemberUpgradeData.h"

#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/EnterChain.h"
#include "app/ui/Named.h"
#include "Notice.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Settings keys in the order of rangeFields(), so Keys[i] belongs to fields[i] in both FormShow
// and btn_UpdateClick; E4 has no key because its value is fixed.
const Settings::MemberLevel Keys[7] = {Settings::MemberLevel::S1, Settings::MemberLevel::E1, Settings::MemberLevel::S2,
                                       Settings::MemberLevel::E2, Settings::MemberLevel::S3, Settings::MemberLevel::E3,
                                       Settings::MemberLevel::S4};

// A message box without icon or caption of its own.
void plain(const QString& text)
{
    Msg::show(Msg::Kind::Info, text, QString(), QMessageBox::Ok);
}

} // namespace

// The QPointer becomes null once the dialog is deleted, so a later call builds a new dialog
// instead of returning a dangling pointer; while the dialog lives, every call returns the same
// one.
Tfrm_hyUpdate* frm_hyUpdate()
{
    static QPointer<Tfrm_hyUpdate> f;
    if (!f)
        f = new Tfrm_hyUpdate;
    return f;
}

Tfrm_hyUpdate::Tfrm_hyUpdate(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_hyUpdate"));
    setWindowTitle(QStringLiteral("会员升级"));
    setModal(false);

    auto* group = new QGroupBox(QStringLiteral("升级设置"), this);
    auto* g = new QGridLayout(group);
    // The eight edits are created in S1, E1, …, S4, E4 order, so row r uses edits[2r] as its
    // from-field and edits[2r+1] as its to-field.
    const char* const names[8] = {"edt_hyS1", "edt_hyE1", "edt_hyS2", "edt_hyE2", "edt_hyS3", "edt_hyE3", "edt_hyS4", "edt_hyE4"};
    const char* const levels[4] = {"一级会员:", "二级会员:", "三级会员:", "四级会员:"};
    std::array<QLineEdit*, 8> edits{};
    for (int i = 0; i < 8; ++i)
        edits[static_cast<size_t>(i)] = named(new QLineEdit(group), names[i]);
    for (int row = 0; row < 4; ++row) {
        g->addWidget(new QLabel(QString::fromUtf8(levels[row]), group), row, 0);
        g->addWidget(new QLabel(QStringLiteral("消费金额"), group), row, 1);
        g->addWidget(edits[static_cast<size_t>(row * 2)], row, 2);
        g->addWidget(new QLabel(QStringLiteral("致"), group), row, 3);
        g->addWidget(edits[static_cast<size_t>(row * 2 + 1)], row, 4);
    }
    edt_hyS1 = edits[0];
    edt_hyE1 = edits[1];
    edt_hyS2 = edits[2];
    edt_hyE2 = edits[3];
    edt_hyS3 = edits[4];
    edt_hyE3 = edits[5];
    edt_hyS4 = edits[6];
    edt_hyE4 = edits[7];
    // E4 shows the same 10000000 as MemberTopBound and cannot be edited or focused;
    // CheckMemberRanges uses the constant, not this text.
    edt_hyE4->setText(QStringLiteral("10000000"));
    edt_hyE4->setReadOnly(true);
    edt_hyE4->setFocusPolicy(Qt::NoFocus);

    btn_Update = named(new QPushButton(QStringLiteral("升级"), this), "btn_Update");
    btn_Exit = named(new QPushButton(QStringLiteral("退出"), this), "btn_Exit");
    // Enter belongs to the chain, not to a default button of the dialog.
    for (QPushButton* b : {btn_Update, btn_Exit}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_Update);
    buttons->addWidget(btn_Exit);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(group);
    lay->addLayout(buttons);
    lay->addWidget(StatusBar1);

    // Each level's to-field is carried into the next level's from-field.
    auto* chain = new EnterChain(this);
    chain->link(edt_hyS1, [this] { return edt_hyE1; });
    // Carrying the to-value makes each level start where the previous one ends, e.g. E1 500 gives
    // S2 500; CheckMemberRanges accepts equal bounds, and a movement of exactly 500 then lies in
    // both levels, where UpgradeMembers picks the higher one.
    const std::pair<QLineEdit*, QLineEdit*> carried[3] = {{edt_hyE1, edt_hyS2}, {edt_hyE2, edt_hyS3}, {edt_hyE3, edt_hyS4}};
    for (const auto& [to, nextFrom] : carried) {
        chain->link(to, [to, nextFrom]() -> QWidget* {
            nextFrom->setText(to->text());
            return nextFrom;
        });
    }
    chain->link(edt_hyS2, [this] { return edt_hyE2; });
    chain->link(edt_hyS3, [this] { return edt_hyE3; });
    chain->link(edt_hyS4, [this] { return btn_Update; });
    chain->press(btn_Update);

    connect(btn_Update, &QPushButton::clicked, this, &Tfrm_hyUpdate::btn_UpdateClick);
    connect(btn_Exit, &QPushButton::clicked, this, &Tfrm_hyUpdate::btn_ExitClick);
}

std::array<QLineEdit*, 7> Tfrm_hyUpdate::rangeFields() const
{
    return {edt_hyS1, edt_hyE1, edt_hyS2, edt_hyE2, edt_hyS3, edt_hyE3, edt_hyS4};
}

void Tfrm_hyUpdate::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only
    // shows from show() reload the fields, so typed values survive the others.
    if (!e->spontaneous())
        FormShow();
}

void Tfrm_hyUpdate::FormShow()
{
    const Settings s;
    const auto fields = rangeFields();
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->setText(s.memberLevel(Keys[i]));
    StatusBar1->showMessage(QStringLiteral("上次升级时间: ") + s.memberUpdateTime());
    edt_hyS1->setFocus(Qt::OtherFocusReason);
}

bool Tfrm_hyUpdate::btn_UpdateClick()
{
    const auto fields = rangeFields();
    QStringList texts;
    for (QLineEdit* e : fields)
        texts << e->text();
    const MemberRangeCheck check = CheckMemberRanges(texts);
    if (check.outcome != MemberRangeCheck::Outcome::Ok) {
        plain(check.outcome == MemberRangeCheck::Outcome::NotNumber ? QStringLiteral("请输入数字!")
                                                                     : QStringLiteral("会员升级金额必须从小到大!"));
        // check.field runs 0..6 in the same order as texts and fields, so focus lands on the first
        // field at fault.
        fields[static_cast<size_t>(check.field)]->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The ranges are kept whatever the upgrade gives; the time only once it is committed.
    Settings s;
    // texts[i] is stored as typed, untrimmed, although the check trimmed it before parsing.
    for (size_t i = 0; i < fields.size(); ++i)
        s.setMemberLevel(Keys[i], texts[static_cast<int>(i)]);
    // A failed save is only logged; the upgrade still runs.
    if (!s.save())
        qWarning("Drug.ini could not be written: %s", qPrintable(s.path()));
    Sql::Error err;
    if (!UpgradeMembers(DM().db(), check.ranges, &err)) {
        qWarning("member upgrade failed: %s", qPrintable(err.text));
        Notice::failed(QStringLiteral("数据库连接失败!错误KKA,请检查"));
        return false;
    }
    // The same string is stored and shown, so the status bar matches Drug.ini without reading it
    // back.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    s.setMemberUpdateTime(now);
    if (!s.save())
        qWarning("Drug.ini could not be written: %s", qPrintable(s.path()));
    StatusBar1->showMessage(QStringLiteral("上次升级时间: ") + now);
    plain(QStringLiteral("升级成功!"));
    // On success the dialog hides; on refusal or failure it stays open with the typed values.
    hide();
    return true;
}

void Tfrm_hyUpdate::btn_ExitClick()
{
    close();
}
