/*
 * Reads and writes the QualityQry table through Sql::exec, binding every value by name. The list
 * query joins each enquiry to DrugInfo for display. The add, modify and delete functions take a
 * Drug_ID or the AutoIndex key from the screen and report failures through the optional
 * Sql::Error.
 */
#include "QualityQryData.h"

QualityList QualityEnquiriesQuery()
{
    // The inner join leaves out an enquiry whose drug is no longer in DrugInfo. There are no
    // binds, and the list is ordered by AutoIndex.
    return {QStringLiteral("select Q.AutoIndex,Q.Drug_ID,Q.frmPart,Q.Reason,Q.Circs,Q.Result,Q.QryDate,Q.Date1,D.DrugName,D.DrugSpec,"
                           "D.PassNo,D.Manufacturer from QualityQry Q join DrugInfo D on D.Drug_ID=Q.Drug_ID"),
            {},
            QStringLiteral("AutoIndex")};
}

bool AddQualityEnquiry(const QSqlDatabase& db, int drugId, const QualityEnquiry& e, const QDate& letterDate,
                       const QDateTime& registered, Sql::Error* err)
{
    // Both dates come from the caller, so nothing here reads the clock. An invalid letterDate is
    // stored as NULL instead of as an invalid date.
    return Sql::exec(db,
                     QStringLiteral("insert into QualityQry (Drug_ID,frmPart,Reason,Circs,Result,QryDate,Date1)"
                                    " values (:Drug_ID,:frmPart,:Reason,:Circs,:Result,:QryDate,:Date1)"),
                     {{QStringLiteral(":Drug_ID"), drugId},
                      {QStringLiteral(":frmPart"), e.frmPart},
                      {QStringLiteral(":Reason"), e.reason},
                      {QStringLiteral(":Circs"), e.circs},
                      {QStringLiteral(":Result"), e.result},
                      {QStringLiteral(":QryDate"), letterDate.isValid() ? QVariant(letterDate) : QVariant()},
                      {QStringLiteral(":Date1"), registered}},
                     err);
}

bool ModifyQualityEnquiry(const QSqlDatabase& db, int key, const QualityEnquiry& e, Sql::Error* err)
{
    // The WHERE on AutoIndex limits the update to one enquiry; a key that matches nothing changes
    // no row.
    return Sql::exec(db,
                     QStringLiteral("update QualityQry set frmPart=:frmPart,Circs=:Circs,Reason=:Reason,Result=:Result"
                                    " where AutoIndex=:AutoIndex"),
                     {{QStringLiteral(":frmPart"), e.frmPart},
                      {QStringLiteral(":Circs"), e.circs},
                      {QStringLiteral(":Reason"), e.reason},
                      {QStringLiteral(":Result"), e.result},
                      {QStringLiteral(":AutoIndex"), key}},
                     err);
}

bool DeleteQualityEnquiry(const QSqlDatabase& db, int key, Sql::Error* err)
{
    // The enquiry is removed by its AutoIndex alone.
    return Sql::exec(db, QStringLiteral("delete from QualityQry where AutoIndex=:AutoIndex"), {{QStringLiteral(":AutoIndex"), key}}, err);
}
