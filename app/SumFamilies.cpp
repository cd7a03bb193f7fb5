/*
 * Builds the SQL text that keeps the sum tables of sale lines and customer movements, from one
 * static list of families. Families come from All() and Of(), and statements from AddStatement and
 * EmptiedStatement. Each statement puts together a family's keys (the time keys, then its own),
 * its figures (the count, then its values), a FROM item with its conditions (fromOf) and an upsert
 * clause that adds into rows already there. The SQLite and PostgreSQL triggers wrap those
 * statements, and every trigger does nothing while SumBulk holds a row. Nothing here runs a
 * statement; callers get text only.
 */
#include "SumFamilies.h"

#include <QRegularExpression>

namespace SumFamilies {

namespace {

// Each sale family's lineColumns puts its time column first and then SaleLineColumns.mid(1), which
// drops SaleTime so that it is not listed twice.
const QStringList SaleLineColumns{QStringLiteral("SaleTime"), QStringLiteral("SaleOnce"), QStringLiteral("SaleAmount"),
                                  QStringLiteral("InPrice"),  QStringLiteral("OutPrice"), QStringLiteral("OutPrice1")};

// Figures in their sum-table order; the first one, Qty, is the expression the caller passes, and
// the rest are the shared formulas.
std::vector<Column> saleValues(const QString& quantity)
{
    return {{QStringLiteral("Qty"), quantity},        {QStringLiteral("SaleSum"), Formula::Sale},
            {QStringLiteral("CostSum"), Formula::Cost}, {QStringLiteral("Profit"), Formula::Profit},
            {QStringLiteral("Discount"), Formula::Discount}};
}

// Unlike saleValues there is no CostSum here; Packs takes Formula::Qty for whole-pack lines and
// Formula::PartPacks for opened-pack lines.
std::vector<Column> personValues(const QString& packs)
{
    return {{QStringLiteral("Packs"), packs},
            {QStringLiteral("SaleSum"), Formula::Sale},
            {QStringLiteral("Profit"), Formula::Profit},
            {QStringLiteral("Discount"), Formula::Discount}};
}

// a is taken by value, so the caller's list is left untouched; the result is a followed by b.
QStringList plus(QStringList a, const QStringList& b)
{
    a << b;
    return a;
}

// The time keys of a family: their columns and what a line gives them.
std::vector<Column> timeKeys(const Family& f, const Dialect& d)
{
    // Every source names its lines S (TableLines, RowLines, a transition table), so SaleTime
    // becomes S.SaleTime; on SQLite a day key then reads substr(S.SaleTime,1,10)||' 00:00:00'.
    const QString t = QStringLiteral("S.") + f.time;
    if (f.days)
        return {{QStringLiteral("SumDay"), Truncated(d, "day", t)}};
    // Each line meets both rows of spans(), so it yields two groups: Span 1 keyed to the start of
    // its month and Span 2 keyed to the start of its year.
    return {{QStringLiteral("Span"), QStringLiteral("Y.Span")},
            {QStringLiteral("SumStart"),
             QStringLiteral("case when Y.Span=1 then %1 else %2 end").arg(Truncated(d, "month", t), Truncated(d, "year", t))}};
}

// The order matters: AddStatement groups by the positions 1..n of these keys, and upsert names the
// same columns as its conflict target.
std::vector<Column> allKeys(const Family& f, const Dialect& d)
{
    std::vector<Column> keys = timeKeys(f, d);
    keys.insert(keys.end(), f.keys.begin(), f.keys.end());
    return keys;
}

// The spans a line falls in (months and years), as a FROM item.
QString spans(const Dialect& d)
{
    // Both forms give a one-column relation Span holding 1 and 2; fromOf cross-joins it with a
    // comma.
    return d.isPostgres() ? QStringLiteral("(values (1),(2)) Y(Span)") : QStringLiteral("(select 1 as Span union all select 2) Y");
}

// lines.joined, when set, stands in for the split table as P (a trigger's one DrugPart row);
// otherwise the table itself is aliased P. Lines with a NULL time are left out because no time key
// can be built for them. lines.where is appended as it is, so it must begin with " and ".
QString fromOf(const Family& f, const Dialect& d, const Lines& lines)
{
    QString from = lines.from;
    if (!f.joinTable.isEmpty())
        from += QStringLiteral(" join %1 on %2").arg(lines.joined.isEmpty() ? f.joinTable + QStringLiteral(" P") : lines.joined, f.joinOn);
    if (!f.days)
        from += QLatin1Char(',') + spans(d);
    return from + QStringLiteral(" where S.%1 is not null").arg(f.time) + lines.where;
}

QStringList names(const std::vector<Column>& columns)
{
    QStringList out;
    for (const Column& c : columns)
        out << c.name;
    return out;
}

QStringList exprs(const std::vector<Column>& columns)
{
    QStringList out;
    for (const Column& c : columns)
        out << c.expr;
    return out;
}

// The count's column and the figures'.
QStringList figures(const Family& f)
{
    // The count comes first, and upsert and MoveKey walk this list, so the count is merged in the
    // same way as every other figure.
    QStringList out{f.count};
    out << names(f.values);
    return out;
}

QString figureNames(const Family& f)
{
    return figures(f).join(QLatin1Char(','));
}

// The target's alias (SQLite's triggers take none: an unqualified column is the row there).
QString target(const Family& f, const Dialect& d)
{
    // On PostgreSQL the alias X lets upsert's SET name the existing row; the SQLite form leaves
    // the column unqualified.
    return d.isPostgres() ? f.sumTable + QStringLiteral(" as X") : f.sumTable;
}

// Each figure becomes its current value plus excluded, so a stored Lines of 3 plus a take-back of
// -1 gives 2. ON CONFLICT over every key column needs a unique index on exactly those columns.
QString upsert(const Family& f, const Dialect& d)
{
    const QString row = d.isPostgres() ? QStringLiteral("X.") : QString();
    QStringList set;
    for (const QString& c : figures(f))
        set << QStringLiteral("%1=%2%1+excluded.%1").arg(c, row);
    return QStringLiteral(" on conflict (%1) do update set %2").arg(names(allKeys(f, d)).join(QLatin1Char(',')), set.join(QLatin1Char(',')));
}

// ---- triggers ----------------------------------------------------------------------------

// The mark as a trigger reads it.
const QString SqliteMark = QStringLiteral("(SELECT Through FROM SumMark)");
// Checked by every trigger's WHEN on SQLite, and first in every PostgreSQL function: any row in
// SumBulk turns all the triggers off.
const QString NoBulk = QStringLiteral("NOT EXISTS (SELECT 1 FROM SumBulk)");
// LockKey::SaleTicket (app/LockKeys.h), which the triggers take on PostgreSQL for a writer that
// forgets: every writer of sums runs between two sales.
const QString TicketLock = QStringLiteral("PERFORM pg_advisory_xact_lock(323536634699)");

// Collects the columns whose update moves figures: every family's lineColumns, minus that family's
// carried keys, without duplicates. For SaleDetail, Cabinet is carried by the drug family and read
// by no other family, so a change to Cabinet alone fires no change trigger.
QStringList watched(const std::vector<Family>& families)
{
    QStringList out;
    for (const Family& f : families)
        for (const QString& c : f.lineColumns)
            if (!f.carried.contains(c) && !out.contains(c))
                out << c;
    return out;
}

// The statements of a row's change on the families of its table: OLD taken back, NEW added.
QStringList rowStatements(const std::vector<Family>& families, const Dialect& d, const QString& row, int sign, const QString& markBefore)
{
    // Each family sums the one row through RowLines, and only when its time lies before
    // markBefore. A take-back (sign < 0) is followed by EmptiedStatement, so that rows whose count
    // drops to 0 are deleted after the subtraction and not before it.
    QStringList out;
    for (const Family& f : families) {
        const Lines lines = RowLines(f, row, QStringLiteral(" and S.%1<%2").arg(f.time, markBefore));
        out << AddStatement(f, d, lines, sign);
        if (sign < 0)
            out << EmptiedStatement(f, d, lines);
    }
    return out;
}

// The body's statements are joined with "; " and the last one gets its ";" before END, as SQLite
// trigger bodies require.
QString sqliteTrigger(const QString& name, const QString& event, const QString& table, const QString& when, const QStringList& body)
{
    return QStringLiteral("CREATE TRIGGER %1 %2 ON %3 WHEN %4 BEGIN %5; END").arg(name, event, table, when, body.join(QStringLiteral("; ")));
}

// The insert and delete triggers test the row's time against the mark in WHEN. The change trigger
// tests only NoBulk: the mark sits in each statement's where, so a line moved across the mark is
// taken back or added only on the side that lies before it. The time column comes from the first
// family; the families of each line table in All() share it.
QStringList sqliteTriggers()
{
    const Dialect d(Engine::SQLite);
    QStringList out;
    for (const QString& table : LineTables()) {
        const std::vector<Family> fs = Of(table);
        const QString time = fs.front().time;
        out << sqliteTrigger(QStringLiteral("tr_%1_SumsIn").arg(table), QStringLiteral("AFTER INSERT"), table,
                             QStringLiteral("NEW.%1 < %2 AND %3").arg(time, SqliteMark, NoBulk),
                             rowStatements(fs, d, QStringLiteral("NEW"), 1, SqliteMark))
            << sqliteTrigger(QStringLiteral("tr_%1_SumsOut").arg(table), QStringLiteral("AFTER DELETE"), table,
                             QStringLiteral("OLD.%1 < %2 AND %3").arg(time, SqliteMark, NoBulk),
                             rowStatements(fs, d, QStringLiteral("OLD"), -1, SqliteMark))
            << sqliteTrigger(QStringLiteral("tr_%1_SumsChange").arg(table), QStringLiteral("AFTER UPDATE OF %1").arg(watched(fs).join(QLatin1Char(','))),
                             table, NoBulk,
                             rowStatements(fs, d, QStringLiteral("OLD"), -1, SqliteMark) + rowStatements(fs, d, QStringLiteral("NEW"), 1, SqliteMark));
    }
    // A split setting added, changed or removed: its part's lines taken back at the old setting
    // and added at the new one.
    for (const QString& table : QStringList{QStringLiteral("DrugPart")}) {
        // Only families that read DrugPart as their split setting; in All() that is the
        // opened-pack person family.
        std::vector<Family> fs;
        for (const Family& f : All())
            if (f.joinTable == table)
                fs.push_back(f);
        // Sums the whole line table with the trigger's one DrugPart row as P, so joinOn keeps only
        // that part's lines before the mark. Changing a setting therefore sums all of that part's
        // lines again.
        const auto statements = [&](const QString& row, int sign) {
            QStringList s;
            for (const Family& f : fs) {
                Lines lines = TableLines(f, QStringLiteral(" and S.%1<%2").arg(f.time, SqliteMark));
                lines.joined = RowOf(f.joinColumns, row) + QStringLiteral(" P");
                s << AddStatement(f, d, lines, sign);
                if (sign < 0)
                    s << EmptiedStatement(f, d, lines);
            }
            return s;
        };
        // Union of the join columns (Part_ID, PartAmount); the change trigger fires only on
        // updates of these.
        QStringList keyed;
        for (const Family& f : fs)
            for (const QString& c : f.joinColumns)
                if (!keyed.contains(c))
                    keyed << c;
        out << sqliteTrigger(QStringLiteral("tr_%1_SumsIn").arg(table), QStringLiteral("AFTER INSERT"), table, NoBulk, statements(QStringLiteral("NEW"), 1))
            << sqliteTrigger(QStringLiteral("tr_%1_SumsOut").arg(table), QStringLiteral("AFTER DELETE"), table, NoBulk, statements(QStringLiteral("OLD"), -1))
            << sqliteTrigger(QStringLiteral("tr_%1_SumsChange").arg(table), QStringLiteral("AFTER UPDATE OF %1").arg(keyed.join(QLatin1Char(','))),
                             table, NoBulk, statements(QStringLiteral("OLD"), -1) + statements(QStringLiteral("NEW"), 1));
    }
    return out;
}

// Inside the function the bulk check returns before any lock is taken, and m is read from SumMark
// only after the lock is held. The returned NULL is ignored, as it is for any AFTER trigger.
QString pgFunction(const QString& name, const QStringList& body)
{
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$\nDECLARE m timestamp;\nBEGIN\n"
                          "  IF EXISTS (SELECT 1 FROM SumBulk) THEN RETURN NULL; END IF;\n  %2;\n  m := (SELECT Through FROM SumMark);\n%3"
                          "  RETURN NULL;\nEND\n$$")
        .arg(name, TicketLock, body.join(QString()));
}

// One indented body line, ended with ";".
QString pgStep(const QString& s)
{
    return QStringLiteral("  %1;\n").arg(s);
}

// For each line table, two statement-level triggers read transition tables, so a bulk insert or
// delete runs one statement per family instead of a few per line. A row-level trigger handles
// updates, and DrugPart gets one row-level function that serves insert, update and delete.
QStringList pgTriggers()
{
    const Dialect d(Engine::PostgreSQL);
    QStringList out;
    for (const QString& table : LineTables()) {
        const std::vector<Family> fs = Of(table);
        const QString time = fs.front().time;
        const QString lower = table.toLower();
        // Lines written or deleted are summed a statement at a time (a restore's or an import's
        // lines together): one statement per family, not a few per line.
        for (const auto& [kind, transition, sign] : {std::tuple{"in", "NewLines", 1}, std::tuple{"out", "OldLines", -1}}) {
            // Returns early when no line in the transition table lies before m, so a statement
            // that writes only newer lines runs no sums. The per-family where still filters line
            // by line.
            QStringList body{QStringLiteral("  IF NOT EXISTS (SELECT 1 FROM %1 WHERE %2 < m) THEN RETURN NULL; END IF;\n")
                                 .arg(QLatin1String(transition), time)};
            for (const Family& f : fs) {
                // joined is left empty, so split families join the DrugPart table itself.
                Lines lines{QLatin1String(transition) + QStringLiteral(" S"), QStringLiteral(" and S.%1<m").arg(f.time), {}};
                body << pgStep(AddStatement(f, d, lines, sign));
                if (sign < 0)
                    body << pgStep(EmptiedStatement(f, d, lines));
            }
            // For SaleDetail and "in" this yields sums_in_saledetail, run by tr_SaleDetail_SumsIn
            // AFTER INSERT ... REFERENCING NEW TABLE AS NewLines.
            const QString function = QStringLiteral("sums_%1_%2").arg(QLatin1String(kind), lower);
            out << pgFunction(function, body)
                << QStringLiteral("CREATE TRIGGER tr_%1_Sums%2 AFTER %3 ON %1 REFERENCING %4 TABLE AS %5 FOR EACH STATEMENT EXECUTE FUNCTION %6()")
                       .arg(table, sign > 0 ? QStringLiteral("In") : QStringLiteral("Out"),
                            sign > 0 ? QStringLiteral("INSERT") : QStringLiteral("DELETE"), sign > 0 ? QStringLiteral("NEW") : QStringLiteral("OLD"),
                            QLatin1String(transition), function);
        }
        // OLD is taken back before NEW is added; each statement is guarded by IF on that row's
        // time against m, using the first family's time column.
        QStringList body;
        for (const auto& [row, sign] : {std::pair{"OLD", -1}, std::pair{"NEW", 1}})
            for (const QString& s : rowStatements(fs, d, QLatin1String(row), sign, QStringLiteral("m")))
                body << QStringLiteral("  IF %1.%2 < m THEN %3; END IF;\n").arg(QLatin1String(row), time, s);
        const QString function = QStringLiteral("sums_change_%1").arg(lower);
        out << pgFunction(function, body)
            << QStringLiteral("CREATE TRIGGER tr_%1_SumsChange AFTER UPDATE OF %2 ON %1 FOR EACH ROW EXECUTE FUNCTION %3()")
                   .arg(table, watched(fs).join(QLatin1Char(',')), function);
    }
    {
        const QString table = QStringLiteral("DrugPart");
        std::vector<Family> fs;
        QStringList keyed;
        for (const Family& f : All())
            if (f.joinTable == table) {
                fs.push_back(f);
                for (const QString& c : f.joinColumns)
                    if (!keyed.contains(c))
                        keyed << c;
            }
        QStringList body;
        // One function serves every operation: the OLD half runs unless the operation is INSERT
        // (which has no OLD row), and the NEW half unless it is DELETE. An UPDATE runs both,
        // taking the part's lines back at the old setting and then adding them at the new one.
        for (const auto& [row, sign, op] : {std::tuple{"OLD", -1, "INSERT"}, std::tuple{"NEW", 1, "DELETE"}}) {
            QStringList s;
            for (const Family& f : fs) {
                Lines lines = TableLines(f, QStringLiteral(" and S.%1<m").arg(f.time));
                lines.joined = RowOf(f.joinColumns, QLatin1String(row)) + QStringLiteral(" P");
                s << AddStatement(f, d, lines, sign);
                if (sign < 0)
                    s << EmptiedStatement(f, d, lines);
            }
            body << QStringLiteral("  IF TG_OP <> '%1' THEN %2; END IF;\n").arg(QLatin1String(op), s.join(QStringLiteral("; ")));
        }
        out << pgFunction(QStringLiteral("sums_split"), body)
            << QStringLiteral("CREATE TRIGGER tr_DrugPart_Sums AFTER INSERT OR DELETE OR UPDATE OF %1 ON DrugPart FOR EACH ROW EXECUTE FUNCTION sums_split()")
                   .arg(keyed.join(QLatin1Char(',')));
    }
    return out;
}

} // namespace

// Built once, on the first call, as a function-local static. Fields follow Family's order:
// sumTable, lineTable, time, days, keys, count, values, joinTable, joinOn, joinColumns,
// lineColumns, carried, key. The two families of a sum table differ by the literal IsPart key,
// which OwnRows selects.
const std::vector<Family>& All()
{
    static const std::vector<Family> all = [] {
        const QStringList drugColumns = plus({QStringLiteral("Drug_ID"), QStringLiteral("Cabinet")}, SaleLineColumns);
        const QStringList personColumns = plus({QStringLiteral("Sale_ID"), QStringLiteral("Oper_ID")}, SaleLineColumns);
        const QString split = QStringLiteral("DrugPart");
        const QString splitOn = QStringLiteral("P.Part_ID=S.Part_ID");
        const QStringList splitColumns{QStringLiteral("Part_ID"), QStringLiteral("PartAmount")};
        std::vector<Family> f;
        // Whole packs per drug and place, opened-pack parts per part (in parts: readers divide by
        // the part's setting as it is now).
        f.push_back({QStringLiteral("SaleSumDrug"), QStringLiteral("SaleDetail"), QStringLiteral("SaleTime"), false,
                     {{QStringLiteral("IsPart"), QStringLiteral("0")},
                      {QStringLiteral("Item"), QStringLiteral("coalesce(S.Drug_ID,0)")},
                      {QStringLiteral("Cabinet"), QStringLiteral("coalesce(S.Cabinet,'')")}},
                     QStringLiteral("Lines"), saleValues(Formula::Qty), {}, {}, {},
                     plus({QStringLiteral("SaleTime"), QStringLiteral("Drug_ID"), QStringLiteral("Cabinet")}, SaleLineColumns.mid(1)),
                     {QStringLiteral("Cabinet")}, QStringLiteral("AutoIndex")});
        f.push_back({QStringLiteral("SaleSumDrug"), QStringLiteral("PartSaleDetail"), QStringLiteral("SaleTime"), false,
                     {{QStringLiteral("IsPart"), QStringLiteral("1")},
                      {QStringLiteral("Item"), QStringLiteral("coalesce(S.Part_ID,0)")},
                      {QStringLiteral("Cabinet"), QStringLiteral("''")}},
                     QStringLiteral("Lines"), saleValues(Formula::Qty), {}, {}, {},
                     plus({QStringLiteral("SaleTime"), QStringLiteral("Part_ID")}, SaleLineColumns.mid(1)), {}, QStringLiteral("AutoIndex")});
        // Per day, salesperson and cashier; parts count in packs at their split setting, and only
        // while the setting exists.
        f.push_back({QStringLiteral("SaleSumPerson"), QStringLiteral("SaleDetail"), QStringLiteral("SaleTime"), true,
                     {{QStringLiteral("IsPart"), QStringLiteral("0")},
                      {QStringLiteral("Sale_ID"), QStringLiteral("coalesce(S.Sale_ID,'')")},
                      {QStringLiteral("Oper_ID"), QStringLiteral("coalesce(S.Oper_ID,'')")}},
                     QStringLiteral("Lines"), personValues(Formula::Qty), {}, {}, {},
                     plus({QStringLiteral("SaleTime"), QStringLiteral("Sale_ID"), QStringLiteral("Oper_ID")}, SaleLineColumns.mid(1)), {},
                     QStringLiteral("AutoIndex")});
        f.push_back({QStringLiteral("SaleSumPerson"), QStringLiteral("PartSaleDetail"), QStringLiteral("SaleTime"), true,
                     {{QStringLiteral("IsPart"), QStringLiteral("1")},
                      {QStringLiteral("Sale_ID"), QStringLiteral("coalesce(S.Sale_ID,'')")},
                      {QStringLiteral("Oper_ID"), QStringLiteral("coalesce(S.Oper_ID,'')")}},
                     QStringLiteral("Lines"), personValues(Formula::PartPacks), split, splitOn, splitColumns,
                     plus({QStringLiteral("SaleTime"), QStringLiteral("Part_ID"), QStringLiteral("Sale_ID"), QStringLiteral("Oper_ID")},
                          SaleLineColumns.mid(1)),
                     {}, QStringLiteral("AutoIndex")});
        // Named customers' account movements per month and year, customer and operator.
        f.push_back({QStringLiteral("CustomerSum"), QStringLiteral("CustomerDetail"), QStringLiteral("SaleDate"), false,
                     {{QStringLiteral("Customer_ID"), QStringLiteral("coalesce(S.Customer_ID,-1)")},
                      {QStringLiteral("Oper_ID"), QStringLiteral("coalesce(S.Oper_ID,'')")}},
                     QStringLiteral("Moves"),
                     {{QStringLiteral("AmountTotal"), QStringLiteral("S.AmountTotal")},
                      {QStringLiteral("RealAmount"), Formula::Real},
                      {QStringLiteral("Cash"), QStringLiteral("S.Cash")},
                      {QStringLiteral("Net"), Formula::Net}},
                     {}, {}, {},
                     {QStringLiteral("SaleDate"), QStringLiteral("Customer_ID"), QStringLiteral("Oper_ID"), QStringLiteral("AmountTotal"),
                      QStringLiteral("Discount"), QStringLiteral("Cash")},
                     {}});
        return f;
    }();
    return all;
}

// Keeps All()'s order and matches the table name case-insensitively; a table that no family reads
// gives an empty vector.
std::vector<Family> Of(const QString& lineTable)
{
    std::vector<Family> out;
    for (const Family& f : All())
        if (f.lineTable.compare(lineTable, Qt::CaseInsensitive) == 0)
            out.push_back(f);
    return out;
}

// First-seen order, each name once: SaleSumDrug, SaleSumPerson, CustomerSum.
QStringList SumTables()
{
    QStringList out;
    for (const Family& f : All())
        if (!out.contains(f.sumTable))
            out << f.sumTable;
    return out;
}

// First-seen order, each name once: SaleDetail, PartSaleDetail, CustomerDetail.
QStringList LineTables()
{
    QStringList out;
    for (const Family& f : All())
        if (!out.contains(f.lineTable))
            out << f.lineTable;
    return out;
}

// {Part_ID, PartAmount} with NEW gives "(select NEW.Part_ID as Part_ID,NEW.PartAmount as
// PartAmount)": a trigger's row becomes a one-row table, so the same statement text works for rows
// and for tables.
QString RowOf(const QStringList& columns, const QString& row)
{
    QStringList c;
    for (const QString& col : columns)
        c << QStringLiteral("%1.%2 as %2").arg(row, col);
    return QStringLiteral("(select %1)").arg(c.join(QLatin1Char(',')));
}

Lines TableLines(const Family& f, const QString& where)
{
    return {f.lineTable + QStringLiteral(" S"), where, {}};
}

Lines RowLines(const Family& f, const QString& row, const QString& where)
{
    return {RowOf(f.lineColumns, row) + QStringLiteral(" S"), where, {}};
}

// For the whole-pack person family the keys are SumDay, IsPart, Sale_ID and Oper_ID, grouped by
// 1,2,3,4 so the expressions are not repeated. Sign -1 puts "-" before count(*) and before each
// sum. coalesce turns a sum over NULLs into 0; otherwise the upsert's X.col+NULL would make the
// stored figure NULL.
QString AddStatement(const Family& f, const Dialect& d, const Lines& lines, int sign)
{
    const std::vector<Column> keys = allKeys(f, d);
    const QString s = sign < 0 ? QStringLiteral("-") : QString();
    QStringList sums{s + QStringLiteral("count(*)")};
    for (const QString& v : exprs(f.values))
        sums << QStringLiteral("%1coalesce(sum(%2),0)").arg(s, v);
    QStringList groups;
    for (size_t i = 1; i <= keys.size(); ++i)
        groups << QString::number(i);
    return QStringLiteral("insert into %1 (%2,%3) select %4,%5 from %6 group by %7")
               .arg(target(f, d), names(keys).join(QLatin1Char(',')), figureNames(f), exprs(keys).join(QLatin1Char(',')),
                    sums.join(QLatin1Char(',')), fromOf(f, d, lines), groups.join(QLatin1Char(',')))
           + upsert(f, d);
}

// Uses the same FROM and key expressions as AddStatement, so it reaches only the rows those lines
// fall in, and it deletes those whose count is 0.
QString EmptiedStatement(const Family& f, const Dialect& d, const Lines& lines)
{
    const std::vector<Column> keys = allKeys(f, d);
    return QStringLiteral("delete from %1 where %2=0 and (%3) in (select %4 from %5)")
        .arg(f.sumTable, f.count, names(keys).join(QLatin1Char(',')), exprs(keys).join(QLatin1Char(',')), fromOf(f, d, lines));
}

// Keeps the keys whose expression reads no column of S (constants), seeded with "1=1" so the text
// stays valid when there are none. For the whole-pack drug family with alias T it gives "1=1 and
// T.IsPart=0", and for CustomerSum just "1=1".
QString OwnRows(const Family& f, const QString& alias)
{
    QStringList own{QStringLiteral("1=1")};
    for (const Column& k : f.keys)
        if (!k.expr.contains(QStringLiteral("S.")))
            own << (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + k.name + QLatin1Char('=') + k.expr;
    return own.join(QStringLiteral(" and "));
}

// Key names are the same in both dialects (only the expressions differ), so any Dialect serves
// here.
QStringList KeyColumns(const Family& f)
{
    return names(allKeys(f, Dialect(Engine::PostgreSQL)));
}

QStringList FigureColumns(const Family& f)
{
    return figures(f);
}

// a and b are placed as given (placeholders or expressions); the range is half-open, taking a and
// leaving out b.
QString RowsWithin(const Family& f, const QString& a, const QString& b)
{
    const QString key = f.days ? QStringLiteral("SumDay") : QStringLiteral("SumStart");
    return QStringLiteral("%1>=%2 and %1<%3").arg(key, a, b);
}

// key must name one of the family's key columns. For SaleSumDrug with key Cabinet, each row with
// Cabinet=:from is copied with Cabinet set to :to, and each figure is added into any row that
// already has those keys. The second statement then deletes the rows that held :from.
QStringList MoveKey(const Family& f, const QString& key, const QString& from, const QString& to)
{
    const Dialect pg(Engine::PostgreSQL); // the key names only
    QStringList columns = names(allKeys(f, pg));
    QStringList values = columns;
    values[columns.indexOf(key)] = to;
    columns << f.count << names(f.values);
    values << f.count << names(f.values);
    QStringList set;
    for (const QString& c : figures(f))
        set << QStringLiteral("%1=X.%1+excluded.%1").arg(c);
    return {QStringLiteral("insert into %1 as X (%2) select %3 from %1 where %4=%5 on conflict (%6) do update set %7")
                .arg(f.sumTable, columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')), key, from,
                     names(allKeys(f, pg)).join(QLatin1Char(',')), set.join(QLatin1Char(','))),
            QStringLiteral("delete from %1 where %2=%3").arg(f.sumTable, key, from)};
}

// On SQLite the time is text whose first 10, 7 and 4 characters are the day, the month and the
// year; any unit other than day or month is treated as year.
QString Truncated(const Dialect& d, const char* unit, const QString& column)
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

// Any engine other than PostgreSQL gets the SQLite triggers.
QStringList TriggerStatements(Engine engine)
{
    return engine == Engine::PostgreSQL ? pgTriggers() : sqliteTriggers();
}

std::vector<std::pair<QString, QString>> TriggerNames(Engine engine)
{
    // The lazy .*? stops at the first " ON ", so "CREATE TRIGGER tr_X_SumsChange AFTER UPDATE OF
    // a,b ON X WHEN" captures X. The function statements begin differently and are skipped; pairs
    // are (table, name).
    static const QRegularExpression created(QStringLiteral("^CREATE TRIGGER (\\w+) .*? ON (\\w+) "));
    std::vector<std::pair<QString, QString>> out;
    for (const QString& s : TriggerStatements(engine)) {
        const auto m = created.match(s);
        if (m.hasMatch())
            out.emplace_back(m.captured(2), m.captured(1));
    }
    return out;
}

// Replaces every "S." in the text: "S.OutPrice*S.SaleOnce" over CD becomes
// "CD.OutPrice*CD.SaleOnce".
QString Over(const QString& expr, const QString& alias)
{
    return QString(expr).replace(QStringLiteral("S."), alias + QLatin1Char('.'));
}

} // namespace SumFamilies
