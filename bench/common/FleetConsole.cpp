/*
 * Starts a simulator process, then a console stack that sends to it, and drives a locate by
 * pressing the main form's button while waiting for the locate's end signal. Call start()
 * successfully before any accessor, because the accessors dereference the stack that start()
 * creates.
 */
#include "FleetConsole.h"

#include "ConsoleStack.h"
#include "Dataset.h"
#include "Locate.h"
#include "WaitUntil.h"
#include "frmMain.h"

#include <QAction>

#include <cstdio>

FleetConsole::FleetConsole() = default;

FleetConsole::~FleetConsole() = default;

bool FleetConsole::start(int printers)
{
    if (!m_fleet.start(printers)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return false;
    }
    // Kept so that locateAll can compare the grid's row count with the fleet size.
    m_printers = printers;

    // Made after the fleet: the simulator's process does not inherit the
    // console's private settings.
    m_stack = std::make_unique<ConsoleStack>();
    m_stack->sendTo(m_fleet.port(), ConsoleStack::Broadcast::Loopback);
    m_stack->openDataModule();
    m_stack->openLog();
    m_stack->openMainForm();
    if (!m_stack->showMainForm(10000)) {
        std::fprintf(stderr, "the main window did not show\n");
        return false;
    }
    return true;
}

bool FleetConsole::locate(int timeoutMs, const std::function<void()> &pressed)
{
    TMainForm &main = form();
    const bool ended = waitForSignal(main.locate(), &Locate::locateFinished, timeoutMs, [&] {
        main.btnLocatePrinter->trigger();
        if (pressed)
            pressed();
    });
    if (!ended)
        std::fprintf(stderr, "the locate did not end\n");
    return ended;
}

bool FleetConsole::locateAll(int timeoutMs)
{
    if (!locate(timeoutMs))
        return false;
    form().btnFilter->trigger();
    // Counted after the filter press, so it is the number of rows the grid's dataset holds. Any
    // difference from the fleet size, more or fewer, fails.
    const int shown = dataModule().PrinterInfo->recordCount();
    if (shown != m_printers) {
        std::fprintf(stderr, "the locate found %d printers\n", shown);
        return false;
    }
    return true;
}

ScriptedPrompter &FleetConsole::prompter() const
{
    return m_stack->prompter;
}

TempDatabase &FleetConsole::database() const
{
    return m_stack->db;
}

TDMod &FleetConsole::dataModule() const
{
    return *m_stack->dataModule();
}

TMainForm &FleetConsole::form() const
{
    return *m_stack->mainForm();
}
