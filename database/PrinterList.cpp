#include "PrinterList.h"

#include "Prompter.h"
#include "SqlTexts.h"
#include "frmDMod.h"

namespace {

// Enables the controls again however the refresh ends.
class ControlsGuard
{
public:
    explicit ControlsGuard(Dataset *dataset) : m_dataset(dataset) { m_dataset->disableControls(); }
    ~ControlsGuard() { m_dataset->enableControls(); }
    ControlsGuard(const ControlsGuard &) = delete;
    ControlsGuard &operator=(const ControlsGuard &) = delete;

private:
    Dataset *m_dataset;
};

} // namespace

void RefreshPrinterGrid(TDMod &dmod)
{
    Dataset *printers = dmod.PrinterInfo;
    const QString printerId = QStringLiteral("PrinterID");
    const bool hadCurrent = printers->isOpen() && printers->recNo() >= 0;
    const QVariant current = hadCurrent ? printers->value(printerId) : QVariant();
    ControlsGuard guard(printers);
    printers->requery();
    if (hadCurrent && !current.isNull())
        printers->locate(printerId, current.toString());
}

bool NoPrintersGuard(TDMod &dmod)
{
    Dataset *printers = dmod.PrinterInfo;
    if (printers->isOpen() && printers->recordCount() > 0)
        return false;
    Prompter::current().message(Prompter::Kind::Error, QStringLiteral("No printers available to perform this action!"),
                                Prompter::Ok);
    return true;
}

void ClearPrinterProfile(TDMod &dmod, const QString &printerId)
{
    dmod.PrintersDB->execute(QLatin1String(SqlTexts::ClearPrinterProfile), {printerId});
}
