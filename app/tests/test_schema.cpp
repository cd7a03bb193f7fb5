// The delivered database: every table on both engines with the same columns, each table
// accepts a full row, and the unique keys that screens rely on refuse duplicates.
#include "DataModule.h"
#include "Schema.h"
#include "TestSupport.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace TestSupport;

namespace {

// The exact table set of the delivered schema. everyTableTakesAFullRow checks that each name here
// is in Schema::tableNames() and that both lists have the same size. Adding or dropping a table in
// the schema therefore means editing this list as well.
const QStringList kTables = {
    "Accident", "AutoDialTime", "Cabinet", "CabinetChangeInfo", "CashActionType", "CashDetail", "ChangePriceLog",
    "Chinese", "CommunicateParam", "Customer", "CustomerDetail", "DepartInfo", "DestroyInfo", "DevCheckInfo",
    "DeviceRecord", "DrugCheck", "DrugInfo", "DrugKind", "DrugPart", "DrugType", "DrugType1", "DrugType2", "DrugUnit",
    "Environment", "HealthCheck", "HerbCheck", "HerbalDrawInfo", "InOutInfo", "InferiorStockInfo", "KickBackDrug", "ManufactureInfo",
    "MeasureCheck", "MeasureDev", "MedicalHickeyInfo", "MedicamentType", "Mixture", "OperCabinet", "OperInfo", "Pact",
    "PactDrug", "PackOpenInfo", "PartSaleDetail", "PartStorageInfo", "PowerSet", "QualityQry", "QualityRecord", "RecipeLog",
    "RecipeLogDetail", "RecipeTemp", "ReportInfo", "ReturnDrug", "SaleDetail", "SaleStaTemp", "SaleSumDrug", "SaleSumPerson", "SaleTemp",
    "SaleTempHerbal", "StockInfo", "CustomerSum", "SumBulk", "SumMark",
    "StockInfoChangeLog", "StockOutInfo", "StockOutType", "StockPlan", "StorageCheck", "StorageInfo", "StorageLowLevel", "SupplyerCheck",
    "SupplyerDetail", "SupplyerInfo", "TrainInfo", "VersionInfo", "WriteToken", "YBSaleTemp", "YiBaoIDMap", "refuse",
};

// Gives the name the driver's catalog uses for a table. On PostgreSQL it is lower-cased, so
// StockInfo is looked up as stockinfo; on SQLite the declared case is kept.
QString catalogName(const QSqlDatabase& db, const QString& table)
{
    return Dialect::of(db).isPostgres() ? table.toLower() : table;
}

// Returns the column names lower-cased and in catalog order, so comparing engines ignores the case
// each one reports but not the order. An unknown table gives an empty record and so an empty list.
QStringList columns(const QSqlDatabase& db, const QString& table)
{
    QStringList out;
    const QSqlRecord r = db.record(catalogName(db, table));
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i).toLower();
    return out;
}

// The auto-number key of a table, which inserts never supply.
QString autoKey(const QSqlDatabase& db, const QString& table)
{
    // The key is read from the SQLite statement for both engines, because that text marks it with
    // PRIMARY KEY AUTOINCREMENT. A table without the marker has no auto key, and the function
    // returns an empty string.
    const QString stmt = Schema::tableStatement(table, Engine::SQLite);
    const qsizetype at = stmt.indexOf(QStringLiteral("PRIMARY KEY AUTOINCREMENT"));
    if (at < 0)
        return {};
    // Keeps the text before the marker and takes its last line, then the first word of that line,
    // lower-cased. For example, a line "ID INTEGER PRIMARY KEY AUTOINCREMENT" gives "id". This
    // works only while each column is declared on a line of its own.
    const QString before = stmt.left(at).trimmed();
    const QString line = before.mid(before.lastIndexOf(QLatin1Char('\n')) + 1).trimmed();
    Q_UNUSED(db);
    return line.section(QLatin1Char(' '), 0, 0).toLower();
}

// Picks one value per field type: 1 for integer kinds and booleans, 1.5 for floating kinds, a text
// timestamp for date and time columns, and the text "x" for everything else.
QVariant sampleValue(const QSqlField& f)
{
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return 1;
    case QMetaType::Double:
    case QMetaType::Float:
        return 1.5;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return QStringLiteral("2026-01-02 03:04:05");
    case QMetaType::Bool:
        return 1;
    default:
        return QStringLiteral("x");
    }
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Opens a fresh SQLite database and a fresh PostgreSQL database under their own connection
    // names, then requires each schema table to have the same column list on both. The test is
    // skipped when only one engine is configured.
    void sameTablesOnBothEngines()
    {
        if (engines().size() < 2)
            QSKIP("PostgreSQL not configured (KELVARO_TEST_PGURL)");
        QString err;
        QVERIFY(OpenConnection(QStringLiteral("s_lite"), freshDatabase(Engine::SQLite), &err));
        QVERIFY(OpenConnection(QStringLiteral("s_pg"), freshDatabase(Engine::PostgreSQL), &err));
        {
            // These handles live in an inner block so they are gone before removeDatabase runs,
            // which Qt expects of a connection it removes.
            QSqlDatabase lite = QSqlDatabase::database(QStringLiteral("s_lite"));
            QSqlDatabase pg = QSqlDatabase::database(QStringLiteral("s_pg"));
            for (const QString& t : Schema::tableNames()) {
                const QStringList a = columns(lite, t);
                // An empty column list means the table is missing on SQLite, and the table name is
                // printed with the failure.
                QVERIFY2(!a.isEmpty(), qPrintable(t));
                QCOMPARE(columns(pg, t), a);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("s_lite"));
        QSqlDatabase::removeDatabase(QStringLiteral("s_pg"));
    }

    void everyTableTakesAFullRow_data() { addEngineRows(); }
    // On the current engine, each table gets one insert naming every column except its auto key,
    // with one typed value bound per column. The insert must succeed, which proves every column
    // accepts a value of its declared type.
    void everyTableTakesAFullRow()
    {
        QVERIFY(connectFresh(currentEngine()));
        QSqlDatabase db = DM().db();
        QStringList missing;
        for (const QString& t : kTables) {
            if (!Schema::tableNames().contains(t))
                missing << t;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
        // Together with the missing-name loop above, equal sizes mean the schema holds exactly
        // these tables and no others.
        QCOMPARE(Schema::tableNames().size(), kTables.size());
        for (const QString& t : kTables) {
            const QSqlRecord r = db.record(catalogName(db, t));
            const QString key = autoKey(db, t);
            QStringList cols, params;
            for (int i = 0; i < r.count(); ++i) {
                if (r.fieldName(i).toLower() == key)
                    continue;
                cols << r.fieldName(i);
                // Placeholders are numbered by field position, not by their place in cols. A
                // skipped key leaves a gap: with the key at field 0, the placeholders are :p1, :p2
                // and so on. The binding loop below uses the same numbering.
                params << QStringLiteral(":p%1").arg(i);
            }
            QSqlQuery q(db);
            // A table whose only column is the auto key gets DEFAULT VALUES, because an empty
            // column list is not valid SQL.
            const QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t)
                                               : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t, cols.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
            QVERIFY2(q.prepare(sql),
                     qPrintable(t + QLatin1String(": ") + q.lastError().text()));
            for (int i = 0; i < r.count(); ++i) {
                if (r.fieldName(i).toLower() == key)
                    continue;
                // Keys of seeded tables need values of their own.
                QVariant v = sampleValue(r.field(i));
                // Text columns get "x" followed by the field position, and integer columns get 900
                // plus it. Field 3 thus gets "x3" or 903, which keeps unique keys clear of seeded
                // rows. Double and date columns keep their sample value.
                if (r.field(i).metaType().id() == QMetaType::QString)
                    v = QStringLiteral("x%1").arg(i);
                else if (v.typeId() == QMetaType::Int)
                    v = 900 + i;
                q.bindValue(QStringLiteral(":p%1").arg(i), v);
            }
            QVERIFY2(q.exec(), qPrintable(t + QLatin1String(": ") + q.lastError().text()));
        }
    }

    void uniqueKeys_data() { addEngineRows(); }
    // Inserts pairs of rows to learn which keys refuse a duplicate. exec returns false when an
    // insert fails. StockInfo's Stock_Index, Pact's PactNo and DrugUnit's Name must reject the
    // second row, while SaleDetail's TicketNo must accept three rows with the same value.
    void uniqueKeys()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(exec(QStringLiteral("INSERT INTO StockInfo (Stock_Index, Drug_ID) VALUES ('20261212101010001', 1)")));
        QVERIFY(!exec(QStringLiteral("INSERT INTO StockInfo (Stock_Index, Drug_ID) VALUES ('20261212101010001', 2)")));
        QVERIFY(exec(QStringLiteral("INSERT INTO Pact (PactNo) VALUES ('20261212101010')")));
        QVERIFY(!exec(QStringLiteral("INSERT INTO Pact (PactNo) VALUES ('20261212101010')")));
        // All lines of one sale share its ticket number.
        for (int i = 0; i < 3; ++i)
            QVERIFY(exec(QStringLiteral("INSERT INTO SaleDetail (TicketNo, Drug_ID) VALUES ('20261212101010', %1)").arg(i + 1)));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SaleDetail WHERE TicketNo='20261212101010'")).toInt(), 3);
        QVERIFY(exec(QStringLiteral("INSERT INTO DrugUnit (Name) VALUES ('盒')")));
        QVERIFY(!exec(QStringLiteral("INSERT INTO DrugUnit (Name) VALUES ('盒')")));
    }
};

QTEST_MAIN(TestSchema)
#include "test_schema.moc"
