#include "PrinterCommands.h"

#include "Dataset.h"
#include "HelpRouter.h"
#include "PrinterList.h"
#include "PrinterStatus.h"
#include "Prompter.h"
#include "SnmpConversation.h"
#include "frmDMod.h"

PrinterCommands::PrinterCommands(SnmpConversation &conversation, PrinterStatus &status,
                                 HelpRouter &help, QObject *parent)
    : QObject(parent)
    , m_conversation(conversation)
    , m_status(status)
    , m_help(help)
{
}

QString PrinterCommands::currentAddress() const
{
    if (!DMod || !DMod->PrinterInfo || !DMod->PrinterInfo->isOpen() || DMod->PrinterInfo->isEmpty())
        return QString();
    return DMod->PrinterInfo->value(QStringLiteral("IPAddr")).toString();
}

void PrinterCommands::Remove1Click()
{
    if (!DMod || NoPrintersGuard(*DMod))
        return;
    const QString key = DMod->PrinterInfo->value(QStringLiteral("PrinterID")).toString();
    DMod->PrintersDB->execute(QStringLiteral("DELETE FROM tblPrinterInfo WHERE PrinterID = ?"), {key});
    RefreshPrinterGrid(*DMod);
}

void PrinterCommands::RemoveAll1Click()
{
    if (!DMod || NoPrintersGuard(*DMod))
        return;
    // Enter must not empty the inventory.
    const int answer = Prompter::current().message(Prompter::Kind::Warning, RemoveAllText,
                                                   Prompter::Ok | Prompter::Cancel, QString(),
                                                   Prompter::Cancel);
    if (answer != Prompter::Ok)
        return;
    DMod->PrintersDB->execute(QStringLiteral("DELETE FROM tblPrinterInfo;"));
    RefreshPrinterGrid(*DMod);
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
