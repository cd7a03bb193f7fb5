/*
 * Holds the SQL for the refuse table and the drug search: a list query over every report, a prefix
 * search over DrugInfo, and insert, update and delete. Insert and update share one set of named
 * binds built from a RejectionReport. Each write returns Sql::exec's result and passes its error
 * pointer through.
 */
#include "RefuseData.h"

#include "app/DataModule.h"

namespace {

QVariant day(const QDate& d)
{
    // An invalid date binds as a null QVariant, so the column gets NULL rather than an invalid
    // date.
    return d.isValid() ? QVariant(d) : QVariant();
}

Sql::Binds binds(const RejectionReport& r)
{
    // The names match the placeholders of both insert and update. autoindex is not among them:
    // insert leaves it out, and Modify adds it itself.
    return {{QStringLiteral(":DrugName"), r.drugName},
            {QStringLiteral(":DrugSpec"), r.drugSpec},
            {QStringLiteral(":Amount"), r.amount},
            {QStringLiteral(":Cash"), r.cash},
            {QStringLiteral(":ProductNo"), r.productNo},
            {QStringLiteral(":Supplyer"), r.supplyer},
            {QStringLiteral(":Manufacturer"), r.manufacturer},
            {QStringLiteral(":problem"), r.problem},
            {QStringLiteral(":CheckDate1"), day(r.checkDate1)},
            {QStringLiteral(":CheckMan1"), r.checkMan1},
            {QStringLiteral(":Depart"), r.depart},
            {QStringLiteral(":CheckDate2"), day(r.checkDate2)},
            {QStringLiteral(":CheckMan2"), r.checkMan2}};
}

} // namespace

QualityList RejectionReportsQuery()
{
    return {QStringLiteral("select autoindex,DrugName,DrugSpec,Amount,Cash,ProductNo,Supplyer,Manufacturer,problem,CheckDate1,CheckMan1,"
                           "Depart,CheckDate2,CheckMan2 from refuse"),
            {},
            QStringLiteral("autoindex")};
}

QualityList RejectionDrugSearch(const Dialect& dialect, const QString& code)
{
    // The code becomes a prefix pattern: "ab" binds as "ab%", and an empty code as "%", which
    // matches every non-null PY_Code. The dialect supplies the case-insensitive LIKE, and no order
    // is given.
    return {QStringLiteral("select Drug_ID,PY_Code,DrugName,DrugSpec,DrugUnit,DrugType,MedicamentType,PassNo,Manufacturer from DrugInfo"
                           " where ") +
                dialect.ciLike(QStringLiteral("PY_Code"), QStringLiteral(":py")),
            {{QStringLiteral(":py"), code + QLatin1Char('%')}},
            QString()};
}

bool AddRejectionReport(const QSqlDatabase& db, const RejectionReport& r, Sql::Error* err)
{
    return Sql::exec(db,
                     QStringLiteral("insert into refuse (DrugName,DrugSpec,Amount,Cash,ProductNo,Supplyer,Manufacturer,problem,CheckDate1,"
                                    "CheckMan1,Depart,CheckDate2,CheckMan2) values (:DrugName,:DrugSpec,:Amount,:Cash,:ProductNo,:Supplyer,"
                                    ":Manufacturer,:problem,:CheckDate1,:CheckMan1,:Depart,:CheckDate2,:CheckMan2)"),
                     binds(r), err);
}

bool ModifyRejectionReport(const QSqlDatabase& db, int key, const RejectionReport& r, Sql::Error* err)
{
    Sql::Binds b = binds(r);
    // The key is appended after the shared binds for the where clause.
    b.push_back({QStringLiteral(":autoindex"), key});
    return Sql::exec(db,
                     QStringLiteral("update refuse set DrugName=:DrugName,DrugSpec=:DrugSpec,Amount=:Amount,Cash=:Cash,ProductNo=:ProductNo,"
                                    "Supplyer=:Supplyer,Manufacturer=:Manufacturer,problem=:problem,CheckDate1=:CheckDate1,CheckMan1=:CheckMan1,"
                                    "Depart=:Depart,CheckDate2=:CheckDate2,CheckMan2=:CheckMan2 where autoindex=:autoindex"),
                     b, err);
}

bool DeleteRejectionReport(const QSqlDatabase& db, int key, Sql::Error* err)
{
    return Sql::exec(db, QStringLiteral("delete from refuse where autoindex=:autoindex"), {{QStringLiteral(":autoindex"), key}}, err);
}
