/*
 * Checks operators' and settings' passwords against stored hashes, reads an operator's row, and
 * writes new hashes. The three operator reads share one prepared look-up of active rows that
 * reports database failures through an optional flag. Each read treats more than one matching row
 * as no operator. Both password writes share one hashing update that succeeds only when a row
 * changed. The comparison itself comes from the caller as a PasswordCheck.
 */
#include "Operators.h"

#include "DataModule.h"
#include "Password.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

void setFailed(bool* dbFailed, bool value)
{
    // A null dbFailed is allowed and simply ignored.
    if (dbFailed)
        *dbFailed = value;
}

// Runs the look-up of one operator in service. Returns false on a database failure, which
// sets *dbFailed (cleared otherwise).
bool selectActive(QSqlQuery& q, const QString& operId, bool* dbFailed)
{
    bool ok = q.prepare(QStringLiteral("select * from OperInfo where IsActive=:Active and Oper_ID=:Oper_ID"));
    if (ok) {
        q.bindValue(QStringLiteral(":Active"), QStringLiteral("是"));
        q.bindValue(QStringLiteral(":Oper_ID"), operId);
        ok = q.exec();
    }
    if (!ok)
        qWarning("operator look-up failed: %s", qPrintable(q.lastError().text()));
    // Also clears the flag on success, so a reused flag reflects only this call.
    setFailed(dbFailed, !ok);
    return ok;
}

bool readSetting(const QSqlDatabase& db, const QString& name, QString& content, bool& found)
{
    QSqlQuery q(db);
    // found is cleared before any early return; content is left untouched when no row exists.
    found = false;
    if (!q.prepare(QStringLiteral("select Content from VersionInfo where Name=:Name")))
        return false;
    q.bindValue(QStringLiteral(":Name"), name);
    if (!q.exec())
        return false;
    if (q.next()) {
        found = true;
        content = q.value(0).toString();
    }
    return true;
}

// Stores the hash of password by an update with :hash and :key. False when hashing or the
// statement failed, or no row has the key (nothing changed).
bool storeHash(const QSqlDatabase& db, const QString& update, const QString& key, const QString& password)
{
    const QString hash = HashPassword(password);
    // An empty hash counts as a hashing failure, and nothing is written.
    if (hash.isEmpty())
        return false;
    QSqlQuery q(db);
    if (!q.prepare(update))
        return false;
    q.bindValue(QStringLiteral(":hash"), hash);
    q.bindValue(QStringLiteral(":key"), key);
    if (!q.exec()) {
        qWarning("password update failed: %s", qPrintable(q.lastError().text()));
        return false;
    }
    // A key no row has runs without error but changes nothing, so the result is false.
    return q.numRowsAffected() > 0;
}

} // namespace

bool VerifyOperatorPassword(const QSqlDatabase& db, const QString& operId, const QString& password, bool* dbFailed,
                            PasswordCheck check)
{
    QSqlQuery q(db);
    if (!selectActive(q, operId, dbFailed))
        return false;
    QString hash;
    int rows = 0;
    // All rows are counted; with duplicates the last hash is kept, but the rows == 1 test below
    // rejects it.
    while (q.next()) {
        ++rows;
        hash = q.value(QStringLiteral("OperPwd")).toString();
    }
    // check runs only for a single matching row.
    return rows == 1 && check(password, hash);
}

bool ReadActiveOperator(const QSqlDatabase& db, const QString& operId, TUserInfo& out, bool* dbFailed)
{
    QSqlQuery q(db);
    if (!selectActive(q, operId, dbFailed))
        return false;
    if (!q.next())
        return false;
    TUserInfo u;
    u.Oper_ID = operId;
    u.OperName = q.value(QStringLiteral("OperName")).toString();
    u.OperLevel = q.value(QStringLiteral("OperLevel")).toInt() == 1;
    // Columns A1…A16 fill A[0]…A[15], each true only for the value 1.
    for (int i = 0; i < 16; ++i)
        u.A[static_cast<size_t>(i)] = q.value(QStringLiteral("A%1").arg(i + 1)).toInt() == 1;
    if (q.next())
        return false; // the number is unique; two rows would be no single operator
    // out changes only on success; on every false return it keeps its old contents.
    out = u;
    return true;
}

QString ActiveOperatorName(const QSqlDatabase& db, const QString& operId, bool* dbFailed)
{
    QSqlQuery q(db);
    if (!selectActive(q, operId, dbFailed))
        return {};
    if (!q.next())
        return {};
    const QString name = q.value(QStringLiteral("OperName")).toString();
    // Duplicate rows give an empty name, the same as no operator.
    return q.next() ? QString() : name;
}

bool SetOperatorPassword(const QSqlDatabase& db, const QString& operId, const QString& newPassword)
{
    return storeHash(db, QStringLiteral("update OperInfo set OperPwd=:hash where Oper_ID=:key"), operId, newPassword);
}

bool VerifySettingPassword(const QSqlDatabase& db, const QString& settingName, const QString& password, bool* dbFailed,
                           PasswordCheck check)
{
    // Cleared up front because readSetting does not touch the flag.
    setFailed(dbFailed, false);
    QString hash;
    bool found = false;
    if (!readSetting(db, settingName, hash, found)) {
        setFailed(dbFailed, true);
        return false;
    }
    // When no row is found, check is never called.
    return found && check(password, hash);
}

bool SetSettingPassword(const QSqlDatabase& db, const QString& settingName, const QString& password)
{
    return storeHash(db, QStringLiteral("update VersionInfo set Content=:hash where Name=:key"), settingName, password);
}
