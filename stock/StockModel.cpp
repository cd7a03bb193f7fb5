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

// ---- Stock leaving a row ---------------------------------------------------------------------

namespace {

QString takeSql(const Dialect& d, StockRows rows, bool holding)
{
    const QString table = rows == StockRows::Storage ? QStringLiteral("StorageInfo") : QStringLiteral("PartStorageInfo");
    // What is taken beyond the stock must be nothing; what is left below half a step is 0.
    QString sql = QStringLiteral("update %1 set StockAmount=case when %2 then 0 else %3 end where AutoIndex=:AutoIndex and %4")
                      .arg(table, Money::sqlExhausted(QStringLiteral("StockAmount-:q1")),
                           d.round(QStringLiteral("StockAmount-:q2"), Money::QuantityDecimals),
                           Money::sqlExhausted(QStringLiteral("(:q3-StockAmount)")));
    if (holding)
        sql += QStringLiteral(" and StockAmount>=:lo and StockAmount<=:hi");
    return sql;
}

} // namespace

StockTaker::StockTaker(const QSqlDatabase& db, StockRows rows)
    : m_db(db), m_rows(rows), m_take{QSqlQuery(db)}, m_takeHolding{QSqlQuery(db)}
{
}

StockTake StockTaker::take(int row, double amount, QString* error)
{
    return run(m_take, false, row, amount, 0, error);
}

StockTake StockTaker::takeHolding(int row, double amount, double holding, QString* error)
{
    return run(m_takeHolding, true, row, amount, holding, error);
}

StockTake StockTaker::run(Kept& k, bool holdingForm, int row, double amount, double holding, QString* error)
{
    // Nothing, a negative or an unbounded amount is never a take.
    if (!(amount > 0) || !Money::validQuantity(amount)) {
        if (error)
            *error = QString::fromLatin1(Money::OutOfRange);
        return StockTake::Failed;
    }
    QSqlQuery& q = k.q;
    if (!k.prepared) {
        if (!q.prepare(takeSql(Dialect::of(m_db), m_rows, holdingForm))) {
            Sql::setError(error, q);
            return StockTake::Failed;
        }
        k.prepared = true;
    }
    const double rounded = Money::roundQuantity(amount);
    Bind(q, QStringLiteral(":q1"), rounded);
    Bind(q, QStringLiteral(":q2"), rounded);
    Bind(q, QStringLiteral(":q3"), rounded);
    Bind(q, QStringLiteral(":AutoIndex"), row);
    if (holdingForm) {
        Bind(q, QStringLiteral(":lo"), holding - Money::QuantityHalfStep);
        Bind(q, QStringLiteral(":hi"), holding + Money::QuantityHalfStep);
    }
    if (!q.exec()) {
        Sql::setError(error, q);
        return StockTake::Failed;
    }
    return q.numRowsAffected() == 1 ? StockTake::Taken : StockTake::Short;
}

void StockTaker::finish()
{
    m_take.q.finish();
    m_takeHolding.q.finish();
}

StockTake TakeStock(const QSqlDatabase& db, int row, double amount, QString* error)
{
    StockTaker taker(db);
    return taker.take(row, amount, error);
}

// ---- Exhausted storage rows ------------------------------------------------------------------

namespace {

QString exhaustedCondition(ExhaustedRows mode, const QString& column)
{
    return mode == ExhaustedRows::Zero ? Money::sqlIsZero(column) : Money::sqlExhausted(column);
}

} // namespace

bool RemoveExhaustedStorage(const QSqlDatabase& db, ExhaustedRows mode, Sql::Error* error)
{
    const auto cond = [mode](const QString& column) { return exhaustedCondition(mode, column); };
    // A storage row's Drug_ID is its receipt line's (kept by triggers), so a drug's stock is
    // asked of the storage rows themselves, not through every receipt line of the drug: nearly
    // every exhausted row is the only row of a sold-out drug, and the check then finds just it.
    QString sql;
    if (Dialect::of(db).isPostgres()) {
        // PostgreSQL answers fastest in three steps: the exhausted rows with their drugs, those
        // drugs that still have stock (an index look-up each), then the delete by row key. As
        // one EXISTS it hashed every row in stock, not knowing the drugs are mostly sold out.
        // The outer condition is checked again on the row being deleted, so a row refilled
        // meanwhile stays.
        sql = QStringLiteral("delete from StorageInfo where %1 and AutoIndex in ("
                             "with Z as materialized (select S.AutoIndex,S.Drug_ID from StorageInfo S where %2),"
                             " Live as materialized (select distinct S.Drug_ID from StorageInfo S"
                             " where %3 and S.Drug_ID in (select Drug_ID from Z))"
                             " select Z.AutoIndex from Z where Z.Drug_ID in (select Drug_ID from Live))")
                  .arg(cond(QStringLiteral("StockAmount")), cond(QStringLiteral("S.StockAmount")),
                       Money::sqlHasStock(QStringLiteral("S.StockAmount")));
    } else {
        sql = QStringLiteral("delete from StorageInfo where %1 and exists ("
                             "select 1 from StorageInfo S where S.Drug_ID=StorageInfo.Drug_ID and %2)")
                  .arg(cond(QStringLiteral("StockAmount")), Money::sqlHasStock(QStringLiteral("S.StockAmount")));
    }
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (error)
            *error = Sql::errorOf(q);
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
    // The drugs' storage rows by their Drug_ID, as in the full pass. "+0" keeps the amount off
    // ix_StorageInfo_Exhausted: PostgreSQL would otherwise read all of it (every sold-out drug's
    // row) for a bitmap to combine with the drugs' few rows.
    Sql::Binds binds;
    const QString sql = QStringLiteral("delete from StorageInfo where %1 and Drug_ID in %2 and exists ("
                                       "select 1 from StorageInfo S where S.Drug_ID=StorageInfo.Drug_ID and %3)")
                            .arg(exhaustedCondition(mode, QStringLiteral("StockAmount+0")),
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
