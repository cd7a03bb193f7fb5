/*
 * Reads and writes customer complaints in the ReportInfo table, and supplies the rows for the
 * printed complaint card. One column list serves both the register query and the card query. One
 * bind builder serves both the insert and the update, so both writes set the same eighteen fields
 * the same way, and an invalid date always becomes NULL. AddComplaint inserts a row and reads its
 * key in one transaction. ModifyComplaint and DeleteComplaint address a row by that key, bound as
 * :ReportNo. ComplaintCardData either narrows the register query to one key or builds a single
 * all-null row with the same columns.
 */
#include "ReportInfoData.h"

#include "app/DataModule.h"

namespace {

// The key comes first, then the eighteen stored fields in the order binds() names them. Split on
// commas, this also gives the column names of the empty card, so a field added here must also be
// added to binds(), the insert and the update.
const QString Columns = QStringLiteral(
    "AutoIndex,Depart,UserName,Sex,Age,Tel,Address,ReportInfo,AcceptMan,AcceptDate,CheckInfo,UserName1,Date1,ZGBMYJ,UserName2,Date2,"
    "QYFZRYJ,UserName3,Date3");

// A date left empty is stored as NULL, not as a text without its day.
QVariant day(const QDate& d)
{
    // A default QDate is invalid, so a date member the caller never set is bound as a null
    // QVariant, which Qt binds as SQL NULL.
    return d.isValid() ? QVariant(d) : QVariant();
}

// Maps each Complaint member to its placeholder; the ReportInfo column is fed from content, and
// each of the four dates passes through day(). No key placeholder is produced here, so the update
// appends :ReportNo itself.
Sql::Binds binds(const Complaint& c)
{
    return {{QStringLiteral(":Depart"), c.depart},       {QStringLiteral(":UserName"), c.userName},   {QStringLiteral(":Sex"), c.sex},
            {QStringLiteral(":Age"), c.age},             {QStringLiteral(":Tel"), c.tel},             {QStringLiteral(":Address"), c.address},
            {QStringLiteral(":ReportInfo"), c.content},  {QStringLiteral(":AcceptMan"), c.acceptMan}, {QStringLiteral(":AcceptDate"), day(c.acceptDate)},
            {QStringLiteral(":CheckInfo"), c.checkInfo}, {QStringLiteral(":UserName1"), c.userName1}, {QStringLiteral(":Date1"), day(c.date1)},
            {QStringLiteral(":ZGBMYJ"), c.zgbmyj},       {QStringLiteral(":UserName2"), c.userName2}, {QStringLiteral(":Date2"), day(c.date2)},
            {QStringLiteral(":QYFZRYJ"), c.qyfzryj},     {QStringLiteral(":UserName3"), c.userName3}, {QStringLiteral(":Date3"), day(c.date3)}};
}

} // namespace

ComplaintList ComplaintListQuery()
{
    // The order column is returned apart from the SQL so that a caller can append its own where
    // clause before ordering, as ComplaintCardData does.
    return {QStringLiteral("select ") + Columns + QStringLiteral(" from ReportInfo"), QStringLiteral("AutoIndex")};
}

bool AddComplaint(const QSqlDatabase& db, const Complaint& c, int* key, Sql::Error* err)
{
    // The new key is read in the same transaction as the insert.
    Transaction t(db);
    // A failed begin returns false before anything is written.
    if (!t.begin())
        return false;
    if (!Sql::exec(db,
                   QStringLiteral("insert into ReportInfo (Depart,UserName,Sex,Age,Tel,Address,ReportInfo,AcceptMan,AcceptDate,CheckInfo,"
                                  "UserName1,Date1,ZGBMYJ,UserName2,Date2,QYFZRYJ,UserName3,Date3) values (:Depart,:UserName,:Sex,:Age,:Tel,"
                                  ":Address,:ReportInfo,:AcceptMan,:AcceptDate,:CheckInfo,:UserName1,:Date1,:ZGBMYJ,:UserName2,:Date2,:QYFZRYJ,"
                                  ":UserName3,:Date3)"),
                   binds(c), err))
        return false;
    // The largest AutoIndex is taken as the key of the row just inserted; it is read before the
    // commit, inside the same transaction.
    const auto id = Sql::scalar(db, QStringLiteral("select max(AutoIndex) from ReportInfo"), {}, err);
    if (!id || !t.commit())
        return false;
    // *key is written only after the commit has succeeded; a null pointer lets the caller ignore
    // the new key.
    if (key)
        *key = id->toInt();
    return true;
}

bool ModifyComplaint(const QSqlDatabase& db, int key, const Complaint& c, Sql::Error* err)
{
    Sql::Binds b = binds(c);
    // :ReportNo is a name binds() never produces, so the key cannot clash with a field
    // placeholder.
    b.push_back({QStringLiteral(":ReportNo"), key});
    return Sql::exec(db,
                     QStringLiteral("update ReportInfo set Depart=:Depart,UserName=:UserName,Sex=:Sex,Age=:Age,Tel=:Tel,Address=:Address,"
                                    "ReportInfo=:ReportInfo,AcceptMan=:AcceptMan,AcceptDate=:AcceptDate,CheckInfo=:CheckInfo,UserName1=:UserName1,"
                                    "Date1=:Date1,ZGBMYJ=:ZGBMYJ,UserName2=:UserName2,Date2=:Date2,QYFZRYJ=:QYFZRYJ,UserName3=:UserName3,"
                                    "Date3=:Date3 where AutoIndex=:ReportNo"),
                     b, err);
}

bool DeleteComplaint(const QSqlDatabase& db, int key, Sql::Error* err)
{
    return Sql::exec(db, QStringLiteral("delete from ReportInfo where AutoIndex=:ReportNo"), {{QStringLiteral(":ReportNo"), key}}, err);
}

std::optional<Rpt::DataSet> ComplaintCardData(const QSqlDatabase& db, std::optional<int> key)
{
    // Without a key the card still needs one row to print. It gets a data set with the same 19
    // column names as the register query and one row of values.
    if (!key) {
        Rpt::DataSet empty(Columns.split(QLatin1Char(',')));
        // QVariantList(n) holds n null QVariants, one per column, so every field of the empty card
        // is null.
        empty.addRow(QVariantList(empty.columns().size()));
        return empty;
    }
    // Reuses the register query so the card always sees the register's columns; fromSql's optional
    // result is passed on as it is.
    return Rpt::DataSet::fromSql(db, ComplaintListQuery().sql + QStringLiteral(" where AutoIndex=:k"), {{QStringLiteral(":k"), *key}});
}
