#include "Locate.h"

#include "Application.h"
#include "MainWindowContext.h"
#include "Prompter.h"
#include "RelayAgents.h"
#include "RepeatTimer.h"
#include "Settings.h"
#include "SnmpConversation.h"
#include "frmDMod.h"
#include "frmLog.h"

#include <QScopeGuard>

namespace {

MainWindowContext *context()
{
    return MainWindowContext::instance();
}

} // namespace

Locate::Locate(SnmpConversation &conversation, RelayAgents *relayAgents,
               RepeatTimerList &timerList, RepeatTimerEvent &timerEvent, QObject *parent)
    : QObject(parent)
    , m_conversation(conversation)
    , m_relayAgents(relayAgents)
    , m_timerList(timerList)
    , m_timerEvent(timerEvent)
{
    m_timerEvent.setCycled(false);
    m_timerEvent.setRepeatCount(WindowTicks);
    m_timerEvent.setInterval(TickIntervalMs);
    connect(&m_timerEvent, &RepeatTimerEvent::timer, this,
            [this] { Application::guarded([this] { LocateTimerEventTimer(); }); });
    if (m_relayAgents) {
        // Each printer an agent reports gets an identity request of its own,
        // also when the report comes in after the window.
        connect(m_relayAgents, &RelayAgents::printerReported, this, [this](const QString &address) {
            Application::guarded([&] { m_conversation.SendIdentityRequest(address); });
        });
    }
}

Locate::~Locate() = default;

void Locate::btnLocatePrinterClick()
{
    if (!DMod || !DMod->PrinterInfo || !DMod->PrintersDB)
        return;
    Dataset *printers = DMod->PrinterInfo;
    printers->disableControls();
    m_controlsDisabled = true;
    try {
        DMod->PrintersDB->execute(QStringLiteral("UPDATE tblPrinterInfo SET New = ?"), {false});
        m_conversation.SendIdentityRequest(Settings::broadcastAddress());
    } catch (...) {
        // Nothing of a locate that did not start stays in force.
        printers->enableControls();
        m_controlsDisabled = false;
        throw;
    }
    if (m_relayAgents)
        m_relayAgents->ConnectRelayAgents();
    if (MainWindowContext *window = context())
        window->setStateText(QStringLiteral("Locating Printers"));
    if (setGridEnabled)
        setGridEnabled(false);
    if (MainWindowContext *window = context())
        window->setMainEnabled(false);
    m_locating = true;
    m_timerEvent.setEnabled(true);
    m_timerList.setActive(true);
    emit locateStarted();
}

void Locate::LocateTimerEventTimer()
{
    const int tick = m_timerEvent.count();
    if (MainWindowContext *window = context())
        window->setProgress(tick * 100 / WindowTicks);
    if (tick < WindowTicks)
        return;
    finish();
}

void Locate::finish()
{
    m_timerList.setActive(false);
    // Connects still pending are reported as they close: before the prompt,
    // so that they are offered with this locate's errors instead of flagging
    // the next locate.
    if (m_relayAgents)
        m_relayAgents->DisconnectRelayAgents();

    MainWindowContext *window = context();
    if (window && window->errorsLogged()) {
        const int answer = Prompter::current().message(Prompter::Kind::Error, EndPromptText,
                                                       Prompter::Yes | Prompter::No);
        if (answer == Prompter::Yes) {
            if (showLog)
                showLog();
            else if (LogForm)
                LogForm->exec();
        }
    }
    // The box or the log window may have run other handlers meanwhile.
    window = context();
    if (window)
        window->setErrorsLogged(false);

    m_locating = false;
    Dataset *printers = DMod ? DMod->PrinterInfo : nullptr;
    if (printers) {
        printers->setFilter([](const Dataset::Record &record) {
            return record.value(QStringLiteral("New")).toBool();
        });
        printers->setFiltered(true);
    }
    if (window)
        window->setMainEnabled(true);
    if (setGridEnabled)
        setGridEnabled(true);
    if (window) {
        window->setProgress(0);
        window->setStateText(QStringLiteral("Idle"));
        window->setFilterText(QStringLiteral("Filtered: New Printers"));
    }
    if (setFilterButtonDown)
        setFilterButtonDown();
    // The end is announced also when the re-read fails: what waits for it
    // (the grid) must not wait for good.
    auto announce = qScopeGuard([this] { emit locateFinished(); });
    if (printers) {
        // Controls follow the list again even if the re-read fails.
        struct Enable {
            Dataset *dataset;
            bool disabled;
            ~Enable()
            {
                if (disabled)
                    dataset->enableControls();
            }
        } enable{printers, m_controlsDisabled};
        m_controlsDisabled = false;
        if (printers->isOpen())
            printers->requery();
    }
}
