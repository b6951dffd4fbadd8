#pragma once

#include <QString>

// What the trap handler may touch of an open calibration dialog: the text of
// its state panel and its result mark (5 failed, 6 successful). The dialog
// registers itself while it exists; with none registered, traps leave
// calibration alone.
class CalibrationMonitor
{
public:
    virtual ~CalibrationMonitor();

    virtual void setCalibrationStatusText(const QString &text) = 0;
    virtual void setCalibrationEndMark(int mark) = 0;

    // The open calibration dialog, or nullptr.
    static CalibrationMonitor *current();
    static void setCurrent(CalibrationMonitor *monitor);
};
