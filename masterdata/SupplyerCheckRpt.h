#pragma once
// The first-time supplier approval prints: one approval per card on A4 portrait, in the
// layout of the site ([UserLocation] Location); each opinion with its own signer's name.
#include "app/Report.h"
#include "app/Sql.h"

class QWidget;

Rpt::ReportDef SupplierCheckReportDef(const QString& location);

// Previews the approvals the statement gives in the layout of this site.
bool PreviewSupplierApprovals(const QString& sql, const Sql::Binds& binds, QWidget* parent);
