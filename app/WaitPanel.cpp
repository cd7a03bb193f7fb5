/*
 * A single modal dialog, made on first use and deleted when the application is about to quit,
 * shows a wait's text, its seconds, optional progress and an optional 取消 button. show() refreshes
 * it at each call and, only when it was hidden, places and raises it; hide() gives activation and
 * focus back to the window and widget that had them when it appeared. A cancel is taken once per
 * showing: takeCancel() sets m_cancelling, which blocks further clicks and Esc until the next
 * start().
 */
#include "WaitPanel.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace WaitPanel {
namespace {

class Panel : public QDialog {
public:
    Panel()
    {
        setWindowTitle(QStringLiteral("提示"));
        // No close button: the wait ends with its work, or through 取消.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setWindowModality(Qt::ApplicationModal);
        auto* box = new QVBoxLayout(this);
        m_label = new QLabel(this);
        // The minimum width fits a long sample line, so the panel keeps its size as the seconds
        // and counts grow.
        m_label->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("等待另一工作站完成系统初始化… 999 秒 (9999/9999)")));
        box->addWidget(m_label);
        auto* row = new QHBoxLayout;
        row->addStretch();
        m_cancel = new QPushButton(QStringLiteral("取消"), this);
        // Enter typed ahead for the screen below must not take it.
        m_cancel->setAutoDefault(false);
        // Without focus the button cannot be pressed by a typed Space or Enter; only a click or
        // Esc (through takeCancel) ends the wait.
        m_cancel->setFocusPolicy(Qt::NoFocus);
        row->addWidget(m_cancel);
        box->addLayout(row);
        QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { takeCancel(); });
    }

    void update(const QString& text, int seconds, int done, int total, bool cancellable, const std::function<void()>& cancel)
    {
        m_text = text;
        QString shown = text + QStringLiteral(" %1 秒").arg(seconds);
        // Progress is shown only with done at least 0 and total above 0: the default done of -1
        // adds nothing, while 3 and 12 add " (3/12)".
        if (done >= 0 && total > 0)
            shown += QStringLiteral(" (%1/%2)").arg(done).arg(total);
        if (m_cancelling)
            shown += QStringLiteral("\n正在取消…");
        m_label->setText(shown);
        m_cancelFn = cancel;
        m_cancellable = cancellable;
        // Once cancelling, the button stays visible but disabled, even if the wait no longer
        // reports itself cancellable.
        m_cancel->setVisible(cancellable || m_cancelling);
        m_cancel->setEnabled(cancellable && !m_cancelling);
    }

    void start()
    {
        m_cancelling = false;
        m_focus = QApplication::focusWidget();
        m_window = QApplication::activeWindow();
        adjustSize();
        const QWidget* over = m_window ? m_window.data() : nullptr;
        // Centred over the active window's frame; without one, over the screen's available area,
        // and failing that over a fixed 800×600 rectangle.
        const QRect area = over ? over->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
        move(area.center() - rect().center());
        QDialog::show();
        raise();
        activateWindow();
    }

    void finish()
    {
        QDialog::hide();
        m_text.clear();
        m_cancelFn = nullptr;
        if (m_window)
            m_window->activateWindow();
        if (m_focus)
            m_focus->setFocus(Qt::OtherFocusReason);
        m_focus = nullptr;
        m_window = nullptr;
    }

    QString text() const { return isVisible() ? m_text : QString(); }

protected:
    // Esc reaches QDialog as reject(); overriding it keeps the dialog from hiding itself and
    // ending the wait early.
    void reject() override { takeCancel(); } // Esc
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape)
            takeCancel();
        // Anything else typed during the wait is not for the panel.
    }

private:
    void takeCancel()
    {
        if (!m_cancellable || m_cancelling || !m_cancelFn)
            return;
        m_cancelling = true;
        m_cancel->setEnabled(false);
        m_cancelFn();
    }

    QLabel* m_label;
    QPushButton* m_cancel;
    QString m_text;
    std::function<void()> m_cancelFn;
    bool m_cancellable = false;
    bool m_cancelling = false;
    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_window;
};

Panel* thePanel = nullptr;

} // namespace

void show(const QString& text, int seconds, int done, int total, bool cancellable, const std::function<void()>& cancel)
{
    if (!thePanel) {
        thePanel = new Panel;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            delete thePanel;
            thePanel = nullptr;
        });
    }
    // start() runs only when the panel was hidden, so later ticks update the text without moving
    // it or taking activation again.
    const bool first = !thePanel->isVisible();
    thePanel->update(text, seconds, done, total, cancellable, cancel);
    if (first)
        thePanel->start();
}

void hide()
{
    if (thePanel && thePanel->isVisible())
        thePanel->finish();
}

bool visible()
{
    return thePanel && thePanel->isVisible();
}

QString text()
{
    return thePanel ? thePanel->text() : QString();
}

} // namespace WaitPanel
