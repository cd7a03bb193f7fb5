#include "ListColumn.h"

#include "PrintHelpers.h"

bool IsTickFormat(const QString& f)
{
    return f == QLatin1String(ColFmt::Tick) || f == QLatin1String(ColFmt::TickInverse);
}

QString FormatListValue(const QVariant& v, const QString& format)
{
    if (v.isNull() || IsTickFormat(format))
        return QString();
    if (format == QString::fromUtf8(ColFmt::YesNo))
        return v.toInt() == 1 ? QStringLiteral("是") : QStringLiteral("否");
    // Number and date formats are those of the printed forms, so lists and reports agree.
    return DisplayText(v, format);
}
