#include "PrinterWriteBatch.h"

#include "Application.h"
#include "Database.h"
#include "DbError.h"
#include "frmDMod.h"

#include <QTimer>

PrinterWriteBatch::PrinterWriteBatch(TDMod &dataModule, QObject *parent)
    : QObject(parent)
    , m_dataModule(dataModule)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &PrinterWriteBatch::commitGuarded);
}

PrinterWriteBatch::~PrinterWriteBatch()
{
    commitGuarded();
}

void PrinterWriteBatch::begin()
{
    Database *database = m_dataModule.PrintersDB;
    if (m_database || !database || !database->isOpen() || database->inTransaction())
        return;
    database->beginTransaction();
    m_database = database;
    m_closing = connect(database, &Database::aboutToClose, this, &PrinterWriteBatch::commitGuarded);
    m_timer->start(0);
}

void PrinterWriteBatch::commit()
{
    m_timer->stop();
    if (!m_database)
        return;
    Database *database = m_database;
    m_database.clear();
    disconnect(m_closing);
    if (!database->isOpen() || !database->inTransaction())
        return;
    try {
        database->commit();
    } catch (const DbError &) {
        // A failed commit (the file locked past the busy time-out) leaves the
        // transaction open: every later write would join it and go with it
        // when the connection closes. Roll back, so the next batch starts
        // afresh; the caller reports the commit's error once.
        try {
            database->rollback();
        } catch (const DbError &) {
            // The connection no longer counts the transaction as open.
        }
        throw;
    }
}

void PrinterWriteBatch::commitGuarded()
{
    Application::guarded([this] { commit(); });
}
