#include "PrinterStatusStore.h"

#include "SqlTexts.h"

namespace {
// By their place in the list the statements are prepared from.
enum Statement : std::size_t { StatusUpdate, Addresses };
} // namespace

PrinterStatusStore::PrinterStatusStore(TDMod &dataModule)
    : m_statements(dataModule, {SqlTexts::qryStatusUpdate, SqlTexts::StatusAddresses})
{
}

int PrinterStatusStore::store(const QString &printerId, const QString &status)
{
    // In the order the statement names them: the text, then the key.
    return m_statements.change(StatusUpdate, {status, printerId});
}

QStringList PrinterStatusStore::addresses()
{
    return m_statements.texts(Addresses, {}, QStringLiteral("IPAddr"));
}
