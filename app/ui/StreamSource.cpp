#include "StreamSource.h"

#include "SchemaSource.h"

#include <QRegularExpression>

namespace Stream {

bool namesScratchTable(const QString& sql)
{
    // Compiled once: every keystroke of a list asks.
    static const QRegularExpression re(QStringLiteral("\\b(") + Schema::scratchTables().join(QLatin1Char('|')) + QStringLiteral(")\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

} // namespace Stream
