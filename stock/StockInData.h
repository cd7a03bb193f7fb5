#pragma once
// Receiving: the pending receipt line, the look-ups of the receiving screen and the receipt
// commit (lines, storage rows of direct inspection, the supplier's movement and balance, and
// the clean-up of exhausted storage rows) in one transaction.
#include "app/DataModule.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// One pending receipt line, held by the receiving screen until the commit.
struct TStockInInfo {
    QString code;           // the code box as it stood
    QString drugName;
    QString drugSpec;
    QString drugUnit;
    QString medicamentType;
    QString manufacturer;
    QString passNo;
    QDate stockDate;        // receipt date (购进日期)
    int drugId = 0;         // DrugInfo.Drug_ID of the drug taken from the list
    double amount = 0;
    double stockPrice = 0;
    QString productNo;      // batch number
    QString ticketNo;       // invoice number
    QString stockNo;        // receipt note number
    QDate productDate;
    QDate validDate;        // expiry date (有效期至)
    QString quality;
    QString package;
    QString conclusion;
    QString book;           // port inspection report number of an imported drug
    double outPrice = 0;
    double outPrice1 = 0;
    double outPrice2 = 0;
    double outPrice3 = 0;
    double outPrice4 = 0;
    double pfPrice = 0;
    QString cabinet;
};

// The supplier taken from the list (only such a supplier is an account holder).
struct ReceiptSupplier {
    int id = 0;
    QString name;
};

struct ReceiptCommit {
    QList<TStockInInfo> lines;
    bool directCheck = false;
    std::optional<ReceiptSupplier> supplier;
    double cash = 0;
    QString operId;
    QDateTime now;          // the clock, taken once for the keys
};

struct ReceiptResult {
    bool ok = false;
    QString prefix;         // the keys' 14-digit prefix (empty without lines)
    QString error;
    // Not ok: a lost connection (kind Connection: nothing stored, or unknownOutcome: the reply
    // to the commit was lost and what became of it could not be found out), busy or other.
    Sql::Error failure;
    PendingWrite pending;   // not ok with an unknown outcome: how it is looked up later
    bool foundStored = false; // ok: the reply to the commit was lost and it was found stored
};

inline const char* const ReceiptUnknownText = "与数据库的连接已中断,无法确认这次入库(入库编号%1起)是否已经保存。连接恢复后再入库时会先查明,不会重复保存。";
inline const char* const ReceiptStoredText = "入库编号%1起的这次入库已经保存,不再重复保存。";

// A money box's text: cents, at least four wide (Money::fixed).
QString MoneyText(double v);
// A number as plain text: no exponent, no trailing zeros ("15", "2.5", "1.2345").
QString PlainNumberText(double v);
// "合计金额": the sum of amount x purchase price over the lines, rounded to cents.
double ReceiptTotal(const QList<TStockInInfo>& lines);

// Commits a receipt in one writing transaction: one StockInfo row per line (keys from the
// claimed moment, line numbers in list order), with direct inspection one StorageInfo row per
// line, with a supplier one account movement (total, discount 100, cash) and the balance moved
// by cash - total from what the database holds now, then the removal of zero-stock rows.
// A failure rolls everything back.
ReceiptResult CommitReceipt(const QSqlDatabase& db, const ReceiptCommit& c);

// Storage places offered to an operator: the operator's authorised places, only store rooms
// when store rooms and counters are held apart ([Config] Cabinet "1"). Nothing on failure.
std::optional<QStringList> OperatorCabinets(const QSqlDatabase& db, const QString& operId, bool storeRoomsOnly);

// The settings row DirectCheck: "1" inspect on entry, "0" on the inspection screen.
// Stores "1" when the row is missing (or empty).
bool InsertDirectCheck(const QSqlDatabase& db);
bool WriteDirectCheck(const QSqlDatabase& db, bool direct);

// Prefills of a drug taken from the list: the newest receipt line's purchase price and the
// newest storage row's prices and place (newest by key).
struct StoragePrices {
    double outPrice = 0;
    double outPrice1 = 0;
    double outPrice2 = 0;
    double outPrice3 = 0;
    double outPrice4 = 0;
    double pfPrice = 0;
    QString cabinet;
};
// Nothing inside the optional means the drug was never received / has no storage row.
bool LastPurchasePrice(const QSqlDatabase& db, int drugId, std::optional<double>* price);
bool LastStoragePrices(const QSqlDatabase& db, int drugId, std::optional<StoragePrices>* prices);

// Contracts made in the month of `day` (numbers starting with "yyyymm"), in table order.
std::optional<QStringList> ContractsOfMonth(const QSqlDatabase& db, const QDate& day);

struct SupplierInfoRow {
    int id = 0;
    QString name;
    double receive = 0;
    double pay = 0;
};
// The supplier of a contract; an empty optional inside when the contract has none.
bool ContractSupplier(const QSqlDatabase& db, const QString& pactNo, std::optional<SupplierInfoRow>* supplier);

// One contract line with its drug.
struct ContractLine {
    int drugId = 0;
    QString drugName;
    QString drugSpec;
    QString drugUnit;
    QString medicamentType;
    QString passNo;
    QString manufacturer;
    double amount = 0;
    double price = 0;
};
std::optional<QList<ContractLine>> ContractLines(const QSqlDatabase& db, const QString& pactNo);
