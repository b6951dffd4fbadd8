/*
 * The interface's virtual destructor is defined here, out of line.
 */
#include "CalibrationMonitor.h"

CalibrationMonitor::~CalibrationMonitor() = default;
