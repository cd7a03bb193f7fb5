#pragma once
// Stock-out records: one statement over the stock outs of a period with the batch's and the
// recipient's suppliers, the kind and the operator joined where they exist, so that every
// stock out is listed once; the totals sum exactly those rows.
#include "StockQueryData.h"

// What the boxes say. Empty texts and invalid keys set no condition.
struct StockOutFilter {
    QDateTime from;
    QDateTime to; // inclusive, to the second
    QVariant drugId;     // the taken drug
    QString drugType;    // DrugInfo.DrugType
    QString drugType1;   // DrugInfo.DrugType1
    QVariant kind;       // StockOutType.OutType_ID
    QVariant supplierId; // the batch's supplier
};

// InPrice, StockOutPrice, SName (the batch's supplier), price, OutPrice, ProductNo, Name (the
// recipient), ActionMemo, StockOutDate, StockOutAmount, StockOutType (the kind's name),
// DrugName, DrugSpec, DrugUnit, IsRecipe, PassNo, Manufacturer, OperName.
RecordStatement StockOutStatement(const StockOutFilter& f);

// count, amount (quantity), money (quantity x purchase price), retail (quantity x retail price;
// rows without one add nothing).
std::optional<RecordTotals> StockOutTotals(const QSqlDatabase& db, const StockOutFilter& f, Sql::Error* err = nullptr);
