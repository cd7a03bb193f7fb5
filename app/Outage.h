#pragma once
// What the user has been told of the program's connection, as one state, and the one word each
// event gives: the data module moves the state, the window's thread says the word (Notice.h).
// Every message a user can get after a fault is in this table.
#include <QString>

inline const char* const DbLostText = "与数据库的连接已中断,请稍后重试!";
inline const char* const DbCutUnsavedText = "与数据库的连接已中断,数据未保存,请稍后重新操作!";
inline const char* const DbLostUnknownText = "与数据库的连接已中断,无法确认刚才的数据是否已经保存。连接恢复后程序会查明并告诉您。";
inline const char* const DbRestoredText = "与数据库的连接曾经中断,现已恢复。";
inline const char* const DbRestoredRedoText = "与数据库的连接曾经中断,现已恢复。刚才的操作没有完成,请重新操作!";
inline const char* const DbRestoredUnsavedText = "与数据库的连接曾经中断,现已恢复。刚才的操作没有完成,数据未保存,请重新操作!";
inline const char* const DbWasStoredText = "刚才的%1已经保存。";
inline const char* const DbWasNotStoredText = "刚才的%1未保存,请重新操作!";

namespace Outage {

enum class State {
    Up,         // working, nothing untold
    Cut,        // a read was cut off with the connection; untold
    Unsaved,    // a write was cut off before its COMMIT: not stored; untold
    Unsure,     // a write's reply was lost and what became of it is not known; untold
    Heard,      // the user heard of the loss: the program's connection opened again goes unsaid
    UnsureDown, // a write's outcome unknown, and the user told: looked up once the database answers
    Back,       // opened again after a loss nobody was told of; untold
};

enum class Event {
    ReadCut,   // a read failed with the connection
    WriteCut,  // a write failed with the connection before its COMMIT went out
    CommitCut, // the reply to a COMMIT was lost and the server could not be asked
    Reached,   // the database answers (asked before a word is said)
    Unreached, // the database does not answer
    Reopened,  // the program's connection was opened again
    Stored,    // the unsure write was looked up: stored
    NotStored, // looked up: not stored
    Told,      // a caller told the user in its own words
};

enum class Word {
    None,
    Lost,            // "与数据库的连接已中断,请稍后重试!"
    CutUnsaved,      // "与数据库的连接已中断,数据未保存,请稍后重新操作!"
    LostUnknown,     // "…无法确认刚才的数据是否已经保存。连接恢复后程序会查明并告诉您。"
    Restored,        // "与数据库的连接曾经中断,现已恢复。"
    RestoredRedo,    // "…现已恢复。刚才的操作没有完成,请重新操作!"
    RestoredUnsaved, // "…现已恢复。刚才的操作没有完成,数据未保存,请重新操作!"
    WasStored,       // "刚才的{what}已经保存。"
    WasNotStored,    // "刚才的{what}未保存,请重新操作!"
};

struct Step {
    State from;
    Event event;
    State to;
    Word word;
};

// The step of (state, event); a pair the table does not hold keeps the state and says nothing.
Step step(State from, Event event);
// The user's text of a word; what names the action of a write looked up ("药品出库"; a plain
// "操作" when unnamed).
QString text(Word word, const QString& what = {});
// Whether a state holds something the user has not been told.
bool untold(State state);
// A word that brings good news (told as information, not as an error).
bool good(Word word);

// A word with its text, as the data module hands it to the window.
struct Said {
    Word word = Word::None;
    QString text;
    bool empty() const { return word == Word::None; }
};

} // namespace Outage
