#include "Upgrade.h"

#include "AppLock.h"
#include "ClockKey.h"
#include "DatabaseFile.h"
#include "FileUtil.h"
#include "LockKeys.h"
#include "Password.h"
#include "RowCopy.h"
#include "Schema.h"
#include "SumFamilies.h"
#include "Summaries.h"
#include "Sql.h"
#include "TableFile.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <optional>

namespace Upgrade {
namespace {

const char* const PromoteTableList[] = {
    "cabinet", "VersionInfo", "CashActionType", "CashDetail", "Chinese", "SupplyerInfo", "ManufactureInfo",
    "OperInfo", "DrugType", "DrugKind", "DrugType1", "DrugType2", "DrugUnit", "MedicamentType", "StockOutType",
    "DrugInfo", "DrugPart", "Customer", "Mixture", "StockInfo", "StorageInfo", "ChangePriceLog", "CustomerDetail",
    "InferiorStockInfo", "SaleDetail", "StockOutInfo", "SupplyerDetail", "DrugCheck", "PartStorageInfo",
    "PartSaleDetail", "StockPlan", "SaleStaTemp", "SaleTemp", "StorageCheck", "Environment", "SupplyerCheck",
    "HealthCheck", "RecipeLog", "RecipeLogDetail", "RecipeTemp", "OperCabinet", "CommunicateParam", "DepartInfo",
    "StorageLowLevel", "Pact", "PactDrug", "InOutInfo", "ReturnDrug", "QualityRecord", "PowerSet", "DeviceRecord",
    "MeasureDev", "MeasureCheck", "QualityQry", "TrainInfo", "MedicalHickeyInfo", "DevCheckInfo", "AutoDialTime",
    "YBSaleTemp", "YiBaoIDMap", "CabinetChangeInfo", "ReportInfo", "KickBackDrug", "Accident", "DestroyInfo",
    "HerbCheck", "Refuse",
};

const char* const WorkFolderTemplate = "NewDrugDB.db";

const char* const ManifestName = "tables.lst";
const char* const RefusedFolderName = "refused";

void say(const Progress& p, const QString& text)
{
    if (p.status)
        p.status(text);
}

// Keys built from the clock that one row carries: a later row with the same key in an older
// database is a second row written in the same second, not a copy.
struct ClockKey {
    const char* table;
    const char* column;
    // Rows of other tables that name the key under another column name.
    QList<QPair<const char*, const char*>> alsoNamedBy;
};

const ClockKey ClockKeys[] = {
    {"StockInfo", "Stock_Index", {{"QualityRecord", "RecordID"}}},
    {"Pact", "PactNo", {}},
    {"RecipeLog", "TicketNo", {}},
};

const ClockKey* clockKeyOf(const QString& table)
{
    for (const ClockKey& k : ClockKeys) {
        if (table.compare(QLatin1String(k.table), Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

// The next key after key in its own format: "yyyyMMddhhmmss" one second later; with a line
// number behind it ("...001"), the next line number of the same second while there is one.
std::optional<QString> nextClockKey(const QString& key)
{
    if (key.size() < 14)
        return std::nullopt;
    for (const QChar c : key) {
        if (!c.isDigit())
            return std::nullopt;
    }
    const QDate d = QDate::fromString(key.left(8), QStringLiteral("yyyyMMdd"));
    const QTime t = QTime::fromString(key.mid(8, 6), QStringLiteral("HHmmss"));
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    const QDateTime when(d, t, Qt::UTC);
    const QString line = key.mid(14);
    if (!line.isEmpty()) {
        const QString next = QString::number(line.toLongLong() + 1).rightJustified(line.size(), QLatin1Char('0'));
        if (next.size() == line.size())
            return key.left(14) + next;
        return when.addSecs(1).toString(QStringLiteral("yyyyMMddHHmmss")) + QString::number(1).rightJustified(line.size(), QLatin1Char('0'));
    }
    return when.addSecs(1).toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Values of one column of a work file, added to out; false when the file has no such column.
bool collectColumn(const QString& file, const QString& column, QSet<QString>* out)
{
    TableFile::Reader r;
    if (!r.open(file))
        return false;
    int index = -1;
    for (int i = 0; i < r.columns().size(); ++i) {
        if (r.columns().at(i).name.compare(column, Qt::CaseInsensitive) == 0)
            index = i;
    }
    if (index < 0)
        return false;
    while (r.next()) {
        if (!r.isNull(index))
            out->insert(r.value(index).toString());
    }
    return true;
}

// Hands out free keys for rows whose clock key a unique key refused. A key that any other
// exported row names stays refused: which of the two rows it meant cannot be told.
class FreeClockKeys {
public:
    FreeClockKeys(const QSqlDatabase& target, const QString& workFolder, const ClockKey& key, const QStringList& exported)
        : m_target(target)
        , m_work(workFolder)
        , m_key(key)
        , m_exported(exported)
    {
    }

    std::optional<QVariant> operator()(const QVariant& refused)
    {
        load();
        const QString key = refused.toString();
        if (m_named.contains(key))
            return std::nullopt;
        std::optional<QString> candidate = nextClockKey(key);
        for (int tries = 0; candidate && tries < 100000; ++tries) {
            if (!m_taken.contains(*candidate) && !m_named.contains(*candidate)) {
                const auto used = Sql::hasRow(m_target, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :k").arg(QLatin1String(m_key.table), QLatin1String(m_key.column)),
                                              {{QStringLiteral(":k"), *candidate}});
                if (!used)
                    return std::nullopt;
                if (!*used) {
                    m_taken.insert(*candidate);
                    return QVariant(*candidate);
                }
            }
            candidate = nextClockKey(*candidate);
        }
        return std::nullopt;
    }

private:
    void load()
    {
        if (m_loaded)
            return;
        m_loaded = true;
        const QString table = QLatin1String(m_key.table);
        const QString column = QLatin1String(m_key.column);
        collectColumn(WorkFile(m_work, table), column, &m_taken);
        for (const QString& other : m_exported) {
            if (other.compare(table, Qt::CaseInsensitive) != 0)
                collectColumn(WorkFile(m_work, other), column, &m_named);
        }
        for (const auto& also : m_key.alsoNamedBy) {
            if (m_exported.contains(QLatin1String(also.first), Qt::CaseInsensitive))
                collectColumn(WorkFile(m_work, QLatin1String(also.first)), QLatin1String(also.second), &m_named);
        }
    }

    QSqlDatabase m_target;
    QString m_work;
    const ClockKey& m_key;
    QStringList m_exported;
    bool m_loaded = false;
    QSet<QString> m_taken; // every key of the table's own work file, and the keys handed out
    QSet<QString> m_named; // keys that rows of other tables name
};

// Reads the export's list of tables; nothing when there is none.
std::optional<QStringList> readManifest(const QString& workFolder)
{
    QFile f(ManifestPath(workFolder));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QStringList tables;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QString t = QString::fromUtf8(line).trimmed();
        if (!t.isEmpty())
            tables << t;
    }
    return tables;
}

bool writeManifest(const QString& workFolder, const QStringList& tables, QString* error)
{
    QSaveFile f(ManifestPath(workFolder));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        *error = f.errorString();
        return false;
    }
    f.write(tables.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

void removeFolder(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(f));
    QDir().rmdir(folder);
}

// Moves every file of from into to (made when missing); false when one cannot be moved.
bool moveFiles(const QString& from, const QString& to, QString* error)
{
    if (!QDir().mkpath(to)) {
        *error = QStringLiteral("cannot create ") + to;
        return false;
    }
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDir src(from);
    for (const QString& f : src.entryList(QDir::Files)) {
        const QString target = QDir(to).filePath(f);
        if (!QFile::rename(src.filePath(f), target)) {
            if (!QFile::copy(src.filePath(f), target)) {
                *error = QStringLiteral("cannot write ") + target;
                return false;
            }
            QFile::remove(src.filePath(f));
        }
    }
    QDir().rmdir(from);
    return true;
}

// The tables of the export that already hold rows in the target, in copying order; those the
// empty database delivers with rows (replaced by key) do not count, nor a table the target
// lacks (its copy reports it).
QStringList tablesWithRows(const QSqlDatabase& target, const QStringList& exported)
{
    QStringList out;
    for (const QString& table : PromoteTables()) {
        if (!exported.contains(table, Qt::CaseInsensitive) || !ReplaceKey(table).isEmpty())
            continue;
        QSqlQuery q(target);
        if (q.exec(QStringLiteral("select 1 from %1").arg(table) + Dialect::of(target).limit(1)) && q.next())
            out << table;
    }
    return out;
}

} // namespace

QString ManifestPath(const QString& workFolder)
{
    return QDir(workFolder).filePath(QString::fromLatin1(ManifestName));
}

namespace {

// A table's name as the schema spells it (the list above keeps the spelling its work files were
// named by).
QString shownTable(const QString& table)
{
    for (const QString& t : Schema::tableNames())
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return t;
    return table;
}

} // namespace

QString RefusalsText(const Refusals& refusals)
{
    QStringList lines;
    for (const Refusal& r : refusals)
        lines << QStringLiteral("%1：%2 行（%3）").arg(shownTable(r.table)).arg(r.rows).arg(r.reason);
    return lines.join(QLatin1Char('\n'));
}

QStringList PromoteTables()
{
    QStringList out;
    for (const char* t : PromoteTableList)
        out << QString::fromLatin1(t);
    // A table of the current layout missing from the list would be emptied by the upgrade; the
    // sums of the lines are built from the copied lines instead.
    for (const QString& t : Schema::tableNames()) {
        if (!out.contains(t, Qt::CaseInsensitive) && !Summaries::Tables().contains(t, Qt::CaseInsensitive))
            out << t;
    }
    return out;
}

QString WorkFile(const QString& workFolder, const QString& table)
{
    return QDir(workFolder).filePath(table + QStringLiteral(".dat"));
}

TableFile::RowConvert PasswordsAsHashes(const QString& table)
{
    // A stored value that is already a hash stays as it is.
    auto hashed = [](const QVariant& v) -> QVariant {
        const QString text = v.toString();
        if (v.isNull() || text.startsWith(QLatin1String("$argon2")))
            return v;
        return HashPassword(text);
    };
    if (table.compare(QLatin1String("OperInfo"), Qt::CaseInsensitive) == 0) {
        return [hashed](const QString& column, const QVariant& v, const std::function<QVariant(const QString&)>&) {
            return column.compare(QLatin1String("OperPwd"), Qt::CaseInsensitive) == 0 ? hashed(v) : v;
        };
    }
    if (table.compare(QLatin1String("VersionInfo"), Qt::CaseInsensitive) == 0) {
        return [hashed](const QString& column, const QVariant& v, const std::function<QVariant(const QString&)>& row) {
            if (column.compare(QLatin1String("Content"), Qt::CaseInsensitive) != 0)
                return v;
            const QString name = row(QStringLiteral("Name")).toString();
            static const QStringList secrets = {QStringLiteral("Vostrel"), QStringLiteral("AdminPwd"), QStringLiteral("NewOperPwd")};
            return secrets.contains(name, Qt::CaseInsensitive) ? hashed(v) : v;
        };
    }
    return {};
}

QString ReplaceKey(const QString& table)
{
    static const QList<QPair<QString, QString>> keys = {
        {QStringLiteral("VersionInfo"), QStringLiteral("Name")},
        {QStringLiteral("PowerSet"), QStringLiteral("Depart")},
        {QStringLiteral("Chinese"), QStringLiteral("cn")},
        {QStringLiteral("StockOutType"), QStringLiteral("OutType_ID")},
    };
    for (const auto& k : keys) {
        if (k.first.compare(table, Qt::CaseInsensitive) == 0)
            return k.second;
    }
    return {};
}

bool EnsureWorkFolder(const QString& workFolder)
{
    QDir dir(workFolder);
    if (dir.exists())
        return true;
    if (!QDir().mkpath(workFolder))
        return false;
    // The work files hold operator data.
    QFile::setPermissions(workFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

bool OpenPlainConnection(const QString& name, const ConnectionParams& params, QString* error)
{
    if (params.engine == Engine::SQLite && !QFileInfo(params.sqlitePath).isFile()) {
        // QSQLITE would create an empty file in its place.
        if (error)
            *error = QStringLiteral("database file missing: ") + params.sqlitePath;
        return false;
    }
    QSqlDatabase db = AddDatabase(name, params);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return false;
    }
    if (params.engine == Engine::SQLite)
        QSqlQuery(db).exec(SqlitePageCachePragma());
    if (params.engine == Engine::PostgreSQL) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
        q.exec(QStringLiteral("SET standard_conforming_strings TO on"));
    }
    return true;
}

void CloseConnection(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

ExportResult SourceToTemp(const QSqlDatabase& source, const QString& workFolder, const Progress& progress)
{
    ExportResult r;
    say(progress, QStringLiteral("正在备份当前数据库!"));
    // An export that stops half-way leaves no list, so no import takes it for complete.
    QFile::remove(ManifestPath(workFolder));
    const QStringList present = source.tables(QSql::Tables);
    auto has = [&present](const QString& t) {
        for (const QString& p : present) {
            if (p.compare(t, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    QStringList missingCore;
    for (const QString& t : DatabaseFile::CoreTables()) {
        if (!has(t))
            missingCore << t;
    }
    if (!missingCore.isEmpty()) {
        r.ok = false;
        r.error = QStringLiteral("源数据库不是本系统的数据库（缺少表 %1）").arg(missingCore.join(QStringLiteral("、")));
        return r;
    }
    QStringList written;
    for (const QString& table : PromoteTables()) {
        const QString file = WorkFile(workFolder, table);
        QFile::remove(file);
        // An older database may not have every table of the list yet.
        if (!has(table))
            continue;
        say(progress, QStringLiteral("正在备份 ") + shownTable(table) + QStringLiteral(" 表, 请稍候"));
        QString error;
        TableFile::Progress rowsDone;
        if (progress.rows)
            rowsDone = [&progress](qint64 n) { progress.rows(n, 0); };
        // Work files may stay behind after a failed step: no password goes into them in the clear.
        if (!TableFile::ExportTable(source, table, file, &error, rowsDone, PasswordsAsHashes(table))) {
            r.ok = false;
            r.table = table;
            r.error = error;
            return r;
        }
        written << table;
        ++r.tables;
    }
    QString error;
    if (!writeManifest(workFolder, written, &error)) {
        r.ok = false;
        r.error = error;
        return r;
    }
    say(progress, QStringLiteral("数据库备份完成!"));
    return r;
}

ImportResult TempToPromote(const QSqlDatabase& target, const QString& workFolder, const Progress& progress,
                           const ImportOptions& options)
{
    ImportResult r;
    auto failed = [&r](const QString& table, const QString& error) {
        r.ok = false;
        r.table = table;
        r.error = error;
        return r;
    };
    const std::optional<QStringList> exported = readManifest(workFolder);
    if (!exported)
        return failed({}, QStringLiteral("没有完整的备份数据，请先执行第一步：将源数据库数据备份出来。"));
    // Every table the export wrote must still have a readable work file of its own, or the
    // upgrade would empty it.
    for (const QString& table : *exported) {
        const QString file = WorkFile(workFolder, table);
        TableFile::Reader check;
        if (!QFileInfo::exists(file))
            return failed(table, QStringLiteral("备份文件不存在: ") + file);
        if (!check.open(file))
            return failed(table, QStringLiteral("备份文件无法读取: ") + file + QStringLiteral(" (") + check.lastError() + QLatin1Char(')'));
        if (check.table().compare(table, Qt::CaseInsensitive) != 0)
            return failed(table, QStringLiteral("备份文件不是该表的数据: ") + file + QStringLiteral(" (") + check.table() + QLatin1Char(')'));
    }
    // A target that already holds rows (an earlier import) would get every row without a key
    // of its own a second time.
    const QStringList filled = tablesWithRows(target, *exported);
    if (!filled.isEmpty())
        return failed({}, QStringLiteral("目标数据库中已有数据（%1），不能再导入：请导入到新建的空数据库中。")
                                          .arg(filled.join(QStringLiteral("、"))));
    say(progress, QStringLiteral("正在升级数据库"));
    // One transaction: an import cut off anywhere (stopped, killed, its server gone) leaves the
    // target as empty as it was, and nothing of it outlives it. The lines are copied as they
    // are and summed once at the end, inside it.
    Transaction tx(target);
    Summaries::BulkChange sums(target);
    QString sumsError;
    if (!tx.begin() || !sums.begin(&sumsError))
        return failed({}, tx.active() ? sumsError : tx.lastError());
    // On PostgreSQL the sums' triggers are off for the copy: standing aside they still kept
    // every line copied until the end (with a savepoint per row a server process grew to
    // 13 GB for a busy store's lines).
    const bool pg = Dialect::of(target).isPostgres();
    const auto sumTriggers = [&](bool on) {
        for (const auto& [table, trigger] : SumFamilies::TriggerNames(Engine::PostgreSQL)) {
            QSqlQuery q(target);
            if (!q.exec(QStringLiteral("alter table %1 %2 trigger %3").arg(table, on ? QStringLiteral("enable") : QStringLiteral("disable"), trigger))) {
                sumsError = q.lastError().text();
                return false;
            }
        }
        return true;
    };
    if (pg && !sumTriggers(false))
        return failed({}, sumsError);
    for (const QString& table : PromoteTables()) {
        if (!exported->contains(table, Qt::CaseInsensitive))
            continue; // the older database did not have this table
        const QString file = WorkFile(workFolder, table);
        say(progress, QStringLiteral("正在升级 ") + shownTable(table) + QStringLiteral(" 表, 请稍候"));
        TableFile::Reader reader;
        RowCopy::Result copied;
        std::unique_ptr<TableFile::Writer> kept;
        QString keptError;
        if (!reader.open(file)) {
            copied.ok = false;
            copied.error = reader.lastError();
        } else {
            RowCopy::Options o;
            o.replaceKey = ReplaceKey(table);
            o.progress = progress.rows;
            o.convert = PasswordsAsHashes(table);
            if (options.rowRefused)
                o.rowRefused = [&options, &table](const QString& e) { options.rowRefused(table, e); };
            if (!options.refusedFolder.isEmpty()) {
                o.keepRefused = [&](const QVariantList& row, const QString& reason) {
                    if (!keptError.isEmpty())
                        return;
                    if (!kept) {
                        QList<TableFile::Column> columns = reader.columns();
                        columns << TableFile::Column{QStringLiteral("RefusedReason"), QStringLiteral("TEXT")};
                        kept = std::make_unique<TableFile::Writer>();
                        if (!QDir().mkpath(options.refusedFolder)
                            || !kept->open(WorkFile(options.refusedFolder, table), table, columns)) {
                            keptError = kept->lastError().isEmpty() ? QStringLiteral("cannot create ") + options.refusedFolder
                                                                    : kept->lastError();
                            return;
                        }
                    }
                    if (!kept->addRow(QVariantList(row) << reason))
                        keptError = kept->lastError();
                };
            }
            std::unique_ptr<FreeClockKeys> freeKeys;
            if (const ClockKey* key = clockKeyOf(table)) {
                freeKeys = std::make_unique<FreeClockKeys>(target, workFolder, *key, *exported);
                o.renameColumn = QLatin1String(key->column);
                o.renameKey = [&freeKeys](const QVariant& v) { return (*freeKeys)(v); };
            }
            copied = RowCopy::CopyRows(target, table, reader, o);
            // The planner's figures of the table as copied, inside the transaction: a retry
            // after a killed import found the table recorded as empty and looked up each storage
            // row's batch through the wrong index (17 minutes instead of one).
            if (copied.ok && pg) {
                QSqlQuery analyze(target);
                if (!analyze.exec(QStringLiteral("analyze ") + table)) {
                    copied.ok = false;
                    copied.error = analyze.lastError().text();
                }
            }
            // A refused row that cannot be kept is a row lost: the table counts as failed.
            if (copied.ok && kept && keptError.isEmpty() && !kept->commit())
                keptError = kept->lastError();
            if (copied.ok && !keptError.isEmpty()) {
                copied.ok = false;
                copied.error = QStringLiteral("cannot keep the refused rows: ") + keptError;
            }
        }
        if (!copied.ok) {
            if (r.ok) {
                r.ok = false;
                r.table = table;
                r.error = copied.error;
            }
            if (options.tableFailed)
                options.tableFailed(table, copied.error);
            if (options.stopOnTableError)
                return r;
            continue;
        }
        r.copied += copied.copied;
        r.refused += copied.refused;
        r.renamed += copied.renamed;
        for (auto it = copied.reasons.cbegin(); it != copied.reasons.cend(); ++it)
            r.refusals << Refusal{table, it.key(), it.value()};
        if (kept)
            r.refusedFiles << WorkFile(options.refusedFolder, table);
        ++r.tables;
    }
    // A table that could not be written was reported; nothing is kept, so that the next
    // attempt finds the target empty.
    if (!r.ok)
        return r;
    QString error;
    if (options.serverCorrections && !ApplyServerCorrections(target, &error))
        return failed({}, error);
    if (pg && !sumTriggers(true))
        return failed({}, sumsError);
    if (!sums.finish(std::nullopt, std::nullopt, &error))
        return failed({}, error);
    if (!tx.commit())
        return failed({}, tx.lastError());
    say(progress, QString());
    return r;
}

bool ClearTempData(const QString& workFolder, QString* error)
{
    QDir dir(workFolder);
    if (!dir.exists())
        return true;
    for (const QString& table : PromoteTables()) {
        QFile::remove(WorkFile(workFolder, table));
        QFile::remove(WorkFile(workFolder, table) + QStringLiteral(".part"));
    }
    QFile::remove(ManifestPath(workFolder));
    QFile::remove(dir.filePath(QString::fromLatin1(WorkFolderTemplate)));
    removeFolder(dir.filePath(QString::fromLatin1(RefusedFolderName)));
    if (!QDir().rmdir(workFolder)) {
        if (error)
            *error = QStringLiteral("cannot remove the folder ") + workFolder;
        return false;
    }
    return true;
}

bool ApplyServerCorrections(const QSqlDatabase& target, QString* error)
{
    auto failed = [error](const QSqlQuery& q) {
        if (error)
            *error = q.lastError().text();
        return false;
    };
    Transaction tx(target);
    if (!InTransaction(target) && !tx.begin()) {
        if (error)
            *error = tx.lastError();
        return false;
    }
    // Between two sales: the sale lines and stock rows change in bulk.
    Sql::Error held;
    if (!::ClockKey::hold(target, LockKey::SaleTicket, &held)) {
        if (error)
            *error = held.text;
        return false;
    }
    QSqlQuery q(target);
    if (!q.exec(QStringLiteral("update SaleDetail set Sale_ID=Oper_ID where Sale_ID is Null")))
        return failed(q);
    // The first storage place, in the order the places were made.
    if (!q.exec(QStringLiteral("select Name from Cabinet where Name is not null order by Cabinet_ID")))
        return failed(q);
    if (q.next()) {
        const QString first = q.value(0).toString();
        q.finish();
        if (!q.prepare(QStringLiteral("update StorageInfo set Cabinet=:CN where Cabinet not in "
                                      "(select Name from Cabinet where Name is not null)")))
            return failed(q);
        q.bindValue(QStringLiteral(":CN"), first);
        if (!q.exec())
            return failed(q);
    }
    // With no storage place at all there is nowhere to move stock to: it keeps its place.
    if (!q.exec(QStringLiteral("update Cabinet set isCabinet=1 where isCabinet is null")))
        return failed(q);
    if (tx.active() && !tx.commit()) {
        if (error)
            *error = tx.lastError();
        return false;
    }
    return true;
}

LocalResult UpgradeLocalFile(const QString& database, const QString& templateFile, const QString& workFolder,
                             const Progress& progress, const LocalOptions& options)
{
    LocalResult r;
    auto failed = [&r](Status s, const QString& table, const QString& error) {
        r.status = s;
        r.table = table;
        r.error = error;
        return r;
    };
    AppLock lock;
    if (!lock.acquire(database, AppLock::Mode::Exclusive))
        return failed(Status::Locked, {}, QStringLiteral("the database is in use"));
    if (!EnsureWorkFolder(workFolder))
        return failed(Status::ExportFailed, {}, QStringLiteral("cannot create ") + workFolder);

    const QString sourceName = QStringLiteral("corvessa_upgrade_source");
    ConnectionParams sp;
    sp.engine = Engine::SQLite;
    sp.sqlitePath = database;
    QString error;
    if (!OpenPlainConnection(sourceName, sp, &error))
        return failed(Status::ExportFailed, {}, error);
    ExportResult exported = SourceToTemp(QSqlDatabase::database(sourceName, false), workFolder, progress);
    CloseConnection(sourceName);
    if (!exported.ok)
        return failed(Status::ExportFailed, exported.table, exported.error);

    // The new database is filled beside the work files; the old one stays whole until the
    // new one is complete.
    const QString fresh = QDir(workFolder).filePath(QString::fromLatin1(WorkFolderTemplate));
    QFile::remove(fresh);
    if (!FileUtil::IsValidDatabase(templateFile, &error))
        return failed(Status::TemplateFailed, {}, templateFile + QStringLiteral(": ") + error);
    if (!QFile::copy(templateFile, fresh))
        return failed(Status::TemplateFailed, {}, QStringLiteral("cannot copy ") + templateFile);
    QFile::setPermissions(fresh, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const QString refusedWork = QDir(workFolder).filePath(QString::fromLatin1(RefusedFolderName));
    removeFolder(refusedWork);
    const QString targetName = QStringLiteral("corvessa_upgrade_target");
    ConnectionParams tp = sp;
    tp.sqlitePath = fresh;
    if (!OpenPlainConnection(targetName, tp, &error))
        return failed(Status::TemplateFailed, {}, error);
    ImportResult imported;
    {
        QSqlDatabase target = QSqlDatabase::database(targetName, false);
        QSqlQuery pragmas(target);
        // A work file until it is complete: no need to survive a crash, the old file does.
        pragmas.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        pragmas.exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));
        pragmas.finish();
        ImportOptions o;
        o.stopOnTableError = true;
        o.refusedFolder = refusedWork;
        imported = TempToPromote(target, workFolder, progress, o);
    }
    CloseConnection(targetName);
    if (!imported.ok) {
        QFile::remove(fresh);
        removeFolder(refusedWork);
        return failed(Status::ImportFailed, imported.table, imported.error);
    }
    r.copied = imported.copied;
    r.refused = imported.refused;
    r.renamed = imported.renamed;
    r.refusals = imported.refusals;

    if (!FileUtil::IsValidDatabase(fresh, &error)) {
        QFile::remove(fresh);
        removeFolder(refusedWork);
        return failed(Status::ImportFailed, {}, error);
    }
    // No row is dropped without the user knowing: stopping here leaves the old file as it was.
    if (!r.refusals.isEmpty() && options.goOn && !options.goOn(r.refusals)) {
        QFile::remove(fresh);
        ClearTempData(workFolder, &r.clearError);
        return failed(Status::Stopped, {}, QString());
    }
    // The old database and the refused rows are kept in the backup folder before the
    // database is replaced.
    const QString keep = options.backupFolder.isEmpty() ? QFileInfo(database).absolutePath() : options.backupFolder;
    QDir().mkpath(keep);
    r.safetyCopy = DatabaseFile::StampedCopyPath(keep, QStringLiteral("升级前"));
    if (!FileUtil::CopyLiveDatabase(database, r.safetyCopy, &error)) {
        QFile::remove(r.safetyCopy);
        QFile::remove(fresh);
        removeFolder(refusedWork);
        return failed(Status::ReplaceFailed, {}, QStringLiteral("cannot keep a safety copy: ") + error);
    }
    QFile::setPermissions(r.safetyCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!imported.refusedFiles.isEmpty()) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        r.refusedFolder = QDir(keep).filePath(QStringLiteral("升级拒绝的行") + stamp);
        if (!moveFiles(refusedWork, r.refusedFolder, &error)) {
            QFile::remove(fresh);
            return failed(Status::ReplaceFailed, {}, error);
        }
    }
    const QFileDevice::Permissions perms = QFile::permissions(database);
    if (!FileUtil::ReplaceFile(fresh, database, &error))
        return failed(Status::ReplaceFailed, {}, error);
    if (perms)
        QFile::setPermissions(database, perms);
    ClearTempData(workFolder, &r.clearError);
    return r;
}

} // namespace Upgrade
