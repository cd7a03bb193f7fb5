#pragma once
// What the statements of the sales statistics share (SaleStaData.cpp, the customer page in
// SaleStaCustomers.cpp): a filter's period and operator, conditions with values of their own,
// and the pieces a period is read in.
#include "app/Summaries.h"
#include "sales/SaleStaFilter.h"

#include <optional>
#include <utility>
#include <vector>

namespace SaleStaKit {

// The period of a filter: its days, or its moments when both are given.
inline std::pair<QDateTime, QDateTime> periodOf(const SaleStaFilter& f)
{
    if (f.startAt.isValid() && f.endBefore.isValid())
        return {f.startAt, f.endBefore};
    const Sql::Period days = Sql::Period::days(f.from, f.to);
    return {days.start, days.end};
}

// Conditions with their values; every value gets a name of its own, so the arms of a union
// can repeat a condition.
class Conds {
public:
    explicit Conds(Sql::Binds& b) : m_b(b) {}
    void add(const QString& expr, const QString& op, const QVariant& v)
    {
        const QString name = QStringLiteral(":p%1").arg(m_b.size());
        m_b.emplace_back(name, v);
        m_text += QStringLiteral(" and ") + expr + op + name;
    }
    void eq(const QString& expr, const QVariant& v) { add(expr, QStringLiteral("="), v); }
    // The half-open period.
    void period(const QString& column, const SaleStaFilter& f)
    {
        const auto [start, end] = periodOf(f);
        add(column, QStringLiteral(">="), DbValue::dateTimeText(start));
        add(column, QStringLiteral("<"), DbValue::dateTimeText(end));
    }
    void piece(const QString& column, const Summaries::Piece& p) { m_text += QStringLiteral(" and ") + Summaries::Within(column, p, m_b); }
    QString text() const { return m_text; }

private:
    Sql::Binds& m_b;
    QString m_text;
};

// The operator a statement is restricted to: the filter's with A2, else always the own one.
inline std::optional<QString> operatorOf(const SaleStaFilter& f)
{
    if (!f.allSales)
        return f.ownOper;
    if (f.oper.isEmpty())
        return std::nullopt;
    return f.oper;
}

// The sale line tables, for the look at the lines of a month or year beyond the period.
inline const std::vector<Summaries::LineTable> SaleLineTables{{QStringLiteral("SaleDetail"), QStringLiteral("SaleTime")},
                                                       {QStringLiteral("PartSaleDetail"), QStringLiteral("SaleTime")}};

// The pieces of the filter's period; one piece of lines when the split fails (the lines alone
// give the same figures, only slower).
inline std::vector<Summaries::Piece> piecesOf(const QSqlDatabase& db, const SaleStaFilter& f, Summaries::Grain grain,
                                       const std::vector<Summaries::LineTable>& tables)
{
    const auto [start, end] = periodOf(f);
    if (!f.fromLines) {
        auto pieces = Summaries::Split(db, start, end, grain, tables);
        if (pieces && !pieces->empty())
            return *pieces;
    }
    return {{Summaries::Piece::Lines, start, end}};
}

} // namespace SaleStaKit
