#pragma once
// Receipt records: receipt notes (one row per receipt), receipt lines with filters, and the
// supplier account over a period. Each list is one statement with every value bound, and its
// totals are summed by SQL over exactly the rows that statement lists.
#include "app/Sql.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

// Conditions with their bound values, each appended with " and ".
struct SqlWhere {
    QString sql;
    Sql::Binds binds;

    void add(const QString& cond, const QString& param, const QVariant& value)
    {
        sql += QStringLiteral(" and ") + cond;
        binds.emplace_back(param, value);
    }
    // The period over column, bound as :stime and :etime.
    void addPeriod(const QString& column, const Sql::Period& p)
    {
        sql += QStringLiteral(" and ") + p.condition(column, QStringLiteral(":stime"), QStringLiteral(":etime"), binds);
    }
    // column=param for a non-empty text.
    void addText(const QString& column, const QString& param, const QString& value)
    {
        if (!value.isEmpty())
            add(column + QStringLiteral("=") + param, param, value);
    }
};

// Whether a key was taken (valid and not NULL).
inline bool HasKey(const QVariant& v)
{
    return v.isValid() && !v.isNull();
}

// A statement for a list: no ORDER BY (the list adds order or the clicked title's).
struct RecordStatement {
    QString sql;
    Sql::Binds binds;
    QString order;
};

// What the receipt pages' boxes say. Empty texts and invalid keys set no condition.
struct ReceiptFilter {
    QDateTime from;             // inclusive
    QDateTime to;               // inclusive, to the second (Sql::Period::throughSecond)
    bool inspectedOnly = false; // "入库验收纪录": lines awaiting inspection left out
    QVariant supplierId;        // the supplier picked into the page's box
    QVariant drugId;            // the taken drug
    QString drugType;           // DrugInfo.DrugType
    QString drugType1;          // DrugInfo.DrugType1
    QString drugKind;           // DrugInfo.DrugKind
    enum class Nation { All, Domestic, Imported };
    Nation nation = Nation::All;
    bool specialOnly = false;   // "特殊,贵细药品"
    QString ticketNo;           // invoice number prefix
    QString stockNo;            // receipt note number prefix
};

// One row per receipt (date-time, operator, supplier): StockDate, OperName, Supplyer_ID (0 for
// none), Name (empty for none), Amount, CashAmount. Lines of the built-in account or of a deleted
// operator or supplier are kept (empty names).
RecordStatement ReceiptNotesStatement(const ReceiptFilter& f);
// One row per receipt line: the line's and the drug's columns, OutPrice (one retail price of its
// storage rows, NULL without one), Name (supplier), OperName, OperName1 (the second
// inspector), SumAmount, SumOutAmount, CPrice, CSum.
RecordStatement ReceiptLinesStatement(const QSqlDatabase& db, const ReceiptFilter& f);

struct RecordTotals {
    int count = 0;
    double amount = 0; // quantity
    double money = 0;  // quantity x purchase price
    double retail = 0; // quantity x retail price (receipt lines only)
};
// The number of receipt notes and their sums.
std::optional<RecordTotals> ReceiptNoteTotals(const QSqlDatabase& db, const ReceiptFilter& f, Sql::Error* err = nullptr);
// The number of receipt lines and their sums (each line once).
std::optional<RecordTotals> ReceiptLineTotals(const QSqlDatabase& db, const ReceiptFilter& f, Sql::Error* err = nullptr);

// The supplier account page.
struct AccountFilter {
    QDateTime from;
    QDateTime to; // inclusive, to the second
    QVariant supplierId; // invalid: every supplier
    bool detail = false; // "列出明细": one row per movement
};

// What a movement makes the store owe its supplier: a receipt's value less the cash paid, a
// return or stock out (negative value) less what the supplier takes back in goods, plus the
// cash refunded. The same rule sets the balances.
QString PayableExpression(const QString& alias);

// Statistics: Supplyer_ID, Name, Total, Ca, Pa per supplier. Detail: Name, the movement's
// columns, TPay, OperName, in time order.
RecordStatement SupplierAccountStatement(const AccountFilter& f);

struct AccountFigures {
    double receive = 0;      // 应收 over the period
    double pay = 0;          // 应付 over the period
    double totalReceive = 0; // 总应收: the balances now
    double totalPay = 0;     // 总应付
};
std::optional<AccountFigures> SupplierAccountFigures(const QSqlDatabase& db, const AccountFilter& f, Sql::Error* err = nullptr);
