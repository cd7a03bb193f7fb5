// Times the maintenance program's heavy operations on a local database of realistic size:
// the upgrade of 1,000,000 rows (mostly sale lines, and duplicate receipt-line keys to account
// for), then backup and compaction of a file of about 500 MB. Usage: bench_maintenance [work folder] (default: a temporary folder).
#include "Config.h"
#include "maintenance/DatabaseFile.h"
#include "maintenance/Upgrade.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Runs one or more statements with no result callback. On failure it prints the statement with
// SQLite's message (or "?" when none is given), frees that message and returns false.
bool run(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Adds rows with the C interface so that building the fixture does not dominate the run.
bool fill(const QString& path, int drugs, int receipts, qint64 saleLines, qint64 firstSale)
{
    // Adds rows to a file that already holds the schema. Any count of zero skips that table, which
    // lets the later growing calls add sale lines only.
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    // Synchronous writes are off and all inserts go into one transaction. That transaction is
    // committed only if every step succeeded; otherwise closing the handle leaves it uncommitted.
    bool ok = run(db, "PRAGMA synchronous=OFF") && run(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    if (ok && drugs > 0) {
        ok = sqlite3_prepare_v2(db,
                                "INSERT INTO DrugInfo (Drug_ID, DrugName, DrugSpec, DrugUnit, Manufacturer, PassNo, PY_Code, D_Code, "
                                "ValidTime, IsChecked) VALUES (?, ?, '10mg*24片', '盒', '某某制药有限公司', ?, ?, ?, 24, 1)",
                                -1, &st, nullptr) == SQLITE_OK;
        // Drug_ID runs from 1 to drugs. SQLITE_TRANSIENT makes SQLite copy each text before the
        // QByteArray that holds it is destroyed at the end of the iteration.
        for (int i = 1; ok && i <= drugs; ++i) {
            const QByteArray name = QStringLiteral("药品%1").arg(i).toUtf8();
            const QByteArray pass = QStringLiteral("国药准字H%1").arg(20000000 + i).toUtf8();
            const QByteArray py = QStringLiteral("YP%1").arg(i).toUtf8();
            const QByteArray code = QStringLiteral("69%1").arg(1000000000 + i).toUtf8();
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_text(st, 2, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, pass.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, py.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, code.constData(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    if (ok && receipts > 0) {
        sqlite3_stmt* si = nullptr;
        // Both statements are stepped for every receipt, so each StockInfo row has a StorageInfo
        // row with the same key.
        ok = sqlite3_prepare_v2(db,
                                "INSERT INTO StockInfo (Stock_Index, Drug_ID, StockDate, StockAmount, StockPrice, ProductNo, ValidTime, "
                                "Supplyer_ID, Oper_ID, Cabinet) VALUES (?, ?, '2009-03-01 09:00:00', 100, 8.5, 'P0901', '201112', 1, '001', '一号柜')",
                                -1, &st, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db,
                                  "INSERT INTO StorageInfo (Stock_Index, Cabinet, StockAmount, OutPrice, IsActive) "
                                  "VALUES (?, '一号柜', 40, 12.5, 1)",
                                  -1, &si, nullptr) == SQLITE_OK;
        for (int i = 1; ok && i <= receipts; ++i) {
            // The receipt number is padded to six digits: i = 42 gives key "2009030109000042" and
            // Drug_ID 43.
            const QByteArray key = QStringLiteral("2009030109%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
            sqlite3_bind_text(st, 1, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, 1 + i % 20000);
            sqlite3_bind_text(si, 1, key.constData(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_step(si) == SQLITE_DONE;
            sqlite3_reset(st);
            sqlite3_reset(si);
        }
        sqlite3_finalize(st);
        sqlite3_finalize(si);
    }
    if (ok && saleLines > 0) {
        ok = sqlite3_prepare_v2(db,
                                "INSERT INTO SaleDetail (AutoIndex, TicketNo, SaleTime, Drug_ID, ProductNo, SaleAmount, SaleOnce, InPrice, "
                                "OutPrice, OutPrice1, Oper_ID, Sale_ID, Discount, Cabinet) "
                                "VALUES (?, ?, ?, ?, 'P0901', 1, 0, 8.5, 12.5, 12.5, '001', '002', 100, '一号柜')",
                                -1, &st, nullptr) == SQLITE_OK;
        // Sale id n is placed n minutes after 2005-01-01 08:00, so id 1 gets ticket
        // "20050101080100". Each ticket is unique, and Drug_ID cycles through 1 + id % 20000.
        const QDateTime start(QDate(2005, 1, 1), QTime(8, 0));
        for (qint64 i = 0; ok && i < saleLines; ++i) {
            const qint64 id = firstSale + i;
            const QDateTime t = start.addSecs(id * 60);
            const QByteArray ticket = t.toString(QStringLiteral("yyyyMMddHHmmss")).toUtf8();
            const QByteArray when = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            sqlite3_bind_int64(st, 1, id);
            sqlite3_bind_text(st, 2, ticket.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, when.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 4, static_cast<int>(1 + id % 20000));
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    ok = ok && run(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

double mb(const QString& path)
{
    return static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    // When no folder is given, the temporary folder is used; it is removed when the program ends.
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    QDir().mkpath(dir);
    SetWorkDir(dir);
    const QString templ = DatabaseFile::TemplatePath();
    // The template is both the schema that fill writes into and the target layout for the upgrade.
    if (!QFileInfo(templ).isFile()) {
        std::fprintf(stderr, "template NewDrugDB.db not found (build target 'template')\n");
        return 1;
    }
    const QString db = QDir(dir).filePath(QStringLiteral("DrugDB.db"));
    // Each run starts from a fresh copy of the template and makes it readable and writable by its
    // owner.
    QFile::remove(db);
    QFile::copy(templ, db);
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // 1,000,000 rows in all: 20,000 drugs, 15,000 receipts with their stock rows, sale lines.
    const int drugs = 20000;
    const int receipts = 15000;
    // 1,000,000 - 20,000 - 2 * 15,000 = 950,000 sale lines.
    const qint64 sales = 1000000 - drugs - 2 * receipts;
    QElapsedTimer t;
    t.start();
    if (!fill(db, drugs, receipts, sales, 1)) {
        std::fprintf(stderr, "cannot build the database\n");
        return 1;
    }
    std::printf("built %lld rows, %.0f MB in %.1f s\n", static_cast<long long>(drugs + 2 * receipts + sales), mb(db), t.elapsed() / 1000.0);

    // An older database's duplicate receipt-line keys: 500 that stock rows name (refused and
    // kept in a file) and 500 that nothing names (given the next free key).
    {
        sqlite3* h = nullptr;
        sqlite3_open(QFile::encodeName(db).constData(), &h);
        // The unique index is dropped so that duplicates can be added. The first insert repeats
        // 500 existing keys that StorageInfo rows also name. The next two each add the same 500
        // new keys, which keep only the six-digit tail, so "2009030109000042" becomes
        // "2010010109000042" twice and no stock row names it.
        const bool ok = run(h, "DROP INDEX ux_StockInfo_Stock_Index")
            && run(h, "INSERT INTO StockInfo (Stock_Index, Drug_ID, StockAmount) "
                      "SELECT Stock_Index, Drug_ID, 7 FROM StockInfo WHERE rowid <= 500")
            && run(h, "INSERT INTO StockInfo (Stock_Index, Drug_ID, StockAmount) "
                      "SELECT '2010010109' || substr(Stock_Index, 11), Drug_ID, 3 FROM StockInfo WHERE rowid <= 500")
            && run(h, "INSERT INTO StockInfo (Stock_Index, Drug_ID, StockAmount) "
                      "SELECT '2010010109' || substr(Stock_Index, 11), Drug_ID, 4 FROM StockInfo WHERE rowid <= 500");
        sqlite3_close(h);
        // The failing statement has already been printed by run.
        if (!ok)
            return 1;
    }
    t.restart();
    Upgrade::LocalOptions options;
    options.backupFolder = QDir(dir).filePath(QStringLiteral("BackupDB"));
    qint64 asked = 0;
    // Adds up the rows of each refusal shown before replacing and always answers to go on, so the
    // upgrade is never stopped here.
    options.goOn = [&asked](const Upgrade::Refusals& r) {
        for (const auto& x : r)
            asked += x.rows;
        return true;
    };
    const auto up = Upgrade::UpgradeLocalFile(db, templ, QDir(dir).filePath(QStringLiteral("temp")), {}, options);
    const double upgradeSeconds = t.elapsed() / 1000.0;
    if (up.status != Upgrade::Status::Ok) {
        std::fprintf(stderr, "upgrade failed: %s %s\n", qPrintable(up.table), qPrintable(up.error));
        return 1;
    }
    std::printf("upgrade: %.1f s (%lld rows copied, %lld of them with a new clock key, %lld refused and kept, %lld shown "
                "before replacing; target under 60 s)\n",
                upgradeSeconds, static_cast<long long>(up.copied), static_cast<long long>(up.renamed),
                static_cast<long long>(up.refused), static_cast<long long>(asked));
    QDir(options.backupFolder).removeRecursively();

    // Grow the file to about 500 MB of sale lines, then free a tenth of it for compaction.
    t.restart();
    // Sale ids continue after the first fill, so AutoIndex stays unique and ticket times keep
    // moving forward.
    qint64 next = sales + 1;
    // Each round adds 500,000 sale lines in a transaction of its own until the file reaches 500
    // MB, so the final size can go past that.
    while (mb(db) < 500.0) {
        if (!fill(db, 0, 0, 500000, next)) {
            std::fprintf(stderr, "cannot grow the database\n");
            return 1;
        }
        next += 500000;
    }
    {
        sqlite3* h = nullptr;
        sqlite3_open(QFile::encodeName(db).constData(), &h);
        // Deletes every tenth sale line, the AutoIndex multiples of 10, leaving free pages for
        // compaction to reclaim.
        run(h, "DELETE FROM SaleDetail WHERE AutoIndex % 10 = 0");
        sqlite3_close(h);
    }
    std::printf("grown to %lld sale lines, %.0f MB in %.1f s\n", static_cast<long long>(next - 1), mb(db), t.elapsed() / 1000.0);

    const QString backup = QDir(dir).filePath(QStringLiteral("DrugDB(bench).db"));
    t.restart();
    // The backup runs before compaction, so it copies the file with its free pages still inside.
    const auto b = DatabaseFile::Backup(db, backup);
    const double backupSeconds = t.elapsed() / 1000.0;
    t.restart();
    const auto c = DatabaseFile::Compact(db, dir);
    const double compactSeconds = t.elapsed() / 1000.0;
    if (!b.ok() || !c.ok()) {
        std::fprintf(stderr, "backup or compaction failed: %s %s\n", qPrintable(b.error), qPrintable(c.error));
        return 1;
    }
    std::printf("backup: %.1f s, compaction: %.1f s, together %.1f s (target under 30 s); file now %.0f MB\n", backupSeconds,
                compactSeconds, backupSeconds + compactSeconds, mb(db));
    QFile::remove(backup);
    QFile::remove(db);
    return 0;
}
