#include "Msg.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QPointer>
#include <QSpacerItem>

#include <vector>

namespace Msg {
namespace {
Recorder* g_recorder = nullptr;
// Recorders nest (a helper may record inside a test's own): the innermost one records, and
// when it ends the one around it records again.
std::vector<Recorder*> g_recorders;

QMessageBox::Icon iconOf(Kind kind)
{
    switch (kind) {
    case Kind::Error: return QMessageBox::Critical;
    case Kind::Info: return QMessageBox::Information;
    case Kind::Warning: return QMessageBox::Warning;
    case Kind::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// While a box shows, the window below loses the focus and gets it back when the box closes.
// The recorder does the same, so that tests see what a field does when a message appears.
class FocusAway {
public:
    FocusAway()
        : m_widget(QApplication::focusWidget())
    {
        send(QEvent::FocusOut);
    }
    ~FocusAway()
    {
        if (m_widget && m_widget == QApplication::focusWidget())
            send(QEvent::FocusIn);
    }
    FocusAway(const FocusAway&) = delete;
    FocusAway& operator=(const FocusAway&) = delete;

private:
    void send(QEvent::Type type)
    {
        if (!m_widget)
            return;
        QFocusEvent e(type, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(m_widget, &e);
    }
    QPointer<QWidget> m_widget;
};

} // namespace

QMessageBox::StandardButton show(Kind kind, const QString& text, const QString& caption,
                                 QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton)
{
    if (g_recorder) {
        const FocusAway away;
        g_recorder->records.push_back({kind, caption, text});
        // Boxes with a single button just record; any box with a choice takes the script.
        const bool choice = (buttons & ~QMessageBox::StandardButtons(QMessageBox::Ok)) != QMessageBox::StandardButtons();
        if (!choice)
            return QMessageBox::Ok;
        if (!g_recorder->answers.empty()) {
            const auto b = g_recorder->answers.front();
            g_recorder->answers.pop_front();
            return b;
        }
        return (buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
    const std::unique_ptr<QMessageBox> box = makeBox(kind, text, caption, buttons, QApplication::activeWindow());
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box->exec());
}

std::unique_ptr<QMessageBox> makeBox(Kind kind, const QString& text, const QString& caption, QMessageBox::StandardButtons buttons,
                                     QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(iconOf(kind), caption, text, buttons, parent);
    // A short text makes a narrow box, whose title bar (beside the window manager's icon and
    // buttons) shows only "…" of the caption: the box is at least as wide as its caption
    // needs there. The box sizes itself from its layout, so the width goes in as a spacer.
    const int titleBarExtras = 180;
    const int least = std::max(240, box->fontMetrics().horizontalAdvance(caption) + titleBarExtras);
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(least, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

void error(const QString& text, const QString& caption)
{
    show(Kind::Error, text, caption, QMessageBox::Ok);
}

void info(const QString& text, const QString& caption)
{
    show(Kind::Info, text, caption, QMessageBox::Ok);
}

void warning(const QString& text, const QString& caption)
{
    show(Kind::Warning, text, caption, QMessageBox::Ok);
}

bool askOkCancel(const QString& text, const QString& caption)
{
    return show(Kind::Question, text, caption, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

bool askYesNo(const QString& text, const QString& caption)
{
    return show(Kind::Question, text, caption, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

int execModal(QDialog* dialog)
{
    if (g_recorder) {
        if (g_recorder->modalHandler)
            return g_recorder->modalHandler(dialog);
        return QDialog::Rejected;
    }
    return dialog->exec();
}

Recorder::Recorder()
{
    g_recorders.push_back(this);
    g_recorder = this;
}

Recorder::~Recorder()
{
    std::erase(g_recorders, this);
    g_recorder = g_recorders.empty() ? nullptr : g_recorders.back();
}

QStringList Recorder::texts() const
{
    QStringList out;
    for (const auto& r : records)
        out << r.text;
    return out;
}

} // namespace Msg
