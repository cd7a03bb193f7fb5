#pragma once
// Layouts of the quality query report form for adverse reactions and accidents.
#include "app/Report.h"

#include <QDateTime>

// One sheet per adverse reaction report (the rows of the report list).
Rpt::ReportDef AdverseSheetDef();
// One block per accident; the header carries the date of the current accident.
Rpt::ReportDef AccidentRecordDef(const QDateTime& current);
