/*
 * Builds the SQL behind the device-acceptance screen and carries out its writes.
 * DeviceBatchesQuery and AcceptanceRecordsQuery return a QualityList (statement, bind values and
 * order clause) for a list to run. AddAcceptance and DeleteAcceptance execute through QualityExec
 * and report a failure through the optional error string. ActiveOfficers reads the operators for
 * the officer box. No function keeps state; each builds its statement anew from its arguments.
 */
#include "MedicalHickeyData.h"

#include "app/Money.h"

#include <QSqlRecord>

QualityList DeviceBatchesQuery(const Dialect& d, const QString& text)
{
    QualityList l;
    // The inner join on DrugInfo drops a stock batch whose drug is gone. The left join on
    // SupplyerInfo keeps batches without a supplier, and coalesce turns the missing name into an
    // empty string.
    l.sql = QStringLiteral(
        "select D.DrugName,D.DrugSpec,ST.ProductNo,ST.ValidTime,D.PassNo,D.RegisterNo,ST.StockAmount,ST.StockPrice,D.Manufacturer,"
        "D.DrugUnit,ST.StockDate,ST.Stock_Index,coalesce(SP.Name,'') as Name"
        " from StockInfo ST join DrugInfo D on D.Drug_ID=ST.Drug_ID"
        " left join SupplyerInfo SP on SP.Supplyer_ID=ST.Supplyer_ID"
        " where D.DrugType=:type");
    // The device type is bound as a parameter rather than spliced into the text, converted from
    // its UTF-8 literal to a QString.
    l.binds.push_back({QStringLiteral(":type"), QString::fromUtf8(DeviceType)});
    if (!text.isEmpty()) {
        // The dialect supplies the case-insensitive LIKE for the connected database, and both
        // placeholders receive the same text.
        l.sql += QStringLiteral(" and (") + d.ciLike(QStringLiteral("D.DrugName"), QStringLiteral(":n")) + QStringLiteral(" or ")
                 + d.ciLike(QStringLiteral("D.PY_Code"), QStringLiteral(":py")) + QLatin1Char(')');
        // The trailing % makes a prefix match: text "am" binds "am%" and finds names or pinyin
        // codes starting with it.
        l.binds.push_back({QStringLiteral(":n"), text + QLatin1Char('%')});
        l.binds.push_back({QStringLiteral(":py"), text + QLatin1Char('%')});
    }
    // Sorting by pinyin code and then by batch keeps the batches of one drug together.
    l.order = QStringLiteral("D.PY_Code,ST.Stock_Index");
    return l;
}

QualityList AcceptanceRecordsQuery(std::optional<QDate> first, std::optional<QDate> last)
{
    QualityList l;
    l.sql = QStringLiteral("select M.*,O.OperName as CheckName from MedicalHickeyInfo M left join OperInfo O on O.Oper_ID=M.CheckID");
    // Both ends must be given; with only one, the list shows every record.
    if (first && last) {
        // condition appends the :BT and :ET values to l.binds itself, so it must receive the
        // list's own bind vector.
        l.sql += QStringLiteral(" where ")
                 + Sql::Period::days(*first, *last).condition(QStringLiteral("M.CheckDate"), QStringLiteral(":BT"), QStringLiteral(":ET"), l.binds);
    }
    // AutoIndex orders records that share a check date.
    l.order = QStringLiteral("M.CheckDate,M.AutoIndex");
    return l;
}

bool AddAcceptance(const QSqlDatabase& db, const AcceptanceInput& in, QString* error)
{
    // The price is checked before anything reaches the database, so an out-of-range price writes
    // nothing. It leaves the Money::OutOfRange text in error when a buffer was passed.
    if (!Money::validPrice(in.price)) {
        if (error)
            *error = QString::fromLatin1(Money::OutOfRange);
        return false;
    }
    // Every column is bound by placeholder name, so the order of the bind list need not follow the
    // column list.
    return QualityExec(db,
                  QStringLiteral("insert into MedicalHickeyInfo(Name,Spec,PassNo,Mft,Pass,VTime,RegistNo,Num,Price,Concluson,CheckID,CheckDate,"
                                 "Supplyer,Stock_Index,Q,StockDate,XKZ,DUnit,PH)values(:Name,:Spec,:PassNo,:Mft,:Pass,:VTime,:RegistNo,:Num,"
                                 ":Price,:Concluson,:CheckID,:CheckDate,:Supplyer,:Stock_Index,:Q,:StockDate,:XKZ,:DUnit,:PH)"),
                  {{QStringLiteral(":Name"), in.name},
                   {QStringLiteral(":Spec"), in.spec},
                   {QStringLiteral(":PassNo"), in.passNo},
                   {QStringLiteral(":Mft"), in.mft},
                   {QStringLiteral(":Pass"), in.pass},
                   {QStringLiteral(":VTime"), in.vtime},
                   {QStringLiteral(":RegistNo"), in.registNo},
                   {QStringLiteral(":Num"), in.num},
                   {QStringLiteral(":Price"), in.price},
                   {QStringLiteral(":Concluson"), in.concluson},
                   {QStringLiteral(":CheckID"), in.checkId},
                   {QStringLiteral(":CheckDate"), in.checkDate},
                   {QStringLiteral(":Supplyer"), in.supplyer},
                   {QStringLiteral(":Stock_Index"), in.stockIndex},
                   {QStringLiteral(":Q"), in.q},
                   {QStringLiteral(":StockDate"), in.stockDate},
                   {QStringLiteral(":XKZ"), in.xkz},
                   {QStringLiteral(":DUnit"), in.dunit},
                   {QStringLiteral(":PH"), in.ph}},
                  error);
}

bool DeleteAcceptance(const QSqlDatabase& db, int autoIndex, QString* error)
{
    // The record is picked by AutoIndex alone, the key the record list carries.
    return QualityExec(db, QStringLiteral("delete from MedicalHickeyInfo where AutoIndex=:AutoIndex"),
                       {{QStringLiteral(":AutoIndex"), autoIndex}}, error);
}

std::optional<std::vector<Officer>> ActiveOfficers(const QSqlDatabase& db)
{
    // IsActive is compared with the bound literal 是. Ordering by Oper_ID lists the officers by
    // number.
    const auto rows = Sql::rows(db, QStringLiteral("select Oper_ID,OperName from OperInfo where IsActive=:a order by Oper_ID"),
                                {{QStringLiteral(":a"), QStringLiteral("是")}});
    // A failed read gives nullopt, while a successful read with no officers gives an empty vector.
    if (!rows)
        return std::nullopt;
    std::vector<Officer> out;
    for (const QSqlRecord& r : *rows)
        out.push_back({r.value(0).toString(), r.value(1).toString()});
    return out;
}
