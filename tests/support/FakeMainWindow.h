/*
 * A recording MainWindowContext for tests. Setters store what they receive in public fields, and
 * fromName() returns whatever a test put in senderName. List fields grow by one entry per call, so
 * tests can check both the order and the number of calls.
 */
#pragma once

#include "MainWindowContext.h"

#include <QList>
#include <QString>
#include <QStringList>

// A main window for tests of what reports to it: keeps what it was told.
class FakeMainWindow : public MainWindowContext
{
public:
    // setErrorsLogged() and errorsLogged() round-trip through m_errorsLogged, so the code under
    // test reads back what it wrote.
    bool errorsLogged() const override { return m_errorsLogged; }
    void setErrorsLogged(bool logged) override { m_errorsLogged = logged; }
    QString fromName() const override { return senderName; }
    void setStateText(const QString &text) override { stateTexts << text; }
    void setProgress(int percent) override { progress << percent; }
    // Only the latest filter text is kept, unlike the list fields.
    void setFilterText(const QString &text) override { filterText = text; }
    void setMainEnabled(bool enabled) override { mainEnabled << enabled; }
    void showErrorLog() override { ++errorLogShows; }
    void showHelpContext(int context) override { helpContexts << context; }

    QString senderName;
    QStringList stateTexts;
    QList<int> progress;
    QString filterText;
    QList<bool> mainEnabled;
    int errorLogShows = 0;
    QList<int> helpContexts;

private:
    bool m_errorsLogged = false;
};
