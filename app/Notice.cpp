#include "Notice.h"

#include "Msg.h"
#include "Wait.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTimer>

namespace Notice {
namespace {

// Texts shown since the window was last free: one action, one message of the same thing.
QStringList& shownThisAction()
{
    static QStringList shown;
    return shown;
}

bool laterQueued = false;

void say(const QString& text, bool error)
{
    if (text.isEmpty())
        return;
    if (error)
        Msg::error(text);
    else
        Msg::info(text);
}

// The data module's words: the same loss is not told twice in one action.
void say(const Outage::Said& word)
{
    if (word.empty() || shownThisAction().contains(word.text))
        return;
    shownThisAction() << word.text;
    later(); // clears the action's words once the window is free
    say(word.text, !Outage::good(word.word));
}

bool windowBusy()
{
    // A question or dialog open (its own event loop runs): a box on top of it would answer
    // nothing the user asked.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::activeModalWidget();
}

void pass()
{
    laterQueued = false;
    // Never inside a wait, on top of a question or a dialog, or inside a transaction: after the
    // action.
    if (Wait::waiting()) {
        laterQueued = true;
        Wait::after(&pass);
        return;
    }
    if (windowBusy() || (DM().connected() && InTransaction(DM().db()))) {
        laterQueued = true;
        QTimer::singleShot(200, QCoreApplication::instance(), &pass);
        return;
    }
    shownThisAction().clear();
    // A loss no caller told: said once the database has been asked whether it answers again.
    say(DM().takeWord());
}

} // namespace

void failed(const Sql::Error& e, const QString& screenText)
{
    if (e.isCancelled()) {
        if (e.write)
            say(QString::fromUtf8(CancelledWriteText), false);
        return;
    }
    qWarning("database error: %s", qPrintable(e.text));
    // A writer that waited its full time for another workstation wrote nothing: say so instead
    // of a connection failure.
    if (e.isBusy()) {
        say(QString::fromUtf8(DbBusyText), true);
        return;
    }
    if (e.isConnection() || e.kind == Sql::Error::Earlier) {
        // A loss the data module did not see (a list's own connection): heard of here.
        if (e.isConnection())
            DM().noteLoss(e, {}, true);
        const Outage::Said word = DM().takeWord();
        if (!word.empty()) {
            say(word);
            return;
        }
        // Told already in this action, or by its caller.
        if (Outage::untold(DM().outage()) || DM().outage() == Outage::State::Heard || DM().outage() == Outage::State::UnsureDown)
            return;
    }
    say(screenText.isEmpty() ? QString::fromUtf8(DbErrorText) : screenText, true);
}

void failed(const QSqlQuery& q, const QString& screenText)
{
    failed(Sql::errorOf(q), screenText);
}

bool metLoss()
{
    const Outage::State state = DM().outage();
    return state == Outage::State::Cut || state == Outage::State::Unsaved || state == Outage::State::Unsure;
}

void failed(const QString& screenText, const QString& caption)
{
    // The loss this action met, or the write looked up before this one was sent: the data
    // module's words stand for the screen's.
    const Outage::Said word = DM().takeWord();
    if (!word.empty()) {
        say(word);
        return;
    }
    if (metLoss())
        return;
    Msg::error(screenText.isEmpty() ? QString::fromUtf8(DbErrorText) : screenText, caption);
}

void later()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            if (laterQueued)
                return;
            laterQueued = true;
            QTimer::singleShot(0, QCoreApplication::instance(), &pass);
        },
        Qt::QueuedConnection);
}

} // namespace Notice
