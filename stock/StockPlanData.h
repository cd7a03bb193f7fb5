#pragma once
// The purchase plan: lines to order kept in StockPlan, added from recent receipts at the
// cheapest price or typed by hand, filtered, totalled and cleared by supplier text.
#include "app/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The plan's word for "every supplier".
inline const char* const PlanAllSuppliers = "全部";

// A supplier's name and telephone as one plan text: the name cut after the first whole
// character that ends at GBK byte 23 or later, a point, at most 10 bytes of telephone (whole
// characters); empty when both are empty.
QString FormatSupplierTel(const QString& name, const QString& tel);

// "全部" followed by the text of every supplier; nothing on failure.
std::optional<QStringList> PlanSupplierTexts(const QSqlDatabase& db);

// A drug's plan line taken from its receipts of the last months*30 days that still have a
// storage row: the lowest purchase price and the supplier text of the first receipt (by
// receiving time) with it. No such receipt: price 0 and no supplier.
struct DrugPlanInfo {
    int drugId = 0;
    QString drugName, drugSpec, drugUnit, manufacturer, passNo, medicamentType;
    double stockPrice = 0;
    QString supplyerName;
    bool fromReceipt = false;
};
// Nothing on failure; an empty optional inside when the drug is unknown.
std::optional<std::optional<DrugPlanInfo>> CheapestRecentReceipt(const QSqlDatabase& db, int drugId, int months, const QDate& today);

enum class PlanAdd { Added, QueryFailed, InsertFailed };
// Adds one line for a drug from the totals list (stockTotal: its total stock there).
PlanAdd AddDrugToStockPlan(const QSqlDatabase& db, int drugId, int months, const QVariant& stockTotal,
                           const QDateTime& now = QDateTime::currentDateTime());

// A line typed by hand: the drug taken from the search list, the amount and price as typed.
struct TypedPlanLine {
    QVariant drugId;
    QString drugName, drugSpec; // from the entry line
    QString manufacturer, drugUnit, medicamentType, passNo;
    QString amount;   // as typed
    QString price;    // as typed
    QString supplier; // the plan's supplier text; "全部" stores an empty text
    QDate planTime;
    QDate validTime;
};
enum class PlanTyped { Added, Incomplete, BadNumber, Failed };
PlanTyped AddTypedPlanLine(const QSqlDatabase& db, const TypedPlanLine& l, const QDateTime& now = QDateTime::currentDateTime());

// The plan as shown: every line, or those of one supplier text.
struct PlanStatement {
    QString sql; // no ORDER BY
    Sql::Binds binds;
    QString order = QStringLiteral("AutoIndex");
};
PlanStatement PlanLinesStatement(const QString& supplier);

struct PlanTotals {
    int rows = 0;
    double amount = 0; // sum of price x amount
};
std::optional<PlanTotals> StockPlanTotals(const QSqlDatabase& db, const QString& supplier);
// "%6.2f" of the expected amount.
QString PlanSumText(double amount);

// Deletes one line, or every line of a supplier text ("全部": the whole plan). Nothing on failure.
std::optional<int> DeletePlanLine(const QSqlDatabase& db, int autoIndex);
std::optional<int> ClearStockPlan(const QSqlDatabase& db, const QString& supplier);

// The supplier name for a contract from the plan's supplier text: the text up to its first
// point as a name prefix; a name only when exactly one supplier's name starts with it.
std::optional<QString> ContractSupplierName(const QSqlDatabase& db, const QString& supplier);
