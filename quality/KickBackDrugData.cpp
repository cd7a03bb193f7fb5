/*
 * Writes and lists customer adverse drug reaction reports and the store's quality accidents. Every
 * write goes through QualityExec, which runs one bound statement and hands any failure text to a
 * caller who asked for it. The list functions run nothing: each returns a QualityList of SQL,
 * binds and order column for the caller to run. Accident insert and update share one set of binds,
 * and the update adds its own key bind to it.
 */
#include "KickBackDrugData.h"

// Returns true at once on success and leaves *error untouched. A null error pointer just drops the
// text, so callers that pass nothing still see the false.
bool QualityExec(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error)
{
    Sql::Error err;
    if (Sql::exec(db, sql, binds, &err))
        return true;
    if (error)
        *error = err.text;
    return false;
}

namespace {

// Binds the six accident columns by name, so AddAccident and ModifyAccident set them the same way.
// The placeholders in both statements must use exactly these names; only the update adds
// :autoindex.
Sql::Binds accidentBinds(const AccidentInput& a)
{
    return {{QStringLiteral(":name"), a.name},       {QStringLiteral(":intro"), a.intro},
            {QStringLiteral(":reason"), a.reason},   {QStringLiteral(":result"), a.result},
            {QStringLiteral(":reporter"), a.reporter}, {QStringLiteral(":reportdate"), a.reportDate}};
}

} // namespace

// The drug is stored only as Drug_ID. Its name, spec, maker and approval number come back through
// the join in AdverseReportsQuery. AutoIndex is not written here.
bool AddAdverseReport(const QSqlDatabase& db, const AdverseReport& r, QString* error)
{
    return QualityExec(db,
               QStringLiteral("insert into KickBackDrug( Drug_ID, ProductNo, Vtime, BuyTime, TakeTime, TakeM, Name, Sex, Age, Address, Tel,"
                              " OtherDrg, OtherTakeM, FindTime, Symptom, Result, NoteTime, NoteMan)values(:Drug_ID,:ProductNo,:Vtime,"
                              ":BuyTime,:TakeTime,:TakeM,:Name,:Sex,:Age,:Address,:Tel,:OtherDrg,:OtherTakeM,:FindTime,:Symptom,:Result,"
                              ":NoteTime,:NoteMan)"),
               {{QStringLiteral(":Drug_ID"), r.drugId},
                {QStringLiteral(":ProductNo"), r.productNo},
                {QStringLiteral(":Vtime"), r.vtime},
                {QStringLiteral(":BuyTime"), r.buyTime},
                {QStringLiteral(":TakeTime"), r.takeTime},
                {QStringLiteral(":TakeM"), r.takeM},
                {QStringLiteral(":Name"), r.name},
                {QStringLiteral(":Sex"), r.sex},
                {QStringLiteral(":Age"), r.age},
                {QStringLiteral(":Address"), r.address},
                {QStringLiteral(":Tel"), r.tel},
                {QStringLiteral(":OtherDrg"), r.otherDrg},
                {QStringLiteral(":OtherTakeM"), r.otherTakeM},
                {QStringLiteral(":FindTime"), r.findTime},
                {QStringLiteral(":Symptom"), r.symptom},
                {QStringLiteral(":Result"), r.result},
                {QStringLiteral(":NoteTime"), r.noteTime},
                {QStringLiteral(":NoteMan"), r.noteMan}},
               error);
}

// Removes one report by its AutoIndex, the same column the report list orders by.
bool DeleteAdverseReport(const QSqlDatabase& db, int autoIndex, QString* error)
{
    return QualityExec(db, QStringLiteral("delete from KickBackDrug where AutoIndex=:AI"), {{QStringLiteral(":AI"), autoIndex}}, error);
}

// K.* follows the four drug columns, and the rows are ordered by K.AutoIndex.
QualityList AdverseReportsQuery()
{
    return {QStringLiteral("select D.DrugName,D.DrugSpec,D.Manufacturer,D.PassNo,K.* from KickBackDrug K"
                           " left join DrugInfo D on D.Drug_ID=K.Drug_ID"),
            {},
            QStringLiteral("K.AutoIndex")};
}

bool AddAccident(const QSqlDatabase& db, const AccidentInput& a, QString* error)
{
    return QualityExec(db,
               QStringLiteral("insert into Accident(Name,Intro,Reason,Result,Reporter,ReportDate)"
                              " values(:name,:intro,:reason,:result,:reporter,:reportdate)"),
               accidentBinds(a), error);
}

bool ModifyAccident(const QSqlDatabase& db, int autoIndex, const AccidentInput& a, QString* error)
{
    // Copies the shared binds and appends the key, so the update binds all seven placeholders, the
    // WHERE one included.
    Sql::Binds b = accidentBinds(a);
    b.push_back({QStringLiteral(":autoindex"), autoIndex});
    return QualityExec(db,
               QStringLiteral("update Accident set Name=:name,Intro=:intro,Reason=:reason,Result=:result,Reporter=:reporter,"
                              "ReportDate=:reportdate where autoindex=:autoindex"),
               b, error);
}

bool DeleteAccident(const QSqlDatabase& db, int autoIndex, QString* error)
{
    return QualityExec(db, QStringLiteral("delete from Accident where autoindex=:autoindex"), {{QStringLiteral(":autoindex"), autoIndex}}, error);
}

// Takes no binds and is ordered by autoindex, the key that ModifyAccident and DeleteAccident take.
QualityList AccidentsQuery()
{
    return {QStringLiteral("select * from Accident"), {}, QStringLiteral("autoindex")};
}
