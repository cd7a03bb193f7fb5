#pragma once
// Spreads the doses of a herbal compound over its components' stock batches: for each
// component, doses x amount per dose is taken from the batches in the order given (whole
// batches first, until the rest fits into one), and the compound's cost and retail value are
// those of the batches taken. No limits on compounds, components or batches.
#include "sales/SaleData.h"

#include <QString>

#include <optional>
#include <vector>

// A batch of a component with the stock still free for a new line.
struct HerbalBatch {
    int storageIndex = 0; // StorageInfo.AutoIndex
    double stock = 0;
    double inPrice = 0;   // purchase price per unit
    double outPrice = 0;  // retail price per unit
};

// A component with its amount per dose and its batches in taking order.
struct HerbalComponentStock {
    int drugId = 0;
    double amountPerDose = 0;
    std::vector<HerbalBatch> batches;
};

// What is taken from one batch.
struct HerbalTake {
    int storageIndex = 0;
    int drugId = 0;
    double amount = 0;
    double inPrice = 0;
    double outPrice = 0;
};

struct HerbalAllocation {
    enum Status { Allocated, BadDoses, NoComponents, Short };
    Status status = NoComponents;
    std::vector<HerbalTake> takes; // every batch taken from, component by component
    double cost = 0;               // purchase value of all takes
    double price = 0;              // retail value of all takes
    int shortDrugId = 0;           // Short: the first component that lacks stock
    double available = 0;          // Short: what that component has
    bool ok() const { return status == Allocated; }
    // Short: "只有" + available + "数量可用".
    QString shortageText() const;
};

class HerbalAllocator {
public:
    // Doses not above 0 are refused (BadDoses); a compound without components has nothing to
    // sell (NoComponents).
    static HerbalAllocation allocate(const std::vector<HerbalComponentStock>& components, double doses);
};

// ---- On the database -------------------------------------------------------------------------

// The components of a compound in Mixture order, each with its sellable batches (accepted,
// active, with stock, at the operator's places, counters only when asked) by storage row, the
// stock of each less what every till's open lines hold of it. Nothing on failure.
std::optional<std::vector<HerbalComponentStock>> LoadHerbalStock(const QSqlDatabase& db, int compoundId,
                                                                 const SaleStockSearch& places, QString* error = nullptr);

// A new herbal compound line: the compound, the doses and the price per dose typed.
struct NewHerbalLine {
    int compoundId = 0;
    double doses = 0;
    double outPrice = 0;
    QString operId;
    QString salerId;
    bool countersOnly = false; // [Config] Cabinet "1"
};

struct HerbalLineResult {
    AddLineResult status = AddLineResult::Failed;
    HerbalAllocation allocation; // NotEnoughStock: the shortage
    int lineIndex = 0;           // Added: the open line's AutoIndex
};

// Allocates the doses over the batches as they stand now and inserts the compound's open line
// with its allocation rows (SaleTempHerbal), all in one transaction. The line's purchase
// price is the allocation's cost per dose.
HerbalLineResult AddHerbalLineToTemp(const QSqlDatabase& db, const NewHerbalLine& line, QString* error = nullptr);
