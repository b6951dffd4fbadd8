#include "PrinterList.h"

#include "DisabledControls.h"
#include "Prompter.h"
#include "SqlTexts.h"
#include "frmDMod.h"

void RefreshPrinterGrid(TDMod &dmod)
{
    Dataset *printers = dmod.PrinterInfo;
    const QString printerId = QStringLiteral("PrinterID");
    const bool hadCurrent = printers->isOpen() && printers->recNo() >= 0;
    const QVariant current = hadCurrent ? printers->value(printerId) : QVariant();
    const DisabledControls held(*printers);
    printers->requery();
    if (hadCurrent && !current.isNull())
        printers->locate(printerId, current.toString());
}

bool NoPrintersGuard(TDMod &dmod)
{
    Dataset *printers = dmod.PrinterInfo;
    // A list that could not be read (at start on a full disk or a read-only
    // database, say) is read again by the command that needs it, so that a
    // cause since removed does not leave the grid empty until a restart.
    if (!printers->isOpen() && !dmod.terminateRequested()) {
        try {
            // Opened while the file was write-protected, the connection
            // would stay unable to write after the protection is gone.
            if (dmod.PrintersDB->isReadOnly())
                dmod.PrintersDB->close();
            dmod.DataModuleCreate();
        } catch (const DbError &error) {
            dmod.prompter().message(Prompter::Kind::Error, error.text());
            return true;
        }
    }
    if (printers->isOpen() && printers->recordCount() > 0)
        return false;
    dmod.prompter().message(Prompter::Kind::Error, QStringLiteral("No printers available to perform this action!"),
                            Prompter::Ok);
    return true;
}

void ClearPrinterProfile(TDMod &dmod, const QString &printerId)
{
    dmod.PrintersDB->execute(QLatin1String(SqlTexts::ClearPrinterProfile), {printerId});
}
