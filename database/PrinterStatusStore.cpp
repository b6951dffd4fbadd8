#include "PrinterStatusStore.h"

#include "Database.h"
#include "DbError.h"
#include "SqlTexts.h"
#include "frmDMod.h"

#include <QSqlError>
#include <QSqlQuery>

PrinterStatusStore::PrinterStatusStore(TDMod &dataModule)
    : m_dataModule(dataModule)
{
}

PrinterStatusStore::~PrinterStatusStore()
{
    release();
}

void PrinterStatusStore::release()
{
    QObject::disconnect(m_closing);
    m_update.reset();
    m_database.clear();
}

QSqlQuery &PrinterStatusStore::statement()
{
    Database *database = m_dataModule.PrintersDB;
    if (!database || !database->isOpen())
        throw DbError(Database::closedDatabaseText());
    if (m_update && m_database == database)
        return *m_update;
    release();
    auto update = std::make_unique<QSqlQuery>(database->handle());
    if (!update->prepare(QString::fromLatin1(SqlTexts::qryStatusUpdate)))
        throw Database::translate(update->lastError());
    m_update = std::move(update);
    m_database = database;
    // A prepared statement keeps its connection busy: it goes first.
    m_closing = QObject::connect(database, &Database::aboutToClose, database, [this] { release(); });
    return *m_update;
}

int PrinterStatusStore::store(const QString &printerId, const QString &status)
{
    QSqlQuery &update = statement();
    // In the order the statement names them: the text, then the key.
    m_database->exec(update, {status, printerId});
    const int changed = update.numRowsAffected();
    update.finish();
    return changed;
}
