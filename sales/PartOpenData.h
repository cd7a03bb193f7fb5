#pragma once
// Opened packs: the opening of whole packs of a batch into parts (PartStorageInfo), the list
// of opened-pack stock, and the insert of an opened-pack sale line. Nothing here shows a
// message: callers report what comes back.
#include "sales/SaleData.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <optional>
#include <vector>

// What the opened-pack stock list looks for.
struct PartStockSearch {
    QString text;        // the code field of the sale page; ignored when byCode is false
    QString operId;      // rows at this operator's places, and rows without a place
    bool byCode = false; // the opened-pack sale page filters by code; the opening page lists all
};

// One row of the opened-pack stock list.
struct PartStockRow {
    int AutoIndex = 0;   // PartStorageInfo row
    double StockAmount = 0; // parts in stock
    double InPrice = 0;  // per part
    double OutPrice = 0; // per part
    QString CabinetName;
    int Drug_ID = 0;
    QString DrugName;    // the drug's name
    QString DrugSpec;
    QString SecondName;
    QString DrugKind;
    QString PY_Code;
    QString item_code;
    QString Manufacturer;
    int Part_ID = 0;
    QString PartName;
    QString PartSpec;
    QString DrugUnit;    // the part's unit
    QString ValidTime;
    QString ProductNo;
};

// The list statement with its order, and its bound values.
QString PartStockSql(const Dialect& d, const PartStockSearch& s);
std::vector<std::pair<QString, QVariant>> PartStockBinds(const PartStockSearch& s);
QString PartStockOrder();
PartStockRow PartStockRowFrom(const QSqlRecord& r);
std::optional<std::vector<PartStockRow>> PartStockRows(const QSqlDatabase& db, const PartStockSearch& s, QString* error = nullptr);

// The split setting of a drug as the opening uses it.
struct PartSetting {
    QString PartName, PartSpec, DrugUnit;
    double PartAmount = 0;
};
// Nothing on failure; an empty optional inside when the drug has no setting.
std::optional<std::optional<PartSetting>> DrugPartSetting(const QSqlDatabase& db, int drugId, QString* error = nullptr);

// An opening as the cashier confirmed it.
struct PackOpening {
    SaleStockRow row;      // the stock row taken (its AutoIndex, Stock_Index, Drug_ID)
    double packs = 0;      // whole packs to open
    double partAmount = 0; // parts in one pack
    double partInPrice = 0;  // per part
    double partOutPrice = 0; // per part, as shown
    QString cabinet;       // where the parts lie; empty: no place
};

enum class OpenPacksResult { Opened, BadQuantity, BadPrice, NotEnoughStock, Failed };

// The parts an opening gives: packs x parts in a pack.
double PartsOfPacks(double packs, double partAmount);

// Lowers the storage row by the packs, inserts a new opened-pack row holding the parts and
// records the opening (PackOpenInfo: the storage row's batch and place, now, the packs), in
// one transaction, after testing the packs against the row's stock less every till's open
// whole-pack lines. *newRow is the new PartStorageInfo row.
OpenPacksResult OpenPacks(const QSqlDatabase& db, const PackOpening& o, int* newRow = nullptr, QString* error = nullptr);

// Parts of an opened-pack row still free for a new line: its stock less every till's open
// opened-pack lines of the row. 0 when the row has gone; nothing on failure.
std::optional<double> FreePartStock(const QSqlDatabase& db, int partStorageIndex, QString* error = nullptr);

// A new opened-pack line from the row the cashier took.
struct NewPartLine {
    PartStockRow row;
    double amount = 0;
    double outPrice = 0;
    QString operId;
    QString salerId;
};

// Inserts the line after the stock test, both in one transaction (IsPart=1, no place, the
// row's price as list price).
AddLineResult AddPartLineToTemp(const QSqlDatabase& db, const NewPartLine& line, QString* error = nullptr);
