#include "RowCopy.h"

#include "DataModule.h"
#include "Sql.h"

#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace RowCopy {
namespace {

constexpr qint64 ProgressEvery = 1024;
// Rows a savepoint holds on PostgreSQL (a refused one sends its batch again row by row).
constexpr size_t RowsPerBatch = 500;

struct Target {
    int fileColumn;
    QString name;
    QMetaType::Type type;
};

// A value in the form the target column takes. PostgreSQL does not turn a number into text
// on its own; SQLite stores whatever it gets by the column's affinity.
QVariant forTarget(const QVariant& v, QMetaType::Type type, bool pg)
{
    if (!pg)
        return v;
    const int id = v.typeId();
    const bool numeric = id == QMetaType::LongLong || id == QMetaType::Double;
    if (type == QMetaType::QString && numeric)
        return QVariant(v.toString());
    return v;
}

} // namespace

bool ResetSequences(const QSqlDatabase& db, const QString& table, QString* error)
{
    if (!Dialect::of(db).isPostgres())
        return true;
    const QString t = table.toLower();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT a.attname, pg_get_serial_sequence(:t1, a.attname) FROM pg_attribute a "
                             "WHERE a.attrelid = to_regclass(:t2) AND a.attnum > 0 AND NOT a.attisdropped"));
    q.bindValue(QStringLiteral(":t1"), t);
    q.bindValue(QStringLiteral(":t2"), t);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    QList<QPair<QString, QString>> serials;
    while (q.next()) {
        if (!q.value(1).isNull())
            serials.append({q.value(0).toString(), q.value(1).toString()});
    }
    for (const auto& s : serials) {
        // The column name comes from the catalogue, the table from the program's own list.
        QSqlQuery set(db);
        set.prepare(QStringLiteral("SELECT setval(:seq, (SELECT GREATEST(COALESCE(MAX(%1), 0), 0) + 1 FROM %2), false)")
                        .arg(s.first, t));
        set.bindValue(QStringLiteral(":seq"), s.second);
        if (!set.exec()) {
            if (error)
                *error = set.lastError().text();
            return false;
        }
    }
    return true;
}

Result CopyRows(const QSqlDatabase& db, const QString& table, TableFile::Reader& rows, const Options& options)
{
    Result r;
    const bool pg = Dialect::of(db).isPostgres();
    const QSqlRecord rec = db.record(pg ? table.toLower() : table);
    if (rec.isEmpty()) {
        r.ok = false;
        r.error = QStringLiteral("table missing: ") + table;
        return r;
    }

    QList<Target> targets;
    int keyTarget = -1;
    const auto& columns = rows.columns();
    for (int i = 0; i < columns.size(); ++i) {
        const int f = rec.indexOf(columns.at(i).name);
        if (f < 0) {
            r.droppedColumns << columns.at(i).name;
            continue;
        }
        if (!options.replaceKey.isEmpty() && columns.at(i).name.compare(options.replaceKey, Qt::CaseInsensitive) == 0)
            keyTarget = static_cast<int>(targets.size());
        targets.append({i, rec.fieldName(f), static_cast<QMetaType::Type>(rec.field(f).metaType().id())});
    }

    // The table's rows go in together: in a transaction of their own, or in a savepoint of the
    // caller's (an import of every table at once).
    Transaction tx(db);
    Savepoint part(db);
    const bool nested = InTransaction(db);
    if (!(nested ? part.begin() : tx.begin())) {
        r.ok = false;
        r.error = nested ? part.lastError() : tx.lastError();
        return r;
    }

    // One prepared insert per pattern of filled columns; a table has few of them.
    QHash<QByteArray, std::shared_ptr<QSqlQuery>> inserts;
    auto insertFor = [&](const QByteArray& mask) -> std::shared_ptr<QSqlQuery> {
        auto it = inserts.find(mask);
        if (it != inserts.end())
            return it.value();
        QStringList names;
        QStringList marks;
        for (int t = 0; t < targets.size(); ++t) {
            if (mask.at(t)) {
                names << targets.at(t).name;
                marks << QStringLiteral("?");
            }
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        auto q = std::make_shared<QSqlQuery>(db);
        if (!q->prepare(sql))
            q.reset();
        inserts.insert(mask, q);
        return q;
    };

    int renameTarget = -1;
    if (options.renameKey) {
        for (int t = 0; t < targets.size(); ++t) {
            if (targets.at(t).name.compare(options.renameColumn, Qt::CaseInsensitive) == 0)
                renameTarget = t;
        }
    }
    const bool useSavepoints = pg || keyTarget >= 0;
    QSqlQuery savepoint(db);
    QSqlQuery remove(db);
    if (keyTarget >= 0)
        remove.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, targets.at(keyTarget).name));

    // A row as read from the file: every value, and its place there.
    struct Row {
        QVariantList values;
        qint64 number = 0;
    };
    const auto rowValueOf = [&columns](const Row& row) {
        return [&columns, &row](const QString& name) -> QVariant {
            for (int i = 0; i < columns.size(); ++i) {
                if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                    return row.values.value(i);
            }
            return {};
        };
    };
    const auto maskOf = [&](const Row& row) {
        QByteArray mask(targets.size(), 0);
        for (int t = 0; t < targets.size(); ++t)
            mask[t] = row.values.at(targets.at(t).fileColumn).isNull() ? 0 : 1;
        return mask;
    };
    // Binds the row's values (the renamed key in place of the file's when given) and inserts it.
    const auto insertRow = [&](QSqlQuery& ins, const Row& row, const QByteArray& mask, const std::optional<QVariant>& newKey) {
        const auto rowValue = rowValueOf(row);
        int pos = 0;
        for (int t = 0; t < targets.size(); ++t) {
            if (!mask.at(t))
                continue;
            QVariant v = row.values.at(targets.at(t).fileColumn);
            if (options.convert)
                v = options.convert(targets.at(t).name, v, rowValue);
            if (t == renameTarget && newKey)
                v = *newKey;
            ins.bindValue(pos++, forTarget(v, targets.at(t).type, pg));
        }
        return ins.exec();
    };
    const auto refused = [&](const Row& row, const QString& rowError, QString reason) {
        if (reason.isEmpty())
            reason = rowError.section(QLatin1Char('\n'), 0, 0);
        ++r.refused;
        ++r.reasons[reason];
        if (options.rowRefused)
            options.rowRefused(QStringLiteral("第%1行（%2=%3）：%4")
                                   .arg(row.number)
                                   .arg(columns.isEmpty() ? QString() : columns.first().name, row.values.value(0).toString(), rowError));
        if (options.keepRefused)
            options.keepRefused(row.values, reason);
    };
    // One row on its own (in a savepoint of its own where a refusal must not end the copy).
    const auto copyOne = [&](const Row& row) {
        const QByteArray mask = maskOf(row);
        const std::shared_ptr<QSqlQuery> ins = insertFor(mask);
        if (!ins) {
            refused(row, QStringLiteral("cannot prepare the insert into ") + table, {});
            return;
        }
        if (useSavepoints)
            savepoint.exec(QStringLiteral("SAVEPOINT rowcopy"));
        bool ok = true;
        QString rowError;
        QString reason;
        if (keyTarget >= 0 && mask.at(keyTarget)) {
            remove.bindValue(0, forTarget(row.values.at(targets.at(keyTarget).fileColumn), targets.at(keyTarget).type, pg));
            ok = remove.exec();
            if (!ok)
                rowError = remove.lastError().text();
        }
        if (ok) {
            ok = insertRow(*ins, row, mask, std::nullopt);
            if (!ok) {
                Sql::Error e = Sql::errorOf(*ins);
                // A duplicate clock key that nothing else names: the row takes a free key.
                if (e.isUnique() && renameTarget >= 0 && keyTarget < 0 && mask.at(renameTarget)) {
                    if (const auto fresh = options.renameKey(row.values.at(targets.at(renameTarget).fileColumn))) {
                        if (useSavepoints)
                            savepoint.exec(QStringLiteral("ROLLBACK TO SAVEPOINT rowcopy"));
                        ok = insertRow(*ins, row, mask, fresh);
                        if (ok)
                            ++r.renamed;
                        else
                            e = Sql::errorOf(*ins);
                    }
                }
                if (!ok) {
                    rowError = e.text;
                    reason = e.isUnique() ? QString::fromUtf8(DuplicateKeyReason) : e.text.section(QLatin1Char('\n'), 0, 0);
                }
            }
        }
        if (useSavepoints) {
            // Rolling back keeps the savepoint open: without its release every refused row
            // would nest one level deeper, and the server holds a lock per level until the
            // end (a large file of refused rows ran out of lock space and failed).
            if (!ok)
                savepoint.exec(QStringLiteral("ROLLBACK TO SAVEPOINT rowcopy"));
            savepoint.exec(QStringLiteral("RELEASE SAVEPOINT rowcopy"));
        }
        if (ok)
            ++r.copied;
        else
            refused(row, rowError, reason);
    };
    // Rows that replace none go in batches on PostgreSQL: a batch in one savepoint, again row by
    // row when one of them is refused.
    const bool batches = pg && keyTarget < 0;
    std::vector<Row> batch;
    const auto copyBatch = [&]() {
        if (batch.empty())
            return;
        savepoint.exec(QStringLiteral("SAVEPOINT rowbatch"));
        bool ok = true;
        for (const Row& row : batch) {
            const QByteArray mask = maskOf(row);
            const std::shared_ptr<QSqlQuery> ins = insertFor(mask);
            if (!ins || !insertRow(*ins, row, mask, std::nullopt)) {
                ok = false;
                break;
            }
        }
        if (!ok)
            savepoint.exec(QStringLiteral("ROLLBACK TO SAVEPOINT rowbatch"));
        savepoint.exec(QStringLiteral("RELEASE SAVEPOINT rowbatch"));
        if (ok)
            r.copied += static_cast<qint64>(batch.size());
        else
            for (const Row& row : batch)
                copyOne(row);
        batch.clear();
    };
    const qint64 total = rows.rowCount();
    qint64 done = 0;
    while (rows.next()) {
        Row row;
        row.number = done + 1;
        row.values.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row.values << rows.value(i);
        // A row without a single value in a column the table has holds nothing to copy: it is
        // refused, not inserted as a row of defaults.
        if (!maskOf(row).contains('\1')) {
            refused(row, QStringLiteral("a row without values for ") + table, QString::fromUtf8(EmptyRowReason));
        } else if (batches) {
            batch.push_back(std::move(row));
            if (batch.size() >= RowsPerBatch)
                copyBatch();
        } else {
            copyOne(row);
        }
        ++done;
        if (options.progress && done % ProgressEvery == 0)
            options.progress(done, total);
    }
    copyBatch();
    if (!rows.lastError().isEmpty()) {
        r.ok = false;
        r.error = rows.lastError();
        r.copied = 0;
        return r; // rolls back
    }
    inserts.clear();
    remove.finish();
    QString seqError;
    if (!ResetSequences(db, table, &seqError)) {
        r.ok = false;
        r.error = seqError;
        r.copied = 0;
        return r;
    }
    if (!(nested ? part.release() : tx.commit())) {
        r.ok = false;
        r.error = nested ? part.lastError() : tx.lastError();
        r.copied = 0;
        return r;
    }
    if (options.progress)
        options.progress(done, total);
    return r;
}

} // namespace RowCopy
