#include "PrinterCommands.h"

#include "Dataset.h"
#include "HelpRouter.h"
#include "PrinterList.h"
#include "PrinterStatus.h"
#include "PrinterStore.h"
#include "Prompter.h"
#include "SnmpConversation.h"
#include "frmDMod.h"

PrinterCommands::PrinterCommands(TDMod &dataModule, SnmpConversation &conversation,
                                 PrinterStatus &status, HelpRouter &help, QObject *parent)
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
    if (!printers->isOpen() || printers->isEmpty())
        return QString();
    return printers->value(QStringLiteral("IPAddr")).toString();
}

void PrinterCommands::Remove1Click()
{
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
                                                   Prompter::Ok | Prompter::Cancel, QString(),
                                                   Prompter::Cancel);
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
    // As typed: the manager refuses what is no address.
    m_conversation.SendIdentityRequest(address);
}

void PrinterCommands::Contents1Click()
{
    m_help.showContents();
}

void PrinterCommands::SearchforHelpOn1Click()
{
    m_help.showIndex();
}
