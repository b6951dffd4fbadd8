#pragma once

#include <QString>

class CalibrationMonitor;
class ErrorLog;

// What the communication subsystem needs of the main window, kept narrow so
// that communication/ never depends on console/. The main window implements
// it and passes itself to what it builds.
class MainWindowContext
{
public:
    virtual ~MainWindowContext() = default;

    // Set by background errors worth offering at the end of a locate.
    virtual bool errorsLogged() const = 0;
    virtual void setErrorsLogged(bool logged) = 0;

    // Display name of the sender of notification mail.
    virtual QString fromName() const = 0;

    // Status bar: panel 0 state text, panel 1 gauge 0-100, panel 2 filter text.
    virtual void setStateText(const QString &text) = 0;
    virtual void setProgress(int percent) = 0;
    virtual void setFilterText(const QString &text) = 0;

    // Long operations disable the whole window.
    virtual void setMainEnabled(bool enabled) = 0;

    // The error log that background errors go to; nullptr while there is
    // none. Asked at each line: the log may come after what writes to it.
    virtual ErrorLog *errorLog() const = 0;
    // Adds a line at the top of errorLog(), when there is one.
    void AddLogLine(const QString &line) const;

    // The open calibration dialog, or nullptr; asked at each trap.
    virtual CalibrationMonitor *calibrationMonitor() const = 0;

    // Shows the error log window modally.
    virtual void showErrorLog() { }

    // Shows the help topic of a window's help context; without a help
    // system nothing is shown.
    virtual void showHelpContext(int context) { Q_UNUSED(context); }
};
