#pragma once
// Prints of the equipment file and of the instruments' verifications: Letter landscape,
// exactly the listed rows (headers only when there are none).
#include "app/Report.h"

// The equipment summary with the name of each device's maintaining operator.
Rpt::ReportDef DeviceFileReportDef();
// The yearly verification file of the measuring instruments.
Rpt::ReportDef VerificationReportDef();
