#pragma once
// The bound on every list's held rows together (HeldRows.h): a list that holds rows tells
// held(); past the bound the lists shown least recently let go of theirs (never one on show
// now), and a list whose screen closed or that stays hidden lets go of its own (QueryList).
// A list that let go reads its rows again when a sort or a print needs them.
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>

namespace HeldBound {

// All lists' held rows together: a year's statistics by drug at ten years held about 40 MB,
// and the program beside them (its screens, fonts, SQLite's page caches) most of the 300 MB it
// must stay under.
inline constexpr size_t DefaultBytes = size_t(96) << 20;

// The list holds rows of this size now (0: none); lists shown less recently let go of theirs
// (letGo, which tells held(list, 0)) while all together pass the bound.
void held(QWidget* list, size_t bytes, const std::function<void()>& letGo = {});
// The list is on show now (the most recently shown).
void shown(QWidget* list);
// Every list's held rows together.
size_t total();
// Tests: another bound (0: the default).
void setBound(size_t bytes);

} // namespace HeldBound
