/*
 * Carries out the main window's printer-list commands on the shared data module: removing the
 * current printer or all of them and refreshing the grid, sending status and identity requests for
 * the current printer's address, and finding a printer by a typed address or host name. The help
 * commands are passed on to the help router.
 */
#include "PrinterCommands.h"

#include "Application.h"
#include "Dataset.h"
#include "HelpRouter.h"
#include "PrinterList.h"
#include "PrinterStatus.h"
#include "PrinterStore.h"
#include "Prompter.h"
#include "SnmpConversation.h"
#include "SnmpError.h"
#include "frmDMod.h"

#include <QHostAddress>
#include <QHostInfo>

#include <algorithm>

PrinterCommands::PrinterCommands(TDMod &dataModule, SnmpConversation &conversation, PrinterStatus &status,
                                 HelpRouter &help, QObject *parent)
    : QObject(parent)
    , m_dataModule(dataModule)
    , m_conversation(conversation)
    , m_status(status)
    , m_help(help)
{
}

QString PrinterCommands::currentAddress() const
{
    Dataset *printers = m_dataModule.PrinterInfo;
    // A closed or empty list gives an empty address, which Refresh1Click still passes to both
    // requests.
    if (!printers->isOpen() || printers->isEmpty())
        return QString();
    return printers->value(QStringLiteral("IPAddr")).toString();
}

void PrinterCommands::Remove1Click()
{
    // The guard stops on an empty list, so the PrinterID read below comes from a real row.
    if (NoPrintersGuard(m_dataModule))
        return;
    const QString key = m_dataModule.PrinterInfo->value(QStringLiteral("PrinterID")).toString();
    PrinterStore::remove(m_dataModule, key);
    RefreshPrinterGrid(m_dataModule);
}

void PrinterCommands::RemoveAll1Click()
{
    if (NoPrintersGuard(m_dataModule))
        return;
    // Enter must not empty the inventory.
    const int answer = Prompter::current().message(Prompter::Kind::Warning, RemoveAllText,
                                                   Prompter::Ok | Prompter::Cancel, QString(), Prompter::Cancel);
    // Any answer but Ok, closing the box included, leaves the list as it is.
    if (answer != Prompter::Ok)
        return;
    PrinterStore::removeAll(m_dataModule);
    RefreshPrinterGrid(m_dataModule);
}

void PrinterCommands::Refresh1Click()
{
    const QString address = currentAddress();
    m_status.SendStatusRequest(address);
    m_conversation.SendIdentityRequest(address);
}

void PrinterCommands::FindPrinter1Click()
{
    QString address;
    if (!Prompter::current().inputQuery(FindCaption, FindPrompt, address))
        return;
    const QString host = address.trimmed();
    const bool numeric = std::all_of(host.cbegin(), host.cend(),
                                     [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); });
    if (numeric) {
        // As typed: the manager refuses what is no address.
        m_conversation.SendIdentityRequest(address);
        return;
    }
    // A name is looked up without holding the window: a slow name server
    // must not freeze the console.
    QHostInfo::lookupHost(host, this,
                          [this](const QHostInfo &info) { Application::guarded([this, &info] { hostFound(info); }); });
}

void PrinterCommands::hostFound(const QHostInfo &info)
{
    // The first IPv4 address in the resolver's order is used and IPv6 results are passed over;
    // with none, the error below is thrown out of this callback into the Application::guarded
    // wrapper of the lookup.
    for (const QHostAddress &candidate : info.addresses()) {
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
            m_conversation.SendIdentityRequest(candidate.toString());
            return;
        }
    }
    // The manager's own refusal of a name that gives no IPv4 address.
    throw SnmpError::fromCode(SnmpError::NotAnIpAddress);
}

void PrinterCommands::Contents1Click()
{
    m_help.showContents();
}

void PrinterCommands::SearchforHelpOn1Click()
{
    m_help.showIndex();
}
