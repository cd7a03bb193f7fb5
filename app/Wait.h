#pragma once
// How the window waits. Every statement the window's thread waits for runs on the database
// thread, while the window's thread waits in an event loop that goes on painting and holds the
// user's keys and clicks back; after a second the user sees what the program waits for and for
// how long, with 取消 where ending it is safe (a read, a write before its COMMIT is sent). Work
// waited for elsewhere (a read on a connection of its own, a layout on a thread) is waited for
// the same way (until()). One place owns this: screens never write a wait of their own.
//
// The database thread runs one work at a time, in the order asked; a work asked from the
// database thread itself, or from any thread but the window's, runs at once where it is asked.
// Work must not touch widgets or show a box: it returns what it found, and the window's thread
// tells the user.
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace Wait {

// What the user is told while a wait lasts over a second.
struct What {
    // Empty: what the data module knows (the server's answer awaited, another workstation's
    // work the statement waits behind).
    QString text;
    // 取消 offered: the work can be ended without leaving anything half done.
    bool cancellable = false;
    // How long the work is waited for before the window's events are let in; -1: what is left of
    // the 40 ms a slot's statements share. A wait inside a widget's destruction waits longer
    // first: events let in then reach widgets half gone.
    int quietMs = -1;
};

// The usual texts.
inline const char* const ServerText = "等待服务器应答…";
inline const char* const FileText = "等待数据库…";

namespace detail {
void run(const QSqlDatabase& db, const std::function<void()>& work, const What& what);
}

// Runs work on the database thread and gives its result. db is the connection the work runs
// its statements on: 取消 interrupts the statement running there (SQLite) or asks the server to
// cancel it (PostgreSQL, from a thread of its own), and a server that stops answering is found
// out on a connection beside it (DataModule.h).
template <class F>
auto run(const QSqlDatabase& db, F&& work, const What& what = {}) -> std::invoke_result_t<F&>
{
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        detail::run(db, [&work] { work(); }, what);
    } else {
        std::optional<R> result;
        detail::run(db, [&work, &result] { result.emplace(work()); }, what);
        return std::move(*result);
    }
}

// Waits the same way until done() holds, for work that runs elsewhere. cancel, when given, is
// offered as 取消 and called once when the user takes it; the wait then goes on until done()
// holds. False when the user cancelled.
bool until(const std::function<bool()>& done, const What& what, const std::function<void()>& cancel = {});

// Runs work on a thread of its own and waits for it the same way, without 取消 (it ends by
// itself): work that touches neither a database nor a widget, such as ordering rows in memory.
void beside(const std::function<void()>& work, const What& what);

// Whether the current wait (of run() or until()) was cancelled by the user: read by the work
// (a statement that failed because of it reports a cancel, not a fault) and by its caller.
bool cancelled();

// Shows how far long work has got ("3/12" beside the text); callable from any thread while a
// wait lasts.
void progress(int done, int total);
// From inside a work: whether 取消 may end it from now on (a transaction's COMMIT is not
// cancellable once it is sent).
void setCancellable(bool cancellable);

// Marks, on the database thread, that the work waits for a statement's reply now: only then does
// a server that answers nothing count as lost (between two statements the work may be reading a
// file, and the server rightly waits idle).
class InStatement {
public:
    InStatement();
    ~InStatement();
    InStatement(const InStatement&) = delete;
    InStatement& operator=(const InStatement&) = delete;

private:
    bool m_marked = false;
};

// SQLite: a statement waits for another connection's lock on the file (up to timeoutMs) as the
// window waits: the panel says it waits for another workstation, and 取消 ends the wait.
void waitOnFileLocks(const QSqlDatabase& db, int timeoutMs);

// Whether the connection's path was found dead while a work waited on it (the server could not
// be reached, or had nothing running for the statement): the statement was given up. Cleared when
// the connection is opened again (forgetLost).
bool foundLost(const QSqlDatabase& db);
void forgetLost(const QSqlDatabase& db);

// Whether the window's thread waits now. A timer or a result delivered from a thread that would
// start a statement of its own meanwhile waits for the end with after().
bool waiting();
// Runs f on the window's thread once no wait is under way (at once when none is).
void after(std::function<void()> f);

// Whether the calling thread is the database thread.
bool onDatabaseThread();

// Tests: how long a wait lasts before it is shown (1000 ms unless set), and what the panel
// shows now (empty when none is shown).
void setShowAfterMs(int ms);
QString shownText();
// Tests: takes 取消 on the panel shown now; false when none is shown or it offers none.
bool pressCancel();

} // namespace Wait
