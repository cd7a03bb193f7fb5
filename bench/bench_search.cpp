// The common drug search at 50,000 drugs: a query and its first 100 rows, per key length.
#include "BenchGen.h"
#include "Common.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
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

double searchMs(const QSqlDatabase& db, const QStringList& ks)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    return BenchGen::medianMs(static_cast<int>(ks.size()), [&](int i) {
        OpenDrugSearch(q, ks.at(i));
        for (int r = 0; r < 100 && q.next(); ++r)
            q.value(0);
        q.finish();
    });
}

// The same statement, run by the sqlite3 shell on the same file (its own timer).
double shellMs(const QString& key)
{
    const QString p = key.toUpper() + QLatin1Char('%');
    const QString sql = QStringLiteral(
        ".timer on\n.output /dev/null\n"
        "select * from DrugInfo where DrugInfo.IsHerbal=0 and isChecked=1 and (DrugInfo.py_code like '%1' "
        "or DrugInfo.py_code_sec like '%1' or DrugInfo.D_Code like '%1' or DrugInfo.item_code like '%1') order By Py_Code limit 100;\n")
                            .arg(p);
    QProcess sh;
    sh.start(QStringLiteral("sqlite3"), {BenchGen::sqlitePath()});
    sh.write(sql.toUtf8());
    sh.closeWriteChannel();
    sh.waitForFinished(30000);
    const QString out = QString::fromUtf8(sh.readAllStandardOutput() + sh.readAllStandardError());
    const qsizetype at = out.indexOf(QStringLiteral("real "));
    return at < 0 ? -1 : out.mid(at + 5).section(QLatin1Char(' '), 0, 0).toDouble() * 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::Generator}, [&](const BenchGen::EngineRun& turn) {
        QSqlDatabase db = turn.db();
        std::printf("== OpenDrugSearch on %s, %d drugs (median of 200 keys, query + first 100 rows)\n", qPrintable(turn.name), sizes.drugs);
        for (int len = 1; len <= 4; ++len) {
            const QStringList ks = keys(len, 200);
            const double ms = searchMs(db, ks);
            BenchGen::printFigure(QStringLiteral("%1-letter key").arg(len), ms, len == 1 ? 15.0 : 5.0);
            if (turn.engine == Engine::SQLite) {
                std::vector<double> shell;
                for (int i = 0; i < 15; ++i)
                    shell.push_back(shellMs(ks.at(i)));
                std::sort(shell.begin(), shell.end());
                std::printf("    sqlite3 shell, same statement: %.3f ms (ratio %.2f)\n", shell[shell.size() / 2],
                            shell[shell.size() / 2] > 0 ? ms / shell[shell.size() / 2] : 0.0);
            }
        }
        return true;
    });
}
