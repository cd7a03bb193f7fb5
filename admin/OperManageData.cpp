/*
 * Turns the staff screen's bound values into OperInfo writes and supplies the statements the
 * screen lists with. Add, modify and delete each run in one Transaction. Every add and modify goes
 * through writtenValues, so each writes the same 37 columns in the same order: the 27
 * StaffColumns, the two certificates and A17 to A24 cleared. Modify and delete call IsLastOwner
 * inside that same transaction, after lastOwnerLocked, so the check and the write it guards commit
 * or fail together.
 */
#include "OperManageData.h"

#include "app/DataModule.h"
#include "app/Settings.h"

const std::array<const char*, 27> StaffColumns = {
    "OperName", "Tel",  "Address", "Gender", "Birthday", "WorkYear", "Education", "Technic", "IsActive",
    "OperLevel", "A1",  "A2",      "A3",     "A4",       "A5",       "A6",        "A7",      "A8",
    "A9",       "A10", "A11",     "A12",    "A13",      "A14",      "A15",       "A16",     "Depart"};

namespace {

// The certificate columns come after the rights in the row but belong to the same write.
const std::array<const char*, 2> StaffCertificates = {"WorkNo", "HealthNo"};

// Looks up a column's value among the screen's binds. A leading ':' on the bind name is dropped
// and letter case is ignored, so ':operlevel' matches 'OperLevel'. The first match wins, and a
// column with no bind gives a null QVariant, which is written as NULL.
QVariant boundValue(const Sql::Binds& values, const QString& column)
{
    for (const auto& [p, v] : values) {
        const QString c = p.startsWith(QLatin1Char(':')) ? p.mid(1) : p;
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return v;
    }
    return QVariant();
}

// The written columns and their values: the screen's columns, the certificates, and the
// reserved rights always false.
Sql::Binds writtenValues(const Sql::Binds& values, QStringList& columns)
{
    // The caller's columns list is appended to, not cleared. The binds come back in the same
    // order, one ':Name' per column, so callers can add Oper_ID and OperPwd after these 37
    // entries.
    Sql::Binds out;
    auto put = [&](const QString& c, const QVariant& v) {
        columns << c;
        out.emplace_back(QLatin1Char(':') + c, v);
    };
    for (const char* c : StaffColumns)
        put(QString::fromLatin1(c), boundValue(values, QString::fromLatin1(c)));
    for (const char* c : StaffCertificates)
        put(QString::fromLatin1(c), boundValue(values, QString::fromLatin1(c)));
    // A17 to A24 are never taken from the screen: eight binds of 0 go with every add and modify,
    // so a modify also clears whatever they held.
    for (int i = 17; i <= 24; ++i)
        put(QStringLiteral("A%1").arg(i), 0);
    return out;
}

// True only when the new values keep the operator at OperLevel 1 and in service. IsActive must
// equal StaffActiveText exactly; any other text counts as out of service.
bool activeOwner(const Sql::Binds& values)
{
    return boundValue(values, QStringLiteral("OperLevel")).toInt() == 1
           && boundValue(values, QStringLiteral("IsActive")).toString() == QLatin1String(StaffActiveText);
}

// Inside the write's transaction: the active owners are held against concurrent changes
// (SQLite's writing transaction already holds the whole file), then whether operId is the
// last of them.
std::optional<bool> lastOwnerLocked(const QSqlDatabase& db, const QString& operId)
{
    // On PostgreSQL the FOR UPDATE select locks every active owner row. If that statement fails,
    // nothing is known and the caller reports Failed; other dialects go straight to the count.
    if (Dialect::of(db).isPostgres()
        && !Sql::exec(db, QStringLiteral("select Oper_ID from OperInfo where OperLevel = 1 and IsActive = :a for update"),
                      {{QStringLiteral(":a"), QString::fromUtf8(StaffActiveText)}}))
        return std::nullopt;
    return IsLastOwner(db, operId);
}

} // namespace

QString StaffDepartText(bool owner, const std::array<bool, 4>& departments)
{
    // Owner overrides the departments. Otherwise each ticked box in turn replaces the text, so
    // ticking 采购部 and 库管部 gives 库管部, and no ticks leave 普通职员.
    if (owner)
        return QStringLiteral("店主");
    QString text = QStringLiteral("普通职员");
    for (size_t i = 0; i < departments.size(); ++i)
        if (departments[i])
            text = QString::fromUtf8(StaffDepartments[i]);
    return text;
}

int StaffDepartmentIndex(const QString& depart)
{
    // Compares the trimmed text with each name and with its one-based number, so ' 2 ' and '质检部'
    // both give index 1.
    const QString d = depart.trimmed();
    for (size_t i = 0; i < StaffDepartments.size(); ++i)
        if (d == QString::fromUtf8(StaffDepartments[i]) || d == QString::number(i + 1))
            return static_cast<int>(i);
    return -1;
}

StaffResult AddOperator(const QSqlDatabase& db, const QString& operId, const Sql::Binds& values)
{
    Transaction tx(db);
    if (!tx.begin())
        return StaffResult::Failed;
    // The existence check runs inside the transaction; a failed query gives Failed rather than a
    // guess about the number.
    const auto taken = Sql::hasRow(db, QStringLiteral("select Oper_ID from OperInfo where Oper_ID = :id"), {{QStringLiteral(":id"), operId}});
    if (!taken)
        return StaffResult::Failed;
    if (*taken)
        return StaffResult::Duplicate;
    // The initial password travels as its hash: copied from the settings row, never computed.
    const auto hash = SettingRow::read(db, QString::fromLatin1(SettingRow::NewOperPwd));
    // A failed read, a missing settings row and an empty hash all stop the add before anything is
    // written.
    if (!hash || hash->isEmpty())
        return StaffResult::Failed;
    QStringList columns;
    Sql::Binds binds = writtenValues(values, columns);
    // Oper_ID and OperPwd go last. The statement joins the names twice, so columns OperName,Tel
    // become '(OperName,Tel) values (:OperName,:Tel)', and each placeholder matches the bind of
    // the same name.
    columns << QStringLiteral("Oper_ID") << QStringLiteral("OperPwd");
    binds.emplace_back(QStringLiteral(":Oper_ID"), operId);
    binds.emplace_back(QStringLiteral(":OperPwd"), *hash);
    Sql::Error err;
    // A unique-key refusal still reports Duplicate, as when another add takes the number after the
    // check above.
    if (!Sql::exec(db,
                   QStringLiteral("insert into OperInfo (%1) values (:%2)").arg(columns.join(QLatin1Char(',')), columns.join(QStringLiteral(",:"))),
                   binds, &err))
        return err.isUnique() ? StaffResult::Duplicate : StaffResult::Failed;
    if (!tx.commit())
        return StaffResult::Failed;
    return StaffResult::Ok;
}

StaffResult ModifyOperator(const QSqlDatabase& db, const QString& operId, const Sql::Binds& values)
{
    Transaction tx(db);
    if (!tx.begin())
        return StaffResult::Failed;
    // The owner check is needed only when the change removes owner level or service; keeping him
    // an active owner cannot lower the number of owners.
    if (!activeOwner(values)) {
        const auto last = lastOwnerLocked(db, operId);
        if (!last)
            return StaffResult::Failed;
        if (*last)
            return StaffResult::LastOwner;
    }
    QStringList columns;
    Sql::Binds binds = writtenValues(values, columns);
    QStringList sets;
    for (const QString& c : columns)
        sets << QStringLiteral("%1=:%1").arg(c);
    binds.emplace_back(QStringLiteral(":Oper_ID"), operId);
    const auto changed = Sql::execCount(db, QStringLiteral("update OperInfo Set %1 where Oper_ID = :Oper_ID").arg(sets.join(QLatin1Char(','))), binds);
    if (!changed)
        return StaffResult::Failed;
    // Zero changed rows means no operator has the number. Such a number passes the owner check
    // above because its Self count is 0.
    if (*changed == 0)
        return StaffResult::NotFound;
    return tx.commit() ? StaffResult::Ok : StaffResult::Failed;
}

StaffResult DeleteOperator(const QSqlDatabase& db, const QString& operId)
{
    Transaction tx(db);
    if (!tx.begin())
        return StaffResult::Failed;
    const auto last = lastOwnerLocked(db, operId);
    if (!last)
        return StaffResult::Failed;
    if (*last)
        return StaffResult::LastOwner;
    const Sql::Binds id{{QStringLiteral(":Oper_ID"), operId}};
    const auto deleted = Sql::execCount(db, QStringLiteral("delete from OperInfo where Oper_ID = :Oper_ID"), id);
    if (!deleted)
        return StaffResult::Failed;
    // NotFound returns before the grants are touched. The OperCabinet rows are deleted only after
    // the operator row, inside the same transaction.
    if (*deleted == 0)
        return StaffResult::NotFound;
    if (!Sql::exec(db, QStringLiteral("delete from OperCabinet where Oper_ID = :Oper_ID"), id))
        return StaffResult::Failed;
    return tx.commit() ? StaffResult::Ok : StaffResult::Failed;
}

std::optional<bool> IsLastOwner(const QSqlDatabase& db, const QString& operId)
{
    // Over active owners only, counts the rows with this number (Self) and without it (Others).
    // Owners A and B with operId A give 1 and 1, so false; A alone gives 1 and 0, so true. With no
    // active owner both sums are NULL, which toInt reads as 0, so false.
    const auto row = Sql::firstRow(db,
                                   QStringLiteral("select sum(case when Oper_ID = :id then 1 else 0 end) as Self,"
                                                  " sum(case when Oper_ID <> :id2 then 1 else 0 end) as Others"
                                                  " from OperInfo where OperLevel = 1 and IsActive = :a"),
                                   {{QStringLiteral(":id"), operId},
                                    {QStringLiteral(":id2"), operId},
                                    {QStringLiteral(":a"), QString::fromUtf8(StaffActiveText)}});
    if (!row)
        return std::nullopt;
    return row->value(0).toInt() > 0 && row->value(1).toInt() == 0;
}

QString StaffListSql()
{
    QStringList cols{QStringLiteral("Oper_ID")};
    for (const char* c : StaffColumns)
        cols << QString::fromLatin1(c);
    for (const char* c : StaffCertificates)
        cols << QString::fromLatin1(c);
    // Active turns IsActive into 1 or 0 by comparing it with StaffActiveText, inlined as a quoted
    // literal. The number '000' is left out of the list.
    return QStringLiteral("select %1, case when IsActive = '%2' then 1 else 0 end as Active from OperInfo where Oper_ID <> '000'")
        .arg(cols.join(QLatin1Char(',')), QString::fromUtf8(StaffActiveText));
}

QString StaffOperatorItemsSql(const QSqlDatabase& db)
{
    // The concatenation goes through the dialect, so operator 12 named X lists as '12.X' on each
    // database.
    return QStringLiteral("select Oper_ID, %1 as OperName from OperInfo order by Oper_ID")
        .arg(Dialect::of(db).concat({QStringLiteral("Oper_ID"), QStringLiteral("'.'"), QStringLiteral("OperName")}));
}

QString HealthChecksSql()
{
    // The trailing 'where 1=1' lets the query pages append every filter as ' and …'. Operator
    // columns come from O, so they are null for a check whose operator row is gone.
    return QStringLiteral("select H.AutoIndex, H.Oper_ID, O.OperName, O.Gender, O.Birthday, O.WorkYear, O.Technic, O.HealthNo,"
                          " O.Depart, O.Education, H.RecordDate, H.Hospital, H.Address, H.Tel, H.Content, H.Desision"
                          " from HealthCheck H left join OperInfo O on O.Oper_ID = H.Oper_ID where 1=1");
}

QString TrainingsSql()
{
    // Same shape as the health statement: filters follow as ' and …', and O's columns are null
    // when OperInfo has no row for T.Oper_ID.
    return QStringLiteral("select T.AutoIndex, T.Oper_ID, O.OperName, O.Gender, O.Depart, O.Education, O.Technic, O.Birthday,"
                          " O.WorkYear, T.TrainTime, T.Part, T.Content, T.Mode, T.Result, T.Period"
                          " from TrainInfo T left join OperInfo O on O.Oper_ID = T.Oper_ID where 1=1");
}
