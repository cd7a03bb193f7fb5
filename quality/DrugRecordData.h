#pragma once
// The drug file browser (seven kinds of record kept elsewhere, for one drug name or all drugs)
// and the quality files kept per receipt batch: their lists and writes.
#include "KickBackDrugData.h"
#include "app/DataModule.h"
#include "app/ui/ListColumn.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <vector>

enum class DrugRecordKind { BaseInfo, StockIn, CheckIn, Maintain, Sale, Return, DrugCheck };

// One kind's list: the statement (no ORDER BY: rows come as the database gives them), its
// bound values and its columns with their widths in characters.
struct DrugRecordList {
    QString sql;
    Sql::Binds binds;
    std::vector<ListColumn> columns; // width in characters
};

// The records of one kind for the drugs of that name (empty: every drug).
DrugRecordList DrugRecordQuery(DrugRecordKind kind, const QString& drugName);

// Receipt batches that still lie in a storage place, of drugs approved by a DrugCheck row
// (matched on name, spec and maker) or marked approved; each batch once. A code restricts the
// list to drugs whose pinyin code starts with it.
QualityList QualityBatchesQuery(const Dialect& d, const QString& pyPrefix);
// Every quality file with its drug, its batch (when the receipt line still exists) and its
// creator's name.
QualityList QualityRecordsQuery(const Dialect& d);

struct QualityVerdicts {
    QString qualityCheck, labelInfo, effect, qualityQuery, visitInfo, qualityChanged, partCheckInfo, storageCheckInfo;
};

enum class QualityAddResult { Added, Exists, Failed };

// Creates the file of a batch (recordId = its Stock_Index) unless it has one.
QualityAddResult AddQualityRecord(const QSqlDatabase& db, const QString& recordId, int drugId, const QualityVerdicts& v,
                                  const QString& operId, const QDateTime& made, QString* error = nullptr);
// Changes the eight verdicts of a file only; false when it failed or no file has that key.
bool ModifyQualityRecord(const QSqlDatabase& db, const QString& recordId, const QualityVerdicts& v, QString* error = nullptr);
