/*
 * Free functions for bulk writes to the data module's printer database. Each goes through run,
 * which builds a statement from Latin-1 SQL text, binds the values in order, and returns the
 * statement's result. database throws DbError when PrintersDB is null.
 */
#include "PrinterStore.h"

#include "Database.h"
#include "SqlTexts.h"
#include "frmDMod.h"

namespace PrinterStore {

namespace {
int run(TDMod &dmod, const char *sql, const QVariantList &values = {})
{
    return database(dmod).statement(QString::fromLatin1(sql))->run(values);
}
} // namespace

Database &database(TDMod &dmod)
{
    if (!dmod.PrintersDB)
        throw DbError(Database::closedDatabaseText());
    return *dmod.PrintersDB;
}

void markAllNew(TDMod &dmod, bool isNew)
{
    run(dmod, SqlTexts::MarkAllNew, {isNew});
}

int resetAllStatus(TDMod &dmod)
{
    return run(dmod, SqlTexts::ResetAllStatus);
}

void assignProfile(TDMod &dmod, const IpBytes &address, int profileId)
{
    // The profile id is bound first, then the four address bytes.
    run(dmod, SqlTexts::AssignProfileAt, {profileId, address[0], address[1], address[2], address[3]});
}

void remove(TDMod &dmod, const QString &printerId)
{
    run(dmod, SqlTexts::DeletePrinter, {printerId});
}

void removeAll(TDMod &dmod)
{
    run(dmod, SqlTexts::DeleteAllPrinters);
}

} // namespace PrinterStore
