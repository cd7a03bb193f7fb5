#include "Outage.h"

#include <iterator>

namespace Outage {
namespace {

using S = State;
using E = Event;
using W = Word;

// A loss is told once the database has been asked whether it answers again (Reached or
// Unreached comes first); a caller's own words (Told) stand for it. A write whose outcome is not
// known stays unsure until it is looked up, on the next write or once the connection is opened
// again.
constexpr Step Table[] = {
    {S::Up, E::ReadCut, S::Cut, W::None},
    {S::Up, E::WriteCut, S::Unsaved, W::None},
    {S::Up, E::CommitCut, S::Unsure, W::None},
    {S::Up, E::Reopened, S::Back, W::None},

    {S::Cut, E::WriteCut, S::Unsaved, W::None},
    {S::Cut, E::CommitCut, S::Unsure, W::None},
    {S::Cut, E::Reached, S::Heard, W::RestoredRedo},
    {S::Cut, E::Unreached, S::Heard, W::Lost},
    {S::Cut, E::Told, S::Heard, W::None},

    {S::Unsaved, E::CommitCut, S::Unsure, W::None},
    {S::Unsaved, E::Reached, S::Heard, W::RestoredUnsaved},
    {S::Unsaved, E::Unreached, S::Heard, W::CutUnsaved},
    {S::Unsaved, E::Told, S::Heard, W::None},

    {S::Unsure, E::Unreached, S::UnsureDown, W::LostUnknown},
    {S::Unsure, E::Stored, S::Up, W::WasStored},
    {S::Unsure, E::NotStored, S::Up, W::WasNotStored},
    {S::Unsure, E::Told, S::UnsureDown, W::None},

    // A new loss after one the user heard of is told again, once the database was asked.
    {S::Heard, E::ReadCut, S::Cut, W::None},
    {S::Heard, E::WriteCut, S::Unsaved, W::None},
    {S::Heard, E::CommitCut, S::Unsure, W::None},
    {S::Heard, E::Reopened, S::Up, W::None},

    {S::UnsureDown, E::ReadCut, S::UnsureDown, W::Lost},
    {S::UnsureDown, E::WriteCut, S::UnsureDown, W::LostUnknown},
    {S::UnsureDown, E::Unreached, S::UnsureDown, W::LostUnknown},
    {S::UnsureDown, E::Stored, S::Up, W::WasStored},
    {S::UnsureDown, E::NotStored, S::Up, W::WasNotStored},

    {S::Back, E::ReadCut, S::Cut, W::None},
    {S::Back, E::WriteCut, S::Unsaved, W::None},
    {S::Back, E::CommitCut, S::Unsure, W::None},
    {S::Back, E::Reached, S::Up, W::Restored},
    {S::Back, E::Unreached, S::Heard, W::Lost},
    {S::Back, E::Told, S::Up, W::None},
};

} // namespace

Step step(State from, Event event)
{
    for (const Step& s : Table)
        if (s.from == from && s.event == event)
            return s;
    return {from, event, from, W::None};
}

bool untold(State state)
{
    return state == S::Cut || state == S::Unsaved || state == S::Unsure || state == S::Back;
}

bool good(Word word)
{
    return word == W::Restored || word == W::WasStored;
}

QString text(Word word, const QString& what)
{
    const QString action = what.isEmpty() ? QStringLiteral("操作") : what;
    switch (word) {
    case W::None:
        return {};
    case W::Lost:
        return QString::fromUtf8(DbLostText);
    case W::CutUnsaved:
        return QString::fromUtf8(DbCutUnsavedText);
    case W::LostUnknown:
        return QString::fromUtf8(DbLostUnknownText);
    case W::Restored:
        return QString::fromUtf8(DbRestoredText);
    case W::RestoredRedo:
        return QString::fromUtf8(DbRestoredRedoText);
    case W::RestoredUnsaved:
        return QString::fromUtf8(DbRestoredUnsavedText);
    case W::WasStored:
        return QString::fromUtf8(DbWasStoredText).arg(action);
    case W::WasNotStored:
        return QString::fromUtf8(DbWasNotStoredText).arg(action);
    }
    return {};
}

} // namespace Outage
