#pragma once

#include "BackgroundErrors.h"
#include "FakeMainWindow.h"
#include "FleetSimulator.h"
#include "NetworkSettings.h"
#include "ScriptedPrompter.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "frmDMod.h"

#include <QString>

#include <memory>

class ProfileService;
class QTimer;
class RepeatTimerList;
class SnmpConversation;
class SnmpManager;
class TLogForm;
class TMainForm;

// The console as tests and benchmarks build it, one part after the other,
// each only when asked for: a scripted prompter, private settings, a fresh
// database, a recording main-window context and the one way of the
// background work's error boxes always; then, in the order a
// user needs them, a simulated fleet on loopback, the data module, the log
// window, an SNMP manager, a conversation, the profile service and the main
// window. The parts go in reverse of that order, the fleet last.
//
//   ConsoleStack stack;
//   FleetSimulator *fleet = stack.startFleet(3, &error);
//   stack.storeFleet(QStringLiteral("Printer %1"));
//   TDMod &dmod = stack.openDataModule();
//   SnmpConversation &conversation = stack.openConversation();
class ConsoleStack
{
public:
    // Where broadcasts go: the console's own default, or loopback.
    enum class Broadcast { Default, Loopback };

    ConsoleStack();
    ~ConsoleStack();
    ConsoleStack(const ConsoleStack &) = delete;
    ConsoleStack &operator=(const ConsoleStack &) = delete;

    // The console sends its SNMP requests to this port (and its broadcasts
    // to loopback when asked).
    void sendTo(quint16 snmpPort, Broadcast broadcast = Broadcast::Default);

    // A fleet simulated in this process; null, with the reason in `error`,
    // when it does not come up (fleet() is null then too).
    FleetSimulator *startFleet(const FleetSimulator::Options &options, QString *error = nullptr);
    // The same for `printers` printers and otherwise default options.
    FleetSimulator *startFleet(int printers, QString *error = nullptr);
    FleetSimulator *fleet() const { return m_fleet.get(); }
    // Stores every simulated printer under its serial at its address, named
    // by `namePattern` with its 1-based number (no name when empty).
    void storeFleet(const QString &namePattern) const;

    // The data module on the database; the fixture's rows should be in by now.
    TDMod &openDataModule(TDMod::Options options = TDMod::Options());
    TDMod *dataModule() const { return m_dmod.get(); }
    void closeDataModule();

    // The log window; window() writes its lines there.
    TLogForm &openLog();
    TLogForm *log() const { return m_log.get(); }

    // A manager of its own that sends to `agentPort`, for a conversation.
    SnmpManager &openManager(quint16 agentPort);
    SnmpManager *manager() const { return m_manager.get(); }

    // A conversation over the data module reporting to window(): through the
    // manager when one is open, else through one of its own.
    SnmpConversation &openConversation();
    SnmpConversation *conversation() const { return m_conversation.get(); }

    // The profile service on the conversation, with a stopped repeat timer
    // and time-out of its own.
    ProfileService &openProfileService();
    ProfileService *profileService() const { return m_service.get(); }
    RepeatTimerList *profileTimers() const { return m_timers.get(); }

    // The main window; it takes the data module when one is open.
    TMainForm &openMainForm();
    TMainForm *mainForm() const { return m_form.get(); }
    // Shows the main window and waits until its first-show steps are done.
    bool showMainForm(int timeoutMs);
    void closeMainForm();

    // Frees every part opened, in reverse order, and stops the fleet.
    void close();

    // The parts there from the start, for the fixture to fill and ask.
    ScriptedPrompter prompter;
    TempSettings settings;
    NetworkSettings network;
    TempDatabase db;
    FakeMainWindow window;
    BackgroundErrors errors{window, prompter};

private:
    std::unique_ptr<FleetSimulator> m_fleet;
    std::unique_ptr<TDMod> m_dmod;
    std::unique_ptr<TLogForm> m_log;
    std::unique_ptr<SnmpManager> m_manager;
    std::unique_ptr<SnmpConversation> m_conversation;
    std::unique_ptr<RepeatTimerList> m_timers;
    std::unique_ptr<QTimer> m_timeOut;
    std::unique_ptr<ProfileService> m_service;
    std::unique_ptr<TMainForm> m_form;
};
