#include "ListOrder.h"

#include <QRegularExpression>

namespace Stream {
namespace {

// Where the last ORDER BY outside parentheses, quotes and comments begins (-1: none).
qsizetype lastTopLevelOrder(const QString& sql)
{
    static const QRegularExpression orderBy(QStringLiteral("\\Gorder\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    qsizetype found = -1;
    int depth = 0;
    const qsizetype len = sql.size();
    for (qsizetype i = 0; i < len; ++i) {
        const QChar ch = sql[i];
        if (ch == u'\'' || ch == u'"') {
            const qsizetype end = sql.indexOf(ch, i + 1);
            if (end < 0)
                return -1;
            i = end;
        } else if (ch == u'-' && i + 1 < len && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? len : end;
        } else if (ch == u'(') {
            ++depth;
        } else if (ch == u')') {
            --depth;
        } else if (depth == 0 && (ch == u'o' || ch == u'O') && (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == u'_'))
                   && orderBy.match(sql, i).hasMatch()) {
            found = i;
        }
    }
    return found;
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QString seekParameter(size_t term)
{
    return QStringLiteral(":seek_k%1").arg(term);
}

std::optional<std::vector<OrderTerm>> trailingOrder(const QString& sql)
{
    const qsizetype at = lastTopLevelOrder(sql);
    if (at < 0)
        return std::nullopt;
    static const QRegularExpression head(QStringLiteral("^order\\s+by\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression term(QStringLiteral("^\\s*(?:([A-Za-z_]\\w*)\\.)?([A-Za-z_]\\w*)(?:\\s+(asc|desc))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString clause = sql.mid(at);
    clause.remove(head);
    std::vector<OrderTerm> terms;
    for (const QString& part : clause.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = term.match(part);
        if (!m.hasMatch())
            return std::nullopt;
        terms.push_back({m.captured(1), m.captured(2), m.captured(3).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0});
    }
    return terms;
}

std::vector<int> orderColumns(const QString& sql, const std::vector<OrderTerm>& terms, const QSqlRecord& record)
{
    std::vector<int> columns;
    for (const OrderTerm& t : terms) {
        int found = -1;
        for (int c = 0; c < record.count(); ++c) {
            if (record.fieldName(c).compare(t.name, Qt::CaseInsensitive) != 0)
                continue;
            if (found >= 0)
                return {}; // two columns of that name
            found = c;
        }
        if (found < 0)
            return {};
        if (!t.qualifier.isEmpty()) {
            // The column of that name must be the qualified one: selected as itself, or under
            // its own name.
            const QString col = QRegularExpression::escape(t.name);
            const QRegularExpression selected(QStringLiteral("(?:^|[\\s,(])%1\\.%2(?:\\s+as\\s+%2)?\\s*(?:,|\\bfrom\\b)")
                                                  .arg(QRegularExpression::escape(t.qualifier), col),
                                              QRegularExpression::CaseInsensitiveOption);
            if (!selected.match(sql).hasMatch())
                return {};
        }
        columns.push_back(found);
    }
    return columns;
}

QString seekStatement(const QString& sql, const QSqlRecord& record, const std::vector<int>& columns, const std::vector<OrderTerm>& terms,
                      const std::vector<bool>& nullNow)
{
    // From the last term inwards: at or after the key on term i = past it on term i, or equal
    // on it and at or after it on the terms that follow. SQLite sorts NULLs first: past a NULL
    // in ascending order is any value, past a value in descending order is a smaller one or
    // NULL.
    const size_t n = columns.size();
    QString atOrAfter;
    QString equal;
    for (size_t k = n; k-- > 0;) {
        const QString c = quoted(record.fieldName(columns[k]));
        const QString v = seekParameter(k);
        const bool desc = terms[k].desc;
        const QString past = nullNow[k] ? (desc ? QStringLiteral("0") : c + QStringLiteral(" is not null"))
                                        : (desc ? QStringLiteral("(%1 < %2 or %1 is null)").arg(c, v) : QStringLiteral("%1 > %2").arg(c, v));
        const QString same = nullNow[k] ? c + QStringLiteral(" is null") : QStringLiteral("%1 = %2").arg(c, v);
        atOrAfter = atOrAfter.isEmpty() ? QStringLiteral("(%1 or %2)").arg(past, same)
                                        : QStringLiteral("(%1 or (%2 and %3))").arg(past, same, atOrAfter);
        equal = equal.isEmpty() ? same : same + QStringLiteral(" and ") + equal;
    }
    // The first term's range spelled on its own, so that the planner starts the walk of its
    // index there (an OR alone reads the index from its start).
    if (!terms[0].desc && !nullNow[0])
        atOrAfter = QStringLiteral("%1 >= %2 and %3").arg(quoted(record.fieldName(columns[0])), seekParameter(0), atOrAfter);
    // The outer statement adds no order of its own: the engine reads the inner one's rows in
    // its order (an ORDER BY here would sort every grouped row after the key again).
    return QStringLiteral("select *, (%1) from (%2) where %3").arg(equal, sql, atOrAfter);
}

} // namespace Stream
