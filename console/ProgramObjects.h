#pragma once

#include "frmDMod.h"

#include <QString>

class Prompter;
class TCmtyNamesForm;
class TLogForm;
class TMainForm;
class TRelayAgentForm;

// The console's long-lived objects, created in the order the start-up needs
// (main window, community names dialog, data module, relay agent table, log
// window) and destroyed in the reverse order.
class ProgramObjects
{
public:
    ProgramObjects();
    ~ProgramObjects();

    ProgramObjects(const ProgramObjects &) = delete;
    ProgramObjects &operator=(const ProgramObjects &) = delete;

    // Creates them all, the data module with the "Database" settings'
    // credentials unless dataOptions gives them and with prompter for its
    // boxes. The data module failing to open the printer database stops the
    // creation there: false, with the error's text. The objects made so far
    // stay until destruction.
    bool create(const TDMod::Options &dataOptions, Prompter &prompter, QString *errorText = nullptr);
    void destroy();
    // The program's exit status once its event loop returned `loopResult`:
    // a run ended by failed schema updates is a failed run.
    int exitCode(int loopResult) const;

    TMainForm *mainForm() const { return m_mainForm; }
    TCmtyNamesForm *cmtyNamesForm() const { return m_cmtyNamesForm; }
    TDMod *dataModule() const { return m_dataModule; }
    TRelayAgentForm *relayAgentForm() const { return m_relayAgentForm; }
    TLogForm *logForm() const { return m_logForm; }

private:
    TMainForm *m_mainForm = nullptr;
    TCmtyNamesForm *m_cmtyNamesForm = nullptr;
    TDMod *m_dataModule = nullptr;
    TRelayAgentForm *m_relayAgentForm = nullptr;
    TLogForm *m_logForm = nullptr;
};
