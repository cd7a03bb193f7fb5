#pragma once
// Compound drugs: a DrugInfo row with IsHerbal=1 and its components in Mixture (one row per
// component, rewritten as a whole set). The list statements of the compound and split pages
// and the write rules of the compounds; the screens call these and show what they return.
#include "BaseInfoData.h"
#include "DrugDictData.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// The fields of the compound group.
struct CompoundFields {
    QString DrugName, DrugSpec, Manufacturer, DrugUnit, DrugType, MedicamentType, DrugApply;
    QString PY_Code, D_Code, Item_Code;
    bool otc = true; // stored inverted as IsRecipe
};

// One component as the list on the screen holds it.
struct CompoundComponent {
    int drugId = 0;
    QString name;
    double amount = 0; // per dose, in the component's unit
    QString unit;
    QString spec;
};

// The compound list: compounds whose pinyin code (else Wubi code) starts with the text,
// every compound for two empty texts, in name order.
DrugDictQuery CompoundListQuery(const Dialect& d, const QString& py, const QString& wubi);
// The dictionary's drugs for the component and split searches: ordinary drugs (approved or
// not; a chain client's own drugs only) whose pinyin code, barcode or trade-name code starts
// with the text, in name order.
DrugDictQuery DictDrugPickQuery(const Dialect& d, const QString& text, bool chainClient);

// The checks of the component entry: "请输入药品!" (field "name"), "请输入数字!" and
// "数量不能为零!" (field "amount"). The amount parsed on success.
std::optional<FieldProblem> CheckComponent(const QString& name, const QString& amountText, double* amount = nullptr);
// The checks of add and modify: pinyin code ("PY_Code"), then name ("DrugName").
std::optional<FieldProblem> CheckCompound(const CompoundFields& f);

// The compound row and its components in one transaction; *newId is the inserted row's key.
DataResult CompoundAdd(const QSqlDatabase& db, const CompoundFields& f, const std::vector<CompoundComponent>& parts,
                       QVariant* newId = nullptr);
// Rewrites a compound and its whole component set in one transaction (Failed when id is no
// compound).
DataResult CompoundModify(const QSqlDatabase& db, const QVariant& id, const CompoundFields& f,
                          const std::vector<CompoundComponent>& parts);
// Removes a compound with its components, refused (InUse) while open lines, sales, returns or
// prescriptions name it.
DataResult CompoundDelete(const QSqlDatabase& db, const QVariant& id);
// The components of a compound in Mixture order; nothing on failure.
std::optional<std::vector<CompoundComponent>> CompoundComponents(const QSqlDatabase& db, int herbalId, QString* error = nullptr);
