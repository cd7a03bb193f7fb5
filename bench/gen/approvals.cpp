// First-time supplier approvals: one for each of the first 500 suppliers, signed over the last
// two years. (The drug approvals come with the quality registers.)
#include "BenchGen.h"

#include <QDate>

namespace {

bool fillApprovals(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    // Any existing row counts as done, so the area fills only an empty table; a new version
    // empties it first through clearApprovals.
    if (BenchGen::count(db, QStringLiteral("select count(*) from SupplyerCheck")) > 0)
        return true;
    // Each date is the day two years back plus (Supplyer_ID*37)%730 days, at 36000 seconds. For
    // example, supplier 20 gives 740%730 = 10, which is ten days after the start. Only suppliers
    // with an id up to 500 get a row.
    return BenchGen::runSql(
        db,
        QStringLiteral("insert into SupplyerCheck (Supplyer_ID,CheckDate,Oper_ID,Check1_ID,Check2_ID,Check3_ID,SupplyerName,Address,Manager,"
                       "BusinessMan,Tel,EnterpriseType,RegisterMoney,EnterpriseKind,YYZZNo,YYZZValidTime,XKZNo,XKZValidTime,BusinessRange,"
                       "QulitySystem,Service,Aplly,ManagerMemo,DepartMemo,GeneralMMemo,Memo,GMPbook,GSPbook) "
                       "select Supplyer_ID, %1, '01', '02', '03', '04', Name, address, C_Man, C_Man, tel, '批发', 500, '有限责任', L_No, "
                       "'2030-12-31', SL_No, '2030-12-31', '中成药、化学药制剂', '健全', '良好', '首次经营', '同意', '同意', '同意', '', '', '' "
                       "from SupplyerInfo where Supplyer_ID <= 500")
            .arg(BenchGen::momentExpr(db, QDate::currentDate().addDays(-730), QStringLiteral("(Supplyer_ID * 37) % 730"),
                                      QStringLiteral("36000"))),
        "supplier approvals");
}

bool clearApprovals(const QSqlDatabase& db)
{
    return BenchGen::runSql(db, QStringLiteral("delete from SupplyerCheck"), "supplier approvals");
}

// Order 64 puts this area after lower-ordered ones such as masterdata (20), which writes the
// suppliers read here; version 1, emptied by clearApprovals.
const BenchGen::Registrar approvalsArea({QStringLiteral("approvals"), 64, fillApprovals, 1, clearApprovals});

} // namespace
