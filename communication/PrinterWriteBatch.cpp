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
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &PrinterWriteBatch::commitWhenDue);
}

PrinterWriteBatch::~PrinterWriteBatch()
{
    commitGuarded();
}

void PrinterWriteBatch::begin()
{
    if (m_database) {
        // Only a clock read per answer: restarting the timer for each of
        // thousands would cost more than the commits saved.
        m_lastWriteMs = m_age.elapsed();
        return;
    }
    Database *database = m_dataModule.PrintersDB;
    if (!database || !database->isOpen() || database->inTransaction())
        return;
    database->beginTransaction();
    m_database = database;
    m_closing = connect(database, &Database::aboutToClose, this, &PrinterWriteBatch::commitGuarded);
    m_age.start();
    m_lastWriteMs = 0;
    m_timer->start(PauseMs);
}

void PrinterWriteBatch::commitWhenDue()
{
    if (!m_database)
        return;
    const qint64 now = m_age.elapsed();
    const qint64 pauseLeft = m_lastWriteMs + PauseMs - now;
    if (pauseLeft > 0 && now < MaxAgeMs) {
        m_timer->start(int(qMin<qint64>(pauseLeft, MaxAgeMs - now)));
        return;
    }
    commitGuarded();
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
