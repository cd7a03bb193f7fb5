// Write rules of the basic lists and the drug dictionary, on SQLite and PostgreSQL.
#include "TestSupport.h"

#include "masterdata/BaseInfoData.h"
#include "masterdata/DrugDictData.h"

#include "app/DataModule.h"

#include <QSqlQuery>
#include <QtTest>

using namespace TestSupport;

namespace {

// Builds a minimal supplier: only the name and a validity string in unpadded form are set, and
// every other field keeps SupplierFields' defaults. Each test then changes the one field it is
// about.
SupplierFields supplier(const QString& name)
{
    SupplierFields f;
    f.Name = name;
    f.FR_BookVTime = QStringLiteral("2003-5-24");
    return f;
}

// Adds a drug through DrugAdd and then forces IsChecked with direct SQL, so a test gets an
// approved or unapproved drug whatever DrugAdd itself stores (drugWrites shows a factory-direct
// add storing 0). If DrugAdd does not report Ok, it returns an invalid QVariant, which callers
// catch with isValid().
QVariant insertDrug(const QString& name, const QString& py, const QString& item = QString(), int checked = 1)
{
    DrugFields f;
    f.DrugName = name;
    f.PY_Code = py;
    f.Item_Code = item;
    QVariant id;
    if (DrugAdd(DM().db(), f, &id) != DataResult::Ok)
        return QVariant();
    // The id is put into the statement as an integer. The default checked = 1 makes the drug
    // approved; 0 leaves it for the notSigned search.
    exec(QStringLiteral("update DrugInfo set IsChecked = %1 where Drug_ID = %2").arg(checked).arg(id.toInt()));
    return id;
}

// Runs one form of the dictionary search, picked by scanByName, and returns the DrugName values
// sorted. A prepare, exec or count failure comes back as a one-element marker list, so QCOMPARE
// prints the marker where a name list was expected.
QStringList listNamesBy(const DrugDictSearch& s, bool scanByName)
{
    const DrugDictQuery q = BuildDrugDictQuery(DM().dialect(), s, scanByName);
    QSqlQuery query(DM().db());
    // The statement carries no order of its own; the default order, when BuildDrugDictQuery gives
    // one, is appended with " order by ".
    if (!query.prepare(q.sql + (q.defaultOrder.isEmpty() ? QString() : QStringLiteral(" order by ") + q.defaultOrder)))
        return {QStringLiteral("<prepare failed>")};
    // The binds are name/value pairs. Each is applied through Bind, so terms with quotes reach the
    // database as values, not as SQL text.
    for (const auto& [n, v] : q.binds)
        Bind(query, n, v);
    if (!query.exec())
        return {QStringLiteral("<exec failed>")};
    QStringList out;
    while (query.next())
        out << query.value(QStringLiteral("DrugName")).toString();
    // The separate count statement must give exactly the number of rows listed. It is only run for
    // a non-empty list. For example, three names listed with a count of 4 give "<count differs>".
    if (!out.isEmpty()) {
        const DrugDictQuery c = BuildDrugDictCount(DM().dialect(), s);
        QSqlQuery cq(DM().db());
        cq.prepare(c.sql);
        for (const auto& [n, v] : c.binds)
            Bind(cq, n, v);
        if (!cq.exec() || !cq.next() || cq.value(0).toInt() != out.size())
            return {QStringLiteral("<count differs>")};
    }
    // Sorting comes after the count check and only serves to make comparisons independent of the
    // database's row order.
    std::sort(out.begin(), out.end());
    return out;
}

// The rows of a search; both forms of the statement find the same ones.
QStringList listNames(const DrugDictSearch& s)
{
    // The plain form's sorted result is the reference; the scan form must return the identical
    // list, or the marker replaces both.
    const QStringList plain = listNamesBy(s, false);
    return listNamesBy(s, true) == plain ? plain : QStringList({QStringLiteral("<forms differ>")});
}

// Makes every further update of the table fail (a trigger raising an error).
bool failUpdatesOf(const QString& table)
{
    // PostgreSQL needs a plpgsql function that raises the error, plus a row trigger calling it.
    // SQLite puts raise(abort) straight in the trigger body. The trigger has the same name on both
    // engines, so placeRenameCarriesEverything can drop it later with one statement.
    if (DM().dialect().isPostgres())
        return exec(QStringLiteral("create function kelvaro_fail() returns trigger as $$ begin raise exception 'refused'; end $$ "
                                   "language plpgsql"))
            && exec(QStringLiteral("create trigger kelvaro_fail before update on %1 for each row execute function kelvaro_fail()")
                        .arg(table));
    // In SQLite, raise(abort) ends the whole updating statement with the message, so the caller's
    // write reports failure.
    return exec(QStringLiteral("create trigger kelvaro_fail before update on %1 begin select raise(abort, 'refused'); end").arg(table));
}

} // namespace

// Test class for the data functions. Each slot whose _data calls addEngineRows takes its engine
// from currentEngine() and begins with connectFresh, so every row starts from an empty schema.
class TestMasterdataData : public QObject {
    Q_OBJECT

private slots:
    // Table of supplier inputs and the problem CheckSupplier should report; an empty message and
    // field mean no problem. The rows cover both balances non-zero, a negative balance, a
    // non-numeric one, an empty validity, and a day that does not exist in the calendar.
    void supplierChecks_data()
    {
        QTest::addColumn<QString>("receive");
        QTest::addColumn<QString>("pay");
        QTest::addColumn<QString>("vtime");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        // Only the receivable is non-zero, so this row is expected to pass every check.
        QTest::newRow("owed to the store") << "100" << "0" << "2003-5-24" << "" << "";
        QTest::newRow("both non-zero") << "100" << "50" << "2003-05-24" << "应收，应付不能同时为非零值!" << "Receive";
        QTest::newRow("negative") << "-1" << "0" << "2003-5-24" << "应收，应付不能为负数!" << "Receive";
        QTest::newRow("not a number") << "0" << "12abc" << "2003-5-24" << "输入有误,请检查!" << "Pay";
        QTest::newRow("empty validity") << "0" << "0" << "" << "请输入正确的时间格式行如（2003-5-24）!" << "FR_BookVTime";
        QTest::newRow("impossible date") << "0" << "0" << "2003-2-30" << "请输入正确的时间格式行如（2003-5-24）!" << "FR_BookVTime";
    }
    // Besides its own row, each case checks that a name of only spaces is reported whatever the
    // other fields hold. So a blank name is not taken as filled in.
    void supplierChecks()
    {
        QFETCH(QString, receive);
        QFETCH(QString, pay);
        QFETCH(QString, vtime);
        QFETCH(QString, message);
        QFETCH(QString, field);
        SupplierFields f = supplier(QStringLiteral("甲"));
        f.Receive = receive;
        f.Pay = pay;
        f.FR_BookVTime = vtime;
        // An empty result maps to empty message and field strings, which matches the passing row's
        // expected columns.
        const auto p = CheckSupplier(f);
        QCOMPARE(p ? p->message : QString(), message);
        QCOMPARE(p ? p->field : QString(), field);
        f.Name = QStringLiteral("  ");
        // The result is dereferenced directly, because a blank name must always produce a problem.
        QCOMPARE(CheckSupplier(f)->message, QStringLiteral("请填写供应商名称！"));
    }

    void supplierWrites_data() { addEngineRows(); }
    // Covers three rules. Add derives the pinyin code and writes the balance and both certificate
    // flags. Modify leaves balances alone. Delete is refused while any of four tables names the
    // supplier.
    void supplierWrites()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        SupplierFields f = supplier(QStringLiteral("华北医药"));
        f.Receive = QStringLiteral("100");
        // C_ManShangGang is cleared while C_ManWeiTuo keeps its default, so the stored 0 and 1
        // below show that each box is written from its own field.
        f.C_ManShangGang = false;
        QVariant id;
        QCOMPARE(SupplierAdd(db, f, &id), DataResult::Ok);
        // py_code was never set on the fields; SupplierAdd derives it from the name.
        QCOMPARE(scalar(QStringLiteral("select py_code from SupplyerInfo")).toString(), QStringLiteral("HBYY"));
        QCOMPARE(scalar(QStringLiteral("select Receive from SupplyerInfo")).toDouble(), 100.0);
        QCOMPARE(scalar(QStringLiteral("select C_ManShangGang from SupplyerInfo")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("select C_ManWeiTuo from SupplyerInfo")).toInt(), 1);
        // Converted through DbValue::toDateTime and compared as a date only, so neither the
        // column's returned type nor a time part affects the check.
        QVERIFY(DbValue::toDateTime(scalar(QStringLiteral("select FR_BookVTime from SupplyerInfo"))).date() == QDate(2003, 5, 24));

        // Modify never writes the balances, whatever the fields show.
        QVERIFY(exec(QStringLiteral("update SupplyerInfo set Receive = 80")));
        // The stored Receive was set to 80 just above, so a modify that wrote the fields' 0 would
        // show up as 0 here.
        f.Name = QStringLiteral("华南医药");
        f.Receive = QStringLiteral("0");
        f.Pay = QStringLiteral("5");
        QCOMPARE(SupplierModify(db, id, f), DataResult::Ok);
        QCOMPARE(scalar(QStringLiteral("select Receive from SupplyerInfo")).toDouble(), 80.0);
        // Pay stays 0 although the fields carry 5.
        QCOMPARE(scalar(QStringLiteral("select Pay from SupplyerInfo")).toDouble(), 0.0);
        // The rename derives py_code again from the new name.
        QCOMPARE(scalar(QStringLiteral("select py_code from SupplyerInfo")).toString(), QStringLiteral("HNYY"));
        // An id with no row is reported as Failed, not as Ok.
        QCOMPARE(SupplierModify(db, 9999, f), DataResult::Failed);

        // Deleting a supplier that receipts, movements, approvals or contracts name is refused.
        const struct {
            const char* insert;
            const char* table;
        } refs[] = {{"insert into StockInfo (Stock_Index, Supplyer_ID) values ('20240101120000001', %1)", "StockInfo"},
                    {"insert into SupplyerDetail (Supplyer_ID, AmountTotal) values (%1, 1)", "SupplyerDetail"},
                    {"insert into SupplyerCheck (Supplyer_ID) values (%1)", "SupplyerCheck"},
                    {"insert into Pact (PactNo, SupplyerID) values ('20240101120000', %1)", "Pact"}};
        for (const auto& r : refs) {
            QVERIFY(exec(QString::fromLatin1(r.insert).arg(id.toInt())));
            QCOMPARE(SupplierDelete(db, id), DataResult::InUse);
            QVERIFY(exec(QStringLiteral("delete from %1").arg(QLatin1String(r.table))));
        }
        // All four refused deletes left the supplier in place.
        QCOMPARE(count(QStringLiteral("select count(*) from SupplyerInfo")), 1);
        QCOMPARE(SupplierDelete(db, id), DataResult::Ok);
        QCOMPARE(count(QStringLiteral("select count(*) from SupplyerInfo")), 0);
    }

    void supplierOlderTable_data() { addEngineRows(); }
    // Covers how the supplier code behaves with tables that do or do not have the eight newer
    // columns.
    void supplierOlderTable()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        // A fresh schema has the newer columns, and detection reports true rather than an empty
        // optional.
        QCOMPARE(SupplierHasNewColumns(db), std::optional<bool>(true));
        // A table that has the columns never falls back to the short form: a failure is one.
        QVERIFY(failUpdatesOf(QStringLiteral("SupplyerInfo")));
        QVariant id;
        QCOMPARE(SupplierAdd(db, supplier(QStringLiteral("甲")), &id), DataResult::Ok);
        QCOMPARE(SupplierModify(db, id, supplier(QStringLiteral("乙"))), DataResult::Failed);
        QCOMPARE(scalar(QStringLiteral("select Name from SupplyerInfo")).toString(), QStringLiteral("甲"));

        // An older table without the eight newer columns saves through the short list.
        for (const char* c : {"C_ManID", "C_ManShangGang", "C_ManWeiTuo", "C_ManMemo", "FR_Book", "FR_BookVTime", "Mg", "Educate"})
            QVERIFY(exec(QStringLiteral("alter table SupplyerInfo drop column %1").arg(QLatin1String(c))));
        // PostgreSQL folds unquoted table names to lower case, so there the table is looked up as
        // supplyerinfo. This confirms that dropping the columns kept the table.
        QVERIFY(db.tables().contains(DM().dialect().isPostgres() ? QStringLiteral("supplyerinfo") : QStringLiteral("SupplyerInfo")));
        // Detection now reports the older layout. The later add succeeds because the trigger only
        // guards updates and the insert writes only the remaining columns.
        QCOMPARE(SupplierHasNewColumns(db), std::optional<bool>(false));
        QCOMPARE(SupplierAdd(db, supplier(QStringLiteral("丙")), &id), DataResult::Ok);
        QCOMPARE(count(QStringLiteral("select count(*) from SupplyerInfo")), 2);
    }

    void manufacturerWrites_data() { addEngineRows(); }
    // Covers manufacturer add, modify and delete. A manufacturer is referred to by its name text
    // from DrugInfo and SaleTemp.
    void manufacturerWrites()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        ManufacturerFields f;
        f.Manu_Name = QStringLiteral("华北制药");
        // An explicitly given py_code is stored as given; unlike the supplier case, nothing is
        // derived here.
        f.py_code = QStringLiteral("HB");
        QVariant id;
        QCOMPARE(ManufacturerAdd(db, f, &id), DataResult::Ok);
        QCOMPARE(scalar(QStringLiteral("select py_code from ManufactureInfo")).toString(), QStringLiteral("HB"));
        // d_code is generated with exactly four characters.
        QCOMPARE(scalar(QStringLiteral("select d_code from ManufactureInfo")).toString().size(), 4);
        QCOMPARE(ManufacturerModify(db, id, f), DataResult::Ok);
        // An empty telephone is stored as a single space.
        QCOMPARE(scalar(QStringLiteral("select tel from ManufactureInfo")).toString(), QStringLiteral(" "));
        // Drugs keep the name as text; an approval or an open sale line naming it blocks.
        QVERIFY(exec(QStringLiteral("insert into DrugInfo (DrugName, Manufacturer) values ('药', '华北制药')")));
        QVERIFY(exec(QStringLiteral("insert into SaleTemp (Drug_ID, Manufacturer) values (1, '华北制药')")));
        QCOMPARE(ManufacturerDelete(db, id), DataResult::InUse);
        QVERIFY(exec(QStringLiteral("delete from SaleTemp")));
        QCOMPARE(ManufacturerDelete(db, id), DataResult::Ok);
        QCOMPARE(count(QStringLiteral("select count(*) from DrugInfo where Manufacturer = '华北制药'")), 1);
    }

    void customerChecks_data() { addEngineRows(); }
    // Covers customer checks and writes: derived code, member level in type1, the check messages,
    // the wholesale type, balances ignored by modify, and delete refused while detail rows exist.
    void customerChecks()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        CustomerFields a;
        a.Name = QStringLiteral("张三");
        a.Card = QStringLiteral("8001");
        // A member with level 2 is stored with type1 = 2.
        a.member = true;
        a.level = 2;
        a.Receive = QStringLiteral("30");
        QVariant idA;
        QCOMPARE(CustomerAdd(db, a, &idA), DataResult::Ok);
        QCOMPARE(scalar(QStringLiteral("select py_code from Customer")).toString(), QStringLiteral("ZS"));
        QCOMPARE(scalar(QStringLiteral("select type1 from Customer")).toInt(), 2);

        // Each case starts from a customer with a name and receivable 10 and applies one change.
        // It then compares the first problem CheckCustomer reports with the expected text, where
        // an empty text means no problem. current is the id under modification; it is empty for an
        // add.
        struct Case {
            const char* name;
            std::function<void(CustomerFields&)> change;
            QVariant current;
            const char* message;
        };
        const std::vector<Case> cases = {
            {"empty name", [](CustomerFields& f) { f.Name.clear(); }, {}, "请填写供应商名称！"},
            {"credit not a number", [](CustomerFields& f) { f.Credit = QStringLiteral("x"); }, {}, "输入有误,请检查!"},
            {"negative credit", [](CustomerFields& f) { f.Credit = QStringLiteral("-5"); }, {}, "信用额度不能为负数!"},
            {"negative balance", [](CustomerFields& f) { f.Pay = QStringLiteral("-5"); }, {}, "应收，应付不能为负数!"},
            {"both balances", [](CustomerFields& f) { f.Pay = QStringLiteral("5"); }, {}, "应收，应付不能同时为非零值!"},
            {"discount not a number", [](CustomerFields& f) { f.Discount = QStringLiteral("九五"); }, {}, "输入有误,请检查!"},
            {"card taken", [](CustomerFields& f) { f.Card = QStringLiteral("8001"); }, {}, "存在相同会员卡号的客户,请检查!"},
            {"quote in card", [](CustomerFields& f) { f.Card = QStringLiteral("80'01"); }, {}, ""},
            {"own card on modify", [](CustomerFields& f) { f.Card = QStringLiteral("8001"); }, idA, ""},
            {"member without level", [](CustomerFields& f) { f.member = true; f.level = 0; }, {}, "请选择一种会员!"},
        };
        for (const Case& c : cases) {
            CustomerFields f;
            f.Name = QStringLiteral("李四");
            f.Receive = QStringLiteral("10");
            c.change(f);
            const auto p = CheckCustomer(db, f, c.current);
            QVERIFY2((p ? p->message : QString()) == QString::fromUtf8(c.message), c.name);
        }

        // A wholesale customer: type 2, no level. Names may repeat.
        CustomerFields w;
        w.Name = QStringLiteral("张三");
        w.wholesale = true;
        QVariant idW;
        QCOMPARE(CustomerAdd(db, w, &idW), DataResult::Ok);
        QCOMPARE(scalar(QStringLiteral("select type from Customer where Customer_ID = %1").arg(idW.toInt())).toInt(), 2);
        QCOMPARE(scalar(QStringLiteral("select type1 from Customer where Customer_ID = %1").arg(idW.toInt())).toInt(), 0);

        // Modify leaves the balances to the account movements.
        a.Receive = QStringLiteral("0");
        a.Pay = QStringLiteral("99");
        a.Discount = QStringLiteral("95");
        QCOMPARE(CustomerModify(db, idA, a), DataResult::Ok);
        QCOMPARE(scalar(QStringLiteral("select Receive from Customer where Customer_ID = %1").arg(idA.toInt())).toDouble(), 30.0);
        QCOMPARE(scalar(QStringLiteral("select Pay from Customer where Customer_ID = %1").arg(idA.toInt())).toDouble(), 0.0);
        QCOMPARE(scalar(QStringLiteral("select Discount from Customer where Customer_ID = %1").arg(idA.toInt())).toDouble(), 95.0);

        // A CustomerDetail row keeps the first customer. The wholesale one has none and is
        // deleted, leaving a count of 1.
        QVERIFY(exec(QStringLiteral("insert into CustomerDetail (Customer_ID, AmountTotal) values (%1, 3)").arg(idA.toInt())));
        QCOMPARE(CustomerDelete(db, idA), DataResult::InUse);
        QCOMPARE(CustomerDelete(db, idW), DataResult::Ok);
        QCOMPARE(CustomerCount(db), std::optional<int>(1));
    }

    void placeRenameCarriesEverything_data() { addEngineRows(); }
    // A place's name is stored as text in fourteen columns across many tables. A rename must
    // update all of them at once, or none of them on failure.
    void placeRenameCarriesEverything()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        QCOMPARE(PlaceAdd(db, QStringLiteral("一号柜"), QStringLiteral("阴凉库"), 0), DataResult::Ok);
        QCOMPARE(PlaceAdd(db, QStringLiteral("二号柜"), QString(), 1), DataResult::Ok);
        // A second place with an existing name is refused as Duplicate.
        QCOMPARE(PlaceAdd(db, QStringLiteral("一号柜"), QString(), 1), DataResult::Duplicate);
        const QVariant id = scalar(QStringLiteral("select Cabinet_ID from Cabinet where Name = '一号柜'"));
        // Fills exactly one reference to the first place in each column the rename must update.
        // Two CabinetChangeInfo rows also name the second place, which must stay untouched.
        const QStringList fill = {
            QStringLiteral("insert into OperCabinet (Oper_ID, Cabinet_Name) values ('01', '一号柜')"),
            QStringLiteral("insert into OperCabinet (Oper_ID, Cabinet_Name) values ('01', '二号柜')"),
            QStringLiteral("insert into StorageInfo (Stock_Index, Cabinet, StockAmount) values ('s1', '一号柜', 5)"),
            QStringLiteral("insert into StockInfo (Stock_Index, Cabinet) values ('s1', '一号柜')"),
            QStringLiteral("insert into SaleDetail (TicketNo, Cabinet, SaleTime, Drug_ID, SaleAmount, SaleOnce, OutPrice)"
                           " values ('t1', '一号柜', '2026-01-02 00:00:00', 1, 2, 1, 3)"),
            QStringLiteral("insert into InferiorStockInfo (Stock_Index, Cabinet) values ('s1', '一号柜')"),
            QStringLiteral("insert into CabinetChangeInfo (Stock_Index, Cabinet1, Cabinet2) values ('s1', '一号柜', '二号柜')"),
            QStringLiteral("insert into CabinetChangeInfo (Stock_Index, Cabinet1, Cabinet2) values ('s2', '二号柜', '一号柜')"),
            QStringLiteral("insert into PartStorageInfo (Stock_Index, Cabinet, StockAmount) values ('s1', '一号柜', 3)"),
            QStringLiteral("insert into StockOutInfo (Stock_Index, Cabinet) values ('s1', '一号柜')"),
            QStringLiteral("insert into DestroyInfo (Drug_ID, Cabinet) values (1, '一号柜')"),
            QStringLiteral("insert into PackOpenInfo (Stock_Index, Cabinet) values ('s1', '一号柜')"),
            QStringLiteral("insert into ReturnDrug (Stock_Index, Cabinet) values ('s1', '一号柜')"),
            QStringLiteral("insert into SaleTemp (Drug_ID, Cabinet) values (1, '一号柜')"),
            QStringLiteral("insert into HerbalDrawInfo (Stock_Index, Cabinet) values ('s1', '一号柜')"),
        };
        for (const QString& s : fill)
            QVERIFY(exec(s));
        // Adds up the counts of one name over all fourteen columns. With the rows above, the first
        // place appears once in each, giving 14.
        const QString tally = QStringLiteral(
            "select (select count(*) from OperCabinet where Cabinet_Name = '%1') + (select count(*) from StorageInfo where Cabinet = '%1')"
            " + (select count(*) from StockInfo where Cabinet = '%1') + (select count(*) from SaleDetail where Cabinet = '%1')"
            " + (select count(*) from InferiorStockInfo where Cabinet = '%1') + (select count(*) from CabinetChangeInfo where Cabinet1 = '%1')"
            " + (select count(*) from CabinetChangeInfo where Cabinet2 = '%1') + (select count(*) from PartStorageInfo where Cabinet = '%1')"
            " + (select count(*) from StockOutInfo where Cabinet = '%1') + (select count(*) from DestroyInfo where Cabinet = '%1')"
            " + (select count(*) from PackOpenInfo where Cabinet = '%1') + (select count(*) from ReturnDrug where Cabinet = '%1')"
            " + (select count(*) from SaleTemp where Cabinet = '%1') + (select count(*) from HerbalDrawInfo where Cabinet = '%1')");
        QCOMPARE(count(tally.arg(QStringLiteral("一号柜"))), 14);

        // Renaming onto an existing place's name is refused before anything changes.
        QCOMPARE(PlaceRename(db, id, QStringLiteral("二号柜"), QString(), std::nullopt), DataResult::Duplicate);
        // The new type and the last argument 1 are stored as CType and isCabinet, checked below.
        QCOMPARE(PlaceRename(db, id, QStringLiteral("甲柜"), QStringLiteral("冷库"), 1), DataResult::Ok);
        QVERIFY(sumsAgreeWithLines(db)); // the sale line's sums follow the place
        QCOMPARE(count(tally.arg(QStringLiteral("一号柜"))), 0);
        QCOMPARE(count(tally.arg(QStringLiteral("甲柜"))), 14);
        // One row names the second place in Cabinet1 and one in Cabinet2; both survive the rename,
        // giving 2.
        QCOMPARE(count(QStringLiteral("select count(*) from CabinetChangeInfo where Cabinet1 = '二号柜' or Cabinet2 = '二号柜'")), 2);
        QCOMPARE(scalar(QStringLiteral("select CType from Cabinet where Name = '甲柜'")).toString(), QStringLiteral("冷库"));
        QCOMPARE(scalar(QStringLiteral("select isCabinet from Cabinet where Name = '甲柜'")).toInt(), 1);

        // A failure on the way changes nothing at all.
        QVERIFY(failUpdatesOf(QStringLiteral("SaleTemp")));
        QCOMPARE(PlaceRename(db, id, QStringLiteral("乙柜"), QString(), std::nullopt), DataResult::Failed);
        QCOMPARE(count(tally.arg(QStringLiteral("甲柜"))), 14);
        QCOMPARE(count(QStringLiteral("select count(*) from Cabinet where Name = '甲柜'")), 1);

        // A place that holds stock or open sale lines stays; an empty one goes with its grants.
        QCOMPARE(PlaceDelete(db, id), DataResult::InUse);
        QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount = 0")));
        QVERIFY(exec(QStringLiteral("delete from PartStorageInfo")));
        QCOMPARE(PlaceDelete(db, id), DataResult::InUse); // the open sale line
        // PostgreSQL's drop trigger needs the table name, and SQLite's does not take one. The
        // trigger is removed before the SaleTemp row is cleared.
        QVERIFY(exec(QStringLiteral("drop trigger kelvaro_fail") + (DM().dialect().isPostgres() ? QStringLiteral(" on SaleTemp") : QString())));
        QVERIFY(exec(QStringLiteral("delete from SaleTemp")));
        // After the delete, the grant for the deleted place is gone, and only the other place's
        // grant remains.
        QCOMPARE(PlaceDelete(db, id), DataResult::Ok);
        QCOMPARE(count(QStringLiteral("select count(*) from OperCabinet")), 1);
        QCOMPARE(scalar(QStringLiteral("select Cabinet_Name from OperCabinet")).toString(), QStringLiteral("二号柜"));
    }

    void typesAndGrants_data() { addEngineRows(); }
    // Covers sub-type detection, place grants and their filtered listings, and saving and loading
    // a department's rights.
    void typesAndGrants()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        QVERIFY(exec(QStringLiteral("insert into DrugType (Name) values ('西药')")));
        const QVariant t = scalar(QStringLiteral("select Type_ID from DrugType"));
        // With no DrugType1 row whose Parent is this type, the answer is false, not an empty
        // optional.
        QCOMPARE(TypeHasSubTypes(db, t), std::optional<bool>(false));
        QVERIFY(exec(QStringLiteral("insert into DrugType1 (Parent, Name) values (%1, '片剂')").arg(t.toInt())));
        QCOMPARE(TypeHasSubTypes(db, t), std::optional<bool>(true));

        QVERIFY(addPlace(QStringLiteral("库一"), false));
        QVERIFY(addPlace(QStringLiteral("柜一"), true));
        QCOMPARE(GrantPlace(db, QStringLiteral("01"), QStringLiteral("库一")), GrantResult::Ok);
        // Granting the same place to the same operator again returns Exists and adds no row; the
        // count below stays 2.
        QCOMPARE(GrantPlace(db, QStringLiteral("01"), QStringLiteral("库一")), GrantResult::Exists);
        QCOMPARE(GrantPlace(db, QStringLiteral("01"), QStringLiteral("柜一")), GrantResult::Ok);
        QCOMPARE(count(QStringLiteral("select count(*) from OperCabinet")), 2);
        // Filter 0 returns only the place added with true. PlaceNames with 1 returns only the one
        // added with false, and std::nullopt returns both.
        QCOMPARE(*PermittedPlaces(db, QStringLiteral("01"), 0), QStringList({QStringLiteral("柜一")}));
        QCOMPARE(*PermittedPlaces(db, QStringLiteral("01"), std::nullopt), QStringList({QStringLiteral("库一"), QStringLiteral("柜一")}));
        QCOMPARE(*PlaceNames(db, 1), QStringList({QStringLiteral("库一")}));
        QVERIFY(RevokePlace(db, QStringLiteral("01"), QStringLiteral("库一")));
        QCOMPARE(*PermittedPlaces(db, QStringLiteral("01"), std::nullopt), QStringList({QStringLiteral("柜一")}));

        // RightFlags{} starts with every flag false; only the first and sixteenth are set, so the
        // round trip checks positions, not just a count.
        RightFlags r{};
        r[0] = r[15] = true;
        QVERIFY(SavePowerSet(db, QStringLiteral("销售部"), r));
        QCOMPARE(*LoadPowerSet(db, QStringLiteral("销售部")), r);
        // failed starts true, so the test can see it cleared. For an unknown department, save
        // returns false and load returns empty, but neither reports a database failure.
        bool failed = true;
        QVERIFY(!SavePowerSet(db, QStringLiteral("无此部"), r, &failed));
        QVERIFY(!failed);
        QVERIFY(!LoadPowerSet(db, QStringLiteral("无此部"), &failed));
        QVERIFY(!failed);
    }

    void drugSearch_data() { addEngineRows(); }
    void drugSearch()
    {
        // Each search term is checked on both statement forms and against the count. The rows are
        // built so that each drug matches "57" through a different column.
        QVERIFY(connectFresh(currentEngine()));
        // Drug 57 exists among the first rows; its number, codes and barcodes are searchable.
        for (int i = 1; i <= 60; ++i)
            QVERIFY(exec(QStringLiteral("insert into DrugInfo (DrugName, PY_Code, IsChecked, IsHerbal) values ('填%1', 'ZZZ', 0, 1)").arg(i)));
        // The sixty filler rows are unapproved and herbal, so none of them appears in any list
        // below, not even the unapproved one. Row 57 becomes an approved, non-herbal drug that
        // only its number can find.
        QVERIFY(exec(QStringLiteral("update DrugInfo set DrugName = '五十七号', PY_Code = 'WSQH', IsChecked = 1, IsHerbal = 0 where Drug_ID = 57")));
        // Item_Code 5701 lets "57" find this drug through its barcode.
        QVERIFY(insertDrug(QStringLiteral("阿莫西林"), QStringLiteral("AMXL"), QStringLiteral("5701")).isValid());
        QVERIFY(insertDrug(QStringLiteral("甲57"), QStringLiteral("57J")).isValid());
        // PY_Code X57 contains 57 but does not start with it.
        QVERIFY(insertDrug(QStringLiteral("x号"), QStringLiteral("X57")).isValid());
        QVERIFY(insertDrug(QStringLiteral("O'Brien药"), QStringLiteral("O'B")).isValid());
        QVERIFY(insertDrug(QStringLiteral("未签"), QStringLiteral("WQ"), QString(), 0).isValid());
        QVERIFY(exec(QStringLiteral("update DrugInfo set PY_Code_Sec = 'SEC57', D_Code = 'BCDE' where DrugName = '阿莫西林'")));

        DrugDictSearch s;
        s.py = QStringLiteral("57");
        // "57" finds three drugs. One matches its Drug_ID 57, one the start of PY_Code 57J, and
        // one the start of Item_Code 5701. The drug with X57 is not found, so codes match only
        // from their first character.
        QCOMPARE(listNames(s), QStringList({QStringLiteral("五十七号"), QStringLiteral("甲57"), QStringLiteral("阿莫西林")}));
        s.py = QStringLiteral("x57");
        QCOMPARE(listNames(s), QStringList({QStringLiteral("x号")}));
        s.py = QStringLiteral("amx"); // letter case is ignored
        QCOMPARE(listNames(s), QStringList({QStringLiteral("阿莫西林")}));
        // "sec" finds PY_Code_Sec SEC57, so the second code is searched too, ignoring case.
        s.py = QStringLiteral("sec");
        QCOMPARE(listNames(s), QStringList({QStringLiteral("阿莫西林")}));
        // The term with a quote finds its drug, so the term is bound as a value and not pasted
        // into the SQL.
        s.py = QStringLiteral("o'b");
        QCOMPARE(listNames(s), QStringList({QStringLiteral("O'Brien药")}));
        // A drug found by two of its codes is listed and counted once; both boxes at once.
        QVERIFY(exec(QStringLiteral("update DrugInfo set PY_Code_Sec = '57K' where DrugName = '甲57'")));
        s.py = QStringLiteral("57");
        QCOMPARE(listNames(s), QStringList({QStringLiteral("五十七号"), QStringLiteral("甲57"), QStringLiteral("阿莫西林")}));
        // With both py and wubi set, the one drug is still found. The wubi term "bc" meets the
        // start of the D_Code BCDE set above.
        s.py = QStringLiteral("a");
        s.wubi = QStringLiteral("bc");
        QCOMPARE(listNames(s), QStringList({QStringLiteral("阿莫西林")}));
        s.wubi.clear();
        s.py.clear();
        s.wubi = QStringLiteral("bc");
        QCOMPARE(listNames(s), QStringList({QStringLiteral("阿莫西林")}));
        s.wubi.clear();
        // Nothing typed: the whole list and its count (on SQLite all drugs less those left
        // out); a drug whose flag is empty is left out.
        QVERIFY(exec(QStringLiteral("insert into DrugInfo (DrugName, PY_Code, IsChecked, IsHerbal) values ('无类', 'WL', 1, null)")));
        QVERIFY(exec(QStringLiteral("insert into DrugInfo (DrugName, PY_Code, IsChecked, IsHerbal) values ('无签', 'WQ2', null, 0)")));
        QStringList whole{QStringLiteral("五十七号"), QStringLiteral("阿莫西林"), QStringLiteral("甲57"), QStringLiteral("x号"),
                          QStringLiteral("O'Brien药")};
        // The expected list is sorted because listNames returns sorted names.
        std::sort(whole.begin(), whole.end());
        // With no term, the list holds the five approved, non-herbal drugs, and the count agrees.
        QCOMPARE(listNames(s), whole);
        s.notSigned = true;
        // notSigned lists only the drug added with checked 0; the unapproved fillers stay out
        // because they are herbal.
        QCOMPARE(listNames(s), QStringList({QStringLiteral("未签")}));
        s.notSigned = false;
        s.chainClient = true;
        // chainClient limits the list to drugs present in StorageLowLevel, which is still empty.
        QCOMPARE(listNames(s), QStringList());
        // The same drug is inserted twice, to check that the list and the count collapse
        // duplicates.
        QVERIFY(exec(QStringLiteral("insert into StorageLowLevel (Drug_ID) values (57)")));
        QVERIFY(exec(QStringLiteral("insert into StorageLowLevel (Drug_ID) values (57)")));
        QCOMPARE(listNames(s), QStringList({QStringLiteral("五十七号")})); // once, though listed twice
        s.py = QStringLiteral("57");
        // A term and chainClient together still find the one drug.
        QCOMPARE(listNames(s), QStringList({QStringLiteral("五十七号")}));

        // The number term takes only plain decimal numbers.
        for (const char* t : {"+57", "-1", "5e1", " 57", "57 ", "$39", "0x39", "1234567890"})
            QVERIFY2(!DrugNumberTerm(QString::fromLatin1(t)), t);
        // Signs, exponents, spaces, hex, a dollar prefix and the ten-digit value were refused
        // above, while leading zeros are allowed: "057" gives 57.
        QCOMPARE(DrugNumberTerm(QStringLiteral("057")), std::optional<qint64>(57));
    }

    void drugWrites_data() { addEngineRows(); }
    // Covers the drug checks, derived fields on add, duplicate detection, the approval flag on
    // modify, refused deletes, and the row-number mapping.
    void drugWrites()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        DrugFields f;
        // The checks come in order: pinyin code, name, validity, low level. Each correction brings
        // up the next message; "1.5" is refused as a low level.
        QCOMPARE(CheckDrug(f, true)->message, QStringLiteral("请填写药品拼音代码！"));
        f.PY_Code = QStringLiteral("AMXL");
        QCOMPARE(CheckDrug(f, true)->message, QStringLiteral("请填写药品名称！"));
        f.DrugName = QStringLiteral("阿莫西林");
        f.ValidTime = QStringLiteral("六");
        QCOMPARE(CheckDrug(f, true)->message, QStringLiteral("有效期输入有误,请输入数字!"));
        f.ValidTime = QStringLiteral("24");
        f.LowLevel = QStringLiteral("1.5");
        QCOMPARE(CheckDrug(f, false)->message, QStringLiteral("下限输入有误,请输入数字!"));
        f.LowLevel = QStringLiteral("10");
        f.SecondName = QStringLiteral("阿莫仙");
        // frmMft set is stored as IsChecked 0, checked just below.
        f.frmMft = true;

        QVariant id;
        QCOMPARE(DrugAdd(db, f, &id), DataResult::Ok);
        const QString row = QStringLiteral("select %1 from DrugInfo where Drug_ID = ") + id.toString();
        QCOMPARE(scalar(row.arg(QStringLiteral("IsChecked"))).toInt(), 0); // factory-direct: unapproved
        QCOMPARE(scalar(row.arg(QStringLiteral("IsRecipe"))).toInt(), 0);
        QCOMPARE(scalar(row.arg(QStringLiteral("DrugNation"))).toInt(), 1);
        QCOMPARE(scalar(row.arg(QStringLiteral("IsHerbal"))).toInt(), 0);
        // PY_Code_Sec is derived from SecondName, and HaveRegBand is stored as "有".
        QCOMPARE(scalar(row.arg(QStringLiteral("PY_Code_Sec"))).toString(), QStringLiteral("AMX"));
        QCOMPARE(scalar(row.arg(QStringLiteral("HaveRegBand"))).toString(), QStringLiteral("有"));
        QCOMPARE(DrugAdd(db, f), DataResult::Duplicate); // same name, spec, maker, approval (all empty too)
        // A different spec makes otherwise equal fields a distinct drug.
        f.DrugSpec = QStringLiteral("0.25g");
        QCOMPARE(DrugAdd(db, f), DataResult::Ok);

        // Modify with the box still ticked keeps the approval as it was; unticked approves.
        f.otc = false;
        QCOMPARE(DrugModify(db, id, f), DataResult::Ok);
        QCOMPARE(scalar(row.arg(QStringLiteral("IsChecked"))).toInt(), 0);
        QCOMPARE(scalar(row.arg(QStringLiteral("IsRecipe"))).toInt(), 1);
        f.frmMft = false;
        // Clearing frmMft on modify stores IsChecked 1.
        QCOMPARE(DrugModify(db, id, f), DataResult::Ok);
        QCOMPARE(scalar(row.arg(QStringLiteral("IsChecked"))).toInt(), 1);

        // Deleting a drug that stock, sales or approvals name is refused.
        for (const char* ins : {"insert into StockInfo (Stock_Index, Drug_ID) values ('x1', %1)",
                                "insert into SaleDetail (TicketNo, Drug_ID) values ('t', %1)",
                                "insert into DrugCheck (Drug_ID) values (%1)", "insert into DrugPart (Drug_ID) values (%1)"}) {
            QVERIFY(exec(QString::fromLatin1(ins).arg(id.toInt())));
            QCOMPARE(DrugDelete(db, id), DataResult::InUse);
            for (const char* t : {"StockInfo", "SaleDetail", "DrugCheck", "DrugPart"})
                QVERIFY(exec(QStringLiteral("delete from %1").arg(QLatin1String(t))));
        }
        QCOMPARE(DrugDelete(db, id), DataResult::Ok);
        // Deleting an id whose row is already gone reports Failed.
        QCOMPARE(DrugDelete(db, id), DataResult::Failed);

        const int rows = 40;
        // RowNumberTarget turns a one-based row number into a zero-based index clamped to the rows
        // present. For 40 rows: 17 gives 16, 41 gives 39, and 0, 1 and -3 give 0. With no rows it
        // gives -1.
        QCOMPARE(RowNumberTarget(0, rows), 0);
        QCOMPARE(RowNumberTarget(1, rows), 0);
        QCOMPARE(RowNumberTarget(-3, rows), 0);
        QCOMPARE(RowNumberTarget(17, rows), 16);
        QCOMPARE(RowNumberTarget(41, rows), 39);
        QCOMPARE(RowNumberTarget(5, 0), -1);
    }
};

QTEST_MAIN(TestMasterdataData)
#include "test_masterdata_data.moc"
