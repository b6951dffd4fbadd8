#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class Database;
class QTimer;
class TDMod;

// Stores the inventory writes of answers that arrive in one burst in one
// transaction, committed at the end of the event-loop turn: thousands of
// answers then cost a few commits instead of one disk flush each. The
// transaction is committed before its connection closes, and whoever is
// about to show a box commits first, so nothing stays pending while a
// nested event loop runs.
class PrinterWriteBatch : public QObject
{
    Q_OBJECT

public:
    explicit PrinterWriteBatch(TDMod &dataModule, QObject *parent = nullptr);
    ~PrinterWriteBatch() override;

    // The writes that follow join the batch; opens its transaction on the
    // printer database unless one is open already (someone else's, which
    // the writes then simply join).
    void begin();
    // Stores what the batch holds now. When that fails, the batch's writes
    // are rolled back and the database error passes to the caller.
    void commit();
    bool active() const { return !m_database.isNull(); }

private:
    void commitGuarded();

    TDMod &m_dataModule;
    QTimer *m_timer;
    QPointer<Database> m_database;
    QMetaObject::Connection m_closing;
};
