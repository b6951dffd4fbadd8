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

void markAllNew(TDMod &dmod, bool isNew)
{
    dmod.PrintersDB->execute(text(SqlTexts::MarkAllNew), {isNew});
}

int resetAllStatus(TDMod &dmod)
{
    return dmod.PrintersDB->execute(text(SqlTexts::ResetAllStatus));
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
