#include "BackupData.h"

#include "app/BulkWork.h"
#include "app/DataModule.h"
#include "app/RowCopy.h"
#include "app/Summaries.h"
#include "app/TableFile.h"
#include "app/Wait.h"
#include "sales/SaleTypes.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <functional>

namespace {

const QString Table = QStringLiteral("SaleDetail");
const QString Draws = QStringLiteral("HerbalDrawInfo");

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

namespace {

// Writes the rows of a table in the period (by its time column): the file's table at `path`, or
// with no path a part of the file open in w.
bool writeRows(const QSqlDatabase& db, const QString& table, const QDate& first, const QDate& last, TableFile::Writer& w,
               const QString& path, QString* error)
{
    const QHash<QString, QString> types = TableFile::DeclaredTypes(db, table);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select * from %1 where ").arg(table)
                   + Sql::Period::condition(QStringLiteral("SaleTime"), QStringLiteral(":stime"), QStringLiteral(":etime"))
                   + QStringLiteral(" order by AutoIndex"))) {
        *error = q.lastError().text();
        return false;
    }
    Sql::Period::days(first, last).bind(q, QStringLiteral(":stime"), QStringLiteral(":etime"));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    const QSqlRecord rec = q.record();
    QList<TableFile::Column> columns;
    for (int i = 0; i < rec.count(); ++i)
        columns << TableFile::Column{rec.fieldName(i), types.value(rec.fieldName(i).toLower())};
    if (!(path.isEmpty() ? w.addPart(table, columns) : w.open(path, table, columns))) {
        *error = w.lastError();
        return false;
    }
    QVariantList row;
    while (q.next()) {
        row.clear();
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        if (!w.addRow(row)) {
            *error = w.lastError();
            return false;
        }
    }
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

bool BackupSaleLines(const QSqlDatabase& db, const QDate& first, const QDate& last, const QString& path, qint64* rows,
                     QString* error)
{
    QString text;
    TableFile::Writer w;
    if (!writeRows(db, Table, first, last, w, path, &text) || !writeRows(db, Draws, first, last, w, {}, &text) || !w.commit()) {
        if (error)
            *error = w.lastError().isEmpty() ? text : w.lastError();
        return false;
    }
    if (rows)
        *rows = w.rowCount();
    return true;
}

namespace {

// The file's columns that a table has.
struct Target {
    int fileColumn;
    QString name;
    QMetaType::Type type;
};
QList<Target> targetsOf(const QSqlDatabase& db, const QString& table, const TableFile::Reader& file, bool withKey)
{
    const QSqlRecord rec = db.record(Dialect::of(db).isPostgres() ? table.toLower() : table);
    QList<Target> out;
    for (int i = 0; i < file.columns().size(); ++i) {
        const int f = rec.indexOf(file.columns().at(i).name);
        if (f < 0 || (!withKey && rec.fieldName(f).compare(QStringLiteral("AutoIndex"), Qt::CaseInsensitive) == 0))
            continue;
        out.append({i, rec.fieldName(f), static_cast<QMetaType::Type>(rec.field(f).metaType().id())});
    }
    return out;
}

QStringList namesOf(const QList<Target>& targets)
{
    QStringList names;
    for (const Target& t : targets)
        names << t.name;
    return names;
}

bool plainExec(const QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

// A scratch table of the connection holding a file's rows for the columns given, its rows
// copied in fifty at a time. done counts the rows read.
bool loadScratch(const QSqlDatabase& db, const QString& scratch, const QString& table, TableFile::Reader& file, const QList<Target>& targets,
                 const std::function<void(qint64)>& done, QString* error)
{
    const bool pg = Dialect::of(db).isPostgres();
    const QStringList names = namesOf(targets);
    if (!plainExec(db, QStringLiteral("drop table if exists %1").arg(scratch), error)
        || !plainExec(db, QStringLiteral("create temp table %1 as select %2 from %3 where 1=0").arg(scratch, names.join(QLatin1Char(',')), table),
                      error))
        return false;
    const QString row = QStringLiteral("(") + QStringList(targets.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const auto insertSql = [&](int rows) {
        return QStringLiteral("insert into %1 (%2) values %3").arg(scratch, names.join(QLatin1Char(',')), QStringList(rows, row).join(QLatin1Char(',')));
    };
    QSqlQuery full(db);
    if (!full.prepare(insertSql(LinesPerInsert))) {
        *error = full.lastError().text();
        return false;
    }
    QVariantList pending;
    int pendingRows = 0;
    qint64 read = 0;
    const auto flush = [&](QSqlQuery& ins) {
        for (int i = 0; i < pending.size(); ++i)
            ins.bindValue(i, pending.at(i));
        if (!ins.exec()) {
            *error = ins.lastError().text();
            return false;
        }
        pending.clear();
        pendingRows = 0;
        return true;
    };
    while (file.next()) {
        for (const Target& t : targets)
            pending << forColumn(file.value(t.fileColumn), t.type, pg);
        if (++pendingRows == LinesPerInsert && !flush(full))
            return false;
        if (++read % 4096 == 0)
            done(read);
    }
    if (!file.lastError().isEmpty()) {
        *error = file.lastError();
        return false;
    }
    if (pendingRows > 0) {
        QSqlQuery rest(db);
        if (!rest.prepare(insertSql(pendingRows))) {
            *error = rest.lastError().text();
            return false;
        }
        if (!flush(rest))
            return false;
    }
    done(read);
    return true;
}

} // namespace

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
    if (db.record(pg ? Table.toLower() : Table).isEmpty()) {
        r.error = QStringLiteral("table missing: ") + Table;
        return r;
    }
    const QList<Target> targets = targetsOf(db, Table, file, true);
    const QStringList names = namesOf(targets);
    if (file.table().compare(Table, Qt::CaseInsensitive) != 0 || !names.contains(QStringLiteral("AutoIndex"), Qt::CaseInsensitive)) {
        r.outcome = Outcome::WrongTable;
        return r;
    }
    r.drawsKept = file.parts().contains(Draws, Qt::CaseInsensitive);
    const qint64 fileLines = file.rowCount();
    file.close();

    qint64 lines = 0;
    qint64 inserted = 0; // counted into the result only once committed
    BulkWork::Steps steps;
    // Outside the settlements' lock: the file's lines into a scratch table, those whose key the
    // table holds left out, the rest with their sums and their draws (old lines, which no sale
    // takes; the sums' triggers stand aside, the lines are summed in one statement).
    steps.outside = [&](QString* error) {
        TableFile::Reader rows;
        QString markError;
        const auto mark = Summaries::Mark(db, &markError);
        if (!rows.open(path) || !mark) {
            *error = rows.lastError().isEmpty() ? markError : rows.lastError();
            return false;
        }
        const int total = static_cast<int>(std::min<qint64>(fileLines, 1 << 30)) + 1;
        lines = 0;
        if (!Summaries::StandAside(db, error)
            || !loadScratch(db, QStringLiteral("RestoreLines"), Table, rows, targets,
                            [&](qint64 n) {
                                lines = n;
                                Wait::progress(static_cast<int>(n), total);
                            },
                            error)
            // Every later statement looks lines up by their key here: with an index and the
            // table's real size the server never scans it once per sale line (a temporary table
            // has no statistics, and the sale lines' may still count the period as deleted).
            || !plainExec(db, QStringLiteral("create index RestoreLinesKey on RestoreLines (AutoIndex)"), error)
            || (pg && !plainExec(db, QStringLiteral("analyze RestoreLines"), error))
            || !plainExec(db, QStringLiteral("delete from RestoreLines where AutoIndex in (select AutoIndex from SaleDetail)"), error))
            return false;
        // Keys the file brings above the tills' next ones move those on first, so that no sale
        // meanwhile takes one of them (PostgreSQL; SQLite's writers are serial).
        if (pg && !plainExec(db,
                             QStringLiteral("select setval(Q.seq,K.k) from (select pg_get_serial_sequence('saledetail','autoindex')::regclass as seq) Q,"
                                            "(select max(AutoIndex) as k from RestoreLines) K where K.k>coalesce(pg_sequence_last_value(Q.seq),0)"),
                             error))
            return false;
        QSqlQuery ins(db);
        if (!ins.exec(QStringLiteral("insert into SaleDetail (%1) select %1 from RestoreLines where 1=1 on conflict (AutoIndex) do nothing")
                          .arg(names.join(QLatin1Char(','))))) {
            *error = ins.lastError().text();
            return false;
        }
        inserted = ins.numRowsAffected();
        if (!Summaries::AddLines(db, Table, QStringLiteral(" and S.AutoIndex in (select AutoIndex from RestoreLines)"), {}, 1, *mark, error))
            return false;
        if (!r.drawsKept) {
            // An older file: its compounds' lines come back without their draws.
            const auto n = Sql::scalar(db, QStringLiteral("select count(*) from RestoreLines R join DrugInfo D on D.Drug_ID=R.Drug_ID"
                                                          " where D.IsHerbal=1"));
            r.compoundLines = n ? n->toLongLong() : 0;
        } else {
            // The draws of the lines put back, under keys of their own (nothing names a draw), but
            // for a line whose draws stayed when it went.
            TableFile::Reader drawRows;
            if (!drawRows.open(path, Draws)) {
                *error = drawRows.lastError();
                return false;
            }
            const QList<Target> drawTargets = targetsOf(db, Draws, drawRows, false);
            const QString drawNames = namesOf(drawTargets).join(QLatin1Char(','));
            if (!loadScratch(db, QStringLiteral("RestoreDraws"), Draws, drawRows, drawTargets, [](qint64) {}, error)
                || (pg && !plainExec(db, QStringLiteral("analyze RestoreDraws"), error))
                || !plainExec(db,
                              QStringLiteral("insert into HerbalDrawInfo (%1) select %1 from RestoreDraws R where Sale_Index in"
                                             " (select AutoIndex from RestoreLines) and not exists (select 1 from HerbalDrawInfo H"
                                             " where H.Sale_Index=R.Sale_Index)")
                                  .arg(drawNames),
                              error)
                || !plainExec(db, QStringLiteral("drop table RestoreDraws"), error))
                return false;
        }
        Wait::progress(total, total);
        return Summaries::StandBack(db, error) && plainExec(db, QStringLiteral("drop table RestoreLines"), error);
    };
    // Between two sales: the keys' sequence past every key, the tills' since included.
    steps.under = [&](QString* error) { return RowCopy::ResetSequences(db, Table, error); };
    const BulkWork::Result done = BulkWork::Run(db, Activity::Restore, steps);
    if (!done.ok) {
        r.error = done.error;
        return r;
    }
    r.inserted = inserted;
    r.skipped = lines - inserted;
    r.outcome = Outcome::Done;
    return r;
}
