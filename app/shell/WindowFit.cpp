#include "WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// A title bar and thin borders, as the usual window managers draw them.
constexpr QMargins UsualFrame(4, 28, 4, 4);

QMargins frameOf(const QWidget* w)
{
    const QRect inner = w->geometry();
    const QRect outer = w->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

const char* const FrameWatchName = "kelvaro_frameWatch";

// Fits a window once more when the window manager has framed it: no event tells of a frame, so
// its first move or resize from the window system, its activation, or a look a few times in its
// first seconds, whichever finds the frame first.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QLatin1String(FrameWatchName));
        window->installEventFilter(this);
        m_timer.setInterval(150);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!look() && ++m_looks >= 20)
                done();
        });
        m_timer.start();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            done();
        else if (((e->type() == QEvent::Move || e->type() == QEvent::Resize) && e->spontaneous()) || e->type() == QEvent::WindowActivate)
            look();
        return false;
    }

private:
    // Fits the window once its frame is known; true then.
    bool look()
    {
        if (m_finished || frameOf(m_window).isNull())
            return false;
        done();
        // A window maximised since is the window manager's to place.
        if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            FitWindowToScreen(m_window);
        return true;
    }

    void done()
    {
        m_finished = true;
        m_timer.stop();
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QWidget* m_window;
    QTimer m_timer;
    int m_looks = 0;
    bool m_finished = false;
};

} // namespace

QMargins ExpectedWindowFrame(const QWidget* window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return QMargins();
    // A maximised window often has no borders, a window not mapped yet none at all: a usual
    // frame at least on every side.
    QMargins m = UsualFrame;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if ((w == window || w->isVisible()) && !(w->windowFlags() & Qt::FramelessWindowHint)) {
            const QMargins f = frameOf(w);
            m = QMargins(std::max(m.left(), f.left()), std::max(m.top(), f.top()), std::max(m.right(), f.right()),
                         std::max(m.bottom(), f.bottom()));
        }
    return m;
}

void FitWindowToScreen(QWidget* w)
{
    if (!w || !w->isWindow())
        return;
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const QMargins real = frameOf(w);
    // Without a window manager nobody maximises a window: do it here (a window manager
    // maximises within its own frame).
    if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        w->setGeometry((w->windowState() & Qt::WindowFullScreen ? screen->geometry() : avail) - real);
        return;
    }
    // Room for the frame a window manager draws: a window as tall as the screen would get its
    // title bar above the screen's top or its bottom below the bottom edge. Fitted again once
    // the window manager has framed it.
    const QMargins frame = ExpectedWindowFrame(w);
    if (real.isNull() && !frame.isNull() && !w->findChild<QObject*>(QLatin1String(FrameWatchName), Qt::FindDirectChildrenOnly))
        new FrameWatch(w);
    QRect inside = avail - frame;
    // The program's main window keeps its status bar (operator, clock, database) in view where
    // the window can be that much shorter.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(top);
        if (!main || main == w || !main->isVisible() || !(main->windowState() & Qt::WindowMaximized))
            continue;
        const QStatusBar* bar = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        if (!bar || !bar->isVisible())
            continue;
        const int above = bar->mapToGlobal(QPoint(0, 0)).y() - frame.bottom() - 1;
        const int least = std::max(w->minimumSizeHint().height(), w->minimumSize().height());
        if (above > inside.top() && above - inside.top() + 1 >= least)
            inside.setBottom(std::min(inside.bottom(), above));
    }
    // A minimum larger than the screen is a fault of the window's layout (the layout check
    // finds it); the window still stays on the screen.
    QSize size = w->size().expandedTo(w->sizeHint()).expandedTo(w->minimumSizeHint());
    size = size.expandedTo(w->minimumSize()).boundedTo(w->maximumSize()).boundedTo(inside.size());
    if (size != w->size())
        w->resize(size);
    // The window's inside placed within that room; a window moves by its frame's position (its
    // inside's while it has no frame yet).
    QRect r = w->geometry();
    r.setSize(w->size());
    if (!inside.contains(r)) {
        r.moveLeft(std::max(inside.left(), std::min(r.left(), inside.right() - r.width() + 1)));
        r.moveTop(std::max(inside.top(), std::min(r.top(), inside.bottom() - r.height() + 1)));
        w->move(r.topLeft() - QPoint(real.left(), real.top()));
    }
}
