#include "TrapHandler.h"

#include "Application.h"
#include "CalibrationMonitor.h"
#include "MailMessage.h"
#include "MailThread.h"
#include "MainWindowContext.h"
#include "Settings.h"
#include "SnmpTrap.h"
#include "frmDMod.h"
#include "tokenize.h"

namespace {
// Whatever happens while deciding on a mail, neither lookup stays open.
struct LookupCloser {
    TDMod &dataModule;
    ~LookupCloser()
    {
        if (dataModule.RecipList->isOpen())
            dataModule.RecipList->close();
        if (dataModule.EMailLookup->isOpen())
            dataModule.EMailLookup->close();
    }
};

const QString MailDomain = QStringLiteral("localhost");
} // namespace

TrapHandler::TrapHandler(TDMod &dataModule, MainWindowContext &window, QObject *parent)
    : QObject(parent)
    , m_dataModule(dataModule)
    , m_window(window)
    , m_mailThread(new SMTPThread(this))
{
}

TrapHandler::~TrapHandler() = default;

void TrapHandler::TrapsSnmpTrap(const SnmpTrap &trap)
{
    // Without the community names no trap can be ours.
    Dataset *names = m_dataModule.CmtyNamesTable;
    if (trap.enterprise != QLatin1String(EnterpriseOID) || !names->isOpen() || names->isEmpty()
        || trap.community != names->value(QStringLiteral("TrapName")).toString()) {
        ++m_ignored;
        return;
    }
    ++m_accepted;

    const QString agent = trap.agentAddress;
    const int type = trap.specificType;
    if (!Application::guarded([&] { NotifyByEMail(agent, type); }))
        return;

    switch (type) {
    case ColdStart:
        emit identityRequested(agent);
        break;
    case Recalibrating:
    case RecalFailed:
    case RecalSucc: {
        CalibrationMonitor *monitor = CalibrationMonitor::current();
        if (!monitor || agent != m_dataModule.PrinterInfo->value(QStringLiteral("IPAddr")).toString())
            break;
        // A trap without bindings still says what happened.
        monitor->setCalibrationStatusText(trap.objects.isEmpty() ? trapMailText(type) : trap.objects.first().text());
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
    int bytes[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        bytes[i] = pieces[i].toInt(&ok);
        if (!ok)
            return;
    }

    LookupCloser closer{m_dataModule};
    Dataset *lookup = m_dataModule.EMailLookup;
    for (int i = 0; i < 4; ++i)
        lookup->setParameter(QStringLiteral("IPByte%1").arg(i + 1), bytes[i]);
    lookup->open();
    if (lookup->isEmpty() || !lookup->value(trapOptionColumn(trapType)).toBool()
        || !lookup->value(QStringLiteral("EMailEnabled")).toBool())
        return;

    Dataset *recipients = m_dataModule.RecipList;
    recipients->open();
    if (recipients->isEmpty())
        return;
    QStringList addresses;
    for (int row = 0; row < recipients->recordCount(); ++row)
        addresses << recipients->value(row, QStringLiteral("RecipAddr")).toString();

    MailMessage message;
    message.setFrom(m_window.fromName(), agentAddress + QLatin1Char('@') + MailDomain);
    message.setRecipients(addresses);
    message.setSubject(QStringLiteral("Printer Notification"));
    message.setBodyLines({
        QStringLiteral("Printer Name: ") + lookup->value(QStringLiteral("PrinterName")).toString(),
        QStringLiteral("Printer Location: ") + lookup->value(QStringLiteral("PrinterLocation")).toString(),
        QStringLiteral("IP Address: ") + agentAddress,
        QStringLiteral("Message: ") + mailText,
    });

    const QString server = m_dataModule.SMTPServers->value(QStringLiteral("MailServer")).toString();
    emit mailQueued(m_mailThread->SendMail(message, server, Settings::smtpPort()));
}
