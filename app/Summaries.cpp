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

// The pieces in time order, the summary pieces holding every line of their time.
std::optional<std::vector<Piece>> splitPieces(const QSqlDatabase& db, const QDateTime& start, const QDateTime& end, Grain grain,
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

} // namespace

std::optional<std::vector<Piece>> Split(const QSqlDatabase& db, const QDateTime& start, const QDateTime& end, Grain grain,
                                        const std::vector<LineTable>& tables, Sql::Error* err)
{
    auto pieces = splitPieces(db, start, end, grain, tables, err);
    if (!pieces)
        return std::nullopt;
    // Each run of summary pieces is read once more from the lines, from the mark on.
    const QString mark = Dialect::of(db).isPostgres() ? QStringLiteral("greatest(cast(%1 as timestamp),(select Through from SumMark))")
                                                      : QStringLiteral("max(%1,(select Through from SumMark))");
    std::vector<Piece> since;
    for (const Piece& p : *pieces) {
        if (p.source == Piece::Lines)
            continue;
        if (!since.empty() && since.back().end == p.start)
            since.back().end = p.end;
        else
            since.push_back({Piece::Lines, p.start, p.end, mark});
    }
    pieces->insert(pieces->end(), since.begin(), since.end());
    return pieces;
}

double LinesPerDrug(const QSqlDatabase& db, const std::vector<Piece>& pieces, bool linesOnly)
{
    Sql::Binds binds;
    QStringList days;
    // The lines from the sums' mark on are the day's few.
    for (const Piece& p : pieces)
        if ((p.source == Piece::Lines || !linesOnly) && p.fromMark.isEmpty()) {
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
    return QStringLiteral("%1>=%2 and %1<%3").arg(column, piece.fromMark.isEmpty() ? s : piece.fromMark.arg(s), e);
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

// What the lines S add to the sums, grouped by each sum's key: the drug sums of whole-pack lines
// (SaleDetail) or opened-pack parts (PartSaleDetail), months with their years when asked; the
// day sums per person of either; the month (and year) sums of customer movements (CustomerDetail).
// `where` narrows the lines (" and ..."); `sign` -1 takes them back; `add` adds to the rows there
// instead of inserting new ones.
struct Added {
    int sign = 1;
    bool add = false;
};

QString addedTo(const QString& keys, const QStringList& columns)
{
    QStringList set;
    for (const QString& c : columns)
        set << QStringLiteral("%1=X.%1+excluded.%1").arg(c);
    return QStringLiteral(" on conflict (%1) do update set %2").arg(keys, set.join(QLatin1Char(',')));
}

// "count(*),coalesce(sum(a),0),..." with the sign.
QString signedSums(int sign, const QStringList& values)
{
    const QString s = sign < 0 ? QStringLiteral("-") : QString();
    QStringList out{s + QStringLiteral("count(*)")};
    for (const QString& v : values)
        out << QStringLiteral("%1coalesce(sum(%2),0)").arg(s, v);
    return out.join(QLatin1Char(','));
}

// The spans of a sum's rows: months (1), with years (2).
QString spans(const Dialect& d, bool withYears)
{
    if (d.isPostgres())
        return withYears ? QStringLiteral("(values (1),(2)) Y(Span)") : QStringLiteral("(values (1)) Y(Span)");
    return withYears ? QStringLiteral("(select 1 as Span union all select 2) Y") : QStringLiteral("(select 1 as Span) Y");
}

QString drugSums(const Dialect& d, bool part, bool withYears, const QString& where, Added a = {})
{
    const QString time = QStringLiteral("S.SaleTime");
    return QStringLiteral("insert into SaleSumDrug as X (Span,SumStart,IsPart,Item,Cabinet,Lines,Qty,SaleSum,CostSum,Profit,Discount)"
                          " select Y.Span,case when Y.Span=1 then %1 else %2 end,%3,%4,%5,%6 from %7 S,%8 where S.SaleTime is not null%9"
                          " group by 1,2,4,5")
               .arg(truncated(d, "month", time), truncated(d, "year", time), part ? QStringLiteral("1") : QStringLiteral("0"),
                    part ? QStringLiteral("coalesce(S.Part_ID,0)") : QStringLiteral("coalesce(S.Drug_ID,0)"),
                    part ? QStringLiteral("''") : QStringLiteral("coalesce(S.Cabinet,'')"),
                    signedSums(a.sign, {QStringLiteral("S.SaleOnce*S.SaleAmount"), LineSums::Sale, LineSums::Cost, LineSums::Profit,
                                        LineSums::Discount}),
                    part ? QStringLiteral("PartSaleDetail") : QStringLiteral("SaleDetail"), spans(d, withYears), where)
           + (a.add ? addedTo(QStringLiteral("Span,SumStart,IsPart,Item,Cabinet"),
                              {QStringLiteral("Lines"), QStringLiteral("Qty"), QStringLiteral("SaleSum"), QStringLiteral("CostSum"),
                               QStringLiteral("Profit"), QStringLiteral("Discount")})
                    : QString());
}

// Parts count in packs at their split setting, and only where the setting exists.
QString personSums(const Dialect& d, bool part, const QString& where, Added a = {})
{
    return QStringLiteral("insert into SaleSumPerson as X (SumDay,IsPart,Sale_ID,Oper_ID,Lines,Packs,SaleSum,Profit,Discount)"
                          " select %1,%2,coalesce(S.Sale_ID,''),coalesce(S.Oper_ID,''),%3 from %4 where S.SaleTime is not null%5 group by 1,3,4")
               .arg(truncated(d, "day", QStringLiteral("S.SaleTime")), part ? QStringLiteral("1") : QStringLiteral("0"),
                    signedSums(a.sign, {part ? QStringLiteral("S.SaleOnce*S.SaleAmount/nullif(P.PartAmount,0)") : QStringLiteral("S.SaleOnce*S.SaleAmount"),
                                        LineSums::Sale, LineSums::Profit, LineSums::Discount}),
                    part ? QStringLiteral("PartSaleDetail S join DrugPart P on P.Part_ID=S.Part_ID") : QStringLiteral("SaleDetail S"), where)
           + (a.add ? addedTo(QStringLiteral("SumDay,IsPart,Sale_ID,Oper_ID"),
                              {QStringLiteral("Lines"), QStringLiteral("Packs"), QStringLiteral("SaleSum"), QStringLiteral("Profit"),
                               QStringLiteral("Discount")})
                    : QString());
}

// RealAmount is the total after the discount, Net what the customer owes of it.
QString customerSums(const Dialect& d, bool withYears, const QString& where, Added a = {})
{
    const QString time = QStringLiteral("S.SaleDate");
    return QStringLiteral("insert into CustomerSum as X (Span,SumStart,Customer_ID,Oper_ID,Moves,AmountTotal,RealAmount,Cash,Net)"
                          " select Y.Span,case when Y.Span=1 then %1 else %2 end,coalesce(S.Customer_ID,-1),coalesce(S.Oper_ID,''),%3"
                          " from CustomerDetail S,%4 where S.SaleDate is not null%5 group by 1,2,3,4")
               .arg(truncated(d, "month", time), truncated(d, "year", time),
                    signedSums(a.sign, {QStringLiteral("S.AmountTotal"), QStringLiteral("S.AmountTotal*S.Discount/100"), QStringLiteral("S.Cash"),
                                        QStringLiteral("S.AmountTotal*S.Discount/100-S.Cash")}),
                    spans(d, withYears), where)
           + (a.add ? addedTo(QStringLiteral("Span,SumStart,Customer_ID,Oper_ID"),
                              {QStringLiteral("Moves"), QStringLiteral("AmountTotal"), QStringLiteral("RealAmount"), QStringLiteral("Cash"),
                               QStringLiteral("Net")})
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

// Work on the sums inside the caller's transaction, or in `own` when none is open, between two
// sales (a sale committed between a rebuild's delete and its inserts would be counted twice or
// refused its new row; the triggers read the mark). Gives the mark, read once the lock is held.
std::optional<QDateTime> beginBetweenSales(const QSqlDatabase& db, Transaction& own, QString* error)
{
    if (!InTransaction(db) && !own.begin()) {
        if (error)
            *error = own.lastError();
        return std::nullopt;
    }
    if (!hold(db, error))
        return std::nullopt;
    return Mark(db, error);
}

bool execOr(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error)
{
    Sql::Error err;
    if (Sql::exec(db, sql, binds, &err))
        return true;
    if (error)
        *error = err.text;
    return false;
}

bool commitOwn(Transaction& own, QString* error)
{
    if (!own.active() || own.commit())
        return true;
    if (error)
        *error = own.lastError();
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
    // Only the lines before the mark: those from it on are read from the lines.
    const QString before = QStringLiteral(" and S.%1<:m");
    const QStringList inserts = {
        // Months of the whole packs and the parts, then their years; days per person; customers.
        drugSums(d, false, false, range(lineTime) + before.arg(QStringLiteral("SaleTime"))),
        drugSums(d, true, false, range(lineTime) + before.arg(QStringLiteral("SaleTime"))),
        QStringLiteral("insert into SaleSumDrug (Span,SumStart,IsPart,Item,Cabinet,Lines,Qty,SaleSum,CostSum,Profit,Discount)"
                       " select 2,%1,IsPart,Item,Cabinet,sum(Lines),sum(Qty),sum(SaleSum),sum(CostSum),sum(Profit),sum(Discount)"
                       " from SaleSumDrug where Span=1%2 group by 2,3,4,5")
            .arg(truncated(d, "year", QStringLiteral("SumStart")), range(QStringLiteral("SumStart"))),
        personSums(d, false, range(lineTime) + before.arg(QStringLiteral("SaleTime"))),
        personSums(d, true, range(lineTime) + before.arg(QStringLiteral("SaleTime"))),
        customerSums(d, false, range(QStringLiteral("S.SaleDate")) + before.arg(QStringLiteral("SaleDate"))),
        QStringLiteral("insert into CustomerSum (Span,SumStart,Customer_ID,Oper_ID,Moves,AmountTotal,RealAmount,Cash,Net)"
                       " select 2,%1,Customer_ID,Oper_ID,sum(Moves),sum(AmountTotal),sum(RealAmount),sum(Cash),sum(Net)"
                       " from CustomerSum where Span=1%2 group by 2,3,4")
            .arg(truncated(d, "year", QStringLiteral("SumStart")), range(QStringLiteral("SumStart"))),
    };
    Transaction own(db);
    const auto mark = beginBetweenSales(db, own, error);
    if (!mark)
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
    const auto run = [&](const QString& sql, const Sql::Binds& binds) { return execOr(db, sql, binds, error); };
    const Sql::Binds whole{{QStringLiteral(":a"), DbValue::dayStart(QDate(first, 1, 1))}, {QStringLiteral(":b"), DbValue::dayStart(QDate(last + 1, 1, 1))}};
    for (const QString& sql : deletes)
        if (!run(sql, all ? Sql::Binds{} : whole))
            return false;
    for (int year = first; year <= last; ++year) {
        const Sql::Binds one{{QStringLiteral(":a"), DbValue::dayStart(QDate(year, 1, 1))}, {QStringLiteral(":b"), DbValue::dayStart(QDate(year + 1, 1, 1))}};
        Sql::Binds marked = one;
        marked.emplace_back(QStringLiteral(":m"), DbValue::dateTimeText(*mark));
        for (const QString& sql : inserts)
            if (!run(sql, sql.contains(QLatin1String(":m")) ? marked : one))
                return false;
    }
    return commitOwn(own, error);
}

std::optional<QDateTime> Mark(const QSqlDatabase& db, QString* error)
{
    Sql::Error err;
    const auto m = Sql::scalar(db, QStringLiteral("select Through from SumMark"), {}, &err);
    if (m && !m->isNull())
        return DbValue::toDateTime(*m);
    if (error)
        *error = m ? QStringLiteral("the sums have no mark") : err.text;
    return std::nullopt;
}

bool Fold(const QSqlDatabase& db, const QDateTime& to, QString* error)
{
    const Dialect d = Dialect::of(db);
    Transaction own(db);
    const auto mark = beginBetweenSales(db, own, error);
    if (!mark)
        return false;
    const auto run = [&](const QString& sql, const Sql::Binds& binds) { return execOr(db, sql, binds, error); };
    if (*mark != to) {
        // The lines between the two moments: added going forward, taken back going back.
        const bool forward = to > *mark;
        const Added a{forward ? 1 : -1, true};
        const Sql::Binds between{{QStringLiteral(":lo"), DbValue::dateTimeText(std::min(*mark, to))},
                                 {QStringLiteral(":hi"), DbValue::dateTimeText(std::max(*mark, to))}};
        const QString lines = QStringLiteral(" and S.SaleTime>=:lo and S.SaleTime<:hi");
        for (const QString& sql : {drugSums(d, false, true, lines, a), drugSums(d, true, true, lines, a), personSums(d, false, lines, a),
                                   personSums(d, true, lines, a),
                                   customerSums(d, true, QStringLiteral(" and S.SaleDate>=:lo and S.SaleDate<:hi"), a)})
            if (!run(sql, between))
                return false;
        // Rows whose every line was taken back go.
        const Sql::Binds since{{QStringLiteral(":y"), DbValue::dayStart(QDate(std::min(*mark, to).date().year(), 1, 1))}};
        if (!forward)
            for (const char* sql : {"delete from SaleSumDrug where Lines=0 and SumStart>=:y", "delete from SaleSumPerson where Lines=0 and SumDay>=:y",
                                    "delete from CustomerSum where Moves=0 and SumStart>=:y"})
                if (!run(QLatin1String(sql), since))
                    return false;
        if (!run(QStringLiteral("update SumMark set Through=:t"), {{QStringLiteral(":t"), DbValue::dateTimeText(to)}}))
            return false;
    }
    return commitOwn(own, error);
}

bool FoldToToday(const QSqlDatabase& db, Sql::Error* error)
{
    // Only forward, but from where the delivered database leaves it: a workstation whose clock
    // runs behind the others' would otherwise take back what theirs folded.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    QString text;
    const auto failed = [&](Sql::Error::Kind kind) {
        if (error) {
            error->kind = kind;
            error->text = text;
        }
        return false;
    };
    const auto mark = Mark(db, &text);
    if (!mark)
        return failed(Sql::Error::Other);
    if (*mark >= today && mark->date() != QDate(9999, 12, 31))
        return true;
    // A transaction of its own, so that a database busy with another writer is told apart.
    Transaction t(db);
    if (!t.begin()) {
        text = t.lastError();
        return failed(t.busy() ? Sql::Error::Busy : Sql::Error::Other);
    }
    // Once more between two sales: another workstation may have folded since the look above.
    const auto held = hold(db, &text) ? Mark(db, &text) : std::nullopt;
    if (!held)
        return failed(Sql::Error::Other);
    if ((*held < today || held->date() == QDate(9999, 12, 31)) && !Fold(db, today, &text))
        return failed(Sql::Error::Other);
    if (!t.commit()) {
        text = t.lastError();
        return failed(t.busy() ? Sql::Error::Busy : Sql::Error::Other);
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

const QStringList& Tables()
{
    static const QStringList names{QStringLiteral("SumBulk"), QStringLiteral("SumMark"), QStringLiteral("SaleSumDrug"),
                                   QStringLiteral("SaleSumPerson"), QStringLiteral("CustomerSum")};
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
