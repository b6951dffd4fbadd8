#include "PrinterStore.h"

#include "Database.h"
#include "SqlTexts.h"
#include "frmDMod.h"

namespace PrinterStore {

namespace {
QString text(const char *sql)
{
    return QString::fromLatin1(sql);
}
} // namespace

bool isStored(TDMod &dmod, const QString &printerId)
{
    return !dmod.PrintersDB->select(text(SqlTexts::PrinterStored), {printerId}).isEmpty();
}

void updateIdentity(TDMod &dmod, const QString &printerId, const QString &name, const QString &location,
                    const QString &type, const QString &firmware, const IpBytes &address)
{
    dmod.PrintersDB->execute(text(SqlTexts::UpdatePrinterIdentity),
                             {name, location, type, firmware, address[0], address[1], address[2], address[3],
                              printerId});
}

void markAllNew(TDMod &dmod, bool isNew)
{
    dmod.PrintersDB->execute(text(SqlTexts::MarkAllNew), {isNew});
}

void resetAllStatus(TDMod &dmod)
{
    dmod.PrintersDB->execute(text(SqlTexts::ResetAllStatus));
}

void assignProfile(TDMod &dmod, const IpBytes &address, int profileId)
{
    dmod.PrintersDB->execute(text(SqlTexts::AssignProfileAt),
                             {profileId, address[0], address[1], address[2], address[3]});
}

void remove(TDMod &dmod, const QString &printerId)
{
    dmod.PrintersDB->execute(text(SqlTexts::DeletePrinter), {printerId});
}

void removeAll(TDMod &dmod)
{
    dmod.PrintersDB->execute(text(SqlTexts::DeleteAllPrinters));
}

} // namespace PrinterStore
