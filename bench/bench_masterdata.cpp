// Master data screens at 50,000 drugs, 2,000 suppliers and 10,000 customers: each
// search-as-you-type step (statement, first rows, count, repaint) and opening the dictionary.
#include "BenchGen.h"
#include "EngineTime.h"

#include "masterdata/BaseInfo.h"
#include "masterdata/DrugDict.h"
#include "masterdata/DrugDictData.h"

#include "app/Config.h"
#include "app/DataModule.h"
#include "app/Msg.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QUrl>

#include <algorithm>

#include <cstdio>

bool FillMasterdataBenchArea(const QSqlDatabase& db, const BenchSizes& sizes, QRandomGenerator& rng);

namespace {


int scalarInt(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

QStringList keys(int len, int count, bool digits = false)
{
    QRandomGenerator rng(static_cast<quint32>(len * 7919 + (digits ? 13 : 0)));
    QStringList out;
    for (int i = 0; i < count; ++i) {
        if (digits) {
            QString s;
            for (int d = 0; d < len; ++d)
                s += QLatin1Char(char('0' + rng.bounded(10)));
            out << s;
        } else {
            out << BenchGen::pinyinCode(rng, len, len).toLower();
        }
    }
    return out;
}

// One keystroke's work: the field's new text, the screen's search (statements, first rows,
// count) and, when asked, the repaint of the window; then shown waits for what the screen
// still shows later (a count the server sends while the window is drawn) and, when asked,
// its repaint.
using Shown = std::function<void(bool repaint)>;
void step(QLineEdit* field, const QString& text, const std::function<void()>& search, bool repaint, const Shown& shown)
{
    field->setText(text);
    search();
    if (repaint)
        QCoreApplication::processEvents();
    if (shown)
        shown(repaint);
}

// The engine's own times for the statements behind a figure just printed.
void printEngine(std::vector<double> times)
{
    const Spread e = spreadOfTimes(std::move(times));
    std::printf("    engine alone, the same statements (the figure above also draws the window): median %.3f ms, p90 %.3f ms\n", e.median,
                e.p90);
}

// engine: the engine's own time for the statements the screen ran for the key just typed.
void searchFigures(const QString& what, QLineEdit* field, const std::function<void()>& search, bool digits = false,
                   const Shown& shown = {}, const std::function<double()>& engine = {})
{
    for (int len = digits ? 3 : 1; len <= (digits ? 5 : 4); ++len) {
        const QStringList ks = keys(len, 60, digits);
        step(field, ks.first(), search, true, shown); // warm the statement cache
        const QString label = QStringLiteral("%1, %2-%3 key").arg(what).arg(len).arg(digits ? QStringLiteral("digit") : QStringLiteral("letter"));
        const double ms = BenchGen::medianMs(static_cast<int>(ks.size()), [&](int i) { step(field, ks.at(i), search, true, shown); });
        BenchGen::printFigure(label, ms, 20);
        if (len == 1) {
            // The same keys again, timing the search alone (the repaint follows untimed).
            QElapsedTimer t;
            std::vector<double> work;
            for (const QString& k : ks) {
                t.start();
                step(field, k, search, false, shown);
                work.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
                QCoreApplication::processEvents();
            }
            std::sort(work.begin(), work.end());
            std::printf("    of which the search without the repaint:%*s %9.3f ms\n", 16, "", work[work.size() / 2]);
        }
        if (engine) {
            std::vector<double> own;
            for (const QString& k : ks) {
                step(field, k, search, false, shown);
                QCoreApplication::processEvents();
                own.push_back(engine());
            }
            printEngine(std::move(own));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Msg::Recorder quiet; // failures are counted, not shown
    BenchSizes sizes;
    BenchGen::EngineLoop loop;
    loop.prefix = QStringLiteral("bench_md_");
    loop.prepare = [&](const BenchGen::EngineRun& turn) {
        QSqlDatabase db = QSqlDatabase::database(turn.connection);
        if (scalarInt(db, QStringLiteral("select count(*) from Customer")) >= sizes.customers)
            return true;
        QRandomGenerator rng(20261213);
        Transaction tx(db);
        tx.begin();
        if (!FillMasterdataBenchArea(db, sizes, rng)) {
            std::fprintf(stderr, "%s: cannot generate the master data area\n", qPrintable(turn.name));
            return false;
        }
        tx.commit();
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
        return true;
    };
    return BenchGen::forEachEngine(sizes, loop, [&](const BenchGen::EngineRun& turn) {
        const QSqlDatabase db = DM().db();
        std::printf("== Master data screens on %s: %d drugs, %d suppliers, %d customers, %d manufacturers\n", qPrintable(turn.name),
                    scalarInt(db, QStringLiteral("select count(*) from DrugInfo")),
                    scalarInt(db, QStringLiteral("select count(*) from SupplyerInfo")),
                    scalarInt(db, QStringLiteral("select count(*) from Customer")),
                    scalarInt(db, QStringLiteral("select count(*) from ManufactureInfo")));
        std::fflush(stdout);

        // Opening the dictionary: boxes, the whole unsorted list with its count, the first paint.
        TfrmDrugDict* dict = frmDrugDict();
        dict->resize(1200, 800);
        const Shown counted = [&](bool repaint) {
            dict->rowCount();
            if (repaint)
                QCoreApplication::processEvents(); // the count's label
        };
        const double open = BenchGen::medianMs(11, [&](int) {
            dict->hide();
            dict->show();
            QCoreApplication::processEvents();
            counted(true);
        });
        BenchGen::printFigure(QStringLiteral("open the drug dictionary (%1 rows listed)").arg(dict->rowCount()), open, 300);
        // The statements of an opening or a keystroke on the engine alone: the count, then the
        // list's first read as the screen last ran it.
        EngineTime listEngine(db, EngineTime::Like::List);
        EngineTime mainEngine(db, EngineTime::Like::Main);
        const auto dictEngine = [&] {
            DrugDictSearch s;
            s.py = dict->edtPY->text();
            s.wubi = dict->edtCode->text();
            const DrugDictQuery c = BuildDrugDictCount(Dialect::of(db), s);
            const double count = mainEngine.ms(c.sql, c.binds, 1, EngineTime::Kind::Plain);
            const double list = listEngine.ms(dict->dbgDrug->statement(), dict->dbgDrug->binds(), dict->dbgDrug->firstReadRows());
            return count < 0 || list < 0 ? -1 : count + list;
        };
        std::vector<double> openOwn;
        for (int i = 0; i < 11; ++i)
            openOwn.push_back(dictEngine());
        printEngine(std::move(openOwn));

        searchFigures(QStringLiteral("dictionary by pinyin/barcode"), dict->edtPY, [&] { dict->QueryDrugDict(); }, false, counted, dictEngine);
        searchFigures(QStringLiteral("dictionary by number/barcode"), dict->edtPY, [&] { dict->QueryDrugDict(); }, true, counted, dictEngine);
        dict->edtPY->clear();
        searchFigures(QStringLiteral("dictionary by Wubi"), dict->edtCode, [&] { dict->QueryDrugDict(); }, false, counted, dictEngine);
        dict->edtCode->clear();
        searchFigures(QStringLiteral("dictionary manufacturer picker"), dict->Edt_FactPY, [&] { dict->Edt_FactPY->search(dict->Edt_FactPY->text()); });
        dict->hide();

        TfrmBaseInfo* base = frmBaseInfo();
        base->resize(1200, 800);
        const double openBase = BenchGen::medianMs(5, [&](int) {
            base->hide();
            base->show();
            QCoreApplication::processEvents();
        });
        BenchGen::printFigure(QStringLiteral("open the basic lists screen"), openBase, 300);
        searchFigures(QStringLiteral("suppliers"), base->edtPY, [&] { base->QuerySuppliers(); });
        searchFigures(QStringLiteral("manufacturers"), base->edtManuPY, [&] { base->QueryManufacturers(); });
        base->PageControl1->setCurrentIndex(2);
        searchFigures(QStringLiteral("customers"), base->edtCustPY, [&] { base->QueryCustomers(); });
        base->hide();
        if (!quiet.records.empty())
            std::printf("  %d messages, first: %s\n", static_cast<int>(quiet.records.size()), qPrintable(quiet.records.front().text));
        return true;
    });
}
