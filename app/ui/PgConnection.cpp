#include "PgConnection.h"

#include "StreamSource.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace Stream {
namespace {

QString targetOf(const QSqlDatabase& db)
{
    return db.hostName() + QLatin1Char(':') + QString::number(db.port()) + QLatin1Char('/') + db.databaseName()
           + QLatin1Char('@') + db.userName();
}

// ":name" placeholders as "$n" (the same name takes the same number), skipping quoted texts
// and "::" casts; the values in number order.
QString numberedPlaceholders(const QString& sql, const Sql::Binds& binds, std::vector<QVariant>& values, QString* error)
{
    // The text between placeholders is copied a span at a time: a till search's statement is
    // several thousand characters long and is converted on every keystroke.
    QString out;
    out.reserve(sql.size());
    std::vector<QStringView> names;
    const QStringView text(sql);
    const qsizetype len = text.size();
    qsizetype copied = 0; // text before this position is in out
    for (qsizetype i = 0; i < len; ++i) {
        const QChar ch = text[i];
        if (ch == u'\'' || ch == u'"') {
            const qsizetype end = text.indexOf(ch, i + 1);
            i = (end < 0 ? len : end + 1) - 1;
            continue;
        }
        const bool placeholder = ch == u':' && i + 1 < len && (text[i + 1].isLetter() || text[i + 1] == u'_')
                                 && (i == 0 || text[i - 1] != u':');
        if (!placeholder)
            continue;
        qsizetype j = i + 1;
        while (j < len && (text[j].isLetterOrNumber() || text[j] == u'_'))
            ++j;
        const QStringView name = text.mid(i, j - i);
        auto it = std::find_if(names.begin(), names.end(), [&](QStringView n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == names.end()) {
            auto b = std::find_if(binds.begin(), binds.end(), [&](const auto& p) { return name.compare(p.first, Qt::CaseInsensitive) == 0; });
            if (b == binds.end()) {
                if (error)
                    *error = QStringLiteral("no value for ") + name.toString();
                return QString();
            }
            names.push_back(name);
            values.push_back(DbValue::toDb(b->second));
            it = names.end() - 1;
        }
        out += text.mid(copied, i - copied);
        out += QLatin1Char('$');
        out += QString::number(it - names.begin() + 1);
        copied = j;
        i = j - 1;
    }
    out += text.mid(copied);
    return out;
}

} // namespace

bool simple(const QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

void setListPlanner(const QSqlDatabase& db)
{
    simple(db, QStringLiteral("SET random_page_cost TO 1.1"), nullptr);
}

void SideConnection::keep(const QSqlDatabase& main, const std::function<void()>& beforeDrop)
{
    const QString wanted = targetOf(main);
    if (target == wanted && db.isValid())
        return;
    if (db.isValid()) {
        if (beforeDrop)
            beforeDrop();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    target = wanted;
    db = QSqlDatabase::cloneDatabase(main, name);
}

bool SideConnection::open(bool& fresh, QString* error, const std::function<void()>& beforeDrop)
{
    fresh = false;
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("no connection");
        return false;
    }
    if (db.isOpen() && PgConnectionAlive(pgHandle(db)))
        return true;
    // Never opened, or the server dropped it (the driver may call it closed already): opened
    // again on the same object, once what was read on it is kept.
    if (beforeDrop)
        beforeDrop();
    db.close();
    fresh = true;
    if (db.open())
        return true;
    if (error)
        *error = db.lastError().text();
    return false;
}

PGconn* pgHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle is a PGconn* (its type name is that of the struct behind it).
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(v.constData());
}

PgParams::PgParams(const QString& sql, const Sql::Binds& binds, QString* error)
{
    std::vector<QVariant> values;
    text = numberedPlaceholders(sql, binds, values, error);
    texts.reserve(values.size());
    for (const QVariant& v : values) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            types.push_back(20); // int8
            texts.push_back(QByteArray::number(v.toLongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            types.push_back(701); // float8
            texts.push_back(QByteArray::number(v.toDouble(), 'g', 17));
            break;
        default:
            types.push_back(0);
            texts.push_back(v.toString().toUtf8());
        }
    }
    for (size_t i = 0; i < values.size(); ++i)
        ptrs.push_back(boundNull(values[i]) ? nullptr : texts[i].constData());
}

} // namespace Stream
