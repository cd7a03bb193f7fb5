/*
 * Builds a fresh database in one transaction. Each of the engine's schema statements runs in
 * order. Then, when a path is given, the character table is loaded from a tab-separated UTF-8
 * file. The first failing statement, file open or row insert returns false at once, without
 * commit. Its database text, with the statement or input line, goes to error.
 */
#include "Schema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace Schema {

bool build(const QSqlDatabase& db, const QString& chineseTsv, QString* error)
{
    const Engine engine = Dialect::of(db).engine();
    Transaction tx(db);
    if (!tx.begin()) {
        if (error)
            *error = tx.lastError();
        return false;
    }
    QSqlQuery q(db);
    for (const QString& stmt : statements(engine)) {
        if (!q.exec(stmt)) {
            if (error)
                *error = q.lastError().text() + QStringLiteral("\n") + stmt;
            return false;
        }
    }
    if (!chineseTsv.isEmpty()) {
        QFile f(chineseTsv);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            if (error)
                *error = QStringLiteral("cannot read ") + chineseTsv;
            return false;
        }
        // The insert is prepared once and reused for every line of the file.
        if (!q.prepare(QStringLiteral("INSERT INTO Chinese (cn, qp, wb) VALUES (:cn, :qp, :wb)"))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        QTextStream in(&f);
        in.setEncoding(QStringConverter::Utf8);
        QString line;
        while (in.readLineInto(&line)) {
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // A line with fewer than three tab-separated fields still inserts: value() gives a
            // default-constructed string for each missing field rather than failing.
            const QStringList cols = line.split(QLatin1Char('\t'));
            q.bindValue(QStringLiteral(":cn"), cols.value(0));
            q.bindValue(QStringLiteral(":qp"), cols.value(1));
            q.bindValue(QStringLiteral(":wb"), cols.value(2));
            if (!q.exec()) {
                if (error)
                    *error = q.lastError().text() + QStringLiteral(" (") + line + QLatin1Char(')');
                return false;
            }
        }
    }
    // The commit comes only after every statement and every character row has gone in.
    if (!tx.commit()) {
        if (error)
            *error = tx.lastError();
        return false;
    }
    return true;
}

} // namespace Schema
