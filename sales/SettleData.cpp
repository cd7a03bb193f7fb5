#include "sales/SettleData.h"

#include "app/DataModule.h"
#include "app/Sql.h"
#include "sales/SaleData.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

// A stock row may be emptied exactly although the quantities of its lines add up a hair
// above what it holds (0.1 + 0.2 of a row holding 0.3).
constexpr double StockSlack = 1e-9;

// The statement that lowers one stock row by a quantity, relative to what it holds now, and
// only when it holds enough; a hair below zero is stored as zero.
QString decrementSql(const char* table)
{
    return QStringLiteral("update %1 set StockAmount=case when StockAmount-:q1<0 then 0 else StockAmount-:q2 end"
                          " where AutoIndex=:AutoIndex and StockAmount-:q3>=:slack")
        .arg(QLatin1String(table));
}

enum class Decrement { Done, Short, Failed };

Decrement decrement(QSqlQuery& q, int row, double amount, QString* error)
{
    Bind(q, QStringLiteral(":q1"), amount);
    Bind(q, QStringLiteral(":q2"), amount);
    Bind(q, QStringLiteral(":q3"), amount);
    Bind(q, QStringLiteral(":slack"), -StockSlack);
    Bind(q, QStringLiteral(":AutoIndex"), row);
    if (!q.exec()) {
        *error = Sql::errorText(q);
        return Decrement::Failed;
    }
    // No row: it holds too little, or it has gone since the line was taken.
    return q.numRowsAffected() == 1 ? Decrement::Done : Decrement::Short;
}

QString shortestDecimal(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QVariant intOrNull(int v)
{
    return v == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v);
}

} // namespace

QString SaleTicketText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyyMMddHHmmss"));
}

double RoundCents(double amount)
{
    if (!std::isfinite(amount))
        return amount;
    // Rounded on the decimal text so that 1.005 (stored a hair below) still gives 1.01.
    const double cents = std::round(QString::number(amount * 100.0, 'f', 6).toDouble());
    return cents / 100.0;
}

std::optional<QString> ClaimSaleTicket(const QSqlDatabase& db, const QDateTime& now, QString* error)
{
    QSqlQuery q(db);
    if (Dialect::of(db).isPostgres()) {
        if (!q.exec(QStringLiteral("select pg_advisory_xact_lock(%1)").arg(SaleTicketLock))) {
            if (error)
                *error = Sql::errorText(q);
            return std::nullopt;
        }
        q.finish();
    }
    // A returned line keeps its ticket behind a "9": that ticket is still taken.
    if (!q.prepare(QStringLiteral("select (select count(*) from SaleDetail where TicketNo in (:t1,:t9))"
                                  "+(select count(*) from PartSaleDetail where TicketNo=:t2)"))) {
        if (error)
            *error = Sql::errorText(q);
        return std::nullopt;
    }
    QDateTime moment(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    for (int tries = 0; tries < 86400; ++tries, moment = moment.addSecs(1)) {
        const QString ticket = SaleTicketText(moment);
        q.bindValue(QStringLiteral(":t1"), ticket);
        q.bindValue(QStringLiteral(":t9"), QStringLiteral("9") + ticket);
        q.bindValue(QStringLiteral(":t2"), ticket);
        if (!q.exec() || !q.next()) {
            if (error)
                *error = Sql::errorText(q);
            return std::nullopt;
        }
        const bool used = q.value(0).toLongLong() > 0;
        q.finish();
        if (!used)
            return ticket;
    }
    if (error)
        *error = QStringLiteral("no free ticket number");
    return std::nullopt;
}

SettleResult SettleSale(const QSqlDatabase& db, const SettleRequest& r, const TPrntInfo& base)
{
    SettleResult res;
    const bool named = r.kind == SettleKind::NamedCustomer;
    auto fail = [&res](const QString& error) {
        res.status = SettleStatus::Failed;
        res.error = error;
        return res;
    };

    // The statements outlive the transaction: on PostgreSQL a failed statement aborts it, and
    // prepared statements can only be released after the rollback.
    QSqlQuery decStorage(db);
    QSqlQuery decPart(db);
    QSqlQuery insSale(db);
    QSqlQuery insPart(db);
    QSqlQuery delTemp(db);
    QSqlQuery insDetail(db);
    QSqlQuery updCustomer(db);
    Transaction t(db);
    if (!t.begin())
        return fail(t.lastError());

    QString error;
    const auto ticket = ClaimSaleTicket(db, r.now.isValid() ? r.now : QDateTime::currentDateTime(), &error);
    if (!ticket)
        return fail(error);
    res.ticket = *ticket;

    // The lines as they stand now, not as the screen last showed them.
    const auto lines = LoadSaleLines(db, r.operId, r.deliveryNote, &error);
    if (!lines)
        return fail(error);
    res.lineCount = static_cast<int>(lines->size());

    // Amounts of the lines read here.
    double retail = 0; // at the prices charged
    double list = 0;   // at the list prices (member mode's "原本金额")
    for (const SaleLine& l : *lines) {
        retail += l.SaleOnce * l.SaleAmount * l.OutPrice;
        list += l.SaleOnce * l.SaleAmount * l.OutPrice1;
    }
    const double discount = named && !r.memberPrices ? r.discount : 100.0;
    if (!named && lines->empty()) {
        res.status = SettleStatus::NoLines;
        return res;
    }
    if (!named) {
        res.due = RoundCents(retail);
        res.total = res.due;
        if (static_cast<float>(r.cash - res.due) < 0) {
            res.status = SettleStatus::ShortPaid;
            return res;
        }
        res.change = RoundCents(r.cash - res.due);
    } else if (r.memberPrices) {
        res.due = RoundCents(retail);
        res.total = RoundCents(list);
        res.change = r.change;
    } else {
        res.total = RoundCents(retail);
        res.due = RoundCents(res.total * r.discount / 100.0);
        res.change = r.change;
    }
    if (named) {
        // Change given beyond cash - due is owed to the customer; change withheld, or cash
        // short of the due, goes on the customer's account.
        const double e = RoundCents(r.change - (r.cash - res.due));
        res.receiveNow = e >= 0 ? e : 0;
        res.payNow = e < 0 ? -e : 0;
    }

    TPrntInfo& p = res.print;
    p = base;
    p.StoreName = r.storeName;
    p.CustomerText = r.customerText;
    p.SalerName = r.salerName;
    p.Due = static_cast<float>(res.due);
    p.Cash = static_cast<float>(r.cash);
    p.Change = static_cast<float>(res.change);
    if (named) {
        p.TotalBeforeDiscount = static_cast<float>(res.total);
        p.Credit = static_cast<float>(r.creditShown);
        p.Discount = static_cast<float>(r.discount);
        p.Receive = static_cast<float>(r.receiveShown);
        p.Pay = static_cast<float>(r.payShown);
        p.ReceiveNow = static_cast<float>(res.receiveNow);
        p.PayNow = static_cast<float>(res.payNow);
    }
    p.Lines.clear();
    p.Lines.reserve(lines->size());

    const bool withCustomer = r.customerId != 0;
    const QString cust = withCustomer ? QStringLiteral(",Customer_ID") : QString();
    const QString custParam = withCustomer ? QStringLiteral(",:Customer_ID") : QString();
    if (!decStorage.prepare(decrementSql("StorageInfo")))
        return fail(Sql::errorText(decStorage));
    if (!decPart.prepare(decrementSql("PartStorageInfo")))
        return fail(Sql::errorText(decPart));
    if (!insSale.prepare(QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,ProductNo,SaleAmount,SaleOnce,"
                                        "InPrice,OutPrice,OutPrice1,Oper_ID,Discount,Cabinet,Sale_ID%1) values (:TicketNo,"
                                        ":SaleTime,:Drug_ID,:ProductNo,:SaleAmount,:SaleOnce,:InPrice,:OutPrice,:OutPrice1,"
                                        ":Oper_ID,:Discount,:Cabinet,:Sale_ID%2)")
                             .arg(cust, custParam)))
        return fail(Sql::errorText(insSale));
    // The named-customer lines of opened packs carry no list price.
    const QString partList = named ? QString() : QStringLiteral(",OutPrice1");
    const QString partListParam = named ? QString() : QStringLiteral(",:OutPrice1");
    if (!insPart.prepare(QStringLiteral("insert into PartSaleDetail (TicketNo,SaleTime,Part_ID,ProductNo,SaleAmount,SaleOnce,"
                                        "InPrice,OutPrice%1,Oper_ID,Discount,Sale_ID%2) values (:TicketNo,:SaleTime,:Part_ID,"
                                        ":ProductNo,:SaleAmount,:SaleOnce,:InPrice,:OutPrice%3,:Oper_ID,:Discount,:Sale_ID%4)")
                             .arg(partList, cust, partListParam, custParam)))
        return fail(Sql::errorText(insPart));
    if (!delTemp.prepare(QStringLiteral("delete from SaleTemp where AutoIndex=:AutoIndex and Oper_ID=:Oper_ID")))
        return fail(Sql::errorText(delTemp));

    QString memo;
    auto shortOf = [&res](int row) {
        res.status = SettleStatus::NotEnoughStock;
        res.shortStockRow = row;
        return res;
    };
    for (const SaleLine& l : *lines) {
        const double qty = l.SaleOnce * l.SaleAmount;

        // Stock: a compound's allocated batches, an opened pack, or the line's storage row.
        if (l.IsHerbal && !l.IsPart) {
            const auto allocations = r.herbal ? r.herbal(l.Drug_ID) : std::nullopt;
            if (allocations)
                for (const StockDecrement& a : *allocations) {
                    if (a.storageIndex == 0)
                        continue;
                    const Decrement d = decrement(decStorage, a.storageIndex, a.amount, &error);
                    if (d == Decrement::Failed)
                        return fail(error);
                    if (d == Decrement::Short)
                        return shortOf(a.storageIndex);
                }
        } else {
            const Decrement d = decrement(l.IsPart ? decPart : decStorage, l.Storage_Index, qty, &error);
            if (d == Decrement::Failed)
                return fail(error);
            if (d == Decrement::Short)
                return shortOf(l.Storage_Index);
        }

        // The stored line.
        const double outPrice = named && !(r.memberPrices && !l.IsPart) ? l.OutPrice * r.discount / 100.0 : l.OutPrice;
        QSqlQuery& ins = l.IsPart ? insPart : insSale;
        Bind(ins, QStringLiteral(":TicketNo"), res.ticket);
        Bind(ins, QStringLiteral(":SaleTime"), l.SaleTime.isValid() ? QVariant(l.SaleTime) : QVariant(QMetaType(QMetaType::QString)));
        if (l.IsPart)
            Bind(ins, QStringLiteral(":Part_ID"), intOrNull(l.Part_ID));
        else
            Bind(ins, QStringLiteral(":Drug_ID"), l.Drug_ID);
        Bind(ins, QStringLiteral(":ProductNo"), l.ProductNo);
        Bind(ins, QStringLiteral(":SaleAmount"), l.SaleAmount);
        Bind(ins, QStringLiteral(":SaleOnce"), l.SaleOnce);
        Bind(ins, QStringLiteral(":InPrice"), l.InPrice);
        Bind(ins, QStringLiteral(":OutPrice"), outPrice);
        if (!l.IsPart || !named)
            Bind(ins, QStringLiteral(":OutPrice1"), l.OutPrice1);
        Bind(ins, QStringLiteral(":Oper_ID"), r.operId);
        Bind(ins, QStringLiteral(":Discount"), l.IsPart ? 100.0 : discount);
        if (!l.IsPart)
            Bind(ins, QStringLiteral(":Cabinet"), l.Cabinet);
        Bind(ins, QStringLiteral(":Sale_ID"), l.Sale_ID);
        if (withCustomer)
            Bind(ins, QStringLiteral(":Customer_ID"), r.customerId);
        if (!ins.exec())
            return fail(Sql::errorText(ins));

        // The print line.
        TPrntDrugDetail d;
        d.Drug_ID = l.Drug_ID;
        d.DrugName = l.DrugName;
        d.DrugUnit = l.DrugUnit;
        d.DrugSpec = PrintDrugSpec(l.DrugSpec);
        d.Manufacturer = l.Manufacturer;
        d.ProductNo = l.ProductNo;
        d.ValidTime = r.deliveryNote ? l.ValidTime : QString();
        d.InPrice = static_cast<float>(l.InPrice);
        d.Amount = static_cast<float>(qty);
        if (named) {
            d.Price = static_cast<float>(r.memberPrices ? l.OutPrice : l.OutPrice * r.discount / 100.0);
            d.Sum = static_cast<float>(r.deliveryNote ? l.InPrice * qty : l.OutPrice * qty * r.discount / 100.0);
        } else {
            d.Price = static_cast<float>(l.OutPrice);
            d.Sum = static_cast<float>((r.deliveryNote ? l.InPrice : l.OutPrice) * qty);
        }
        p.Lines.push_back(std::move(d));
        memo += l.DrugName + QLatin1Char(',') + shortestDecimal(qty) + QLatin1Char('|');

        // The open line has become a sale line.
        Bind(delTemp, QStringLiteral(":AutoIndex"), l.AutoIndex);
        Bind(delTemp, QStringLiteral(":Oper_ID"), r.operId);
        if (!delTemp.exec())
            return fail(Sql::errorText(delTemp));
        if (delTemp.numRowsAffected() != 1)
            return fail(QStringLiteral("open line %1 has gone").arg(l.AutoIndex));
    }

    if (named) {
        QSqlQuery& q = insDetail;
        if (!q.prepare(QStringLiteral("insert into CustomerDetail (SaleDate,Customer_ID,AmountTotal,Discount,Cash,ActionMemo,Oper_ID)"
                                      " values (")
                       + Dialect::of(db).today()
                       + QStringLiteral(",:Customer_ID,:AmountTotal,:Discount,:Cash,:ActionMemo,:Oper_ID)")))
            return fail(Sql::errorText(q));
        Bind(q, QStringLiteral(":Customer_ID"), r.customerId);
        Bind(q, QStringLiteral(":AmountTotal"), r.memberPrices ? res.due : res.total);
        Bind(q, QStringLiteral(":Discount"), discount);
        Bind(q, QStringLiteral(":Cash"), r.cash - r.change);
        Bind(q, QStringLiteral(":ActionMemo"), memo.isEmpty() ? QStringLiteral("应收交款") : memo);
        Bind(q, QStringLiteral(":Oper_ID"), r.operId);
        if (!q.exec())
            return fail(Sql::errorText(q));

        // The new balance from what the account holds now: at most one side non-zero.
        QSqlQuery& u = updCustomer;
        const QString net = QStringLiteral("(coalesce(Receive,0)-coalesce(Pay,0)+:%1)");
        if (!u.prepare(QStringLiteral("update Customer set Receive=case when %1>=0 then %2 else 0 end,"
                                      "Pay=case when %3>=0 then 0 else -%4 end where Customer_ID=:Customer_ID")
                           .arg(net.arg(QStringLiteral("n1")), net.arg(QStringLiteral("n2")), net.arg(QStringLiteral("n3")),
                                net.arg(QStringLiteral("n4")))))
            return fail(Sql::errorText(u));
        const double change = res.receiveNow - res.payNow;
        for (const char* n : {":n1", ":n2", ":n3", ":n4"})
            Bind(u, QLatin1String(n), change);
        Bind(u, QStringLiteral(":Customer_ID"), r.customerId);
        if (!u.exec())
            return fail(Sql::errorText(u));
        if (u.numRowsAffected() != 1)
            return fail(QStringLiteral("customer %1 not found").arg(r.customerId));
    }

    // Statements must be finished before the commit on SQLite.
    for (QSqlQuery* q : {&decStorage, &decPart, &insSale, &insPart, &delTemp, &insDetail, &updCustomer})
        q->finish();
    if (!t.commit())
        return fail(t.lastError());
    res.status = SettleStatus::Settled;
    return res;
}
