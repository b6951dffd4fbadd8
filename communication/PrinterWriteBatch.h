#pragma once

#include "DbError.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class Database;
class QTimer;
class TDMod;

// Stores the inventory writes of answers that arrive in one burst in one
// transaction, committed once the answers pause and at least every
// `MaxAgeMs` while they keep coming: each commit waits for the disk several
// times, so thousands of answers then cost a few commits instead of one per
// event-loop turn. The transaction is committed before its connection
// closes, and whoever is about to show a box commits first, so nothing
// stays pending while a nested event loop runs.
class PrinterWriteBatch : public QObject
{
    Q_OBJECT

public:
    // No write for this long counts as a pause in the answers.
    static constexpr int PauseMs = 3;
    // The longest a write waits for its commit while answers keep coming.
    static constexpr int MaxAgeMs = 100;

    explicit PrinterWriteBatch(TDMod &dataModule, QObject *parent = nullptr);
    ~PrinterWriteBatch() override;

    // The write that follows joins the batch; opens its transaction on the
    // printer database unless one is open already (someone else's, which
    // the writes then simply join). Called before each write.
    void begin();
    // Stores what the batch holds now. When that fails, the batch's writes
    // are rolled back and the database error passes to the caller. When a
    // failed write has made the engine roll the batch back already, there is
    // nothing to store: the writes count as lost and no error is raised
    // here (the write's own error is the one to report).
    void commit();
    bool active() const { return !m_database.isNull(); }

    // The writes that joined batches the engine rolled back since the last call.
    int takeLostWrites();

signals:
    // A batch holding writes was stored.
    void stored();
    // A commit of the timer or of the connection's close failed; with no
    // receiver connected, the error ends in the standard error box instead.
    void commitFailed(const DbError &error);

private:
    void commitGuarded();
    void commitWhenDue();

    TDMod &m_dataModule;
    QTimer *m_timer;
    QPointer<Database> m_database;
    QElapsedTimer m_age; // since the transaction began
    qint64 m_lastWriteMs = 0; // on m_age's clock
    QMetaObject::Connection m_closing;
    int m_writes = 0; // joined the open batch
    int m_lostWrites = 0;
};
