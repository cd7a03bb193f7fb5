#pragma once
// Split-unit settings (DrugPart): at most one per drug, giving the part's name, pack size,
// unit and the number of parts in one whole unit. The write rules of the split page.
#include "BaseInfoData.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <optional>

struct SplitFields {
    QString PartName, PartSpec, DrugUnit;
    QString PartAmount = QStringLiteral("0"); // as typed
};

// The checks of "确定" and "修改": a drug chosen ("search"), the part name ("PartName"), the
// amount a number above 0 ("PartAmount").
std::optional<FieldProblem> CheckSplit(const SplitFields& f, int drugId);
// Duplicate when the drug has a setting already.
DataResult SplitAdd(const QSqlDatabase& db, int drugId, const SplitFields& f);
// Failed when the drug has no setting.
DataResult SplitModify(const QSqlDatabase& db, int drugId, const SplitFields& f);
// Refused (InUse) while opened-pack stock of the drug, open opened-pack lines or opened-pack
// sales depend on the setting.
DataResult SplitDelete(const QSqlDatabase& db, int drugId);
// The drug's setting: an empty record when it has none, nothing on failure.
std::optional<QSqlRecord> SplitOfDrug(const QSqlDatabase& db, int drugId);
// The split list (every setting with its drug).
QString SplitListSql();
