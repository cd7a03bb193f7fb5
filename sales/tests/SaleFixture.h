/*
 * Test helpers that write rows straight into the DataModule's main database with named binds, each
 * giving whether the statement succeeded; addStorage instead gives the new row's AutoIndex. Tests
 * build rows in the order their keys need: operators and places, their OperCabinet links, drugs,
 * StockInfo receipt lines keyed by Stock_Index, StorageInfo rows pointing at those lines, then
 * SaleTemp open lines pointing at storage rows. writeDrugIni stands apart and rewrites the
 * configuration file before a test runs.
 */
#pragma once
// Small builders of sellable stock for the sale tests: operators, places and their
// authorisation, drugs, receipt lines and storage rows, inserted directly.
#include "Config.h"
#include "DataModule.h"
#include "Sql.h"
#include "TestSupport.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTest>
#include <QVariant>

namespace SaleFixture {

// Replaces the working folder's Drug.ini with the given text.
inline void writeDrugIni(const QString& text)
{
    // On an open failure QVERIFY marks the test failed and returns from this helper only, so
    // nothing is written.
    QFile f(WorkPath(QStringLiteral("Drug.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

inline bool run(const QString& sql, const Sql::Binds& binds)
{
    // Every helper below goes through this, so all rows land on DM().db(), the main connection.
    return Sql::exec(DM().db(), sql, binds);
}

inline bool addOperator(const QString& id, const QString& name)
{
    // IsActive is stored here as the text '是', not as 1.
    return run(QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) values (:id,:n,'是')"),
               {{":id", id}, {":n", name}});
}

// A place; counter = isCabinet 0 (the sale counters), store room = isCabinet 1.
inline bool addPlace(const QString& name, bool counter)
{
    return run(QStringLiteral("insert into Cabinet (Name,isCabinet) values (:n,:c)"), {{":n", name}, {":c", counter ? 0 : 1}});
}

inline bool authorise(const QString& operId, const QString& place)
{
    return run(QStringLiteral("insert into OperCabinet (Oper_ID,Cabinet_Name) values (:o,:p)"), {{":o", operId}, {":p", place}});
}

inline bool addDrug(int id, const QString& name, const QString& py, const QString& barcode = QString(),
                    const QString& py2 = QString(), const QString& wubi = QString(), int herbal = 0)
{
    // An empty barcode binds a null QVariant, so Item_Code is left null rather than empty; PassNo
    // comes from the id, e.g. 7 gives 国药准字7. Spec, unit, kind and manufacturer are fixed, and
    // IsChecked is always 1.
    return run(QStringLiteral("insert into DrugInfo (Drug_ID,DrugName,DrugSpec,DrugUnit,DrugKind,Manufacturer,PY_Code,"
                              "PY_Code_Sec,D_Code,Item_Code,IsChecked,IsHerbal,PassNo) values (:id,:n,'10片','盒','西药','制药厂',"
                              ":py,:py2,:wb,:bc,1,:h,:pass)"),
               {{":id", id}, {":n", name}, {":py", py}, {":py2", py2}, {":wb", wubi},
                {":bc", barcode.isEmpty() ? QVariant() : QVariant(barcode)}, {":h", herbal},
                {":pass", QStringLiteral("国药准字%1").arg(id)}});
}

// A receipt line; conclusion "合格", "不合格" or a null QVariant (awaiting inspection).
inline bool addBatch(const QString& stockIndex, int drugId, const QVariant& conclusion, double inPrice,
                     const QString& productNo = QStringLiteral("B1"))
{
    // Whatever the caller passes, each batch gets StockAmount 100 and ValidTime 202712; inPrice
    // becomes StockPrice.
    return run(QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID,StockPrice,ProductNo,ValidTime,Conclusion,StockAmount)"
                              " values (:s,:d,:p,:no,'202712',:c,100)"),
               {{":s", stockIndex}, {":d", drugId}, {":p", inPrice}, {":no", productNo}, {":c", conclusion}});
}

// out fills OutPrice; p1 to p4 fill OutPrice1 to OutPrice4 and pf fills PFPrice, all bound as
// nulls while left unset.
struct Prices {
    double out = 10;
    QVariant p1, p2, p3, p4, pf;
};

inline Prices retail(double out)
{
    // Only the retail price is set; the tiered and wholesale prices stay null.
    Prices p;
    p.out = out;
    return p;
}

// A storage row; returns its AutoIndex (0 on failure).
inline int addStorage(const QString& stockIndex, const QString& place, double amount, const Prices& p = {}, int active = 1)
{
    if (!run(QStringLiteral("insert into StorageInfo (Stock_Index,Cabinet,StockAmount,OutPrice,OutPrice1,OutPrice2,OutPrice3,"
                            "OutPrice4,PFPrice,IsActive) values (:s,:c,:a,:o,:p1,:p2,:p3,:p4,:pf,:act)"),
             {{":s", stockIndex}, {":c", place}, {":a", amount}, {":o", p.out}, {":p1", p.p1}, {":p2", p.p2},
              {":p3", p.p3}, {":p4", p.p4}, {":pf", p.pf}, {":act", active}}))
        return 0;
    // The index is read back as max(AutoIndex), so it is the row just inserted only when no larger
    // index already exists.
    return TestSupport::scalar(QStringLiteral("select max(AutoIndex) from StorageInfo")).toInt();
}

// An open line written as another page or till would (no checks).
inline bool addOpenLine(const QString& operId, int storageIndex, int drugId, double amount, double price, int isPart = 0,
                        const QString& salerId = QStringLiteral("001"))
{
    // SaleOnce and InPrice are fixed at 1 and Cabinet is empty; price fills both OutPrice and
    // OutPrice1.
    return run(QStringLiteral("insert into SaleTemp (Storage_Index,Drug_ID,Oper_ID,Sale_ID,SaleAmount,SaleOnce,InPrice,OutPrice,"
                              "OutPrice1,IsPart,Cabinet) values (:s,:d,:o,:sid,:a,1,1,:p,:p1,:part,'')"),
               {{":s", storageIndex}, {":d", drugId}, {":o", operId}, {":sid", salerId}, {":a", amount}, {":p", price},
                {":p1", price}, {":part", isPart}});
}

inline bool addCustomer(int id, const QString& name, const QString& card, int type, int level)
{
    // card goes to d_code, type to type and level to type1.
    return run(QStringLiteral("insert into Customer (Customer_ID,Name,d_code,type,type1) values (:id,:n,:c,:t,:l)"),
               {{":id", id}, {":n", name}, {":c", card}, {":t", type}, {":l", level}});
}

} // namespace SaleFixture
