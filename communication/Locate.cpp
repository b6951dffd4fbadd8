#include "Locate.h"

#include "DisabledControls.h"
#include "MainWindowContext.h"
#include "PrinterStore.h"
#include "Prompter.h"
#include "RelayAgents.h"
#include "RepeatTimer.h"
#include "NetworkSettings.h"
#include "SnmpConversation.h"
#include "frmDMod.h"

#include <QScopeGuard>

Locate::Locate(SnmpConversation &conversation, TDMod &dataModule, MainWindowContext &window, BackgroundErrors &errors,
               RelayAgents *relayAgents, RepeatTimerList &timerList, RepeatTimerEvent &timerEvent, Prompter &prompter,
               const NetworkSettings &settings, QObject *parent)
    : QObject(parent)
    , m_conversation(conversation)
    , m_dataModule(dataModule)
    , m_window(window)
    , m_relayAgents(relayAgents)
    , m_timerList(timerList)
    , m_timerEvent(timerEvent)
    , m_prompter(prompter)
    , m_settings(settings)
    , m_backgroundErrors(errors)
    , m_errors(errors, BackgroundErrors::PrinterWork)
{
    m_timerEvent.setCycled(false);
    m_timerEvent.setRepeatCount(WindowTicks);
    m_timerEvent.setInterval(TickIntervalMs);
    connect(&m_timerEvent, &RepeatTimerEvent::timer, this,
            [this] { m_errors.guarded(QString(), [this] { LocateTimerEventTimer(); }); });
    if (m_relayAgents) {
        // Each printer an agent reports gets an identity request of its own,
        // also when the report comes in after the window.
        connect(m_relayAgents, &RelayAgents::printerReported, this, [this](const QString &address) {
            m_errors.guarded(address, [&] { m_conversation.SendIdentityRequest(address); });
        });
    }
}

Locate::~Locate() = default;

void Locate::btnLocatePrinterClick()
{
    if (!m_dataModule.PrintersDB)
        return;
    // Nothing of a locate that does not start stays in force: the hold is
    // the locate's only once the request is out.
    auto held = std::make_unique<DisabledControls>(*m_dataModule.PrinterInfo);
    PrinterStore::markAllNew(m_dataModule, false);
    m_conversation.SendIdentityRequest(m_settings.broadcastAddress(), SnmpConversation::Broadcast);
    m_heldControls = std::move(held);
    if (m_relayAgents)
        m_relayAgents->ConnectRelayAgents();
    m_window.setStateText(QStringLiteral("Locating Printers"));
    emit gridEnabledChanged(false);
    m_window.setMainEnabled(false);
    m_locating = true;
    m_conversation.setLocateWindow(true);
    m_timerEvent.setEnabled(true);
    m_timerList.setActive(true);
    emit locateStarted();
}

void Locate::LocateTimerEventTimer()
{
    const int tick = m_timerEvent.count();
    m_window.setProgress(tick * 100 / WindowTicks);
    if (tick < WindowTicks)
        return;
    finish();
}

void Locate::finish()
{
    m_timerList.setActive(false);
    // Answers from here on are late ones: they reach the list as they come.
    m_conversation.setLocateWindow(false);
    // Connects still pending are reported as they close: before the prompt,
    // so that they are offered with this locate's errors instead of flagging
    // the next locate.
    if (m_relayAgents)
        m_relayAgents->DisconnectRelayAgents();
    endWhenNoBoxIsOpen();
}

void Locate::endWhenNoBoxIsOpen()
{
    // The question asked on top of a box of the locate's own answers would
    // ask about errors the operator has not yet read; the tick may even run
    // inside that box's loop. It waits, and asks once the boxes are closed
    // and their handlers are done.
    if (m_backgroundErrors.boxOpen()) {
        connect(
            &m_backgroundErrors, &BackgroundErrors::boxesClosed, this,
            [this] { m_errors.guarded(QString(), [this] { endWhenNoBoxIsOpen(); }); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }

    if (m_window.errorsLogged()) {
        const int answer = m_prompter.message(Prompter::Kind::Error, EndPromptText, Prompter::Yes | Prompter::No);
        if (answer == Prompter::Yes)
            m_window.showErrorLog();
    }
    // The box or the log window may have run other handlers meanwhile.
    m_window.setErrorsLogged(false);

    m_locating = false;
    Dataset *printers = m_dataModule.PrinterInfo;
    if (printers) {
        printers->setFilter([](const Dataset::Record &record) { return record.value(QStringLiteral("New")).toBool(); });
        printers->setFiltered(true);
    }
    m_window.setMainEnabled(true);
    emit gridEnabledChanged(true);
    m_window.setProgress(0);
    m_window.setStateText(QStringLiteral("Idle"));
    m_window.setFilterText(QStringLiteral("Filtered: New Printers"));
    emit filterButtonDownRequested();
    // The end is announced also when the re-read fails: what waits for it
    // (the grid) must not wait for good.
    auto announce = qScopeGuard([this] { emit locateFinished(); });
    if (printers) {
        // Controls follow the list again even if the re-read fails.
        const std::unique_ptr<DisabledControls> held = std::move(m_heldControls);
        if (printers->isOpen())
            printers->requery();
    }
}
