/*
 * Test helpers: fresh SQLite or PostgreSQL databases copied from a template that is built once per
 * process, rows seeded into the schema's tables, short query helpers, a check that kept summaries
 * match rebuilt ones, and text taken from printed reports. SQLite copies are files in one
 * temporary directory. PostgreSQL copies are databases named after the process id and a counter,
 * recorded so that a post routine drops them when the application object goes. freshDatabase feeds
 * connectFresh, which also sets the globals the SQL code reads.
 */
#include "TestSupport.h"

#include "Summaries.h"

#include "Common.h"
#include "Config.h"
#include "DataModule.h"
#include "Msg.h"
#include "ReportPreview.h"
#include "Schema.h"
#include "Sql.h"

#include <QCoreApplication>
#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <unistd.h>

#include <cmath>
#include <map>

#include <utility>
#include <vector>

namespace TestSupport {
namespace {

// One temporary directory per process, created on first use; it holds the template, every database
// copy and the work directory.
QTemporaryDir& tmp()
{
    static QTemporaryDir dir;
    return dir;
}

// Numbering shared by fresh databases of both engines, so names never repeat within a process.
int& counter()
{
    static int n = 0;
    return n;
}

// Builds the SQLite template once and caches its path; later calls only return it. The local
// handle is reset before the builder name is removed, so no copy of the connection is still in
// use. A failed build aborts the process.
QString sqliteTemplate()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    const QString p = tmp().filePath(QStringLiteral("template.db"));
    QFile::remove(p);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tpl_builder"));
    db.setDatabaseName(p);
    QString err;
    const bool ok = db.open() && Schema::build(db, Schema::defaultChineseTsv(), &err);
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("tpl_builder"));
    if (!ok)
        qFatal("cannot build the test template: %s", qPrintable(err));
    path = p;
    return path;
}

struct PgServer {
    QString host;
    int port = 5432;
    QString user;
    QString password;
};

PgServer pgServer()
{
    const QUrl url(qEnvironmentVariable("KELVARO_TEST_PGURL"));
    PgServer s;
    s.host = url.host().isEmpty() ? QStringLiteral("127.0.0.1") : url.host();
    s.port = url.port(5432);
    s.user = url.userName();
    s.password = url.password();
    return s;
}

// Host and port share one field as "host:port", the form Relay splits at its last colon.
ConnectionParams pgParams(const QString& database)
{
    const PgServer s = pgServer();
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    p.host = s.host + QLatin1Char(':') + QString::number(s.port);
    p.database = database;
    p.user = s.user;
    p.password = s.password;
    return p;
}

// Runs one admin statement on the "postgres" database through a short-lived named connection;
// failures are warned and return false. The inner block lets the handle and query go out of scope
// before the name is removed, and the message level hides notices such as those from DROP ... IF
// EXISTS.
bool pgAdmin(const QString& sql)
{
    const QString name = QStringLiteral("pg_admin");
    bool ok = false;
    {
        QSqlDatabase db = AddDatabase(name, pgParams(QStringLiteral("postgres")));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SET client_min_messages TO warning"));
            ok = q.exec(sql);
            if (!ok)
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        } else {
            qWarning("cannot reach the PostgreSQL test server: %s", qPrintable(db.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The server's databases outlive the process: without this every run left ~500 copies of
// 15 MB behind, enough to fill a small disk during one run of the suite.
QStringList& pgMade()
{
    static QStringList names;
    return names;
}

void dropPgDatabases()
{
    // Copies first, the template they were made from last; FORCE ends this process's own
    // connections, which are still open while the application object goes.
    const QStringList names = pgMade();
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        pgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(*it));
    pgMade().clear();
}

// The drop routine is registered when the list is empty, so it is added once per filling of the
// list.
void madePg(const QString& name)
{
    if (pgMade().isEmpty())
        qAddPostRoutine(dropPgDatabases);
    pgMade() << name;
}

// One template database per test process; every fresh database is a copy of it.
QString pgTemplate()
{
    static QString name;
    if (!name.isEmpty())
        return name;
    // The process id keeps templates of parallel test processes apart; a leftover from an earlier
    // process with the same id is dropped first, and the name is recorded as soon as it is chosen.
    const QString n = QStringLiteral("kt_%1_tpl").arg(::getpid());
    pgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(n));
    madePg(n);
    // template0 lets the database take UTF8 whatever the server's default template uses.
    if (!pgAdmin(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(n)))
        qFatal("cannot create the PostgreSQL test template");
    const QString cname = QStringLiteral("pg_tpl_builder");
    QString err;
    bool ok = false;
    {
        QSqlDatabase db = AddDatabase(cname, pgParams(n));
        ok = db.open() && Schema::build(db, Schema::defaultChineseTsv(), &err);
        db.close();
    }
    QSqlDatabase::removeDatabase(cname);
    if (!ok)
        qFatal("cannot build the PostgreSQL test template: %s", qPrintable(err));
    name = n;
    return name;
}

} // namespace

// SQLite always; PostgreSQL only when the test URL variable is set.
QList<Engine> engines()
{
    QList<Engine> out{Engine::SQLite};
    if (!qEnvironmentVariableIsEmpty("KELVARO_TEST_PGURL"))
        out << Engine::PostgreSQL;
    return out;
}

QString engineName(Engine e)
{
    return e == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
}

// One data row per engine; currentEngine reads the same "engine" column back as an int.
void addEngineRows()
{
    QTest::addColumn<int>("engine");
    for (Engine e : engines())
        QTest::newRow(qPrintable(engineName(e))) << static_cast<int>(e);
}

// Valid only inside a test function whose data table came from addEngineRows.
Engine currentEngine()
{
    return static_cast<Engine>(*static_cast<int*>(QTest::qData("engine", qMetaTypeId<int>())));
}

// The first call also makes the temporary directory the program's work directory, so files such as
// Drug.ini are written there.
QString tempDir()
{
    static bool set = false;
    if (!set) {
        SetWorkDir(tmp().path());
        set = true;
    }
    return tmp().path();
}

// Each call gives a new database: SQLite as file dbN.db copied from the template file, PostgreSQL
// as database kt_<pid>_N created from the template database; e.g. the third call in process 4242
// on PostgreSQL makes kt_4242_3.
ConnectionParams freshDatabase(Engine e)
{
    // Called for its side effect, so the work directory is set before any database is used.
    tempDir();
    const int n = ++counter();
    if (e == Engine::SQLite) {
        ConnectionParams p;
        p.engine = Engine::SQLite;
        p.sqlitePath = tmp().filePath(QStringLiteral("db%1.db").arg(n));
        QFile::remove(p.sqlitePath);
        if (!QFile::copy(sqliteTemplate(), p.sqlitePath))
            qFatal("cannot copy the test template");
        // QFile::copy keeps the source file's permissions; they are set to owner read and write
        // here.
        QFile::setPermissions(p.sqlitePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return p;
    }
    const QString tpl = pgTemplate();
    const QString name = QStringLiteral("kt_%1_%2").arg(::getpid()).arg(n);
    pgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    if (!pgAdmin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, tpl)))
        qFatal("cannot create a PostgreSQL test database");
    madePg(name);
    return pgParams(name);
}

// Connects the program to a fresh database and sets the globals the rest of the code reads:
// IsSQLServer is true for PostgreSQL, and SqlToday takes what the dialect's today() gives.
bool connectFresh(Engine e)
{
    QString err;
    if (!DM().connect(freshDatabase(e), &err)) {
        qWarning("connect failed: %s", qPrintable(err));
        return false;
    }
    IsSQLServer = e == Engine::PostgreSQL;
    SqlToday = DM().dialect().today();
    return true;
}

// Plain exec with no binds; a failure is warned with the SQL text and returns false.
bool exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

bool exec(const QString& sql)
{
    return exec(DM().db(), sql);
}

// First column of the first row; an invalid QVariant, with a warning, when the query fails or
// returns no rows.
QVariant scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return {};
    }
    return q.value(0);
}

QVariant scalar(const QString& sql)
{
    return scalar(DM().db(), sql);
}

// A failing query counts as 0: the empty result becomes an invalid QVariant, which toInt turns
// into 0.
int count(const QString& sql, const Sql::Binds& binds)
{
    return Sql::scalar(DM().db(), sql, binds).value_or(QVariant()).toInt();
}

int tableRows(const QString& table)
{
    return count(QStringLiteral("select count(*) from ") + table);
}

// Opens a second connection named "other" and tries one update, returning the error text, which is
// empty on success. The zero busy timeout makes SQLite fail at once instead of waiting while the
// main connection holds a lock.
QString WriteFromOtherConnection(const ConnectionParams& p)
{
    const QString name = QStringLiteral("other");
    QString error;
    {
        QSqlDatabase other = AddDatabase(name, p);
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (!other.open()) {
            error = other.lastError().text();
        } else {
            QSqlQuery q(other);
            if (!q.exec(QStringLiteral("UPDATE VersionInfo SET Content='x' WHERE Name='Tel'")))
                error = q.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

// Overwrites the work directory's Drug.ini with the text; QVERIFY fails the current test and
// returns when the file cannot be opened.
void writeDrugIni(const QString& text)
{
    QFile f(WorkPath(QStringLiteral("Drug.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

void setIni(const QString& section, const QString& key, const QString& value)
{
    DrugIni ini;
    ini.write(section, key, value);
    ini.save();
}

// False when the window is not exposed within QTest's default wait.
bool showActive(QWidget* w)
{
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return false;
    w->activateWindow();
    return true;
}

// Finds the column by its horizontal header text, taking the first match; an empty string when no
// header matches.
QString shownText(const QAbstractItemModel* model, int row, const QString& title)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == title)
            return model->index(row, c).data().toString();
    return QString();
}

namespace {

using Columns = std::vector<std::pair<QString, QVariant>>;

// One insert of the given columns; a column whose value is an invalid QVariant is left out
// (the column's default), a null value of a type is stored as NULL.
bool insertRow(const QSqlDatabase& db, const QString& table, const Columns& columns)
{
    QStringList names, marks;
    Sql::Binds binds;
    for (const auto& [column, value] : columns) {
        if (!value.isValid())
            continue;
        names << column;
        marks << QLatin1Char(':') + column;
        binds.emplace_back(QLatin1Char(':') + column, value);
    }
    // Placeholders are the column names prefixed with a colon; e.g. columns Name and CType give
    // "insert into Cabinet (Name,CType) values (:Name,:CType)".
    const QString sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    Sql::Error err;
    if (!Sql::exec(db, sql, binds, &err)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(err.text));
        return false;
    }
    return true;
}

bool insertRow(const QString& table, const Columns& columns)
{
    return insertRow(DM().db(), table, columns);
}

// A non-positive id becomes an invalid QVariant, so insertRow leaves the column to its default.
QVariant idOrNothing(int id)
{
    return id > 0 ? QVariant(id) : QVariant();
}

// The highest AutoIndex, taken as the row just inserted; 0 when the table is empty or the query
// fails.
int lastAutoIndex(const QString& table)
{
    return scalar(QStringLiteral("select max(AutoIndex) from %1").arg(table)).toInt();
}

} // namespace

bool addOperator(const QString& id, const QString& name, const QString& active, const QVariant& passwordHash)
{
    return insertRow(QStringLiteral("OperInfo"), {{QStringLiteral("Oper_ID"), id},
                                                  {QStringLiteral("OperName"), name},
                                                  {QStringLiteral("OperPwd"), passwordHash},
                                                  {QStringLiteral("IsActive"), active}});
}

// counter true stores isCabinet 0 and false stores 1; a null type leaves CType to its default.
bool addPlace(const QString& name, bool counter, const QString& type)
{
    return insertRow(QStringLiteral("Cabinet"), {{QStringLiteral("Name"), name},
                                                 {QStringLiteral("CType"), type.isNull() ? QVariant() : QVariant(type)},
                                                 {QStringLiteral("isCabinet"), counter ? 0 : 1}});
}

bool authorise(const QString& operId, const QString& place)
{
    return insertRow(QStringLiteral("OperCabinet"), {{QStringLiteral("Oper_ID"), operId}, {QStringLiteral("Cabinet_Name"), place}});
}

// Seed fields that are invalid QVariants are left out. py is left out only when null, so an empty
// but non-null string is still stored.
bool addDrug(const DrugSeed& d)
{
    QVariant passNo = d.passNo;
    return insertRow(QStringLiteral("DrugInfo"),
                     {{QStringLiteral("Drug_ID"), idOrNothing(d.id)},
                      {QStringLiteral("DrugName"), d.name},
                      {QStringLiteral("DrugSpec"), d.spec},
                      {QStringLiteral("DrugUnit"), d.unit},
                      {QStringLiteral("DrugKind"), d.kind},
                      {QStringLiteral("MedicamentType"), d.medicamentType},
                      {QStringLiteral("Manufacturer"), d.maker},
                      {QStringLiteral("PY_Code"), d.py.isNull() ? QVariant() : QVariant(d.py)},
                      {QStringLiteral("PY_Code_Sec"), d.py2},
                      {QStringLiteral("D_Code"), d.wubi},
                      {QStringLiteral("Item_Code"), d.barcode},
                      {QStringLiteral("IsChecked"), d.checked},
                      {QStringLiteral("IsHerbal"), d.herbal},
                      {QStringLiteral("PassNo"), passNo},
                      {QStringLiteral("ValidTime"), d.validMonths},
                      {QStringLiteral("IsSpecial"), d.special},
                      {QStringLiteral("DrugNation"), d.domestic},
                      {QStringLiteral("IsRecipe"), d.recipe},
                      {QStringLiteral("LowLevel"), d.lowLevel}});
}

bool addDrug(int id, const QString& name, const QString& py, const QString& barcode, const QString& py2,
             const QString& wubi, int herbal)
{
    DrugSeed d;
    d.id = id;
    d.name = name;
    d.py = py;
    // An empty barcode becomes a null string value, stored as NULL rather than left to the
    // column's default.
    d.barcode = barcode.isEmpty() ? QVariant(QString()) : QVariant(barcode);
    d.py2 = py2;
    d.wubi = wubi;
    d.herbal = herbal;
    // Each drug gets a distinct PassNo made from its id.
    d.passNo = QStringLiteral("国药准字%1").arg(id);
    return addDrug(d);
}

// Adds the compound as a herbal drug, then one Mixture row per component; once an insert fails,
// the && skips the remaining ones and false is returned.
bool addCompound(int id, const QString& name, const QString& py, const std::vector<std::pair<int, double>>& components)
{
    DrugSeed d;
    d.id = id;
    d.name = name;
    d.py = py;
    d.unit = QStringLiteral("付");
    d.herbal = 1;
    bool ok = addDrug(d);
    for (const auto& [drug, amount] : components)
        ok = ok
             && Sql::exec(DM().db(), QStringLiteral("insert into Mixture (Herbal_ID,Drug_ID,DrugAmount) values (:h,:d,:a)"),
                          {{QStringLiteral(":h"), id}, {QStringLiteral(":d"), drug}, {QStringLiteral(":a"), amount}});
    return ok;
}

bool addDrugPart(int partId, int drugId, const QString& name, const QString& spec, double packAmount, const QString& unit)
{
    return insertRow(QStringLiteral("DrugPart"), {{QStringLiteral("Part_ID"), partId},
                                                  {QStringLiteral("Drug_ID"), drugId},
                                                  {QStringLiteral("PartName"), name},
                                                  {QStringLiteral("PartSpec"), spec},
                                                  {QStringLiteral("PartAmount"), packAmount},
                                                  {QStringLiteral("DrugUnit"), unit}});
}

bool addBatch(const BatchSeed& b)
{
    return insertRow(QStringLiteral("StockInfo"), {{QStringLiteral("Stock_Index"), b.stockIndex},
                                                   {QStringLiteral("Drug_ID"), b.drugId},
                                                   {QStringLiteral("StockPrice"), b.inPrice},
                                                   {QStringLiteral("ProductNo"), b.productNo},
                                                   {QStringLiteral("ValidTime"), b.validTime},
                                                   {QStringLiteral("Conclusion"), b.conclusion},
                                                   {QStringLiteral("StockAmount"), b.amount},
                                                   {QStringLiteral("Supplyer_ID"), b.supplierId},
                                                   {QStringLiteral("Oper_ID"), b.operId},
                                                   {QStringLiteral("Oper_ID2"), b.operId2},
                                                   {QStringLiteral("StockDate"), b.stockDate},
                                                   {QStringLiteral("Cabinet"), b.cabinet}});
}

// A missing conclusion is stored as NULL instead of being left to the default.
bool addBatch(const QString& stockIndex, int drugId, const QVariant& conclusion, double inPrice, const QString& productNo)
{
    BatchSeed b;
    b.stockIndex = stockIndex;
    b.drugId = drugId;
    b.conclusion = conclusion.isValid() ? conclusion : QVariant(QString());
    b.inPrice = inPrice;
    b.productNo = productNo;
    return addBatch(b);
}

Prices retail(double out)
{
    Prices p;
    p.out = out;
    return p;
}

// Returns the row's AutoIndex: the given one, otherwise the table's highest after the insert; 0
// when the insert fails. Invalid optional prices are stored as NULL, while an invalid autoIndex is
// left out.
int addStorage(const StorageSeed& s)
{
    const Prices& p = s.prices;
    const auto orNull = [](const QVariant& v) { return v.isValid() ? v : QVariant(QString()); };
    if (!insertRow(QStringLiteral("StorageInfo"), {{QStringLiteral("AutoIndex"), s.autoIndex},
                                                   {QStringLiteral("Stock_Index"), s.stockIndex},
                                                   {QStringLiteral("Cabinet"), s.place},
                                                   {QStringLiteral("StockAmount"), s.amount},
                                                   {QStringLiteral("OutPrice"), p.out},
                                                   {QStringLiteral("OutPrice1"), orNull(p.p1)},
                                                   {QStringLiteral("OutPrice2"), orNull(p.p2)},
                                                   {QStringLiteral("OutPrice3"), orNull(p.p3)},
                                                   {QStringLiteral("OutPrice4"), orNull(p.p4)},
                                                   {QStringLiteral("PFPrice"), orNull(p.pf)},
                                                   {QStringLiteral("IsActive"), s.active}}))
        return 0;
    return s.autoIndex.isValid() ? s.autoIndex.toInt() : lastAutoIndex(QStringLiteral("StorageInfo"));
}

int addStorage(const QString& stockIndex, const QString& place, double amount, const Prices& p, int active)
{
    // The trailing {} leaves autoIndex invalid, so the column is left out and the highest
    // AutoIndex is returned.
    return addStorage(StorageSeed{stockIndex, place, amount, p, active, {}});
}

// Same AutoIndex rule as addStorage: the given index, otherwise the highest after the insert, and
// 0 on failure.
int addPartStorage(const QString& stockIndex, const QString& place, double amount, double inPrice, double outPrice,
                   const QVariant& autoIndex)
{
    if (!insertRow(QStringLiteral("PartStorageInfo"), {{QStringLiteral("AutoIndex"), autoIndex},
                                                       {QStringLiteral("Stock_Index"), stockIndex},
                                                       {QStringLiteral("Cabinet"), place},
                                                       {QStringLiteral("InPrice"), inPrice},
                                                       {QStringLiteral("OutPrice"), outPrice},
                                                       {QStringLiteral("StockAmount"), amount}}))
        return 0;
    return autoIndex.isValid() ? autoIndex.toInt() : lastAutoIndex(QStringLiteral("PartStorageInfo"));
}

bool addCustomer(const CustomerSeed& c)
{
    return insertRow(QStringLiteral("Customer"), {{QStringLiteral("Customer_ID"), c.id},
                                                  {QStringLiteral("Name"), c.name},
                                                  {QStringLiteral("d_code"), c.card},
                                                  {QStringLiteral("Receive"), c.receive},
                                                  {QStringLiteral("Pay"), c.pay},
                                                  {QStringLiteral("Credit"), c.credit},
                                                  {QStringLiteral("Discount"), c.discount},
                                                  {QStringLiteral("type"), c.type},
                                                  {QStringLiteral("type1"), c.level}});
}

bool addCustomer(int id, const QString& name, const QString& card, int type, int level)
{
    CustomerSeed c;
    c.id = id;
    c.name = name;
    c.card = card;
    c.type = type;
    c.level = level;
    return addCustomer(c);
}

bool addSupplier(const SupplierSeed& s)
{
    return insertRow(QStringLiteral("SupplyerInfo"), {{QStringLiteral("Supplyer_ID"), s.id},
                                                      {QStringLiteral("Name"), s.name},
                                                      {QStringLiteral("py_code"), s.py},
                                                      {QStringLiteral("d_code"), s.dcode},
                                                      {QStringLiteral("Receive"), s.receive},
                                                      {QStringLiteral("Pay"), s.pay}});
}

bool addOpenLine(const OpenLineSeed& l)
{
    return addOpenLine(DM().db(), l);
}

// Cabinet is never left to its default: a null place is written as an empty string. SaleOnce is
// always 1, and OutPrice1 falls back to price when it is not given.
bool addOpenLine(const QSqlDatabase& db, const OpenLineSeed& l)
{
    return insertRow(db, QStringLiteral("SaleTemp"), {{QStringLiteral("Storage_Index"), l.storageIndex},
                                                  {QStringLiteral("Drug_ID"), l.drugId},
                                                  {QStringLiteral("Oper_ID"), l.operId},
                                                  {QStringLiteral("Sale_ID"), l.salerId},
                                                  {QStringLiteral("Cabinet"), l.place.isNull() ? QString(QLatin1String("")) : l.place},
                                                  {QStringLiteral("Manufacturer"), l.maker},
                                                  {QStringLiteral("ProductNo"), l.productNo},
                                                  {QStringLiteral("SaleAmount"), l.amount},
                                                  {QStringLiteral("SaleOnce"), 1},
                                                  {QStringLiteral("InPrice"), l.inPrice},
                                                  {QStringLiteral("OutPrice"), l.price},
                                                  {QStringLiteral("OutPrice1"), l.price1.isValid() ? l.price1 : QVariant(l.price)},
                                                  {QStringLiteral("SaleTime"), l.saleTime},
                                                  {QStringLiteral("IsPart"), l.isPart}});
}

bool addOpenLine(const QString& operId, int storageIndex, int drugId, double amount, double price, int isPart,
                 const QString& salerId)
{
    OpenLineSeed l;
    l.operId = operId;
    l.storageIndex = storageIndex;
    l.drugId = drugId;
    l.amount = amount;
    l.price = price;
    l.isPart = isPart;
    l.salerId = salerId;
    return addOpenLine(l);
}

// part chooses both the table and the id column: PartSaleDetail with Part_ID, otherwise SaleDetail
// with Drug_ID.
bool addSale(const SaleSeed& s)
{
    return insertRow(s.part ? QStringLiteral("PartSaleDetail") : QStringLiteral("SaleDetail"),
                     {{QStringLiteral("TicketNo"), s.ticket},
                      {QStringLiteral("SaleTime"), s.saleTime},
                      {s.part ? QStringLiteral("Part_ID") : QStringLiteral("Drug_ID"), s.drugId},
                      {QStringLiteral("ProductNo"), s.productNo},
                      {QStringLiteral("SaleAmount"), s.amount},
                      {QStringLiteral("InPrice"), s.inPrice},
                      {QStringLiteral("OutPrice"), s.price},
                      {QStringLiteral("OutPrice1"), s.price1},
                      {QStringLiteral("Customer_ID"), s.customerId},
                      {QStringLiteral("Oper_ID"), s.operId},
                      {QStringLiteral("Sale_ID"), s.salerId},
                      {QStringLiteral("Discount"), s.discount},
                      {QStringLiteral("Cabinet"), s.place}});
}

// Widens the column to timestamp(3) on PostgreSQL and returns true at once on other engines. The
// table's own triggers are read first, dropped, and after the type change recreated from their
// saved definitions; the table name is lower-cased to find it as an unquoted identifier. A failure
// at any step returns false.
bool keepFractionsOfSeconds(const QSqlDatabase& db, const QString& table, const QString& column)
{
    if (!Dialect::of(db).isPostgres())
        return true;
    const auto triggers = Sql::rows(db, QStringLiteral("select tgname,pg_get_triggerdef(oid) from pg_trigger"
                                                       " where tgrelid=cast(lower(:t) as regclass) and not tgisinternal"),
                                    {{QStringLiteral(":t"), table}});
    if (!triggers)
        return false;
    // DDL cannot be prepared: plain exec.
    QSqlQuery q(db);
    for (const QSqlRecord& t : *triggers)
        if (!q.exec(QStringLiteral("drop trigger %1 on %2").arg(t.value(0).toString(), table)))
            return false;
    if (!q.exec(QStringLiteral("alter table %1 alter column %2 type timestamp(3)").arg(table, column)))
        return false;
    for (const QSqlRecord& t : *triggers)
        if (!q.exec(t.value(1).toString()))
            return false;
    return true;
}

// Opens a named connection for use on another thread; success and the error text are kept.
ThreadConnection::ThreadConnection(const QString& name, const ConnectionParams& p) : m_name(name)
{
    m_ok = OpenConnection(name, p, &m_error);
}

// Closes the connection only if it was opened, but always removes the name.
ThreadConnection::~ThreadConnection()
{
    if (m_ok)
        QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ThreadConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

// PostgreSQL only: counts sessions in the current database that are waiting on a lock.
int lockWaiters()
{
    return count(QStringLiteral("select count(*) from pg_stat_activity where datname=current_database() and wait_event_type='Lock'"));
}

bool sumsAgreeWithLines(const QSqlDatabase& db)
{
    // Each row by its key (the columns that are no money), its money to a millionth: a sum kept
    // line by line and one built at once add the same figures in another order, so they differ
    // in the last bits only (rounded to cents, two such hairs either side of a half cent differ).
    using Rows = std::map<QString, std::vector<double>>;
    // The key joins every non-double column with spaces, and the leading letter tags the table, so
    // rows of the three tables never share a key; the doubles, in column order, are the money
    // compared.
    const auto snapshot = [&db](bool* ok) {
        Rows out;
        for (const char* sql : {"select 'D',Span,SumStart,IsPart,Item,Cabinet,Lines,Qty,SaleSum,CostSum,Profit,Discount from SaleSumDrug",
                                "select 'P',SumDay,IsPart,Sale_ID,Oper_ID,Lines,Packs,SaleSum,Profit,Discount from SaleSumPerson",
                                "select 'C',Span,SumStart,Customer_ID,Oper_ID,Moves,AmountTotal,RealAmount,Cash,Net from CustomerSum"}) {
            const auto rows = Sql::rows(db, QLatin1String(sql));
            if (!rows) {
                qWarning("failed: %s", sql);
                *ok = false;
                return out;
            }
            for (const QSqlRecord& r : *rows) {
                QStringList key;
                std::vector<double> money;
                for (int i = 0; i < r.count(); ++i) {
                    if (r.value(i).typeId() == QMetaType::Double)
                        money.push_back(r.value(i).toDouble());
                    else
                        key << r.value(i).toString();
                }
                out[key.join(QLatin1Char(' '))] = money;
            }
        }
        return out;
    };
    // Takes a snapshot of the summaries as kept so far, rebuilds them from the lines with both
    // range arguments empty, then takes a second snapshot.
    bool ok = true;
    const Rows kept = snapshot(&ok);
    QString error;
    if (!Summaries::Rebuild(db, std::nullopt, std::nullopt, &error)) {
        qWarning("rebuild: %s", qPrintable(error));
        return false;
    }
    const Rows built = snapshot(&ok);
    const auto text = [](const std::pair<const QString, std::vector<double>>& row) {
        QStringList v{row.first};
        for (double d : row.second)
            v << QString::number(d, 'f', 4);
        return v.join(QLatin1Char(' '));
    };
    for (const auto& row : kept) {
        const auto it = built.find(row.first);
        bool same = it != built.end() && it->second.size() == row.second.size();
        for (size_t i = 0; same && i < row.second.size(); ++i)
            same = std::abs(row.second[i] - it->second[i]) < 1e-6 + 1e-9 * std::abs(it->second[i]);
        if (!same) {
            qWarning("kept: %s", qPrintable(text(row)));
            if (it != built.end())
                qWarning("built: %s", qPrintable(text(*it)));
            ok = false;
        }
    }
    // Rows found only after the rebuild also fail, so together with the first loop the two key
    // sets must be equal.
    for (const auto& row : built)
        if (!kept.count(row.first)) {
            qWarning("built, not kept: %s", qPrintable(text(row)));
            ok = false;
        }
    return ok;
}

bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Runs pdftotext with the layout kept and UTF-8 on standard output; an empty string when it does
// not finish within 60 seconds.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                          QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs print while a recorder catches modal dialogs: a report preview is exported to a PDF, and
// every dialog is accepted. Returns that PDF's text, or an empty string when nothing was exported;
// the file is removed first so an earlier print is never read back.
QString printed(const std::function<void()>& print)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.pdf"));
    QFile::remove(path);
    Msg::Recorder rec;
    rec.modalHandler = [&](QDialog* d) {
        if (auto* p = qobject_cast<Rpt::ReportPreview*>(d))
            p->exportPdf(path);
        return int(QDialog::Accepted);
    };
    print();
    return QFile::exists(path) ? pdfText(path) : QString();
}

// Splits the text at form feeds; a blank piece after the last form feed is dropped.
QStringList pdfPages(const QString& path)
{
    QStringList pages = pdfText(path).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

bool stackedLabels(const QStringList& lines, const QString& upper, const QString& lower)
{
    for (int i = 0; i < lines.size(); ++i) {
        const qsizetype at = lines.at(i).indexOf(upper);
        if (at < 0)
            continue;
        for (int j = i + 1; j <= i + 3 && j < lines.size(); ++j) {
            const qsizetype below = lines.at(j).indexOf(lower);
            if (below >= 0 && qAbs(below - at) <= 2)
                return true;
        }
    }
    return false;
}

} // namespace TestSupport
