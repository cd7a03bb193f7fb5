/*
 * Three plain statements for the review log: the fixed list query, one insert and one delete by
 * key, each returning what Sql reports.
 */
#include "HerbCheckData.h"

HerbReviewList HerbReviewListQuery()
{
    return {QStringLiteral("select AutoIndex,CheckTime,Name,No,Adress,PrepareMan,CheckMan from HerbCheck"), QStringLiteral("AutoIndex")};
}

bool AddHerbReview(const QSqlDatabase& db, const HerbReview& r, Sql::Error* err)
{
    // AutoIndex is not written here; the list orders by it and the delete selects by it.
    return Sql::exec(db,
                     QStringLiteral("insert into HerbCheck (Name,No,Adress,PrepareMan,CheckMan,CheckTime)"
                                    " values (:Name,:No,:Adress,:PrepareMan,:CheckMan,:CheckTime)"),
                     {{QStringLiteral(":Name"), r.name},
                      {QStringLiteral(":No"), r.doses},
                      {QStringLiteral(":Adress"), r.address},
                      {QStringLiteral(":PrepareMan"), r.prepareMan},
                      {QStringLiteral(":CheckMan"), r.checkMan},
                      {QStringLiteral(":CheckTime"), r.when}},
                     err);
}

bool DeleteHerbReview(const QSqlDatabase& db, int key, Sql::Error* err)
{
    return Sql::exec(db, QStringLiteral("delete from HerbCheck where AutoIndex=:AutoIndex"), {{QStringLiteral(":AutoIndex"), key}}, err);
}
