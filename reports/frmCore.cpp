#include "frmCore.h"

void RunReport(int reportNumber, const QStringList &params)
{
    Q_UNUSED(reportNumber);
    Q_UNUSED(params);
}

const char *ReportsVersion()
{
    return REPORTS_VERSION;
}
