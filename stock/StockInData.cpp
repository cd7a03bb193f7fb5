/*
 * Turns the receiving screen's pending lines into stored rows and answers the screen's look-ups.
 * CommitReceipt checks the line count, each line's quantity and prices, and the cash and total
 * before it opens a transaction. Inside it, it claims a moment for the receipt keys, inserts one
 * StockInfo row per line and, with direct inspection, one StorageInfo row under the same key. It
 * then records the supplier's movement when a supplier was taken and removes zero-stock rows of
 * the received drugs before committing. The two local helpers mark failures inside the transaction
 * as writes. The other functions are single queries that keep "no row" apart from a failed query.
 */
#include "StockInData.h"

#include "StockModel.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Sql.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

// Builds the failed result from the query's own driver error; write is set because the failure
// came after the transaction began.
ReceiptResult fail(ReceiptResult r, const QSqlQuery& q)
{
    r.ok = false;
    r.error = Sql::errorText(q);
    r.failure = Sql::errorOf(q);
    r.failure.write = true; // inside the transaction: nothing is stored
    return r;
}

// A failure inside the transaction known only by its text: a lost connection, or another.
ReceiptResult failed(ReceiptResult r, const QSqlDatabase& db)
{
    r.ok = false;
    // The helpers that report through r.error leave no query to inspect, so the connection state
    // is asked of the database; r.error must already hold their message, since it becomes the
    // failure text.
    r.failure.kind = ConnectionLost(db) ? Sql::Error::Connection : Sql::Error::Other;
    r.failure.text = r.error;
    r.failure.write = true;
    return r;
}

} // namespace

QString MoneyText(double v)
{
    return Money::fixed(v, 4);
}

// Formats to six decimals and trims from the right, e.g. 2.5 gives "2.500000" and then "2.5", 15
// gives "15." and then "15", and a tiny negative such as -0.0000001 gives "-0", which is turned
// into "0".
QString PlainNumberText(double v)
{
    QString s = QString::number(v, 'f', 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// Sums the unrounded line products and rounds only the total, e.g. 3 x 1.005 plus 2 x 0.333 is
// 3.681, which becomes 3.68 in cents.
double ReceiptTotal(const QList<TStockInInfo>& lines)
{
    double total = 0;
    for (const TStockInInfo& l : lines)
        total += l.amount * l.stockPrice;
    return Money::round(total);
}

ReceiptResult CommitReceipt(const QSqlDatabase& db, const ReceiptCommit& c)
{
    ReceiptResult r;
    // The size check returns before the transaction is begun, so nothing is written and failure
    // stays as constructed.
    if (c.lines.size() > MaxReceiptLines) {
        r.error = QStringLiteral("more than %1 lines").arg(MaxReceiptLines);
        return r;
    }
    // Every line's amount and all seven of its prices must pass Money's range checks; one bad
    // value refuses the whole receipt.
    for (const TStockInInfo& l : c.lines) {
        bool pricesValid = true;
        for (double price : {l.stockPrice, l.outPrice, l.outPrice1, l.outPrice2, l.outPrice3, l.outPrice4, l.pfPrice})
            pricesValid = pricesValid && Money::validPrice(price);
        if (!Money::validQuantity(l.amount) || !pricesValid) {
            r.error = QString::fromLatin1(Money::OutOfRange);
            return r;
        }
    }
    // Cash is checked together with the total, so a receipt with no lines still has its cash
    // checked.
    if (!Money::validAmounts({c.cash, ReceiptTotal(c.lines)})) {
        r.error = QString::fromLatin1(Money::OutOfRange);
        return r;
    }
    Transaction tx(db);
    if (!tx.begin()) {
        r.error = tx.lastError();
        r.failure = tx.error();
        return r;
    }

    // With no lines the moment claim and both inserts are skipped and prefix stays empty, but the
    // supplier movement (total 0) and the clean-up still run.
    if (!c.lines.isEmpty()) {
        // The keys come from the claimed moment, and its time of day is joined to every line's own
        // receipt date by StockDateText.
        const std::optional<QDateTime> moment = ClaimReceiptMoment(db, c.now, &r.error);
        if (!moment)
            return failed(r, db);
        r.prefix = ReceiptKeyPrefix(*moment);
        const QTime commitTime = moment->time();

        // Column and placeholder lists grow in step; supplier and inspection columns are added
        // only when they apply, so a receipt without a supplier leaves Supplyer_ID out of the
        // insert.
        QString cols = QStringLiteral("Stock_Index,StockDate,Drug_ID,Oper_ID,StockAmount,ProductDate,"
                                      "StockPrice,ProductNo,TicketNo,StockNo,ValidTime,Cabinet,Book,Oper_ID2");
        QString vals = QStringLiteral(":Stock_Index,:StockDate,:Drug_ID,:Oper_ID,:StockAmount,:ProductDate,"
                                      ":StockPrice,:ProductNo,:TicketNo,:StockNo,:ValidTime,:Cabinet,:Book,:Oper_ID2");
        if (c.supplier) {
            cols += QStringLiteral(",Supplyer_ID");
            vals += QStringLiteral(",:Supplyer_ID");
        }
        if (c.directCheck) {
            cols += QStringLiteral(",Quality,Package,Conclusion");
            vals += QStringLiteral(",:Quality,:Package,:Conclusion");
        }
        // One prepared statement serves every line, with all its values bound again on each pass.
        QSqlQuery ins(db);
        if (!ins.prepare(QStringLiteral("insert into StockInfo (") + cols + QStringLiteral(") Values(") + vals + QLatin1Char(')')))
            return fail(r, ins);
        for (int i = 0; i < c.lines.size(); ++i) {
            const TStockInInfo& l = c.lines.at(i);
            // Lines are numbered from 1 in list order; the StorageInfo loop computes the same key,
            // so each storage row matches its StockInfo row.
            ins.bindValue(QStringLiteral(":Stock_Index"), ReceiptLineKey(r.prefix, i + 1));
            ins.bindValue(QStringLiteral(":StockDate"), StockDateText(l.stockDate, commitTime));
            ins.bindValue(QStringLiteral(":Drug_ID"), l.drugId);
            ins.bindValue(QStringLiteral(":Oper_ID"), c.operId);
            // The quantity is rounded for storage, while the prices are bound as given.
            ins.bindValue(QStringLiteral(":StockAmount"), Money::roundQuantity(l.amount));
            ins.bindValue(QStringLiteral(":ProductDate"), ProductDateText(l.productDate));
            ins.bindValue(QStringLiteral(":StockPrice"), l.stockPrice);
            ins.bindValue(QStringLiteral(":ProductNo"), l.productNo);
            ins.bindValue(QStringLiteral(":TicketNo"), l.ticketNo);
            ins.bindValue(QStringLiteral(":StockNo"), l.stockNo);
            ins.bindValue(QStringLiteral(":ValidTime"), ValidTimeText(l.validDate));
            ins.bindValue(QStringLiteral(":Cabinet"), l.cabinet);
            ins.bindValue(QStringLiteral(":Book"), l.book);
            ins.bindValue(QStringLiteral(":Oper_ID2"), c.operId);
            if (c.supplier)
                ins.bindValue(QStringLiteral(":Supplyer_ID"), c.supplier->id);
            if (c.directCheck) {
                ins.bindValue(QStringLiteral(":Quality"), l.quality);
                ins.bindValue(QStringLiteral(":Package"), l.package);
                ins.bindValue(QStringLiteral(":Conclusion"), l.conclusion);
            }
            if (!ins.exec())
                return fail(r, ins);
        }

        // Without direct inspection no StorageInfo row is written here, and so none of the sale or
        // wholesale prices are stored; with it every storage row starts with IsActive 1.
        if (c.directCheck) {
            QSqlQuery st(db);
            if (!st.prepare(QStringLiteral("insert into StorageInfo (Stock_Index,OutPrice,OutPrice1,OutPrice2,OutPrice3,OutPrice4,PFPrice,StockAmount,Cabinet,IsActive)"
                                           " Values(:Stock_Index,:OutPrice,:OutPrice1,:OutPrice2,:OutPrice3,:OutPrice4,:PFPrice,:StockAmount,:Cabinet,1)")))
                return fail(r, st);
            for (int i = 0; i < c.lines.size(); ++i) {
                const TStockInInfo& l = c.lines.at(i);
                st.bindValue(QStringLiteral(":Stock_Index"), ReceiptLineKey(r.prefix, i + 1));
                st.bindValue(QStringLiteral(":OutPrice"), l.outPrice);
                st.bindValue(QStringLiteral(":OutPrice1"), l.outPrice1);
                st.bindValue(QStringLiteral(":OutPrice2"), l.outPrice2);
                st.bindValue(QStringLiteral(":OutPrice3"), l.outPrice3);
                st.bindValue(QStringLiteral(":OutPrice4"), l.outPrice4);
                st.bindValue(QStringLiteral(":PFPrice"), l.pfPrice);
                st.bindValue(QStringLiteral(":StockAmount"), Money::roundQuantity(l.amount));
                st.bindValue(QStringLiteral(":Cabinet"), l.cabinet);
                if (!st.exec())
                    return fail(r, st);
            }
        }
    }

    // Discount is fixed at 100 and netChange is cash minus total, e.g. a 1200.00 receipt with 1000
    // cash moves the balance by -200.
    if (c.supplier) {
        const double total = ReceiptTotal(c.lines);
        SupplierMovement m;
        m.supplierId = c.supplier->id;
        m.amountTotal = total;
        m.discount = 100;
        m.cash = c.cash;
        m.actionMemo = c.supplier->name;
        m.operId = c.operId;
        m.netChange = c.cash - total;
        if (!RecordSupplierMovement(db, m, &r.error))
            return failed(r, db);
    }

    // The received drugs' rows left at zero go now that the drugs have stock again.
    QList<int> drugs;
    // A drug on several lines appears several times in the list handed to the clean-up.
    for (const TStockInInfo& l : c.lines)
        drugs << l.drugId;
    if (!RemoveExhaustedStorageOf(db, ExhaustedRows::Zero, drugs, &r.error))
        return failed(r, db);

    // A failed commit carries the transaction's pending record, so the screen can later find out
    // whether the receipt was stored; prefix is already set for naming its keys.
    if (!tx.commit()) {
        r.error = tx.lastError();
        r.failure = tx.error();
        r.pending = tx.pending();
        return r;
    }
    // A lost reply whose receipt was found stored still counts as success, flagged so the screen
    // can say so.
    r.foundStored = tx.foundStored();
    r.ok = true;
    return r;
}

// A failed exec gives nullopt, while an operator without places gives an empty list; with
// storeRoomsOnly the join keeps only places whose Cabinet row has isCabinet 1.
std::optional<QStringList> OperatorCabinets(const QSqlDatabase& db, const QString& operId, bool storeRoomsOnly)
{
    QSqlQuery q(db);
    q.prepare(storeRoomsOnly
                  ? QStringLiteral("select O.Cabinet_Name from OperCabinet O ,Cabinet C where Oper_ID=:OperID and C.Name=O.Cabinet_Name and C.isCabinet=1")
                  : QStringLiteral("select Cabinet_Name from OperCabinet where Oper_ID=:OperID"));
    q.bindValue(QStringLiteral(":OperID"), operId);
    if (!q.exec())
        return std::nullopt;
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool InsertDirectCheck(const QSqlDatabase& db)
{
    // An existing empty row would refuse the insert (the name is the key): fill it instead.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("update VersionInfo set Content='1' where Name='DirectCheck'")))
        return false;
    // A nonzero count means the row existed and now holds "1"; otherwise there was no row to
    // update, so one is inserted.
    if (q.numRowsAffected() > 0)
        return true;
    return q.exec(QStringLiteral("insert into VersionInfo (Name,Content) values('DirectCheck','1')"));
}

// Only updates; when the DirectCheck row is missing the update succeeds but stores nothing, and
// InsertDirectCheck is what creates the row.
bool WriteDirectCheck(const QSqlDatabase& db, bool direct)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update VersionInfo set Content=:Content where Name='DirectCheck'"));
    q.bindValue(QStringLiteral(":Content"), direct ? QStringLiteral("1") : QStringLiteral("0"));
    return q.exec();
}

// False only when the query fails; true with an empty optional when the drug has no StockInfo row,
// otherwise the StockPrice of the row with the highest Stock_Index.
bool LastPurchasePrice(const QSqlDatabase& db, int drugId, std::optional<double>* price)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select StockPrice as inprice from StockInfo where Drug_ID=:Drug_ID order by Stock_Index desc")
              + Dialect::of(db).limit(1));
    q.bindValue(QStringLiteral(":Drug_ID"), drugId);
    if (!q.exec())
        return false;
    *price = q.next() ? std::optional<double>(q.value(0).toDouble()) : std::nullopt;
    return true;
}

// Ordering by key and then AutoIndex means that, among several storage rows of the newest line,
// the one with the highest AutoIndex supplies the prices and place.
bool LastStoragePrices(const QSqlDatabase& db, int drugId, std::optional<StoragePrices>* prices)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select Sr.OutPrice,Sr.Cabinet,Sr.outprice1 ,Sr.outprice2 ,Sr.outprice3,Sr.outprice4,Sr.pfPrice"
                             " from StockInfo Sin, storageInfo Sr where SIn.Stock_Index = Sr.Stock_Index and SIn.Drug_ID=:Drug_ID"
                             " order by Sr.Stock_Index desc, Sr.AutoIndex desc")
              + Dialect::of(db).limit(1));
    q.bindValue(QStringLiteral(":Drug_ID"), drugId);
    if (!q.exec())
        return false;
    if (!q.next()) {
        prices->reset();
        return true;
    }
    StoragePrices p;
    p.outPrice = q.value(0).toDouble();
    p.cabinet = q.value(1).toString();
    p.outPrice1 = q.value(2).toDouble();
    p.outPrice2 = q.value(3).toDouble();
    p.outPrice3 = q.value(4).toDouble();
    p.outPrice4 = q.value(5).toDouble();
    p.pfPrice = q.value(6).toDouble();
    *prices = p;
    return true;
}

std::optional<QStringList> ContractsOfMonth(const QSqlDatabase& db, const QDate& day)
{
    // Contract numbers start with the moment they were made, "yyyymmddhhnnss".
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select PactNo,SupplyerID from Pact where PactNo like :p"));
    // The pattern is the day's "yyyyMM" followed by a wildcard; SupplyerID is selected but only
    // PactNo is kept.
    q.bindValue(QStringLiteral(":p"), day.toString(QStringLiteral("yyyyMM")) + QLatin1Char('%'));
    if (!q.exec())
        return std::nullopt;
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The contract number is trimmed before matching; no match resets the optional and still returns
// true, and the supplier's name is trimmed.
bool ContractSupplier(const QSqlDatabase& db, const QString& pactNo, std::optional<SupplierInfoRow>* supplier)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select Sp.Supplyer_Id,SP.Name,SP.Receive,SP.pay from Supplyerinfo Sp,Pact P  where SP.Supplyer_Id=P.SupplyerID and P.PactNo=:PactNo"));
    q.bindValue(QStringLiteral(":PactNo"), pactNo.trimmed());
    if (!q.exec())
        return false;
    if (!q.next()) {
        supplier->reset();
        return true;
    }
    *supplier = SupplierInfoRow{q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toDouble(), q.value(3).toDouble()};
    return true;
}

// The quantity and price come from PactDrug and the descriptive fields from DrugInfo; a contract
// without lines gives an empty list, and a failed query gives nullopt.
std::optional<QList<ContractLine>> ContractLines(const QSqlDatabase& db, const QString& pactNo)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select D.Drug_ID,D.DrugName,D.DrugSpec,D.DrugUnit,D.MedicamentType,D.PassNo,D.Manufacturer,PD.Amount,PD.Price"
                             " from DrugInfo D,PactDrug PD  where PD.Drug_Id=D.Drug_ID and PD.PactNo=:PactNo"));
    q.bindValue(QStringLiteral(":PactNo"), pactNo.trimmed());
    if (!q.exec())
        return std::nullopt;
    QList<ContractLine> out;
    while (q.next()) {
        ContractLine l;
        l.drugId = q.value(0).toInt();
        l.drugName = q.value(1).toString();
        l.drugSpec = q.value(2).toString();
        l.drugUnit = q.value(3).toString();
        l.medicamentType = q.value(4).toString();
        l.passNo = q.value(5).toString();
        l.manufacturer = q.value(6).toString();
        l.amount = q.value(7).toDouble();
        l.price = q.value(8).toDouble();
        out << l;
    }
    return out;
}
