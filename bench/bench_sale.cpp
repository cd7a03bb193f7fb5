// The till at realistic size (50,000 drugs, 200,000 storage rows): each search-as-you-type
// step, adding a line with its stock test, and the open-line list with the total after a
// change. Uses the shared benchmark database when it holds the storage rows, else a private
// one generated here.
#include "BenchGen.h"
#include "DrugSearch.h"
#include "EngineTime.h"
#include "ui/StreamModel.h"
#include "Common.h"
#include "Schema.h"
#include "sales/SaleData.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cstdio>

namespace {

// Times the till's stock search, adding a sale line and the open-line list, each search beside the
// engine's own time for the same statements, on each benchmark engine. main counts the storage
// rows of the shared database. Below half the target it drops that connection and opens a private
// SQLite file or PostgreSQL database, which fillTill fills with places, drugs and stock the first
// time. Otherwise fillTill only adds the operator and authorises it for the places already in use.
// runEngine then runs the search figures through searchFigure, which pairs searchStep (the
// screen's way) with searchStatement (the same statements for the engine alone), and ends with
// SaleTemp lines it writes and deletes again.
const QString Oper = QStringLiteral("B001");
constexpr int Places = 10;       // 柜台1..柜台6 are counters, 库房7..库房10 store rooms
// Places 9 and 10 get no OperCabinet row, so storage rows drawn there stay outside B001's places.
constexpr int Authorised = 8;    // the operator may use places 1..8

// The number is kept in the name: 3 gives 柜台3 and 7 gives 库房7.
QString placeName(int i)
{
    return (i <= 6 ? QStringLiteral("柜台%1") : QStringLiteral("库房%1")).arg(i);
}

// Runs a statement already prepared and bound. On failure it prints the label and the driver's
// error to stderr and returns false, so the caller can stop the fill.
bool execOk(QSqlQuery& q, const char* what)
{
    if (q.exec())
        return true;
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(q.lastError().text()));
    return false;
}

// Places, the operator, and when missing the drugs and the storage rows with their receipt lines.
bool fillTill(const QSqlDatabase& db, const BenchSizes& s, bool withStock)
{
    // A fixed seed draws the same drugs, prices, places and stock on every build.
    QRandomGenerator rng(4242);
    QSqlQuery q(db);
    // B001 is deleted and inserted again, so a repeated run on the shared database does not add
    // its rows a second time. These three statements' results are not checked.
    q.exec(QStringLiteral("delete from OperCabinet where Oper_ID='B001'"));
    q.exec(QStringLiteral("delete from OperInfo where Oper_ID='B001'"));
    q.exec(QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) values ('B001','收银员','是')"));
    // The shared database already has drugs and stock, so only the authorisations are written, for
    // every distinct Cabinet its StorageInfo names.
    if (!withStock) {
        // The shared database's own places: the operator may use all of them.
        q.prepare(QStringLiteral("insert into OperCabinet (Oper_ID,Cabinet_Name) select distinct 'B001',Cabinet from StorageInfo"
                                 " where Cabinet is not null"));
        return execOk(q, "authorisation");
    }
    for (int i = 1; i <= Places; ++i) {
        // The not-exists guard lets an existing place stay as it is. The name is bound a second
        // time as :n2 for the inner select.
        q.prepare(QStringLiteral("insert into Cabinet (Name,isCabinet) select :n,:c where not exists (select 1 from Cabinet where Name=:n2)"));
        q.bindValue(QStringLiteral(":n"), placeName(i));
        q.bindValue(QStringLiteral(":c"), i <= 6 ? 0 : 1);
        q.bindValue(QStringLiteral(":n2"), placeName(i));
        if (!execOk(q, "places"))
            return false;
        if (i <= Authorised) {
            q.prepare(QStringLiteral("insert into OperCabinet (Oper_ID,Cabinet_Name) values ('B001',:n)"));
            q.bindValue(QStringLiteral(":n"), placeName(i));
            if (!execOk(q, "authorisation"))
                return false;
        }
    }
    QSqlQuery d(db);
    d.prepare(QStringLiteral("insert into DrugInfo (DrugName,DrugSpec,DrugUnit,DrugKind,Manufacturer,PY_Code,PY_Code_Sec,D_Code,"
                             "Item_Code,IsChecked,IsHerbal) values (:n,'10片','盒','西药',:m,:py,:py2,:wb,:bc,1,0)"));
    // Drug_ID is not bound, so the engine assigns it. The storage rows below draw their Drug_ID
    // from 1 to s.drugs.
    for (int i = 0; i < s.drugs; ++i) {
        d.bindValue(QStringLiteral(":n"), QStringLiteral("药品%1").arg(i));
        d.bindValue(QStringLiteral(":m"), QStringLiteral("制药厂%1").arg(rng.bounded(1, 800)));
        d.bindValue(QStringLiteral(":py"), BenchGen::pinyinCode(rng, 2, 8));
        d.bindValue(QStringLiteral(":py2"), BenchGen::pinyinCode(rng, 2, 8));
        d.bindValue(QStringLiteral(":wb"), BenchGen::wubiCode(rng));
        d.bindValue(QStringLiteral(":bc"), BenchGen::barcode(rng));
        if (!execOk(d, "drugs"))
            return false;
    }
    QSqlQuery st(db);
    st.prepare(QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID,StockPrice,ProductNo,ValidTime,Conclusion,StockAmount,Cabinet)"
                              " values (:s,:d,:p,:no,'202812',:c,100,:cab)"));
    QSqlQuery sg(db);
    sg.prepare(QStringLiteral("insert into StorageInfo (Stock_Index,Cabinet,StockAmount,OutPrice,OutPrice1,OutPrice2,IsActive)"
                              " values (:s,:cab,:a,:o,:o1,:o2,:act)"));
    for (int i = 0; i < s.storageRows; ++i) {
        // The key is 2020 followed by i padded to ten digits: i = 42 gives 20200000000042. The
        // same key joins the StockInfo receipt line to its StorageInfo row.
        const QString key = QStringLiteral("2020%1").arg(i, 10, 10, QLatin1Char('0'));
        const QString cab = placeName(rng.bounded(1, Places + 1));
        // Whole cents from 100 to 19999, divided by 100, give prices from 1.00 to 199.99. The
        // receipt price is 70% of this and OutPrice1 is 95%.
        const double price = rng.bounded(100, 20000) / 100.0;
        st.bindValue(QStringLiteral(":s"), key);
        st.bindValue(QStringLiteral(":d"), rng.bounded(1, s.drugs + 1));
        st.bindValue(QStringLiteral(":p"), price * 0.7);
        st.bindValue(QStringLiteral(":no"), QStringLiteral("P%1").arg(rng.bounded(100000)));
        // About 95 in 100 receipt lines carry 合格. sellableCodes counts only those, so the rest
        // never give a sellable code.
        st.bindValue(QStringLiteral(":c"), rng.bounded(100) < 95 ? QStringLiteral("合格") : QStringLiteral("不合格"));
        st.bindValue(QStringLiteral(":cab"), cab);
        if (!execOk(st, "receipt lines"))
            return false;
        sg.bindValue(QStringLiteral(":s"), key);
        sg.bindValue(QStringLiteral(":cab"), cab);
        // About 8 in 100 storage rows get zero stock and about 3 in 100 are inactive, so searches
        // and the stock test also meet empty and inactive rows.
        sg.bindValue(QStringLiteral(":a"), rng.bounded(100) < 8 ? 0 : rng.bounded(1, 200));
        sg.bindValue(QStringLiteral(":o"), price);
        sg.bindValue(QStringLiteral(":o1"), price * 0.95);
        // An empty QVariant leaves OutPrice2 null.
        sg.bindValue(QStringLiteral(":o2"), QVariant());
        sg.bindValue(QStringLiteral(":act"), rng.bounded(100) < 3 ? 0 : 1);
        if (!execOk(sg, "storage rows"))
            return false;
    }
    return true;
}

// Gives -1 when the count fails, and main then treats the database as having no stock.
int storageRows(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("select count(*) from StorageInfo")) && q.next() ? q.value(0).toInt() : -1;
}

// A private SQLite database beside the shared one.
bool openPrivateSqlite(const QString& conn, const BenchSizes& s, QString* error)
{
    // The private file is the shared file's path with bench.db replaced by bench_sale.db.
    QString path = BenchGen::sqlitePath();
    path.replace(QStringLiteral("bench.db"), QStringLiteral("bench_sale.db"));
    ConnectionParams p;
    p.engine = Engine::SQLite;
    p.sqlitePath = path;
    // It is built only when the file is absent. An existing file is used as it stands.
    const bool build = !QFile::exists(path);
    if (build) {
        std::printf("building a private till database %s ...\n", qPrintable(path));
        std::fflush(stdout);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.close();
        {
            // The build connection lives inside this block so that no handle to it remains when
            // removeDatabase runs after the block.
            QSqlDatabase db = AddDatabase(conn + QStringLiteral("_build"), p);
            if (!db.open() || !Schema::build(db, QString(), error))
                return false;
            // The whole fill is one transaction, committed only after every insert succeeded.
            Transaction t(db);
            t.begin();
            if (!fillTill(db, s, true))
                return false;
            t.commit();
            // No ANALYZE: the program's own databases never have statistics.
            db.close();
        }
        QSqlDatabase::removeDatabase(conn + QStringLiteral("_build"));
    }
    return OpenConnection(conn, p, error);
}

// A private PostgreSQL database on the benchmark server.
bool openPrivatePg(const QString& conn, const BenchSizes& s, QString* error)
{
    // The server comes from a URL in the environment. The host is written as host:port, with 5432
    // when the URL gives no port.
    const QUrl url(qEnvironmentVariable("KELVARO_BENCH_PGURL"));
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    p.host = url.host() + QLatin1Char(':') + QString::number(url.port(5432));
    p.user = url.userName();
    p.password = url.password();
    // The name is the URL's path without its leading slash plus _sale: a path of /bench gives
    // bench_sale.
    const QString name = url.path().mid(1) + QStringLiteral("_sale");
    bool build = false;
    {
        // The check and the create run on the postgres database, because the target database may
        // not exist yet.
        p.database = QStringLiteral("postgres");
        QSqlDatabase admin = AddDatabase(conn + QStringLiteral("_admin"), p);
        if (!admin.open()) {
            if (error)
                *error = admin.lastError().text();
            return false;
        }
        QSqlQuery q(admin);
        q.exec(QStringLiteral("select 1 from pg_database where datname='%1'").arg(name));
        // A missing row means the database is new and must be filled. A database found here is
        // used as it stands.
        build = !q.next();
        // template0 is used because a copy of it may take an encoding other than the template's.
        if (build && !q.exec(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(name))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(conn + QStringLiteral("_admin"));
    p.database = name;
    if (build) {
        std::printf("building a private till database %s on PostgreSQL ...\n", qPrintable(name));
        std::fflush(stdout);
        {
            QSqlDatabase db = AddDatabase(conn + QStringLiteral("_build"), p);
            if (!db.open() || !Schema::build(db, QString(), error))
                return false;
            Transaction t(db);
            t.begin();
            if (!fillTill(db, s, true))
                return false;
            t.commit();
            // PostgreSQL gets planner statistics after the fill, unlike the SQLite build.
            QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
            db.close();
        }
        QSqlDatabase::removeDatabase(conn + QStringLiteral("_build"));
    }
    return OpenConnection(conn, p, error);
}

// The pinyin codes of sellable drugs, to type letter by letter.
QStringList sellableCodes(const QSqlDatabase& db, int count)
{
    QSqlQuery q(db);
    // Only drugs with a stocked batch that passed inspection are kept. Ordering by Drug_ID lets
    // the fixed seed pick the same codes each run.
    q.exec(QStringLiteral("select D.PY_Code from DrugInfo D where exists (select 1 from StockInfo ST, StorageInfo S"
                          " where ST.Drug_ID=D.Drug_ID and S.Stock_Index=ST.Stock_Index and S.StockAmount>0 and ST.Conclusion='合格')"
                          " order by D.Drug_ID"));
    QStringList all;
    while (q.next())
        all << q.value(0).toString();
    QStringList out;
    QRandomGenerator rng(77);
    // Codes are drawn with repeats and lower-cased, as typed. When no drug is sellable the list
    // stays empty.
    for (int i = 0; i < count && !all.isEmpty(); ++i)
        out << all.at(rng.bounded(static_cast<int>(all.size()))).toLower();
    return out;
}

// One search as the screen's list runs it: the questions asked first and the statement, then
// the streamed list opens it (on PostgreSQL a cursor), reads its first page of rows and shows a
// screenful of them. searchStatement gives the same statement to time on the engine alone.
struct SearchStatement {
    QString sql;
    Sql::Binds binds;
    bool probed;  // the barcode probe ran first
    bool counted; // so did the count of code matches
};
SearchStatement searchStatement(const QSqlDatabase& db, const QString& text, bool countersOnly)
{
    // searchStep builds its search from the same fields, so the engine times the statements the
    // screen ran.
    const SaleStockSearch s{text, Oper, countersOnly, true};
    const SaleStockSearchList list = SaleStockSearchFor(db, s);
    // The till asks the count only for a search it reads in name order.
    const bool counted = AsksFewCodeMatches(Dialect::of(db), text) && SaleStockSearchByName(db, s);
    // The order is appended here, so sql is the full statement that engine.ms runs.
    return {list.sql + QStringLiteral(" order by ") + list.order, list.binds, SaleStockSearchProbesBarcode(s), counted};
}

void searchStep(const QSqlDatabase& db, const QString& text, bool countersOnly)
{
    const SaleStockSearchList st = SaleStockSearchFor(db, {text, Oper, countersOnly, true});
    // Created once and never deleted. Each call clears it before setting the new statement,
    // including when the next engine's database comes in.
    static StreamModel* list = new StreamModel; // one list, as on the screen: each search replaces the last
    list->clear();
    list->setPageSize(StreamModel::TypingPageSize);
    list->setStatement(db, st.sql + QStringLiteral(" order by ") + st.order, st.binds);
    readScreenful(*list);
    // Only the empty-code figure passes a null text. That list is released before the sale lines
    // are written.
    if (text.isNull() && !list->atEnd())
        list->release(); // the benchmark writes next: give the file up as the idle list would
}

// The search over the keys as the screen runs it, and the same statements (the barcode probe
// of a short key, the list's first page) on the engine alone, printed side by side.
void searchFigure(const QSqlDatabase& db, EngineTime& engine, const QString& what, const QStringList& keys, bool countersOnly,
                  double targetMs)
{
    const int n = static_cast<int>(keys.size());
    // The statements are built before timing begins, so building them is not counted in the
    // engine's figure.
    std::vector<SearchStatement> statements;
    for (const QString& k : keys)
        statements.push_back(searchStatement(db, k, countersOnly));
    const QString probe = SaleBarcodeProbeSql(Dialect::of(db));
    const Beside b = besideMs(
        n, [&](int i) { searchStep(db, keys.at(i), countersOnly); },
        [&](int i) {
            const SearchStatement& st = statements[static_cast<size_t>(i)];
            // The engine time adds up the probe, the count and the list. A -1 from any of them
            // marks the key as failed: probe 0.2 + count 0.5 + list 1.1 gives 1.8 ms, while a
            // failed count gives -1.
            double probeMs = 0;
            if (st.probed)
                probeMs = engine.ms(probe, {{QStringLiteral(":item"), keys.at(i)}}, 1, EngineTime::Kind::Plain);
            if (st.counted && probeMs >= 0) {
                const double countMs = engine.ms(FewCodeMatchesSql(Dialect::of(db), false), FewCodeMatchesBinds(keys.at(i), false), 1);
                probeMs = countMs < 0 ? -1 : probeMs + countMs;
            }
            const double listMs = engine.ms(st.sql, st.binds, StreamModel::TypingPageSize);
            return probeMs < 0 || listMs < 0 ? -1 : probeMs + listMs;
        });
    printBeside(what, b.program, b.engine, targetMs);
}

void runEngine(const QString& label, const QSqlDatabase& db)
{
    std::printf("== The till on %s (%d storage rows)\n", qPrintable(label), storageRows(db));
    const QStringList codes = sellableCodes(db, 200);
    // Every keystroke of the search: 5 ms on SQLite, 10 ms on PostgreSQL.
    const double target = Dialect::of(db).isPostgres() ? 10 : 5;
    EngineTime engine(db);
    {
        // Typing each code letter by letter: every keystroke is one search.
        QStringList steps;
        // A code of length L gives L steps: abc gives a, ab and abc. The step count is the sum of
        // the code lengths.
        for (const QString& c : codes)
            for (int len = 1; len <= c.size(); ++len)
                steps << c.left(len);
        searchFigure(db, engine, QStringLiteral("search-as-you-type, every keystroke of 200 codes (%1 steps)").arg(steps.size()), steps,
                     false, target);
    }
    // left() returns a code shorter than len whole, so short codes repeat their full text.
    for (int len = 1; len <= 4; ++len) {
        QStringList keys;
        for (const QString& c : codes)
            keys << c.left(len);
        searchFigure(db, engine, QStringLiteral("search step, %1 letter(s), all places").arg(len), keys, false, target);
    }
    {
        QStringList keys;
        for (const QString& c : codes)
            keys << c.left(2);
        searchFigure(db, engine, QStringLiteral("search step, 2 letters, counters only"), keys, true, target);
    }
    // Barcodes: the exact match of a scan.
    QStringList barcodes;
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("select Item_Code from DrugInfo where Item_Code is not null order by Drug_ID"));
        QRandomGenerator rng(5);
        QStringList all;
        while (q.next())
            all << q.value(0).toString();
        for (int i = 0; i < 200; ++i)
            barcodes << all.at(rng.bounded(static_cast<int>(all.size())));
    }
    searchFigure(db, engine, QStringLiteral("search by scanned barcode"), barcodes, false, target);
    QStringList numbers;
    // The numbers run 1000, 1097, … up to 1000 + 199 × 97 = 20303, so they have four or five
    // digits.
    for (int i = 0; i < 200; ++i)
        numbers << QString::number(1000 + i * 97);
    searchFigure(db, engine, QStringLiteral("search by drug number"), numbers, false, target);
    {
        QStringList steps;
        for (const QString& n : numbers)
            for (int len = 1; len <= n.size(); ++len)
                steps << n.left(len);
        searchFigure(db, engine, QStringLiteral("drug numbers typed digit by digit, every keystroke (%1 steps)").arg(steps.size()), steps, false,
                     target);
        QStringList rare;
        for (int i = 0; i < 200; ++i)
            rare << QString(QChar(u"123456789iouv"[i % 13]));
        searchFigure(db, engine, QStringLiteral("search step, 1 character few codes start with (a digit, i, o, u, v)"), rare, false, target);
    }
    // Five runs; the figure's target is 1000 ms.
    BenchGen::printFigure(QStringLiteral("empty code: every sellable batch, first 64 rows (not a typing step)"),
                          BenchGen::medianMs(5, [&](int) { searchStep(db, QString(), false); }), 1000);

    // Rows to sell: the first sellable row of each code.
    std::vector<SaleStockRow> rows;
    for (const QString& c : codes) {
        // Only the first row of each code is kept. A code with no row adds nothing, so rows may
        // hold fewer than 200.
        const auto found = SaleStockRows(db, {c, Oper, false, true});
        if (found && !found->empty())
            rows.push_back(found->front());
    }
    QSqlQuery q(db);
    // Every till's open lines are cleared, so the counts below start from nothing.
    q.exec(QStringLiteral("delete from SaleTemp"));
    // Other tills hold open lines too.
    for (int i = 0; i < 500; ++i) {
        // 500 lines are spread over operators T0 to T4, with :o bound as both Oper_ID and Sale_ID.
        // The results of these inserts are not checked.
        const SaleStockRow& r = rows[static_cast<size_t>(i) % rows.size()];
        q.prepare(QStringLiteral("insert into SaleTemp (Storage_Index,Drug_ID,Oper_ID,Sale_ID,SaleAmount,SaleOnce,OutPrice,IsPart)"
                                 " values (:s,:d,:o,:o,0.001,1,1,0)"));
        q.bindValue(QStringLiteral(":s"), r.AutoIndex);
        q.bindValue(QStringLiteral(":d"), r.Drug_ID);
        q.bindValue(QStringLiteral(":o"), QStringLiteral("T%1").arg(i % 5));
        q.exec();
    }
    // At most 40 adds are timed. Each one uses its row's own OutPrice, and a refused add is
    // counted, not stopped.
    const int n = std::min<int>(static_cast<int>(rows.size()), 40);
    int refused = 0;
    const double addMs = BenchGen::medianMs(n, [&](int i) {
        NewSaleLine l{rows[static_cast<size_t>(i)], 0.01, 1, rows[static_cast<size_t>(i)].OutPrice, Oper, Oper};
        if (AddSaleLineToTemp(db, l) != AddLineResult::Added)
            ++refused;
    });
    BenchGen::printFigure(QStringLiteral("add a line with its stock test (%1 refused)").arg(refused), addMs, 10);
    // 50 runs, each loading B001's lines and their total among the 500 lines of the other tills.
    const double listMs = BenchGen::medianMs(50, [&](int) {
        LoadSaleLines(db, Oper, false);
        SaleTempTotal(db, Oper);
    });
    BenchGen::printFigure(QStringLiteral("open-line list and total (%1 lines of the till)").arg(n), listMs, 10);
    // Timed once, not as a median, and printed with no target.
    QElapsedTimer t;
    t.start();
    DeleteEmptyStorageRows(db);
    std::printf("%-60s %9.3f ms   (at login; informational)\n", "full pass over exhausted stock rows", t.nsecsElapsed() / 1e6);
    // The bench lines are removed, so SaleTemp is left empty.
    q.exec(QStringLiteral("delete from SaleTemp"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::Generator, QStringLiteral("bench_sale_")}, [&](const BenchGen::EngineRun& turn) {
        QSqlDatabase db = turn.db();
        // Fewer than half the storage rows (100,000 of 200,000), or a failed count, sends the run
        // to the private database.
        if (storageRows(db) < sizes.storageRows / 2) {
            // The shared database has no stock yet: use a private one with everything the till needs.
            db.close();
            // The handle is emptied before removeDatabase, so no reference to the connection
            // remains.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(turn.connection);
            QString err;
            const bool ok = turn.engine == Engine::SQLite ? openPrivateSqlite(turn.connection, sizes, &err) : openPrivatePg(turn.connection, sizes, &err);
            if (!ok) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(turn.name), qPrintable(err));
                return false;
            }
            // Picks up by name the connection that openPrivateSqlite or openPrivatePg opened.
            db = QSqlDatabase::database(turn.connection);
        } else {
            Transaction t(db);
            t.begin();
            // The result of fillTill is not checked on the shared database.
            fillTill(db, sizes, false);
            t.commit();
            if (turn.engine == Engine::PostgreSQL)
                QSqlQuery(db).exec(QStringLiteral("ANALYZE OperCabinet")); // as autovacuum would
        }
        runEngine(turn.name, db);
        return true;
    });
}
