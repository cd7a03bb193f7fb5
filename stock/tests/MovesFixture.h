#pragma once
// Accepted batches and their storage rows for the stock out, move, correction and price tests.
#include "StockFixture.h"

#include "Sql.h"

namespace MovesFixture {

using TestSupport::count;

// A batch of drug 1 (purchase price 2.5, supplier 1) and the two places of the fixture.
inline const QString B1 = QStringLiteral("20080301100000001");
inline const QString Store = QStringLiteral("药库");
inline const QString Counter = QStringLiteral("柜台");

// An accepted batch of a drug (purchase price, batch number, expiry, supplier or none).
inline bool batch(const QString& stockIndex, int drugId, double stockPrice, const QVariant& supplierId = QVariant(),
                  const QString& conclusion = QStringLiteral("合格"))
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID,Supplyer_ID,Oper_ID,StockDate,StockAmount,StockPrice,"
                                    "ProductNo,ValidTime,Conclusion) values (:si,:d,:sp,'01','2008-03-01 10:00:00',100,:p,'080101','201012',:c)"),
                     {{QStringLiteral(":si"), stockIndex},
                      {QStringLiteral(":d"), drugId},
                      {QStringLiteral(":sp"), supplierId.isValid() ? supplierId : QVariant(QMetaType(QMetaType::Int))},
                      {QStringLiteral(":p"), stockPrice},
                      {QStringLiteral(":c"), conclusion}});
}

// A storage row of a batch: its key, or 0 on failure. Member prices are the retail price
// minus 0.1 .. 0.4, the wholesale price minus 0.5.
inline int row(const QString& stockIndex, const QString& cabinet, double amount, double outPrice, int active = 1)
{
    const auto key = Sql::scalar(DM().db(),
                                 QStringLiteral("insert into StorageInfo (Stock_Index,Cabinet,StockAmount,OutPrice,OutPrice1,OutPrice2,"
                                                "OutPrice3,OutPrice4,PFPrice,IsActive) values (:si,:c,:a,:p,:p1,:p2,:p3,:p4,:pf,:act)"
                                                " returning AutoIndex"),
                                 {{QStringLiteral(":si"), stockIndex},
                                  {QStringLiteral(":c"), cabinet},
                                  {QStringLiteral(":a"), amount},
                                  {QStringLiteral(":p"), outPrice},
                                  {QStringLiteral(":p1"), outPrice - 0.1},
                                  {QStringLiteral(":p2"), outPrice - 0.2},
                                  {QStringLiteral(":p3"), outPrice - 0.3},
                                  {QStringLiteral(":p4"), outPrice - 0.4},
                                  {QStringLiteral(":pf"), outPrice - 0.5},
                                  {QStringLiteral(":act"), active}});
    return key && key->isValid() ? key->toInt() : 0;
}

inline double stockOf(int storageIndex)
{
    return TestSupport::scalar(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=%1").arg(storageIndex)).toDouble();
}

inline bool exists(int storageIndex)
{
    return TestSupport::scalar(QStringLiteral("select count(*) from StorageInfo where AutoIndex=%1").arg(storageIndex)).toInt() == 1;
}

} // namespace MovesFixture
