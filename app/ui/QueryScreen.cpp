/*
 * Stacks a filter bar, a list and a totals bar into one query screen that the form sets up through
 * chained setters, each of which returns *this. run() adds the filters' current conditions and
 * values to the list statement and to the optional whole and print statements, then passes them to
 * the list. It stores what ran, so the totals and the print follow the rows the list shows rather
 * than any later filter edits. The free functions turn list columns into report columns and
 * preview rows read from a statement or held by a list.
 */
#include "QueryScreen.h"

#include "Common.h"
#include "DataModule.h"
#include "HeldRows.h"
#include "PrintHelpers.h"
#include "Notice.h"

#include <QVBoxLayout>

QueryScreen::QueryScreen(QWidget* parent)
    : QWidget(parent)
    , m_filters(new FilterBar(this))
    , m_list(new QueryList(this))
    , m_totals(new TotalsBar(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_filters);
    // The stretch factor of 1 gives the list all spare height; the filter and totals bars keep
    // their natural height.
    lay->addWidget(m_list, 1);
    lay->addWidget(m_totals);
    connect(m_filters, &FilterBar::changed, this, [this] {
        // A filter change reruns the screen only after statement() has given it SQL and only while
        // runOnChange is on.
        if (m_runOnChange && !m_sql.isEmpty())
            run();
    });
}

QueryScreen& QueryScreen::statement(const QString& sql, const QString& order, const Sql::Binds& fixed)
{
    m_sql = sql;
    m_order = order;
    m_fixed = fixed;
    return *this;
}

QueryScreen& QueryScreen::wholeStatement(const QString& sql, const Sql::Binds& fixed)
{
    m_wholeSql = sql;
    m_wholeFixed = fixed;
    return *this;
}

QueryScreen& QueryScreen::printStatement(const QString& sql, const Sql::Binds& fixed)
{
    m_printSql = sql;
    m_printFixed = fixed;
    return *this;
}

QueryScreen& QueryScreen::columns(const std::vector<ListColumn>& cols)
{
    m_list->setColumns(cols);
    return *this;
}

QueryScreen& QueryScreen::totals(const std::vector<QueryTotal>& totals)
{
    m_totals->setTotals(totals);
    return *this;
}

QueryScreen& QueryScreen::totalsStatement(const QString& sql)
{
    m_totalsSql = sql;
    return *this;
}

QueryScreen& QueryScreen::report(const QString& caption, const QString& title)
{
    m_caption = caption;
    m_title = title;
    return *this;
}

QueryScreen& QueryScreen::runOnChange(bool on)
{
    m_runOnChange = on;
    return *this;
}

namespace {

// This relies on the statement ending in its WHERE clause: "... where 1=1" with conditions {"A=?",
// "B=?"} becomes "... where 1=1 and A=? and B=?". With no conditions, the statement is returned
// unchanged.
QString withConditions(const QString& sql, const QStringList& conds)
{
    return conds.isEmpty() ? sql : sql + QStringLiteral(" and ") + conds.join(QStringLiteral(" and "));
}

} // namespace

QString QueryScreen::sql(Sql::Binds* binds) const
{
    // The fixed values come first because the statement's own placeholders come before the
    // appended filter conditions, so the values line up with the placeholders in order.
    Sql::Binds b = m_fixed;
    Sql::Binds fb;
    const QStringList conds = m_filters->conditions(&fb);
    b.insert(b.end(), fb.begin(), fb.end());
    if (binds)
        *binds = std::move(b);
    return withConditions(m_sql, conds);
}

QString QueryScreen::totalsSql(Sql::Binds* binds) const
{
    // The totals statement takes the list statement's values because it must use the same fixed
    // placeholders; the filter values it would build itself are the same, so they are dropped.
    const QString listed = sql(binds);
    if (m_totalsSql.isEmpty())
        return listed;
    Sql::Binds unused;
    return withConditions(m_totalsSql, m_filters->conditions(&unused));
}

bool QueryScreen::run()
{
    Sql::Binds binds;
    const QString listSql = sql(&binds);
    // A second statement of the same rows with its fixed values and the filters' conditions.
    const auto filtered = [this](const QString& sql, const Sql::Binds& fixed, Sql::Binds& out) {
        if (sql.isEmpty())
            return QString();
        out = fixed;
        Sql::Binds fb;
        const QStringList conds = m_filters->conditions(&fb);
        out.insert(out.end(), fb.begin(), fb.end());
        return withConditions(sql, conds);
    };
    Sql::Binds wholeBinds;
    const QString whole = filtered(m_wholeSql, m_wholeFixed, wholeBinds);
    bool ok = m_list->setQuery(listSql, binds, m_order, whole, wholeBinds);
    // On a cancel the method returns before recording the run or emitting ran(), so the totals and
    // the print still match the earlier rows.
    if (!ok && m_list->cancelled())
        return false; // the user gave the read up: the list and its totals stay as they were
    Sql::Binds printBinds;
    const QString print = filtered(m_printSql, m_printFixed, printBinds);
    m_list->setPrintQuery(print, printBinds);
    m_ranSql = listSql;
    m_ranBinds = binds;
    // No values are needed here: totalValues() binds m_ranBinds, the values the list statement was
    // run with.
    m_ranTotalsSql = totalsSql(nullptr);
    // Totals are computed only after a successful list read and only when totals are declared. A
    // failed sum clears the shown values instead of leaving stale ones.
    if (ok && !m_totals->totals().empty()) {
        QString err;
        const auto values = totalValues(&err);
        m_totals->setValues(values ? *values : std::vector<double>{});
        if (!values) {
            qWarning("database error: %s", qPrintable(err));
            Notice::failed();
            ok = false;
        }
    }
    emit ran();
    return ok;
}

std::optional<std::vector<double>> QueryScreen::totalValues(QString* error) const
{
    const auto& totals = m_totals->totals();
    if (totals.empty())
        return std::vector<double>{};
    QStringList sums;
    for (const QueryTotal& t : totals)
        sums << QStringLiteral("sum(%1)").arg(t.field);
    Sql::Error err;
    // The totals statement becomes a subquery aliased QT, so a total on SaleSum gives "select
    // sum(SaleSum) from (...) QT". The single row has one column per total, in the declared order.
    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select ") + sums.join(QLatin1Char(',')) + QStringLiteral(" from (")
                                                  + m_ranTotalsSql + QStringLiteral(") QT"),
                                   m_ranBinds, &err);
    if (!row) {
        if (error)
            *error = err.text;
        return std::nullopt;
    }
    std::vector<double> out;
    for (int i = 0; i < static_cast<int>(totals.size()); ++i)
        out.push_back(row->value(i).toDouble()); // no rows: NULL, shown as 0
    return out;
}

Rpt::ReportDef QueryScreen::reportDef() const
{
    Rpt::ReportDef def;
    def.caption = m_caption;
    def.title = ReportStoreName + m_title;
    if (m_filters->hasDateRange())
        def.line(m_filters->from().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ")
                 + m_filters->to().toString(QStringLiteral("yyyy-MM-dd")));
    AddListColumns(def, m_list->listModel()->columns());
    const QStringList shown = m_totals->texts();
    if (!shown.isEmpty()) {
        std::vector<Rpt::Item> items;
        for (const QString& t : shown)
            items.push_back(Rpt::text(t));
        def.total(items);
    }
    return def;
}

bool QueryScreen::print(QWidget* parent)
{
    return PreviewList(reportDef(), *m_list, parent);
}

void AddListColumns(Rpt::ReportDef& def, const std::vector<ListColumn>& cols)
{
    // 96 pixels per inch over 25.4 mm gives about 3.78 px/mm, so a 150 px column prints at about
    // 39.7 mm. A 20 px column (about 5.3 mm) is raised to the 8 mm minimum.
    constexpr double PixelsPerMm = 96.0 / 25.4;
    double total = 0;
    for (const ListColumn& c : cols) {
        const double mm = qMax(8.0, c.width / PixelsPerMm);
        total += mm;
        const bool tick = c.format == QLatin1String(ColFmt::Tick) || c.format == QLatin1String(ColFmt::TickInverse);
        if (tick || FlagWords(c.format)) {
            const bool inverse = c.format == QLatin1String(ColFmt::TickInverse);
            const QString format = c.format;
            const QString field = c.field;
            // The format and field are copied by value because c refers to the loop's element,
            // which the report calls this lambda after the loop has moved on.
            def.column(c.title, [=](const Rpt::Record& r) -> QVariant {
                   const QVariant v = r.value(field);
                   if (!tick)
                       return FormatListValue(v, format);
                   // A tick column prints "√" when the value is 1. Inverse prints it for any other
                   // value, including NULL.
                   const bool one = !v.isNull() && v.toInt() == 1;
                   return one != inverse ? QStringLiteral("√") : QString();
               }, mm)
                .center();
            continue;
        }
        // Other columns keep the list's format string for the report; number formats are
        // right-aligned.
        Rpt::Column& col = def.column(c.title, c.field, mm).fmt(c.format);
        if (IsNumberFormat(c.format))
            col.right();
    }
    if (total > 186) // wider than A4 upright
        def.landscape();
}

bool PreviewRows(const Rpt::ReportDef& def, const QString& sql, const Sql::Binds& binds, QWidget* parent)
{
    QString error;
    // Reads every row of the statement before the preview opens, so the preview shows a complete
    // result.
    const auto rows = HeldRows::read(DM().db(), sql, binds, &error);
    if (!rows) {
        qWarning("database error: %s", qPrintable(error));
        Notice::failed();
        return false;
    }
    Rpt::Report(def, Rpt::DataSet(rows, rows->asRead())).preview(parent);
    return true;
}

bool PreviewList(const Rpt::ReportDef& def, const QueryList& list, QWidget* parent)
{
    // A list that has never run has no statement; this returns false with no notice shown.
    if (list.statement().isEmpty())
        return false;
    QString error;
    std::optional<Rpt::DataSet> rows = list.listedRows(&error);
    if (!rows) {
        if (list.cancelled())
            return false; // the user gave the read up
        qWarning("database error: %s", qPrintable(error));
        Notice::failed();
        return false;
    }
    Rpt::Report(def, std::move(*rows)).preview(parent);
    return true;
}
