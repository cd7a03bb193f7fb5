/*
 * Checks and stores purchase contracts, builds the statements that list contracts and their lines,
 * and builds the printed contract. SavePact checks the header fields in a fixed order, looks up
 * the supplier's id and checks every line before writing. It then claims a number and inserts the
 * Pact header and its PactDrug lines in one transaction. Any database failure gives
 * PactCheck::Failed with the error text, and PactCheckText turns each check into the message the
 * dialog shows. PactReport reads the lines and the header in separate queries, sums amounts and
 * totals, and lays out fixed columns, total lines and a count of clauses read from the drug
 * settings.
 */
#include "PactData.h"

#include "app/ClockKey.h"
#include "app/Common.h"
#include "app/Money.h"
#include "app/PrintHelpers.h"
#include "app/Settings.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Advisory lock of contract-number claims on PostgreSQL ("KPACT").
constexpr qint64 PactKeyLock = 0x4B50414354;

// The site whose contract carries thirteen clauses.
const char* const LongClausesSite = "Brennic";

} // namespace

// Ok maps to an empty text. The return after the switch gives an empty text for a value outside
// the enum as well.
QString PactCheckText(PactCheck c)
{
    switch (c) {
    case PactCheck::Ok: return {};
    case PactCheck::NoSupplier: return QStringLiteral("供应商不能为空");
    case PactCheck::NoFromMan: return QStringLiteral("请选择经手人");
    case PactCheck::NoCheckMan: return QStringLiteral("请选择审核人");
    case PactCheck::SameMan: return QStringLiteral("经手人和审核人不能为同一人！");
    case PactCheck::NoDate: return QStringLiteral("录单日期不能为空");
    case PactCheck::BadDate: return QStringLiteral("输入有误,请检查!");
    case PactCheck::UnknownSupplier: return QStringLiteral("错误的供应商，请核实");
    case PactCheck::DuplicateDrug: return QStringLiteral("数据库连接失败或有重复的药品，请核实！");
    case PactCheck::IncompleteLine: return QStringLiteral("输入信息不完整，请检查！");
    case PactCheck::Failed: return QStringLiteral("操作失败！错误A1");
    }
    return {};
}

// The text is trimmed first, so surrounding spaces are accepted. A four-digit year and one- or
// two-digit month and day are required. A day 31 in a thirty-day month matches the pattern, but
// QDate rejects it, so the result is nullopt.
std::optional<QDate> ParsePactDate(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// The header checks run in this order, and the first failure is the one reported. An empty handler
// with an empty checker is therefore NoFromMan, not SameMan.
PactSaved SavePact(const QSqlDatabase& db, const PactInput& in)
{
    PactSaved out;
    auto refuse = [&out](PactCheck c) {
        out.check = c;
        return out;
    };
    if (in.supplier.trimmed().isEmpty())
        return refuse(PactCheck::NoSupplier);
    if (in.fromMan.isEmpty())
        return refuse(PactCheck::NoFromMan);
    if (in.checkMan.isEmpty())
        return refuse(PactCheck::NoCheckMan);
    if (in.fromMan == in.checkMan)
        return refuse(PactCheck::SameMan);
    if (in.date.trimmed().isEmpty())
        return refuse(PactCheck::NoDate);
    const auto day = ParsePactDate(in.date);
    if (!day)
        return refuse(PactCheck::BadDate);

    Sql::Error err;
    // A nullopt result means the query failed (Failed, with its text). An invalid value means no
    // supplier has exactly this name (UnknownSupplier).
    const auto supplier = Sql::scalar(db, QStringLiteral("select Supplyer_ID from SupplyerInfo where Name=:Name"),
                                      {{QStringLiteral(":Name"), in.supplier}}, &err);
    if (!supplier) {
        out.check = PactCheck::Failed;
        out.error = err.text;
        return out;
    }
    if (!supplier->isValid())
        return refuse(PactCheck::UnknownSupplier);

    // Every line is checked before anything is written.
    QSet<int> drugs;
    // A drug id must convert to a positive int. An amount must be non-null, numeric, above zero
    // (which also rejects NaN) and pass Money::validQuantity. A repeated drug id gives
    // DuplicateDrug. An empty list passes, and the header is then saved alone.
    for (const PactLine& l : in.lines) {
        bool ok = false;
        const int drug = l.drugId.toInt(&ok);
        if (!ok || drug <= 0 || l.drugId.isNull())
            return refuse(PactCheck::IncompleteLine);
        bool amountOk = false;
        const double amount = l.amount.toDouble(&amountOk);
        if (l.amount.isNull() || !amountOk || !(amount > 0) || !Money::validQuantity(amount))
            return refuse(PactCheck::IncompleteLine);
        if (drugs.contains(drug))
            return refuse(PactCheck::DuplicateDrug);
        drugs.insert(drug);
    }

    Transaction tx(db);
    if (!tx.begin()) {
        out.check = PactCheck::Failed;
        out.error = tx.lastError();
        return out;
    }
    // The number is claimed inside the transaction, against Pact.PactNo, with the advisory lock
    // key and starting from the dialog's opening moment. Its text is what every insert below uses.
    const auto moment = ClockKey::claim(db, in.opened, {{QStringLiteral("Pact"), QStringLiteral("PactNo")}}, PactKeyLock, &err);
    if (!moment) {
        out.check = PactCheck::Failed;
        out.error = err.text;
        return out;
    }
    const QString pactNo = ClockKey::text(*moment);
    // PactDate stores the start of the parsed day. SupplyerID is the id found above, not the typed
    // name.
    if (!Sql::exec(db,
                   QStringLiteral("insert into Pact (PactNo,PactDate,SupplyerID,FromMan,CheckMan,BuildMan,ZhaiYao,ShuoMing)"
                                  " values(:PactNo,:PactDate,:SupplyerID,:FromMan,:CheckMan,:BuildMan,:ZhaiYao,:ShuoMing)"),
                   {{QStringLiteral(":PactNo"), pactNo},
                    {QStringLiteral(":PactDate"), DbValue::dayStart(*day)},
                    {QStringLiteral(":SupplyerID"), *supplier},
                    {QStringLiteral(":FromMan"), in.fromMan},
                    {QStringLiteral(":CheckMan"), in.checkMan},
                    {QStringLiteral(":BuildMan"), in.buildMan},
                    {QStringLiteral(":ZhaiYao"), in.zhaiYao},
                    {QStringLiteral(":ShuoMing"), in.shuoMing}},
                   &err)) {
        out.check = PactCheck::Failed;
        out.error = err.text;
        return out;
    }
    for (const PactLine& l : in.lines) {
        if (!Sql::exec(db, QStringLiteral("insert into PactDrug(Drug_ID,PactNo,Amount,Price) values(:DrugID,:PactNo,:Amount,:Price)"),
                       {{QStringLiteral(":DrugID"), l.drugId.toInt()},
                        {QStringLiteral(":PactNo"), pactNo},
                        {QStringLiteral(":Amount"), l.amount.toDouble()},
                        {QStringLiteral(":Price"), l.price}},
                       &err)) {
            // A unique violation on a line is reported as DuplicateDrug even though the lines
            // passed the check above; any other failure is Failed.
            out.check = err.isUnique() ? PactCheck::DuplicateDrug : PactCheck::Failed;
            out.error = err.text;
            return out;
        }
    }
    if (!tx.commit()) {
        out.check = PactCheck::Failed;
        out.error = tx.lastError();
        return out;
    }
    // pactNo is set only after the commit succeeds, so a non-empty number always means a stored
    // contract.
    out.pactNo = pactNo;
    return out;
}

// Lists contracts whose PactDate falls in the days from..to, using the :SDate/:EDate binds that
// Sql::Period adds. A non-empty prefix also requires PactNo to start with it: "P1" is bound as
// "P1%".
PactList PactListStatement(const QDate& from, const QDate& to, const QString& numberPrefix)
{
    PactList l;
    // Supplier by LEFT JOIN: a contract whose supplier row is gone stays listed.
    l.sql = QStringLiteral(
        "select P.PactNo,P.PactDate,P.FromMan,P.BuildMan,P.CheckMan,P.ZhaiYao,P.ShuoMing,SP.Name from Pact P"
        " left join SupplyerInfo SP on P.SupplyerID=SP.Supplyer_ID where ");
    l.sql += Sql::Period::days(from, to).condition(QStringLiteral("P.PactDate"), QStringLiteral(":SDate"), QStringLiteral(":EDate"), l.binds);
    if (!numberPrefix.isEmpty()) {
        l.sql += QStringLiteral(" and P.PactNo like :PN");
        l.binds.push_back({QStringLiteral(":PN"), numberPrefix + QLatin1Char('%')});
    }
    return l;
}

// Only lines whose drug still has a DrugInfo row are listed, because of the inner join; they are
// sorted by DrugName.
PactList PactLinesStatement(const QString& pactNo)
{
    PactList l;
    l.sql = QStringLiteral("select D.DrugName,D.DrugSpec,D.DrugUnit,D.Manufacturer,PD.Price,PD.Amount from DrugInfo D"
                           " join PactDrug PD on PD.Drug_ID=D.Drug_ID where PD.PactNo=:PN");
    l.binds = {{QStringLiteral(":PN"), pactNo}};
    l.order = QStringLiteral("DrugName");
    return l;
}

// 13 clauses when the configured user location equals LongClausesSite, otherwise 4.
int PactClauseCount()
{
    return Settings().userLocation() == QLatin1String(LongClausesSite) ? 13 : 4;
}

std::optional<PactPrint> PactReport(const QSqlDatabase& db, const QString& pactNo, QString* error)
{
    // Inner joins drop lines whose drug row is gone. A contract with no lines gives no rows, yet
    // it still prints, since the header is read separately below.
    const auto rows = Rpt::DataSet::fromSql(
        db,
        QStringLiteral("select P.PactNo,P.PactDate,P.FromMan,P.CheckMan,P.BuildMan,P.ZhaiYao,P.ShuoMing,PD.Amount,PD.Price,"
                       "D.DrugName,D.DrugSpec,D.DrugUnit,D.Manufacturer,SP.Name,SP.Address,SP.Tel,(PD.Price*PD.Amount) as Total"
                       " from Pact P join PactDrug PD on P.PactNo=PD.PactNo join DrugInfo D on PD.Drug_ID=D.Drug_ID"
                       " left join SupplyerInfo SP on P.SupplyerID=SP.Supplyer_ID where P.PactNo=:PN order by D.DrugName"),
        {{QStringLiteral(":PN"), pactNo}}, error);
    if (!rows)
        return std::nullopt;
    const auto head = Sql::firstRow(db,
                                    QStringLiteral("select P.PactDate,P.FromMan,P.CheckMan,P.BuildMan,P.ZhaiYao,P.ShuoMing,SP.Name,SP.Address,SP.Tel"
                                                   " from Pact P left join SupplyerInfo SP on P.SupplyerID=SP.Supplyer_ID where P.PactNo=:PN"),
                                    {{QStringLiteral(":PN"), pactNo}});
    if (!head)
        return std::nullopt;
    // An empty head row, as with an unknown number, makes every header text empty.
    auto text = [&](const char* col) { return head->isEmpty() ? QString() : head->value(QLatin1String(col)).toString(); };
    double t1 = 0, t2 = 0;
    for (int i = 0; i < rows->rowCount(); ++i) {
        t1 += rows->value(i, QStringLiteral("Amount")).toDouble();
        t2 += rows->value(i, QStringLiteral("Total")).toDouble();
    }
    // Only the money total is rounded, and only after summing. %5.2f pads to five characters, so
    // 3.456 becomes " 3.46" and 1234.5 becomes "1234.50".
    t2 = Money::round(t2);
    const QString amount = QString::asprintf("%5.2f", t2);

    PactPrint p{Rpt::ReportDef(), *rows};
    Rpt::ReportDef& def = p.def;
    def.caption = QStringLiteral("药品采购合同");
    def.title = QStringLiteral("药品采购合同");
    // Column 0 of head is PactDate. An empty head gives an invalid QDateTime, which prints an
    // empty date.
    const QDateTime date = head->isEmpty() ? QDateTime() : DbValue::toDateTime(head->value(0));
    def.line(QStringLiteral("录单日期：") + date.toString(QStringLiteral("yyyy-MM-dd")), QString(), QStringLiteral("单据编号：") + pactNo);
    def.line(QStringLiteral("药店名称：") + ReadVersionInfo(QStringLiteral("StoreName")), QString(),
             QStringLiteral("地址：") + ReadVersionInfo(QStringLiteral("Address")));
    def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 36);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 20);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 10);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 36);
    def.column(QStringLiteral("单价"), QStringLiteral("Price"), 16).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("采购量"), QStringLiteral("Amount"), 16).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("金额"), QStringLiteral("Total"), 18).fmt(QStringLiteral("#0.00")).right();
    // 备注 is always blank, a space left to fill in by hand.
    def.column(QStringLiteral("备注"), [](const Rpt::Record&) { return QVariant(QString()); }, 18);
    // The quantity and money sums are placed under the Amount and Total columns.
    def.total({Rpt::text(QStringLiteral("合计")), Rpt::text(QString::asprintf("%5.2f", t1)).at(QStringLiteral("Amount")),
               Rpt::text(amount).at(QStringLiteral("Total"))});
    // A zero total is written as 零元 without calling AmountInWords.
    const QString words = t2 == 0 ? QStringLiteral("零元") : AmountInWords(t2);
    def.total({Rpt::text(QStringLiteral("金额总计  大写：") + words + QStringLiteral("    小写：") + amount + QStringLiteral(" 元"))});
    def.total({Rpt::text(QStringLiteral("供应商：") + text("Name") + QStringLiteral("    地址：") + text("Address")
                         + QStringLiteral("    电话：") + text("Tel"))});
    def.total({Rpt::text(QStringLiteral("摘要：") + text("ZhaiYao"))});
    def.total({Rpt::text(QStringLiteral("附加说明：") + text("ShuoMing"))});
    def.total({Rpt::text(QStringLiteral("经手人：") + text("FromMan") + QStringLiteral("    审核人：") + text("CheckMan")
                         + QStringLiteral("    制单人：") + text("BuildMan"))});
    const int clauses = PactClauseCount();
    // Clause i is the Pact section's key LB<i> from ReadDrugIni, printed as "i." followed by its
    // text, for example "1." plus the LB1 entry.
    for (int i = 1; i <= clauses; ++i)
        def.total({Rpt::text(QStringLiteral("%1.").arg(i) + ReadDrugIni(QStringLiteral("Pact"), QStringLiteral("LB%1").arg(i)))});
    // The second party's signature is placed at the Amount column, across from the first party's.
    def.total({Rpt::text(QStringLiteral("甲方签字：")), Rpt::text(QStringLiteral("乙方签字：")).at(QStringLiteral("Amount"))});
    return p;
}
