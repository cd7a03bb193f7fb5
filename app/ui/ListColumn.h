#pragma once
// The columns of a list: field, title, width and display format, and how values are shown.
#include "PrintHelpers.h"
#include "Sql.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

// Display formats of list columns. Any number or date format of FormatFloat / FormatDateTime
// (PrintHelpers.h) works too, so lists show values as the printed forms do.
namespace ColFmt {
inline constexpr const char* Text = "";
inline constexpr const char* Money = "#0.00";       // two decimals
inline constexpr const char* Price4 = "#0.0000";    // four decimals
inline constexpr const char* Date = "yyyy-mm-dd";
inline constexpr const char* DateTime = "yyyy-mm-dd hh:nn:ss";
inline constexpr const char* DayAndTime = ::DayAndTime; // the time only where it is not midnight
inline constexpr const char* Tick = "tick";         // flag as a tick box (1 ticked)
inline constexpr const char* TickInverse = "!tick"; // flag as a tick box (0 ticked)
inline constexpr const char* YesNo = "是/否";       // flag as 是 (1) / 否
inline constexpr const char* Recipe = "处方药/非处方药"; // IsRecipe as 处方药 (1) / 非处方药
} // namespace ColFmt

// One displayed column: the result field (any case), its title, width and display format.
// sortKey, when given, is what ORDER BY names for this column (an alias after a UNION, or a
// qualified name where a join makes the plain name ambiguous); else the field.
struct ListColumn {
    QString field;
    QString title;
    int width = 80;
    QString format = QString();
    QString sortKey = QString();
};

// Named bound values of a statement: {{":py", "AB%"}, {":id", 5}}.
using BindList = Sql::Binds;

// A flag shown as a tick box (ColFmt::Tick or ColFmt::TickInverse).
bool IsTickFormat(const QString& format);
// A flag shown as one of two words (ColFmt::YesNo, ColFmt::Recipe): the word for 1 and the
// word for any other value; nothing for another format.
std::optional<std::pair<QString, QString>> FlagWords(const QString& format);

// Formats one stored value for display by a ColFmt format.
QString FormatListValue(const QVariant& v, const QString& format);
