#include "Summaries.h"

#include "BulkWork.h"
#include "ClockKey.h"
#include "LockKeys.h"

#include <QSqlQuery>
#include <QThread>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>

namespace Summaries {

// The parts of months and years beyond a period that a split reads whole from the sums.
struct Beyond {
    Engine engine;
    std::vector<LineTable> tables;
    std::vector<std::pair<QDate, QDate>> rests; // [a, b) each
};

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

// "the rests hold no line before the mark" on the tables, its values bound under names of their own.
QString restsEmpty(const Beyond& beyond, Sql::Binds& binds)
{
    const Dialect d(beyond.engine);
    const QString mark = QStringLiteral("(select Through from SumMark)");
    QStringList tests;
    for (const auto& [a, b] : beyond.rests) {
        const QString from = QStringLiteral(":w%1").arg(binds.size());
        binds.emplace_back(from, moment(at(a)));
        const QString to = QStringLiteral(":w%1").arg(binds.size());
        binds.emplace_back(to, moment(at(b)));
        const QString upto = d.isPostgres() ? QStringLiteral("least(cast(%1 as timestamp),%2)").arg(to, mark) : QStringLiteral("min(%1,%2)").arg(to, mark);
        for (const LineTable& t : beyond.tables)
            tests << QStringLiteral("not exists (select 1 from %1 where %2>=%3 and %2<%4)").arg(t.table, t.timeColumn, from, upto);
    }
    return tests.isEmpty() ? QStringLiteral("1=1") : tests.join(QStringLiteral(" and "));
}

// Whether the rests hold no line before the mark now.
std::optional<bool> emptyNow(const QSqlDatabase& db, const Beyond& beyond, Sql::Error* err)
{
    Sql::Binds binds;
    const QString test = restsEmpty(beyond, binds);
    const auto v = Sql::scalar(db, QStringLiteral("select case when %1 then 1 else 0 end").arg(test), binds, err);
    if (!v)
        return std::nullopt;
    return v->toInt() == 1;
}

// The pieces in time order, the summary pieces holding every line of their time. With
// `beyond`, a first or last month or year that the period only partly covers is read whole when
// the rest of it holds no line before the mark now (the rests so taken are added to beyond).
std::optional<std::vector<Piece>> splitPieces(const QSqlDatabase& db, const QDateTime& start, const QDateTime& end, Grain grain,
                                              Beyond* beyond, Sql::Error* err)
{
    std::vector<Piece> out;
    const auto add = [&out](Piece::Source s, const QDateTime& a, const QDateTime& b) {
        if (!(a < b))
            return;
        if (!out.empty() && out.back().source == s && out.back().end == a)
            out.back().end = b;
        else
            out.push_back({s, a, b, {}, {}, true});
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
    // holds no line the sums hold: the period then takes nothing more from it.
    const auto empty = [&](const QDate& a, const QDate& b) -> std::optional<bool> {
        const Beyond rest{beyond->engine, beyond->tables, {{a, b}}};
        const auto none = emptyNow(db, rest, err);
        if (none && *none)
            beyond->rests.emplace_back(a, b);
        return none;
    };
    if (beyond && at(d) == start) {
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
    if (beyond && at(e) == end) {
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

// Each run of summary pieces is read once more from the lines, from the mark on, within the
// period only (a month read whole holds no line before the mark beyond it, but may hold later
// ones: the day's sales after a period that ends yesterday).
void addSinceMark(const QSqlDatabase& db, std::vector<Piece>& pieces, const QDateTime& start, const QDateTime& end)
{
    const QString mark = Dialect::of(db).isPostgres() ? QStringLiteral("greatest(cast(%1 as timestamp),(select Through from SumMark))")
                                                      : QStringLiteral("max(%1,(select Through from SumMark))");
    std::vector<Piece> since;
    for (const Piece& p : pieces) {
        if (p.source == Piece::Lines)
            continue;
        const QDateTime a = std::max(p.start, start);
        const QDateTime b = std::min(p.end, end);
        if (!since.empty() && since.back().end == a)
            since.back().end = b;
        else
            since.push_back({Piece::Lines, a, b, mark, p.beyond, p.beyondEmpty});
    }
    pieces.insert(pieces.end(), since.begin(), since.end());
}

} // namespace

std::optional<std::vector<Piece>> Split(const QSqlDatabase& db, const QDateTime& start, const QDateTime& end, Grain grain,
                                        const std::vector<LineTable>& tables, Sql::Error* err)
{
    auto plain = splitPieces(db, start, end, grain, nullptr, err);
    if (!plain)
        return std::nullopt;
    auto beyond = std::make_shared<Beyond>(Beyond{Dialect::of(db).engine(), tables, {}});
    auto whole = tables.empty() ? plain : splitPieces(db, start, end, grain, beyond.get(), err);
    if (!whole)
        return std::nullopt;
    addSinceMark(db, *plain, start, end);
    if (beyond->rests.empty())
        return plain;
    // Months or years read whole count while what lies beyond the period stays without a line
    // the sums hold; the period split plainly counts once it does not.
    addSinceMark(db, *whole, start, end);
    for (Piece& p : *whole)
        p.beyond = beyond;
    for (Piece& p : *plain) {
        p.beyond = beyond;
        p.beyondEmpty = false;
    }
    whole->insert(whole->end(), plain->begin(), plain->end());
    return whole;
}

double LinesPerDrug(const QSqlDatabase& db, const std::vector<Piece>& pieces, bool linesOnly)
{
    Sql::Binds binds;
    QStringList days;
    // The lines from the sums' mark on are the day's few; of two splits the one read whole counts.
    for (const Piece& p : pieces)
        if ((p.source == Piece::Lines || !linesOnly) && p.fromMark.isEmpty() && p.beyondEmpty) {
            // A part of a day counts as the whole day.
            const QDate end = p.end.time() == QTime(0, 0) ? p.end.date() : p.end.date().addDays(1);
            days << Within(QStringLiteral("SumDay"), Piece{Piece::Lines, at(p.start.date()), at(end), {}, {}, true}, binds);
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

QString BeyondTest(const Piece& piece, Sql::Binds& binds)
{
    if (!piece.beyond)
        return {};
    const QString test = restsEmpty(*piece.beyond, binds);
    return piece.beyondEmpty ? QStringLiteral(" and (%1)").arg(test) : QStringLiteral(" and not (%1)").arg(test);
}

QString Within(const QString& column, const Piece& piece, Sql::Binds& binds)
{
    const QString s = QStringLiteral(":w%1").arg(binds.size());
    binds.emplace_back(s, moment(piece.start));
    const QString e = QStringLiteral(":w%1").arg(binds.size());
    binds.emplace_back(e, moment(piece.end));
    return QStringLiteral("%1>=%2 and %1<%3").arg(column, piece.fromMark.isEmpty() ? s : piece.fromMark.arg(s), e)
           + BeyondTest(piece, binds);
}

int SpanOf(const Piece& piece)
{
    return piece.source == Piece::Years ? 2 : 1;
}

namespace {

bool execOr(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error)
{
    Sql::Error err;
    if (Sql::exec(db, sql, binds, &err))
        return true;
    if (error)
        *error = err.text;
    return false;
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

// Adds (sign -1: takes back) the lines of a table that `where` selects to every family of it.
bool addLines(const QSqlDatabase& db, const QString& lineTable, const QString& where, const Sql::Binds& binds, int sign,
              QString* error, const QString& from = {})
{
    const Dialect d = Dialect::of(db);
    for (const SumFamilies::Family& f : SumFamilies::Of(lineTable)) {
        SumFamilies::Lines lines = SumFamilies::TableLines(f, where);
        if (!from.isEmpty())
            lines.from = from;
        if (!execOr(db, SumFamilies::AddStatement(f, d, lines, sign), binds, error))
            return false;
    }
    return true;
}

// The sum rows of [from's year, to) that hold no line any more go.
bool dropEmptied(const QSqlDatabase& db, const QDateTime& from, const QDateTime& to, QString* error)
{
    QStringList done;
    for (const SumFamilies::Family& f : SumFamilies::All()) {
        if (done.contains(f.sumTable))
            continue;
        done << f.sumTable;
        const Sql::Binds range{{QStringLiteral(":ea"), moment(f.days ? at(from.date()) : at(QDate(from.date().year(), 1, 1)))},
                               {QStringLiteral(":eb"), moment(to)}};
        if (!execOr(db, QStringLiteral("delete from %1 where %2=0 and ").arg(f.sumTable, f.count)
                            + SumFamilies::RowsWithin(f, QStringLiteral(":ea"), QStringLiteral(":eb")),
                    range, error))
            return false;
    }
    return true;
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

bool commitOwn(Transaction& own, QString* error)
{
    if (!own.active() || own.commit())
        return true;
    if (error)
        *error = own.lastError();
    return false;
}

// Inside a transaction between two sales: moves the mark from `from` to `to`, the lines between
// added going forward, taken back going back.
bool moveMark(const QSqlDatabase& db, const QDateTime& from, const QDateTime& to, QString* error)
{
    if (from == to)
        return true;
    const bool forward = to > from;
    for (const QString& table : SumFamilies::LineTables()) {
        const QString time = SumFamilies::Of(table).front().time;
        const Sql::Binds between{{QStringLiteral(":lo"), moment(std::min(from, to))}, {QStringLiteral(":hi"), moment(std::max(from, to))}};
        if (!addLines(db, table, QStringLiteral(" and S.%1>=:lo and S.%1<:hi").arg(time), between, forward ? 1 : -1, error))
            return false;
    }
    // Rows whose every line was taken back go.
    return (forward || dropEmptied(db, std::min(from, to), QDateTime(QDate(9999, 12, 31), QTime(0, 0)), error))
           && execOr(db, QStringLiteral("update SumMark set Through=:t"), {{QStringLiteral(":t"), moment(to)}}, error);
}

// SQLite: the mark moved to `to` in transactions of a day each (a till waits for one day's lines,
// not for a month of them), stopping where `stop` says another workstation's mark should not be
// moved (FoldToToday: not back from a later day). Busy: the database stayed busy (nothing more
// done).
bool foldInSteps(const QSqlDatabase& db, const QDateTime& to, const std::function<bool(const QDateTime&)>& stop, Sql::Error* error)
{
    for (;;) {
        Transaction t(db);
        QString text;
        const auto failed = [&](Sql::Error::Kind kind) {
            if (error) {
                error->kind = kind;
                error->text = text;
            }
            return false;
        };
        if (!t.begin()) {
            text = t.lastError();
            return failed(t.busy() ? Sql::Error::Busy : Sql::Error::Other);
        }
        // After any bulk writer, whose moves of the sums read the mark; then between two sales.
        Sql::Error held;
        if (!BulkWork::holdShared(db, &held) || !hold(db, &text)) {
            if (text.isEmpty())
                text = held.text;
            return failed(Sql::Error::Other);
        }
        const auto mark = Mark(db, &text);
        if (!mark)
            return failed(Sql::Error::Other);
        if (*mark == to || (stop && stop(*mark))) {
            t.rollback();
            return true;
        }
        // Forward a day at a time; back (the delivered mark far ahead) in one step: the lines
        // from the new mark on are the day's.
        const QDateTime step = to > *mark ? std::min(to, at(mark->date().addDays(1))) : to;
        if (!moveMark(db, *mark, step, &text))
            return failed(Sql::Error::Other);
        if (!t.commit()) {
            text = t.lastError();
            return failed(t.busy() ? Sql::Error::Busy : Sql::Error::Other);
        }
        if (step == to)
            return true;
        // A writer waiting for the file retries at growing spells of up to 100 ms: a pause as
        // long lets it in between two days.
        QThread::msleep(110);
    }
}

// PostgreSQL: the mark moved to `to` beside the tills (BulkWork): the lines between added (or taken
// back) outside the settlements' lock, those written meanwhile (their key above the last seen,
// and the customer movements, which have none: a day's few) and the mark itself between two
// sales. `stop` as for foldInSteps.
bool foldBeside(const QSqlDatabase& db, const QDateTime& to, const std::function<bool(const QDateTime&)>& stop, Sql::Error* error)
{
    QDateTime from;
    bool nothing = false;
    std::map<QString, QVariant> last; // per line table with a key
    const auto range = [&](const QString& table, const QString& more, Sql::Binds binds, QString* e) {
        const QString time = SumFamilies::Of(table).front().time;
        binds.emplace_back(QStringLiteral(":lo"), moment(std::min(from, to)));
        binds.emplace_back(QStringLiteral(":hi"), moment(std::max(from, to)));
        return addLines(db, table, QStringLiteral(" and S.%1>=:lo and S.%1<:hi").arg(time) + more, binds, to > from ? 1 : -1, e);
    };
    BulkWork::Steps steps;
    steps.outside = [&](QString* e) {
        last.clear();
        const auto mark = Mark(db, e);
        if (!mark)
            return false;
        from = *mark;
        nothing = from == to || (stop && stop(from));
        if (nothing)
            return true;
        for (const QString& table : SumFamilies::LineTables()) {
            const QString key = SumFamilies::Of(table).front().key;
            if (key.isEmpty())
                continue;
            const auto k = Sql::scalar(db, QStringLiteral("select max(%1) from %2").arg(key, table));
            if (!k) {
                *e = QStringLiteral("cannot read the keys of ") + table;
                return false;
            }
            last[table] = k->isNull() ? QVariant(0) : *k;
            if (!range(table, QStringLiteral(" and S.%1<=:k").arg(key), {{QStringLiteral(":k"), last[table]}}, e))
                return false;
        }
        return true;
    };
    steps.under = [&](QString* e) {
        if (nothing)
            return true;
        for (const QString& table : SumFamilies::LineTables()) {
            const QString key = SumFamilies::Of(table).front().key;
            if (!(key.isEmpty() ? range(table, {}, {}, e) : range(table, QStringLiteral(" and S.%1>:k").arg(key), {{QStringLiteral(":k"), last[table]}}, e)))
                return false;
        }
        return (to > from || dropEmptied(db, std::min(from, to), QDateTime(QDate(9999, 12, 31), QTime(0, 0)), e))
               && execOr(db, QStringLiteral("update SumMark set Through=:t"), {{QStringLiteral(":t"), moment(to)}}, e);
    };
    const BulkWork::Result r = BulkWork::Run(db, std::nullopt, steps);
    if (r.ok)
        return true;
    if (error) {
        error->kind = r.busy ? Sql::Error::Busy : Sql::Error::Other;
        error->text = r.error;
    }
    return false;
}

} // namespace

bool Rebuild(const QSqlDatabase& db, const std::optional<QDate>& from, const std::optional<QDate>& to, QString* error)
{
    const bool all = !from || !to;
    Transaction own(db);
    const auto mark = beginBetweenSales(db, own, error);
    if (!mark)
        return false;
    int first = from && to ? std::min(from->year(), to->year()) : 0;
    int last = from && to ? std::max(from->year(), to->year()) : -1;
    if (all) {
        // The years that hold lines.
        QStringList ends;
        for (const SumFamilies::Family& f : SumFamilies::All())
            ends << QStringLiteral("select min(%1) as T from %2 union all select max(%1) from %2").arg(f.time, f.lineTable);
        const auto years = Sql::firstRow(db, QStringLiteral("select min(T),max(T) from (%1) X").arg(ends.join(QStringLiteral(" union all "))));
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
    for (const QString& table : SumFamilies::SumTables()) {
        const SumFamilies::Family& f = *std::find_if(SumFamilies::All().begin(), SumFamilies::All().end(),
                                                     [&table](const SumFamilies::Family& x) { return x.sumTable == table; });
        const Sql::Binds whole{{QStringLiteral(":a"), DbValue::dayStart(QDate(first, 1, 1))}, {QStringLiteral(":b"), DbValue::dayStart(QDate(last + 1, 1, 1))}};
        if (!execOr(db, QStringLiteral("delete from %1").arg(table)
                            + (all ? QString() : QStringLiteral(" where ") + SumFamilies::RowsWithin(f, QStringLiteral(":a"), QStringLiteral(":b"))),
                    all ? Sql::Binds{} : whole, error))
            return false;
    }
    // Whole years, one at a time (a decade's lines grouped at once sorted them all on disk), of
    // the lines before the mark only: those from it on are read from the lines.
    for (int year = first; year <= last; ++year) {
        const Sql::Binds one{{QStringLiteral(":a"), DbValue::dayStart(QDate(year, 1, 1))},
                             {QStringLiteral(":b"), DbValue::dayStart(QDate(year + 1, 1, 1))},
                             {QStringLiteral(":m"), moment(*mark)}};
        for (const QString& table : SumFamilies::LineTables()) {
            const QString time = SumFamilies::Of(table).front().time;
            if (!addLines(db, table, QStringLiteral(" and S.%1>=:a and S.%1<:b and S.%1<:m").arg(time), one, 1, error))
                return false;
        }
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
    if (InTransaction(db)) {
        Transaction none(db);
        Sql::Error held;
        if (!BulkWork::holdShared(db, &held)) {
            if (error)
                *error = held.text;
            return false;
        }
        const auto mark = beginBetweenSales(db, none, error);
        return mark && moveMark(db, *mark, to, error);
    }
    Sql::Error err;
    if (Dialect::of(db).isPostgres() ? foldBeside(db, to, {}, &err) : foldInSteps(db, to, {}, &err))
        return true;
    if (error)
        *error = err.text;
    return false;
}

bool FoldToToday(const QSqlDatabase& db, Sql::Error* error)
{
    // Only forward, but from where the delivered database leaves it: a workstation whose clock
    // runs behind the others' would otherwise take back what theirs folded.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    const auto ahead = [today](const QDateTime& mark) { return mark >= today && mark.date() != QDate(9999, 12, 31); };
    QString text;
    const auto mark = Mark(db, &text);
    if (!mark) {
        if (error) {
            error->kind = Sql::Error::Other;
            error->text = text;
        }
        return false;
    }
    if (ahead(*mark))
        return true;
    // Looked at again once nothing else can move it: another workstation may have folded meanwhile.
    return Dialect::of(db).isPostgres() ? foldBeside(db, today, ahead, error) : foldInSteps(db, today, ahead, error);
}

bool StandAside(const QSqlDatabase& db, QString* error)
{
    return execOr(db, QStringLiteral("insert into SumBulk (Active) values (1)"), {}, error);
}

bool StandBack(const QSqlDatabase& db, QString* error)
{
    return execOr(db, QStringLiteral("delete from SumBulk"), {}, error);
}

bool AddLines(const QSqlDatabase& db, const QString& lineTable, const QString& where, const Sql::Binds& binds, int sign,
              const QDateTime& mark, QString* error, const QString& from)
{
    const Dialect d = Dialect::of(db);
    Sql::Binds b = binds;
    b.emplace_back(QStringLiteral(":sm"), moment(mark));
    for (const SumFamilies::Family& f : SumFamilies::Of(lineTable)) {
        SumFamilies::Lines lines = SumFamilies::TableLines(f, where + QStringLiteral(" and S.%1<:sm").arg(f.time));
        if (!from.isEmpty())
            lines.from = from;
        if (!execOr(db, SumFamilies::AddStatement(f, d, lines, sign), b, error))
            return false;
        if (sign < 0 && !execOr(db, SumFamilies::EmptiedStatement(f, d, lines), b, error))
            return false;
    }
    return true;
}

bool TakeBackPeriod(const QSqlDatabase& db, const QString& lineTable, const QDateTime& start, const QDateTime& end,
                    const QVariant& lastKey, const QDateTime& mark, QString* error)
{
    const Dialect d = Dialect::of(db);
    // The whole units of the period that the sums hold entirely (before the mark), as ranges.
    struct Unit {
        QDateTime from;
        QDateTime to;
        int span; // 0: days, 1: a month, 2: a year
    };
    const QDateTime upto = std::min(end, mark);
    for (const SumFamilies::Family& f : SumFamilies::Of(lineTable)) {
        std::vector<Unit> whole;
        if (f.days) {
            const QDateTime a = at(start.time() == QTime(0, 0) ? start.date() : start.date().addDays(1));
            const QDateTime b = at(upto.date());
            if (a < b)
                whole.push_back({a, b, 0});
        } else {
            for (QDate c = start.time() == QTime(0, 0) ? start.date() : start.date().addDays(1); at(c) < upto;) {
                const bool yearStart = c.month() == 1 && c.day() == 1;
                if (yearStart && at(c.addYears(1)) <= upto) {
                    whole.push_back({at(c), at(c.addYears(1)), 2});
                    c = c.addYears(1);
                } else if (c.day() == 1 && at(c.addMonths(1)) <= upto) {
                    whole.push_back({at(c), at(c.addMonths(1)), 1});
                    c = c.addMonths(1);
                } else {
                    c = monthOf(c).addMonths(1);
                }
            }
        }
        const QString own = SumFamilies::OwnRows(f);
        const QString time = QStringLiteral("S.") + f.time;
        QStringList inWhole;
        Sql::Binds binds{{QStringLiteral(":k"), lastKey}, {QStringLiteral(":sm"), moment(mark)}};
        for (const Unit& u : whole) {
            const Sql::Binds range{{QStringLiteral(":ua"), moment(u.from)}, {QStringLiteral(":ub"), moment(u.to)},
                                   {QStringLiteral(":uy"), moment(at(QDate(u.from.date().year(), 1, 1)))}};
            QStringList steps;
            if (u.span == 1) {
                // The month's figures leave its year's rows, then the month's rows go.
                QStringList set, match;
                for (const QString& c : SumFamilies::FigureColumns(f))
                    set << QStringLiteral("%1=Y.%1-M.%1").arg(c);
                for (const QString& k : SumFamilies::KeyColumns(f))
                    if (k != QLatin1String("Span") && k != QLatin1String("SumStart"))
                        match << QStringLiteral("Y.%1=M.%1").arg(k);
                steps << QStringLiteral("update %1 as Y set %2 from %1 M where Y.Span=2 and Y.SumStart=:uy and M.Span=1 and M.SumStart=:ua and %3 and %4")
                             .arg(f.sumTable, set.join(QLatin1Char(',')), match.join(QStringLiteral(" and ")), SumFamilies::OwnRows(f, QStringLiteral("M")))
                      << QStringLiteral("delete from %1 where Span=1 and SumStart=:ua and %2").arg(f.sumTable, own);
            } else {
                steps << QStringLiteral("delete from %1 where ").arg(f.sumTable) + SumFamilies::RowsWithin(f, QStringLiteral(":ua"), QStringLiteral(":ub"))
                             + QStringLiteral(" and ") + own;
            }
            for (const QString& sql : steps)
                if (!execOr(db, sql, range, error))
                    return false;
            const QString a = QStringLiteral(":w%1").arg(binds.size());
            binds.emplace_back(a, moment(u.from));
            const QString b = QStringLiteral(":w%1").arg(binds.size());
            binds.emplace_back(b, moment(u.to));
            inWhole << QStringLiteral("(%1>=%2 and %1<%3)").arg(time, a, b);
        }
        const QString wholeTime = inWhole.isEmpty() ? QStringLiteral("1=0") : inWhole.join(QStringLiteral(" or "));
        binds.emplace_back(QStringLiteral(":ps"), moment(start));
        binds.emplace_back(QStringLiteral(":pe"), moment(end));
        const QString key = QStringLiteral("S.") + f.key;
        // The rest line by line; the lines written since into the whole parts summed again.
        const SumFamilies::Lines rest = SumFamilies::TableLines(
            f, QStringLiteral(" and %1>=:ps and %1<:pe and %1<:sm and %2<=:k and not (%3)").arg(time, key, wholeTime));
        const SumFamilies::Lines since = SumFamilies::TableLines(f, QStringLiteral(" and %1<:sm and %2>:k and (%3)").arg(time, key, wholeTime));
        if (!execOr(db, SumFamilies::AddStatement(f, d, rest, -1), binds, error)
            || (!inWhole.isEmpty() && !execOr(db, SumFamilies::AddStatement(f, d, since, 1), binds, error)))
            return false;
    }
    return dropEmptied(db, start, end, error);
}

bool BulkChange::begin(QString* error)
{
    if (!InTransaction(m_db)) {
        if (error)
            *error = QStringLiteral("a bulk change of the lines needs a transaction");
        return false;
    }
    return hold(m_db, error) && StandAside(m_db, error);
}

bool BulkChange::finish(const std::optional<QDate>& from, const std::optional<QDate>& to, QString* error)
{
    return Rebuild(m_db, from, to, error) && StandBack(m_db, error);
}

const QStringList& Tables()
{
    static const QStringList names = QStringList{QStringLiteral("SumBulk"), QStringLiteral("SumMark")} + SumFamilies::SumTables();
    return names;
}

} // namespace Summaries
