#pragma once
// The drug dictionary's list statement and write rules.
#include "BaseInfoData.h"
#include "app/DataModule.h"
#include "app/ui/ListColumn.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// What the search fields of the dictionary page hold.
struct DrugDictSearch {
    QString py;           // edtPY: pinyin code, barcode, trade-name code or drug number
    QString wubi;         // edtCode
    bool notSigned = false;
    bool chainClient = false;
};

// The list statement without ORDER BY, its bound values and its default order (the drugs'
// table has the alias D in every form, so sort keys name D's columns).
struct DrugDictQuery {
    QString sql;
    BindList binds;
    QString defaultOrder;
};
// scanByName writes the code terms so that no code index serves them: for a broad search
// in name order, reading the name index and keeping matching rows brings the first screen
// of rows at once, where the code indexes would fetch and sort every match first.
DrugDictQuery BuildDrugDictQuery(const Dialect& dialect, const DrugDictSearch& s, bool scanByName = false);
// The same rows counted.
DrugDictQuery BuildDrugDictCount(const Dialect& dialect, const DrugDictSearch& s);

// The number term of the search: a plain decimal number (digits only) that fits a drug number.
std::optional<qint64> DrugNumberTerm(const QString& text);

struct DrugFields {
    QString DrugName, SecondName, DrugSpec, DrugUnit, DrugType, DrugType1, DrugKind, MedicamentType, Manufacturer;
    QString PassNo, RegisterNo, AllowNo, Bacteria, DrugApply, PY_Code, D_Code, Item_Code;
    QString ValidTime = QStringLiteral("6"), LowLevel = QStringLiteral("0");
    bool otc = true;       // stored inverted as IsRecipe
    bool imported = false; // stored inverted as DrugNation
    bool IsNew = false, IsPoison = false, IsSpecial = false, frmMft = false;
    bool HaveRegBand = true, IsQualified = true; // "有" / "无"
};

// Entry checks: on add the code and the name first, then shelf life and minimum stock. Field
// names: "PY_Code", "DrugName", "ValidTime", "LowLevel".
std::optional<FieldProblem> CheckDrug(const DrugFields& f, bool adding);
// Add refuses a drug with the same name, spec, manufacturer and approval number (Duplicate).
DataResult DrugAdd(const QSqlDatabase& db, const DrugFields& f, QVariant* newId = nullptr);
// Modify approves the drug unless it is sold direct by the factory (then approval stays).
DataResult DrugModify(const QSqlDatabase& db, const QVariant& id, const DrugFields& f);
// Refused (InUse) while stock, sales, approvals, quality records or split and compound
// settings name the drug.
DataResult DrugDelete(const QSqlDatabase& db, const QVariant& id);

// The row (0-based) that a typed row number moves to: below 1 the first, beyond the count the
// last; -1 for an empty list.
int RowNumberTarget(int typed, int rowCount);
