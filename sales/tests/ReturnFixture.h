#pragma once
// Returns and their inspection: sold lines, suppliers and storage rows to return against,
// and ReturnDrug rows written directly.
#include "DataModule.h"
#include "Sql.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace ReturnFixture {

using TestSupport::count;
using TestSupport::exec;
using TestSupport::scalar;

inline const QDateTime Now(QDate(2024, 3, 15), QTime(15, 30, 0));

// Drugs 1 and 2 (both received from supplier 1, 华康医药, which the store owes 10), drug 3
// never received from a supplier. Sale ticket 20240315101010: line 1 of drug 1 (3 at 10.00,
// discount 100) and line 2 of drug 2 (1 at 5.00); ticket 20240314090000 of customer 7 (line 3,
// drug 1); line 4 sold by the built-in account "admin" (no OperInfo row) on 20240313.
// Storage row 1 of drug 1 holds 5.
inline bool seed()
{
    const char* stmts[] = {
        "insert into OperInfo (Oper_ID,OperName,IsActive) values ('01','张三','1')",
        "insert into OperInfo (Oper_ID,OperName,IsActive) values ('02','李四','1')",
        "insert into DrugInfo (Drug_ID,DrugName,DrugSpec,DrugUnit,Manufacturer,IsChecked,IsHerbal,IsRecipe) values"
        " (1,'阿莫西林胶囊','0.25g*24粒','盒','华北制药',1,0,0)",
        "insert into DrugInfo (Drug_ID,DrugName,DrugSpec,DrugUnit,Manufacturer,IsChecked,IsHerbal,IsRecipe) values"
        " (2,'维生素C片','100片','瓶','养生堂',1,0,1)",
        "insert into DrugInfo (Drug_ID,DrugName,DrugSpec,DrugUnit,Manufacturer,IsChecked,IsHerbal,IsRecipe) values"
        " (3,'板蓝根颗粒','10g*20袋','袋','白云山',1,0,0)",
        "insert into SupplyerInfo (Supplyer_ID,Name,Receive,Pay) values (1,'华康医药',0,10)",
        "insert into StockInfo (Stock_Index,Drug_ID,Supplyer_ID,StockPrice,ProductNo,ValidTime,Conclusion) values"
        " ('20240101080000001',1,1,3.5,'B01','202612','合格')",
        "insert into StockInfo (Stock_Index,Drug_ID,Supplyer_ID,StockPrice,ProductNo,ValidTime,Conclusion) values"
        " ('20240101080000002',1,1,3.6,'B02','202612','合格')",
        "insert into StockInfo (Stock_Index,Drug_ID,Supplyer_ID,StockPrice,ProductNo,ValidTime,Conclusion) values"
        " ('20240101080000003',2,1,2,'B03','202612','合格')",
        "insert into StorageInfo (AutoIndex,Stock_Index,Cabinet,StockAmount,OutPrice,IsActive) values"
        " (1,'20240101080000001','柜台',5,10,1)",
        "insert into StorageInfo (AutoIndex,Stock_Index,Cabinet,StockAmount,OutPrice,IsActive) values"
        " (2,'20240101080000002','药库',8,10,1)",
        "insert into Customer (Customer_ID,Name) values (7,'王大妈')",
        "insert into SaleDetail (AutoIndex,TicketNo,SaleTime,Drug_ID,ProductNo,SaleAmount,SaleOnce,InPrice,OutPrice,Oper_ID,"
        "Sale_ID,Discount) values (1,'20240315101010','2024-03-15 00:00:00',1,'B01',3,1,3.5,10,'01','01',100)",
        "insert into SaleDetail (AutoIndex,TicketNo,SaleTime,Drug_ID,ProductNo,SaleAmount,SaleOnce,InPrice,OutPrice,Oper_ID,"
        "Sale_ID,Discount) values (2,'20240315101010','2024-03-15 00:00:00',2,'B03',1,1,2,5,'01','01',100)",
        "insert into SaleDetail (AutoIndex,TicketNo,SaleTime,Drug_ID,ProductNo,SaleAmount,SaleOnce,InPrice,OutPrice,Oper_ID,"
        "Sale_ID,Discount,Customer_ID) values (3,'20240314090000','2024-03-14 00:00:00',1,'B01',2,1,3.5,10,'02','02',90,7)",
        "insert into SaleDetail (AutoIndex,TicketNo,SaleTime,Drug_ID,ProductNo,SaleAmount,SaleOnce,InPrice,OutPrice,Oper_ID,"
        "Sale_ID,Discount) values (4,'20240313080000','2024-03-13 00:00:00',1,'B01',1,1,3.5,10,'admin','admin',100)",
    };
    for (const char* s : stmts)
        if (!exec(QString::fromUtf8(s)))
            return false;
    // Rows inserted with their keys leave PostgreSQL's counters behind.
    if (DM().dialect().isPostgres())
        for (const char* table : {"saledetail", "storageinfo"})
            if (!exec(QStringLiteral("select setval(pg_get_serial_sequence('%1','autoindex'),100)").arg(QLatin1String(table))))
                return false;
    return true;
}

inline double num(const QString& sql)
{
    return scalar(sql).toDouble();
}

// A return; an empty conclusion leaves it awaiting inspection. Returns its AutoIndex.
inline int addReturn(int drug, double amount, double inPrice, const QString& conclusion = QString(), const QString& oper = QString(),
              const QString& time = QStringLiteral("2024-03-15 12:00:00"), double returnPrice = 10)
{
    Sql::exec(DM().db(),
              QStringLiteral("insert into ReturnDrug (Drug_ID,inPrice,Amount,ReturnTime,ReturnPrice,Discount,Conclusion,Oper_ID)"
                             " values (:d,:i,:a,:t,:r,100,:c,:o)"),
              {{QStringLiteral(":d"), drug}, {QStringLiteral(":i"), inPrice}, {QStringLiteral(":a"), amount},
               {QStringLiteral(":t"), time}, {QStringLiteral(":r"), returnPrice},
               {QStringLiteral(":c"), conclusion.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(conclusion)},
               {QStringLiteral(":o"), oper.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(oper)}});
    return scalar(QStringLiteral("select max(AutoIndex) from ReturnDrug")).toInt();
}

} // namespace ReturnFixture
