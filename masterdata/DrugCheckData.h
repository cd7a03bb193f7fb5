#pragma once
// First-time drug approvals, widget-free: the unapproved drugs, the drug taken for review,
// the approval (drug flags and the approval row in one transaction, both signers checked by
// password), the approvals list and the dated query, and deleting one approval.
#include "app/DataModule.h"
#include "app/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <optional>

namespace drugcheck {

// Unapproved ordinary drugs whose pinyin, second pinyin or barcode starts with text
// (any case); an empty text lists them all.
QString UnapprovedDrugsSql(const Dialect& d, const QString& text, Sql::Binds* binds);

// Every approval with the name of the quality head who signed (OperName) and of both signers
// (MName quality head, QName enterprise head); signers no longer on file keep their rows.
QString DrugApprovalsSql();

// The approvals of a period (from the first day's start to the last day's end), of one drug
// type unless type is empty.
QString DrugApprovalRecordsSql(const QDate& from, const QDate& to, const QString& type, Sql::Binds* binds);

// The drug's row, with the manufacturer's licence number as MftPassNo. An empty record when
// there is no such drug; nothing on failure.
std::optional<QSqlRecord> LoadDrugForApproval(const QSqlDatabase& db, int drugId, Sql::Error* err = nullptr);

// One approval row by its drug and date; an empty record when there is none.
std::optional<QSqlRecord> LoadDrugApproval(const QSqlDatabase& db, int drugId, const QDateTime& checkTime,
                                           Sql::Error* err = nullptr);

struct DrugApproval {
    int drugId = 0;
    QString qualityId; // quality head (stored as Oper_ID)
    QString qualityPassword;
    QString headId;    // enterprise head (stored as MagegerCheckID)
    QString headPassword;
    // The review texts, bound by column name (":XingNeng", ... ":ImportNo").
    Sql::Binds review;
};

enum class ApproveResult {
    Approved,
    NoDrug,          // no drug taken
    NoQualitySigner,
    NoHeadSigner,
    QualityRefused,  // wrong password, inactive or unknown quality head
    HeadRefused,
    SameSigner,      // one person may not sign twice
    DbFailed,        // the password check could not read the operators
    NotWritten,      // the flags or the approval row failed: nothing changed
};

// The review columns the form binds, in the order of the approval row.
const QStringList& ReviewColumns();

// Checks both signers, then marks the drug approved and active and writes the approval
// (copies of the drug's own columns, the database's date) in one transaction.
ApproveResult ApproveDrug(const QSqlDatabase& db, const DrugApproval& a, Sql::Error* err = nullptr);

// Deletes the approval of this drug on this date; the drug stays approved. The number of
// rows removed; nothing on failure.
std::optional<int> DeleteDrugApproval(const QSqlDatabase& db, int drugId, const QDateTime& checkTime,
                                      Sql::Error* err = nullptr);

} // namespace drugcheck
