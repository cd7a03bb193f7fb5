#pragma once
// What the sales statistics are asked for: the mode of the list and one filter record, from
// which every statement of SaleStaData.h takes its conditions and values.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

enum class SaleStaMode { ByDrug, BySaler, ByCashier };

struct SaleStaFilter {
    QDate from;
    QDate to;
    // A period bounded by times of day instead (a start inside a day, an end before which it
    // stops): both valid, they replace from..to.
    QDateTime startAt;
    QDateTime endBefore;
    // Every figure from the lines alone, as the sums must give it (their check).
    bool fromLines = false;
    QVariant drugId;     // invalid: every drug
    QString oper;        // the page's operator filter (empty: everyone)
    QString saler;       // the detail page's salesperson filter (empty: everyone)
    QString type;        // DrugInfo.DrugType name (empty: all)
    QString subType;     // DrugInfo.DrugType1 name
    QString kind;        // DrugInfo.DrugKind name
    QVariant customerId; // customer page (invalid: every customer)
    // Right A2: everyone's sales with cost and profit. Without it only the lines of ownOper
    // count, whatever the operator filters hold, and no cost or profit is selected.
    bool allSales = false;
    QString ownOper;
};
