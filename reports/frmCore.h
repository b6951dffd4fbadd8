#pragma once

#include "ReportsExport.h"

#include <QStringList>

// The report library's entry points, looked up by name by the console.
extern "C" {

// Shows report reportNumber (1 printer list, 2 profile details, 3 upload
// errors) and returns when its preview is closed; params are the report's
// parameter values in order, only read. Any other number shows nothing.
REPORTS_EXPORT void RunReport(int reportNumber, const QStringList &params);

// The library's version text.
REPORTS_EXPORT const char *ReportsVersion();

}
