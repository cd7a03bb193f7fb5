/*
 * Builds and caches the benchmark databases and provides the helpers the benchmarks share.
 * BenchSizes reads the sizes from environment variables, and its tag also names the SQLite file.
 * open() creates the schema or catches it up, then runs the fill of each registered area, in
 * order, wherever that area's BenchAreas stamp is missing, older or smaller than asked. It marks
 * SumBulk so the summary tables are built once at the end, folds the sums and reopens through the
 * program's connection routine. forEachEngine runs a benchmark body over SQLite and, when a server
 * URL is set, PostgreSQL; the other functions write dialect-specific SQL fragments, random codes,
 * timings and memory figures.
 */
#include "BenchGen.h"

#include "Schema.h"
#include "Sql.h"
#include "Summaries.h"

#include <algorithm>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QWidget>
#include <QUrl>

#include <cstdio>
#include <optional>
#include <type_traits>

// Starts from the member defaults. A scale of decade or busyyear sets the large sizes, which
// differ only in years of sales (ten against one), and the tag records the scale so each size set
// gets its own SQLite file.
BenchSizes::BenchSizes()
{
    const QString scale = qEnvironmentVariable("KELVARO_BENCH_SCALE");
    if (scale == QLatin1String("decade") || scale == QLatin1String("busyyear")) {
        drugs = 200000;
        storageRows = 1000000;
        saleLines = 20000000;
        customers = 40000;
        saleYears = scale == QLatin1String("decade") ? 10 : 1;
        tag = scale;
    }
    // Overrides one size from a positive integer variable; zero, negative or unparsable values
    // leave it alone. The first override turns an empty or scale tag into custom, and each
    // override appends its value: with scale decade, DRUGS=5000 and SALES=100 the tag becomes
    // custom-5000-100.
    const auto size = [this](const char* name, auto& value) {
        bool ok = false;
        const qint64 v = qEnvironmentVariable(name).toLongLong(&ok);
        if (ok && v > 0) {
            // Casts to whatever type the member has, so one generic lambda serves every counter.
            value = static_cast<std::remove_reference_t<decltype(value)>>(v);
            if (tag.isEmpty() || tag == QLatin1String("decade") || tag == QLatin1String("busyyear"))
                tag = QStringLiteral("custom");
            tag += QLatin1Char('-') + QString::number(v);
        }
    };
    size("KELVARO_BENCH_DRUGS", drugs);
    size("KELVARO_BENCH_RECEIPTS", storageRows);
    size("KELVARO_BENCH_SALES", saleLines);
    size("KELVARO_BENCH_YEARS", saleYears);
}

namespace BenchGen {
namespace {

std::vector<Area>& areas()
{
    // A function-local static, so the registry exists whenever addArea is first called, even
    // during static initialisation of another file.
    static std::vector<Area> a;
    return a;
}

ConnectionParams benchParams(Engine engine)
{
    ConnectionParams p;
    p.engine = engine;
    if (engine == Engine::SQLite) {
        p.sqlitePath = sqlitePath();
    } else {
        // The port defaults to 5432 when the URL has none, and the leading slash of the URL path
        // is cut to leave the database name.
        const QUrl url(qEnvironmentVariable("KELVARO_BENCH_PGURL"));
        p.host = url.host() + QLatin1Char(':') + QString::number(url.port(5432));
        p.database = url.path().mid(1);
        p.user = url.userName();
        p.password = url.password();
    }
    return p;
}

// Drugs: pinyin, second pinyin, Wubi and barcode codes; most approved, a few compounds.
bool fillDrugs(const QSqlDatabase& db, const BenchSizes& s, QRandomGenerator& rng)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO DrugInfo (DrugName, SecondName, DrugSpec, DrugUnit, DrugType, DrugKind, MedicamentType, Manufacturer, "
                             "PY_Code, PY_Code_Sec, D_Code, Item_Code, ValidTime, IsChecked, IsHerbal, IsActive) "
                             "VALUES (:n, :n2, :spec, '盒', '西药', '非处方药', '片剂', :manu, :py, :py2, :wb, :bc, 24, :chk, :herbal, 1)"));
    // Resumes from the rows already present: with 1000 drugs stored and s.drugs 200000 it inserts
    // numbers 1000 to 199999, so each name keeps matching its index.
    for (int i = static_cast<int>(count(db, QStringLiteral("select count(*) from DrugInfo"))); i < s.drugs; ++i) {
        q.bindValue(QStringLiteral(":n"), QStringLiteral("药品%1").arg(i));
        q.bindValue(QStringLiteral(":n2"), QStringLiteral("商品%1").arg(i));
        q.bindValue(QStringLiteral(":spec"), QStringLiteral("%1mg*%2片").arg(rng.bounded(1, 500)).arg(rng.bounded(6, 48)));
        q.bindValue(QStringLiteral(":manu"), QStringLiteral("制药厂%1").arg(rng.bounded(1, 800)));
        q.bindValue(QStringLiteral(":py"), pinyinCode(rng, 2, 8));
        q.bindValue(QStringLiteral(":py2"), pinyinCode(rng, 2, 8));
        q.bindValue(QStringLiteral(":wb"), wubiCode(rng));
        q.bindValue(QStringLiteral(":bc"), barcode(rng));
        // About 97 rows in 100 are approved and 2 in 100 herbal; a failed insert prints the driver
        // error and stops the area.
        q.bindValue(QStringLiteral(":chk"), rng.bounded(100) < 97 ? 1 : 0);
        q.bindValue(QStringLiteral(":herbal"), rng.bounded(100) < 2 ? 1 : 0);
        if (!q.exec()) {
            std::fprintf(stderr, "drugs: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    return true;
}

// The drugs area counts as present, for stamping a database cached before stamps, as soon as
// DrugInfo has any row.
const Registrar drugsArea({QStringLiteral("drugs"), 10, fillDrugs, 1, nullptr,
                           [](const QSqlDatabase& db) { return count(db, QStringLiteral("select count(*) from DrugInfo")) > 0; }});

} // namespace

void addArea(const Area& area)
{
    areas().push_back(area);
}

QString sqlitePath()
{
    // Defaults to a folder under /tmp, created if absent; the file name carries the size tag, e.g.
    // bench-decade.db, so runs at different sizes keep separate caches.
    QString dir = qEnvironmentVariable("KELVARO_BENCH_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral("/tmp/kelvaro-bench");
    QDir().mkpath(dir);
    const QString tag = BenchSizes().tag;
    return dir + (tag.isEmpty() ? QStringLiteral("/bench.db") : QStringLiteral("/bench-%1.db").arg(tag));
}

bool pgAvailable()
{
    return !qEnvironmentVariableIsEmpty("KELVARO_BENCH_PGURL");
}

QList<Engine> engines()
{
    // KELVARO_BENCH_ENGINES=postgresql measures the server alone (a large SQLite file is not
    // built for a PostgreSQL-only run).
    const bool pgOnly = qEnvironmentVariable("KELVARO_BENCH_ENGINES").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
    QList<Engine> out;
    if (!pgOnly)
        out << Engine::SQLite;
    if (pgAvailable())
        out << Engine::PostgreSQL;
    return out;
}

QString engineName(Engine e)
{
    return e == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

ConnectionParams params(Engine engine)
{
    return benchParams(engine);
}

namespace {

QString sizesText(const BenchSizes& s)
{
    // Six slash-joined counts, in the field order sizesCover compares.
    return QStringLiteral("%1/%2/%3/%4/%5/%6").arg(s.drugs).arg(s.suppliers).arg(s.customers).arg(s.storageRows).arg(s.saleLines).arg(s.saleYears);
}

// Whether every size recorded is at least the one asked for.
bool sizesCover(const QString& recorded, const BenchSizes& s)
{
    // Compares field by field as numbers. A five-field stamp counts as one year of sales. Example:
    // a recorded .../10 against a wanted .../1 covers; any field below the wanted one, or a
    // field-count mismatch, makes the area due again.
    QStringList have = recorded.split(QLatin1Char('/'));
    const QStringList want = sizesText(s).split(QLatin1Char('/'));
    if (have.size() == 5)
        have << QStringLiteral("1"); // stamped before the years were: one year of sales
    if (have.size() != want.size())
        return false;
    for (int i = 0; i < have.size(); ++i)
        if (have.at(i).toLongLong() < want.at(i).toLongLong())
            return false;
    return true;
}

} // namespace

// The names a catalogue query lists, lower-cased; nothing when it fails.
std::optional<QStringList> lowerNames(const QSqlDatabase& db, const QString& sql)
{
    // Returns nullopt only when the query fails; an empty result gives an empty list, so callers
    // can tell none from unreadable.
    QSqlQuery q(db);
    if (!q.exec(sql))
        return std::nullopt;
    QStringList out;
    while (q.next())
        out << q.value(0).toString().toLower();
    return out;
}

// Brings a cached database up to the current schema without rebuilding it: missing tables, then
// missing columns, then triggers, views and their functions, then indexes. changed must point to a
// valid bool and is set whenever something is altered; the first failing statement returns false,
// keeping the earlier changes.
bool catchUpLayout(const QSqlDatabase& db, Engine engine, bool* changed)
{
    const bool pg = engine == Engine::PostgreSQL;
    // Tables that joined the schema since come empty.
    const QStringList tables = db.tables();
    for (const QString& t : Schema::tableNames()) {
        // Case-insensitive because PostgreSQL reports unquoted names in lower case.
        const bool present = std::any_of(tables.begin(), tables.end(), [&t](const QString& h) { return h.compare(t, Qt::CaseInsensitive) == 0; });
        if (present)
            continue;
        if (!runSql(db, Schema::tableStatement(t, engine), "schema"))
            return false;
        *changed = true;
    }
    for (const QString& t : Schema::tableNames()) {
        // PostgreSQL folds unquoted identifiers to lower case, so the record is looked up by the
        // lower-cased name there; an empty record means the table could not be read, and its
        // columns are skipped.
        const QSqlRecord have = db.record(pg ? t.toLower() : t);
        const QString create = Schema::tableStatement(t, engine);
        // Parses the CREATE TABLE text: each line after the first '(' is one definition, trimmed
        // and stripped of a trailing comma, whose first word is the column. Empty lines, the
        // closing ')', existing columns and PRIMARY KEY definitions are skipped, so only
        // definitions written one per line are picked up.
        for (const QString& line : create.mid(create.indexOf(QLatin1Char('(')) + 1).split(QLatin1Char('\n'))) {
            const QString def = line.trimmed().remove(QRegularExpression(QStringLiteral(",$")));
            const QString column = def.section(QLatin1Char(' '), 0, 0);
            if (have.isEmpty() || column.isEmpty() || column.startsWith(QLatin1Char(')')) || have.contains(column) ||
                def.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
                continue;
            // Adds the column with its whole definition, so its type and default follow the
            // schema.
            if (!runSql(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t, def), "layout"))
                return false;
            *changed = true;
        }
    }
    // Triggers missing (with, on PostgreSQL, the functions they call), then the schema's one-time
    // fills of the columns they keep, before the indexes on those columns are built.
    {
        // SQLite's triggers may feed views of the schema (INSTEAD OF): those come first.
        static const QRegularExpression triggerName(QStringLiteral("^CREATE (?:TRIGGER|VIEW) (\\w+) "), QRegularExpression::CaseInsensitiveOption);
        const QStringList all = Schema::statements(engine);
        // A SQLite trigger or view the schema now spells otherwise is made again (PostgreSQL's
        // bodies are functions, replaced below whatever they were).
        if (!pg)
            for (const QString& stmt : all) {
                // A stored trigger or view whose SQL text differs from the schema's statement is
                // dropped; because the catalogue list is read afterwards, it then counts as
                // missing and is created from the new text.
                const auto m = triggerName.match(stmt);
                if (!m.hasMatch())
                    continue;
                const auto have = Sql::firstRow(db, QStringLiteral("SELECT type,sql FROM sqlite_master WHERE name=:n"), {{QStringLiteral(":n"), m.captured(1)}});
                if (!have || have->isEmpty() || have->value(1).toString() == stmt)
                    continue;
                if (!runSql(db, QStringLiteral("DROP %1 %2").arg(have->value(0).toString(), m.captured(1)), "layout"))
                    return false;
            }
        // Every function is replaced up front, so existing triggers pick up a changed body without
        // being recreated.
        if (pg)
            for (const QString& stmt : all)
                if (stmt.startsWith(QLatin1String("CREATE OR REPLACE FUNCTION"), Qt::CaseInsensitive) && !runSql(db, stmt, "layout"))
                    return false;
        const auto listed = lowerNames(db, pg ? QStringLiteral("SELECT tgname FROM pg_trigger WHERE NOT tgisinternal")
                                              : QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('trigger', 'view')"));
        if (!listed)
            return false;
        const QStringList& haveTriggers = *listed;
        // A trigger the schema no longer makes (replaced by one of another name) goes: it
        // would add to the sums a second time.
        QStringList schemaTriggers;
        for (const QString& stmt : all) {
            const auto m = triggerName.match(stmt);
            if (m.hasMatch())
                schemaTriggers << m.captured(1).toLower();
        }
        // Only triggers named with the tr_ prefix are candidates, so other triggers are left
        // alone; PostgreSQL needs the table name to drop one.
        const auto gone = Sql::rows(db, pg ? QStringLiteral("SELECT T.tgname,C.relname FROM pg_trigger T JOIN pg_class C ON C.oid=T.tgrelid"
                                                            " WHERE NOT T.tgisinternal")
                                           : QStringLiteral("SELECT name,tbl_name FROM sqlite_master WHERE type='trigger'"));
        if (!gone)
            return false;
        for (const QSqlRecord& t : *gone) {
            const QString name = t.value(0).toString();
            if (!name.startsWith(QLatin1String("tr_"), Qt::CaseInsensitive) || schemaTriggers.contains(name.toLower()))
                continue;
            if (!runSql(db, pg ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, t.value(1).toString()) : QStringLiteral("DROP TRIGGER ") + name,
                        "layout"))
                return false;
            *changed = true;
        }
        // One missing trigger or view, or any earlier change in this call, reruns the fills below.
        const bool missing = std::any_of(all.begin(), all.end(), [&](const QString& stmt) {
            const auto m = triggerName.match(stmt);
            return m.hasMatch() && !haveTriggers.contains(m.captured(1).toLower());
        });
        if (missing || *changed) {
            for (const QString& stmt : all) {
                const auto m = triggerName.match(stmt);
                const bool function = stmt.startsWith(QLatin1String("CREATE OR REPLACE FUNCTION"), Qt::CaseInsensitive);
                const bool fill = stmt.startsWith(QLatin1String("UPDATE "), Qt::CaseInsensitive);
                // Runs, in schema order, the functions when anything is missing, each trigger or
                // view not yet present, and every UPDATE fill statement; the fills therefore run
                // again over data already filled on each catch-up that changes something.
                if (!(function && missing) && !(m.hasMatch() && !haveTriggers.contains(m.captured(1).toLower())) && !fill)
                    continue;
                std::printf("  %s...\n", qPrintable(stmt.left(60)));
                std::fflush(stdout);
                if (!runSql(db, stmt, "layout"))
                    return false;
            }
            *changed = true;
        }
    }
    // Indexes are matched by name only: a schema index whose definition changed under the same
    // name is left as it is.
    static const QRegularExpression indexName(QStringLiteral("^CREATE (?:UNIQUE )?INDEX (\\w+) "), QRegularExpression::CaseInsensitiveOption);
    QStringList wanted;
    for (const QString& stmt : Schema::statements(engine)) {
        const auto m = indexName.match(stmt);
        if (m.hasMatch())
            wanted << m.captured(1).toLower();
    }
    // On SQLite, sql IS NOT NULL leaves out the automatic indexes behind PRIMARY KEY and UNIQUE
    // constraints.
    const auto indexes = lowerNames(db, pg ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
                                           : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
    if (!indexes)
        return false;
    const QStringList& present = *indexes;
    // Only ix_ and ux_ names the schema no longer lists are dropped; indexes named otherwise are
    // kept.
    for (const QString& name : present)
        if ((name.startsWith(QLatin1String("ix_")) || name.startsWith(QLatin1String("ux_"))) && !wanted.contains(name)) {
            if (!runSql(db, QStringLiteral("DROP INDEX ") + name, "layout"))
                return false;
            *changed = true;
        }
    for (const QString& stmt : Schema::statements(engine)) {
        const auto m = indexName.match(stmt);
        if (!m.hasMatch() || present.contains(m.captured(1).toLower()))
            continue;
        // Announced one by one, as each can take a while over large tables.
        std::printf("  adding index %s...\n", qPrintable(m.captured(1)));
        std::fflush(stdout);
        if (!runSql(db, stmt, "layout"))
            return false;
        *changed = true;
    }
    return true;
}

// error may be null. On success the connection under connectionName is the one OpenConnection
// opened, not the one used for building.
bool open(const QString& connectionName, Engine engine, const BenchSizes& sizes, QString* error)
{
    const ConnectionParams p = benchParams(engine);
    bool build = false;
    if (engine == Engine::SQLite) {
        // A missing file means a fresh build; an empty file is created before the connection opens
        // it.
        build = !QFile::exists(p.sqlitePath);
        if (build) {
            QFile f(p.sqlitePath);
            f.open(QIODevice::WriteOnly);
        }
    }
    QSqlDatabase db = AddDatabase(connectionName, p);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (engine == Engine::PostgreSQL) {
        QSqlQuery q(db);
        // On the server, a failing probe of DrugInfo is taken as an empty database and leads to a
        // full build.
        build = !q.exec(QStringLiteral("SELECT 1 FROM DrugInfo LIMIT 1"));
    }
    QElapsedTimer t;
    t.start();
    if (build) {
        std::printf("building the benchmark database (%s)...\n", qPrintable(engineName(engine)));
        std::fflush(stdout);
        if (!Schema::build(db, QString(), error))
            return false;
    }
    bool changed = false;
    // A freshly built schema is already current, so catch-up runs only on cached databases.
    if (!build) {
        if (!catchUpLayout(db, engine, &changed))
            return false;
    }
    // The stamps of a database cached before they existed: the areas whose rows are there.
    QSqlQuery q(db);
    // When the stamp table is missing it is created; on a cached database each area whose
    // present() finds rows is stamped version 1 with the sizes the environment gives, so it is
    // regenerated only if that version or those sizes fall short.
    if (!q.exec(QStringLiteral("SELECT 1 FROM BenchAreas"))) {
        if (!runSql(db, QStringLiteral("CREATE TABLE BenchAreas (Name TEXT PRIMARY KEY, Version INTEGER, Sizes TEXT)"), "stamps"))
            return false;
        if (!build)
            for (const Area& a : areas())
                if (a.present && a.present(db))
                    Sql::exec(db, QStringLiteral("INSERT INTO BenchAreas (Name, Version, Sizes) VALUES (:n, 1, :s)"),
                              {{QStringLiteral(":n"), a.name}, {QStringLiteral(":s"), sizesText(BenchSizes())}});
    }
    // Works on a copy sorted by order, so areas run in that order whatever order they registered
    // in; std::sort is not stable, so areas of equal order may run in either order.
    auto list = areas();
    std::sort(list.begin(), list.end(), [](const Area& a, const Area& b) { return a.order < b.order; });
    // An area is due when unstamped, stamped with another version, or stamped with sizes that do
    // not cover the ones asked for.
    const auto due = [&](const Area& a) {
        const auto stamp = Sql::firstRow(db, QStringLiteral("SELECT Version, Sizes FROM BenchAreas WHERE Name = :n"),
                                         {{QStringLiteral(":n"), a.name}});
        const bool stamped = stamp && !stamp->isEmpty();
        return !(stamped && stamp->value(0).toInt() == a.version && sizesCover(stamp->value(1).toString(), sizes));
    };
    // The areas write millions of lines set-based: the engine's sums of them are built once at
    // the end (as a program's bulk change does), not line by line. The mark is committed, so a
    // generator that stopped half-way leaves it for the next open to finish.
    if (std::any_of(list.begin(), list.end(), due) && !runSql(db, QStringLiteral("INSERT INTO SumBulk (Active) VALUES (1)"), "sums"))
        return false;
    for (const Area& a : list) {
        // The stamp is read here as well, to know below whether an older version must be cleared
        // first.
        const auto stamp = Sql::firstRow(db, QStringLiteral("SELECT Version, Sizes FROM BenchAreas WHERE Name = :n"),
                                         {{QStringLiteral(":n"), a.name}});
        const bool stamped = stamp && !stamp->isEmpty();
        if (!due(a))
            continue;
        std::printf("  generating %s (version %d)...\n", qPrintable(a.name), a.version);
        std::fflush(stdout);
        // Each area draws from its own seed, so adding an area changes no other area's rows.
        QRandomGenerator rng(20261212u + static_cast<quint32>(qHash(a.name)));
        Transaction tx(db);
        tx.begin();
        // Clears only on a version change and only when the area has a clear function; a size
        // increase alone fills on top, as fillDrugs resumes from its current count.
        if (stamped && stamp->value(0).toInt() != a.version && a.clear && !a.clear(db)) {
            if (error)
                *error = QStringLiteral("clearing ") + a.name;
            return false;
        }
        // On failure it returns before commit, with the area's stamp not replaced, so the next
        // open finds the area due again.
        if (!a.fill(db, sizes, rng)) {
            if (error)
                *error = QStringLiteral("generating ") + a.name;
            return false;
        }
        // The stamp is replaced inside the same transaction as the rows, so both are committed
        // together.
        Sql::exec(db, QStringLiteral("DELETE FROM BenchAreas WHERE Name = :n"), {{QStringLiteral(":n"), a.name}});
        Sql::exec(db, QStringLiteral("INSERT INTO BenchAreas (Name, Version, Sizes) VALUES (:n, :v, :s)"),
                  {{QStringLiteral(":n"), a.name}, {QStringLiteral(":v"), a.version}, {QStringLiteral(":s"), sizesText(sizes)}});
        tx.commit();
        changed = true;
        std::printf("  %s done (%.1f s)\n", qPrintable(a.name), t.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    // Sums of lines written while the triggers left them (above, or a cache from before the sums).
    if (count(db, QStringLiteral("SELECT count(*) FROM SumBulk")) > 0
        || (count(db, QStringLiteral("SELECT count(*) FROM SaleSumDrug")) == 0 && count(db, QStringLiteral("SELECT count(*) FROM SaleDetail")) > 0)) {
        std::printf("  building the sums of the lines...\n");
        std::fflush(stdout);
        Summaries::BulkChange bulk(db);
        Transaction tx(db);
        QString err;
        if (!tx.begin() || !Sql::exec(db, QStringLiteral("DELETE FROM SumBulk")) || !bulk.begin(&err) || !bulk.finish(std::nullopt, std::nullopt, &err)
            || !tx.commit()) {
            if (error)
                *error = QStringLiteral("building the sums: ") + err + tx.lastError();
            return false;
        }
        changed = true;
        std::printf("  sums done (%.1f s)\n", t.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    // The sums hold the lines before today, as the program's login leaves them (a database cached
    // before the mark gets the delivered one first).
    Sql::Error foldError;
    // An empty SumMark first gets a row with a moment later than any sale; the insert and
    // FoldToToday report into the same foldError.
    if ((count(db, QStringLiteral("SELECT count(*) FROM SumMark")) == 0
         && !Sql::exec(db, QStringLiteral("INSERT INTO SumMark (Through) VALUES (:t)"), {{QStringLiteral(":t"), QStringLiteral("9999-12-31 00:00:00")}}, &foldError))
        || !Summaries::FoldToToday(db, &foldError)) {
        if (error)
            *error = QStringLiteral("sums: ") + foldError.text;
        return false;
    }
    // Index-only reads on PostgreSQL need the visibility map too, which autovacuum would bring only later.
    if (changed)
        q.exec(engine == Engine::PostgreSQL ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    db.close();
    db = QSqlDatabase(); // the connection is replaced below: no handle may be left on it
    // Reopen through the program's own connection routine (scratch tables, busy timeout).
    return OpenConnection(connectionName, p, error);
}

QSqlDatabase EngineRun::db() const
{
    // Via::DataModule reads the data module's connection; every other mode uses the named
    // connection that open() left.
    return via == Via::DataModule ? DM().db() : QSqlDatabase::database(connection);
}

void printMachineLoad()
{
    // Linux only: the first three fields of /proc/loadavg are the 1, 5 and 15 minute averages;
    // where the file is absent, only the flush happens.
    QFile f(QStringLiteral("/proc/loadavg"));
    const QList<QByteArray> load = f.open(QIODevice::ReadOnly) ? f.readAll().split(' ') : QList<QByteArray>();
    if (load.size() >= 3)
        std::printf("-- machine load (1, 5, 15 minutes): %s %s %s on %d processors\n", load.at(0).constData(), load.at(1).constData(),
                    load.at(2).constData(), QThread::idealThreadCount());
    std::fflush(stdout);
}

// Reads a kB field of /proc/self/status and returns MB: the line "VmHWM:   204800 kB" gives 200.0.
// Returns -1 when the file can't be read or the field is absent.
double statusMb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

void resetPeak()
{
    // On Linux, writing 5 to clear_refs resets the peak resident size (VmHWM), so a later
    // printPeakMemory reports the peak since this call; nothing happens if the file can't be
    // opened.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void printPeakMemory()
{
    // Prints nothing when statusMb can't read the figure.
    const double peak = statusMb("VmHWM");
    if (peak < 0)
        return;
    std::printf("-- the process's peak memory so far: %.0f MB\n", peak);
    std::fflush(stdout);
}

double timeAction(QWidget* window, const QString& text)
{
    // Takes the first action whose text matches exactly, including any & mnemonic. The timed span
    // covers the trigger and a grab of the window, which makes it paint, so drawing is counted.
    // Returns -1 when no action matches.
    for (QAction* a : window->findChildren<QAction*>()) {
        if (a->text() != text)
            continue;
        QElapsedTimer t;
        t.start();
        a->trigger();
        window->grab();
        return t.nsecsElapsed() / 1e6;
    }
    return -1;
}

int forEachEngine(const BenchSizes& sizes, const EngineLoop& loop, const std::function<bool(const EngineRun&)>& body)
{
    NameLocalZoneFile(); // as the program does at its start
    // Stops at the first engine that fails to open, prepare, connect or run its body, returning 1;
    // returns 0 after all engines, or at once when there are none.
    for (Engine e : engines()) {
        printMachineLoad();
        const EngineRun run{e, engineName(e), loop.prefix + engineName(e), loop.via};
        QString err;
        if (!open(run.connection, e, sizes, &err)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(run.name), qPrintable(err));
            return 1;
        }
        if (loop.prepare && !loop.prepare(run))
            return 1;
        // The fetched handle is closed and destroyed before removeDatabase, so no handle on that
        // connection is left. DataModule and Closed runs then measure without the benchmark's own
        // connection.
        if (loop.via == Via::DataModule || loop.via == Via::Closed) {
            QSqlDatabase::database(run.connection, false).close();
            QSqlDatabase::removeDatabase(run.connection);
        }
        // Both keeps the named connection open and also connects the data module.
        const bool dataModule = loop.via == Via::DataModule || loop.via == Via::Both;
        if (dataModule && !DM().connect(params(e), &err)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(run.name), qPrintable(err));
            return 1;
        }
        const bool ok = body(run);
        printPeakMemory();
        if (dataModule)
            DM().disconnect();
        if (!ok)
            return 1;
    }
    return 0;
}

// A row source of every integer from 'from' to 'to' inclusive, as a table s with column i for use
// in FROM: series(db, 1, 3) yields 1, 2 and 3.
QString series(const QSqlDatabase& db, qint64 from, qint64 to)
{
    if (Dialect::of(db).isPostgres())
        return QStringLiteral("generate_series(%1::bigint, %2::bigint) AS s(i)").arg(from).arg(to);
    return QStringLiteral("(WITH RECURSIVE s(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM s WHERE i < %2) SELECT i FROM s) AS s")
        .arg(from)
        .arg(to);
}

// SQL for firstDay at midnight plus dayExpr days and secondsExpr seconds: dayExpr 2 and
// secondsExpr 3600 give 01:00 two days after firstDay. Both expressions are pasted in as SQL text.
QString momentExpr(const QSqlDatabase& db, const QDate& firstDay, const QString& dayExpr, const QString& secondsExpr)
{
    const QString day = firstDay.toString(QStringLiteral("yyyy-MM-dd"));
    if (Dialect::of(db).isPostgres())
        return QStringLiteral("(timestamp '%1 00:00:00' + (%2) * interval '1 day' + (%3) * interval '1 second')").arg(day, dayExpr, secondsExpr);
    return QStringLiteral("datetime('%1 00:00:00', '+' || (%2) || ' days', '+' || (%3) || ' seconds')").arg(day, dayExpr, secondsExpr);
}

// A 14-digit text key of year, month, day, hour, minute and second, spelled the same way on both
// engines.
QString clockKeyExpr(const QSqlDatabase& db, const QString& moment)
{
    if (Dialect::of(db).isPostgres())
        return QStringLiteral("to_char(%1, 'YYYYMMDDHH24MISS')").arg(moment);
    return QStringLiteral("strftime('%Y%m%d%H%M%S', %1)").arg(moment);
}

// On failure, logs the label, the driver error and at most the first 400 characters of the
// statement to stderr.
bool runSql(const QSqlDatabase& db, const QString& sql, const char* what)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n%s\n", what, qPrintable(q.lastError().text()), qPrintable(sql.left(400)));
    return false;
}

// Does nothing on SQLite; on the server, each table is vacuumed and analysed on its own, with
// failures logged and passed over.
void vacuumOnServer(const QSqlDatabase& db, std::initializer_list<const char*> tables)
{
    if (!Dialect::of(db).isPostgres())
        return;
    for (const char* table : tables)
        runSql(db, QStringLiteral("vacuum analyze ") + QLatin1String(table), "vacuum");
}

// Returns 0 both when the query fails and when it gives no row, so a failure reads as an empty
// table.
qint64 count(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : 0;
}

QString pinyinCode(QRandomGenerator& rng, int minLen, int maxLen)
{
    // Initials weighted roughly as in drug names.
    static const char letters[] = "ABCDEFGHJKLMNPQRSTWXYZABCDFGHJLMNPQSTXYZ";
    // The length is uniform in minLen..maxLen inclusive; some letters appear twice in the table to
    // weight them, and sizeof - 1 leaves out the terminating null.
    const int len = rng.bounded(minLen, maxLen + 1);
    QString s;
    for (int i = 0; i < len; ++i)
        s += QLatin1Char(letters[rng.bounded(int(sizeof(letters) - 1))]);
    return s;
}

QString wubiCode(QRandomGenerator& rng)
{
    QString s;
    // Four letters from A to Y, since bounded(25) gives 0 to 24.
    for (int i = 0; i < 4; ++i)
        s += QLatin1Char(char('A' + rng.bounded(25)));
    return s;
}

QString barcode(QRandomGenerator& rng)
{
    // Thirteen digits: the prefix 69 and eleven random ones, with no check digit computed.
    QString s = QStringLiteral("69");
    for (int i = 0; i < 11; ++i)
        s += QLatin1Char(char('0' + rng.bounded(10)));
    return s;
}

// Times n calls, passing each its index; n must be at least 1. After sorting, element n/2 is the
// upper middle for even n: times 1, 2, 3 and 9 give 3.
double medianMs(int n, const std::function<void(int)>& fn)
{
    std::vector<double> t;
    t.reserve(static_cast<size_t>(n));
    QElapsedTimer timer;
    for (int i = 0; i < n; ++i) {
        timer.start();
        fn(i);
        t.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void printFigure(const QString& what, double ms, double targetMs)
{
    // A negative time is a run that failed: never an "ok".
    if (ms < 0)
        std::printf("%-60s    FAILED      (target %g ms)\n", qPrintable(what), targetMs);
    else
        std::printf("%-60s %9.3f ms   (target %g ms) %s\n", qPrintable(what), ms, targetMs, ms <= targetMs ? "ok" : "SLOW");
    std::fflush(stdout);
}

} // namespace BenchGen
