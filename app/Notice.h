#pragma once
// The one message box after a failed action. When the connection was lost, the data module says
// what became of the action in its words (Outage.h: a read not done, a write not stored, a write
// looked up); anything else is the screen's own text. One message per event: no screen's box
// before the data module's, nothing said twice in one action, and a loss nobody told is told
// once the window is free.
#include "DataModule.h"

#include <optional>

class QSqlQuery;

namespace Notice {

inline const char* const CancelledWriteText = "已取消,数据未保存。";

// After a failed statement: a lost connection, or a write not sent because an earlier one was
// looked up first, in the data module's words; a database that stayed busy past the wait,
// "数据库忙,数据未保存,请稍后重试!"; the user's 取消: nothing for a read, "已取消,数据未保存。" for a
// write; anything else, screenText ("数据库连接出错,请检查!" when empty).
void failed(const Sql::Error& error, const QString& screenText = {});
// The same from the failed query itself.
void failed(const QSqlQuery& query, const QString& screenText = {});
// A data function that only says that it failed: the loss this action met, or the earlier write
// looked up before this one was sent, in the data module's words; else screenText.
void failed(const QString& screenText = {}, const QString& caption = QStringLiteral("错误"));
// Whether the action met a loss of the connection the user has not heard of: its own text would
// be a second message (a shared block's failure texts ask this first).
bool metLoss();
// Tells what the data module has untold once the window is free (no question or dialog open, no
// wait, no transaction). Callable from any thread.
void later();

// A sale's or receipt's write whose outcome was lost (pending: its record, with its PendingWrite
// in `write`), looked up before that sale or receipt is done again. Stored: the record, now
// forgotten, for the caller to finish as after its commit. Not stored: forgotten. Still unknown:
// kept, the user told unknownText again. *goOn: the new write may go on.
template <class Pending>
std::optional<Pending> TakeStoredBeforeRedo(std::optional<Pending>& pending, const QString& unknownText, bool* goOn)
{
    *goOn = !pending;
    if (!pending)
        return std::nullopt;
    const Outcome o = DM().lookUpBeforeRedo(pending->write);
    if (o == Outcome::Unknown) {
        DM().lossTold();
        failed(unknownText);
        return std::nullopt;
    }
    std::optional<Pending> taken = std::move(pending);
    pending.reset();
    *goOn = o == Outcome::NotStored;
    return o == Outcome::Stored ? taken : std::nullopt;
}

} // namespace Notice
