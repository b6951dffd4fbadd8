#pragma once

#include "BackgroundErrors.h"

#include <QObject>
#include <QString>

#include <memory>

class DisabledControls;
class MainWindowContext;
class NetworkSettings;
class Prompter;
class RelayAgents;
class RepeatTimerEvent;
class RepeatTimerList;
class SnmpConversation;
class TDMod;

// Locate: every stored printer stops being new, one identity request goes to
// the broadcast address, the relay agents are asked for the printers behind
// them, and a window of ten one-second ticks lets the answers come in. At its
// end the error log is offered when errors were logged, the agents are let go
// and the grid shows only the printers found for the first time.
class Locate : public QObject
{
    Q_OBJECT

public:
    static constexpr int WindowTicks = 10;
    static constexpr int TickIntervalMs = 1000;

    static inline const QString EndPromptText = QStringLiteral("Errors occured during Locate.\n\n\rView errors Now?");

    // Marks the printers of the data module and reports to the window. The
    // timer list and its event belong to the main window; relayAgents may
    // be null (no agents are asked then). Sets the event up as a window of
    // WindowTicks ticks of TickIntervalMs, not cycled. The end's question
    // is a box of the prompter, asked once no box of `errors` is open; the
    // errors of the steps go that way too. Each locate asks the settings
    // for the broadcast address.
    Locate(SnmpConversation &conversation, TDMod &dataModule, MainWindowContext &window, BackgroundErrors &errors,
           RelayAgents *relayAgents, RepeatTimerList &timerList, RepeatTimerEvent &timerEvent, Prompter &prompter,
           const NetworkSettings &settings, QObject *parent = nullptr);
    ~Locate() override;

    // Starts a locate. A database error of the opening update, or a refused
    // broadcast, leaves nothing of it in force and passes to the caller.
    void btnLocatePrinterClick();
    // One tick of the locate window.
    void LocateTimerEventTimer();

    bool isLocating() const { return m_locating; }

signals:
    void locateStarted();
    void locateFinished();
    // The main-window controls that only locate touches: the printer grid
    // off and on again, and the filter toggle down, captioned "Show All".
    void gridEnabledChanged(bool enabled);
    void filterButtonDownRequested();

private:
    void finish();
    // The end's question and the rest of the end, once no box is open.
    void endWhenNoBoxIsOpen();

    SnmpConversation &m_conversation;
    TDMod &m_dataModule;
    MainWindowContext &m_window;
    RelayAgents *m_relayAgents;
    RepeatTimerList &m_timerList;
    RepeatTimerEvent &m_timerEvent;
    Prompter &m_prompter;
    const NetworkSettings &m_settings;
    // The boxes the end's question waits for.
    BackgroundErrors &m_backgroundErrors;
    BackgroundWork m_errors;
    bool m_locating = false;
    // The printer list's controls stay still while a locate runs.
    std::unique_ptr<DisabledControls> m_heldControls;
};
