/*
 * Two customer-return operations: a search statement for sale lines that can still be returned,
 * and ConfirmReturn, which writes a whole return in one transaction. A sale line counts as
 * returnable while its quantity is above 0 and its ticket sorts below '8'. ConfirmReturn puts "9"
 * in front of the ticket, so the search and ConfirmReturn's own recheck both skip that line
 * afterwards. Rows are written only after every line passes the checks that need no database.
 */
#include "sales/ReturnData.h"

#include "app/DataModule.h"
#include "app/Money.h"
#include "sales/SaleTypes.h"
#include "sales/SettleData.h"

#include <QSqlQuery>

#include <cmath>

ReturnableSearch ReturnableLinesQuery(const Dialect& dialect, const QString& ticketText, int customerId)
{
    ReturnableSearch s;
    // Return rows have a negative quantity; returned lines carry "9" before their ticket.
    s.sql = QStringLiteral("select D.Drug_ID,D.DrugName,D.DrugSpec,D.IsRecipe,D.Manufacturer,D.DrugUnit,S.AutoIndex,"
                           "S.TicketNo,S.SaleTime,S.SaleAmount,S.SaleOnce,")
        + SaleDosesSql(QStringLiteral("S"), QStringLiteral("D"))
        + QStringLiteral(" as Doses,S.OutPrice,S.ProductNo,"
                           "S.SaleAmount*S.SaleOnce as TotalAmount,S.InPrice,S.Discount,S.Customer_ID,"
                           "(S.SaleAmount*S.SaleOnce*S.OutPrice*S.Discount/100) as SaleSum,O.OperName"
                           " from SaleDetail S join DrugInfo D on S.Drug_ID=D.Drug_ID"
                           " left join OperInfo O on S.Oper_ID=O.Oper_ID"
                           " where S.SaleAmount>0 and S.TicketNo<'8' and ")
        + dialect.ciLike(QStringLiteral("S.TicketNo"), QStringLiteral(":ticket"));
    // A prefix match: typing "12" binds "12%", which finds every ticket that starts with 12.
    s.binds.emplace_back(QStringLiteral(":ticket"), QString(ticketText + QLatin1Char('%')));
    // A customerId of 0 adds no customer condition, so the lines of every customer are found.
    if (customerId != 0) {
        s.sql += QStringLiteral(" and S.Customer_ID=:customer");
        s.binds.emplace_back(QStringLiteral(":customer"), customerId);
    }
    return s;
}

QString ReturnableLinesOrder()
{
    return QStringLiteral("S.TicketNo,S.AutoIndex");
}

double ReturnRefund(double quantity, double price, double discount)
{
    // For example, 2 units at 10.00 with a discount of 90 give 2 × 10 × 90 / 100 = 18.00.
    return quantity * price * discount / 100.0;
}

bool RefundPriceAllowed(double price, double discount, double salePrice)
{
    // Compared at the four decimals a unit price is shown with.
    return Money::validPrice(price) && Money::validPrice(discount)
           && price * discount / 100.0 <= salePrice + Money::PriceHalfStep;
}

namespace {

bool validLine(const ReturnLine& l)
{
    // A saleIndex of 0 is ReturnLine's default and names no sale line, so a line with it is
    // refused.
    return Money::validQuantity(l.quantity) && l.quantity > 0 && Money::validPrice(l.price) && Money::validPrice(l.discount)
           && l.saleIndex != 0;
}

} // namespace

ReturnResult ConfirmReturn(const QSqlDatabase& db, const std::vector<ReturnLine>& lines, int customerId,
                           const QString& operId, const QDateTime& now)
{
    ReturnResult res;
    // An empty return and any malformed line are refused as Invalid before a transaction is opened
    // or a ticket is claimed.
    if (lines.empty()) {
        res.status = ReturnStatus::Invalid;
        return res;
    }
    for (const ReturnLine& l : lines)
        if (!validLine(l)) {
            res.status = ReturnStatus::Invalid;
            return res;
        }
    // Each early return sends back a copy of res with the status set and never reaches the commit.
    auto fail = [&res](const QString& error) {
        res.status = ReturnStatus::Failed;
        res.error = error;
        return res;
    };

    const Dialect dialect = Dialect::of(db);
    const bool withCustomer = customerId != 0;
    // Without a customer, the Customer_ID column and its parameter are left out of the insert
    // entirely.
    const QString cust = withCustomer ? QStringLiteral(",Customer_ID") : QString();
    const QString custParam = withCustomer ? QStringLiteral(",:Customer_ID") : QString();
    const QString insSaleSql = QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,ProductNo,SaleAmount,SaleOnce,"
                                              "InPrice,OutPrice%1,Oper_ID,Discount,Sale_ID) values (:TicketNo,:SaleTime,:Drug_ID,"
                                              ":ProductNo,:SaleAmount,1,:InPrice,:OutPrice%2,:Oper_ID,:Discount,:Sale_ID)")
                                   .arg(cust, custParam);
    // Only an unmarked line is marked: a line returned meanwhile at another till changes
    // nothing, and the whole return is refused.
    const QString markSql = QStringLiteral("update SaleDetail set TicketNo=%1 where AutoIndex=:AutoIndex and SaleAmount>0"
                                           " and TicketNo<'8'")
                                .arg(dialect.concat({QStringLiteral("'9'"), QStringLiteral("TicketNo")}));
    // The ReturnDrug row keeps the refund price before discount and the discount itself, whereas
    // the negative sale line keeps the discounted price.
    const QString insReturnSql = QStringLiteral("insert into ReturnDrug (Drug_ID,inPrice,Amount,ReturnTime,ReturnPrice,Discount)"
                                                " values (:Drug_ID,:inPrice,:Amount,:ReturnTime,:ReturnPrice,:Discount)");

    // The statements outlive the transaction (PostgreSQL releases them only after a rollback).
    QSqlQuery insSale(db);
    QSqlQuery mark(db);
    QSqlQuery insReturn(db);
    Transaction t(db);
    if (!t.begin())
        return fail(t.lastError());
    QString error;
    // The ticket is claimed inside the transaction, and every line of this return shares it.
    const auto ticket = ClaimSaleTicket(db, now, &error);
    if (!ticket)
        return fail(error);
    res.ticket = *ticket;

    // The sale line is stamped with today's date at midnight, while ReturnDrug.ReturnTime gets the
    // full `now`.
    const QDateTime today(now.date(), QTime(0, 0));
    Sql::Error err;
    auto refuse = [&res](ReturnStatus s, int saleIndex) {
        res.status = s;
        res.returnedIndex = saleIndex;
        return res;
    };
    for (const ReturnLine& l : lines) {
        // The sale line as stored: returned already (or gone), and what it sold and at what price.
        const auto sold = Sql::firstRow(db, QStringLiteral("select SaleAmount*SaleOnce,OutPrice from SaleDetail where AutoIndex=:a"
                                                           " and SaleAmount>0 and TicketNo<'8'"),
                                        {{QStringLiteral(":a"), l.saleIndex}}, &err);
        // A nullopt result means the select failed. An empty record means no unmarked line has
        // this index, because it was returned already or deleted.
        if (!sold)
            return fail(err.text);
        if (sold->isEmpty())
            return refuse(ReturnStatus::AlreadyReturned, l.saleIndex);
        // The comparison uses rounded quantities, so float noise cannot refuse a full return. For
        // example, with 2 sold, returning 2 passes and returning 2.5 gives TooMany.
        if (Money::roundQuantity(l.quantity) > Money::roundQuantity(sold->value(0).toDouble()))
            return refuse(ReturnStatus::TooMany, l.saleIndex);
        // The refund is checked against the sale price as stored, not against any price the screen
        // holds.
        if (!RefundPriceAllowed(l.price, l.discount, sold->value(1).toDouble()))
            return refuse(ReturnStatus::PriceTooHigh, l.saleIndex);

        Sql::Binds sale{{QStringLiteral(":TicketNo"), res.ticket},
                        {QStringLiteral(":SaleTime"), today},
                        {QStringLiteral(":Drug_ID"), l.drugId},
                        {QStringLiteral(":ProductNo"), l.productNo},
                        {QStringLiteral(":SaleAmount"), -l.quantity},
                        {QStringLiteral(":InPrice"), l.inPrice},
                        {QStringLiteral(":OutPrice"), l.discountedPrice()},
                        {QStringLiteral(":Oper_ID"), operId},
                        {QStringLiteral(":Discount"), l.discount},
                        {QStringLiteral(":Sale_ID"), operId}};
        if (withCustomer)
            sale.emplace_back(QStringLiteral(":Customer_ID"), customerId);
        if (!Sql::run(insSale, insSaleSql, sale, &err))
            return fail(err.text);

        // The mark still requires the line to be unmarked. Another connection can mark it between
        // the select above and this update.
        if (!Sql::run(mark, markSql, {{QStringLiteral(":AutoIndex"), l.saleIndex}}, &err))
            return fail(err.text);
        // Any count other than one means the line was marked meanwhile, so the whole return stops
        // as AlreadyReturned.
        if (mark.numRowsAffected() != 1)
            return refuse(ReturnStatus::AlreadyReturned, l.saleIndex);

        if (!Sql::run(insReturn, insReturnSql,
                      {{QStringLiteral(":Drug_ID"), l.drugId},
                       {QStringLiteral(":inPrice"), l.inPrice},
                       {QStringLiteral(":Amount"), l.quantity},
                       {QStringLiteral(":ReturnTime"), now},
                       {QStringLiteral(":ReturnPrice"), l.price},
                       {QStringLiteral(":Discount"), l.discount}},
                      &err))
            return fail(err.text);
    }
    // The three statements are finished so that none is still active on the connection when it
    // commits.
    for (QSqlQuery* q : {&insSale, &mark, &insReturn})
        q->finish();
    if (!t.commit())
        return fail(t.lastError());
    res.status = ReturnStatus::Returned;
    return res;
}
