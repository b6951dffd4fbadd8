#include "FleetConsole.h"

#include "BenchEnvironment.h"
#include "ScriptedPrompter.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "frmDMod.h"
#include "frmLog.h"
#include "frmMain.h"

#include <cstdio>

FleetConsole::FleetConsole() = default;

FleetConsole::~FleetConsole() = default;

bool FleetConsole::start(int printers)
{
    if (!m_fleet.start(printers)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return false;
    }

    m_prompter = std::make_unique<ScriptedPrompter>();
    m_settings = std::make_unique<TempSettings>();
    m_settings->setValue(QStringLiteral("Network"), QStringLiteral("SnmpPort"), m_fleet.port());
    m_settings->setValue(QStringLiteral("Network"), QStringLiteral("BroadcastAddress"), QStringLiteral("127.0.0.1"));
    // Traps on a free port (the main window's listener tells which), not the privileged 162.
    m_settings->setValue(QStringLiteral("Network"), QStringLiteral("TrapPort"), 0);
    m_db = std::make_unique<TempDatabase>();
    m_dmod = m_db->createDMod();
    m_log = std::make_unique<TLogForm>();
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    if (!waitFor(m_form.get(), &TMainForm::formShown, 10000)) {
        std::fprintf(stderr, "the main window did not show\n");
        return false;
    }
    return true;
}
