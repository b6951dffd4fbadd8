#include "PrinterWriteBatch.h"

#include "Application.h"
#include "Database.h"
#include "DbError.h"
#include "frmDMod.h"

#include <QMetaMethod>
#include <QTimer>

#include <utility>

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
    // The receivers may belong to an owner that is half gone by now.
    disconnect(this, &PrinterWriteBatch::commitFailed, nullptr, nullptr);
    commitGuarded();
}

void PrinterWriteBatch::begin()
{
    // A batch the engine rolled back after a failed write takes no more writes.
    if (m_database && !m_database->inTransaction())
        commit();
    if (m_database) {
        // Only a clock read per answer: restarting the timer for each of
        // thousands would cost more than the commits saved.
        m_lastWriteMs = m_age.elapsed();
        ++m_writes;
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
    m_writes = 1;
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
    const int writes = m_writes;
    m_writes = 0;
    if (!database->isOpen())
        return;
    if (!database->inTransaction()) {
        // A failed write (a full disk) made the engine roll the batch back;
        // or someone committed it for us.
        if (database->transactionLost())
            m_lostWrites += writes;
        try {
            database->rollback();
        } catch (const DbError &) {
            // Only the connection's own count of the transaction was left.
        }
        return;
    }
    try {
        database->commit();
        if (writes > 0)
            emit stored();
    } catch (const DbError &) {
        m_lostWrites += writes;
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

int PrinterWriteBatch::takeLostWrites()
{
    return std::exchange(m_lostWrites, 0);
}

void PrinterWriteBatch::commitGuarded()
{
    Application::guarded([this] {
        try {
            commit();
        } catch (const DbError &error) {
            if (!isSignalConnected(QMetaMethod::fromSignal(&PrinterWriteBatch::commitFailed)))
                throw;
            emit commitFailed(error);
        }
    });
}
