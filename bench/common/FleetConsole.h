#pragma once

#include "SimulatorProcess.h"

#include <functional>
#include <memory>

class ConsoleStack;
class ScriptedPrompter;
class TDMod;
class TempDatabase;
class TMainForm;

// The console as the fleet benchmarks run it: a simulated fleet in a process
// of its own on loopback, and over it the console stack with settings that
// send to it, a fresh inventory, the data module, the log window and a shown
// main window.
class FleetConsole
{
public:
    FleetConsole();
    ~FleetConsole();

    // Starts a fleet of `printers` and the console on it; false, said on
    // stderr, when either does not come up.
    bool start(int printers);

    // Presses Locate and runs the event loop until the locate ends;
    // `pressed` runs right after the press. False, said on stderr, when the
    // locate does not end in time.
    bool locate(int timeoutMs, const std::function<void()> &pressed = {});
    // A locate over the whole fleet, then every printer shown; false, said
    // on stderr, unless the grid holds every printer of the fleet.
    bool locateAll(int timeoutMs);

    SimulatorProcess &fleet() { return m_fleet; }
    ScriptedPrompter &prompter() const;
    TempDatabase &database() const;
    TDMod &dataModule() const;
    TMainForm &form() const;

private:
    // The fleet comes up first and goes last.
    SimulatorProcess m_fleet;
    int m_printers = 0;
    std::unique_ptr<ConsoleStack> m_stack;
};
