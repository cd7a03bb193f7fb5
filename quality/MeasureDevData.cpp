/*
 * Builds the SQL for the instrument register, its verifications and its periodic checks, and runs
 * each read or write through Sql::exec or Sql::scalar on the database passed in. The three list
 * functions return a select with no ORDER BY, together with the column to order by, so sorting is
 * up to the caller. Writes bind named parameters. instrumentBinds and verificationBinds hold the
 * field sets that are shared, and the add and modify functions append the row key to them.
 * DeleteInstrument removes the dependent rows before the instrument, all inside one transaction.
 */
#include "MeasureDevData.h"

#include "app/DataModule.h"

namespace {

// Binds every register field by name. :DNO is upper case here and in both statements that use it,
// so renaming it in one place means renaming it in all three.
Sql::Binds instrumentBinds(const Instrument& i)
{
    return {{QStringLiteral(":DevName"), i.name},         {QStringLiteral(":DevSpec"), i.spec}, {QStringLiteral(":UseDepart"), i.useDepart},
            {QStringLiteral(":DNO"), i.dno},              {QStringLiteral(":MeasureArea"), i.measureArea},
            {QStringLiteral(":FDZ"), i.fdz},              {QStringLiteral(":DJ"), i.dj},        {QStringLiteral(":ZJ"), i.zj}};
}

Sql::Binds verificationBinds(const Verification& v)
{
    return {{QStringLiteral(":CheckDepart"), v.checkDepart}, {QStringLiteral(":Certificate"), v.certificate},
            {QStringLiteral(":Validtime"), v.validTime},     {QStringLiteral(":CheckTime"), v.checkTime},
            {QStringLiteral(":CheckBook"), v.checkBook},     {QStringLiteral(":CheckMan"), v.checkMan}};
}

// The single-key bind under :k, shared by the count and delete statements that filter on one key.
Sql::Binds key(int k)
{
    return {{QStringLiteral(":k"), k}};
}

} // namespace

MeasureList InstrumentListQuery()
{
    return {QStringLiteral("select DevNo,DevName,DevSpec,UseDepart,DNo,MeasureArea,FDZ,Dj,ZJ from MeasureDev"), QStringLiteral("DevNo")};
}

MeasureList VerificationListQuery()
{
    return {QStringLiteral("select C.AutoIndex,C.DevNo,M.DevName,M.DevSpec,M.UseDepart,C.CheckDepart,C.Certificate,C.CheckTime,C.Validtime,"
                           "C.CheckBook,C.CheckMan from MeasureCheck C join MeasureDev M on M.DevNo=C.DevNo"),
            QStringLiteral("C.AutoIndex")};
}

MeasureList PeriodicCheckListQuery()
{
    // The constant empty Maker column keeps the column set the checks list shows, since no table
    // here holds a maker.
    return {QStringLiteral("select D.AutoIndex,D.DevNo,M.DevName,M.UseDepart,M.DNo,M.DevSpec,'' as Maker,D.CheckDate,D.CheckCirce,D.Concluson,"
                           "D.CheckMan from DevCheckInfo D join MeasureDev M on M.DevNo=D.DevNo"),
            QStringLiteral("D.AutoIndex")};
}

bool AddInstrument(const QSqlDatabase& db, const Instrument& i, Sql::Error* err)
{
    return Sql::exec(db,
                     QStringLiteral("insert into MeasureDev(DevName,DevSpec,UseDepart,DNo,MeasureArea,FDZ,DJ,ZJ)"
                                    " values(:DevName,:DevSpec,:UseDepart,:DNO,:MeasureArea,:FDZ,:DJ,:ZJ)"),
                     instrumentBinds(i), err);
}

// The key is appended under :DevNo so that insert and update share one field bind set.
bool ModifyInstrument(const QSqlDatabase& db, int devNo, const Instrument& i, Sql::Error* err)
{
    Sql::Binds b = instrumentBinds(i);
    b.push_back({QStringLiteral(":DevNo"), devNo});
    return Sql::exec(db,
                     QStringLiteral("update MeasureDev set DevName=:DevName,DevSpec=:DevSpec,UseDepart=:UseDepart,DNo=:DNO,"
                                    "MeasureArea=:MeasureArea,FDZ=:FDZ,Dj=:DJ,ZJ=:ZJ where DevNo=:DevNo"),
                     b, err);
}

std::optional<InstrumentRecords> CountInstrumentRecords(const QSqlDatabase& db, int devNo, Sql::Error* err)
{
    // The second count runs only if the first returned a value, so a failure in either one gives
    // nullopt. For example, 2 verifications and no checks give {2, 0}.
    const auto v = Sql::scalar(db, QStringLiteral("select count(*) from MeasureCheck where DevNo=:k"), key(devNo), err);
    const auto c = v ? Sql::scalar(db, QStringLiteral("select count(*) from DevCheckInfo where DevNo=:k"), key(devNo), err) : std::nullopt;
    if (!c)
        return std::nullopt;
    return InstrumentRecords{v->toInt(), c->toInt()};
}

bool DeleteInstrument(const QSqlDatabase& db, int devNo, Sql::Error* err)
{
    // Every early return below skips commit, so this function never commits a partial delete.
    Transaction t(db);
    if (!t.begin())
        return false;
    // Checks and verifications go first and the instrument last, so no remaining row refers to a
    // DevNo that has already been removed.
    for (const char* sql : {"delete from DevCheckInfo where DevNo=:k", "delete from MeasureCheck where DevNo=:k",
                            "delete from MeasureDev where DevNo=:k"})
        if (!Sql::exec(db, QString::fromLatin1(sql), key(devNo), err))
            return false;
    return t.commit();
}

// Verification carries no instrument, so devNo is bound separately from the caller's pick.
bool AddVerification(const QSqlDatabase& db, int devNo, const Verification& v, Sql::Error* err)
{
    Sql::Binds b = verificationBinds(v);
    b.push_back({QStringLiteral(":DevNo"), devNo});
    return Sql::exec(db,
                     QStringLiteral("insert into MeasureCheck(DevNo,CheckDepart,Certificate,Validtime,CheckTime,CheckBook,CheckMan)"
                                    " values(:DevNo,:CheckDepart,:Certificate,:Validtime,:CheckTime,:CheckBook,:CheckMan)"),
                     b, err);
}

bool ModifyVerification(const QSqlDatabase& db, int autoIndex, const Verification& v, Sql::Error* err)
{
    Sql::Binds b = verificationBinds(v);
    b.push_back({QStringLiteral(":AutoIndex"), autoIndex});
    // DevNo is not in the set list, so a verification stays under the instrument it was filed
    // with.
    return Sql::exec(db,
                     QStringLiteral("update MeasureCheck set CheckDepart=:CheckDepart,Certificate=:Certificate,Validtime=:Validtime,"
                                    "CheckTime=:CheckTime,CheckBook=:CheckBook,CheckMan=:CheckMan where AutoIndex=:AutoIndex"),
                     b, err);
}

bool DeleteVerification(const QSqlDatabase& db, int autoIndex, Sql::Error* err)
{
    return Sql::exec(db, QStringLiteral("delete from MeasureCheck where AutoIndex=:k"), key(autoIndex), err);
}

bool AddPeriodicCheck(const QSqlDatabase& db, int devNo, const PeriodicCheck& c, Sql::Error* err)
{
    // Binds are written inline because no modify statement shares them. circe is stored in
    // CheckCirce and conclusion in Concluson.
    return Sql::exec(db,
                     QStringLiteral("insert into DevCheckInfo(DevNo,CheckDate,CheckCirce,Concluson,CheckMan)"
                                    " values(:DevNo,:CheckDate,:CheckCirce,:Concluson,:CheckMan)"),
                     {{QStringLiteral(":DevNo"), devNo},
                      {QStringLiteral(":CheckDate"), c.checkDate},
                      {QStringLiteral(":CheckCirce"), c.circe},
                      {QStringLiteral(":Concluson"), c.conclusion},
                      {QStringLiteral(":CheckMan"), c.checkMan}},
                     err);
}

bool DeletePeriodicCheck(const QSqlDatabase& db, int autoIndex, Sql::Error* err)
{
    return Sql::exec(db, QStringLiteral("delete from DevCheckInfo where AutoIndex=:k"), key(autoIndex), err);
}
