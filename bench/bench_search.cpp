// The common drug search at 50,000 drugs, per key length: as the drug picker's list runs it
// (the statement, its first page and a screenful of the picker's columns read), and as
// OpenDrugSearch runs it (a plain query and its first 100 rows). Beside each figure the
// engine's own time for the same statements, on a warm connection of the same kind.
#include "BenchGen.h"
#include "Common.h"
#include "DrugSearch.h"
#include "EngineTime.h"
#include "Msg.h"
#include "ui/DrugPicker.h"
#include "ui/ListQueryModel.h"
#include "ui/QueryList.h"

#include <QApplication>
#include <QSqlQuery>

#include <cstdio>

namespace {

QStringList keys(int len, int count)
{
    QRandomGenerator rng(len * 7919);
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << BenchGen::pinyinCode(rng, len, len).toLower();
    return out;
}

// The statement the picker runs for a key, and whether it asked how many codes match first.
struct PickerStatement {
    DrugSearchStatement statement;
    bool counted;
};
PickerStatement pickerStatement(const QSqlDatabase& db, const QString& key)
{
    const bool few = FewCodeMatches(db, key);
    return {DrugSearch(Dialect::of(db), key, few), AsksFewCodeMatches(Dialect::of(db), key)};
}

// The picker's list for a key, as the program runs it (its first read as long as the picker's)
// and on the engine alone (the count of code matches included where the program asks it).
Beside pickerList(const QSqlDatabase& db, const QStringList& ks, const DrugPicker& picker, ListQueryModel& list, EngineTime& engine,
                  EngineTime& counter)
{
    const Dialect d = Dialect::of(db);
    const int rows = picker.list->firstReadRows();
    list.setPageSize(rows);
    return besideMs(
        static_cast<int>(ks.size()),
        [&](int i) {
            const DrugSearchStatement s = pickerStatement(db, ks.at(i)).statement;
            list.setStatement(db, s.sql + QStringLiteral(" order by ") + s.order, s.binds);
            readScreenful(static_cast<const QAbstractItemModel&>(list));
        },
        [&](int i) {
            const PickerStatement p = pickerStatement(db, ks.at(i));
            const double countMs = p.counted ? counter.ms(FewCodeMatchesSql(d), FewCodeMatchesBinds(ks.at(i)), 1) : 0;
            const double listMs = engine.ms(p.statement.sql + QStringLiteral(" order by ") + p.statement.order, p.statement.binds, rows);
            return countMs < 0 || listMs < 0 ? -1 : countMs + listMs;
        });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the picker is a widget
    Msg::Recorder quiet;          // failures fail the figure, they are not shown
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::DataModule}, [&](const BenchGen::EngineRun& turn) {
        QSqlDatabase db = turn.db();
        const Dialect d = Dialect::of(db);
        // Every keystroke: 5 ms on SQLite, 10 ms on PostgreSQL.
        const double target = d.isPostgres() ? 10 : 5;
        EngineTime listEngine(db, EngineTime::Like::List);
        EngineTime mainEngine(db, EngineTime::Like::Main);
        const DrugPicker picker;
        std::printf("== The drug search on %s, %d drugs (200 keys each)\n", qPrintable(turn.name), sizes.drugs);
        for (int len = 1; len <= 4; ++len) {
            const QStringList ks = keys(len, 200);
            const int n = static_cast<int>(ks.size());
            // The picker's list model with its columns (the view that paints them left out):
            // each key replaces the last list, as on a screen.
            ListQueryModel list;
            list.setColumns(picker.list->listModel()->columns());
            const Beside streamed = pickerList(db, ks, picker, list, listEngine, mainEngine);
            list.clear();
            printBeside(QStringLiteral("%1-letter key, the picker's list (first page)").arg(len), streamed.program, streamed.engine, target);

            QSqlQuery q(db);
            q.setForwardOnly(true);
            const Beside plain = besideMs(
                n,
                [&](int i) {
                    OpenDrugSearch(q, ks.at(i));
                    for (int r = 0; r < 100 && q.next(); ++r)
                        q.value(0);
                    q.finish();
                },
                [&](int i) {
                    const PickerStatement p = pickerStatement(db, ks.at(i));
                    const double countMs = p.counted ? mainEngine.ms(FewCodeMatchesSql(d), FewCodeMatchesBinds(ks.at(i)), 1) : 0;
                    const double listMs = mainEngine.ms(p.statement.sql + QStringLiteral(" order By ") + p.statement.order,
                                                        p.statement.binds, 100, EngineTime::Kind::Plain);
                    return countMs < 0 || listMs < 0 ? -1 : countMs + listMs;
                });
            printBeside(QStringLiteral("%1-letter key, OpenDrugSearch, the whole result (first 100 rows read)").arg(len), plain.program,
                        plain.engine, target);
        }
        {
            // The first key of a drug number, or a letter that only Wubi codes start with: few
            // drugs match, spread over the whole code order.
            QStringList ks;
            for (int i = 0; i < 200; ++i)
                ks << QString(QChar(u"123456789iouv"[i % 13]));
            ListQueryModel list;
            list.setColumns(picker.list->listModel()->columns());
            const Beside sparse = pickerList(db, ks, picker, list, listEngine, mainEngine);
            list.clear();
            printBeside(QStringLiteral("1-character key that few codes start with (a digit, i, o, u, v), the picker's list"), sparse.program,
                        sparse.engine, target);
        }
        return true;
    });
}
