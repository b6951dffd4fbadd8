#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <memory>

class Database;
class QSqlQuery;
class TDMod;

// Stores the status text of a printer with the data module's status update,
// prepared once per connection: a full update brings thousands of answers in
// a second, and parsing the statement again for each cost more than storing
// the answer. The statement is let go before its connection closes and
// prepared again on the next use.
class PrinterStatusStore
{
public:
    explicit PrinterStatusStore(TDMod &dataModule);
    ~PrinterStatusStore();
    PrinterStatusStore(const PrinterStatusStore &) = delete;
    PrinterStatusStore &operator=(const PrinterStatusStore &) = delete;

    // The printers changed (0 or 1); a database error passes to the caller.
    int store(const QString &printerId, const QString &status);

private:
    QSqlQuery &statement();
    void release();

    TDMod &m_dataModule;
    QPointer<Database> m_database;
    QMetaObject::Connection m_closing;
    std::unique_ptr<QSqlQuery> m_update;
};
