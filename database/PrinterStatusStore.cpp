#include "PrinterStatusStore.h"

#include "SqlTexts.h"

PrinterStatusStore::PrinterStatusStore(TDMod &dataModule)
    : m_statements(dataModule, {SqlTexts::qryStatusUpdate})
{
}

int PrinterStatusStore::store(const QString &printerId, const QString &status)
{
    // In the order the statement names them: the text, then the key.
    return m_statements.change(0, {status, printerId});
}
