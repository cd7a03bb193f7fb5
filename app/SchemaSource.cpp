#include "SchemaSource.h"

#include "SumFamilies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace Schema {
namespace {

QStringList rawStatements()
{
    static const QStringList all = [] {
        QStringList out;
        QDir dir(QStringLiteral(":/schema"));
        const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QString current;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                const QString t = line.trimmed();
                if (t.isEmpty() || t.startsWith(QStringLiteral("--")))
                    continue;
                current += line + QLatin1Char('\n');
                if (t.endsWith(QLatin1Char(';'))) {
                    current = current.trimmed();
                    current.chop(1);
                    out << current;
                    current.clear();
                }
            }
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
        }
        return out;
    }();
    return all;
}

// A statement marked "@SQLITE " or "@PG " belongs to that engine only (triggers are written in
// each engine's own language); empty for the other engine.
QString forEngine(const QString& s, bool pg)
{
    static const QLatin1String sqliteOnly("@SQLITE "), pgOnly("@PG ");
    if (s.startsWith(sqliteOnly))
        return pg ? QString() : s.mid(sqliteOnly.size());
    if (s.startsWith(pgOnly))
        return pg ? s.mid(pgOnly.size()) : QString();
    return s;
}

QString translate(QString s, Engine e)
{
    const bool pg = e == Engine::PostgreSQL;
    s = forEngine(s, pg);
    static const QRegularExpression ci(QStringLiteral("@CI\\(\\s*([A-Za-z_0-9]+)\\s*\\)"));
    s.replace(ci, pg ? QStringLiteral("upper(\\1) text_pattern_ops") : QStringLiteral("\\1 COLLATE NOCASE"));
    s.replace(QStringLiteral("@AUTO"), pg ? QStringLiteral("SERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
    s.replace(QStringLiteral("@INT"), QStringLiteral("INTEGER"));
    s.replace(QStringLiteral("@REAL"), pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL"));
    s.replace(QStringLiteral("@TEXT"), QStringLiteral("TEXT"));
    s.replace(QStringLiteral("@DATETIME"), pg ? QStringLiteral("TIMESTAMP(0)") : QStringLiteral("TEXT"));
    s.replace(QStringLiteral("@BLOB"), pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"));
    // A table read and written only by its key: SQLite keeps the rows in the key's order, with no
    // second copy of the key as an index.
    s.replace(QStringLiteral("@NOROWID"), pg ? QString() : QStringLiteral("WITHOUT ROWID"));
    return s;
}

QString createdTable(const QString& stmt)
{
    static const QRegularExpression re(QStringLiteral("^CREATE\\s+TABLE\\s+([A-Za-z_0-9]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(stmt);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

QStringList statements(Engine engine)
{
    QStringList out;
    for (const QString& s : rawStatements()) {
        // The sums' triggers are made from their families' declarations.
        if (s == QLatin1String("@GENERATED SUMS")) {
            out << SumFamilies::TriggerStatements(engine);
            continue;
        }
        const QString t = translate(s, engine);
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QString tableStatement(const QString& table, Engine engine)
{
    for (const QString& s : rawStatements()) {
        if (createdTable(s).compare(table, Qt::CaseInsensitive) == 0)
            return translate(s, engine);
    }
    return {};
}

QStringList tableNames()
{
    QStringList out;
    for (const QString& s : rawStatements()) {
        const QString t = createdTable(s);
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

const QStringList& scratchTables()
{
    static const QStringList names = {QStringLiteral("SaleStaTemp"), QStringLiteral("InOutInfo"), QStringLiteral("RecipeTemp")};
    return names;
}

QStringList scratchTableStatements(Engine engine)
{
    QStringList out;
    for (const QString& t : scratchTables()) {
        QString s = tableStatement(t, engine);
        if (s.isEmpty())
            continue;
        s.replace(QRegularExpression(QStringLiteral("^CREATE\\s+TABLE"), QRegularExpression::CaseInsensitiveOption),
                  QStringLiteral("CREATE TEMP TABLE"));
        out << s;
    }
    return out;
}

QString defaultChineseTsv()
{
    const QStringList candidates = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kelvaro/chinese.tsv"),
        QStringLiteral(KELVARO_DATA_DIR "/chinese/chinese.tsv"),
    };
    for (const QString& c : candidates) {
        if (QFile::exists(c))
            return c;
    }
    return {};
}

} // namespace Schema
