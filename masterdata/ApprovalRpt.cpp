/*
 * Builds report rows from a statement and its bound values on the shared database connection, and
 * previews them in a given layout. When the query fails, the error is logged, a notice is shown,
 * and no preview opens.
 */
#include "ApprovalRpt.h"

#include "app/DataModule.h"
#include "app/Msg.h"
#include "Notice.h"

#include <QVariantMap>

namespace approval {

std::optional<Rpt::DataSet> ReportRows(const QString& sql, const Sql::Binds& binds)
{
    // The binds become a name-to-value map, so a name bound twice keeps its later value.
    QVariantMap values;
    for (const auto& [name, value] : binds)
        values.insert(name, value);
    QString error;
    std::optional<Rpt::DataSet> rows = Rpt::DataSet::fromSql(DM().db(), sql, values, &error);
    if (!rows) {
        qWarning("approval print failed: %s", qPrintable(error));
        Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
    }
    return rows;
}

bool PreviewRows(const Rpt::ReportDef& def, const QString& sql, const Sql::Binds& binds, QWidget* parent)
{
    std::optional<Rpt::DataSet> rows = ReportRows(sql, binds);
    if (!rows)
        return false;
    Rpt::Report(def, std::move(*rows)).preview(parent);
    return true;
}

} // namespace approval
