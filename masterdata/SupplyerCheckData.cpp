/*
 * Reads and writes first-time supplier approvals in SupplyerCheck through the Sql helpers. Each
 * function takes the database and reports problems through an optional Sql::Error. The loaders and
 * the existence check key on Supplyer_ID. ApprovalsSql gives a joined listing statement, which
 * ApprovalRecordsSql narrows by appending conditions and filling the caller's binds. SaveApproval
 * checks the supplier and the three signers before it builds one insert whose text columns come
 * from TextColumns. DeleteApproval removes by supplier and returns the row count.
 */
#include "SupplyerCheckData.h"

namespace suppliercheck {

std::optional<QSqlRecord> LoadSupplierForApproval(const QSqlDatabase& db, int supplierId, Sql::Error* err)
{
    return Sql::firstRow(db, QStringLiteral(" select *  from SupplyerInfo where Supplyer_ID =:Supplyer_ID "),
                         {{QStringLiteral(":Supplyer_ID"), supplierId}}, err);
}

std::optional<QSqlRecord> LoadApproval(const QSqlDatabase& db, int supplierId, Sql::Error* err)
{
    return Sql::firstRow(db, QStringLiteral(" select * from SupplyerCheck where Supplyer_ID =:Supplyer_ID "),
                         {{QStringLiteral(":Supplyer_ID"), supplierId}}, err);
}

std::optional<bool> ApprovalExists(const QSqlDatabase& db, int supplierId, Sql::Error* err)
{
    // Only the key column is selected, which is enough for hasRow to answer. An empty optional
    // (failed query) is distinct from false (no approval).
    return Sql::hasRow(db, QStringLiteral(" select Supplyer_ID from SupplyerCheck where Supplyer_ID =:Supplyer_ID "),
                       {{QStringLiteral(":Supplyer_ID"), supplierId}}, err);
}

QString ApprovalsSql()
{
    // Left joins keep approvals whose supplier or operators are missing, with null names; the
    // tests expect a null CheckMan3 for a signer not on file. The trailing "where 1=1" lets every
    // caller append each condition with a leading " and ".
    return QStringLiteral(
        "select SP.SL_No,SP.L_No,SP.C_ManID,SP.FR_Book,SP.Mg,SP.Zip_Code,SP.L_Manager,SP.SL_SaleMode,SP.SL_ValidTime,"
        "SP.SL_Department,SP.L_Busiscope,SP.L_BusiAdd,S.*,O.OperName,O1.OperName as CheckMan1,O2.OperName as CheckMan2,"
        "O3.OperName as CheckMan3 from SupplyerCheck S left join SupplyerInfo SP on SP.Supplyer_ID=S.Supplyer_ID"
        " left join OperInfo O on O.Oper_ID=S.Oper_ID left join OperInfo O1 on O1.Oper_ID=S.Check1_ID"
        " left join OperInfo O2 on O2.Oper_ID=S.Check2_ID left join OperInfo O3 on O3.Oper_ID=S.Check3_ID where 1=1");
}

QString ApprovalRecordsSql(const QDate& from, const QDate& to, const QString& name, Sql::Binds* binds)
{
    // The period condition on S.CheckDate adds its :BT and :ET values to *binds, so binds must
    // point to a list; it is dereferenced without a check.
    QString sql = ApprovalsSql() + QStringLiteral(" and ")
                  + Sql::Period::days(from, to).condition(QStringLiteral("S.CheckDate"), QStringLiteral(":BT"), QStringLiteral(":ET"), *binds);
    // An empty name adds no filter, so every approval in the period is listed.
    if (!name.isEmpty()) {
        sql += QStringLiteral(" and S.SupplyerName=:SN");
        binds->emplace_back(QStringLiteral(":SN"), name);
    }
    return sql;
}

const QStringList& TextColumns()
{
    // The order matters: SaveApproval builds both the column list and the :placeholders from this
    // one list, so the i-th column always meets the i-th value. The static list is built on the
    // first call and returned by reference.
    static const QStringList cols = {
        QStringLiteral("SupplyerName"), QStringLiteral("Address"),       QStringLiteral("Manager"),
        QStringLiteral("BusinessMan"),  QStringLiteral("Tel"),           QStringLiteral("EnterpriseType"),
        QStringLiteral("RegisterMoney"), QStringLiteral("EnterpriseKind"), QStringLiteral("YYZZNo"),
        QStringLiteral("YYZZValidTime"), QStringLiteral("XKZNo"),        QStringLiteral("XKZValidTime"),
        QStringLiteral("BusinessRange"), QStringLiteral("QulitySystem"), QStringLiteral("Service"),
        QStringLiteral("Aplly"),        QStringLiteral("DepartMemo"),    QStringLiteral("ManagerMemo"),
        QStringLiteral("GeneralMMemo"), QStringLiteral("GMPbook"),       QStringLiteral("GMPvtime"),
        QStringLiteral("GSPbook"),      QStringLiteral("GSPvtime")};
    return cols;
}

SaveResult SaveApproval(const QSqlDatabase& db, const SupplierApproval& a, Sql::Error* err)
{
    // The checks run in this order, and the first failure decides the result. For example,
    // supplier 0 with duplicate signers gives NoSupplier, not SameSigner.
    if (a.supplierId == 0)
        return SaveResult::NoSupplier;
    if (a.check1.isEmpty() || a.check2.isEmpty() || a.check3.isEmpty())
        return SaveResult::Unsigned;
    // Empty IDs are already ruled out here, so any equal pair means one person signing twice.
    if (a.check1 == a.check2 || a.check1 == a.check3 || a.check2 == a.check3)
        return SaveResult::SameSigner;
    const QStringList cols = TextColumns();
    QStringList params;
    for (const QString& c : cols)
        params << QLatin1Char(':') + c;
    // CheckDate takes the dialect's today() expression as SQL text, so the date comes from the
    // database clock. Memo is always written empty. The expansion gives, for example,
    // "...Check3_ID,SupplyerName,Address,..." against "...:Check3_ID,:SupplyerName,:Address,...".
    const QString sql = QStringLiteral("insert into SupplyerCheck (CheckDate,Supplyer_ID,Memo,Oper_ID,Check1_ID,Check2_ID,Check3_ID,%1)"
                                       " Values(%2,:Supplyer_ID,'',:Oper_ID,:Check1_ID,:Check2_ID,:Check3_ID,%3)")
                            .arg(cols.join(QLatin1Char(',')), Dialect::of(db).today(), params.join(QLatin1Char(',')));
    Sql::Binds binds;
    for (const QString& p : params) {
        // Fields are matched by the exact placeholder, colon included. A text the caller did not
        // supply is bound as a null QVariant; for example, no ":Address" entry writes NULL.
        // Entries whose names are not in TextColumns are ignored.
        const auto it = std::find_if(a.fields.begin(), a.fields.end(), [&](const auto& b) { return b.first == p; });
        binds.emplace_back(p, it == a.fields.end() ? QVariant() : it->second);
    }
    binds.emplace_back(QStringLiteral(":Supplyer_ID"), a.supplierId);
    binds.emplace_back(QStringLiteral(":Oper_ID"), a.operId);
    binds.emplace_back(QStringLiteral(":Check1_ID"), a.check1);
    binds.emplace_back(QStringLiteral(":Check2_ID"), a.check2);
    binds.emplace_back(QStringLiteral(":Check3_ID"), a.check3);
    // A local error is used so the uniqueness test below works even when the caller passes no err.
    Sql::Error e;
    if (!Sql::exec(db, sql, binds, &e)) {
        if (err)
            *err = e;
        // A uniqueness error maps to Exists; the tests expect this for a second save of the same
        // supplier. Any other error maps to Failed.
        return e.isUnique() ? SaveResult::Exists : SaveResult::Failed;
    }
    return SaveResult::Saved;
}

std::optional<int> DeleteApproval(const QSqlDatabase& db, int supplierId, Sql::Error* err)
{
    // execCount returns the rows removed: 1 for the supplier's approval, 0 when there was none.
    return Sql::execCount(db, QStringLiteral("delete from SupplyerCheck where Supplyer_ID=:Supplyer_ID"),
                          {{QStringLiteral(":Supplyer_ID"), supplierId}}, err);
}

} // namespace suppliercheck
