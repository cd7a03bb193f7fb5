#pragma once
// What the first-time approval prints share: short cell makers for their cards and the
// preview of a query's rows in one layout.
#include "app/Report.h"
#include "app/Sql.h"

class QWidget;

namespace approval {

inline Rpt::Cell L(const QString& text, double mm = 0) { return Rpt::label(text, mm); }
inline Rpt::Cell F(const QString& field, double mm = 0) { return Rpt::field(field, mm); }
inline Rpt::Cell D(const QString& field, double mm = 0) { return Rpt::field(field, mm).fmt(QStringLiteral("yyyy-mm-dd")); }

// Runs the statement with its values and previews its rows in the layout (modal). A failing
// statement shows "数据库连接出错,请检查!" and previews nothing (false).
bool PreviewRows(const Rpt::ReportDef& def, const QString& sql, const Sql::Binds& binds, QWidget* parent);

// The rows the statement gives, for a print; nothing (after reporting) when it fails.
std::optional<Rpt::DataSet> ReportRows(const QString& sql, const Sql::Binds& binds);

} // namespace approval
