#pragma once

#include <QString>

// What the trap handler may touch of an open calibration dialog: the text of
// its state panel and its result mark (5 failed, 6 successful). The main
// window names the open dialog (MainWindowContext::calibrationMonitor); with
// none open, traps leave calibration alone.
class CalibrationMonitor
{
public:
    virtual ~CalibrationMonitor();

    virtual void setCalibrationStatusText(const QString &text) = 0;
    virtual void setCalibrationEndMark(int mark) = 0;
};
