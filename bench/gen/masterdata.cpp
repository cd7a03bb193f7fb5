// Master data of a pharmacy some years old: suppliers, customers and members, the makers the
// drugs name, and the small lists.
#include "BenchGen.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

// Executes a prepared query, and on failure prints what with the driver's error text to stderr, so
// a failed insert names its table.
bool run(QSqlQuery& q, const char* what)
{
    if (q.exec())
        return true;
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(q.lastError().text()));
    return false;
}

// Gives 0 when the query fails as well as when the table is empty, so callers treat an unreadable
// table as empty.
int countRows(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("select count(*) from ") + table) && q.next() ? q.value(0).toInt() : 0;
}

// Seeds the small name lists and the second-level drug types, skipping each table that already has
// rows, so a rerun adds no duplicates.
bool fillLists(const QSqlDatabase& db)
{
    const struct {
        const char* table;
        QStringList names;
    } lists[] = {
        {"DrugUnit", {"盒", "瓶", "支", "袋", "板", "片", "粒", "贴", "克", "包"}},
        {"MedicamentType", {"片剂", "胶囊", "颗粒", "注射液", "口服液", "软膏", "丸剂", "散剂", "滴眼液", "贴剂"}},
        {"DrugKind", {"处方药", "非处方药", "保健品", "医疗器械"}},
        {"DrugType", {"西药", "中成药", "中药饮片", "医疗器械", "保健品", "计生用品"}},
    };
    for (const auto& l : lists) {
        if (countRows(db, QLatin1String(l.table)) > 0)
            continue;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into %1 (Name) values (:n)").arg(QLatin1String(l.table)));
        for (const QString& n : l.names) {
            q.bindValue(QStringLiteral(":n"), n);
            if (!run(q, l.table))
                return false;
        }
    }
    // Each Type_ID in DrugType gets five child names; with only the six names seeded above, that
    // makes 30 rows.
    if (countRows(db, QStringLiteral("DrugType1")) == 0) {
        QSqlQuery types(db);
        types.exec(QStringLiteral("select Type_ID from DrugType"));
        QList<int> ids;
        while (types.next())
            ids << types.value(0).toInt();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into DrugType1 (Parent, Name) values (:p, :n)"));
        for (int t : ids)
            for (const char* n : {"抗感染", "心血管", "消化系统", "呼吸系统", "维生素"}) {
                q.bindValue(QStringLiteral(":p"), t);
                q.bindValue(QStringLiteral(":n"), QString::fromUtf8(n));
                if (!run(q, "DrugType1"))
                    return false;
            }
    }
    return true;
}

} // namespace

// Also called by the master data benchmark when an older benchmark database lacks this area.
bool FillMasterdataBenchArea(const QSqlDatabase& db, const BenchSizes& sizes, QRandomGenerator& rng)
{
    QSqlQuery s(db);
    s.prepare(QStringLiteral("insert into SupplyerInfo (Name,py_code,d_code,Receive,Pay,tel,address,C_Man,L_No,SL_No,"
                             "C_ManShangGang,C_ManWeiTuo) values (:n,:py,:d,0,:pay,:tel,:addr,:man,:lno,:slno,1,1)"));
    // Starts at the present row count, so only the suppliers missing up to sizes.suppliers are
    // added, and names continue the sequence. For example, with 1,500 rows and 2,000 wanted, i
    // runs from 1500 to 1999.
    for (int i = countRows(db, QStringLiteral("SupplyerInfo")); i < sizes.suppliers; ++i) {
        s.bindValue(QStringLiteral(":n"), QStringLiteral("医药公司%1").arg(i));
        s.bindValue(QStringLiteral(":py"), BenchGen::pinyinCode(rng, 3, 6));
        s.bindValue(QStringLiteral(":d"), BenchGen::wubiCode(rng));
        s.bindValue(QStringLiteral(":pay"), rng.bounded(100000) / 10.0);
        s.bindValue(QStringLiteral(":tel"), QStringLiteral("0311-%1").arg(rng.bounded(1000000, 9999999)));
        s.bindValue(QStringLiteral(":addr"), QStringLiteral("工业路%1号").arg(rng.bounded(1, 999)));
        s.bindValue(QStringLiteral(":man"), QStringLiteral("代表%1").arg(i));
        // Licence numbers are 130000000000 plus i, distinct for each supplier index.
        s.bindValue(QStringLiteral(":lno"), QString::number(130000000000LL + i));
        s.bindValue(QStringLiteral(":slno"), QStringLiteral("冀AA%1").arg(100000 + i));
        if (!run(s, "suppliers"))
            return false;
    }
    // The makers the generated drugs name ("制药厂1".."制药厂799").
    QSqlQuery m(db);
    m.prepare(QStringLiteral("insert into ManufactureInfo (Manu_Name,py_code,d_code,tel,address) values (:n,:py,:d,:tel,:addr)"));
    // Starts one past the count and stops before 800, which gives 制药厂1..制药厂799 on an empty table;
    // a table that already has 799 or more rows gets none.
    for (int i = countRows(db, QStringLiteral("ManufactureInfo")) + 1; i < 800; ++i) {
        m.bindValue(QStringLiteral(":n"), QStringLiteral("制药厂%1").arg(i));
        m.bindValue(QStringLiteral(":py"), BenchGen::pinyinCode(rng, 3, 6));
        m.bindValue(QStringLiteral(":d"), BenchGen::wubiCode(rng));
        m.bindValue(QStringLiteral(":tel"), QStringLiteral("010-%1").arg(rng.bounded(1000000, 9999999)));
        m.bindValue(QStringLiteral(":addr"), QStringLiteral("开发区%1号").arg(rng.bounded(1, 999)));
        if (!run(m, "manufacturers"))
            return false;
    }
    // Customers: most are members with a card; some wholesale buyers.
    QSqlQuery c(db);
    c.prepare(QStringLiteral("insert into Customer (Name,py_code,d_code,Tel,Receive,Pay,Credit,Discount,type,type1) "
                             "values (:n,:py,:card,:tel,:recv,0,:credit,:disc,:type,:lvl)"));
    for (int i = countRows(db, QStringLiteral("Customer")); i < sizes.customers; ++i) {
        // kind runs 0..99. Below 80 is a member (type 1), 80..84 is wholesale (type 2) and 85..99
        // is type 0; for example, kind 83 gives type 2.
        const int kind = rng.bounded(100);
        const int type = kind < 80 ? 1 : (kind < 85 ? 2 : 0);
        c.bindValue(QStringLiteral(":n"), QStringLiteral("顾客%1").arg(i));
        c.bindValue(QStringLiteral(":py"), BenchGen::pinyinCode(rng, 2, 4));
        // Only members get a card number: "8" plus i padded to seven digits, so i=42 gives
        // 80000042; everyone else gets a null string.
        c.bindValue(QStringLiteral(":card"), type == 1 ? QStringLiteral("8%1").arg(i, 7, 10, QLatin1Char('0')) : QString());
        c.bindValue(QStringLiteral(":tel"), QStringLiteral("13%1").arg(rng.bounded(100000000, 999999999)));
        // Only wholesale buyers carry a receivable (0 to 4999.9) and a 10,000 credit; members get
        // discount 95 and all others 100.
        c.bindValue(QStringLiteral(":recv"), type == 2 ? rng.bounded(50000) / 10.0 : 0.0);
        c.bindValue(QStringLiteral(":credit"), type == 2 ? 10000.0 : 0.0);
        c.bindValue(QStringLiteral(":disc"), type == 1 ? 95.0 : 100.0);
        c.bindValue(QStringLiteral(":type"), type);
        // QRandomGenerator::bounded excludes its upper bound, so member levels are 1 to 4;
        // non-members get 0.
        c.bindValue(QStringLiteral(":lvl"), type == 1 ? rng.bounded(1, 5) : 0);
        if (!run(c, "customers"))
            return false;
    }
    // The lists do not depend on the rows above and skip tables already filled, so calling them
    // last changes nothing for those rows.
    return fillLists(db);
}

namespace {
// Without a clear function, a new version tops up. For databases cached before the stamps, any
// customer row counts as the area being present.
const BenchGen::Registrar masterdataArea({QStringLiteral("masterdata"), 20, FillMasterdataBenchArea, 1, nullptr,
                                          [](const QSqlDatabase& db) { return countRows(db, QStringLiteral("Customer")) > 0; }});
} // namespace
