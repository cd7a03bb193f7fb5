// The rules of the till's ordinary lines: sellable stock, the search, the stock test against
// open lines, member prices, the line insert, the open-line list, totals and the session.
#include "Common.h"
#include "Config.h"
#include "DataModule.h"
#include "Msg.h"
#include "TestSupport.h"
#include "sales/SaleData.h"
#include "sales/SaleSession.h"
#include "ui/QueryList.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace TestSupport;

namespace {

// Clears the current operator before setting the new id and name, so no other field carries over
// from the previous login.
void loginAs(const QString& id, const QString& name)
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = id;
    CurrentOperator.OperName = name;
}

// Turns each row into "QryType:Stock_Index", keeping the rows' order. A comparison therefore
// checks order, the kind of match and the batch at the same time.
QStringList batchesOf(const std::vector<SaleStockRow>& rows)
{
    QStringList out;
    for (const SaleStockRow& r : rows)
        out << r.QryType + QLatin1Char(':') + r.Stock_Index;
    return out;
}

} // namespace

// The _data slots that call addEngineRows make their test run once per database engine, each time
// on a new connection.
class TestSaleData : public QObject {
    Q_OBJECT

private:
    // Operator 001 may use counter 柜台A and store room 库房B; 柜台C belongs to nobody.
    void seedPlaces()
    {
        QVERIFY(addOperator(QStringLiteral("001"), QStringLiteral("张三")));
        QVERIFY(addOperator(QStringLiteral("002"), QStringLiteral("李四")));
        QVERIFY(addPlace(QStringLiteral("柜台A"), true));
        QVERIFY(addPlace(QStringLiteral("库房B"), false));
        QVERIFY(addPlace(QStringLiteral("柜台C"), true));
        QVERIFY(authorise(QStringLiteral("001"), QStringLiteral("柜台A")));
        QVERIFY(authorise(QStringLiteral("001"), QStringLiteral("库房B")));
        // Operator 002 shares 柜台A, which gives the stock test another till holding lines on the
        // same storage row.
        QVERIFY(authorise(QStringLiteral("002"), QStringLiteral("柜台A")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        tempDir();
    }

    void init()
    {
        // Each test starts with a rewritten drug ini and operator 001 logged in.
        writeDrugIni(QString());
        loginAs(QStringLiteral("001"), QStringLiteral("张三"));
    }

    // Which batches the till may sell.
    void sellableStock_data() { addEngineRows(); }
    void sellableStock()
    {
        QVERIFY(connectFresh(currentEngine()));
        seedPlaces();
        QVERIFY(addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL")));
        // Each batch has an index, an inspection conclusion (null means not yet inspected), a
        // place, an amount and an active flag.
        struct B { const char* index; QVariant conclusion; const char* place; double amount; int active; };
        const B batches[] = {
            {"accepted", QStringLiteral("合格"), "柜台A", 5, 1},
            {"awaiting", QVariant(), "柜台A", 5, 1},
            {"rejected", QStringLiteral("不合格"), "柜台A", 5, 1},
            {"frozen", QStringLiteral("合格"), "柜台A", 5, 0},
            {"zero", QStringLiteral("合格"), "柜台A", 0, 1},
            {"unauthorised", QStringLiteral("合格"), "柜台C", 5, 1},
            {"storeroom", QStringLiteral("合格"), "库房B", 5, 1},
        };
        for (const B& b : batches) {
            QVERIFY(addBatch(QLatin1String(b.index), 1, b.conclusion, 5, QLatin1String(b.index)));
            QVERIFY(addStorage(QLatin1String(b.index), QString::fromUtf8(b.place), b.amount, {}, b.active) > 0);
        }
        // Empty text and "amx", the lower-cased code, give the same result. Only the accepted,
        // active, non-empty batches in places 001 may use are sellable; awaiting, rejected,
        // frozen, zero and 柜台C batches are dropped.
        for (const QString& text : {QString(), QStringLiteral("amx")}) {
            SaleStockSearch s{text, QStringLiteral("001"), false, true};
            auto rows = SaleStockRows(DM().db(), s);
            QVERIFY(rows);
            QCOMPARE(batchesOf(*rows), (QStringList{QStringLiteral("PY:accepted"), QStringLiteral("PY:storeroom")}));
            s.countersOnly = true; // [Config] Cabinet "1": counters only
            rows = SaleStockRows(DM().db(), s);
            QVERIFY(rows);
            QCOMPARE(batchesOf(*rows), QStringList{QStringLiteral("PY:accepted")});
        }
        // An operator without places sees nothing.
        auto none = SaleStockRows(DM().db(), {QString(), QStringLiteral("009"), false, true});
        QVERIFY(none && none->empty());
    }

    // An empty code lists every sellable batch on both engines, in name order, as the list
    // reads on (no first-rows cap).
    void emptySearchListsEveryBatch_data() { addEngineRows(); }
    void emptySearchListsEveryBatch()
    {
        QVERIFY(connectFresh(currentEngine()));
        seedPlaces();
        // The recursive CTE numbers 1 to 1200. Names D10001 to D11200 keep name order the same as
        // number order, so the first and last rows can be checked.
        const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1200) ");
        QVERIFY(exec(n + QStringLiteral("INSERT INTO DrugInfo (Drug_ID,DrugName,PY_Code,IsChecked,IsHerbal) "
                                        "SELECT i, 'D' || (10000+i), 'PY' || i, 1, 0 FROM n")));
        QVERIFY(exec(n + QStringLiteral("INSERT INTO StockInfo (Stock_Index,Drug_ID,StockPrice,ProductNo,Conclusion,StockAmount) "
                                        "SELECT 'K' || i, i, 1, 'B1', '合格', 10 FROM n")));
        QVERIFY(exec(n + QStringLiteral("INSERT INTO StorageInfo (Stock_Index,Cabinet,StockAmount,OutPrice,IsActive) "
                                        "SELECT 'K' || i, '柜台A', 5, 2, 1 FROM n")));
        const SaleStockSearch s{QString(), QStringLiteral("001"), false, true};
        const SaleStockSearchList form = SaleStockSearchFor(DM().db(), s);
        QueryList list;
        // The list is given the SQL, its binds and the order separately, and rowCountAll() must
        // reach all 1200 rows.
        QVERIFY(list.setQuery(form.sql, form.binds, form.order));
        QCOMPARE(list.rowCountAll(), 1200);
        QCOMPARE(list.valueAt(0, QStringLiteral("DrugName")).toString(), QStringLiteral("D10001"));
        QCOMPARE(list.valueAt(1199, QStringLiteral("DrugName")).toString(), QStringLiteral("D11200"));
    }

    // Codes, numbers and barcodes, and the order of the list.
    void searchText_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ordinaryPage");
        QTest::addColumn<QStringList>("expected");
        for (Engine e : engines()) {
            // Adds one data row per engine and case, named "engine case".
            auto row = [&](const char* name, const QString& text, bool page0, const QStringList& exp) {
                QTest::newRow(qPrintable(engineName(e) + QLatin1Char(' ') + QLatin1String(name))) << static_cast<int>(e) << text << page0 << exp;
            };
            // Drugs: 57 "维生素" (WSS), 3 "阿司匹林" (code 57A..), 4 "板蓝根" barcode 6901, 5 "X光片" (X57).
            row("pinyin prefix, any case", QStringLiteral("asp"), true, {QStringLiteral("PY:a-1"), QStringLiteral("PY:a-2")});
            row("one letter: read in name order", QStringLiteral("A"), true, {QStringLiteral("PY:a-1"), QStringLiteral("PY:a-2")});
            // A single character that equals drug 9's barcode exactly gives an Item row.
            row("one character that is a barcode", QStringLiteral("9"), true, {QStringLiteral("Item:n-1")});
            row("second pinyin and wubi", QStringLiteral("wb"), true, {QStringLiteral("PY:v-1")});
            // By name (维 sorts before 阿 by code point), then by batch.
            row("number: code prefix and drug number", QStringLiteral("57"), true,
                {QStringLiteral("PY:v-1"), QStringLiteral("PY:a-1"), QStringLiteral("PY:a-2")});
            row("x never compares the number", QStringLiteral("x57"), true, {QStringLiteral("PY:x-1")});
            row("exact barcode: an Item row", QStringLiteral("6901"), true, {QStringLiteral("Item:b-1")});
            // A barcode prefix alone finds nothing on page 0. Only the whole barcode 6901 does.
            row("barcode prefix not found on page 0", QStringLiteral("690"), true, {});
            row("code that is also a barcode prefix: not on page 0", QStringLiteral("SHL"), true, {});
            row("code that is also a barcode prefix: found elsewhere", QStringLiteral("SHL"), false, {QStringLiteral("PY:s-1")});
            // BLG matches drug 4's code and drug 6's lower-case barcode "blg". The code row comes
            // first, then the Item row.
            row("code and barcode: code matches first", QStringLiteral("BLG"), true,
                {QStringLiteral("PY:b-1"), QStringLiteral("Item:z-1")});
            // The apostrophe is bound as a value, so it is matched literally instead of ending the
            // SQL string.
            row("apostrophe searched as typed", QStringLiteral("O'K"), true, {QStringLiteral("PY:q-1")});
        }
    }
    void searchText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ordinaryPage);
        QFETCH(QStringList, expected);
        QVERIFY(connectFresh(currentEngine()));
        seedPlaces();
        QVERIFY(addDrug(57, QStringLiteral("维生素"), QStringLiteral("WSS"), QString(), QStringLiteral("WB"), QStringLiteral("XTG")));
        QVERIFY(addDrug(3, QStringLiteral("阿司匹林"), QStringLiteral("ASPL"), QString(), QStringLiteral("57A")));
        QVERIFY(addDrug(4, QStringLiteral("板蓝根"), QStringLiteral("BLG"), QStringLiteral("6901")));
        QVERIFY(addDrug(5, QStringLiteral("X光片"), QStringLiteral("X57")));
        QVERIFY(addDrug(6, QStringLiteral("正骨水"), QStringLiteral("ZGS"), QStringLiteral("blg")));
        QVERIFY(addDrug(7, QStringLiteral("奥克"), QStringLiteral("O'K")));
        QVERIFY(addDrug(8, QStringLiteral("双黄连"), QStringLiteral("SHL"), QStringLiteral("SHL01")));
        QVERIFY(addDrug(9, QStringLiteral("九味丸"), QStringLiteral("JWW"), QStringLiteral("9")));
        // Drug 3's batches are inserted as a-2 before a-1, so the expected a-1, a-2 order shows
        // the sort by batch.
        const struct { const char* idx; int drug; const char* batch; } rows[] = {
            {"v-1", 57, "B1"}, {"a-2", 3, "B2"}, {"a-1", 3, "B1"}, {"b-1", 4, "B1"}, {"x-1", 5, "B1"}, {"z-1", 6, "B1"},
            {"q-1", 7, "B1"}, {"s-1", 8, "B1"}, {"n-1", 9, "B1"},
        };
        for (const auto& r : rows) {
            QVERIFY(addBatch(QLatin1String(r.idx), r.drug, QStringLiteral("合格"), 5, QLatin1String(r.batch)));
            QVERIFY(addStorage(QLatin1String(r.idx), QStringLiteral("柜台A"), 5) > 0);
        }
        const auto found = SaleStockRows(DM().db(), {text, QStringLiteral("001"), false, ordinaryPage});
        QVERIFY(found);
        QCOMPARE(batchesOf(*found), expected);
    }

    // The name-order forms (empty, one or two characters; for one character both the walk of
    // every name and the form for few code matches) list the same rows in the same order as
    // the full search sorted at the end, across the list's pages: drugs sharing a name
    // interleave their batches, a drug without a name, unsellable batches, a barcode prefix,
    // a two-character barcode, a drug number and Wubi codes in lower case among them.
    void nameOrderSameRows_data() { addEngineRows(); }
    void nameOrderSameRows()
    {
        QVERIFY(connectFresh(currentEngine()));
        seedPlaces();
        // 400 drugs, each with two batches, are built by one recursive CTE.
        const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) ");
        // Picks one of the letters A to E from the expression (value mod 5). It is used with i,
        // i/5 and i/25 to build three-letter codes.
        const QString letter = QStringLiteral("substr('ABCDE', %1 % 5 + 1, 1)");
        // Every 97th drug has no name, and names repeat every 150 drugs, so i and i+150 share one.
        // Every third drug has a lower-case D_Code. Barcodes are '69'||i, except AB9 for drug 7
        // and E6 for drug 8.
        QVERIFY(exec(n + QStringLiteral("INSERT INTO DrugInfo (Drug_ID,DrugName,PY_Code,PY_Code_Sec,D_Code,Item_Code,IsChecked,IsHerbal) "
                                        "SELECT i, CASE WHEN i % 97 = 0 THEN NULL ELSE 'N' || (i % 150) END, %1 || %2 || %3,"
                                        " %3 || %1, CASE WHEN i % 3 = 0 THEN lower(%3 || %2) END,"
                                        " CASE WHEN i = 7 THEN 'AB9' WHEN i = 8 THEN 'E6' ELSE '69' || i END, 1, 0 FROM n")
                                .arg(letter.arg(QStringLiteral("i")), letter.arg(QStringLiteral("i/5")), letter.arg(QStringLiteral("i/25")))));
        for (int k = 1; k <= 2; ++k) {
            const QString batch = QStringLiteral("'K%1-' || i").arg(k);
            // Every 13th drug's batches are rejected. Every 11th is at 柜台C, which 001 may not use.
            // Batch k is empty when i mod 7 equals k.
            QVERIFY(exec(n + QStringLiteral("INSERT INTO StockInfo (Stock_Index,Drug_ID,StockPrice,ProductNo,Conclusion,StockAmount) "
                                            "SELECT %1, i, 1, '%2-' || (1000+i), CASE WHEN i % 13 = 0 THEN '不合格' ELSE '合格' END, 10 FROM n")
                                    .arg(batch).arg(k)));
            QVERIFY(exec(n + QStringLiteral("INSERT INTO StorageInfo (Stock_Index,Cabinet,StockAmount,OutPrice,IsActive) "
                                            "SELECT %1, CASE WHEN i % 11 = 0 THEN '柜台C' ELSE '柜台A' END,"
                                            " CASE WHEN i % 7 = %2 THEN 0 ELSE 5 END, 2, 1 FROM n")
                                    .arg(batch).arg(k)));
        }
        // The keys cover empty text, one and two characters in both cases, digits, barcode
        // prefixes, the code-like barcode AB9, E6 and a key matching nothing.
        const char* const keys[] = {"", "a", "B", "1", "6", "ab", "Ab", "ca", "Bd", "12", "e6", "ABC", "abca", "6912", "AB9", "zz"};
        int listed = 0;
        for (const char* key : keys) {
            const SaleStockSearch s{QString::fromLatin1(key), QStringLiteral("001"), false, true};
            // The full search sorted at the end, read whole.
            QSqlQuery full(DM().db());
            // The reference is the full search with its order appended and every row read, with no
            // paging.
            QVERIFY(full.prepare(SaleStockSearchSql(DM().dialect(), s) + QStringLiteral(" order by ") + SaleStockSearchOrder()));
            for (const auto& [name, value] : SaleStockSearchBinds(s))
                full.bindValue(name, value);
            QVERIFY2(full.exec(), key);
            QStringList expected;
            while (full.next())
                expected << full.value(QStringLiteral("QryType")).toString() + QLatin1Char(':') + full.value(QStringLiteral("Stock_Index")).toString();
            // The form the screen's list streams, and for one character the other form too.
            const bool byName = SaleStockSearchByName(DM().db(), s);
            std::vector<SaleStockSearchList> forms{SaleStockSearchFor(DM().db(), s)};
            if (byName && s.text.size() == 1)
                for (const bool few : {false, true})
                    forms.push_back({SaleStockSearchSql(DM().dialect(), s, byName, few), SaleStockSearchBinds(s, byName), SaleStockSearchOrder(byName)});
            // Each form must list exactly the reference rows in the same order after QueryList
            // pages through all of them.
            for (const SaleStockSearchList& form : forms) {
                QueryList list;
                QVERIFY2(list.setQuery(form.sql, form.binds, form.order), key);
                QStringList shown;
                for (int row = 0; row < list.rowCountAll(); ++row)
                    shown << list.valueAt(row, QStringLiteral("QryType")).toString() + QLatin1Char(':') + list.valueAt(row, QStringLiteral("Stock_Index")).toString();
                QVERIFY2(shown == expected, qPrintable(QStringLiteral("key \"%1\": %2 rows, %3 expected").arg(QLatin1String(key)).arg(shown.size()).arg(expected.size())));
                listed += static_cast<int>(shown.size());
            }
        }
        QVERIFY(listed > 1000); // the keys did find rows, more than a page for the short ones
    }

    // The stock test counts every till's open ordinary lines of the same storage row, and
    // nothing else.
    void stockTestAgainstOpenLines_data() { addEngineRows(); }
    void stockTestAgainstOpenLines()
    {
        QVERIFY(connectFresh(currentEngine()));
        seedPlaces();
        QVERIFY(addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL")));
        QVERIFY(addBatch(QStringLiteral("s1"), 1, QStringLiteral("合格"), 5));
        // Two empty rows at 柜台C come first, so the tested row's key is above 1 and differs from
        // drug 1's key.
        QVERIFY(addStorage(QStringLiteral("s1"), QStringLiteral("柜台C"), 0) > 0);
        QVERIFY(addStorage(QStringLiteral("s1"), QStringLiteral("柜台C"), 0) > 0);
        const int row = addStorage(QStringLiteral("s1"), QStringLiteral("柜台A"), 5);
        QVERIFY(row > 1);
        // Another till holds 3. An opened-pack line whose PartStorageInfo key equals the row's
        // key, and a herbal compound line whose compound number does, must not count.
        QVERIFY(addOpenLine(QStringLiteral("002"), row, 1, 3, 10));
        QVERIFY(addOpenLine(QStringLiteral("002"), row, 1, 4, 1, 1));
        QVERIFY(addDrug(row, QStringLiteral("感冒方"), QStringLiteral("GMF"), QString(), QString(), QString(), 1));
        QVERIFY(addOpenLine(QStringLiteral("001"), row, row, 4, 1));
        const auto free = FreeSaleStock(DM().db(), row, 1);
        QVERIFY(free);
        QCOMPARE(*free, 2.0);

        const auto rows = SaleStockRows(DM().db(), {QStringLiteral("AMXL"), QStringLiteral("001"), false, true});
        QVERIFY(rows && rows->size() == 1);
        // The line is built from the found row, with quantity 3, SaleOnce 1, price 12, and
        // operator and salesperson 001.
        NewSaleLine line{rows->front(), 3, 1, 12, QStringLiteral("001"), QStringLiteral("001")};
        // 3 is more than the 2 free, so it is refused. 2 fits and is added, after which this
        // till's own line also counts and 0.5 more is refused.
        QCOMPARE(AddSaleLineToTemp(DM().db(), line), AddLineResult::NotEnoughStock);
        line.amount = 2;
        QCOMPARE(AddSaleLineToTemp(DM().db(), line), AddLineResult::Added);
        line.amount = 0.5;
        QCOMPARE(AddSaleLineToTemp(DM().db(), line), AddLineResult::NotEnoughStock);
        // Zero and negative quantities, multipliers and prices never reach the table.
        for (double a : {0.0, -1.0}) {
            line.amount = a;
            QCOMPARE(AddSaleLineToTemp(DM().db(), line), AddLineResult::BadQuantity);
        }
        line.amount = 1;
        line.once = 0;
        QCOMPARE(AddSaleLineToTemp(DM().db(), line), AddLineResult::BadQuantity);
        line.once = 1;
        line.outPrice = 0;
        QCOMPARE(AddSaleLineToTemp(DM().db(), line), AddLineResult::BadPrice);
        // Only the one accepted line reached SaleTemp.
        QCOMPARE(scalar(QStringLiteral("select count(*) from SaleTemp where Oper_ID='001' and Storage_Index=%1 and Drug_ID=1").arg(row)).toInt(), 1);
        // A row that has gone has no free stock.
        QCOMPARE(*FreeSaleStock(DM().db(), 99999, 1), 0.0);
    }

    // The inserted line carries the taken row's values and the charged price.
    void lineInsert_data() { addEngineRows(); }
    void lineInsert()
    {
        QVERIFY(connectFresh(currentEngine()));
        seedPlaces();
        QVERIFY(addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL")));
        QVERIFY(addBatch(QStringLiteral("s1"), 1, QStringLiteral("合格"), 6.5, QStringLiteral("P2024")));
        // The row's retail price is 12.5, while the line is charged 11.25 by operator 001 for
        // salesperson 002.
        const int row = addStorage(QStringLiteral("s1"), QStringLiteral("柜台A"), 5, retail(12.5));
        const auto rows = SaleStockRows(DM().db(), {QString(), QStringLiteral("001"), false, true});
        QVERIFY(rows && rows->size() == 1);
        QCOMPARE(AddSaleLineToTemp(DM().db(), {rows->front(), 2, 1, 11.25, QStringLiteral("001"), QStringLiteral("002")}),
                 AddLineResult::Added);
        QSqlQuery q(DM().db());
        QVERIFY(q.exec(QStringLiteral("select Storage_Index,Drug_ID,ProductNo,SaleAmount,SaleOnce,InPrice,OutPrice,OutPrice1,"
                                      "Oper_ID,Sale_ID,IsPart,Cabinet,Manufacturer,SaleTime from SaleTemp")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), row);
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toString(), QStringLiteral("P2024"));
        QCOMPARE(q.value(3).toDouble(), 2.0);
        QCOMPARE(q.value(4).toInt(), 1);
        QCOMPARE(q.value(5).toDouble(), 6.5);
        // OutPrice is the charged 11.25, while OutPrice1 keeps the row's retail 12.5. InPrice
        // comes from the batch's 6.5.
        QCOMPARE(q.value(6).toDouble(), 11.25);
        QCOMPARE(q.value(7).toDouble(), 12.5);
        QCOMPARE(q.value(8).toString(), QStringLiteral("001"));
        QCOMPARE(q.value(9).toString(), QStringLiteral("002"));
        QCOMPARE(q.value(10).toInt(), 0);
        QCOMPARE(q.value(11).toString(), QStringLiteral("柜台A"));
        QCOMPARE(q.value(12).toString(), QStringLiteral("制药厂"));
        // SaleTime is the start of today, with no time of day.
        QCOMPARE(DbValue::toDateTime(q.value(13)), QDate::currentDate().startOfDay());
    }

    void memberPrice_data()
    {
        // Levels 1 to 4 use their own prices and level 5 uses the wholesale price. A null or zero
        // price, or level 0, falls back to the retail price of 10.
        QTest::addColumn<int>("level");
        QTest::addColumn<QVariant>("levelPrice");
        QTest::addColumn<double>("expected");
        QTest::newRow("level 1") << 1 << QVariant(9.1) << 9.1;
        QTest::newRow("level 2") << 2 << QVariant(9.2) << 9.2;
        QTest::newRow("level 3") << 3 << QVariant(9.3) << 9.3;
        QTest::newRow("level 4") << 4 << QVariant(9.4) << 9.4;
        QTest::newRow("wholesale") << 5 << QVariant(8.0) << 8.0;
        QTest::newRow("NULL price: retail") << 2 << QVariant() << 10.0;
        QTest::newRow("zero price: retail") << 3 << QVariant(0.0) << 10.0;
        QTest::newRow("no level: retail") << 0 << QVariant(9.0) << 10.0;
    }
    void memberPrice()
    {
        QFETCH(int, level);
        QFETCH(QVariant, levelPrice);
        QFETCH(double, expected);
        QVERIFY(connectFresh(Engine::SQLite));
        seedPlaces();
        QVERIFY(addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL")));
        QVERIFY(addBatch(QStringLiteral("s1"), 1, QStringLiteral("合格"), 5));
        Prices p;
        p.out = 10;
        // Maps level 1 to p1 through level 5 to pf. Any other level leaves every level price
        // unset.
        QVariant* levelPrices[] = {&p.p1, &p.p2, &p.p3, &p.p4, &p.pf};
        if (level >= 1 && level <= 5)
            *levelPrices[level - 1] = levelPrice;
        QVERIFY(addStorage(QStringLiteral("s1"), QStringLiteral("柜台A"), 5, p) > 0);
        const auto rows = SaleStockRows(DM().db(), {QString(), QStringLiteral("001"), false, true});
        QVERIFY(rows && rows->size() == 1);
        QCOMPARE(MemberPrice(rows->front(), level), expected);
    }

    // The list holds every line of the operator, also lines whose drug or salesperson row has
    // gone, and adds up to the total.
    void openLinesAndTotal_data() { addEngineRows(); }
    void openLinesAndTotal()
    {
        QVERIFY(connectFresh(currentEngine()));
        seedPlaces();
        QVERIFY(addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL")));
        QVERIFY(addDrug(2, QStringLiteral("板蓝根"), QStringLiteral("BLG")));
        // Part 7 is a pack of drug 2 with its own name and unit. The second open line below
        // carries 板蓝根小袋, unit 袋 and Part_ID 7.
        QVERIFY(exec(QStringLiteral("insert into DrugPart (Part_ID,Drug_ID,PartName,PartSpec,PartAmount,DrugUnit) values (7,2,'板蓝根小袋','1袋',10,'袋')")));
        QVERIFY(addBatch(QStringLiteral("s1"), 1, QStringLiteral("合格"), 5));
        const int row = addStorage(QStringLiteral("s1"), QStringLiteral("柜台A"), 5);
        QVERIFY(addOpenLine(QStringLiteral("001"), row, 1, 2, 10));
        QVERIFY(addOpenLine(QStringLiteral("001"), 31, 2, 3, 1.5, 1));
        // Drug 999 and salesperson "gone" have no rows, but the line is still listed with empty
        // names.
        QVERIFY(addOpenLine(QStringLiteral("001"), row, 999, 1, 4, 0, QStringLiteral("gone")));
        // Operator 002's line is not in 001's list.
        QVERIFY(addOpenLine(QStringLiteral("002"), row, 1, 1, 10));

        auto lines = LoadSaleLines(DM().db(), QStringLiteral("001"), false);
        QVERIFY(lines);
        QCOMPARE(lines->size(), size_t(3));
        QCOMPARE((*lines)[0].DrugName, QStringLiteral("阿莫西林"));
        QCOMPARE((*lines)[0].SaleMan, QStringLiteral("张三"));
        QCOMPARE((*lines)[0].SaleSum, 20.0);
        QCOMPARE((*lines)[1].DrugName, QStringLiteral("板蓝根小袋"));
        QCOMPARE((*lines)[1].DrugUnit, QStringLiteral("袋"));
        QCOMPARE((*lines)[1].Part_ID, 7);
        QVERIFY((*lines)[2].DrugName.isEmpty());
        QVERIFY((*lines)[2].SaleMan.isEmpty());
        double sum = 0;
        for (const SaleLine& l : *lines)
            sum += l.SaleSum;
        const auto total = SaleTempTotal(DM().db(), QStringLiteral("001"));
        QVERIFY(total);
        // The total is 2 × 10 + 3 × 1.5 + 1 × 4 = 28.5, equal to the sum of the loaded lines.
        QCOMPARE(*total, 28.5);
        QCOMPARE(sum, *total);

        // The delivery-note list adds the approval number and the batch's expiry.
        lines = LoadSaleLines(DM().db(), QStringLiteral("001"), true);
        QVERIFY(lines && lines->size() == 3);
        QCOMPARE((*lines)[0].PassNo, QStringLiteral("国药准字1"));
        QCOMPARE((*lines)[0].ValidTime, QStringLiteral("202712"));

        // Removal: only the operator's own line, by its key.
        const int other = scalar(QStringLiteral("select AutoIndex from SaleTemp where Oper_ID='002'")).toInt();
        // Deleting another operator's line by its key fails and leaves that line in place.
        QVERIFY(!DeleteSaleLine(DM().db(), other, QStringLiteral("001")));
        QVERIFY(DeleteSaleLine(DM().db(), (*lines)[2].AutoIndex, QStringLiteral("001")));
        // Removing the 4.00 line gives 28.5 - 4 = 24.5. SaleTemp keeps the other three lines,
        // including 002's.
        QCOMPARE(*SaleTempTotal(DM().db(), QStringLiteral("001")), 24.5);
        QCOMPARE(scalar(QStringLiteral("select count(*) from SaleTemp")).toInt(), 3);
    }

    // The session: totals from the database after a page change, customers by card number,
    // the settlement rules and the return to an empty sale.
    void session_data() { addEngineRows(); }
    void session()
    {
        QVERIFY(connectFresh(currentEngine()));
        seedPlaces();
        QVERIFY(addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL")));
        // 王五 appears twice with different cards and levels, so the lookup must go by card number,
        // not by name.
        QVERIFY(addCustomer(1, QStringLiteral("王五"), QStringLiteral("C001"), 1, 2));
        QVERIFY(addCustomer(2, QStringLiteral("王五"), QStringLiteral("C002"), 2, 0));
        QVERIFY(addCustomer(3, QStringLiteral("赵六"), QStringLiteral("C003"), 0, 0));
        Msg::Recorder rec;
        SaleSession s;
        QVERIFY(s.loadLists());
        // The list holds the walk-in customer first, then the three customers.
        QCOMPARE(s.customers().size(), size_t(4));
        QCOMPARE(s.customers()[0].Name, QStringLiteral("普通客户"));
        s.selectOperatorAsSaler();
        QCOMPARE(s.salerId(), QStringLiteral("001"));

        // Card numbers choose by number, also between two customers of one name.
        QVERIFY(s.findCustomerByCode(QStringLiteral("C002")));
        QCOMPARE(s.customer().Customer_ID, 2);
        QCOMPARE(s.customer().index, 2);
        // Customer 2 gets level 5, which is labelled with the wholesale price.
        QCOMPARE(s.memberLevel(), 5);
        QCOMPARE(s.customer().priceLabel(), QStringLiteral("批发价"));
        QVERIFY(s.findCustomerByCode(QStringLiteral("C001")));
        QCOMPARE(s.customer().Customer_ID, 1);
        QCOMPARE(s.memberLevel(), 2);
        // A card that is not found returns false and keeps the current customer.
        QVERIFY(!s.findCustomerByCode(QStringLiteral("nobody")));
        QCOMPARE(s.customer().Customer_ID, 1);
        QVERIFY(s.selectCustomerIndex(3));
        QVERIFY(!s.memberPriceShown());
        QCOMPARE(s.customerCodeText(), QStringLiteral("C003"));
        // A member registered after the lists were read is still found.
        QVERIFY(addCustomer(4, QStringLiteral("钱七"), QStringLiteral("C004"), 1, 1));
        // The lookup goes to the database, so a customer added after loadLists() is found at index
        // 4.
        QVERIFY(s.findCustomerByCode(QStringLiteral("C004")));
        QCOMPARE(s.customer().index, 4);
        s.selectWalkIn();

        // Lines of the herbal page count on every page: totals come from the database.
        QVERIFY(s.refresh());
        QCOMPARE(s.totalText(), QStringLiteral("0.00"));
        QVERIFY(addOpenLine(QStringLiteral("001"), 1, 1, 2, 3.25));
        s.setPage(SaleSession::HerbalPage);
        QCOMPARE(s.totalText(), QStringLiteral("6.50"));
        QVERIFY(addOpenLine(QStringLiteral("001"), 5, 1, 1, 1));
        s.setPage(SaleSession::OrdinaryPage);
        QCOMPARE(s.totalText(), QStringLiteral("7.50"));
        QCOMPARE(s.lines().size(), size_t(2));

        // Settlement: not offered without a handler; the walk-in customer needs lines; a named
        // customer may settle without.
        QVERIFY(!s.startSettlement());
        std::vector<SaleSession::SettlementKind> kinds;
        // The handler is set through a static function and records each settlement kind. It is
        // cleared below so later tests start without it.
        SaleSession::setSettlementHandler([&](SaleSession&, SaleSession::SettlementKind k) { kinds.push_back(k); });
        QVERIFY(s.startSettlement());
        QVERIFY(exec(QStringLiteral("delete from SaleTemp")));
        rec.clear();
        // After every line is deleted, the walk-in customer is refused with 请先卖药！, while customer
        // index 1 settles with no lines.
        QVERIFY(!s.startSettlement());
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("请先卖药！")});
        QVERIFY(s.selectCustomerIndex(1));
        QVERIFY(s.startSettlement());
        QCOMPARE(kinds, (std::vector<SaleSession::SettlementKind>{SaleSession::SettlementKind::WalkIn,
                                                                   SaleSession::SettlementKind::NamedCustomer}));
        SaleSession::setSettlementHandler({});

        // Back to an empty sale: walk-in, retail prices, the total as the database holds it.
        // Stock rows are left alone: the settlement has cleared what it emptied.
        QVERIFY(addBatch(QStringLiteral("e1"), 1, QStringLiteral("合格"), 5));
        QVERIFY(addBatch(QStringLiteral("e2"), 1, QStringLiteral("合格"), 5));
        // An empty stock row e1 and a stocked e2 exist before the reset. e1 must still exist
        // afterwards.
        QVERIFY(addStorage(QStringLiteral("e1"), QStringLiteral("柜台A"), 0) > 0);
        QVERIFY(addStorage(QStringLiteral("e2"), QStringLiteral("柜台A"), 4) > 0);
        QVERIFY(addOpenLine(QStringLiteral("001"), 1, 1, 1, 2));
        int resets = 0;
        connect(&s, &SaleSession::saleReset, this, [&] { ++resets; });
        // The reset emits saleReset once, returns to walk-in with retail prices and an empty card
        // field, and shows the 1 × 2 line still in SaleTemp.
        s.resetSaleScreen();
        QVERIFY(s.customer().isWalkIn());
        QVERIFY(!s.memberPriceShown());
        QVERIFY(s.customerCodeText().isEmpty());
        QCOMPARE(resets, 1);
        QCOMPARE(s.totalText(), QStringLiteral("2.00"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from StorageInfo where Stock_Index='e1'")).toInt(), 1);
        // Still one record, the 请先卖药！ from before: the reset adds no message.
        QVERIFY(rec.records.size() == 1);
    }

    // Removing a line through the session refreshes the total and tells the herbal page.
    void sessionRemove_data() { addEngineRows(); }
    void sessionRemove()
    {
        QVERIFY(connectFresh(currentEngine()));
        seedPlaces();
        QVERIFY(addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL")));
        // Drug 50 is herbal, and its open line uses drug number 50 as well.
        QVERIFY(addDrug(50, QStringLiteral("感冒方"), QStringLiteral("GMF"), QString(), QString(), QString(), 1));
        QVERIFY(addOpenLine(QStringLiteral("001"), 1, 1, 1, 5));
        QVERIFY(addOpenLine(QStringLiteral("001"), 50, 50, 2, 3));
        SaleSession s;
        QVERIFY(s.refresh());
        // The total is 1 × 5 + 2 × 3 = 11.
        QCOMPARE(s.totalText(), QStringLiteral("11.00"));
        std::vector<int> herbal;
        connect(&s, &SaleSession::herbalLineRemoved, this, [&](int id) { herbal.push_back(id); });
        // Removing the herbal line reports drug number 50 through herbalLineRemoved, so the herbal
        // page can react.
        QVERIFY(s.removeLine(s.lines()[1].AutoIndex));
        QCOMPARE(herbal, std::vector<int>{50});
        QVERIFY(s.removeLine(s.lines()[0].AutoIndex));
        // After the last line is removed, the total is re-read as 0.00 and no lines remain.
        QCOMPARE(s.totalText(), QStringLiteral("0.00"));
        QVERIFY(!s.hasLines());
    }
};

QTEST_MAIN(TestSaleData)
#include "test_sale_data.moc"
