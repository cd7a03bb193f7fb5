#pragma once
// The first-time drug approval prints: one approval per card on A4 portrait, in the layout of
// the site ([UserLocation] Location). Every layout names both signers, each beside his own
// opinion: MName the quality head, QName the enterprise head.
#include "app/Report.h"
#include "app/Sql.h"

class QWidget;

// location: the site; storeName: the StoreName settings row; reportStoreName: the store name
// that report titles begin with.
Rpt::ReportDef DrugCheckReportDef(const QString& location, const QString& storeName, const QString& reportStoreName);

// Previews the approvals the statement gives in the layout of this site.
bool PreviewDrugApprovals(const QString& sql, const Sql::Binds& binds, QWidget* parent);
