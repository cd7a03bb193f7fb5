#include "sales/SettleData.h"

#include "app/Account.h"
#include "app/ClockKey.h"
#include "app/DataModule.h"
#include "app/LockKeys.h"
#include "app/Money.h"
#include "app/Sql.h"
#include "sales/SaleData.h"
#include "stock/StockModel.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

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
    return ClockKey::text(moment);
}

std::optional<QString> ClaimSaleTicket(const QSqlDatabase& db, const QDateTime& now, QString* error)
{
    // A returned line keeps its ticket behind a "9": that ticket is still taken.
    const QString ticketNo = QStringLiteral("TicketNo");
    Sql::Error err;
    const auto moment = ClockKey::claim(db, now,
                                        {{QStringLiteral("SaleDetail"), ticketNo},
                                         {QStringLiteral("SaleDetail"), ticketNo, QStringLiteral("9")},
                                         {QStringLiteral("PartSaleDetail"), ticketNo}},
                                        LockKey::SaleTicket, &err);
    if (!moment) {
        if (error)
            *error = err.text;
        return std::nullopt;
    }
    return SaleTicketText(*moment);
}

SettleResult SettleSale(const QSqlDatabase& db, const SettleRequest& r, const TPrntInfo& base)
{
    SettleResult res;
    const bool named = r.kind == SettleKind::NamedCustomer;
    auto fail = [&res, &db](const QString& error) {
        res.status = SettleStatus::Failed;
        res.error = error;
        res.failure.text = error;
        // Inside the transaction: whatever the failure, nothing is stored.
        res.failure.kind = ConnectionLost(db) ? Sql::Error::Connection : Sql::Error::Other;
        res.failure.write = true;
        return res;
    };
    // The discount scales the stored prices: the price rule holds for it.
    if (!Money::validAmounts({r.cash, r.change, r.creditShown, r.receiveShown, r.payShown}) || !Money::validPrice(r.discount))
        return fail(QString::fromLatin1(Money::OutOfRange));

    // The statements outlive the transaction: on PostgreSQL a failed statement aborts it, and
    // prepared statements can only be released after the rollback.
    StockTaker decStorage(db);
    StockTaker decPart(db, StockRows::OpenedPacks);
    QSqlQuery insSale(db);
    QSqlQuery insPart(db);
    QSqlQuery delTemp(db);
    QSqlQuery insDetail(db);
    QSqlQuery herbalRows(db);
    QSqlQuery insDraws(db);
    QSqlQuery delHerbal(db);
    Transaction t(db);
    if (!t.begin()) {
        fail(t.lastError());
        res.failure = t.error();
        return res;
    }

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
        res.due = Money::round(retail);
        res.total = res.due;
        if (static_cast<float>(r.cash - res.due) < 0) {
            res.status = SettleStatus::ShortPaid;
            return res;
        }
        res.change = Money::round(r.cash - res.due);
    } else if (r.memberPrices) {
        res.due = Money::round(retail);
        res.total = Money::round(list);
        res.change = r.change;
    } else {
        res.total = Money::round(retail);
        res.due = Money::round(res.total * r.discount / 100.0);
        res.change = r.change;
    }
    if (named) {
        // Change given beyond cash - due is owed to the customer; change withheld, or cash
        // short of the due, goes on the customer's account.
        const Money::Split s = Money::splitNet(r.change - (r.cash - res.due));
        res.receiveNow = s.receivable;
        res.payNow = s.payable;
    }
    // Lines stored before the bounds existed could still add up to nonsense: never commit it.
    if (!Money::validAmounts({res.due, res.total, res.change, res.receiveNow, res.payNow}))
        return fail(QString::fromLatin1(Money::OutOfRange));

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
    // Statements a sale may not need (opened packs, compounds) are prepared on first use: on
    // PostgreSQL each prepare and its release are round trips of their own.
    const QString insSaleSql = QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,ProductNo,SaleAmount,SaleOnce,"
                                              "InPrice,OutPrice,OutPrice1,Oper_ID,Discount,Cabinet,Sale_ID%1) values (:TicketNo,"
                                              ":SaleTime,:Drug_ID,:ProductNo,:SaleAmount,:SaleOnce,:InPrice,:OutPrice,:OutPrice1,"
                                              ":Oper_ID,:Discount,:Cabinet,:Sale_ID%2)")
                                   .arg(cust, custParam);
    // Every line keeps its list price, so the statistics count the discount given.
    const QString insPartSql = QStringLiteral("insert into PartSaleDetail (TicketNo,SaleTime,Part_ID,ProductNo,SaleAmount,SaleOnce,"
                                              "InPrice,OutPrice,OutPrice1,Oper_ID,Discount,Sale_ID%1) values (:TicketNo,:SaleTime,:Part_ID,"
                                              ":ProductNo,:SaleAmount,:SaleOnce,:InPrice,:OutPrice,:OutPrice1,:Oper_ID,:Discount,:Sale_ID%2)")
                                   .arg(cust, custParam);
    // The component's drug comes along for the clean-up; a row gone meanwhile still comes (and is short).
    const QString herbalRowsSql = QStringLiteral("select H.Storage_Index,H.Amount,ST.Drug_ID from SaleTempHerbal H"
                                                 " left join StorageInfo S on S.AutoIndex=H.Storage_Index"
                                                 " left join StockInfo ST on ST.Stock_Index=S.Stock_Index"
                                                 " where H.Line_Index=:Line_Index order by H.Storage_Index");
    // What the compound's line drew, per storage row, for the change table and the ledger: the
    // line is the newest of this ticket, which is this settlement's alone.
    // Each draw carries its batch's drug, number and purchase price, so that no later clean-up
    // of receipt lines changes it.
    const QString insDrawsSql = QStringLiteral("insert into HerbalDrawInfo (Sale_Index,TicketNo,Herbal_ID,Stock_Index,Cabinet,SaleTime,Amount,OutPrice,"
                                               "Drug_ID,ProductNo,StockPrice)"
                                               " select (select max(AutoIndex) from SaleDetail where TicketNo=:Line_Ticket),:TicketNo,:Herbal_ID,"
                                               "S.Stock_Index,S.Cabinet,:SaleTime,H.Amount,H.OutPrice,S.Drug_ID,ST.ProductNo,S.StockPrice"
                                               " from SaleTempHerbal H join StorageInfo S on S.AutoIndex=H.Storage_Index"
                                               " left join StockInfo ST on ST.Stock_Index=S.Stock_Index where H.Line_Index=:Line_Index");
    const QString delHerbalSql = QStringLiteral("delete from SaleTempHerbal where Line_Index=:Line_Index");
    const QString delTempSql = QStringLiteral("delete from SaleTemp where AutoIndex=:AutoIndex and Oper_ID=:Oper_ID");
    auto ready = [&error](QSqlQuery& q, const QString& sql) {
        if (!q.lastQuery().isEmpty() || q.prepare(sql))
            return true;
        error = Sql::errorText(q);
        return false;
    };

    QString memo;
    QList<int> drugsSold;    // drugs whose storage rows were lowered
    QList<int> partRowsSold; // opened-pack rows lowered
    auto shortOf = [&res](int row) {
        res.status = SettleStatus::NotEnoughStock;
        res.shortStockRow = row;
        return res;
    };
    for (const SaleLine& l : *lines) {
        const double qty = l.SaleOnce * l.SaleAmount;

        // Stock: a compound's allocated batches, an opened pack, or the line's storage row.
        if (l.IsHerbal && !l.IsPart) {
            // Exactly the batches this line was allocated when it was taken; a line without
            // an allocation would lower no stock and is not sold.
            if (!ready(herbalRows, herbalRowsSql))
                return fail(error);
            Bind(herbalRows, QStringLiteral(":Line_Index"), l.AutoIndex);
            if (!herbalRows.exec())
                return fail(Sql::errorText(herbalRows));
            std::vector<std::pair<int, double>> takes;
            while (herbalRows.next()) {
                takes.emplace_back(herbalRows.value(0).toInt(), herbalRows.value(1).toDouble());
                drugsSold << herbalRows.value(2).toInt();
            }
            if (takes.empty())
                return shortOf(0);
            for (const auto& [row, amount] : takes) {
                const StockTake d = decStorage.take(row, amount, &error);
                if (d == StockTake::Failed)
                    return fail(error);
                if (d == StockTake::Short)
                    return shortOf(row);
            }
        } else {
            const StockTake d = (l.IsPart ? decPart : decStorage).take(l.Storage_Index, qty, &error);
            if (d == StockTake::Failed)
                return fail(error);
            if (d == StockTake::Short)
                return shortOf(l.Storage_Index);
            if (l.IsPart)
                partRowsSold << l.Storage_Index;
            else
                drugsSold << l.Drug_ID;
        }

        // The stored line, at what it was charged: the discount applies where the amount due
        // applied it (a named customer without member prices), to lines of every kind. Member
        // prices are on the lines already, opened-pack lines' own prices too.
        const double outPrice = discount == 100.0 ? l.OutPrice : l.OutPrice * discount / 100.0;
        QSqlQuery& ins = l.IsPart ? insPart : insSale;
        if (!ready(ins, l.IsPart ? insPartSql : insSaleSql))
            return fail(error);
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
        if (l.IsHerbal && !l.IsPart) {
            // The allocation becomes the record of what was drawn, and goes.
            if (!ready(insDraws, insDrawsSql) || !ready(delHerbal, delHerbalSql))
                return fail(error);
            Bind(insDraws, QStringLiteral(":Line_Ticket"), res.ticket);
            Bind(insDraws, QStringLiteral(":TicketNo"), res.ticket);
            Bind(insDraws, QStringLiteral(":Herbal_ID"), l.Drug_ID);
            Bind(insDraws, QStringLiteral(":SaleTime"), l.SaleTime.isValid() ? QVariant(l.SaleTime) : QVariant(QMetaType(QMetaType::QString)));
            Bind(insDraws, QStringLiteral(":Line_Index"), l.AutoIndex);
            if (!insDraws.exec())
                return fail(Sql::errorText(insDraws));
            Bind(delHerbal, QStringLiteral(":Line_Index"), l.AutoIndex);
            if (!delHerbal.exec())
                return fail(Sql::errorText(delHerbal));
        }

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
        d.Price = static_cast<float>(outPrice);
        d.Sum = static_cast<float>((r.deliveryNote ? l.InPrice : outPrice) * qty);
        p.Lines.push_back(std::move(d));
        memo += l.DrugName + QLatin1Char(',') + shortestDecimal(qty) + QLatin1Char('|');

        // The open line has become a sale line.
        if (!ready(delTemp, delTempSql))
            return fail(error);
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
        QString accountError;
        if (!Account::change(db, Account::Holder::Customer, r.customerId, res.receiveNow - res.payNow, &accountError))
            return fail(accountError);
    }

    // Statements must be finished before the commit on SQLite.
    decStorage.finish();
    decPart.finish();
    for (QSqlQuery* q : {&insSale, &insPart, &delTemp, &insDetail, &herbalRows, &insDraws, &delHerbal})
        q->finish();

    // What the sale emptied goes with it: exhausted storage rows of the drugs sold (each drug's
    // last one stays), opened packs used up.
    if (!RemoveExhaustedStorageOf(db, ExhaustedRows::NotPositive, drugsSold, &error)
        || !DeleteEmptyPartStorageRows(db, partRowsSold, &error))
        return fail(error);
    if (!t.commit()) {
        fail(t.lastError());
        res.failure = t.error();
        res.pending = t.pending();
        return res;
    }
    res.foundStored = t.foundStored();
    res.status = SettleStatus::Settled;
    return res;
}
