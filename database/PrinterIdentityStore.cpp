#include "PrinterIdentityStore.h"

#include "SqlTexts.h"

#include <QSqlQuery>

namespace {

// The statements' indexes in the order they are given below.
enum Statement : std::size_t { Stored, Insert, Update };

} // namespace

PrinterIdentityStore::PrinterIdentityStore(TDMod &dataModule)
    : m_statements(dataModule, {SqlTexts::PrinterStored, SqlTexts::InsertNewPrinter, SqlTexts::UpdatePrinterIdentity})
{
}

bool PrinterIdentityStore::isStored(const QString &printerId)
{
    QSqlQuery &query = m_statements.run(Stored, {printerId});
    const bool found = query.next();
    query.finish();
    return found;
}

void PrinterIdentityStore::insertNew(const Identity &identity)
{
    const PrinterStore::IpBytes &ip = identity.address;
    m_statements.change(Insert, {identity.printerId, QStringLiteral("Ready"), ip[0], ip[1], ip[2], ip[3], identity.name,
                                 identity.location, identity.type, identity.firmware, true});
}

void PrinterIdentityStore::updateIdentity(const Identity &identity)
{
    const PrinterStore::IpBytes &ip = identity.address;
    m_statements.change(Update, {identity.name, identity.location, identity.type, identity.firmware, ip[0], ip[1],
                                 ip[2], ip[3], identity.printerId});
}
