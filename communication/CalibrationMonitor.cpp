#include "CalibrationMonitor.h"

namespace {
CalibrationMonitor *g_current = nullptr;
}

CalibrationMonitor::~CalibrationMonitor()
{
    // A dialog that forgets to unregister must not leave a dangling pointer.
    if (g_current == this)
        g_current = nullptr;
}

CalibrationMonitor *CalibrationMonitor::current()
{
    return g_current;
}

void CalibrationMonitor::setCurrent(CalibrationMonitor *monitor)
{
    g_current = monitor;
}
