// Sales area of the benchmark database: the sales of the years before today (2,000,000 lines in
// one year by default, as many each year over ten at the decade scale), about three lines to a
// ticket, 08:00 to 22:00 over five operators and two counters; one line in seven sold at a
// discount; one ticket in five to a named customer with its account movement (a customer
// buys in two months of three, and one in ten takes half on account), opened-pack parts and
// their sale lines. The balances area then sets every customer's and supplier's balance to the
// sum of its movements. Written set-based: one statement per table, a few seconds per million lines.
#include "BenchGen.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace {

constexpr int LinesPerTicket = 3;
constexpr int OpenSeconds = 14 * 3600; // 08:00 to 22:00
constexpr int PartEvery = 40; // one line in 40 sells an opened pack

// The line expressions shared by the sale lines and their account movements: line i belongs to
// ticket i/3, a ticket's moment is its day plus its second within the opening hours.
struct Shape {
    qint64 lines;
    qint64 ticketsPerDay;
    QDate firstDay;
    int drugs;
    int customers;
    int parts;

    QString ticket() const { return QStringLiteral("(i / %1)").arg(LinesPerTicket); }
    QString day() const { return QStringLiteral("(%1 / %2)").arg(ticket()).arg(ticketsPerDay); }
    QString second() const
    {
        return QStringLiteral("(28800 + (%1 % %2) * %3)").arg(ticket()).arg(ticketsPerDay).arg(std::max<qint64>(1, OpenSeconds / ticketsPerDay));
    }
    QString oper() const { return QStringLiteral("'0' || (1 + (%1 % 5))").arg(ticket()); }
    // One ticket in five is a named customer's; a customer buys in two months of three (30-day
    // months counted from the first day), so some months hold none of a customer's tickets.
    QString customer() const
    {
        return QStringLiteral("CASE WHEN %1 % 5 = 0 AND (%3 / 30 + (%1 * 31) % %2) % 3 <> 0 THEN 1 + ((%1 * 31) % %2) END")
            .arg(ticket())
            .arg(customers)
            .arg(day());
    }
    QString drug() const { return QStringLiteral("(1 + ((i * 7919) % %1))").arg(drugs); }
};

Shape shapeOf(const QSqlDatabase& db, const BenchSizes& s)
{
    Shape sh;
    sh.lines = s.saleLines;
    const qint64 tickets = (s.saleLines + LinesPerTicket - 1) / LinesPerTicket;
    const qint64 days = 365LL * std::max(1, s.saleYears);
    sh.ticketsPerDay = std::max<qint64>(1, (tickets + days - 1) / days);
    sh.firstDay = QDate::currentDate().addDays(-days);
    sh.drugs = std::max(1, static_cast<int>(BenchGen::count(db, QStringLiteral("select max(Drug_ID) from DrugInfo"))));
    sh.customers = std::max(1, static_cast<int>(BenchGen::count(db, QStringLiteral("select max(Customer_ID) from Customer"))));
    return sh;
}

bool fillSales(const QSqlDatabase& db, const BenchSizes& s, QRandomGenerator&)
{
    Shape sh = shapeOf(db, s);
    // Opened packs: one drug in fifty can be sold in parts of its pack.
    if (BenchGen::count(db, QStringLiteral("select count(*) from DrugPart")) == 0
        && !BenchGen::runSql(db, QStringLiteral("insert into DrugPart (Drug_ID,PartName,PartSpec,PartAmount,DrugUnit) "
                                                "select Drug_ID, DrugName || '(拆零)', '1片', 10, '片' from DrugInfo where Drug_ID % 50 = 0"),
                             "drug parts"))
        return false;
    sh.parts = std::max(1, static_cast<int>(BenchGen::count(db, QStringLiteral("select max(Part_ID) from DrugPart"))));

    // Lines are numbered 0..lines-1 across both tables; the ones already there are kept.
    const qint64 have = BenchGen::count(db, QStringLiteral("select count(*) from SaleDetail where TicketNo < '8'"))
                        + BenchGen::count(db, QStringLiteral("select count(*) from PartSaleDetail"));
    if (have >= sh.lines)
        return true;
    const QString moment = BenchGen::momentExpr(db, sh.firstDay, sh.day(), sh.second());
    const QString ticketNo = BenchGen::clockKeyExpr(db, moment);
    const QString from = BenchGen::series(db, have, sh.lines - 1);
    const QString common = QStringLiteral("%1, %2, 'P' || (i % 100000), 1 + (i % 3), 1, ").arg(ticketNo, moment);
    const QString price = QStringLiteral("(1 + (%1 % 200) * 0.5)").arg(sh.drug());
    // One line in seven sold at nine tenths of its price.
    const QString rest = QStringLiteral("%1, round(%1 * 1.3, 2), CASE WHEN i % 7 = 3 THEN round(%1 * 1.3 * 0.9, 2) ELSE round(%1 * 1.3, 2) END, "
                                        "%2, %3, %4, CASE WHEN i % 7 = 3 THEN 90 ELSE 100 END")
                             .arg(price, sh.oper(), sh.customer(), sh.oper());
    const QString place = QStringLiteral(", CASE WHEN i % 2 = 0 THEN '柜台1' ELSE '柜台2' END");
    if (!BenchGen::runSql(db, QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,ProductNo,SaleAmount,SaleOnce,Drug_ID,InPrice,OutPrice,"
                                             "OutPrice1,Oper_ID,Customer_ID,Sale_ID,Discount,Cabinet) select ")
                                  + common + sh.drug() + QStringLiteral(", ") + rest + place + QStringLiteral(" from ") + from
                                  + QStringLiteral(" where i % %1 <> 0").arg(PartEvery),
                          "sale lines"))
        return false;
    const QString part = QStringLiteral("(1 + ((i * 7919) % %1))").arg(sh.parts);
    if (!BenchGen::runSql(db, QStringLiteral("insert into PartSaleDetail (TicketNo,SaleTime,ProductNo,SaleAmount,SaleOnce,Part_ID,InPrice,OutPrice,"
                                             "OutPrice1,Oper_ID,Customer_ID,Sale_ID,Discount) select ")
                                  + common + part + QStringLiteral(", ") + rest + QStringLiteral(" from ") + from
                                  + QStringLiteral(" where i % %1 = 0").arg(PartEvery),
                          "part sale lines"))
        return false;
    // The named customers' account movements: one per new ticket, paid in cash, except that one
    // customer in ten pays half and owes the rest.
    const qint64 firstTicket = have / LinesPerTicket;
    const QDateTime first(sh.firstDay.addDays(firstTicket / sh.ticketsPerDay),
                          QTime(0, 0).addSecs(static_cast<int>(28800 + (firstTicket % sh.ticketsPerDay) * std::max<qint64>(1, OpenSeconds / sh.ticketsPerDay))));
    return BenchGen::runSql(
        db,
        QStringLiteral("insert into CustomerDetail (SaleDate,Customer_ID,AmountTotal,Discount,Cash,ActionMemo,Oper_ID) "
                       "select min(SaleTime), min(Customer_ID), %2, 100, CASE WHEN min(Customer_ID) % 10 = 0 THEN %3 ELSE %2 END, "
                       "'零售', min(Oper_ID) from SaleDetail where Customer_ID is not null and TicketNo >= '%1' and TicketNo < '8' group by TicketNo")
            .arg(have == 0 ? QString() : first.toString(QStringLiteral("yyyyMMddHHmmss")),
                 Dialect::of(db).round(QStringLiteral("sum(SaleAmount * OutPrice1)"), 2),
                 Dialect::of(db).round(QStringLiteral("sum(SaleAmount * OutPrice1) / 2"), 2)),
        "customer movements");
}

bool clearSales(const QSqlDatabase& db)
{
    return BenchGen::runSql(db, QStringLiteral("delete from SaleDetail where TicketNo < '8'"), "sale lines")
           && BenchGen::runSql(db, QStringLiteral("delete from PartSaleDetail"), "part sale lines")
           && BenchGen::runSql(db, QStringLiteral("delete from CustomerDetail"), "customer movements");
}

// Returns: one sale line in 1,000 comes back two days later, or today (the returned row, and the
// negative sale line behind a "9" ticket); the newest fifth still awaits inspection.
bool fillReturns(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    if (BenchGen::count(db, QStringLiteral("select count(*) from ReturnDrug")) > 0)
        return true;
    // Two days after the sale, and never after today.
    const QString later = Dialect::of(db).isPostgres() ? QStringLiteral("least(SaleTime + interval '2 day', localtimestamp(0))")
                                                       : QStringLiteral("min(datetime(SaleTime, '+2 days'), datetime('now', 'localtime'))");
    const QString recent = Dialect::of(db).isPostgres() ? QStringLiteral("current_date - interval '60 day'")
                                                        : QStringLiteral("date('now', '-60 days')");
    return BenchGen::runSql(db, QStringLiteral("insert into ReturnDrug (Drug_ID,inPrice,Amount,ReturnTime,ReturnPrice,Discount,Conclusion,Oper_ID) "
                                               "select Drug_ID, InPrice, 1, %1, OutPrice, 100, CASE WHEN SaleTime > %2 THEN NULL ELSE '合格' END, Oper_ID "
                                               "from SaleDetail where AutoIndex % 1000 = 7 and TicketNo < '8'")
                                    .arg(later, recent),
                            "returns")
           && BenchGen::runSql(db, QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,ProductNo,SaleAmount,SaleOnce,InPrice,OutPrice,OutPrice1,"
                                                  "Oper_ID,Customer_ID,Sale_ID,Discount,Cabinet) select '9' || TicketNo, %1, Drug_ID, ProductNo, -1, 1, "
                                                  "InPrice, OutPrice, OutPrice1, Oper_ID, Customer_ID, Sale_ID, Discount, Cabinet "
                                                  "from SaleDetail where AutoIndex % 1000 = 7 and TicketNo < '8'")
                                       .arg(later),
                               "returned sale lines");
}

bool clearReturns(const QSqlDatabase& db)
{
    return BenchGen::runSql(db, QStringLiteral("delete from ReturnDrug"), "returns")
           && BenchGen::runSql(db, QStringLiteral("delete from SaleDetail where TicketNo >= '9'"), "returned sale lines");
}

// Balances as the movements leave them: a customer's receivable less payable is what its
// tickets left unpaid, a supplier's is what was paid less what was received from it.
bool fillBalances(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    const auto balances = [&db](const QString& table, const QString& key, const QString& movements, const QString& net) {
        const Dialect d = Dialect::of(db);
        const QString sum = QStringLiteral("coalesce((select sum(%1) from %2 m where m.%3=%4.%3), 0)").arg(net, movements, key, table);
        return BenchGen::runSql(db,
                                QStringLiteral("update %1 set Receive=case when %2 >= 0 then %3 else 0 end, Pay=case when %2 < 0 then %4 else 0 end")
                                    .arg(table, sum, d.round(sum, 2), d.round(QStringLiteral("-") + sum, 2)),
                                "balances");
    };
    return balances(QStringLiteral("Customer"), QStringLiteral("Customer_ID"), QStringLiteral("CustomerDetail"), QStringLiteral("AmountTotal - Cash"))
           && balances(QStringLiteral("SupplyerInfo"), QStringLiteral("Supplyer_ID"), QStringLiteral("SupplyerDetail"),
                       QStringLiteral("Cash - AmountTotal"));
}

const BenchGen::Registrar salesArea({QStringLiteral("sales"), 40, fillSales, 2, clearSales});
const BenchGen::Registrar balancesArea({QStringLiteral("balances"), 48, fillBalances, 1});
const BenchGen::Registrar returnsArea({QStringLiteral("returns"), 45, fillReturns, 2, clearReturns});

} // namespace
