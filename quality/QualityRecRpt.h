#pragma once
// Layouts of the quality file report form: the quality file sheet (the complaint card is
// ComplaintCardDef in ReportInfo.h).
#include "app/Report.h"

// One A4 sheet per quality file (the rows of the quality file list).
Rpt::ReportDef QualityFileSheetDef();
