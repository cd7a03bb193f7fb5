#pragma once
// The acceptance records of medical devices, one line a record.
#include "app/Report.h"

// The layout of the site's [UserLocation] Location: "Velmark" prints the arrival date first
// and the package quality; any other site the standard columns.
Rpt::ReportDef AcceptanceReportDef(const QString& location);
