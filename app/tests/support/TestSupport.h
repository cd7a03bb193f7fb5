#pragma once
#include <functional>
// Test fixture: a fresh database built from the schema for each test (SQLite in a temporary
// folder; PostgreSQL when KELVARO_TEST_PGURL is set), and the working folder in a temp dir.
#include "DataModule.h"
#include "Sql.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;
class QWidget;

namespace TestSupport {

// The engines to run on: SQLite always, PostgreSQL when KELVARO_TEST_PGURL is set.
QList<Engine> engines();
QString engineName(Engine e);
// Adds a data row per engine to a data-driven test (column "engine", an int).
void addEngineRows();
// Reads the "engine" column of the current data row.
Engine currentEngine();

// A per-process temporary folder, made the working folder (Drug.ini, DB/ ...).
QString tempDir();

// Parameters of a new, empty database built from the schema, with its seed rows and the
// character table.
ConnectionParams freshDatabase(Engine e);

// Fresh database connected as the program's data module connection.
bool connectFresh(Engine e);

// Runs statements on the data module connection; fails the test on error (use with QVERIFY).
bool exec(const QString& sql);
bool exec(const QSqlDatabase& db, const QString& sql);
// First column of the first row of a query on the data module connection.
QVariant scalar(const QString& sql);
QVariant scalar(const QSqlDatabase& db, const QString& sql);
// The whole number a statement gives on the data module connection (a count), values bound;
// 0 when it fails (logged) or gives no row.
int count(const QString& sql, const Sql::Binds& binds = {});
// The number of rows in a table.
int tableRows(const QString& table);

// Updates a settings row through a second connection that does not wait for locks, as
// another workstation would: empty when it went through, else the error text (a statement
// left open on the data module connection keeps the SQLite file read-locked).
QString WriteFromOtherConnection(const ConnectionParams& p);

// A connection of its own for a thread, set up as the program's (OpenConnection), closed and
// removed when it ends.
class ThreadConnection {
public:
    ThreadConnection(const QString& name, const ConnectionParams& p);
    ~ThreadConnection();
    ThreadConnection(const ThreadConnection&) = delete;
    ThreadConnection& operator=(const ThreadConnection&) = delete;
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QSqlDatabase db() const;

private:
    QString m_name;
    bool m_ok = false;
    QString m_error;
};
// PostgreSQL: how many connections to the data module's database wait for a lock now.
int lockWaiters();

// Replaces the working folder's Drug.ini with the given text (fails the test when it cannot).
void writeDrugIni(const QString& text);
// Writes one key of the working folder's Drug.ini.
void setIni(const QString& section, const QString& key, const QString& value);
// Shows a window and makes it the active one (keys and focus reach it); false when it never
// became visible.
bool showActive(QWidget* w);
// The text a list shows in a row under the column of that title (empty when there is none).
QString shownText(const QAbstractItemModel* model, int row, const QString& title);

// ---- Seed builders ----
// Each inserts one row with bound values on the data module connection and gives false (after a
// warning with the database's text) when the insert fails; use them inside QVERIFY. Fields left
// as a null QVariant are left to the column's default.

// An operator; active "是" or "否"; passwordHash as stored in OperPwd (null: none).
bool addOperator(const QString& id, const QString& name, const QString& active = QStringLiteral("是"),
                 const QVariant& passwordHash = {});
// A place; counter = isCabinet 0 (the sale counters), store room = isCabinet 1.
bool addPlace(const QString& name, bool counter, const QString& type = QString());
// The operator may work at the place (OperCabinet).
bool authorise(const QString& operId, const QString& place);

struct DrugSeed {
    int id = 0; // 0: numbered by the database
    QString name;
    QString py; // PY_Code
    QVariant barcode; // Item_Code
    QVariant py2; // PY_Code_Sec
    QVariant wubi; // D_Code
    int herbal = 0;
    int checked = 1;
    QVariant spec = QStringLiteral("10片");
    QVariant unit = QStringLiteral("盒");
    QVariant kind = QStringLiteral("西药");
    QVariant maker = QStringLiteral("制药厂");
    QVariant passNo; // null: "国药准字<id>"
    QVariant medicamentType;
    QVariant validMonths; // ValidTime
    QVariant special; // IsSpecial
    QVariant domestic; // DrugNation
    QVariant recipe; // IsRecipe
    QVariant lowLevel;
};
bool addDrug(const DrugSeed& d);
bool addDrug(int id, const QString& name, const QString& py, const QString& barcode = QString(),
             const QString& py2 = QString(), const QString& wubi = QString(), int herbal = 0);
// A herbal compound (unit 付) of drugs with their amounts per dose (Mixture).
bool addCompound(int id, const QString& name, const QString& py, const std::vector<std::pair<int, double>>& components);
// An opened-pack part of a drug (DrugPart).
bool addDrugPart(int partId, int drugId, const QString& name, const QString& spec, double packAmount, const QString& unit);

// A receipt line (StockInfo); conclusion "合格", "不合格" or null (awaiting inspection).
struct BatchSeed {
    QString stockIndex;
    int drugId = 0;
    QVariant conclusion = QStringLiteral("合格");
    QVariant inPrice; // StockPrice
    QVariant productNo = QStringLiteral("B1");
    QVariant validTime = QStringLiteral("202712");
    QVariant amount = 100; // StockAmount
    QVariant supplierId;
    QVariant operId;
    QVariant operId2;
    QVariant stockDate;
    QVariant cabinet;

    // Only the key and the drug; every other column left to its default.
    static BatchSeed keyOnly(const QString& stockIndex, int drugId)
    {
        BatchSeed b;
        b.stockIndex = stockIndex;
        b.drugId = drugId;
        b.conclusion = b.productNo = b.validTime = b.amount = QVariant();
        return b;
    }
};
bool addBatch(const BatchSeed& b);
bool addBatch(const QString& stockIndex, int drugId, const QVariant& conclusion, double inPrice,
              const QString& productNo = QStringLiteral("B1"));

struct Prices {
    double out = 10;
    QVariant p1, p2, p3, p4, pf;
};
Prices retail(double out);

// A storage row (StorageInfo); gives its AutoIndex, 0 on failure.
struct StorageSeed {
    QString stockIndex;
    QString place;
    double amount = 0;
    Prices prices;
    int active = 1;
    QVariant autoIndex; // null: numbered by the database
};
int addStorage(const StorageSeed& s);
int addStorage(const QString& stockIndex, const QString& place, double amount, const Prices& p = {}, int active = 1);
// A storage row of opened packs (PartStorageInfo); gives its AutoIndex, 0 on failure.
int addPartStorage(const QString& stockIndex, const QString& place, double amount, double inPrice, double outPrice,
                   const QVariant& autoIndex = {});

struct CustomerSeed {
    QVariant id; // null: numbered by the database
    QString name;
    QVariant card; // d_code
    int type = 0;
    int level = 0; // type1
    QVariant receive, pay, credit, discount;
};
bool addCustomer(const CustomerSeed& c);
bool addCustomer(int id, const QString& name, const QString& card, int type, int level);

struct SupplierSeed {
    QVariant id; // null: numbered by the database
    QString name;
    QVariant py; // py_code
    QVariant dcode; // d_code
    QVariant receive, pay;
};
bool addSupplier(const SupplierSeed& s);

// An open line (SaleTemp) written as another page or till would (no checks).
struct OpenLineSeed {
    QString operId;
    int storageIndex = 0;
    int drugId = 0;
    double amount = 1;
    double price = 0; // OutPrice
    QVariant price1; // OutPrice1; null: the price
    int isPart = 0;
    QString salerId = QStringLiteral("001");
    double inPrice = 1;
    QString place; // Cabinet
    QVariant maker; // Manufacturer
    QVariant productNo;
    QVariant saleTime;
};
bool addOpenLine(const OpenLineSeed& l);
bool addOpenLine(const QSqlDatabase& db, const OpenLineSeed& l); // on another connection
bool addOpenLine(const QString& operId, int storageIndex, int drugId, double amount, double price, int isPart = 0,
                 const QString& salerId = QStringLiteral("001"));

// A stored sale line (SaleDetail, or PartSaleDetail for an opened-pack part).
struct SaleSeed {
    QString ticket;
    QVariant saleTime;
    int drugId = 0; // Part_ID when part
    double amount = 1;
    QVariant inPrice, price, price1;
    QVariant customerId, operId, salerId, discount, place, productNo;
    bool part = false;
};
bool addSale(const SaleSeed& s);

// ---- Sums of the lines ----
// Whether the sums the engine keeps (app/Summaries.h) are those built anew from the lines now,
// to the cent; differences are printed. Builds them anew on the way.
bool sumsAgreeWithLines(const QSqlDatabase& db);
// Models a server column that keeps fractions of a second: on PostgreSQL the time column
// becomes timestamp(3), the table's triggers (the sums name the column) dropped around the change
// and made again as they were; on SQLite (text) nothing is needed.
bool keepFractionsOfSeconds(const QSqlDatabase& db, const QString& table, const QString& column);

// ---- Report tests ----
// The text of a PDF as pdftotext -layout gives it (UTF-8); empty when it cannot run.
QString pdfText(const QString& path);
// The text of each page (pdftotext ends every page with a form feed).
QStringList pdfPages(const QString& path);
// Runs a print whose preview opens through the modal handler and gives the text of the PDF
// it would print; empty when no preview opened.
QString printed(const std::function<void()>& print);
// Whether the label upper sits over lower: upper on a line, lower one to three lines below it
// at about the same column (the single-line titles between them sit on their own lines).
bool stackedLabels(const QStringList& lines, const QString& upper, const QString& lower);
// Whether pdftotext is installed (tests that need it skip otherwise).
bool havePdfToText();

} // namespace TestSupport
