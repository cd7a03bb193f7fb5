#pragma once
// Sale lines kept outside the database: a period's SaleDetail rows saved to a table file
// (app/TableFile.h) with every column, what herbal compounds of them drew (HerbalDrawInfo) as
// the file's part, and put back from such a file.
#include "app/Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// The history list of a period: every sale line of the days first..last with its drug,
// operator and customer, lines whose drug, operator or customer is gone included.
// Binds ":stime" and ":etime" (BackupListBinds); ordered by the sale time.
QString BackupListSql();
Sql::Binds BackupListBinds(const QDate& first, const QDate& last);
QString BackupListOrder();

// Saves the sale lines of the days first..last (whole days) with their draws to path, replacing
// the file only once it is complete. False, with the reason in error, when nothing usable was
// written.
bool BackupSaleLines(const QSqlDatabase& db, const QDate& first, const QDate& last, const QString& path,
                     qint64* rows = nullptr, QString* error = nullptr);

struct SaleLinesRestore {
    enum class Outcome {
        Done,
        NotATableFile, // not a table file at all
        WrongTable,    // a table file of another table
        Failed,        // the database refused: nothing was restored
    };
    Outcome outcome = Outcome::Failed;
    qint64 inserted = 0;
    qint64 skipped = 0; // lines whose AutoIndex the table holds already
    // The file holds the draws of its compounds' lines (a file of an older version does not:
    // its compounds' lines come back without what they drew).
    bool drawsKept = true;
    qint64 compoundLines = 0; // lines of herbal compounds put back without their draws
    QString error;
};

// Puts the lines of a sale-line file back in one transaction beside the tills (BulkWork.h),
// each with every column it was saved with, the draws of the lines put back with them and the
// lines' sums; a line whose AutoIndex is taken is skipped and counted, never overwritten.
// Progress goes to Wait::progress.
SaleLinesRestore RestoreSaleLines(const QSqlDatabase& db, const QString& path);
