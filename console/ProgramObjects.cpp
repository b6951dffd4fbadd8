/*
 * Builds and tears down the console's main objects. create makes the main window and the names
 * dialog first, then the data module from options filled with the stored credentials, then the two
 * forms that need that module. destroy deletes them in reverse order, and exitCode turns a
 * termination the data module asked for into a failing status.
 */
#include "ProgramObjects.h"

#include "DbError.h"
#include "Settings.h"
#include "frmCmtyNames.h"
#include "frmLog.h"
#include "frmMain.h"
#include "frmRelayAgent.h"

ProgramObjects::ProgramObjects() = default;

ProgramObjects::~ProgramObjects()
{
    // destroy sets each pointer to null, so running it here after an explicit destroy deletes
    // nothing twice.
    destroy();
}

bool ProgramObjects::create(const TDMod::Options &dataOptions, Prompter &prompter, QString *errorText)
{
    m_mainForm = new TMainForm;
    m_cmtyNamesForm = new TCmtyNamesForm(m_mainForm);
    TDMod::Options options = dataOptions;
    // Only unset credentials fall back to the stored settings; a user or password given in
    // dataOptions wins.
    if (!options.user)
        options.user = Settings::databaseUser();
    if (!options.password)
        options.password = Settings::databasePassword();
    try {
        m_dataModule = new TDMod(options, prompter);
    } catch (const DbError &error) {
        if (errorText)
            *errorText = error.text();
        return false;
    }
    m_mainForm->setDataModule(*m_dataModule);
    m_cmtyNamesForm->setDataModule(*m_dataModule);
    m_relayAgentForm = new TRelayAgentForm(*m_dataModule, m_mainForm);
    m_logForm = new TLogForm(*m_mainForm, prompter, m_mainForm);
    return true;
}

void ProgramObjects::destroy()
{
    delete m_logForm;
    m_logForm = nullptr;
    delete m_relayAgentForm;
    m_relayAgentForm = nullptr;
    delete m_dataModule;
    m_dataModule = nullptr;
    delete m_cmtyNamesForm;
    m_cmtyNamesForm = nullptr;
    delete m_mainForm;
    m_mainForm = nullptr;
}

int ProgramObjects::exitCode(int loopResult) const
{
    if (m_dataModule && m_dataModule->terminateRequested())
        return loopResult != 0 ? loopResult : 1;
    return loopResult;
}
