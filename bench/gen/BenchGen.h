#pragma once
// Builds a database of realistic size for the benchmarks: the schema, then each area's rows.
#include "DataModule.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

class QApplication;
class QWidget;

// Sizes of the benchmark database. Today's size by default (a year of sales);
// KELVARO_BENCH_SCALE=decade gives a store after ten years (about two million sale lines a
// year), KELVARO_BENCH_SCALE=busyyear a store as large that sold as much in one year (each its
// own database file); KELVARO_BENCH_DRUGS, _RECEIPTS, _SALES and _YEARS set one size each.
struct BenchSizes {
    BenchSizes(); // reads the environment
    int drugs = 50000;
    int suppliers = 2000;
    int customers = 10000;
    int storageRows = 200000; // receipt lines (each inspected one has its storage row)
    qint64 saleLines = 2000000; // sales of all the years
    int saleYears = 1; // the years before today the sale lines, stock outs, moves and corrections spread over
    QString tag; // empty for today's size; names the database file otherwise
};

namespace BenchGen {

// One area's generator: fills its tables on a database that already holds the areas before it.
// A cached database records each area's version and sizes (table BenchAreas): an area missing
// there, or recorded with another version or smaller sizes, is generated again on the next open
// (after `clear`, when the area has one, else `fill` adds only what is missing), so a cached
// database is extended instead of rebuilt. Bump `version` whenever an area's rows change.
struct Area {
    QString name;
    int order;
    std::function<bool(const QSqlDatabase&, const BenchSizes&, QRandomGenerator&)> fill;
    int version = 1;
    // Removes the area's rows before a new version is generated (null: fill tops up).
    std::function<bool(const QSqlDatabase&)> clear = nullptr;
    // For databases cached before the stamps: whether the area's rows are already there.
    std::function<bool(const QSqlDatabase&)> present = nullptr;
};
// Areas register themselves from their own files with a static BenchGen::Registrar.
void addArea(const Area& area);
struct Registrar {
    explicit Registrar(const Area& a) { addArea(a); }
};

// Opens (building when missing) the benchmark database for the engine: SQLite at
// $KELVARO_BENCH_DIR (default /tmp/kelvaro-bench)/bench.db, PostgreSQL at $KELVARO_BENCH_PGURL.
// Areas listed in `areas` (empty = all) are generated, with a fixed random seed.
bool open(const QString& connectionName, Engine engine, const BenchSizes& sizes, QString* error);
// A database cached before the current schema gets what an upgrade would give it: tables and columns added since,
// the schema's indexes, and none of the indexes the schema has dropped (a figure must not depend on
// when the cache was built). Sets *changed when it altered anything, so the planner's statistics can
// follow. `open` does this for the shared database; a program with a database of its own calls it.
bool catchUpLayout(const QSqlDatabase& db, Engine engine, bool* changed);
QString sqlitePath();
bool pgAvailable();
// The engines to measure: SQLite, and PostgreSQL when KELVARO_BENCH_PGURL is set.
QList<Engine> engines();
QString engineName(Engine e);
// Connection parameters of the benchmark database on an engine.
ConnectionParams params(Engine engine);

// Where a benchmark program's statements run on each engine.
enum class Via {
    Generator,  // the generator's connection, left open
    DataModule, // the program's data module DM(); the generator's connection is closed first
    Both,       // the generator's connection and DM() side by side
    Closed,     // none: the database is built, then every connection to it closed (a program working on a copy)
};
// One engine's turn of a benchmark program.
struct EngineRun {
    Engine engine;
    QString name;       // "SQLite", "PostgreSQL"
    QString connection; // the generator's connection
    Via via;
    // DM().db() under Via::DataModule, the generator's connection under Generator and Both (none under Closed).
    QSqlDatabase db() const;
};
struct EngineLoop {
    Via via = Via::DataModule;
    QString prefix = QStringLiteral("bench_"); // the generator's connection is the prefix and the engine name
    // Runs on the generator's connection before DM() connects (a program's own area); false ends the loop with 1.
    std::function<bool(const EngineRun&)> prepare = nullptr;
};
// The engine loop of every benchmark program: opens (building or extending) the benchmark database
// on each engine in turn, connects as `loop` says and runs `body`, then disconnects DM(). A database
// that cannot be opened or connected is printed with the engine's name and gives 1, as does a body
// or `prepare` returning false; 0 when every engine ran.
// Prints the machine's load averages and processors (forEachEngine does before each engine's
// turn), so that figures of runs on a shared machine can be compared.
void printMachineLoad();
// Prints the process's peak resident memory (forEachEngine does after each engine's turn).
void printPeakMemory();
// A figure of /proc/self/status in MB ("VmRSS", "VmHWM"); -1 when it cannot be read.
double statusMb(const char* field);
// Starts a new peak at the present resident size.
void resetPeak();
// Runs the action of a window's bars that has this text and draws the window as the screen
// would: the milliseconds until drawn, -1 when it has no such action.
double timeAction(QWidget* window, const QString& text);
int forEachEngine(const BenchSizes& sizes, const EngineLoop& loop, const std::function<bool(const EngineRun&)>& body);

// Helpers for the areas' set-based statements (a few million rows in one statement).
// Integers from..to as rows of a column i: a FROM item for "select ... from <series>".
QString series(const QSqlDatabase& db, qint64 from, qint64 to);
// A moment as an expression: the day start plus seconds (SQL integer expressions).
QString momentExpr(const QSqlDatabase& db, const QDate& firstDay, const QString& dayExpr, const QString& secondsExpr);
// The clock key "yyyymmddhhnnss" of a moment expression.
QString clockKeyExpr(const QSqlDatabase& db, const QString& moment);
// Runs a statement without bound values; prints the error and gives false on failure.
bool runSql(const QSqlDatabase& db, const QString& sql, const char* what);
// On PostgreSQL, vacuums the tables a benchmark deleted its rows from: their index entries stay
// until then, and the next run would step over them. Nothing on SQLite.
void vacuumOnServer(const QSqlDatabase& db, std::initializer_list<const char*> tables);
qint64 count(const QSqlDatabase& db, const QString& sql);

// Random helpers shared by the areas.
QString pinyinCode(QRandomGenerator& rng, int minLen, int maxLen);
QString wubiCode(QRandomGenerator& rng);
QString barcode(QRandomGenerator& rng);

// The program itself on the benchmark database (bench/gen/ProgramRun.cpp). A working folder whose
// Drug.ini names the database, the alarm on: PostgreSQL as the server, SQLite as the client-mode
// file of the data source in the folder's odbc.ini (the program's ODBCINI and ODBCSYSINI name the folder).
bool prepareProgramFolder(const QString& dir, Engine e);
// An operator (active, owner level, every right) whose password the login checks; replaces one of
// the same number, and removeOperator takes it away with its places.
bool addOperator(const QSqlDatabase& db, const QString& id, const QString& password);
void removeOperator(const QSqlDatabase& db, const QString& id);
// The program's font, working folder and screens, as its main() sets them up.
void setUpProgram(QApplication& app, const QString& dir);

// Timing: runs fn n times and returns the median in milliseconds.
double medianMs(int n, const std::function<void(int)>& fn);
void printFigure(const QString& what, double ms, double targetMs);

} // namespace BenchGen
