/*
 * Turns stored values into list text: tick formats show no text, two-word flag formats pick a word
 * by whether the value is 1, and every other format goes to the printed forms' DisplayText.
 */
#include "ListColumn.h"

#include "PrintHelpers.h"

bool IsTickFormat(const QString& f)
{
    return f == QLatin1String(ColFmt::Tick) || f == QLatin1String(ColFmt::TickInverse);
}

std::optional<std::pair<QString, QString>> FlagWords(const QString& f)
{
    for (const char* words : {ColFmt::YesNo, ColFmt::Recipe}) {
        if (f == QString::fromUtf8(words)) {
            // The format string is itself the pair of words, split at its slash.
            const QStringList pair = f.split(QLatin1Char('/'));
            return std::make_pair(pair.at(0), pair.at(1));
        }
    }
    return std::nullopt;
}

QString FormatListValue(const QVariant& v, const QString& format)
{
    if (v.isNull() || IsTickFormat(format))
        return QString();
    if (const auto words = FlagWords(format))
        return v.toInt() == 1 ? words->first : words->second;
    // Number and date formats are those of the printed forms, so lists and reports agree.
    return DisplayText(v, format);
}
