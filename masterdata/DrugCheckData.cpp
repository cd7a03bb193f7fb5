/*
 * Builds the SQL and runs the statements behind first-time drug approval, with no widgets
 * involved. The unapproved-drug search, the approvals list and the dated query each return SQL
 * text, and add their parameters to the caller's Binds, for a list to run. The load functions
 * fetch one row each. ApproveDrug checks both signers first, then changes data inside one
 * Transaction: it flags the drug, then copies the drug's current columns plus the review texts
 * into a new DrugCheck row. DeleteDrugApproval removes an approval by drug and date only.
 */
#include "DrugCheckData.h"

#include "app/Operators.h"

namespace drugcheck {

namespace {

// The approval's own columns with the names of both signers. MName is the quality head
// (Oper_ID), QName the enterprise head (MagegerCheckID); OperName repeats the quality head.
const char* const kApprovalSelect =
    " select D.*,O2.OperName as OperName,O2.OperName as MName,O1.OperName as QName from DrugCheck D"
    " left join OperInfo O2 on O2.Oper_ID=D.Oper_ID left join OperInfo O1 on O1.Oper_ID=D.MagegerCheckID";

} // namespace

QString UnapprovedDrugsSql(const Dialect& d, const QString& text, Sql::Binds* binds)
{
    // The code terms are one alternative: an approved drug or a compound never slips in by a
    // second code.
    QString sql = QStringLiteral(" select *  from DrugInfo where DrugInfo.IsHerbal=0 and ( DrugInfo.IsChecked=0 or"
                                 " DrugInfo.IsChecked is NULL ) and (")
                  + d.ciLike(QStringLiteral("DrugInfo.py_code"), QStringLiteral(":k1"));
    // Every code term is a prefix match. For example, text "ab" binds "ab%", and an empty text
    // binds "%" to :k1 alone.
    const QString pattern = text + QLatin1Char('%');
    binds->emplace_back(QStringLiteral(":k1"), pattern);
    // The second-pinyin and barcode terms, with :k2 and :k3, are added only for a non-empty text,
    // so an empty search tests py_code alone.
    if (!text.isEmpty()) {
        sql += QStringLiteral(" or ") + d.ciLike(QStringLiteral("DrugInfo.py_code_sec"), QStringLiteral(":k2"));
        sql += QStringLiteral(" or ") + d.ciLike(QStringLiteral("DrugInfo.item_code"), QStringLiteral(":k3"));
        binds->emplace_back(QStringLiteral(":k2"), pattern);
        binds->emplace_back(QStringLiteral(":k3"), pattern);
    }
    // Closes the parenthesis opened after "and (", so the code alternatives stay grouped apart
    // from the IsHerbal and IsChecked conditions.
    return sql + QLatin1Char(')');
}

QString DrugApprovalsSql()
{
    // The always-true condition gives a where clause that further " and ..." terms can extend.
    return QString::fromUtf8(kApprovalSelect) + QStringLiteral(" where 1=1");
}

QString DrugApprovalRecordsSql(const QDate& from, const QDate& to, const QString& type, Sql::Binds* binds)
{
    // The period condition adds its :STime and :ETime values to *binds itself. The :DrugType value
    // follows only when a type is given.
    QString sql = QString::fromUtf8(kApprovalSelect) + QStringLiteral(" where ")
                  + Sql::Period::days(from, to).condition(QStringLiteral("D.CheckTime"), QStringLiteral(":STime"),
                                                          QStringLiteral(":ETime"), *binds);
    if (!type.isEmpty()) {
        sql += QStringLiteral(" and D.DrugType=:DrugType");
        binds->emplace_back(QStringLiteral(":DrugType"), type);
    }
    return sql;
}

// max() picks a single licence number when several manufacturer rows share the name, and gives
// NULL when none matches.
std::optional<QSqlRecord> LoadDrugForApproval(const QSqlDatabase& db, int drugId, Sql::Error* err)
{
    // The licence number comes from the manufacturer of the same name, when there is one.
    return Sql::firstRow(db,
                         QStringLiteral("select D.*,(select max(M.MftPassNo) from ManufactureInfo M where"
                                        " M.Manu_Name=D.Manufacturer) as MftPassNo from DrugInfo D where D.Drug_ID=:id"),
                         {{QStringLiteral(":id"), drugId}}, err);
}

std::optional<QSqlRecord> LoadDrugApproval(const QSqlDatabase& db, int drugId, const QDateTime& checkTime, Sql::Error* err)
{
    // The drug and its exact CheckTime together pick the row, so checkTime must equal the stored
    // value, such as one read back from the approvals list.
    return Sql::firstRow(db, QString::fromUtf8(kApprovalSelect) + QStringLiteral(" where D.Drug_ID=:id and D.CheckTime=:t"),
                         {{QStringLiteral(":id"), drugId}, {QStringLiteral(":t"), checkTime}}, err);
}

const QStringList& ReviewColumns()
{
    // Built once, on first call. ApproveDrug joins this same list for both the insert columns and
    // the placeholder names, so their order always lines up.
    static const QStringList cols = {
        QStringLiteral("XingNeng"),     QStringLiteral("CheckType"),        QStringLiteral("StorageRequire"),
        QStringLiteral("Quality"),      QStringLiteral("Package"),          QStringLiteral("BiaoQian"),
        QStringLiteral("ShuoMingShu"),  QStringLiteral("WuJiaPiJian"),      QStringLiteral("ZhiJianZheng"),
        QStringLiteral("RenZhengZhengShu"), QStringLiteral("QualityAsure"), QStringLiteral("JianYanBaoGaoShu"),
        QStringLiteral("QuilityS"),     QStringLiteral("ManagerS"),         QStringLiteral("ImportNo")};
    return cols;
}

ApproveResult ApproveDrug(const QSqlDatabase& db, const DrugApproval& a, Sql::Error* err)
{
    if (a.drugId == 0)
        return ApproveResult::NoDrug;
    if (a.qualityId.isEmpty())
        return ApproveResult::NoQualitySigner;
    if (a.headId.isEmpty())
        return ApproveResult::NoHeadSigner;
    // The two signer ids are compared as strings before any password is checked.
    if (a.qualityId == a.headId)
        return ApproveResult::SameSigner;
    // An empty password never signs, whatever an old row holds.
    bool failed = false;
    // The isEmpty test short-circuits, so an empty password is refused without reading the
    // operators. failed is set only by the check itself.
    if (a.qualityPassword.isEmpty() || !VerifyOperatorPassword(db, a.qualityId, a.qualityPassword, &failed))
        return failed ? ApproveResult::DbFailed : ApproveResult::QualityRefused;
    if (a.headPassword.isEmpty() || !VerifyOperatorPassword(db, a.headId, a.headPassword, &failed))
        return failed ? ApproveResult::DbFailed : ApproveResult::HeadRefused;

    // From here on, every early return happens before tx.commit().
    Transaction tx(db);
    if (!tx.begin())
        return ApproveResult::NotWritten;
    const std::optional<int> flagged =
        Sql::execCount(db, QStringLiteral("update DrugInfo Set IsChecked=1,IsActive=1 where Drug_ID=:id"),
                       {{QStringLiteral(":id"), a.drugId}}, err);
    // Exactly one row must change. A count of 0 means no drug has this id, and the approval row is
    // not written.
    if (!flagged || *flagged != 1)
        return ApproveResult::NotWritten;

    // The drug's own columns are copied as the database holds them now.
    const QStringList review = ReviewColumns();
    QStringList params;
    for (const QString& c : review)
        params << QLatin1Char(':') + c;
    // %1 is the review column names, %2 the dialect's expression for the database's current date
    // (stored as CheckTime), and %3 the matching placeholders. Drug columns map by position, so
    // HaveRegBand fills RegisterNo and IsQualified fills AllowNo.
    const QString sql =
        QStringLiteral("insert into DrugCheck (CheckTime,Oper_ID,MagegerCheckID,Drug_ID,DrugName,DrugSpec,Manufacturer,"
                       "MedicamentType,DrugUnit,DrugType,ValidTime,DrugApply,PassNo,RegisterNo,AllowNo,%1)"
                       " select %2,:Oper_ID,:MagegerCheckID,Drug_ID,DrugName,DrugSpec,Manufacturer,MedicamentType,"
                       "DrugUnit,DrugType,ValidTime,DrugApply,PassNo,HaveRegBand,IsQualified,%3 from DrugInfo"
                       " where Drug_ID=:Drug_ID")
            .arg(review.join(QLatin1Char(',')), Dialect::of(db).today(), params.join(QLatin1Char(',')));
    Sql::Binds binds = a.review;
    // Any review column the caller left unbound gets an empty string, so every placeholder has a
    // value. For example, if a.review holds only :XingNeng, the other 14 get "".
    for (const QString& c : review) {
        const QString p = QLatin1Char(':') + c;
        if (std::none_of(binds.begin(), binds.end(), [&](const auto& b) { return b.first == p; }))
            binds.emplace_back(p, QString());
    }
    binds.emplace_back(QStringLiteral(":Oper_ID"), a.qualityId);
    binds.emplace_back(QStringLiteral(":MagegerCheckID"), a.headId);
    binds.emplace_back(QStringLiteral(":Drug_ID"), a.drugId);
    const std::optional<int> written = Sql::execCount(db, sql, binds, err);
    // The insert must report one row and the commit must succeed. Otherwise the result is
    // NotWritten.
    if (!written || *written != 1 || !tx.commit())
        return ApproveResult::NotWritten;
    return ApproveResult::Approved;
}

std::optional<int> DeleteDrugApproval(const QSqlDatabase& db, int drugId, const QDateTime& checkTime, Sql::Error* err)
{
    // Matches the same key as LoadDrugApproval. A count of 0 means no approval had that drug and
    // time. DrugInfo's flags are not touched.
    return Sql::execCount(db, QStringLiteral("delete from DrugCheck where Drug_ID=:id and CheckTime=:t"),
                          {{QStringLiteral(":id"), drugId}, {QStringLiteral(":t"), checkTime}}, err);
}

} // namespace drugcheck
