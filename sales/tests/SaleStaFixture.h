#pragma once
// Sale lines of one day for the statistics tests, each figure small enough to add by hand:
//
//  # table  drug/part  qty  doses in   out  list  customer    cashier saler
//  1 whole  1          2    1     5    8    8     -           02      01
//  2 whole  1          1    3     5    8    10    1 (named)   01      01    discount 6
//  3 whole  2          2    1     2    3    3     0           000     000   built-in account
//  4 whole  2          -1   1     2    3    3     -           02      09    a return; 09 deleted
//  5 part   1 (of 12)  6    1     0.5  1    1.2   -           02      02    discount 1.2
//  6 part   1 (of 12)  3    1     0.5  1    NULL  99 (gone)   01      09    no list price stored
//
// Drug 1 is of type "西药" / sub-type "抗生素" and kind "处方药", drug 2 of type "中成药" and
// the kind "otc" (lower case). Two further lines of drug 1 lie just outside the day.
#include "DataModule.h"
#include "Sql.h"
#include "TestSupport.h"

#include <QDate>

namespace SaleStaFixture {

inline const QDate Day(2026, 3, 10);

inline bool line(bool part, const QString& time, int drug, double qty, int doses, double in, double out, const QVariant& list,
                 const QVariant& customer, const QString& cashier, const QString& saler)
{
    const QString table = part ? QStringLiteral("PartSaleDetail") : QStringLiteral("SaleDetail");
    const QString key = part ? QStringLiteral("Part_ID") : QStringLiteral("Drug_ID");
    Sql::Error err;
    const bool ok = Sql::exec(DM().db(),
                              QStringLiteral("insert into %1 (TicketNo,SaleTime,%2,ProductNo,SaleAmount,SaleOnce,InPrice,OutPrice,OutPrice1,"
                                             "Customer_ID,Oper_ID,Sale_ID) values (:t,:st,:d,'P1',:q,:o,:i,:p,:l,:c,:op,:s)")
                                  .arg(table, key),
                              {{":t", QStringLiteral("T") + time}, {":st", time}, {":d", drug}, {":q", qty}, {":o", doses},
                               {":i", in}, {":p", out}, {":l", list}, {":c", customer}, {":op", cashier}, {":s", saler}},
                              &err);
    if (!ok)
        qWarning("%s", qPrintable(err.text));
    return ok;
}

inline bool seed()
{
    using namespace TestSupport;
    const QVariant none;
    return addOperator(QStringLiteral("01"), QStringLiteral("张三")) && addOperator(QStringLiteral("02"), QStringLiteral("李四"))
           && addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL")) && addDrug(2, QStringLiteral("板蓝根"), QStringLiteral("BLG"))
           && exec(QStringLiteral("update DrugInfo set DrugType='西药',DrugType1='抗生素',DrugKind='处方药' where Drug_ID=1"))
           && exec(QStringLiteral("update DrugInfo set DrugType='中成药',DrugType1=null,DrugKind='otc' where Drug_ID=2"))
           && exec(QStringLiteral("insert into DrugType (Name) values ('西药')"))
           && exec(QStringLiteral("insert into DrugType (Name) values ('中成药')"))
           && exec(QStringLiteral("insert into DrugType1 (Parent,Name) values (1,'抗生素')"))
           && exec(QStringLiteral("insert into DrugKind (Name) values ('处方药')"))
           && exec(QStringLiteral("insert into DrugKind (Name) values ('otc')"))
           && addDrugPart(1, 1, QStringLiteral("阿莫西林(拆零)"), QStringLiteral("1粒"), 12, QStringLiteral("粒"))
           && addCustomer(1, QStringLiteral("王五"), QStringLiteral("C1"), 0, 0)
           && line(false, "2026-03-10 08:00:00", 1, 2, 1, 5, 8, 8, none, "02", "01")
           && line(false, "2026-03-10 09:30:00", 1, 1, 3, 5, 8, 10, 1, "01", "01")
           && line(false, "2026-03-10 10:00:00", 2, 2, 1, 2, 3, 3, 0, "000", "000")
           && line(false, "2026-03-10 12:00:00", 2, -1, 1, 2, 3, 3, none, "02", "09")
           && line(true, "2026-03-10 15:00:00", 1, 6, 1, 0.5, 1, 1.2, none, "02", "02")
           && line(true, "2026-03-10 23:59:59", 1, 3, 1, 0.5, 1, none, 99, "01", "09")
           && line(false, "2026-03-09 23:59:59", 1, 7, 1, 5, 8, 8, none, "02", "01")
           && line(true, "2026-03-11 00:00:00", 1, 7, 1, 0.5, 1, 1, none, "02", "01");
}

} // namespace SaleStaFixture
