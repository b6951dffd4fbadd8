/*
 * Filters incoming SNMP traps and acts on the ones that come from the expected enterprise with the
 * console's trap community, keeping counts of accepted and ignored traps. For an accepted trap it
 * first tries to send a notification mail inside the error guard, and only when the guard succeeds
 * does it act on the trap type. A cold start asks for the printer's identity again. A
 * recalibration trap updates the open calibration monitor, but only for the printer currently
 * selected in PrinterInfo. NotifyByEMail turns the agent's dotted address into four bytes, looks
 * up the printer and its recipients, and hands the mail to the SMTP thread.
 */
#include "TrapHandler.h"

#include "CalibrationMonitor.h"
#include "EMailLookupStore.h"
#include "MailMessage.h"
#include "MailThread.h"
#include "MainWindowContext.h"
#include "NetworkSettings.h"
#include "SnmpTrap.h"
#include "frmDMod.h"
#include "tokenize.h"

namespace {
const QString MailDomain = QStringLiteral("localhost");
} // namespace

TrapHandler::TrapHandler(TDMod &dataModule, MainWindowContext &window, BackgroundErrors &errors,
                         const NetworkSettings &settings, QObject *parent)
    : QObject(parent)
    , m_dataModule(dataModule)
    , m_window(window)
    , m_errors(errors, BackgroundErrors::PrinterWork)
    , m_settings(settings)
    , m_mailThread(new SMTPThread(errors, this))
    , m_mailLookup(std::make_unique<EMailLookupStore>(dataModule))
{
}

TrapHandler::~TrapHandler() = default;

void TrapHandler::TrapsSnmpTrap(const SnmpTrap &trap)
{
    // Without the community names no trap can be ours.
    Dataset *names = m_dataModule.CmtyNamesTable;
    // The community is compared with TrapName of the names table's current row; a closed or empty
    // table means every trap is ignored.
    if (trap.enterprise != QLatin1String(EnterpriseOID) || !names->isOpen() || names->isEmpty()
        || trap.community != names->value(QStringLiteral("TrapName")).toString()) {
        ++m_ignored;
        return;
    }
    ++m_accepted;

    const QString agent = trap.agentAddress;
    const int type = trap.specificType;
    // When the guard reports failure (for instance a database error in the lookup), the
    // type-specific handling below is skipped for this trap.
    if (!m_errors.guarded(agent, [&] { NotifyByEMail(agent, type); }))
        return;

    switch (type) {
    case ColdStart:
        emit identityRequested(agent);
        break;
    case Recalibrating:
    case RecalFailed:
    case RecalSucc: {
        CalibrationMonitor *monitor = m_window.calibrationMonitor();
        // A trap from any other printer than the one in PrinterInfo's current row leaves the
        // monitor untouched.
        if (!monitor || agent != m_dataModule.PrinterInfo->value(QStringLiteral("IPAddr")).toString())
            break;
        // A trap without bindings still says what happened.
        monitor->setCalibrationStatusText(trap.objects.isEmpty() ? trapMailText(type) : trap.objects.first().text());
        // Recalibrating only changes the text; a failed or successful end also sets the end mark
        // with the type.
        if (type != Recalibrating)
            monitor->setCalibrationEndMark(type);
        break;
    }
    default:
        break;
    }
}

void TrapHandler::NotifyByEMail(const QString &agentAddress, int trapType)
{
    // Types without a text never mail; no need to ask the database.
    const QString mailText = trapMailText(trapType);
    if (mailText.isEmpty())
        return;

    QStringList pieces;
    SplitStringInto(agentAddress, QStringLiteral("."), pieces, true);
    if (pieces.size() < 4)
        return;
    PrinterStore::IpBytes bytes{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        bytes[std::size_t(i)] = pieces[i].toInt(&ok);
        if (!ok)
            return;
    }

    const std::optional<EMailLookupStore::Target> lookup = m_mailLookup->lookup(bytes, trapOptionColumn(trapType));
    if (!lookup || !lookup->optionOn || !lookup->enabled)
        return;
    const QStringList addresses = m_mailLookup->recipients(lookup->optionsId);
    if (addresses.isEmpty())
        return;

    MailMessage message;
    message.setFrom(m_window.fromName(), agentAddress + QLatin1Char('@') + MailDomain);
    message.setRecipients(addresses);
    message.setSubject(QStringLiteral("Printer Notification"));
    message.setBodyLines({
        QStringLiteral("Printer Name: ") + lookup->printerName,
        QStringLiteral("Printer Location: ") + lookup->printerLocation,
        QStringLiteral("IP Address: ") + agentAddress,
        QStringLiteral("Message: ") + mailText,
    });

    const QString server = m_dataModule.SMTPServers->value(QStringLiteral("MailServer")).toString();
    emit mailQueued(m_mailThread->SendMail(message, server, m_settings.smtpPort(),
                                           agentAddress + QStringLiteral(" (") + mailText + QLatin1Char(')')));
}
