#include "Alarm.h"

#include "StorageAlarm.h"
#include "StorageQueryData.h"
#include "ValidQuery.h"
#include "app/Background.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MenuHost.h"
#include "app/ui/Named.h"
#include "Notice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

QLineEdit* countEdit(QWidget* parent, const char* name)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    e->setMaximumWidth(80);
    return e;
}

// Puts a count into its field; a failed count is said and leaves the field as it was.
void showCount(QLineEdit* field, const std::optional<int>& n, const Sql::Error& err)
{
    if (n)
        field->setText(QString::number(*n));
    else
        Notice::failed(err);
}

} // namespace

Tfrm_Alarm* frm_Alarm()
{
    static QPointer<Tfrm_Alarm> f;
    if (!f)
        f = new Tfrm_Alarm(MenuHost::current() ? MenuHost::current()->hostWidget() : nullptr);
    return f;
}

Tfrm_Alarm::Tfrm_Alarm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Alarm"));
    setWindowTitle(QStringLiteral("警报窗口"));
    setModal(false);
    auto* v = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("自动警报窗口"), this);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    heading->setFont(f);
    heading->setAlignment(Qt::AlignCenter);
    v->addWidget(heading);
    auto* g = new QGridLayout;
    const auto line = [&](int row, const QString& label, QLineEdit*& edit, const char* editName, QPushButton*& btn,
                          const char* btnName) {
        edit = countEdit(this, editName);
        btn = named(new QPushButton(QStringLiteral("详细资料"), this), btnName);
        g->addWidget(new QLabel(label, this), row, 0);
        g->addWidget(edit, row, 1);
        g->addWidget(btn, row, 2);
    };
    line(0, QStringLiteral("近效期药品数量"), edt_SX, "edt_SX", btn_SX, "btn_SX");
    line(1, QStringLiteral("失效期药品数量"), edt_JX, "edt_JX", btn_JX, "btn_JX");
    line(2, QStringLiteral("低于库存下限药品数量"), edt_Storage, "edt_Storage", btn_Storage, "btn_Storage");
    v->addLayout(g);
    CB = named(new QCheckBox(QStringLiteral("下次启动时不再显示该界面"), this), "CB");
    v->addWidget(CB);
    v->setSizeConstraint(QLayout::SetFixedSize);

    connect(btn_SX, &QPushButton::clicked, this, &Tfrm_Alarm::btn_SXClick);
    connect(btn_JX, &QPushButton::clicked, this, &Tfrm_Alarm::btn_JXClick);
    connect(btn_Storage, &QPushButton::clicked, this, &Tfrm_Alarm::btn_StorageClick);
    // Only the user's click writes the setting; showing the current setting does not.
    connect(CB, &QCheckBox::clicked, this, &Tfrm_Alarm::CBClick);
}

void Tfrm_Alarm::showAlarm()
{
    // The three counts read every batch with stock: they run on a connection of their own while
    // the main window goes on answering, and the window shows once they are in.
    const ExpiryWindow w = ExpiryWindows(QDate::currentDate(), NearExpiryDays());
    RunOnOwnConnection(
        this,
        [w](const QSqlDatabase& db, QString*) {
            Sql::Error low, expired, near;
            const auto counts = std::array{LowStockRowCount(db, &low), ValidQueryCount(db, w.expiredFrom, w.expiredTo, &expired),
                                           ValidQueryCount(db, w.nearFrom, w.nearTo, &near)};
            QVariantList out;
            for (size_t i = 0; i < counts.size(); ++i)
                out << (counts[i] ? QVariant(*counts[i]) : QVariant());
            // The first failure, for the report.
            for (const Sql::Error* e : {&low, &expired, &near})
                if (e->failed()) {
                    out << QVariant::fromValue(e->text) << static_cast<int>(e->kind);
                    break;
                }
            return QVariant(out);
        },
        [this](const QVariant& result, const QString& error) {
            const QVariantList counts = result.toList();
            if (counts.size() < 3) {
                qWarning("alarm counts: %s", qPrintable(error));
                Notice::failed();
                return;
            }
            Sql::Error err;
            if (counts.size() == 5) {
                err.text = counts.at(3).toString();
                err.kind = static_cast<Sql::Error::Kind>(counts.at(4).toInt());
            }
            const auto count = [](const QVariant& v) { return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt; };
            showCount(edt_Storage, count(counts.at(0)), err);
            CB->setChecked(!Settings().alarm());
            showCount(edt_JX, count(counts.at(1)), err);
            showCount(edt_SX, count(counts.at(2)), err);
            show();
            raise();
            activateWindow();
        });
}

void Tfrm_Alarm::openExpiry(int page, const QString& suffix)
{
    if (frmMain()->EmbedScreen(QStringLiteral("TfrmValidQuery"), suffix, page))
        frmValidQuery()->showAlarmButtons();
    close();
}

void Tfrm_Alarm::btn_SXClick()
{
    openExpiry(0, QStringLiteral("_近效期药品"));
}

void Tfrm_Alarm::btn_JXClick()
{
    openExpiry(1, QStringLiteral("_失效期药品"));
}

void Tfrm_Alarm::btn_StorageClick()
{
    if (frmMain()->EmbedScreen(QStringLiteral("Tfrm_StorageAlarm"), QStringLiteral("_库存下限报警")))
        frm_StorageAlarm()->showAlarmButton();
    close();
}

void Tfrm_Alarm::CBClick()
{
    Settings s;
    s.setAlarm(!CB->isChecked());
    if (!s.save())
        Msg::error(QStringLiteral("无法写入 Drug.ini，请检查!"));
}
