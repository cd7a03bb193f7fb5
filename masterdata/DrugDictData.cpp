/*
 * Builds the drug dictionary's list and count statements from the page's search fields, checks and
 * writes drug records, and turns a typed row number into a list row. Search SQL comes from
 * baseWhere, which holds the fixed conditions and the Wubi prefix, and codeTerms, which holds the
 * alternatives a pinyin-field text may match, each term carrying its own bound values.
 * BuildDrugDictQuery joins the code terms with OR. BuildDrugDictCount either subtracts the
 * unlisted drugs from the table size or, on PostgreSQL, adds one count per code term. DrugAdd and
 * DrugModify run CheckDrug before drugBinds, which reads the numbers CheckDrug has already parsed.
 */
#include "DrugDictData.h"
#include "MasterdataUtil.h"

#include "app/PinyinCodes.h"
#include "app/Sql.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace {

QString txt(const QString& s)
{
    // Empty fields are stored as empty texts, never NULL, so that equality tests match them.
    return s.isNull() ? QStringLiteral("") : s;
}


// The conditions every row meets (placeholders suffixed with tag) and, for a code, the
// alternatives of which a row meets one.
QString baseWhere(const Dialect& d, const DrugDictSearch& s, BindList& binds, bool scanByName, const QString& tag = QString())
{
    QString w = QStringLiteral(" where D.IsHerbal=0");
    // For a chain client, only drugs with at least one StorageLowLevel row are listed.
    if (s.chainClient)
        w += QStringLiteral(" and exists (select 1 from StorageLowLevel S where S.Drug_ID=D.Drug_ID)");
    // notSigned lists only unapproved drugs, and otherwise only approved ones; no search lists
    // both.
    w += s.notSigned ? QStringLiteral(" and D.IsChecked=0") : QStringLiteral(" and D.IsChecked=1");
    if (!s.wubi.isEmpty()) {
        const QString wb = QStringLiteral(":wb") + tag;
        // Wrapping the column as (D_Code || '') keeps the code index from serving the term. The
        // tag makes the placeholder distinct when several copies of this clause share one
        // statement, e.g. ":wb0" and ":wb1". Typing "ab" binds "ab%", a prefix match.
        w += QStringLiteral(" and ") + d.ciLike(scanByName ? QStringLiteral("(D.D_Code || '')") : QStringLiteral("D.D_Code"), wb);
        binds.push_back({wb, s.wubi + QLatin1Char('%')});
    }
    return w;
}

// One alternative condition together with the values of its placeholders, so a caller can use a
// term alone or join several.
struct CodeTerm {
    QString condition;
    BindList binds;
};

std::vector<CodeTerm> codeTerms(const Dialect& d, const DrugDictSearch& s, bool scanByName, const QString& tag = QString())
{
    // An empty pinyin text gives no terms, so whereClause adds no OR group.
    if (s.py.isEmpty())
        return {};
    const auto col = [scanByName](const char* c) {
        const QString name = QLatin1String(c);
        return scanByName ? QStringLiteral("(%1 || '')").arg(name) : name;
    };
    const QString pattern = s.py + QLatin1Char('%');
    const auto like = [&](const char* column, const char* name) {
        const QString p = QLatin1String(name) + tag;
        return CodeTerm{d.ciLike(col(column), p), {{p, pattern}}};
    };
    // The order is relied on: BuildDrugDictCount picks terms by position and counts each drug
    // under the first it meets. "123" gives four terms with the number third; "ab" gives three.
    std::vector<CodeTerm> terms{like("D.PY_Code", ":py1"), like("D.Item_Code", ":py2")};
    if (const auto id = DrugNumberTerm(s.py))
        terms.push_back({QStringLiteral("D.Drug_ID = :id") + tag, {{QStringLiteral(":id") + tag, *id}}});
    terms.push_back(like("D.PY_Code_Sec", ":py3"));
    return terms;
}

QString whereClause(const Dialect& d, const DrugDictSearch& s, BindList& binds, bool scanByName = false)
{
    QString w = baseWhere(d, s, binds, scanByName);
    QStringList alternatives;
    for (const CodeTerm& t : codeTerms(d, s, scanByName)) {
        alternatives << t.condition;
        // Bound values are appended in the same order the conditions appear in the text.
        binds.insert(binds.end(), t.binds.begin(), t.binds.end());
    }
    if (!alternatives.isEmpty())
        w += QStringLiteral(" and (") + alternatives.join(QStringLiteral(" or ")) + QLatin1Char(')');
    return w;
}

} // namespace

std::optional<qint64> DrugNumberTerm(const QString& text)
{
    // At most nine digits keeps the value below 10^9, so toLongLong cannot overflow. Leading zeros
    // pass, so "007" gives 7, while a ten-digit text gives no number term.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

DrugDictQuery BuildDrugDictQuery(const Dialect& d, const DrugDictSearch& s, bool scanByName)
{
    DrugDictQuery out;
    out.sql = QStringLiteral("select D.* from DrugInfo D") + whereClause(d, s, out.binds, scanByName);
    // Without a pinyin text there is no default order; with one, the list is ordered by name.
    out.defaultOrder = s.py.isEmpty() ? QString() : QStringLiteral("D.DrugName");
    // The fence is used only on PostgreSQL, without scanByName, and when the longer of the two
    // code texts has two or more characters. One-letter searches keep the plain form.
    if (d.isPostgres() && !scanByName && std::max(s.py.size(), s.wubi.size()) > 1) {
        // Two letters match about one drug in two hundred: the server's cursor still walked the
        // name index to its first screen (22 ms at 200,000 drugs, where sorting the thousand
        // matches takes 3). The fence (offset 0) keeps the order out of the matches' reading.
        out.sql = QStringLiteral("select * from (") + out.sql + QStringLiteral(" offset 0) D");
    }
    return out;
}

DrugDictQuery BuildDrugDictCount(const Dialect& d, const DrugDictSearch& s)
{
    DrugDictQuery out;
    // This shortcut applies only when no filter is set and the database is not PostgreSQL. Its
    // subtraction removes rows that are herbal, unapproved, or where the expression is NULL. With
    // 200,000 drugs, 500 of them unlisted, it returns 199,500, the same rows that baseWhere keeps.
    if (!d.isPostgres() && s.py.isEmpty() && s.wubi.isEmpty() && !s.chainClient && !s.notSigned) {
        // The whole list: every drug less the few it leaves out, which ix_DrugInfo_Unlisted
        // holds under one key (SQLite counts a table at once, but steps through every entry of
        // a range: 9 ms for the listed drugs at 200,000 drugs). The expression is the index's.
        out.sql = QStringLiteral("select (select count(*) from DrugInfo) - (select count(*) from DrugInfo D"
                                 " where ((D.IsHerbal=0 and D.IsChecked=1) is not 1) = 1)");
        return out;
    }
    // Other non-PostgreSQL searches, and PostgreSQL searches without a pinyin text, count with the
    // list's own where clause.
    if (!d.isPostgres() || s.py.isEmpty()) {
        out.sql = QStringLiteral("select count(*) from DrugInfo D") + whereClause(d, s, out.binds);
        return out;
    }
    // PostgreSQL counts from indexes alone (ix_DrugInfo_*_Codes hold every code and the key),
    // one code at a time, each drug under the first code it meets: counting under an OR reads
    // every matching drug's row, thousands of pages for one letter.
    QStringList arms;
    // The terms are built once only to learn how many arms to make. Each arm rebuilds them with
    // its index as tag, so its placeholders ("py11", "wb1") differ from those of other arms.
    const size_t codes = codeTerms(d, s, false).size();
    for (size_t i = 0; i < codes; ++i) {
        const QString tag = QString::number(i);
        const std::vector<CodeTerm> terms = codeTerms(d, s, false, tag);
        QString arm = QStringLiteral("(select count(*) from DrugInfo D") + baseWhere(d, s, out.binds, false, tag) + QStringLiteral(" and ")
                      + terms.at(i).condition;
        out.binds.insert(out.binds.end(), terms.at(i).binds.begin(), terms.at(i).binds.end());
        // Arm i leaves out drugs that match any earlier term, so a drug matching both pinyin and
        // item code is counted once, in arm 0. coalesce makes a NULL comparison false, so "not"
        // keeps such rows. For terms A, B, C the arms are A; B and not A; C and not A and not B.
        for (size_t j = 0; j < i; ++j) {
            arm += QStringLiteral(" and not coalesce(") + terms.at(j).condition + QStringLiteral(", false)");
            // The earlier terms are this arm's tagged copies, so their values are appended under
            // this arm's names.
            out.binds.insert(out.binds.end(), terms.at(j).binds.begin(), terms.at(j).binds.end());
        }
        arms << arm + QLatin1Char(')');
    }
    // The result is a single row: "select (…) + (…) + …".
    out.sql = QStringLiteral("select ") + arms.join(QStringLiteral(" + "));
    return out;
}

// Returns the first problem found, or nothing. Modify skips the code and name checks, but shelf
// life and minimum stock must always parse, because drugBinds dereferences both.
std::optional<FieldProblem> CheckDrug(const DrugFields& f, bool adding)
{
    if (adding) {
        if (f.PY_Code.isEmpty())
            return FieldProblem{QStringLiteral("请填写药品拼音代码！"), QStringLiteral("PY_Code")};
        if (f.DrugName.isEmpty())
            return FieldProblem{QStringLiteral("请填写药品名称！"), QStringLiteral("DrugName")};
    }
    if (!ParseInt(f.ValidTime))
        return FieldProblem{QStringLiteral("有效期输入有误,请输入数字!"), QStringLiteral("ValidTime")};
    if (!ParseInt(f.LowLevel))
        return FieldProblem{QStringLiteral("下限输入有误,请输入数字!"), QStringLiteral("LowLevel")};
    return std::nullopt;
}

namespace {

// Flags are stored inverted for otc and imported, and as the text "有" or "无" for the two
// registration flags. Callers must run CheckDrug first, or the ParseInt dereferences have no
// value.
BindList drugBinds(const QSqlDatabase& db, const DrugFields& f)
{
    // The second name's pinyin is recomputed on every write, so PY_Code_Sec follows SecondName
    // rather than any typed code.
    const QString secPy = GetPyCode(db, f.SecondName);
    const QString have = QStringLiteral("有"), none = QStringLiteral("无");
    return {
        {QStringLiteral(":DrugName"), txt(f.DrugName)},
        {QStringLiteral(":DrugSpec"), txt(f.DrugSpec)},
        {QStringLiteral(":Manufacturer"), txt(f.Manufacturer)},
        {QStringLiteral(":MedicamentType"), txt(f.MedicamentType)},
        {QStringLiteral(":DrugUnit"), txt(f.DrugUnit)},
        {QStringLiteral(":DrugType"), txt(f.DrugType)},
        {QStringLiteral(":DrugType1"), txt(f.DrugType1)},
        {QStringLiteral(":DrugApply"), txt(f.DrugApply)},
        {QStringLiteral(":IsRecipe"), !f.otc},
        {QStringLiteral(":DrugNation"), !f.imported},
        {QStringLiteral(":IsNew"), f.IsNew},
        {QStringLiteral(":IsPoison"), f.IsPoison},
        {QStringLiteral(":PY_code"), txt(f.PY_Code)},
        {QStringLiteral(":d_code"), txt(f.D_Code)},
        {QStringLiteral(":item_code"), txt(f.Item_Code)},
        {QStringLiteral(":LowLevel"), *ParseInt(f.LowLevel)},
        {QStringLiteral(":PassNo"), txt(f.PassNo)},
        {QStringLiteral(":RegisterNo"), txt(f.RegisterNo)},
        {QStringLiteral(":AllowNo"), txt(f.AllowNo)},
        {QStringLiteral(":Bacteria"), txt(f.Bacteria)},
        {QStringLiteral(":ValidTime"), *ParseInt(f.ValidTime)},
        {QStringLiteral(":SecondName"), txt(f.SecondName)},
        {QStringLiteral(":PY_Code_Sec"), txt(secPy)},
        {QStringLiteral(":DrugKind"), txt(f.DrugKind)},
        {QStringLiteral(":HaveRegBand"), f.HaveRegBand ? have : none},
        {QStringLiteral(":IsQualified"), f.IsQualified ? have : none},
        {QStringLiteral(":IsSpecial"), f.IsSpecial},
        {QStringLiteral(":frmMft"), f.frmMft},
    };
}

} // namespace

DataResult DrugAdd(const QSqlDatabase& db, const DrugFields& f, QVariant* newId)
{
    // The problem found is dropped here; only Failed is returned.
    if (CheckDrug(f, true))
        return DataResult::Failed;
    QSqlQuery q(db);
    // Duplicates are matched on four texts. txt turns null into empty, so blank fields equal the
    // stored empty texts.
    if (!Sql::run(q,
             QStringLiteral("select * from  DrugInfo where DrugName=:DrugName and DrugSpec=:DrugSpec and Manufacturer=:M and PassNo=:passno"),
             {{QStringLiteral(":DrugName"), txt(f.DrugName)},
              {QStringLiteral(":DrugSpec"), txt(f.DrugSpec)},
              {QStringLiteral(":M"), txt(f.Manufacturer)},
              {QStringLiteral(":passno"), txt(f.PassNo)}}))
        return DataResult::Failed;
    if (q.next())
        return DataResult::Duplicate;
    // Releases the select's result before the same query object runs the insert.
    q.finish();
    BindList b = drugBinds(db, f);
    // A factory-direct drug is added unapproved; all others are added approved.
    b.push_back({QStringLiteral(":isChecked"), !f.frmMft});
    if (!Sql::run(q,
             QStringLiteral("insert into DrugInfo (DrugName,DrugSpec,Manufacturer,MedicamentType, DrugUnit,DrugType,DrugType1,"
                            "DrugApply,IsRecipe,DrugNation,IsNew, IsPoison,PY_code,d_code,item_code,LowLevel,PassNo,RegisterNo,"
                            "AllowNo,Bacteria,ValidTime, SecondName,PY_Code_Sec,DrugKind,HaveRegBand,IsQualified,IsSpecial,"
                            "isChecked,frmMft) Values(:DrugName,:DrugSpec,:Manufacturer,:MedicamentType,:DrugUnit,:DrugType,"
                            ":DrugType1, :DrugApply,:IsRecipe,:DrugNation,:IsNew,:IsPoison, :PY_code,:d_code,:item_code,"
                            ":LowLevel,:PassNo,:RegisterNo,:AllowNo,:Bacteria,:ValidTime, :SecondName,:PY_Code_Sec,:DrugKind,"
                            ":HaveRegBand,:IsQualified,:IsSpecial,:isChecked,:frmMft)"),
             b))
        return DataResult::Failed;
    // newId is optional; it is written only after a successful insert.
    if (newId)
        *newId = q.lastInsertId();
    return DataResult::Ok;
}

DataResult DrugModify(const QSqlDatabase& db, const QVariant& id, const DrugFields& f)
{
    if (!id.isValid() || CheckDrug(f, false))
        return DataResult::Failed;
    BindList b = drugBinds(db, f);
    b.push_back({QStringLiteral(":theIndex"), id});
    QString sql = QStringLiteral(
        "update DrugInfo Set  DrugName=:DrugName,DrugSpec=:DrugSpec,Manufacturer=:Manufacturer, "
        "MedicamentType=:MedicamentType,DrugUnit=:DrugUnit,DrugType=:DrugType,DrugType1=:DrugType1, DrugApply=:DrugApply,"
        "IsRecipe=:IsRecipe,DrugNation=:DrugNation,IsNew=:IsNew, IsPoison=:IsPoison,PY_code=:PY_code,d_code=:d_code, "
        "item_code=:item_code,LowLevel=:LowLevel, PassNo=:PassNo,RegisterNo=:RegisterNo,AllowNo=:AllowNo, "
        "Bacteria=:Bacteria,ValidTime=:ValidTime,  SecondName=:SecondName,PY_Code_Sec=:PY_Code_Sec,DrugKind=:DrugKind, "
        "HaveRegBand=:HaveRegBand,IsQualified=:IsQualified,IsSpecial=:IsSpecial ,frmMft=:frmMft");
    // With frmMft set, isChecked is not written and the stored approval is left as it is.
    if (!f.frmMft) {
        sql += QStringLiteral(",isChecked=:isChecked");
        b.push_back({QStringLiteral(":isChecked"), true});
    }
    sql += QStringLiteral(" where Drug_ID = :theIndex");
    QSqlQuery q(db);
    if (!Sql::run(q, sql, b))
        return DataResult::Failed;
    // An update that touches no row, such as one with an unknown id, is reported as Failed.
    return q.numRowsAffected() > 0 ? DataResult::Ok : DataResult::Failed;
}

DataResult DrugDelete(const QSqlDatabase& db, const QVariant& id)
{
    if (!id.isValid())
        return DataResult::Failed;
    // Mixture is checked under both Drug_ID and Herbal_ID, so a drug used either as a compound or
    // as a component blocks deletion.
    static const std::vector<Sql::Reference> refs = {
        {QStringLiteral("StockInfo"), QStringLiteral("Drug_ID")},
        {QStringLiteral("SaleTemp"), QStringLiteral("Drug_ID")},
        {QStringLiteral("SaleDetail"), QStringLiteral("Drug_ID")},
        {QStringLiteral("ReturnDrug"), QStringLiteral("Drug_ID")},
        {QStringLiteral("RecipeLogDetail"), QStringLiteral("Drug_ID")},
        {QStringLiteral("DrugCheck"), QStringLiteral("Drug_ID")},
        {QStringLiteral("Mixture"), QStringLiteral("Drug_ID")},
        {QStringLiteral("Mixture"), QStringLiteral("Herbal_ID")},
        {QStringLiteral("DrugPart"), QStringLiteral("Drug_ID")},
        {QStringLiteral("StockPlan"), QStringLiteral("Drug_ID")},
        {QStringLiteral("PactDrug"), QStringLiteral("Drug_ID")},
        {QStringLiteral("InferiorStockInfo"), QStringLiteral("Drug_ID")},
        {QStringLiteral("CabinetChangeInfo"), QStringLiteral("Drug_ID")},
        {QStringLiteral("StorageCheck"), QStringLiteral("Drug_ID")},
        {QStringLiteral("ChangePriceLog"), QStringLiteral("Drug_ID")},
        {QStringLiteral("DestroyInfo"), QStringLiteral("Drug_ID")},
        {QStringLiteral("KickBackDrug"), QStringLiteral("Drug_ID")},
        {QStringLiteral("QualityQry"), QStringLiteral("Drug_ID")},
        {QStringLiteral("QualityRecord"), QStringLiteral("Drug_ID")},
    };
    switch (Sql::DeleteIfUnreferenced(db, QStringLiteral("DrugInfo"), QStringLiteral("Drug_ID"), id, refs)) {
    case Sql::DeleteOutcome::Deleted:
        return DataResult::Ok;
    case Sql::DeleteOutcome::InUse:
        return DataResult::InUse;
    // A missing drug is reported the same way as a failed delete.
    case Sql::DeleteOutcome::NotFound:
    case Sql::DeleteOutcome::Failed:
        break;
    }
    return DataResult::Failed;
}

// Examples: typed 0 gives row 0, typed 2 gives row 1, and typed 5 with three rows gives row 2.
int RowNumberTarget(int typed, int rowCount)
{
    if (rowCount <= 0)
        return -1;
    // Moving by (typed - position) from the current row lands on row typed - 1.
    return std::clamp(typed - 1, 0, rowCount - 1);
}
