#pragma once

#include <QObject>
#include <QString>

class HelpRouter;
class QHostInfo;
class PrinterStatus;
class SnmpConversation;
class TDMod;

// The commands the main window carries out on the printer list itself:
// Remove, Remove All, Refresh, Find Printer and the two help commands.
class PrinterCommands : public QObject
{
    Q_OBJECT
public:
    static inline const QString RemoveAllText = QStringLiteral("You are about to delete all printers from Vantrel!");
    static inline const QString FindCaption = QStringLiteral("Find Printer");
    static inline const QString FindPrompt = QStringLiteral("Enter the IP Address of the printer.");

    PrinterCommands(TDMod &dataModule, SnmpConversation &conversation, PrinterStatus &status, HelpRouter &help,
                    QObject *parent = nullptr);

    // Deletes the current printer at once, without a question.
    void Remove1Click();
    // Deletes every printer, also those a filter hides, after a warning.
    void RemoveAll1Click();
    // Status and identity requests for the current printer.
    void Refresh1Click();
    // Identity request for an address the operator types; a host name is
    // resolved in the background and the request follows.
    void FindPrinter1Click();
    void Contents1Click();
    void SearchforHelpOn1Click();

private:
    QString currentAddress() const;
    void hostFound(const QHostInfo &info);

    TDMod &m_dataModule;
    SnmpConversation &m_conversation;
    PrinterStatus &m_status;
    HelpRouter &m_help;
};
