#pragma once
// The values the sale screen, its pages, the settlement and the receipts pass between them.
#include <QDateTime>
#include <QString>

// What a list's "付数" shows for a stored sale line (alias s) of a drug (alias d): a herbal
// compound's line holds its doses as the quantity, one per dose; any other line its SaleOnce.
// The open lines show the same (SaleLineDoses).
inline QString SaleDosesSql(const QString& s, const QString& d)
{
    return QStringLiteral("case when %2.IsHerbal=1 then %1.SaleAmount*%1.SaleOnce else %1.SaleOnce end").arg(s, d);
}

// One entry of the salesperson lists: the rows of OperInfo in table order.
struct TSalerInfo {
    QString OperName;
    QString Oper_ID;
};

// One entry of the customer lists: entry 0 is the walk-in customer ("普通客户", ID 0).
struct TCustomerInfo {
    QString Name;
    int Customer_ID = 0;
};

// The customer of the sale, as read from its Customer row when chosen.
struct SaleCustomer {
    int index = 0;          // position in the customer lists (0 = walk-in)
    int Customer_ID = 0;    // 0 = walk-in
    QString Name;           // "普通客户" for the walk-in entry
    QString d_code;         // member card number
    int Type = 0;           // 1 member, 2 wholesale customer, other: ordinary
    int MemberLevel = 0;    // 0 retail price; 1..4 OutPrice1..OutPrice4; 5 PFPrice
    bool showMemberPrice = false; // members and wholesale customers see the member price
    double Discount = 100;  // percentage, 100 = none
    bool isWalkIn() const { return Customer_ID == 0 && index == 0; }
    // Label of the member price field: "会员价", "批发价", or empty when it is hidden.
    QString priceLabel() const;
};

// The print boxes of the sale pages (they always show the same state), from [Config] Print.
struct PrintBoxState {
    bool printVisible = true;
    QString printCaption = QStringLiteral("小票打印");
    bool printChecked = false;
    bool doubleVisible = true;
    QString doubleCaption = QStringLiteral("双联打印");
    bool doubleChecked = false;
};

// One open sale line of the current operator (SaleTemp with its drug, part and salesperson).
struct SaleLine {
    int AutoIndex = 0;
    bool IsPart = false;
    int Drug_ID = 0;
    int Part_ID = 0;          // opened-pack lines only; 0 otherwise
    QString DrugName;         // the part's name on opened-pack lines
    QString DrugSpec;
    QString SecondName;
    QString DrugKind;
    bool IsRecipe = false;
    bool IsHerbal = false;
    QString DrugUnit;
    bool IsSpecial = false;
    int Storage_Index = 0;    // StorageInfo / PartStorageInfo row, or the compound's Drug_ID
    double SaleAmount = 0;
    int SaleOnce = 1;
    double InPrice = 0;
    double OutPrice = 0;      // price charged per unit
    QDateTime SaleTime;
    QString ProductNo;
    QString Manufacturer;
    QString Sale_ID;          // salesperson's Oper_ID
    double SaleSum = 0;       // SaleAmount * SaleOnce * OutPrice
    QString SaleMan;          // salesperson's name; empty when the operator row has gone
    QString Cabinet;
    double OutPrice1 = 0;     // list retail price
    QString PassNo;           // delivery-note variant only
    QString ValidTime;        // delivery-note variant only (whole-pack lines)
};

