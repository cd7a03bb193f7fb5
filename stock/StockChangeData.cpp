/*
 * Builds the SQL for the receipt-correction lists and applies one correction to a receipt line.
 * CorrectionListStatement and CorrectionLogStatement only assemble a statement (text, binds,
 * order) for a caller to run. ExpiryMonthDate turns a typed "yyyymm" into the date carried in
 * ReceiptCorrection::validMonth. CorrectReceiptLine does three things inside one transaction: it
 * checks the operator's right and the price, reads the line's old values, and rewrites the line.
 * It then reprices dependent sale and herbal-draw lines when the price moved, and appends a log
 * row. Each failing step returns before the commit.
 */
#include "StockChangeData.h"

#include "app/BulkWork.h"
#include "app/ClockKey.h"
#include "app/LockKeys.h"
#include "app/Money.h"

#include <cmath>

RecordStatement CorrectionListStatement(const QSqlDatabase& db, const QDate& from, const QDate& to, const QString& py)
{
    RecordStatement s;
    s.sql = QStringLiteral("select * from (select D.PY_Code as PY_Code,ST.Stock_Index as Stock_Index,D.DrugName as DrugName,"
                           "D.DrugSpec as DrugSpec,D.HaveRegBand as HaveRegBand,D.Drug_ID as Drug_ID,D.IsQualified as IsQualified,"
                           "D.RegisterNo as RegisterNo,D.MedicamentType as MedicamentType,D.DrugUnit as DrugUnit,"
                           "D.DrugKind as DrugKind,D.IsRecipe as IsRecipe,D.PassNo as PassNo,O.OperName as OperName,"
                           "coalesce(SP.Name,'') as Name,D.Manufacturer as Manufacturer,ST.ProductNo as ProductNo,"
                           "ST.StockDate as StockDate,ST.StockAmount as StockAmount,ST.StockPrice as StockPrice,"
                           "ST.StockAmount*ST.StockPrice as SumAmount,ST.ValidTime as ValidTime,ST.TicketNo as TicketNo,"
                           "ST.StockNo as StockNo,ST.Quality as Quality,ST.Package as Package,ST.Conclusion as Conclusion"
                           " from StockInfo ST join DrugInfo D on D.Drug_ID=ST.Drug_ID"
                           " left join OperInfo O on O.Oper_ID=ST.Oper_ID"
                           " left join SupplyerInfo SP on SP.Supplyer_ID=ST.Supplyer_ID"
                           " where ");
    // A day more at each end: a receipt dated the day before the start is still listed.
    s.sql += Sql::Period::days(from.addDays(-1), to.addDays(1))
                 .condition(QStringLiteral("ST.StockDate"), QStringLiteral(":stime"), QStringLiteral(":etime"), s.binds);
    // An empty py adds no condition. A py of "ab" binds ":py" to "ab%", so drug codes beginning
    // with ab match through the dialect's ciLike form.
    if (!py.isEmpty()) {
        s.sql += QStringLiteral(" and ") + Dialect::of(db).ciLike(QStringLiteral("D.PY_Code"), QStringLiteral(":py"));
        s.binds.emplace_back(QStringLiteral(":py"), py + QLatin1Char('%'));
    }
    // The inner select is closed as derived table T, so the order below names its output aliases
    // directly.
    s.sql += QStringLiteral(") T");
    // Lines of one day are kept in a stable order by their index.
    s.order = QStringLiteral("StockDate,Stock_Index");
    return s;
}

RecordStatement CorrectionLogStatement()
{
    RecordStatement s;
    s.sql = QStringLiteral("select * from (select L.AutoIndex as AutoIndex,L.Stock_Index as Stock_Index,L.ChangeTime as ChangeTime,"
                           "O.OperName as OperName,L.OldStockNo as OldStockNo,L.NewStockNo as NewStockNo,"
                           "L.OldTicketNo as OldTicketNo,L.NewTicketNo as NewTicketNo,L.OldStockPrice as OldStockPrice,"
                           "L.NewStockPrice as NewStockPrice,L.OldValidTime as OldValidTime,L.NewValidTime as NewValidTime,"
                           "L.OldProductNo as OldProductNo,L.NewProductNo as NewProductNo"
                           " from StockInfoChangeLog L left join OperInfo O on O.Oper_ID=L.Oper_ID) T");
    // AutoIndex breaks the tie between log rows that carry the same ChangeTime.
    s.order = QStringLiteral("ChangeTime desc,AutoIndex desc");
    return s;
}

QDate ExpiryMonthDate(const QString& yyyymm)
{
    // Surrounding spaces are dropped and "01" appended, so "yyyymm" becomes "yyyymm01", the first
    // of that month. A text with a separator or the wrong length fails to parse and gives an
    // invalid QDate.
    return QDate::fromString(yyyymm.trimmed() + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
}

CorrectionResult CorrectReceiptLine(const QSqlDatabase& db, const ReceiptCorrection& c, const TUserInfo& oper, Sql::Error* err)
{
    // The right is checked before anything touches the database. An operator passes with a nonzero
    // OperLevel or with right 3.
    if (!oper.OperLevel && !oper.right(3))
        return CorrectionResult::NoRight;
    // The price is parsed before the transaction opens, so a bad price returns BadPrice with no
    // statement run.
    const std::optional<double> price = Money::parsePrice(c.priceText);
    if (!price)
        return CorrectionResult::BadPrice;
    // The transaction is begun before the two holds are taken; a failure of any of the three
    // returns Failed.
    Transaction t(db);
    // Between two sales (and after a long writer of old lines): the batch's sale lines are
    // repriced, and their sums with them.
    if (!t.begin() || !BulkWork::holdShared(db, err) || !ClockKey::hold(db, LockKey::SaleTicket, err))
        return CorrectionResult::Failed;
    // One bind name serves the select, the line update, the herbal-draw update and the log insert.
    const QString key = QStringLiteral(":index");
    // The old values are read before the update because the repricing matches on the old ProductNo
    // and the log records the old fields.
    const auto old = Sql::firstRow(db,
                                   QStringLiteral("select Drug_ID,StockNo,TicketNo,StockPrice,ValidTime,ProductNo from StockInfo"
                                                  " where Stock_Index=:index"),
                                   {{key, c.stockIndex}}, err);
    // A missing optional means the select itself failed; an empty row means no line has this
    // index.
    if (!old)
        return CorrectionResult::Failed;
    if (old->isEmpty())
        return CorrectionResult::NotFound;
    // Every day of a month gives the same "yyyyMM" text, which is both stored and logged.
    const QString validTime = c.validMonth.toString(QStringLiteral("yyyyMM"));
    if (!Sql::exec(db,
                   QStringLiteral("update StockInfo set StockNo=:StockNo,TicketNo=:TicketNo,StockPrice=:Sprice,ValidTime=:Validtime,"
                                  "ProductNo=:ProductNo where Stock_Index=:index"),
                   {{QStringLiteral(":StockNo"), c.stockNo},
                    {QStringLiteral(":TicketNo"), c.ticketNo},
                    {QStringLiteral(":Sprice"), *price},
                    {QStringLiteral(":Validtime"), validTime},
                    {QStringLiteral(":ProductNo"), c.productNo},
                    {key, c.stockIndex}},
                   err))
        return CorrectionResult::Failed;
    // Sales already recorded keep the batch text they were sold under: the old one.
    const double oldPrice = old->value(QStringLiteral("StockPrice")).toDouble();
    // Repricing runs only when there was no old price or it moved by more than 1e-9. For example,
    // old 2.5 and new 2.5 skips it. Old 2.5 and new 2.6 sets InPrice 2.6 on SaleDetail rows of the
    // same Drug_ID and old batch, and StockPrice 2.6 on HerbalDrawInfo rows of this line.
    if (old->value(QStringLiteral("StockPrice")).isNull() || std::abs(oldPrice - *price) > 1e-9) {
        if (!Sql::exec(db, QStringLiteral("update SaleDetail set InPrice=:InPrice where Drug_ID=:Drug_ID and ProductNo=:ProductNo"),
                       {{QStringLiteral(":InPrice"), *price},
                        {QStringLiteral(":Drug_ID"), old->value(QStringLiteral("Drug_ID"))},
                        {QStringLiteral(":ProductNo"), old->value(QStringLiteral("ProductNo"))}},
                       err)
            || !Sql::exec(db, QStringLiteral("update HerbalDrawInfo set StockPrice=:p where Stock_Index=:index"),
                          {{QStringLiteral(":p"), *price}, {key, c.stockIndex}}, err))
            return CorrectionResult::Failed;
    }
    // The log row pairs each old value as read above with the new value as written, stamped with
    // the client clock and the operator's Oper_ID.
    if (!Sql::exec(db,
                   QStringLiteral("insert into StockInfoChangeLog (Stock_Index,ChangeTime,Oper_ID,OldStockNo,NewStockNo,OldTicketNo,"
                                  "NewTicketNo,OldStockPrice,NewStockPrice,OldValidTime,NewValidTime,OldProductNo,NewProductNo)"
                                  " values (:index,:at,:oper,:os,:ns,:ot,:nt,:op,:np,:ov,:nv,:ob,:nb)"),
                   {{key, c.stockIndex},
                    {QStringLiteral(":at"), QDateTime::currentDateTime()},
                    {QStringLiteral(":oper"), oper.Oper_ID},
                    {QStringLiteral(":os"), old->value(QStringLiteral("StockNo"))},
                    {QStringLiteral(":ns"), c.stockNo},
                    {QStringLiteral(":ot"), old->value(QStringLiteral("TicketNo"))},
                    {QStringLiteral(":nt"), c.ticketNo},
                    {QStringLiteral(":op"), old->value(QStringLiteral("StockPrice"))},
                    {QStringLiteral(":np"), *price},
                    {QStringLiteral(":ov"), old->value(QStringLiteral("ValidTime"))},
                    {QStringLiteral(":nv"), validTime},
                    {QStringLiteral(":ob"), old->value(QStringLiteral("ProductNo"))},
                    {QStringLiteral(":nb"), c.productNo}},
                   err))
        return CorrectionResult::Failed;
    // Done is returned only after a successful commit.
    if (!t.commit())
        return CorrectionResult::Failed;
    return CorrectionResult::Done;
}
