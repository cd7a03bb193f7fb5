/*
 * Shows a modeless dialog with three read-only counts: batches in the near-expiry window, batches
 * in the expired window, and drugs at low stock. Each count sits beside a button that opens its
 * list in the main window. showAlarm starts the three counts, each on a connection of its own, and
 * every finished count lands in its slot of m_counts and takes one off m_countsLeft. The count
 * that brings it to zero calls showCounts, which fills the fields and shows the dialog. m_serial
 * marks which call a result belongs to, and the checkbox saves the inverse of the alarm setting
 * through Settings.
 */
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

#include <algorithm>
#include <array>
#include <functional>

namespace {

// A count display: read-only so the user cannot type over it, and at most 80 pixels wide.
QLineEdit* countEdit(QWidget* parent, const char* name)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    e->setMaximumWidth(80);
    return e;
}

} // namespace

// The QPointer clears itself when the dialog is deleted, so the next call builds a new one. The
// parent is the menu host's widget if one exists at that moment; otherwise the dialog is
// top-level.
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
    // Builds one grid row (label in column 0, count in column 1, details button in column 2) and
    // stores the new field and button in the member pointers passed by reference.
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
    // The dialog takes the layout's size and cannot be resized by the user.
    v->setSizeConstraint(QLayout::SetFixedSize);

    connect(btn_SX, &QPushButton::clicked, this, &Tfrm_Alarm::btn_SXClick);
    connect(btn_JX, &QPushButton::clicked, this, &Tfrm_Alarm::btn_JXClick);
    connect(btn_Storage, &QPushButton::clicked, this, &Tfrm_Alarm::btn_StorageClick);
    // Only the user's click writes the setting; showing the current setting does not.
    connect(CB, &QCheckBox::clicked, this, &Tfrm_Alarm::CBClick);
}

void Tfrm_Alarm::showAlarm()
{
    // The three counts read every batch with stock: each runs on a connection of its own, side by
    // side (one after another they took their sum of time), while the main window goes on
    // answering; the window shows once all are in. A later call makes the counts still on their
    // way stale.
    const ExpiryWindow w = ExpiryWindows(QDate::currentDate(), NearExpiryDays());
    using Count = std::function<std::optional<int>(const QSqlDatabase&, Sql::Error*)>;
    // The order fixes the slots that showCounts reads: 0 is low stock, 1 the expired window, 2 the
    // near window. The lambdas copy w because they run after this call has returned.
    const std::array<Count, 3> counts{[](const QSqlDatabase& db, Sql::Error* e) { return LowStockRowCount(db, e); },
                                      [w](const QSqlDatabase& db, Sql::Error* e) { return ValidQueryCount(db, w.expiredFrom, w.expiredTo, e); },
                                      [w](const QSqlDatabase& db, Sql::Error* e) { return ValidQueryCount(db, w.nearFrom, w.nearTo, e); }};
    // Each call bumps the serial and its callbacks keep their own copy, so a result from an
    // earlier call compares unequal and is dropped.
    const int serial = ++m_serial;
    // Cleared so that no value from an earlier call survives into this call's display.
    m_counts = {};
    m_countsLeft = static_cast<int>(counts.size());
    for (size_t i = 0; i < counts.size(); ++i) {
        RunOnOwnConnection(
            this,
            [count = counts[i]](const QSqlDatabase& db, QString* error) {
                OnePassCache(db);
                Sql::Error err;
                const auto n = count(db, &err);
                // A failed count returns its error kind as a bare int and its text through error.
                // An empty text is replaced so that the callback never takes a failure for a
                // success.
                if (!n) {
                    *error = err.text.isEmpty() ? QStringLiteral("count failed") : err.text;
                    return QVariant(static_cast<int>(err.kind));
                }
                // A success is a one-element list, which the callback tells apart from the bare
                // int of a failure.
                return QVariant(QVariantList{*n});
            },
            [this, i, serial](const QVariant& result, const QString& error) {
                if (serial != m_serial)
                    return;
                Counted& c = m_counts[i];
                if (error.isEmpty() && result.toList().size() == 1) {
                    c.n = result.toList().at(0).toInt();
                } else if (!result.isValid()) {
                    c.unopened = true; // no connection: the failure is the database's, said once below
                    c.error.text = error;
                } else {
                    c.error.text = error;
                    // The kind is read back only from an int variant; anything else becomes Other.
                    c.error.kind = result.metaType().id() == QMetaType::Int ? static_cast<Sql::Error::Kind>(result.toInt()) : Sql::Error::Other;
                }
                // Arrival order does not matter: if counts 2, 0 and 1 finish in that order, the
                // third decrement reaches zero and shows the window.
                if (--m_countsLeft == 0)
                    showCounts();
            });
    }
}

void Tfrm_Alarm::showCounts()
{
    // If any connection failed to open, one notice is shown and the window stays hidden, with no
    // field touched.
    if (std::any_of(m_counts.begin(), m_counts.end(), [](const Counted& c) { return c.unopened; })) {
        qWarning("alarm counts: no connection");
        Notice::failed();
        return;
    }
    // One report for the first failure; a failed count keeps its field as it was.
    bool reported = false;
    // Fills a field from its count. Only the first failed count reaches Notice; later failures are
    // silent.
    const auto put = [&reported](QLineEdit* field, const Counted& c) {
        if (c.n) {
            field->setText(QString::number(*c.n));
        } else if (!reported) {
            reported = true;
            qWarning("alarm counts: %s", qPrintable(c.error.text));
            Notice::failed(c.error);
        }
    };
    put(edt_Storage, m_counts[0]);
    // The box is the inverse of the setting: alarm() true leaves it unchecked.
    CB->setChecked(!Settings().alarm());
    put(edt_JX, m_counts[1]);
    put(edt_SX, m_counts[2]);
    // raise and activateWindow bring an already open modeless dialog to the front.
    show();
    raise();
    activateWindow();
}

// The page picks the tab of the expiry screen. Its alarm buttons are shown only if the screen was
// embedded, and this dialog closes either way.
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

// Same pattern as openExpiry, for the low-stock screen.
void Tfrm_Alarm::btn_StorageClick()
{
    if (frmMain()->EmbedScreen(QStringLiteral("Tfrm_StorageAlarm"), QStringLiteral("_库存下限报警")))
        frm_StorageAlarm()->showAlarmButton();
    close();
}

// Saves the inverse of the box; if the save fails, the user is told.
void Tfrm_Alarm::CBClick()
{
    Settings s;
    s.setAlarm(!CB->isChecked());
    if (!s.save())
        Msg::error(QStringLiteral("无法写入 Drug.ini，请检查!"));
}
