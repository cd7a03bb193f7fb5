#include "StockModel.h"

#include "app/Account.h"
#include "app/ClockKey.h"
#include "app/DataModule.h"
#include "app/LockKeys.h"
#include "app/Money.h"
#include "app/Sql.h"

#include <algorithm>

#include <QSqlError>
#include <QSqlQuery>

namespace {

} // namespace

QString ReceiptKeyPrefix(const QDateTime& moment)
{
    return ClockKey::text(moment);
}

QString ReceiptLineKey(const QString& prefix, int lineNo)
{
    return prefix + QStringLiteral("%1").arg(lineNo, 3, 10, QLatin1Char('0'));
}

std::optional<QDateTime> ClaimReceiptMoment(const QSqlDatabase& db, const QDateTime& now, QString* error)
{
    Sql::Error err;
    const auto moment = ClockKey::claim(db, now, {{QStringLiteral("StockInfo"), QStringLiteral("Stock_Index")}},
                                        LockKey::ReceiptKey, &err);
    if (!moment && error)
        *error = err.text;
    return moment;
}

QString ProductDateText(const QDate& production)
{
    return production.toString(QStringLiteral("yyyy-MM-dd"));
}

QString ValidTimeText(const QDate& expiry)
{
    return ValidTimeFromDateText(expiry.toString(QStringLiteral("yyyy-MM-dd")));
}

QString ValidTimeFromDateText(const QString& expiryText)
{
    return expiryText.mid(0, 4) + expiryText.mid(5, 2);
}

QString DefaultProductNo(const QDate& production)
{
    return production.toString(QStringLiteral("yyMMdd"));
}

QDate DefaultExpiry(const QDate& production, int shelfLifeMonths)
{
    // QDate::addMonths keeps the day where it exists and otherwise takes the month's last day.
    return production.addMonths(shelfLifeMonths);
}

QString StockDateText(const QDate& receiptDate, const QTime& commitTime)
{
    return receiptDate.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
           + commitTime.toString(QStringLiteral("HH:mm:ss"));
}

SupplierBalance BalanceOfNet(double net)
{
    const Money::Split s = Money::splitNet(net);
    return {s.receivable, s.payable};
}

bool RecordSupplierMovement(const QSqlDatabase& db, const SupplierMovement& m, QString* error)
{
    if (!Money::validAmounts({m.amountTotal, m.discount, m.cash, m.netChange})) {
        if (error)
            *error = QString::fromLatin1(Money::OutOfRange);
        return false;
    }
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("insert into SupplyerDetail (StockDate,Supplyer_ID,AmountTotal,Discount,Cash,ActionMemo,Oper_ID) Values(")
                   + Dialect::of(db).today()
                   + QStringLiteral(",:Supplyer_ID,:AmountTotal,:Discount,:Cash,:ActionMemo,:Oper_ID)"))) {
        Sql::setError(error, q);
        return false;
    }
    q.bindValue(QStringLiteral(":Supplyer_ID"), m.supplierId);
    q.bindValue(QStringLiteral(":AmountTotal"), m.amountTotal);
    q.bindValue(QStringLiteral(":Discount"), m.discount);
    q.bindValue(QStringLiteral(":Cash"), m.cash);
    q.bindValue(QStringLiteral(":ActionMemo"), m.actionMemo);
    q.bindValue(QStringLiteral(":Oper_ID"), m.operId);
    if (!q.exec()) {
        Sql::setError(error, q);
        return false;
    }
    return ChangeSupplierBalance(db, m.supplierId, m.netChange, error);
}

bool ChangeSupplierBalance(const QSqlDatabase& db, int supplierId, double netChange, QString* error)
{
    return Account::change(db, Account::Holder::Supplier, supplierId, netChange, error);
}

std::optional<SupplierBalance> ReadSupplierBalance(const QSqlDatabase& db, int supplierId, QString* error)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("select Receive,Pay from SupplyerInfo where Supplyer_ID=:Supplyer_ID"))) {
        Sql::setError(error, q);
        return std::nullopt;
    }
    q.bindValue(QStringLiteral(":Supplyer_ID"), supplierId);
    if (!q.exec()) {
        Sql::setError(error, q);
        return std::nullopt;
    }
    if (!q.next()) {
        if (error)
            error->clear();
        return std::nullopt;
    }
    return SupplierBalance{q.value(0).toDouble(), q.value(1).toDouble()};
}

namespace {

QString exhaustedCondition(ExhaustedRows mode, const QString& column)
{
    return mode == ExhaustedRows::Zero ? Money::sqlIsZero(column) : Money::sqlExhausted(column);
}

} // namespace

bool RemoveExhaustedStorage(const QSqlDatabase& db, ExhaustedRows mode, QString* error)
{
    const auto cond = [mode](const QString& column) { return exhaustedCondition(mode, column); };
    QString sql;
    if (Dialect::of(db).isPostgres()) {
        // Most exhausted rows are the kept last rows of sold-out drugs, so nearly every check
        // finds nothing. PostgreSQL answers fastest in three steps: the exhausted rows with
        // their drugs (one key look-up each), those drugs that still have stock (one hash
        // join over their lines), then the delete by row key. The outer condition is checked
        // again on the row being deleted, so a row refilled meanwhile stays.
        sql = QStringLiteral("delete from StorageInfo where %1 and AutoIndex in ("
                             "with Z as materialized (select S.AutoIndex,"
                             " (select ST.Drug_ID from StockInfo ST where ST.Stock_Index=S.Stock_Index) as Drug_ID"
                             " from StorageInfo S where %2),"
                             " Live as materialized (select distinct ST.Drug_ID from StockInfo ST"
                             " join StorageInfo S on S.Stock_Index=ST.Stock_Index"
                             " where %3 and ST.Drug_ID in (select Drug_ID from Z))"
                             " select Z.AutoIndex from Z where Z.Drug_ID in (select Drug_ID from Live))")
                  .arg(cond(QStringLiteral("StockAmount")), cond(QStringLiteral("S.StockAmount")),
                       Money::sqlHasStock(QStringLiteral("S.StockAmount")));
    } else {
        // Each exhausted row costs a few index look-ups (its line, the drug's lines, their
        // storage rows), never a pass over all stock to find the drugs that have some.
        sql = QStringLiteral("delete from StorageInfo where %1 and exists ("
                             "select 1 from StockInfo ST1 join StockInfo ST on ST.Drug_ID=ST1.Drug_ID"
                             " join StorageInfo S on S.Stock_Index=ST.Stock_Index"
                             " where ST1.Stock_Index=StorageInfo.Stock_Index and %2)")
                  .arg(cond(QStringLiteral("StockAmount")), Money::sqlHasStock(QStringLiteral("S.StockAmount")));
    }
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        Sql::setError(error, q);
        return false;
    }
    return true;
}

bool RemoveExhaustedStorageOf(const QSqlDatabase& db, ExhaustedRows mode, QList<int> drugIds, QString* error)
{
    std::sort(drugIds.begin(), drugIds.end());
    drugIds.erase(std::unique(drugIds.begin(), drugIds.end()), drugIds.end());
    if (drugIds.isEmpty())
        return true;
    // A drug's rows through its receipt lines; whether it still has stock is asked once a line.
    Sql::Binds binds;
    const QString sql = QStringLiteral("delete from StorageInfo where %1 and Stock_Index in ("
                                       "select ST.Stock_Index from StockInfo ST where ST.Drug_ID in %2 and exists ("
                                       "select 1 from StockInfo ST2 join StorageInfo S on S.Stock_Index=ST2.Stock_Index"
                                       " where ST2.Drug_ID=ST.Drug_ID and %3))")
                            .arg(exhaustedCondition(mode, QStringLiteral("StockAmount")),
                                 Sql::inList(QStringLiteral("d"), drugIds, binds),
                                 Money::sqlHasStock(QStringLiteral("S.StockAmount")));
    Sql::Error err;
    if (!Sql::exec(db, sql, binds, &err)) {
        if (error)
            *error = err.text;
        return false;
    }
    return true;
}
