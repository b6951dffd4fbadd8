#include "PrinterStatusStore.h"

#include "SqlTexts.h"

#include <QSqlQuery>

PrinterStatusStore::PrinterStatusStore(TDMod &dataModule)
    : m_statements(dataModule, {SqlTexts::qryStatusUpdate})
{
}

int PrinterStatusStore::store(const QString &printerId, const QString &status)
{
    // In the order the statement names them: the text, then the key.
    QSqlQuery &update = m_statements.run(0, {status, printerId});
    const int changed = update.numRowsAffected();
    update.finish();
    return changed;
}
