/*
 * Seeds the shared stock fixture, a current operator, two drug kinds and four receipt lines in
 * three receipts, plus storage rows for the three accepted lines only. Receipt times are built
 * from today's date, so the receipts always fall within the last two days. Each line key comes
 * from key(), so the lines of one receipt share their first fourteen digits. seed() chains every
 * step with &&, so it stops and returns false at the first insert that fails.
 */
#pragma once
// Receipts of the last days for the receipt-record and correction tests.
//   R1 (two days ago 09:05:07, supplier 1, operator 01): L1 drug 1, 10 x 2, accepted, at two
//      places (retail 3), invoice "ab-001", note "RK1"; L2 drug 2, 5 x 4, awaiting inspection,
//      invoice "AB-002".
//   R2 (yesterday 14:00:00, no supplier, built-in account yjj): L3 drug 3 (special), 2 x 10,
//      accepted, second inspector 02 (李四), retail 15, invoice "CD-1".
//   R3 (yesterday 15:00:00, supplier 2, operator 01): L4 drug 4 (imported, 处方药), 1 x 50,
//      accepted, retail 60, invoice "ab-003".
#include "StockFixture.h"

#include "Common.h"
#include "DataModule.h"
#include "Sql.h"

namespace ReceiptRecords {

// Each call reads the current date again; r1 is two days back at 09:05:07, r2 and r3 yesterday an
// hour apart, so r3 sorts after r2.
inline QDateTime r1() { return QDateTime(QDate::currentDate().addDays(-2), QTime(9, 5, 7)); }
inline QDateTime r2() { return QDateTime(QDate::currentDate().addDays(-1), QTime(14, 0, 0)); }
inline QDateTime r3() { return QDateTime(QDate::currentDate().addDays(-1), QTime(15, 0, 0)); }

inline QString key(const QDateTime& at, int line)
{
    return at.toString(QStringLiteral("yyyyMMddHHmmss")) + QString::asprintf("%03d", line);
}

// The one conclusion value is bound to Quality, Package and Conclusion alike. An invalid
// conclusion becomes a typed null text, which is how L2 stays awaiting inspection. An invalid
// supplier becomes a typed null int. ProductDate and ValidTime are the same for every line.
inline bool line(const QString& index, const QDateTime& at, int drug, const QVariant& supplier, const QString& oper, double amount,
                 double price, const QVariant& conclusion, const QString& ticket, const QString& stockNo,
                 const QString& productNo, const QString& oper2)
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID,Supplyer_ID,Oper_ID,Oper_ID2,StockDate,StockAmount,"
                                    "StockPrice,ProductDate,ProductNo,ValidTime,TicketNo,StockNo,Quality,Package,Conclusion) values"
                                    " (:si,:d,:sp,:o,:o2,:at,:a,:p,'2020-01-01',:pn,'202712',:t,:sn,:c,:c,:c)"),
                     {{QStringLiteral(":si"), index},
                      {QStringLiteral(":d"), drug},
                      {QStringLiteral(":sp"), supplier.isValid() ? supplier : QVariant(QMetaType(QMetaType::Int))},
                      {QStringLiteral(":o"), oper},
                      {QStringLiteral(":o2"), oper2},
                      {QStringLiteral(":at"), at},
                      {QStringLiteral(":a"), amount},
                      {QStringLiteral(":p"), price},
                      {QStringLiteral(":pn"), productNo},
                      {QStringLiteral(":t"), ticket},
                      {QStringLiteral(":sn"), stockNo},
                      {QStringLiteral(":c"), conclusion.isValid() ? conclusion : QVariant(QMetaType(QMetaType::QString))}});
}

// One active storage row of a receipt line at a place. Unlike MovesFixture::row it returns only
// whether the insert succeeded, not the new key.
inline bool place(const QString& index, const QString& cabinet, double amount, double outPrice)
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into StorageInfo (Stock_Index,Cabinet,StockAmount,OutPrice,IsActive) values (:si,:c,:a,:o,1)"),
                     {{QStringLiteral(":si"), index}, {QStringLiteral(":c"), cabinet}, {QStringLiteral(":a"), amount},
                      {QStringLiteral(":o"), outPrice}});
}

inline bool seed()
{
    // Starts from a cleared operator, then sets the number, name and level the receipt tests
    // expect.
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    CurrentOperator.OperLevel = true;
    ReportStoreName = QStringLiteral("康宁药店");
    const QString ok = QStringLiteral("合格");
    // A default QVariant is invalid, so line() binds null for the supplier of R2 and the
    // conclusion of L2.
    const QVariant none;
    // Storage rows come last, after the lines whose keys they carry. L1's two places hold 6 and 4,
    // together its received 10; L2, still awaiting inspection, gets no place.
    return StockFixture::seed() && TestSupport::addOperator(QStringLiteral("01"), QStringLiteral("张三"))
           && TestSupport::addOperator(QStringLiteral("02"), QStringLiteral("李四"))
           && TestSupport::exec(QStringLiteral("insert into DrugKind (Name) values ('西药')"))
           && TestSupport::exec(QStringLiteral("insert into DrugKind (Name) values ('处方药')"))
           && TestSupport::exec(QStringLiteral("update DrugInfo set DrugKind='处方药' where Drug_ID=4"))
           && line(key(r1(), 1), r1(), 1, 1, QStringLiteral("01"), 10, 2, ok, QStringLiteral("ab-001"), QStringLiteral("RK1"),
                   QStringLiteral("P1"), QStringLiteral("01"))
           && line(key(r1(), 2), r1(), 2, 1, QStringLiteral("01"), 5, 4, none, QStringLiteral("AB-002"), QStringLiteral("X2"),
                   QStringLiteral("P2"), QStringLiteral("01"))
           && line(key(r2(), 1), r2(), 3, none, QStringLiteral("yjj"), 2, 10, ok, QStringLiteral("CD-1"), QStringLiteral("X3"),
                   QStringLiteral("P3"), QStringLiteral("02"))
           && line(key(r3(), 1), r3(), 4, 2, QStringLiteral("01"), 1, 50, ok, QStringLiteral("ab-003"), QStringLiteral("X4"),
                   QStringLiteral("P4"), QStringLiteral("01"))
           && place(key(r1(), 1), QStringLiteral("药库"), 6, 3) && place(key(r1(), 1), QStringLiteral("柜台"), 4, 3)
           && place(key(r2(), 1), QStringLiteral("药库"), 2, 15) && place(key(r3(), 1), QStringLiteral("药库"), 1, 60);
}

} // namespace ReceiptRecords
