#include "StockModel.h"

#include "app/DataModule.h"
#include "app/Sql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Advisory lock key under which PostgreSQL receipt commits claim their keys one at a time.
constexpr qint64 ReceiptKeyLock = 0x4B52454354; // "KRECT"

} // namespace

QString ReceiptKeyPrefix(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString ReceiptLineKey(const QString& prefix, int lineNo)
{
    return prefix + QStringLiteral("%1").arg(lineNo, 3, 10, QLatin1Char('0'));
}

std::optional<QDateTime> ClaimReceiptMoment(const QSqlDatabase& db, const QDateTime& now, QString* error)
{
    QSqlQuery q(db);
    if (Dialect::of(db).isPostgres()) {
        if (!q.exec(QStringLiteral("select pg_advisory_xact_lock(%1)").arg(ReceiptKeyLock))) {
            Sql::setError(error, q);
            return std::nullopt;
        }
    }
    // Keys are 17 digits, so the range of one prefix is prefix+"000" .. prefix+"999" in any
    // collation, and the unique index on Stock_Index answers it.
    if (!q.prepare(QStringLiteral("select count(*) from StockInfo where Stock_Index >= :lo and Stock_Index <= :hi"))) {
        Sql::setError(error, q);
        return std::nullopt;
    }
    QDateTime moment(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    for (int tries = 0; tries < 86400; ++tries, moment = moment.addSecs(1)) {
        const QString prefix = ReceiptKeyPrefix(moment);
        q.bindValue(QStringLiteral(":lo"), prefix + QStringLiteral("000"));
        q.bindValue(QStringLiteral(":hi"), prefix + QStringLiteral("999"));
        if (!q.exec() || !q.next()) {
            Sql::setError(error, q);
            return std::nullopt;
        }
        const bool used = q.value(0).toLongLong() > 0;
        q.finish();
        if (!used)
            return moment;
    }
    if (error)
        *error = QStringLiteral("no free receipt key");
    return std::nullopt;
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
    SupplierBalance b;
    if (net >= 0)
        b.receive = net;
    else
        b.pay = -net;
    return b;
}

bool RecordSupplierMovement(const QSqlDatabase& db, const SupplierMovement& m, QString* error)
{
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
    // Both right-hand sides see the row as it was, so the rule is applied to the balance the
    // database holds at this moment (the row lock makes a concurrent writer wait).
    const QString net = QStringLiteral("(coalesce(Receive,0) - coalesce(Pay,0) + %1)");
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("update SupplyerInfo set Receive = case when %1 >= 0 then %2 else 0 end,"
                                  " Pay = case when %3 >= 0 then 0 else -%4 end where Supplyer_ID=:Supplyer_ID")
                       .arg(net.arg(QStringLiteral(":d1")), net.arg(QStringLiteral(":d2")),
                            net.arg(QStringLiteral(":d3")), net.arg(QStringLiteral(":d4"))))) {
        Sql::setError(error, q);
        return false;
    }
    for (const char* p : {":d1", ":d2", ":d3", ":d4"})
        q.bindValue(QString::fromLatin1(p), netChange);
    q.bindValue(QStringLiteral(":Supplyer_ID"), supplierId);
    if (!q.exec()) {
        Sql::setError(error, q);
        return false;
    }
    if (q.numRowsAffected() != 1) {
        if (error)
            *error = QStringLiteral("supplier %1 not found").arg(supplierId);
        return false;
    }
    return true;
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

bool RemoveExhaustedStorage(const QSqlDatabase& db, ExhaustedRows mode, QString* error)
{
    const QString cond = mode == ExhaustedRows::Zero ? QStringLiteral("StockAmount=0") : QStringLiteral("StockAmount<=0");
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
                             " from StorageInfo S where S.%1),"
                             " Live as materialized (select distinct ST.Drug_ID from StockInfo ST"
                             " join StorageInfo S on S.Stock_Index=ST.Stock_Index"
                             " where S.StockAmount>0 and ST.Drug_ID in (select Drug_ID from Z))"
                             " select Z.AutoIndex from Z where Z.Drug_ID in (select Drug_ID from Live))")
                  .arg(cond);
    } else {
        // Each exhausted row costs a few index look-ups (its line, the drug's lines, their
        // storage rows), never a pass over all stock to find the drugs that have some.
        sql = QStringLiteral("delete from StorageInfo where %1 and exists ("
                             "select 1 from StockInfo ST1 join StockInfo ST on ST.Drug_ID=ST1.Drug_ID"
                             " join StorageInfo S on S.Stock_Index=ST.Stock_Index"
                             " where ST1.Stock_Index=StorageInfo.Stock_Index and S.StockAmount>0)")
                  .arg(cond);
    }
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        Sql::setError(error, q);
        return false;
    }
    return true;
}
