// First-time approvals at realistic size: each keystroke of the unapproved drug search and of
// the supplier pickers, saving a drug and a supplier approval (the drug's beside its two
// password checks), a year's query page of each, and the preview of 100 approvals of each.
// Every write is undone, and the signers' passwords are put back as they were.
#include "BenchGen.h"
#include "app/Operators.h"
#include "app/ui/NamePicker.h"
#include "masterdata/DrugCheckData.h"
#include "masterdata/DrugCheckRpt.h"
#include "masterdata/SupplyerCheckData.h"
#include "masterdata/SupplyerCheckRpt.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

namespace {

// Runs the query on the current engine's connection and gives the first column of its first row,
// or an invalid QVariant when the query fails or returns no row; callers then read that as an
// empty string or 0.
QVariant scalar(const QString& sql, const Sql::Binds& binds = {})
{
    QSqlQuery q(DM().db());
    return Sql::run(q, sql, binds) && q.next() ? q.value(0) : QVariant();
}

// True when the statement ran; otherwise the error goes to stderr and false comes back, so a
// failed undo shows in the output and, where the caller folds it into its flag, turns the figure
// into -1.
bool exec(const QString& sql, const Sql::Binds& binds)
{
    Sql::Error e;
    if (Sql::exec(DM().db(), sql, binds, &e))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(e.text));
    return false;
}

// Runs the statement and reads up to `limit` rows (all when negative); -1 rows on failure.
double readMs(const QString& sql, const Sql::Binds& binds, int limit, int* rows)
{
    // The median of 11 runs; each run sets *rows to 0 first, so afterwards it holds the count read
    // by whichever run came last, or -1 if that run failed.
    return BenchGen::medianMs(11, [&](int) {
        QSqlQuery q(DM().db());
        q.setForwardOnly(true);
        *rows = 0;
        if (!Sql::run(q, sql, binds)) {
            *rows = -1;
            return;
        }
        // With a limit of 40 the loop stops after 40 rows, as for a first page shown; reading
        // column 0 makes each row's fetch part of the time.
        while ((limit < 0 || *rows < limit) && q.next()) {
            q.value(0);
            ++*rows;
        }
    });
}

void figure(const QString& what, double ms, int rows, double target)
{
    // A negative row count marks a failed query: the label then has no row count and -1 is passed
    // as the time.
    BenchGen::printFigure(rows >= 0 ? QStringLiteral("%1 (%2 rows)").arg(what).arg(rows) : what, rows < 0 ? -1 : ms, target);
}

void benchSearches()
{
    const Dialect d = DM().dialect();
    // A pinyin code of at least three characters from the first unapproved, non-herbal drug gives
    // the keystrokes to replay; with no such drug it is empty and every search below runs with an
    // empty code.
    const QString code = scalar(QStringLiteral("select py_code from DrugInfo where IsHerbal=0 and (IsChecked=0 or IsChecked is null)"
                                               " and length(py_code) >= 3 order by Drug_ID")
                                + d.limit(1))
                             .toString();
    int rows = 0;
    // Each keystroke in turn: for a code "abcd" the searches use "", "a", "ab" and "abc", and each
    // gets its own figure.
    for (const QString& c : {QString(), code.left(1), code.left(2), code.left(3)}) {
        Sql::Binds binds;
        const QString sql = drugcheck::UnapprovedDrugsSql(d, c, &binds);
        const double ms = readMs(sql, binds, -1, &rows);
        figure(QStringLiteral("unapproved drug search, code %1").arg(c.isEmpty() ? QStringLiteral("(empty)") : c), ms, rows, 20);
    }

    // The approval page's pickers search the supplier's pinyin and second code.
    NamePicker::Source src = NamePicker::suppliers();
    src.codeCol2 = QStringLiteral("d_code");
    NamePicker picker(src);
    // Supplier 1's pinyin and second code give the picker's keystrokes: one to three characters of
    // the first, two of the second.
    const QString py = scalar(QStringLiteral("select py_code from SupplyerInfo where Supplyer_ID = 1")).toString();
    const QString dc = scalar(QStringLiteral("select d_code from SupplyerInfo where Supplyer_ID = 1")).toString();
    for (const QString& c : {py.left(1), py.left(2), py.left(3), dc.left(2)}) {
        bool ok = true;
        // The search stands before `&& ok`, so it still runs and is timed after an earlier
        // failure; one failed run makes the whole figure -1.
        const double ms = BenchGen::medianMs(11, [&](int) { ok = picker.search(c) && ok; });
        BenchGen::printFigure(QStringLiteral("supplier picker, code %1").arg(c), ok ? ms : -1, 20);
    }
}

// Takes the vector by value, so sorting leaves the caller's copy alone; an even count gives the
// upper middle value, e.g. 1, 2, 3, 4 give 3, and an empty vector gives -1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

void benchSaves()
{
    const QSqlDatabase db = DM().db();
    const Dialect d = DM().dialect();
    // Two signers with known passwords for the run; their stored hashes are put back after.
    const QString q1 = QStringLiteral("01"), q2 = QStringLiteral("02"), pwd = QStringLiteral("bench-sign");
    // The current hashes are read before anything changes; the two updates after the drug figures
    // write them back.
    const QVariant old1 = scalar(QStringLiteral("select OperPwd from OperInfo where Oper_ID=:id"), {{QStringLiteral(":id"), q1}});
    const QVariant old2 = scalar(QStringLiteral("select OperPwd from OperInfo where Oper_ID=:id"), {{QStringLiteral(":id"), q2}});
    if (!SetOperatorPassword(db, q1, pwd) || !SetOperatorPassword(db, q2, pwd)) {
        BenchGen::printFigure(QStringLiteral("save a drug approval (signers' passwords not set)"), -1, 100);
        return;
    }

    // Unapproved drugs with no approval rows, so undoing a save is deleting the drug's rows.
    QSqlQuery q(db);
    // Each drug's IsChecked and IsActive are kept as QVariant, so a null goes back as null when
    // the save is undone; at most 11 drugs are taken.
    std::vector<std::tuple<int, QVariant, QVariant>> drugs;
    if (Sql::run(q, QStringLiteral("select Drug_ID, IsChecked, IsActive from DrugInfo D where IsHerbal=0 and (IsChecked=0 or IsChecked is null)"
                                   " and not exists(select 1 from DrugCheck C where C.Drug_ID=D.Drug_ID) order by Drug_ID")
                         + d.limit(11),
                 {}))
        while (q.next())
            drugs.emplace_back(q.value(0).toInt(), q.value(1), q.value(2));
    std::vector<double> totals, checks, saves;
    // With no drug to approve, ok starts false and all three drug figures print -1.
    bool ok = !drugs.empty();
    for (const auto& [id, checked, active] : drugs) {
        drugcheck::DrugApproval a;
        a.drugId = id;
        a.qualityId = q1;
        a.qualityPassword = pwd;
        a.headId = q2;
        a.headPassword = pwd;
        for (const QString& c : drugcheck::ReviewColumns())
            a.review.emplace_back(QLatin1Char(':') + c, QStringLiteral("合格"));
        QElapsedTimer t;
        t.start();
        // The two checks are timed on their own first; ApproveDrug, given both passwords in `a`,
        // is then timed alone as the whole save, and the checks' time taken from it gives the
        // third figure.
        const bool signedOk = VerifyOperatorPassword(db, q1, pwd) && VerifyOperatorPassword(db, q2, pwd);
        const double checkMs = t.nsecsElapsed() / 1e6;
        t.restart();
        const drugcheck::ApproveResult r = drugcheck::ApproveDrug(db, a);
        const double totalMs = t.nsecsElapsed() / 1e6;
        ok = ok && signedOk && r == drugcheck::ApproveResult::Approved;
        checks.push_back(checkMs);
        totals.push_back(totalMs);
        saves.push_back(totalMs - checkMs);
        // The undo runs even when the save failed: ok stands last in the chain, so a false ok
        // cannot short-circuit the delete or the reset of IsChecked and IsActive.
        ok = exec(QStringLiteral("delete from DrugCheck where Drug_ID=:id"), {{QStringLiteral(":id"), id}})
             && exec(QStringLiteral("update DrugInfo set IsChecked=:c, IsActive=:a where Drug_ID=:id"),
                     {{QStringLiteral(":c"), checked}, {QStringLiteral(":a"), active}, {QStringLiteral(":id"), id}})
             && ok;
    }
    // The target adds 100 ms for the save to 70 ms for each of the two password checks, 240 ms in
    // all.
    BenchGen::printFigure(QStringLiteral("save a drug approval, all (%1 drugs)").arg(drugs.size()), ok ? median(totals) : -1, 100 + 2 * 70);
    BenchGen::printFigure(QStringLiteral("  of which the two password checks"), ok ? median(checks) : -1, 2 * 70);
    // The hash's own jitter (milliseconds) can exceed the writes: a difference below zero is none.
    BenchGen::printFigure(QStringLiteral("  save besides the password checks (median difference)"), ok ? std::max(0.0, median(saves)) : -1, 100);
    BenchGen::printFigure(QStringLiteral("one signer's password check (supplier signing)"),
                          BenchGen::medianMs(11, [&](int) { VerifyOperatorPassword(db, q1, pwd); }), 70);

    // The saved hashes go back whether or not the drug runs above succeeded.
    exec(QStringLiteral("update OperInfo set OperPwd=:p where Oper_ID=:id"), {{QStringLiteral(":p"), old1}, {QStringLiteral(":id"), q1}});
    exec(QStringLiteral("update OperInfo set OperPwd=:p where Oper_ID=:id"), {{QStringLiteral(":p"), old2}, {QStringLiteral(":id"), q2}});

    // A supplier without an approval: save (the checks and the existence test of the form
    // included), then delete it again.
    const int supplier = scalar(QStringLiteral("select max(Supplyer_ID) from SupplyerInfo S where not exists"
                                               "(select 1 from SupplyerCheck C where C.Supplyer_ID=S.Supplyer_ID)"))
                             .toInt();
    suppliercheck::SupplierApproval s;
    s.supplierId = supplier;
    s.operId = QStringLiteral("01");
    s.check1 = QStringLiteral("02");
    s.check2 = QStringLiteral("03");
    s.check3 = QStringLiteral("04");
    // RegisterMoney gets the number 500, columns whose names end in vtime get null, and every
    // other text column the same approval text.
    for (const QString& c : suppliercheck::TextColumns())
        s.fields.emplace_back(QLatin1Char(':') + c, c == QLatin1String("RegisterMoney") ? QVariant(500)
                                                    : c.endsWith(QLatin1String("vtime"))  ? QVariant()
                                                                                          : QVariant(QStringLiteral("同意")));
    // supplier is 0 when every supplier has an approval, since max over no rows is null and reads
    // as 0; sOk then starts false, the loop is skipped and the figure is -1.
    bool sOk = supplier > 0;
    std::vector<double> sTimes;
    for (int i = 0; i < 11 && sOk; ++i) {
        QElapsedTimer t;
        t.start();
        // An existence test that cannot answer counts as an existing approval, so that run skips
        // the save and fails.
        const bool exists = suppliercheck::ApprovalExists(db, supplier).value_or(true);
        sOk = !exists && suppliercheck::SaveApproval(db, s) == suppliercheck::SaveResult::Saved;
        sTimes.push_back(t.nsecsElapsed() / 1e6);
        // The delete, outside the timed part, must remove exactly one row; it runs even after a
        // failed save, and any failure ends the loop after this run.
        sOk = suppliercheck::DeleteApproval(db, supplier).value_or(0) == 1 && sOk;
    }
    BenchGen::printFigure(QStringLiteral("save a supplier approval"), sOk ? median(sTimes) : -1, 100);
}

void benchQueries()
{
    // The drug approvals are densest in the year three years back.
    const QDate from = QDate::currentDate().addYears(-3), to = from.addYears(1).addDays(-1);
    int rows = 0;
    // A limit of 40 stands for the first page shown, -1 for reading every row.
    for (int limit : {40, -1}) {
        Sql::Binds binds;
        const QString sql = drugcheck::DrugApprovalRecordsSql(from, to, QString(), &binds);
        const double ms = readMs(sql, binds, limit, &rows);
        figure(QStringLiteral("drug approvals of a year, %1").arg(limit < 0 ? QStringLiteral("all rows") : QStringLiteral("first rows")), ms,
               rows, 200);
    }
    // The supplier span ends today and starts a year back plus one day, so it covers one year,
    // both ends included.
    const QDate sTo = QDate::currentDate(), sFrom = sTo.addYears(-1).addDays(1);
    Sql::Binds binds;
    const QString sql = suppliercheck::ApprovalRecordsSql(sFrom, sTo, QString(), &binds);
    const double ms = readMs(sql, binds, -1, &rows);
    figure(QStringLiteral("supplier approvals of a year, all rows"), ms, rows, 200);
}

void benchPreview(const QString& what, const QString& sql, const Rpt::ReportDef& def)
{
    const QString pdf = QDir::tempPath() + QStringLiteral("/bench_approvals.pdf");
    int rows = 0;
    bool ok = true;
    // Only 3 runs, since each loads the rows and renders a whole PDF; rows keeps the last run's
    // count, or 0 when the data did not load.
    const double ms = BenchGen::medianMs(3, [&](int) {
        auto data = Rpt::DataSet::fromSql(DM().db(), sql);
        ok = ok && data && Rpt::Report(def, *data).exportPdf(pdf);
        rows = data ? data->rowCount() : 0;
    });
    BenchGen::printFigure(QStringLiteral("%1 (%2 rows, PDF)").arg(what).arg(rows), ok ? ms : -1, 3000);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSizes sizes;
    // The lambda runs for each engine forEachEngine offers and always returns true; failed figures
    // show as -1 instead.
    return BenchGen::forEachEngine(sizes, {}, [&](const BenchGen::EngineRun& turn) {
        std::printf("== Approvals on %s: %lld drugs (%lld unapproved), %lld suppliers, %lld drug approvals, %lld supplier approvals\n",
                    qPrintable(turn.name), scalar(QStringLiteral("select count(*) from DrugInfo")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from DrugInfo where IsHerbal=0 and (IsChecked=0 or IsChecked is null)")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from SupplyerInfo")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from DrugCheck")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from SupplyerCheck")).toLongLong());
        benchSearches();
        benchSaves();
        benchQueries();
        const Dialect d = DM().dialect();
        // The empty site stands for the default layout; each of the four layouts is timed for both
        // reports on the 100 newest approvals.
        for (const QString& site : {QString(), QStringLiteral("Brennic"), QStringLiteral("Merrisk"), QStringLiteral("Velmark")}) {
            const QString label = site.isEmpty() ? QStringLiteral("default") : site;
            benchPreview(QStringLiteral("preview of 100 drug approvals, %1 layout").arg(label),
                         drugcheck::DrugApprovalsSql() + QStringLiteral(" order by D.CheckTime desc") + d.limit(100),
                         DrugCheckReportDef(site, QStringLiteral("本店"), QStringLiteral("本店")));
            benchPreview(QStringLiteral("preview of 100 supplier approvals, %1 layout").arg(label),
                         suppliercheck::ApprovalsSql() + QStringLiteral(" order by S.CheckDate desc") + d.limit(100),
                         SupplierCheckReportDef(site));
        }
        return true;
    });
}
