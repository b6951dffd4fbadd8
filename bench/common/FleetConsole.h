#pragma once

#include "SimulatorProcess.h"

#include <memory>

class ScriptedPrompter;
class TDMod;
class TempDatabase;
class TempSettings;
class TLogForm;
class TMainForm;

// The console as the fleet benchmarks run it: a simulated fleet in a process
// of its own on loopback, settings that send to it, a fresh inventory, the
// data module, the log window and a shown main window.
class FleetConsole
{
public:
    FleetConsole();
    ~FleetConsole();

    // Starts a fleet of `printers` and the console on it; false, said on
    // stderr, when either does not come up.
    bool start(int printers);

    SimulatorProcess &fleet() { return m_fleet; }
    ScriptedPrompter &prompter() const { return *m_prompter; }
    TempDatabase &database() const { return *m_db; }
    TDMod &dataModule() const { return *m_dmod; }
    TMainForm &form() const { return *m_form; }

private:
    // In the order they come up; they go in reverse, the fleet last.
    SimulatorProcess m_fleet;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<TDMod> m_dmod;
    std::unique_ptr<TLogForm> m_log;
    std::unique_ptr<TMainForm> m_form;
};
