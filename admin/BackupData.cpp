#include "BackupData.h"

#include "app/ClockKey.h"
#include "app/DataModule.h"
#include "app/LockKeys.h"
#include "app/RowCopy.h"
#include "app/TableFile.h"
#include "sales/SaleTypes.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString Table = QStringLiteral("SaleDetail");

// Lines per insert statement: 50 lines of 18 columns stay under the oldest SQLite limit of
// 999 bound values, and save most of the round trips of one statement per line.
constexpr int LinesPerInsert = 50;

// A value in the form the column takes: PostgreSQL does not turn a number into text itself.
QVariant forColumn(const QVariant& v, QMetaType::Type type, bool pg)
{
    if (pg && type == QMetaType::QString && (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double))
        return QVariant(v.toString());
    return v;
}

} // namespace

QString BackupListSql()
{
    return QStringLiteral(
        "select S.SaleTime as SaleTime, S.Drug_ID as Drug_ID, D.DrugName as DrugName, D.DrugSpec as DrugSpec, "
        "S.SaleAmount as SaleAmount, S.SaleOnce as SaleOnce, ")
           + SaleDosesSql(QStringLiteral("S"), QStringLiteral("D"))
           + QStringLiteral(" as Doses, S.OutPrice as OutPrice, S.InPrice as InPrice, "
        "case when D.IsRecipe=0 then 1 else 0 end as OTC, D.PassNo as PassNo, "
        "O.OperName as SaleMan, C.Name as Customer "
        "from SaleDetail S left join DrugInfo D on D.Drug_ID=S.Drug_ID "
        "left join OperInfo O on O.Oper_ID=S.Oper_ID "
        "left join Customer C on C.Customer_ID=S.Customer_ID "
        "where ")
           + Sql::Period::condition(QStringLiteral("S.SaleTime"), QStringLiteral(":stime"), QStringLiteral(":etime"));
}

Sql::Binds BackupListBinds(const QDate& first, const QDate& last)
{
    Sql::Binds b;
    Sql::Period::days(first, last).bind(b, QStringLiteral(":stime"), QStringLiteral(":etime"));
    return b;
}

QString BackupListOrder()
{
    return QStringLiteral("S.SaleTime");
}

bool BackupSaleLines(const QSqlDatabase& db, const QDate& first, const QDate& last, const QString& path, qint64* rows,
                     QString* error)
{
    auto failed = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QHash<QString, QString> types = TableFile::DeclaredTypes(db, Table);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select * from SaleDetail where ")
                   + Sql::Period::condition(QStringLiteral("SaleTime"), QStringLiteral(":stime"), QStringLiteral(":etime"))
                   + QStringLiteral(" order by AutoIndex")))
        return failed(q.lastError().text());
    Sql::Period::days(first, last).bind(q, QStringLiteral(":stime"), QStringLiteral(":etime"));
    if (!q.exec())
        return failed(q.lastError().text());
    const QSqlRecord rec = q.record();
    QList<TableFile::Column> columns;
    for (int i = 0; i < rec.count(); ++i)
        columns << TableFile::Column{rec.fieldName(i), types.value(rec.fieldName(i).toLower())};
    TableFile::Writer w;
    if (!w.open(path, Table, columns))
        return failed(w.lastError());
    QVariantList row;
    while (q.next()) {
        row.clear();
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        if (!w.addRow(row))
            return failed(w.lastError());
    }
    if (q.lastError().isValid())
        return failed(q.lastError().text());
    if (!w.commit())
        return failed(w.lastError());
    if (rows)
        *rows = w.rowCount();
    return true;
}

SaleLinesRestore RestoreSaleLines(const QSqlDatabase& db, const QString& path)
{
    using Outcome = SaleLinesRestore::Outcome;
    SaleLinesRestore r;
    TableFile::Reader file;
    if (!file.open(path)) {
        r.outcome = Outcome::NotATableFile;
        r.error = file.lastError();
        return r;
    }
    const bool pg = Dialect::of(db).isPostgres();
    const QSqlRecord rec = db.record(pg ? Table.toLower() : Table);
    if (rec.isEmpty()) {
        r.error = QStringLiteral("table missing: ") + Table;
        return r;
    }

    // The file's columns that the table has; the key must be among them.
    struct Target {
        int fileColumn;
        QString name;
        QMetaType::Type type;
    };
    QList<Target> targets;
    bool hasKey = false;
    for (int i = 0; i < file.columns().size(); ++i) {
        const int f = rec.indexOf(file.columns().at(i).name);
        if (f < 0)
            continue;
        hasKey = hasKey || rec.fieldName(f).compare(QStringLiteral("AutoIndex"), Qt::CaseInsensitive) == 0;
        targets.append({i, rec.fieldName(f), static_cast<QMetaType::Type>(rec.field(f).metaType().id())});
    }
    if (file.table().compare(Table, Qt::CaseInsensitive) != 0 || !hasKey) {
        r.outcome = Outcome::WrongTable;
        return r;
    }

    QStringList names;
    for (const Target& t : targets)
        names << t.name;
    const QString row = QStringLiteral("(") + QStringList(targets.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    // A line whose key is taken is passed over by the statement itself: no savepoint per line,
    // and any other refusal fails the whole restore.
    const auto insertSql = [&](int lines) {
        return QStringLiteral("insert into SaleDetail (%1) values %2 on conflict (AutoIndex) do nothing")
            .arg(names.join(QLatin1Char(',')), QStringList(lines, row).join(QLatin1Char(',')));
    };

    Transaction tx(db);
    // Between two sales: the sums of the restored lines are written in bulk, in no fixed order.
    Sql::Error held;
    if (!tx.begin() || !ClockKey::hold(db, LockKey::SaleTicket, &held)) {
        r.error = tx.active() ? held.text : tx.lastError();
        return r;
    }
    QSqlQuery full(db);
    if (!full.prepare(insertSql(LinesPerInsert))) {
        r.error = full.lastError().text();
        return r;
    }
    QVariantList pending;
    int pendingLines = 0;
    qint64 lines = 0;
    qint64 inserted = 0; // counted into the result only once committed
    const auto flush = [&](QSqlQuery& ins) {
        for (int i = 0; i < pending.size(); ++i)
            ins.bindValue(i, pending.at(i));
        if (!ins.exec()) {
            r.error = ins.lastError().text();
            return false;
        }
        inserted += ins.numRowsAffected();
        pending.clear();
        pendingLines = 0;
        return true;
    };
    while (file.next()) {
        ++lines;
        for (const Target& t : targets)
            pending << forColumn(file.value(t.fileColumn), t.type, pg);
        if (++pendingLines == LinesPerInsert && !flush(full))
            return r; // rolls back
    }
    if (!file.lastError().isEmpty()) {
        r.error = file.lastError();
        return r;
    }
    if (pendingLines > 0) {
        QSqlQuery rest(db);
        if (!rest.prepare(insertSql(pendingLines))) {
            r.error = rest.lastError().text();
            return r;
        }
        if (!flush(rest))
            return r;
    }
    full.finish();
    if (!RowCopy::ResetSequences(db, Table, &r.error))
        return r;
    if (!tx.commit()) {
        r.error = tx.lastError();
        return r;
    }
    r.inserted = inserted;
    r.skipped = lines - inserted;
    r.outcome = Outcome::Done;
    return r;
}
