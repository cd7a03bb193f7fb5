/*
 * Holds the database side of the purchase plan: supplier texts of the form "name.tel" cut to byte
 * limits, adding plan lines from the cheapest recent receipt or from typed values, the plan's line
 * statement and totals, deleting and clearing lines, and finding a contract supplier from a plan
 * text. Most functions return an optional that is empty only when a query fails, so callers can
 * tell "not found" or "zero rows" apart from a database error. The leading "all suppliers" text
 * means no condition in every function that takes a supplier.
 */
#include "StockPlanData.h"

#include "app/DataModule.h"
#include "app/Gbk.h"
#include "app/Money.h"

#include <QSqlRecord>

QString FormatSupplierTel(const QString& name, const QString& tel)
{
    // The name is measured in Gbk bytes. A byte with the high bit set opens a two-byte character,
    // and the limit is checked only where a character ends, so no character is split.
    const QByteArray bytes = Gbk::fromUnicode(name);
    qsizetype cut = bytes.size();
    bool open = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (open)
            open = false;                  // closes the two-byte character
        else if (b & 0x80) {
            open = true;                   // opens one
            continue;
        }
        // The first character that ends at or past byte 23 fixes the cut. For 30 ASCII letters the
        // cut is 23 bytes. For 15 two-byte characters the first end past 23 is byte 24, so 12
        // characters are kept.
        if (i + 1 >= 23) {
            cut = i + 1;
            break;
        }
    }
    // The cut is never more than 24 bytes. That happens when a two-byte character spans bytes 23
    // and 24.
    const QByteArray head = bytes.left(qMin<qsizetype>(cut, 24));
    // The telephone keeps whole characters within its 10 bytes.
    const QByteArray telBytes = Gbk::fromUnicode(tel);
    qsizetype telEnd = 0;
    for (qsizetype i = 0; i < telBytes.size();) {
        // For example, an 11-digit number keeps 10 digits. A two-byte character that would end at
        // byte 11 is dropped whole.
        const qsizetype len = (static_cast<unsigned char>(telBytes[i]) & 0x80) ? 2 : 1;
        if (i + len > 10)
            break;
        i += len;
        telEnd = i;
    }
    const QString text = Gbk::toUnicode(head) + QLatin1Char('.') + Gbk::toUnicode(telBytes.left(telEnd));
    // A supplier with no name and no telephone gives an empty text rather than a lone ".".
    return text == QLatin1String(".") ? QString() : text;
}

std::optional<QStringList> PlanSupplierTexts(const QSqlDatabase& db)
{
    const auto rows = Sql::rows(db, QStringLiteral("select Name,Tel from SupplyerInfo order by Supplyer_ID"));
    if (!rows)
        return std::nullopt;
    // The first entry is the "all" text, followed by one text per supplier in Supplyer_ID order.
    // The panel relies on that order when it drops the first entry.
    QStringList out{QString::fromUtf8(PlanAllSuppliers)};
    for (const QSqlRecord& r : *rows)
        out << FormatSupplierTel(r.value(0).toString(), r.value(1).toString());
    return out;
}

// The outer optional is empty when either query fails. The inner one is empty when no drug has
// this Drug_ID. The look-back is months×30 days to the start of that day, and only receipts
// strictly after it count.
std::optional<std::optional<DrugPlanInfo>> CheapestRecentReceipt(const QSqlDatabase& db, int drugId, int months, const QDate& today)
{
    // A receipt whose supplier row is gone counts as one without supplier. Receipts in
    // receiving order, so that the first of equal prices is the same on both engines.
    const auto rows = Sql::rows(db,
                                QStringLiteral("select ST.StockPrice,SP.Name,SP.Tel from StockInfo ST"
                                               " join StorageInfo S on S.Stock_Index=ST.Stock_Index"
                                               " left join SupplyerInfo SP on SP.Supplyer_ID=ST.Supplyer_ID"
                                               " where ST.Drug_ID=:Drug_ID and ST.StockDate>:SDate"
                                               " order by ST.StockDate,ST.Stock_Index,S.AutoIndex"),
                                {{QStringLiteral(":Drug_ID"), drugId},
                                 {QStringLiteral(":SDate"), DbValue::dayStart(today.addDays(-months * 30))}});
    if (!rows)
        return std::nullopt;
    const auto drug = Sql::firstRow(db,
                                    QStringLiteral("select Drug_ID,DrugName,DrugSpec,Manufacturer,DrugUnit,MedicamentType,PassNo"
                                                   " from DrugInfo where Drug_ID=:Drug_ID"),
                                    {{QStringLiteral(":Drug_ID"), drugId}});
    if (!drug)
        return std::nullopt;
    // An empty record means the drug was not found. That is reported as found-nothing, not as a
    // query error.
    if (drug->isEmpty())
        return std::optional<DrugPlanInfo>();
    DrugPlanInfo p;
    p.drugId = drugId;
    p.drugName = drug->value(1).toString();
    p.drugSpec = drug->value(2).toString();
    p.manufacturer = drug->value(3).toString();
    p.drugUnit = drug->value(4).toString();
    p.medicamentType = drug->value(5).toString();
    p.passNo = drug->value(6).toString();
    for (const QSqlRecord& r : *rows) {
        const double price = r.value(0).toDouble();
        // Only a strictly lower price replaces the chosen one, so among equal prices the earliest
        // receipt in the query's order wins. With no receipts at all, fromReceipt stays false and
        // the price and supplier keep the DrugPlanInfo defaults.
        if (!p.fromReceipt || price < p.stockPrice) {
            p.stockPrice = price;
            p.supplyerName = FormatSupplierTel(r.value(1).toString(), r.value(2).toString());
            p.fromReceipt = true;
        }
    }
    return std::optional<DrugPlanInfo>(p);
}

PlanAdd AddDrugToStockPlan(const QSqlDatabase& db, int drugId, int months, const QVariant& stockTotal, const QDateTime& now)
{
    const auto info = CheapestRecentReceipt(db, drugId, months, now.date());
    // An unknown drug is reported as QueryFailed, the same as a database error.
    if (!info || !*info)
        return PlanAdd::QueryFailed;
    const DrugPlanInfo& p = **info;
    const bool ok = Sql::exec(db,
                              QStringLiteral("insert into StockPlan (Drug_ID,DrugName,DrugSpec,DrugUnit,Manufacturer,PassNo,MedicamentType,"
                                             "StockPrice,SupplyerName,Request_Time,StorageAmount) values(:Drug_ID,:DrugName,:DrugSpec,"
                                             ":DrugUnit,:Manufacturer,:PassNo,:MedicamentType,:StockPrice,:SupplyerName,:Request_Time,:StorageAmount)"),
                              {{QStringLiteral(":Drug_ID"), p.drugId},
                               {QStringLiteral(":DrugName"), p.drugName},
                               {QStringLiteral(":DrugSpec"), p.drugSpec},
                               {QStringLiteral(":DrugUnit"), p.drugUnit},
                               {QStringLiteral(":Manufacturer"), p.manufacturer},
                               {QStringLiteral(":PassNo"), p.passNo},
                               {QStringLiteral(":MedicamentType"), p.medicamentType},
                               {QStringLiteral(":StockPrice"), p.stockPrice},
                               {QStringLiteral(":SupplyerName"), p.supplyerName},
                               {QStringLiteral(":Request_Time"), now},
                               {QStringLiteral(":StorageAmount"), stockTotal.isValid() ? stockTotal : QVariant(QMetaType(QMetaType::Double))}});
    return ok ? PlanAdd::Added : PlanAdd::InsertFailed;
}

PlanTyped AddTypedPlanLine(const QSqlDatabase& db, const TypedPlanLine& l, const QDateTime& now)
{
    // Completeness is checked before parsing, so missing text gives Incomplete and unreadable or
    // negative text gives BadNumber. Zero is accepted.
    if (!l.drugId.isValid() || l.amount.trimmed().isEmpty() || l.price.trimmed().isEmpty())
        return PlanTyped::Incomplete;
    const auto amount = ParseNumber(l.amount.trimmed());
    const auto price = ParseNumber(l.price.trimmed());
    if (!amount || !price || *amount < 0 || *price < 0)
        return PlanTyped::BadNumber;
    // The "all" filter stores an empty supplier name. That line then appears under "all" but under
    // no single supplier.
    const QString supplier = l.supplier == QString::fromUtf8(PlanAllSuppliers) ? QStringLiteral("") : l.supplier;
    const bool ok = Sql::exec(db,
                              QStringLiteral("insert into StockPlan (Drug_ID,DrugName,DrugSpec,Manufacturer,DrugUnit,MedicamentType,PassNo,"
                                             "StockAmount,SupplyerName,StockPrice,Request_Time,Plan_time,ValidTime) Values(:Drug_ID,:DrugName,"
                                             ":DrugSpec,:Manufacturer,:DrugUnit,:MedicamentType,:PassNo,:StockAmount,:SupplyerName,:StockPrice,"
                                             ":D,:Plan_time,:ValidTime)"),
                              {{QStringLiteral(":Drug_ID"), l.drugId},
                               {QStringLiteral(":DrugName"), l.drugName.trimmed()},
                               {QStringLiteral(":DrugSpec"), l.drugSpec.trimmed()},
                               {QStringLiteral(":Manufacturer"), l.manufacturer},
                               {QStringLiteral(":DrugUnit"), l.drugUnit},
                               {QStringLiteral(":MedicamentType"), l.medicamentType},
                               {QStringLiteral(":PassNo"), l.passNo},
                               {QStringLiteral(":StockAmount"), *amount},
                               {QStringLiteral(":SupplyerName"), supplier},
                               {QStringLiteral(":StockPrice"), *price},
                               {QStringLiteral(":D"), now},
                               {QStringLiteral(":Plan_time"), DbValue::dayStart(l.planTime)},
                               {QStringLiteral(":ValidTime"), DbValue::dayStart(l.validTime)}});
    return ok ? PlanTyped::Added : PlanTyped::Failed;
}

PlanStatement PlanLinesStatement(const QString& supplier)
{
    PlanStatement s;
    s.sql = QStringLiteral("select * from StockPlan");
    // "all" gives the whole table with no binding. Any other text, including an empty one, matches
    // SupplyerName exactly.
    if (supplier != QString::fromUtf8(PlanAllSuppliers)) {
        s.sql += QStringLiteral(" where SupplyerName=:SPName");
        s.binds.push_back({QStringLiteral(":SPName"), supplier});
    }
    return s;
}

std::optional<PlanTotals> StockPlanTotals(const QSqlDatabase& db, const QString& supplier)
{
    const PlanStatement s = PlanLinesStatement(supplier);
    // The line statement is wrapped as a subquery, so the totals count exactly the lines the plan
    // and the print select. With no lines the null sum reads as 0.
    const auto r = Sql::firstRow(db, QStringLiteral("select count(*),sum(StockPrice*StockAmount) from (%1) P").arg(s.sql), s.binds);
    if (!r || r->isEmpty())
        return std::nullopt;
    return PlanTotals{r->value(0).toInt(), r->value(1).toDouble()};
}

QString PlanSumText(double amount)
{
    // The rounded sum is padded to six characters with two decimals, for example 12.5 becomes "
    // 12.50".
    return QString::asprintf("%6.2f", Money::round(amount));
}

std::optional<int> DeletePlanLine(const QSqlDatabase& db, int autoIndex)
{
    return Sql::execCount(db, QStringLiteral("delete from StockPlan where AutoIndex=:AutoIndex"), {{QStringLiteral(":AutoIndex"), autoIndex}});
}

std::optional<int> ClearStockPlan(const QSqlDatabase& db, const QString& supplier)
{
    if (supplier == QString::fromUtf8(PlanAllSuppliers))
        return Sql::execCount(db, QStringLiteral("delete from StockPlan"));
    return Sql::execCount(db, QStringLiteral("delete from StockPlan where SupplyerName=:SPName"), {{QStringLiteral(":SPName"), supplier}});
}

std::optional<QString> ContractSupplierName(const QSqlDatabase& db, const QString& supplier)
{
    if (supplier == QString::fromUtf8(PlanAllSuppliers) || supplier.isEmpty())
        return QString();
    // Plan texts are "name.tel" with the name possibly cut, so the full name is looked up by the
    // part before the first point. "ABC.123" looks for names starting with "ABC".
    const QString prefix = supplier.section(QLatin1Char('.'), 0, 0);
    if (prefix.isEmpty())
        return QString();
    // The prefix is matched as typed: % and _ in a name are ordinary characters.
    const auto rows = Sql::rows(db, QStringLiteral("select Name from SupplyerInfo where substr(Name,1,:n)=:p"),
                                {{QStringLiteral(":n"), int(prefix.size())}, {QStringLiteral(":p"), prefix}});
    if (!rows)
        return std::nullopt;
    // Zero matches, or more than one, give an empty name rather than a guess. Only a failed query
    // gives no value.
    return rows->size() == 1 ? rows->front().value(0).toString() : QString();
}
