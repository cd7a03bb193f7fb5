/*
 * Reads and writes the per-drug split settings in DrugPart. Each write validates first, then opens
 * a transaction. Through beginBetweenSales it takes a shared bulk-work hold and the sale-ticket
 * clock key before touching the table. Any return before t.commit() leaves the change uncommitted.
 * CheckSplit serves both the page and the writes, so the page's messages match what the writes
 * refuse.
 */
#include "DrugPartData.h"

#include "app/BulkWork.h"
#include "app/ClockKey.h"
#include "app/DataModule.h"
#include "app/LockKeys.h"
#include "app/Sql.h"

namespace {

// A null spec or unit is bound as an empty string, not NULL. The name goes in as typed, and
// CheckSplit has already required it to be non-empty.
Sql::Binds splitBinds(int drugId, const SplitFields& f, double amount)
{
    return {{QStringLiteral(":Drug_ID"), drugId},
            {QStringLiteral(":PartName"), f.PartName},
            {QStringLiteral(":PartSpec"), f.PartSpec.isNull() ? QStringLiteral("") : f.PartSpec},
            {QStringLiteral(":PartAmount"), amount},
            {QStringLiteral(":DrugUnit"), f.DrugUnit.isNull() ? QStringLiteral("") : f.DrugUnit}};
}

// A split setting counts its part's sold lines in packs in the day sums per person, which its
// change rebuilds from the lines: it waits for a long writer of old lines and their sums, and for
// the sale in progress, and the next waits for it.
bool beginBetweenSales(const QSqlDatabase& db, Transaction& t)
{
    // The transaction begins first so the holds are taken inside it. The && chain stops at the
    // first step that fails.
    return t.begin() && BulkWork::holdShared(db) && ClockKey::hold(db, LockKey::SaleTicket);
}

} // namespace

std::optional<FieldProblem> CheckSplit(const SplitFields& f, int drugId)
{
    if (drugId <= 0)
        return FieldProblem{QStringLiteral("请先选择要拆零的药品！"), QStringLiteral("search")};
    if (f.PartName.isEmpty())
        return FieldProblem{QStringLiteral("请填写拆零药品名称！"), QStringLiteral("PartName")};
    const auto a = ParseNumber(f.PartAmount);
    if (!a)
        return FieldProblem{QStringLiteral("拆零数量输入有误,请输入数字!"), QStringLiteral("PartAmount")};
    // Written as !(a > 0) so that 0, negatives such as -1, and NaN are all refused.
    if (!(*a > 0))
        return FieldProblem{QStringLiteral("请输入大于0的数字!"), QStringLiteral("PartAmount")};
    return std::nullopt;
}

DataResult SplitAdd(const QSqlDatabase& db, int drugId, const SplitFields& f)
{
    // The page runs CheckSplit itself first, so here a bad input only returns Failed.
    if (CheckSplit(f, drugId))
        return DataResult::Failed;
    Transaction t(db);
    if (!beginBetweenSales(db, t))
        return DataResult::Failed;
    // nullopt means the query failed; otherwise the value tells whether a row exists.
    const auto exists = Sql::hasRow(db, QStringLiteral("select 1 from DrugPart where Drug_ID=:Drug_ID"), {{QStringLiteral(":Drug_ID"), drugId}});
    if (!exists)
        return DataResult::Failed;
    if (*exists)
        return DataResult::Duplicate;
    Sql::Error err;
    // The unique key decides when two workstations add the same drug at once.
    if (!Sql::exec(db,
                   QStringLiteral("insert into DrugPart(Drug_ID,PartName,PartSpec,PartAmount,DrugUnit) "
                                  "values(:Drug_ID,:PartName,:PartSpec,:PartAmount,:DrugUnit)"),
                   splitBinds(drugId, f, *ParseNumber(f.PartAmount)), &err))
        return err.isUnique() ? DataResult::Duplicate : DataResult::Failed;
    return t.commit() ? DataResult::Ok : DataResult::Failed;
}

DataResult SplitModify(const QSqlDatabase& db, int drugId, const SplitFields& f)
{
    if (CheckSplit(f, drugId))
        return DataResult::Failed;
    Transaction t(db);
    if (!beginBetweenSales(db, t))
        return DataResult::Failed;
    const auto n = Sql::execCount(db,
                                  QStringLiteral("update DrugPart set PartName=:PartName,PartSpec=:PartSpec, "
                                                 "PartAmount=:PartAmount,DrugUnit=:DrugUnit where Drug_ID=:Drug_ID"),
                                  splitBinds(drugId, f, *ParseNumber(f.PartAmount)));
    // Exactly one row must change. Zero rows means the drug has no setting, and the result is
    // Failed without commit.
    return n && *n == 1 && t.commit() ? DataResult::Ok : DataResult::Failed;
}

DataResult SplitDelete(const QSqlDatabase& db, int drugId)
{
    if (drugId <= 0)
        return DataResult::Failed;
    Transaction t(db);
    if (!beginBetweenSales(db, t))
        return DataResult::Failed;
    // Each placeholder needs its own value, so the id is bound three times. The test covers stock
    // of the drug in PartStorageInfo through StockInfo, SaleTemp lines with IsPart=1, and
    // PartSaleDetail lines of this setting's Part_ID.
    const auto used = Sql::hasRow(
        db,
        QStringLiteral("select 1 from DrugPart P where P.Drug_ID=:d1 and (exists (select 1 from PartStorageInfo S,StockInfo ST"
                       " where S.Stock_Index=ST.Stock_Index and ST.Drug_ID=:d2) or exists (select 1 from SaleTemp T where"
                       " T.IsPart=1 and T.Drug_ID=:d3) or exists (select 1 from PartSaleDetail PS where PS.Part_ID=P.Part_ID))"),
        {{QStringLiteral(":d1"), drugId}, {QStringLiteral(":d2"), drugId}, {QStringLiteral(":d3"), drugId}});
    if (!used)
        return DataResult::Failed;
    if (*used)
        return DataResult::InUse;
    const auto n = Sql::execCount(db, QStringLiteral("delete from DrugPart where Drug_ID = :Drug_ID"), {{QStringLiteral(":Drug_ID"), drugId}});
    // Exactly one setting row must go; anything else returns Failed without commit.
    if (!n || *n != 1 || !t.commit())
        return DataResult::Failed;
    return DataResult::Ok;
}

std::optional<QSqlRecord> SplitOfDrug(const QSqlDatabase& db, int drugId)
{
    return Sql::firstRow(db, QStringLiteral("select * from DrugPart where Drug_ID=:Drug_ID"), {{QStringLiteral(":Drug_ID"), drugId}});
}

QString SplitListSql()
{
    // P.* brings the part's DrugUnit. The drug's own unit is aliased as DUnit so the two don't
    // collide.
    return QStringLiteral(" select D.Drug_ID,D.DrugName,D.DrugSpec,D.PY_Code,D.DrugUnit as DUnit,D.IsRecipe, P.*  from DrugPart P,"
                          "DrugInfo D  where D.Drug_ID=P.Drug_ID ");
}
