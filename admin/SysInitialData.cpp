#include "SysInitialData.h"

#include "app/DataModule.h"
#include "app/Settings.h"
#include "app/Sql.h"
#include "app/Summaries.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

// Runs the statements in order; false at the first failure with the database's text.
bool RunEach(const QSqlDatabase& db, std::initializer_list<const char*> statements, QString* err)
{
    for (const char* s : statements) {
        Sql::Error e;
        if (!Sql::exec(db, QString::fromLatin1(s), {}, &e)) {
            if (err)
                *err = e.text;
            return false;
        }
    }
    return true;
}

bool Begin(Transaction& t, QString* err)
{
    if (t.begin())
        return true;
    if (err)
        *err = t.lastError();
    return false;
}

bool Commit(Transaction& t, QString* err)
{
    if (t.commit())
        return true;
    if (err)
        *err = t.lastError();
    return false;
}

} // namespace

std::optional<StoreIdentity> LoadStoreIdentity(const QSqlDatabase& db)
{
    StoreIdentity id;
    const std::pair<const char*, QString*> rows[] = {
        {SettingRow::StoreName, &id.name}, {SettingRow::Tel, &id.tel}, {SettingRow::Address, &id.address}};
    for (const auto& [name, field] : rows) {
        const std::optional<QString> v = SettingRow::read(db, QString::fromLatin1(name));
        if (!v)
            return std::nullopt;
        *field = *v;
    }
    return id;
}

bool SaveStoreIdentity(const QSqlDatabase& db, const StoreIdentity& id, QString* err)
{
    Transaction t(db);
    if (!Begin(t, err))
        return false;
    const std::pair<const char*, QString> rows[] = {
        {SettingRow::StoreName, id.name}, {SettingRow::Tel, id.tel}, {SettingRow::Address, id.address}};
    for (const auto& [name, content] : rows) {
        Sql::Error e;
        if (!SettingRow::upsert(db, QString::fromLatin1(name), content, &e)) {
            if (err)
                *err = e.text;
            return false;
        }
    }
    return Commit(t, err);
}

ClearOutcome ClearBusinessData(const QSqlDatabase& db, QString* err)
{
    // Open sale lines (with their herbal allocations) go before the storage rows they point
    // at; instrument checks before their instruments; customer movements together with the
    // balances they explain; the receipt corrections' log with the receipt lines. No row left
    // names a row deleted here: keys are numbered again from the top once a table is empty.
    // Every row of the store's history goes: the user waits for it, however long it takes.
    Transaction t(db);
    if (!Begin(t, err))
        return ClearOutcome::Failed;
    const AnnounceActivity announced(db, Activity::Initialise);
    // Every line goes: the sums go with them at the end, not line by line.
    Summaries::BulkChange bulk(db);
    if (!bulk.begin(err))
        return ClearOutcome::Failed;
    const bool ok = RunEach(db,
                  {"delete from YBSaleTemp",
                   "delete from YiBaoIDMap",
                   "delete from StorageLowLevel",
                   "delete from DeviceRecord",
                   "delete from DevCheckInfo",
                   "delete from MeasureDev",
                   "delete from MeasureCheck",
                   "delete from QualityQry",
                   "delete from TrainInfo",
                   "delete from RecipeLog",
                   "delete from RecipeLogDetail",
                   "delete from RecipeTemp",
                   "delete from ReturnDrug",
                   "delete from QualityRecord",
                   "delete from SupplyerCheck",
                   "delete from Pact",
                   "delete from PactDrug",
                   "delete from CabinetChangeInfo",
                   "delete from Environment",
                   "delete from StorageCheck",
                   "delete from PartSaleDetail",
                   "delete from PartStorageInfo",
                   "delete from PackOpenInfo",
                   "delete from DrugCheck",
                   "delete from SupplyerDetail",
                   "update SupplyerInfo set Pay=0,Receive=0",
                   "delete from StockOutInfo",
                   "delete from SaleTempHerbal",
                   "delete from SaleTemp",
                   "delete from SaleDetail",
                   "delete from HerbalDrawInfo",
                   "delete from InferiorStockInfo",
                   "delete from CustomerDetail",
                   "update Customer set Pay=0,Receive=0",
                   "delete from ChangePriceLog",
                   "delete from StockInfoChangeLog",
                   "delete from StorageInfo",
                   "delete from StockInfo"},
                  err);
    // The guard rolls back whatever ran when a statement failed.
    return ok && bulk.finish(std::nullopt, std::nullopt, err) && Commit(t, err) ? ClearOutcome::Done : ClearOutcome::Failed;
}

ClearOutcome ClearDrugDictionary(const QSqlDatabase& db, QString* err)
{
    // Every business table that names a drug (all of them emptied by the business clear, but
    // the purchase plan).
    static const char* const namingTables[] = {
        "StockInfo",  "StorageInfo",  "SaleDetail",        "PartSaleDetail",    "SaleTemp",       "SaleTempHerbal",
        "StockPlan",  "PactDrug",     "ReturnDrug",        "CabinetChangeInfo", "InferiorStockInfo", "ChangePriceLog",
        "QualityRecord", "QualityQry", "StorageCheck",     "StorageLowLevel",   "DrugCheck",      "RecipeLogDetail",
        "HerbalDrawInfo"};
    // The writers of other workstations are waited for (and the dictionary may be large).
    Transaction t(db);
    if (!Begin(t, err))
        return ClearOutcome::Failed;
    const AnnounceActivity announced(db, Activity::Initialise);
    // The test and the delete are one step: on PostgreSQL the tables are locked against writers
    // first (a line being written meanwhile is waited for, and then seen); SQLite's writing
    // transaction already excludes them.
    if (Dialect::of(db).isPostgres()) {
        QStringList tables;
        for (const char* table : namingTables)
            tables << QString::fromLatin1(table);
        QSqlQuery lock(db);
        if (!lock.exec(QStringLiteral("lock table %1 in share mode").arg(tables.join(QLatin1Char(','))))) {
            Sql::setError(err, lock);
            return ClearOutcome::Failed;
        }
    }
    for (const char* table : namingTables) {
        Sql::Error e;
        const QString column = QLatin1String(table) == QLatin1String("PartSaleDetail")   ? QStringLiteral("Part_ID")
                               : QLatin1String(table) == QLatin1String("HerbalDrawInfo") ? QStringLiteral("Herbal_ID")
                                                                                         : QStringLiteral("Drug_ID");
        const std::optional<bool> used = Sql::hasRow(
            db, QStringLiteral("select 1 from %1 where %2 is not null").arg(QString::fromLatin1(table), column), {}, &e);
        if (!used) {
            if (err)
                *err = e.text;
            return ClearOutcome::Failed;
        }
        if (*used)
            return ClearOutcome::InUse;
    }
    const bool ok = RunEach(db,
                            {"delete from Mixture", "delete from DrugPart", "delete from KickBackDrug",
                             "delete from DestroyInfo", "delete from DrugInfo"},
                            err);
    return ok && Commit(t, err) ? ClearOutcome::Done : ClearOutcome::Failed;
}
