#pragma once
// Store identity and the first-use clearing of business data or of the drug dictionary,
// without widgets.
#include <QSqlDatabase>
#include <QString>

#include <optional>

struct StoreIdentity {
    QString name;
    QString tel;
    QString address;
};

// The three settings rows; a missing row reads as empty. Nothing when the read failed.
std::optional<StoreIdentity> LoadStoreIdentity(const QSqlDatabase& db);

// Writes the three rows in one transaction, creating missing ones. False (nothing written)
// on failure, with the database's text in err.
bool SaveStoreIdentity(const QSqlDatabase& db, const StoreIdentity& id, QString* err = nullptr);

enum class ClearOutcome {
    Done,
    InUse,  // dictionary only: business rows still refer to drugs
    Failed, // nothing changed
};

// Empties the business tables in one transaction and zeroes supplier and customer balances.
ClearOutcome ClearBusinessData(const QSqlDatabase& db, QString* err = nullptr);

// Empties the drug dictionary and its lists in one transaction; refused while a business row
// (stock, sale, open sale, plan, log or quality line) still names a drug. On PostgreSQL those
// tables are locked for the test and the delete, so a line written meanwhile is seen.
ClearOutcome ClearDrugDictionary(const QSqlDatabase& db, QString* err = nullptr);
