/*
 * Builds the console's parts for tests and benchmarks on top of the public fixtures (prompter,
 * settings, database, window, errors), each part held in a unique_ptr and made only when its open
 * call runs. Later parts take references to earlier ones, so the open calls must come in order.
 * The conversation needs the data module, and the manager when there is one. The profile service
 * needs the conversation, the data module and its own timers. close(), also run by the destructor,
 * frees them in reverse so no part outlives what it refers to.
 */
#include "ConsoleStack.h"

#include "Settings.h"

#include "ProfileService.h"
#include "RepeatTimer.h"
#include "SnmpConversation.h"
#include "SnmpManager.h"
#include "WaitUntil.h"
#include "frmLog.h"
#include "frmMain.h"

#include <QTimer>

ConsoleStack::ConsoleStack() = default;

ConsoleStack::~ConsoleStack()
{
    // close() gives an explicit teardown order and stops the fleet before it is freed.
    close();
}

void ConsoleStack::sendTo(quint16 snmpPort, Broadcast broadcast)
{
    // The value goes into the stack's private settings under the "Network" group.
    settings.setValue(QStringLiteral("Network"), QStringLiteral("SnmpPort"), snmpPort);
    // Only Loopback writes an address; Default leaves whatever broadcast address is already
    // stored.
    if (broadcast == Broadcast::Loopback)
        settings.setValue(QStringLiteral("Network"), QStringLiteral("BroadcastAddress"), QStringLiteral("127.0.0.1"));
}

FleetSimulator *ConsoleStack::startFleet(const FleetSimulator::Options &options, QString *error)
{
    m_fleet = std::make_unique<FleetSimulator>(options);
    // A fleet that fails to start is dropped, so both the return value and fleet() are null and
    // `error` holds the reason.
    if (!m_fleet->start(error))
        m_fleet.reset();
    return m_fleet.get();
}

FleetSimulator *ConsoleStack::startFleet(int printers, QString *error)
{
    FleetSimulator::Options options;
    options.count = printers;
    return startFleet(options, error);
}

void ConsoleStack::storeFleet(const QString &namePattern) const
{
    // Printer i is stored with its 1-based number, so with "Printer %1" index 0 gets the name
    // "Printer 1"; an empty pattern passes a null name.
    for (int i = 0; i < m_fleet->count(); ++i) {
        db.addPrinter(m_fleet->printer(i)->identity().serial, m_fleet->address(i),
                      namePattern.isEmpty() ? QString() : namePattern.arg(i + 1));
    }
}

TDMod &ConsoleStack::openDataModule(TDMod::Options options)
{
    // Assigning replaces and destroys any earlier module; boxes shown while it is built go to the
    // stack's prompter.
    m_dmod = db.createDMod(std::move(options), &prompter);
    return *m_dmod;
}

void ConsoleStack::closeDataModule()
{
    m_dmod.reset();
}

TLogForm &ConsoleStack::openLog()
{
    m_log = std::make_unique<TLogForm>(prompter);
    // Points the fake window's log at the form's log so its lines land there; close() clears this
    // pointer before freeing the form.
    window.log = &m_log->log();
    return *m_log;
}

SnmpManager &ConsoleStack::openManager(quint16 agentPort)
{
    m_manager = std::make_unique<SnmpManager>();
    m_manager->setAgentPort(agentPort);
    return *m_manager;
}

SnmpConversation &ConsoleStack::openConversation()
{
    // Picks the constructor by whether openManager ran; without a manager the conversation is
    // given the port Settings::snmpPort() reports.
    m_conversation = m_manager ? std::make_unique<SnmpConversation>(*m_dmod, window, errors, *m_manager)
                               : std::make_unique<SnmpConversation>(*m_dmod, window, errors, Settings::snmpPort());
    return *m_conversation;
}

ProfileService &ConsoleStack::openProfileService()
{
    // The timer list, its single event and the time-out timer are owned here and passed by
    // reference, so they must live as long as the service; close() frees the service first.
    m_timers = std::make_unique<RepeatTimerList>();
    RepeatTimerEvent *event = m_timers->addEvent();
    // The event starts disabled, so nothing repeats until something enables it.
    event->setEnabled(false);
    m_timeOut = std::make_unique<QTimer>();
    m_service = std::make_unique<ProfileService>(*m_conversation, *m_dmod, window, errors, *m_timers, *event,
                                                 *m_timeOut);
    return *m_service;
}

TMainForm &ConsoleStack::openMainForm()
{
    m_form = std::make_unique<TMainForm>();
    return *m_form;
}

bool ConsoleStack::showMainForm(int timeoutMs)
{
    // The show call is handed to waitForSignal as its action rather than made beforehand; the
    // result is what waitForSignal reports for formShown within timeoutMs.
    return waitForSignal(m_form.get(), &TMainForm::formShown, timeoutMs, [this] { m_form->show(); });
}

void ConsoleStack::closeMainForm()
{
    m_form.reset();
}

void ConsoleStack::close()
{
    // The form goes first, then the service before the timers it holds references to, and the
    // conversation before the manager.
    m_form.reset();
    m_service.reset();
    m_timeOut.reset();
    m_timers.reset();
    m_conversation.reset();
    m_manager.reset();
    // The log pointer is cleared before the log form is freed, so the window never points at a
    // freed log.
    window.log = nullptr;
    m_log.reset();
    m_dmod.reset();
    // The fleet is stopped before it is freed; every reset is a no-op on a part never opened, so
    // close() can run more than once.
    if (m_fleet)
        m_fleet->stop();
    m_fleet.reset();
}
