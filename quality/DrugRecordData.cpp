/*
 * Builds the SQL text, bound values and list columns for the drug-record browser and the
 * quality-file page, and writes quality files. DrugRecordQuery picks one select per record kind;
 * each ends in "where 1=1" so an optional drug-name filter can be appended with " and ...". The
 * helpers col, setWidths and yesNo shape the columns and show flags as 是/否. The two quality
 * queries take a Dialect for its row limit and case-insensitive match, and show each drug's
 * approval text through subqueries on DrugCheck. AddQualityRecord checks for the key and then
 * inserts. ModifyQualityRecord rewrites the eight verdicts of one file.
 */
#include "DrugRecordData.h"

namespace {

// Field names are read as Latin-1, titles and formats as UTF-8. Every call in this file passes 0
// for chars and sets widths afterwards with setWidths.
ListColumn col(const char* field, const char* title, int chars, const char* format = ColFmt::Text)
{
    return {QString::fromLatin1(field), QString::fromUtf8(title), chars, QString::fromUtf8(format)};
}

// Widths: the given ones in order, then `rest` for every further column.
void setWidths(std::vector<ListColumn>& cols, std::initializer_list<int> widths, int rest)
{
    // The widths list must not be longer than cols. Example: receipts has 22 columns and 10
    // widths, so columns 11 to 22 each get 10.
    size_t i = 0;
    for (int w : widths)
        cols[i++].width = w;
    for (; i < cols.size(); ++i)
        cols[i].width = rest;
}

// Example: "D.IsRecipe" gives "CASE WHEN D.IsRecipe=1 THEN '是' ELSE '否' END as IsRecipe".
// section(-1) drops the table alias, so the result column carries the bare name that col refers
// to. Any value but 1, NULL included, shows 否.
QString yesNo(const char* column)
{
    return QStringLiteral("CASE WHEN %1=1 THEN '是' ELSE '否' END as %2")
        .arg(QString::fromLatin1(column), QString::fromLatin1(column).section(QLatin1Char('.'), -1));
}

// A receipt line without supplier lists with an empty supplier; lines of a deleted drug or
// operator stay listed.
DrugRecordList receipts(bool inspectedOnly)
{
    // Every join is a left join, so each StockInfo row yields exactly one list row whatever is
    // missing around it.
    DrugRecordList l;
    l.sql = QStringLiteral("select ST.StockDate,D.DrugName,D.DrugSpec,D.DrugUnit,D.MedicamentType,D.DrugKind,") + yesNo("D.IsRecipe")
            + QStringLiteral(",D.PassNo,coalesce(SP.Name,'') as Name,D.Manufacturer,D.HaveRegBand,D.IsQualified,ST.ProductNo,ST.StockAmount,"
                             "ST.StockPrice,ST.ValidTime,ST.TicketNo,ST.StockNo,ST.Quality,ST.Package,ST.Conclusion,O.OperName"
                             " from StockInfo ST left join DrugInfo D on D.Drug_ID=ST.Drug_ID"
                             " left join SupplyerInfo SP on SP.Supplyer_ID=ST.Supplyer_ID"
                             " left join OperInfo O on O.Oper_ID=ST.Oper_ID where 1=1");
    // CheckIn lists only receipt lines that carry an inspection conclusion; StockIn lists them
    // all.
    if (inspectedOnly)
        l.sql += QStringLiteral(" and ST.Conclusion is not null");
    l.columns = {col("StockDate", "入库日期", 0, ColFmt::DateTime), col("DrugName", "药品名称", 0), col("DrugSpec", "规格", 0),
                 col("DrugUnit", "单位", 0), col("MedicamentType", "剂型", 0), col("DrugKind", "种类", 0),
                 col("IsRecipe", "是否处方药", 0), col("PassNo", "批准文号", 0), col("Name", "供应商", 0),
                 col("Manufacturer", "生产商", 0), col("HaveRegBand", "是否有注册商标", 0), col("IsQualified", "合格证", 0),
                 col("ProductNo", "批号", 0), col("StockAmount", "数量", 0, ColFmt::Money), col("StockPrice", "价格", 0, ColFmt::Money),
                 col("ValidTime", "有效期", 0), col("TicketNo", "发票号", 0), col("StockNo", "入库单号", 0),
                 col("Quality", "质量情况", 0), col("Package", "包装情况", 0), col("Conclusion", "结论", 0),
                 col("OperName", "操作员", 0)};
    // Only the first ten columns get their own widths, ending with the three 32-wide text columns;
    // the rest get 10.
    setWidths(l.columns, {20, 15, 10, 10, 10, 10, 10, 32, 32, 32}, 10);
    return l;
}

// Approval rows are matched by the drug's name, spec and maker text, not by Drug_ID. The aliases C
// and D must both be in scope wherever this is spliced in.
const QString ApprovalMatch = QStringLiteral("C.DrugName=D.DrugName and C.DrugSpec=D.DrugSpec and C.Manufacturer=D.Manufacturer");

// Whether the drug D has a DrugCheck row. A scalar test rather than EXISTS: PostgreSQL would
// hash the whole approval table for an EXISTS under OR or CASE before the first row comes.
QString hasApproval(const Dialect& d)
{
    // The subquery yields 1 or NULL. The one-row limit keeps a drug with several DrugCheck rows
    // from returning more than one row, which a scalar subquery may not do.
    return QStringLiteral("(select 1 from DrugCheck C where %1%2) is not null").arg(ApprovalMatch, d.limit(1));
}

// The drug's approval text: from its latest DrugCheck row (matched on name, spec and maker)
// when it has one, else "合格". One value per batch however many approval rows there are.
QString approval(const Dialect& d, const char* column)
{
    // The column name is Latin-1 and is used twice: as the selected DrugCheck column and as the
    // output alias.
    const QString c = QString::fromLatin1(column);
    // %2 appears twice and is filled with the same column. Example: approval(d, "Quality") returns
    // the newest DrugCheck.Quality under the name Quality, or '合格' when the drug has no approval
    // row.
    return QStringLiteral("CASE WHEN %1 THEN (select C.%2 from DrugCheck C where %3 order by C.CheckTime desc%4) ELSE '合格' END as %2")
        .arg(hasApproval(d), c, ApprovalMatch, d.limit(1));
}

} // namespace

// Only the DrugCheck query lacks the D alias, so it alone filters on C.DrugName.
DrugRecordList DrugRecordQuery(DrugRecordKind kind, const QString& drugName)
{
    DrugRecordList l;
    QString nameColumn = QStringLiteral("D.DrugName");
    switch (kind) {
    case DrugRecordKind::BaseInfo:
        l.sql = QStringLiteral("select D.DrugName,D.DrugSpec,D.DrugUnit,D.DrugType,D.DrugKind,D.MedicamentType,D.PassNo,D.Manufacturer,"
                               "D.ValidTime,")
                + yesNo("D.IsSpecial") + QLatin1Char(',') + yesNo("D.DrugNation") + QLatin1Char(',') + yesNo("D.IsRecipe")
                + QStringLiteral(",D.RegisterNo,D.AllowNo,D.PY_Code,D.D_Code,D.Item_Code from DrugInfo D where 1=1");
        l.columns = {col("DrugName", "药品名称", 0),     col("DrugSpec", "规格", 0),       col("DrugUnit", "单位", 0),
                     col("DrugType", "类型", 0),         col("DrugKind", "种类", 0),       col("MedicamentType", "剂型", 0),
                     col("PassNo", "批准文号", 0),       col("Manufacturer", "生产厂家", 0), col("ValidTime", "有效期", 0),
                     col("IsSpecial", "特殊药品", 0),    col("DrugNation", "是否国产药", 0), col("IsRecipe", "是否处方药", 0),
                     col("RegisterNo", "注册证号", 0),   col("AllowNo", "许可证号", 0),     col("PY_Code", "拼音编码", 0),
                     col("D_Code", "五笔编码", 0),       col("Item_Code", "条形码编码", 0)};
        setWidths(l.columns, {20, 15, 10, 10, 10, 10, 32, 32, 8, 8, 8}, 10);
        break;
    case DrugRecordKind::DrugCheck:
        nameColumn = QStringLiteral("C.DrugName");
        l.sql = QStringLiteral("select C.CheckTime,O.OperName,C.DrugName,C.DrugSpec,C.DrugUnit,C.DrugType,C.MedicamentType,C.PassNo,"
                               "C.DrugApply,C.XingNeng,C.CheckType,C.StorageRequire,C.Quality,C.Package,C.BiaoQian,C.ShuoMingShu,"
                               "C.WuJiaPiJian,C.ZhiJianZheng,C.RenZhengZhengShu,C.QualityAsure"
                               " from DrugCheck C left join OperInfo O on O.Oper_ID=C.Oper_ID where 1=1");
        l.columns = {col("CheckTime", "审批时间", 0, ColFmt::DateTime), col("OperName", "操作员", 0),   col("DrugName", "药品名称", 0),
                     col("DrugSpec", "规格", 0),         col("DrugUnit", "单位", 0),         col("DrugType", "类型", 0),
                     col("MedicamentType", "剂型", 0),   col("PassNo", "批准文号", 0),       col("DrugApply", "适用症状", 0),
                     col("XingNeng", "药品性能", 0),     col("CheckType", "检验方法", 0),     col("StorageRequire", "存储条件", 0),
                     col("Quality", "质量标准", 0),      col("Package", "产品包装", 0),       col("BiaoQian", "标签", 0),
                     col("ShuoMingShu", "说明书", 0),    col("WuJiaPiJian", "物价批件", 0),   col("ZhiJianZheng", "质检证", 0),
                     col("RenZhengZhengShu", "认证证书", 0), col("QualityAsure", "质量保证协议", 0)};
        setWidths(l.columns, {20, 5, 15, 10, 10, 10, 10, 32}, 10);
        break;
    case DrugRecordKind::StockIn:
    case DrugRecordKind::CheckIn:
        // The receipts list replaces l whole. Its binds start empty, so the name filter below adds
        // the only bind.
        l = receipts(kind == DrugRecordKind::CheckIn);
        break;
    case DrugRecordKind::Maintain:
        l.sql = QStringLiteral("select SC.CheckDate,D.DrugName,D.DrugSpec,D.DrugUnit,D.DrugType,D.Manufacturer,SC.StorageAmount,"
                               "SC.StorageAddress,SC.ValidTime,SC.ProductNo,SC.Package,SC.ActionMemo1,SC.ActionMemo2,O.OperName"
                               " from StorageCheck SC left join DrugInfo D on D.Drug_ID=SC.Drug_ID"
                               " left join OperInfo O on O.Oper_ID=SC.Oper_ID where 1=1");
        l.columns = {col("CheckDate", "检查日期", 0, ColFmt::DateTime), col("DrugName", "药品名称", 0), col("DrugSpec", "规格", 0),
                     col("DrugUnit", "单位", 0),        col("DrugType", "类型", 0),          col("Manufacturer", "生产厂家", 0),
                     col("StorageAmount", "库存", 0, ColFmt::Money),   col("StorageAddress", "存放地点", 0), col("ValidTime", "有效期至", 0),
                     col("ProductNo", "生产批号", 0),   col("Package", "包装情况", 0),        col("ActionMemo1", "处理意见", 0),
                     col("ActionMemo2", "备注", 0),     col("OperName", "操作员", 0)};
        setWidths(l.columns, {20, 20, 10, 10, 10, 32}, 10);
        break;
    case DrugRecordKind::Sale:
        l.sql = QStringLiteral("select S.SaleTime,D.DrugName,D.DrugSpec,D.DrugUnit,D.DrugType,D.Manufacturer,D.PassNo,S.ProductNo,"
                               "S.OutPrice,S.SaleAmount,S.OutPrice*S.SaleAmount as LineSum,O.OperName"
                               " from SaleDetail S left join DrugInfo D on D.Drug_ID=S.Drug_ID"
                               " left join OperInfo O on O.Oper_ID=S.Oper_ID where 1=1");
        l.columns = {col("SaleTime", "销售日期", 0, ColFmt::Date), col("DrugName", "药品名称", 0), col("DrugSpec", "规格", 0),
                     col("DrugUnit", "单位", 0),      col("DrugType", "类型", 0),      col("Manufacturer", "生产企业", 0),
                     col("PassNo", "批准文号", 0),    col("ProductNo", "生产批号", 0), col("OutPrice", "零售价", 0, ColFmt::Money),
                     col("SaleAmount", "数量", 0, ColFmt::Money),    col("LineSum", "单笔金额", 0, ColFmt::Money), col("OperName", "销售员", 0)};
        setWidths(l.columns, {10, 20, 10, 10, 10, 32, 32}, 10);
        break;
    case DrugRecordKind::Return:
        l.sql = QStringLiteral("select R.ReturnTime,D.DrugName,D.DrugSpec,D.DrugUnit,D.DrugType,D.DrugKind,D.MedicamentType,R.Amount,"
                               "R.ReturnPrice,R.inPrice,R.Discount,R.Amount*R.ReturnPrice*R.Discount/100 as ReturnSum,R.Conclusion"
                               " from ReturnDrug R left join DrugInfo D on D.Drug_ID=R.Drug_ID where 1=1");
        l.columns = {col("ReturnTime", "退货时间", 0, ColFmt::DateTime), col("DrugName", "药品名称", 0), col("DrugSpec", "规格", 0),
                     col("DrugUnit", "单位", 0),        col("DrugType", "类型", 0),        col("DrugKind", "种类", 0),
                     col("MedicamentType", "剂型", 0),  col("Amount", "退货数量", 0, ColFmt::Money), col("ReturnPrice", "退货价格", 0, ColFmt::Money),
                     col("inPrice", "入库价格", 0, ColFmt::Money), col("Discount", "折扣", 0, ColFmt::Money),        col("ReturnSum", "退货金额", 0, ColFmt::Money),
                     col("Conclusion", "处理结果", 0)};
        setWidths(l.columns, {10, 20}, 10);
        break;
    }
    // An empty name lists every row. Otherwise the name is bound, not spliced, and must match
    // exactly. Example: a given name adds " and D.DrugName=:DrugName" with that value bound.
    if (!drugName.isEmpty()) {
        l.sql += QStringLiteral(" and ") + nameColumn + QStringLiteral("=:DrugName");
        l.binds.push_back({QStringLiteral(":DrugName"), drugName});
    }
    return l;
}

// Lists receipt batches that still have a StorageInfo row with the same Stock_Index and whose drug
// is either flagged IsChecked=1 or has an approval row. The inner join drops lines of a deleted
// drug. The batch's own expiry is renamed ValidTo so it does not clash with D.ValidTime.
QualityList QualityBatchesQuery(const Dialect& d, const QString& pyPrefix)
{
    QualityList l;
    l.sql = QStringLiteral("select ST.StockDate,ST.Drug_ID,D.PY_Code,D.DrugName,D.SecondName,D.DrugSpec,D.MedicamentType,D.ValidTime,"
                           "D.PassNo,D.Manufacturer,")
            + approval(d, "Quality") + QLatin1Char(',') + approval(d, "BiaoQian") + QLatin1Char(',') + approval(d, "StorageRequire")
            + QStringLiteral(",ST.StockAmount,ST.StockPrice,ST.ProductNo,ST.ValidTime as ValidTo,ST.Stock_Index"
                             " from StockInfo ST join DrugInfo D on D.Drug_ID=ST.Drug_ID"
                             " where exists(select 1 from StorageInfo S where S.Stock_Index=ST.Stock_Index)"
                             " and (D.IsChecked=1 or ")
            + hasApproval(d) + QLatin1Char(')');
    // The prefix is matched from the start of PY_Code through the dialect's case-insensitive
    // match, with '%' appended to the bound value. An empty prefix leaves the filter out.
    if (!pyPrefix.isEmpty()) {
        l.sql += QStringLiteral(" and ") + d.ciLike(QStringLiteral("D.PY_Code"), QStringLiteral(":py"));
        l.binds.push_back({QStringLiteral(":py"), pyPrefix + QLatin1Char('%')});
    }
    return l;
}

// Each quality file is joined to its batch through StockInfo.Stock_Index = RecordID, so a file's
// RecordID is the Stock_Index of its batch. Left joins keep a file listed even when its drug,
// batch or operator row is missing. There is no filter, and l.order sorts by RecordID.
QualityList QualityRecordsQuery(const Dialect& d)
{
    QualityList l;
    l.sql = QStringLiteral("select Q.RecordID,Q.Drug_ID,D.PY_Code,D.DrugName,D.SecondName,D.DrugSpec,D.MedicamentType,D.ValidTime,"
                           "D.PassNo,D.Manufacturer,")
            + approval(d, "Quality") + QLatin1Char(',') + approval(d, "BiaoQian") + QLatin1Char(',') + approval(d, "StorageRequire")
            + QStringLiteral(",ST.StockDate,ST.StockAmount,ST.StockPrice,ST.ProductNo,ST.ValidTime as ValidTo,Q.QualityCheck,Q.LabelInfo,"
                             "Q.effect,Q.QualityQuery,Q.VisitInfo,Q.QualityChanged,Q.PartCheckInfo,Q.StorageCheckInfo,Q.MakeDate,"
                             "O.OperName"
                             " from QualityRecord Q left join DrugInfo D on D.Drug_ID=Q.Drug_ID"
                             " left join StockInfo ST on ST.Stock_Index=Q.RecordID"
                             " left join OperInfo O on O.Oper_ID=Q.Oper_ID");
    l.order = QStringLiteral("RecordID");
    return l;
}

namespace {

// Insert and update share these eight placeholders, so both write the same verdict columns from
// the same fields.
Sql::Binds verdictBinds(const QualityVerdicts& v)
{
    return {{QStringLiteral(":QualityCheck"), v.qualityCheck},     {QStringLiteral(":LabelInfo"), v.labelInfo},
            {QStringLiteral(":effect"), v.effect},                 {QStringLiteral(":QualityQuery"), v.qualityQuery},
            {QStringLiteral(":VisitInfo"), v.visitInfo},           {QStringLiteral(":QualityChanged"), v.qualityChanged},
            {QStringLiteral(":PartCheckInfo"), v.partCheckInfo},   {QStringLiteral(":StorageCheckInfo"), v.storageCheckInfo}};
}

} // namespace

// Returns Failed, Exists or Added. error is written only on Failed and may be null.
QualityAddResult AddQualityRecord(const QSqlDatabase& db, const QString& recordId, int drugId, const QualityVerdicts& v,
                                  const QString& operId, const QDateTime& made, QString* error)
{
    Sql::Error err;
    const auto exists = Sql::hasRow(db, QStringLiteral("select RecordID from QualityRecord where RecordID=:RecordID"),
                                    {{QStringLiteral(":RecordID"), recordId}}, &err);
    // An empty result means the lookup itself failed, as opposed to finding no row.
    if (!exists) {
        if (error)
            *error = err.text;
        return QualityAddResult::Failed;
    }
    // An existing file is left untouched; its verdicts change only through ModifyQualityRecord.
    if (*exists)
        return QualityAddResult::Exists;
    Sql::Binds binds = verdictBinds(v);
    binds.push_back({QStringLiteral(":RecordID"), recordId});
    binds.push_back({QStringLiteral(":Drug_ID"), drugId});
    // The making time is bound as :D and stored in MakeDate.
    binds.push_back({QStringLiteral(":D"), made});
    binds.push_back({QStringLiteral(":Oper_ID"), operId});
    if (Sql::exec(db,
                  QStringLiteral("insert into QualityRecord (RecordID,Drug_ID,QualityCheck,LabelInfo,effect,QualityQuery,VisitInfo,"
                                 "QualityChanged,PartCheckInfo,StorageCheckInfo,MakeDate,Oper_ID) Values(:RecordID,:Drug_ID,:QualityCheck,"
                                 ":LabelInfo,:effect,:QualityQuery,:VisitInfo,:QualityChanged,:PartCheckInfo,:StorageCheckInfo,:D,:Oper_ID)"),
                  binds, &err))
        return QualityAddResult::Added;
    // Another workstation made the file in between: the key refuses the second one.
    if (err.isUnique())
        return QualityAddResult::Exists;
    // Any insert failure other than a unique-key clash is reported as Failed together with the
    // database's message.
    if (error)
        *error = err.text;
    return QualityAddResult::Failed;
}

// Only the eight verdicts change. The drug, making date and operator written by AddQualityRecord
// stay as they are.
bool ModifyQualityRecord(const QSqlDatabase& db, const QString& recordId, const QualityVerdicts& v, QString* error)
{
    Sql::Binds binds = verdictBinds(v);
    binds.push_back({QStringLiteral(":RecordID"), recordId});
    Sql::Error err;
    const auto n = Sql::execCount(db,
                                  QStringLiteral("update QualityRecord set QualityCheck=:QualityCheck,LabelInfo=:LabelInfo,effect=:effect,"
                                                 "QualityQuery=:QualityQuery,VisitInfo=:VisitInfo,QualityChanged=:QualityChanged,"
                                                 "PartCheckInfo=:PartCheckInfo,StorageCheckInfo=:StorageCheckInfo where RecordID=:RecordID"),
                                  binds, &err);
    // The error text is cleared whenever the statement ran, even if it matched no row. A RecordID
    // with no file therefore returns false with an empty error.
    if (error)
        *error = n ? QString() : err.text;
    // Success means exactly one row changed. Zero rows, or a failed statement, gives false.
    return n && *n == 1;
}
