/*
 * Runs a screen's formShow() once per showing. showEvent calls it for shows that neither the
 * window system nor the shell made. showEmbedded sets m_shellShowing around show() so that the
 * event skips it, then calls it itself and selects the tab page last.
 */
#include "ScreenBase.h"

#include "EnterChain.h"
#include "ReadableTexts.h"

#include <QShowEvent>
#include <QTabWidget>

namespace {

void selectPage(QWidget* w, int page)
{
    if (page < 0)
        return;
    auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    // No tab widget named PageControl1: falls back to the first QTabWidget child found.
    if (!tabs)
        tabs = w->findChild<QTabWidget*>();
    if (tabs && page < tabs->count())
        tabs->setCurrentIndex(page);
}

} // namespace

ScreenBase::ScreenBase(QWidget* parent)
    : QWidget(parent)
{
    // Enter on a focused button presses it on every screen.
    InstallEnterPressesButtons();
    Ui::InstallReadableTexts();
}

void ScreenBase::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Shows from the window system, such as a restored window, leave the screen as it was.
    if (!e->spontaneous() && !m_shellShowing)
        formShow();
}

void ScreenBase::showEmbedded(QWidget* w, int page)
{
    if (!w)
        return;
    auto* screen = qobject_cast<ScreenBase*>(w);
    if (screen)
        screen->m_shellShowing = true;
    w->show();
    w->raise();
    if (screen) {
        screen->m_shellShowing = false;
        screen->formShow();
    }
    selectPage(w, page);
}
