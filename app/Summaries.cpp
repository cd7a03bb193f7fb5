#include "Summaries.h"

#include "ClockKey.h"
#include "LockKeys.h"

#include <QStringList>

namespace Summaries {

namespace {

QString moment(const QDateTime& t)
{
    return DbValue::dateTimeText(t);
}

QDateTime at(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

QDate monthOf(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

// Whether any line of the tables lies in [a, b).
std::optional<bool> anyLines(const QSqlDatabase& db, const std::vector<LineTable>& tables, const QDate& a, const QDate& b,
                             Sql::Error* err)
{
    if (tables.empty())
        return true;
    Sql::Binds binds{{QStringLiteral(":a"), moment(at(a))}, {QStringLiteral(":b"), moment(at(b))}};
    QStringList tests;
    for (const LineTable& t : tables)
        tests << QStringLiteral("exists (select 1 from %1 where %2>=:a and %2<:b)").arg(t.table, t.timeColumn);
    const auto v = Sql::scalar(db, QStringLiteral("select case when %1 then 1 else 0 end").arg(tests.join(QStringLiteral(" or "))),
                               binds, err);
    if (!v)
        return std::nullopt;
    return v->toInt() == 1;
}

} // namespace

std::optional<std::vector<Piece>> Split(const QSqlDatabase& db, const QDateTime& start, const QDateTime& end, Grain grain,
                                        const std::vector<LineTable>& tables, Sql::Error* err)
{
    std::vector<Piece> out;
    const auto add = [&out](Piece::Source s, const QDateTime& a, const QDateTime& b) {
        if (!(a < b))
            return;
        if (!out.empty() && out.back().source == s && out.back().end == a)
            out.back().end = b;
        else
            out.push_back({s, a, b});
    };
    if (!(start < end))
        return out;
    const QDate firstWhole = start.time() == QTime(0, 0) ? start.date() : start.date().addDays(1);
    const QDate endWhole = end.date();
    if (firstWhole >= endWhole) {
        add(Piece::Lines, start, end);
        return out;
    }
    add(Piece::Lines, start, at(firstWhole));
    if (grain == Grain::Days) {
        add(Piece::Days, at(firstWhole), at(endWhole));
        add(Piece::Lines, at(endWhole), end);
        return out;
    }
    QDate d = firstWhole;
    QDate e = endWhole;
    // A month or year the period only partly covers is still read whole when the rest of it
    // holds no line: the period then takes nothing more from it.
    const auto empty = [&](const QDate& a, const QDate& b) -> std::optional<bool> {
        const auto any = anyLines(db, tables, a, b, err);
        if (!any)
            return std::nullopt;
        return !*any;
    };
    if (at(d) == start) {
        if (monthOf(d) < d) {
            const auto none = empty(monthOf(d), d);
            if (!none)
                return std::nullopt;
            if (*none)
                d = monthOf(d);
        }
        const QDate year(d.year(), 1, 1);
        if (d.day() == 1 && year < d) {
            const auto none = empty(year, d);
            if (!none)
                return std::nullopt;
            if (*none)
                d = year;
        }
    }
    if (at(e) == end) {
        const QDate monthEnd = e.day() == 1 ? e : monthOf(e).addMonths(1);
        if (e < monthEnd) {
            const auto none = empty(e, monthEnd);
            if (!none)
                return std::nullopt;
            if (*none)
                e = monthEnd;
        }
        const QDate yearEnd(e.year() + (e.month() == 1 && e.day() == 1 ? 0 : 1), 1, 1);
        if (e.day() == 1 && e < yearEnd) {
            const auto none = empty(e, yearEnd);
            if (!none)
                return std::nullopt;
            if (*none)
                e = yearEnd;
        }
    }
    for (QDate c = d; c < e;) {
        if (c.month() == 1 && c.day() == 1 && c.addYears(1) <= e) {
            add(Piece::Years, at(c), at(c.addYears(1)));
            c = c.addYears(1);
        } else if (c.day() == 1 && c.addMonths(1) <= e) {
            add(Piece::Months, at(c), at(c.addMonths(1)));
            c = c.addMonths(1);
        } else {
            const QDate next = std::min(monthOf(c).addMonths(1), e);
            add(Piece::Lines, at(c), at(next));
            c = next;
        }
    }
    add(Piece::Lines, at(endWhole), end);
    return out;
}

double LinesPerDrug(const QSqlDatabase& db, const std::vector<Piece>& pieces, bool linesOnly)
{
    Sql::Binds binds;
    QStringList days;
    for (const Piece& p : pieces)
        if (p.source == Piece::Lines || !linesOnly) {
            // A part of a day counts as the whole day.
            const QDate end = p.end.time() == QTime(0, 0) ? p.end.date() : p.end.date().addDays(1);
            days << Within(QStringLiteral("SumDay"), Piece{Piece::Lines, at(p.start.date()), at(end)}, binds);
        }
    if (days.isEmpty())
        return 0;
    const auto row = Sql::firstRow(db,
                                   QStringLiteral("select (select coalesce(sum(Lines),0) from SaleSumPerson where (%1)),"
                                                  "(select coalesce(max(Drug_ID),0) from DrugInfo)")
                                       .arg(days.join(QStringLiteral(") or ("))),
                                   binds);
    if (!row || row->isEmpty() || row->value(1).toLongLong() <= 0)
        return 0;
    return row->value(0).toDouble() / row->value(1).toDouble();
}

QString Within(const QString& column, const Piece& piece, Sql::Binds& binds)
{
    const QString s = QStringLiteral(":w%1").arg(binds.size());
    binds.emplace_back(s, moment(piece.start));
    const QString e = QStringLiteral(":w%1").arg(binds.size());
    binds.emplace_back(e, moment(piece.end));
    return QStringLiteral("%1>=%2 and %1<%3").arg(column, s, e);
}

int SpanOf(const Piece& piece)
{
    return piece.source == Piece::Years ? 2 : 1;
}

namespace {

// The start of a moment's day, month or year, as the sums store it.
QString truncated(const Dialect& d, const char* unit, const QString& column)
{
    if (d.isPostgres())
        return QStringLiteral("date_trunc('%1',%2)").arg(QLatin1String(unit), column);
    const QLatin1String u(unit);
    if (u == QLatin1String("day"))
        return QStringLiteral("substr(%1,1,10)||' 00:00:00'").arg(column);
    if (u == QLatin1String("month"))
        return QStringLiteral("substr(%1,1,7)||'-01 00:00:00'").arg(column);
    return QStringLiteral("substr(%1,1,4)||'-01-01 00:00:00'").arg(column);
}

// What sale lines S add to the drug sums (months, with their years when asked) and to the day
// sums per person, grouped by each sum's key: whole-pack lines of SaleDetail, or opened-pack
// parts of PartSaleDetail. `where` narrows the lines (" and ..."); `add` adds the figures to
// the rows already there instead of inserting new ones.
QString addedTo(const QString& table, const QStringList& columns)
{
    QStringList set;
    for (const QString& c : columns)
        set << QStringLiteral("%1=X.%1+excluded.%1").arg(c);
    return QStringLiteral(" on conflict (%1) do update set %2").arg(table, set.join(QLatin1Char(',')));
}

QString drugSums(const Dialect& d, bool part, bool withYears, const QString& where, bool add)
{
    const QString time = QStringLiteral("S.SaleTime");
    const QString spans = d.isPostgres() ? (withYears ? QStringLiteral("(values (1),(2)) Y(Span)") : QStringLiteral("(values (1)) Y(Span)"))
                                         : (withYears ? QStringLiteral("(select 1 as Span union all select 2) Y") : QStringLiteral("(select 1 as Span) Y"));
    return QStringLiteral("insert into SaleSumDrug as X (Span,SumStart,IsPart,Item,Cabinet,Lines,Qty,SaleSum,CostSum,Profit,Discount)"
                          " select Y.Span,case when Y.Span=1 then %1 else %2 end,%3,%4,%5,count(*),coalesce(sum(S.SaleOnce*S.SaleAmount),0),"
                          "coalesce(sum(%6),0),coalesce(sum(%7),0),coalesce(sum(%8),0),coalesce(sum(%9),0)"
                          " from %10 S,%11 where S.SaleTime is not null%12 group by 1,2,4,5")
               .arg(truncated(d, "month", time), truncated(d, "year", time), part ? QStringLiteral("1") : QStringLiteral("0"),
                    part ? QStringLiteral("coalesce(S.Part_ID,0)") : QStringLiteral("coalesce(S.Drug_ID,0)"),
                    part ? QStringLiteral("''") : QStringLiteral("coalesce(S.Cabinet,'')"), LineSums::Sale, LineSums::Cost,
                    LineSums::Profit, LineSums::Discount)
               .arg(part ? QStringLiteral("PartSaleDetail") : QStringLiteral("SaleDetail"), spans, where)
           + (add ? addedTo(QStringLiteral("Span,SumStart,IsPart,Item,Cabinet"),
                            {QStringLiteral("Lines"), QStringLiteral("Qty"), QStringLiteral("SaleSum"), QStringLiteral("CostSum"),
                             QStringLiteral("Profit"), QStringLiteral("Discount")})
                  : QString());
}

// Parts count in packs at their split setting, and only where the setting exists.
QString personSums(const Dialect& d, bool part, const QString& where, bool add)
{
    return QStringLiteral("insert into SaleSumPerson as X (SumDay,IsPart,Sale_ID,Oper_ID,Lines,Packs,SaleSum,Profit,Discount)"
                          " select %1,%2,coalesce(S.Sale_ID,''),coalesce(S.Oper_ID,''),count(*),coalesce(sum(S.SaleOnce*S.SaleAmount%3),0),"
                          "coalesce(sum(%4),0),coalesce(sum(%5),0),coalesce(sum(%6),0) from %7 where S.SaleTime is not null%8 group by 1,3,4")
               .arg(truncated(d, "day", QStringLiteral("S.SaleTime")), part ? QStringLiteral("1") : QStringLiteral("0"),
                    part ? QStringLiteral("/nullif(P.PartAmount,0)") : QString(), LineSums::Sale, LineSums::Profit, LineSums::Discount,
                    part ? QStringLiteral("PartSaleDetail S join DrugPart P on P.Part_ID=S.Part_ID") : QStringLiteral("SaleDetail S"), where)
           + (add ? addedTo(QStringLiteral("SumDay,IsPart,Sale_ID,Oper_ID"),
                            {QStringLiteral("Lines"), QStringLiteral("Packs"), QStringLiteral("SaleSum"), QStringLiteral("Profit"),
                             QStringLiteral("Discount")})
                  : QString());
}

bool hold(const QSqlDatabase& db, QString* error)
{
    Sql::Error err;
    if (ClockKey::hold(db, LockKey::SaleTicket, &err))
        return true;
    if (error)
        *error = err.text;
    return false;
}

} // namespace

bool Rebuild(const QSqlDatabase& db, const std::optional<QDate>& from, const std::optional<QDate>& to, QString* error)
{
    const Dialect d = Dialect::of(db);
    // Whole years, one at a time (a decade's lines grouped at once sorted them all on disk): the
    // year sums are rebuilt with their months.
    const bool all = !from || !to;
    const auto range = [](const QString& column) { return QStringLiteral(" and %1>=:a and %1<:b").arg(column); };
    const QString lineTime = QStringLiteral("S.SaleTime");
    const QStringList deletes = {
        QStringLiteral("delete from SaleSumDrug where 1=1") + (all ? QString() : range(QStringLiteral("SumStart"))),
        QStringLiteral("delete from SaleSumPerson where 1=1") + (all ? QString() : range(QStringLiteral("SumDay"))),
        QStringLiteral("delete from CustomerSum where 1=1") + (all ? QString() : range(QStringLiteral("SumStart"))),
    };
    const QStringList inserts = {
        // Months of the whole packs and the parts, then their years; days per person.
        drugSums(d, false, false, range(lineTime), false),
        drugSums(d, true, false, range(lineTime), false),
        QStringLiteral("insert into SaleSumDrug (Span,SumStart,IsPart,Item,Cabinet,Lines,Qty,SaleSum,CostSum,Profit,Discount)"
                       " select 2,%1,IsPart,Item,Cabinet,sum(Lines),sum(Qty),sum(SaleSum),sum(CostSum),sum(Profit),sum(Discount)"
                       " from SaleSumDrug where Span=1%2 group by 2,3,4,5")
            .arg(truncated(d, "year", QStringLiteral("SumStart")), range(QStringLiteral("SumStart"))),
        personSums(d, false, range(lineTime), false),
        personSums(d, true, range(lineTime), false),
        QStringLiteral("insert into CustomerSum (Span,SumStart,Customer_ID,Oper_ID,Moves,AmountTotal,RealAmount,Cash,Net)"
                       " select 1,%1,coalesce(Customer_ID,-1),coalesce(Oper_ID,''),count(*),coalesce(sum(AmountTotal),0),"
                       "coalesce(sum(AmountTotal*Discount/100),0),coalesce(sum(Cash),0),coalesce(sum(AmountTotal*Discount/100-Cash),0)"
                       " from CustomerDetail where SaleDate is not null%2 group by 2,3,4")
            .arg(truncated(d, "month", QStringLiteral("SaleDate")), range(QStringLiteral("SaleDate"))),
        QStringLiteral("insert into CustomerSum (Span,SumStart,Customer_ID,Oper_ID,Moves,AmountTotal,RealAmount,Cash,Net)"
                       " select 2,%1,Customer_ID,Oper_ID,sum(Moves),sum(AmountTotal),sum(RealAmount),sum(Cash),sum(Net)"
                       " from CustomerSum where Span=1%2 group by 2,3,4")
            .arg(truncated(d, "year", QStringLiteral("SumStart")), range(QStringLiteral("SumStart"))),
    };
    Transaction own(db);
    if (!InTransaction(db) && !own.begin()) {
        if (error)
            *error = own.lastError();
        return false;
    }
    // Between two sales: a sale committed between the delete and the inserts below would be
    // counted twice, or refused its new row.
    if (!hold(db, error))
        return false;
    int first = from && to ? std::min(from->year(), to->year()) : 0;
    int last = from && to ? std::max(from->year(), to->year()) : -1;
    if (all) {
        // The years that hold lines.
        const auto years = Sql::firstRow(
            db, QStringLiteral("select min(T),max(T) from (select min(SaleTime) as T from SaleDetail union all select max(SaleTime) from SaleDetail"
                               " union all select min(SaleTime) from PartSaleDetail union all select max(SaleTime) from PartSaleDetail"
                               " union all select min(SaleDate) from CustomerDetail union all select max(SaleDate) from CustomerDetail) X"));
        if (!years) {
            if (error)
                *error = QStringLiteral("cannot read the years of the lines");
            return false;
        }
        if (!years->isEmpty() && !years->value(0).isNull()) {
            first = DbValue::toDateTime(years->value(0)).date().year();
            last = DbValue::toDateTime(years->value(1)).date().year();
        }
    }
    const auto run = [&](const QString& sql, const Sql::Binds& binds) {
        Sql::Error err;
        if (Sql::exec(db, sql, binds, &err))
            return true;
        if (error)
            *error = err.text;
        return false;
    };
    const Sql::Binds whole{{QStringLiteral(":a"), DbValue::dayStart(QDate(first, 1, 1))}, {QStringLiteral(":b"), DbValue::dayStart(QDate(last + 1, 1, 1))}};
    for (const QString& sql : deletes)
        if (!run(sql, all ? Sql::Binds{} : whole))
            return false;
    for (int year = first; year <= last; ++year) {
        const Sql::Binds one{{QStringLiteral(":a"), DbValue::dayStart(QDate(year, 1, 1))}, {QStringLiteral(":b"), DbValue::dayStart(QDate(year + 1, 1, 1))}};
        for (const QString& sql : inserts)
            if (!run(sql, one))
                return false;
    }
    if (own.active() && !own.commit()) {
        if (error)
            *error = own.lastError();
        return false;
    }
    return true;
}

bool BulkChange::begin(QString* error)
{
    if (!InTransaction(m_db)) {
        if (error)
            *error = QStringLiteral("a bulk change of the lines needs a transaction");
        return false;
    }
    if (!hold(m_db, error))
        return false;
    Sql::Error err;
    if (!Sql::exec(m_db, QStringLiteral("insert into SumBulk (Active) values (1)"), {}, &err)) {
        if (error)
            *error = err.text;
        return false;
    }
    return true;
}

bool BulkChange::finish(const std::optional<QDate>& from, const std::optional<QDate>& to, QString* error)
{
    if (!Rebuild(m_db, from, to, error))
        return false;
    Sql::Error err;
    if (!Sql::exec(m_db, QStringLiteral("delete from SumBulk"), {}, &err)) {
        if (error)
            *error = err.text;
        return false;
    }
    return true;
}

bool SaleSums::begin(QString* error)
{
    if (Dialect::of(m_db).isPostgres())
        return true;
    // Inside a bulk change (its mark already there) the lines are left to its rebuild.
    Sql::Error err;
    const auto bulk = Sql::hasRow(m_db, QStringLiteral("select 1 from SumBulk"), {}, &err);
    m_adding = bulk && !*bulk;
    if (bulk && (*bulk || Sql::exec(m_db, QStringLiteral("insert into SumBulk (Active) values (1)"), {}, &err)))
        return true;
    if (error)
        *error = err.text;
    return false;
}

bool SaleSums::finish(const QString& ticket, QString* error)
{
    const Dialect d = Dialect::of(m_db);
    if (!m_adding)
        return true;
    const QString where = QStringLiteral(" and S.TicketNo=:t");
    const Sql::Binds binds{{QStringLiteral(":t"), ticket}};
    Sql::Error err;
    for (const QString& sql : {drugSums(d, false, true, where, true), drugSums(d, true, true, where, true), personSums(d, false, where, true),
                               personSums(d, true, where, true), QStringLiteral("delete from SumBulk")})
        if (!Sql::exec(m_db, sql, sql.contains(QLatin1String(":t")) ? binds : Sql::Binds{}, &err)) {
            if (error)
                *error = err.text;
            return false;
        }
    return true;
}

const QStringList& Tables()
{
    static const QStringList names{QStringLiteral("SumBulk"), QStringLiteral("SaleSumDrug"), QStringLiteral("SaleSumPerson"),
                                   QStringLiteral("CustomerSum")};
    return names;
}

bool RenamePlace(const QSqlDatabase& db, const QString& oldName, const QString& newName, Sql::Error* err)
{
    if (oldName == newName)
        return true;
    const Sql::Binds b{{QStringLiteral(":o"), oldName}, {QStringLiteral(":n"), newName}};
    return Sql::exec(db,
                     QStringLiteral("insert into SaleSumDrug as X (Span,SumStart,IsPart,Item,Cabinet,Lines,Qty,SaleSum,CostSum,Profit,Discount)"
                                    " select Span,SumStart,IsPart,Item,:n,Lines,Qty,SaleSum,CostSum,Profit,Discount from SaleSumDrug"
                                    " where Cabinet=:o on conflict (Span,SumStart,IsPart,Item,Cabinet) do update set Lines=X.Lines+excluded.Lines,"
                                    "Qty=X.Qty+excluded.Qty,SaleSum=X.SaleSum+excluded.SaleSum,CostSum=X.CostSum+excluded.CostSum,"
                                    "Profit=X.Profit+excluded.Profit,Discount=X.Discount+excluded.Discount"),
                     b, err)
           && Sql::exec(db, QStringLiteral("delete from SaleSumDrug where Cabinet=:o"), {b.front()}, err);
}

} // namespace Summaries
