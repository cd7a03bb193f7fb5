#pragma once
// Purchase contracts: a header and one line per drug, made from the purchase plan, listed and
// printed. Nothing here shows a message: the outcome names the text the dialog shows.
#include "app/Report.h"
#include "app/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// One plan line as the contract takes it.
struct PactLine {
    QVariant drugId;  // StockPlan.Drug_ID
    QString drugName; // for messages only
    QVariant amount;  // StockPlan.StockAmount (may be empty)
    double price = 0; // StockPlan.StockPrice
};

struct PactInput {
    QDateTime opened; // when the dialog opened: the number shown
    QString date;     // 录单日期 as typed, "yyyy-mm-dd"
    QString supplier; // exact supplier name
    QString fromMan;
    QString checkMan;
    QString buildMan;
    QString zhaiYao;
    QString shuoMing;
    std::vector<PactLine> lines;
};

enum class PactCheck {
    Ok,
    NoSupplier,      // 供应商不能为空
    NoFromMan,       // 请选择经手人
    NoCheckMan,      // 请选择审核人
    SameMan,         // 经手人和审核人不能为同一人！
    NoDate,          // 录单日期不能为空
    BadDate,         // not a "yyyy-mm-dd" day
    UnknownSupplier, // 错误的供应商，请核实
    DuplicateDrug,   // 数据库连接失败或有重复的药品，请核实！
    IncompleteLine,  // 输入信息不完整，请检查！ (no drug, or no amount above 0)
    Failed,          // the header or a line could not be written: nothing written
};

// The text the dialog shows for an outcome (empty for Ok).
QString PactCheckText(PactCheck c);

// The contract date typed ("yyyy-mm-dd", also without leading zeros); nothing when invalid.
std::optional<QDate> ParsePactDate(const QString& text);

struct PactSaved {
    PactCheck check = PactCheck::Ok;
    QString pactNo; // the number stored (the one shown unless another contract took it)
    QString error;  // the database's text on failure
};

// Checks in the dialog's order, then, in one transaction, claims the number (the second of
// `opened`, or the next free one), writes the header and every line with its plan line's
// drug, amount and price. Any refusal or failure writes nothing.
PactSaved SavePact(const QSqlDatabase& db, const PactInput& in);

// The contract list: contracts dated from..to (both days included), optionally numbers
// starting with a prefix; and the lines of one contract.
struct PactList {
    QString sql; // no ORDER BY
    Sql::Binds binds;
    QString order = QStringLiteral("PactNo");
};
PactList PactListStatement(const QDate& from, const QDate& to, const QString& numberPrefix);
PactList PactLinesStatement(const QString& pactNo);

// The contract print: the store's name and address, clauses "n." + [Pact] LBn (13 when
// [UserLocation] Location is "Brennic", else 4), totals with the amount in capitals ("零元"
// for 0). Nothing when the contract's rows cannot be read.
struct PactPrint {
    Rpt::ReportDef def;
    Rpt::DataSet rows;
};
std::optional<PactPrint> PactReport(const QSqlDatabase& db, const QString& pactNo, QString* error = nullptr);
// The number of clauses of the layout in force.
int PactClauseCount();
