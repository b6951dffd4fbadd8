#pragma once

#include "ErrorLog.h"
#include "MainWindowContext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A main window for what reports to one, in tests and benchmarks: keeps
// everything it was told, in order.
class FakeMainWindow : public MainWindowContext
{
public:
    bool errorsLogged() const override { return m_errorsLogged; }
    void setErrorsLogged(bool logged) override { m_errorsLogged = logged; }
    QString fromName() const override { return senderName; }
    void setStateText(const QString &text) override { stateTexts << text; }
    void setProgress(int percent) override { progress << percent; }
    void setFilterText(const QString &text) override { filterText = text; }
    void setMainEnabled(bool enabled) override { mainEnabled << enabled; }
    ErrorLog *errorLog() const override { return log; }
    CalibrationMonitor *calibrationMonitor() const override { return calibration ? calibration() : nullptr; }
    void showErrorLog() override { ++errorLogShows; }
    void showHelpContext(int context) override { helpContexts << context; }

    // The state text shown now: the last one set, else startState.
    QString state() const { return stateTexts.isEmpty() ? startState : stateTexts.last(); }
    // Whether the window is enabled now; it starts enabled.
    bool enabled() const { return mainEnabled.isEmpty() || mainEnabled.last(); }

    // Where AddLogLine writes; without one the lines are dropped.
    ErrorLog *log = nullptr;
    // Names the open calibration dialog at each trap; unset: none is open.
    std::function<CalibrationMonitor *()> calibration;
    QString senderName;
    QString startState;
    QStringList stateTexts;
    QList<int> progress;
    QString filterText;
    QList<bool> mainEnabled;
    int errorLogShows = 0;
    QList<int> helpContexts;

private:
    bool m_errorsLogged = false;
};
