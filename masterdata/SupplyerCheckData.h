#pragma once
// First-time supplier approvals, widget-free: the supplier's own data for a new approval, the
// approval of a supplier, the supplier picker, the approvals list and the dated query, saving
// (one approval per supplier, three different signers) and deleting.
#include "app/DataModule.h"
#include "app/Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <optional>

namespace suppliercheck {

// The supplier's row; an empty record when there is none; nothing on failure.
std::optional<QSqlRecord> LoadSupplierForApproval(const QSqlDatabase& db, int supplierId, Sql::Error* err = nullptr);
// The approval's own row (no operator columns); an empty record when there is none.
std::optional<QSqlRecord> LoadApproval(const QSqlDatabase& db, int supplierId, Sql::Error* err = nullptr);
std::optional<bool> ApprovalExists(const QSqlDatabase& db, int supplierId, Sql::Error* err = nullptr);

// Every approval with the supplier's licence columns, the saving operator (OperName) and the
// three signers (CheckMan1..3); operators no longer on file keep their rows. Ends in its
// WHERE clause.
QString ApprovalsSql();
// The approvals of a period, of one supplier name unless name is empty.
QString ApprovalRecordsSql(const QDate& from, const QDate& to, const QString& name, Sql::Binds* binds);

struct SupplierApproval {
    int supplierId = 0;
    QString operId; // who saves it
    QString check1; // purchasing
    QString check2; // quality
    QString check3; // enterprise head
    // The approval's texts, bound by column name (":SupplyerName", ... ":GSPvtime").
    Sql::Binds fields;
};

enum class SaveResult { Saved, NoSupplier, Unsigned, SameSigner, Exists, Failed };

// Writes the approval dated by the database. The signers were confirmed by password when
// they signed; here they must be three different operators.
SaveResult SaveApproval(const QSqlDatabase& db, const SupplierApproval& a, Sql::Error* err = nullptr);

// Deletes the supplier's approval: the number of rows removed; nothing on failure.
std::optional<int> DeleteApproval(const QSqlDatabase& db, int supplierId, Sql::Error* err = nullptr);

// The approval's text columns in the order of the form.
const QStringList& TextColumns();

} // namespace suppliercheck
