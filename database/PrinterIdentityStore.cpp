#include "PrinterIdentityStore.h"

#include "Database.h"
#include "SqlTexts.h"
#include "frmDMod.h"

#include <QSqlError>
#include <QSqlQuery>

struct PrinterIdentityStore::Statements {
    explicit Statements(const QSqlDatabase &handle)
        : stored(handle)
        , insert(handle)
        , update(handle)
    {
        stored.setForwardOnly(true);
    }

    QSqlQuery stored;
    QSqlQuery insert;
    QSqlQuery update;
};

namespace {

void prepare(QSqlQuery &query, const char *sql)
{
    if (!query.prepare(QString::fromLatin1(sql)))
        throw Database::translate(query.lastError());
}

} // namespace

PrinterIdentityStore::PrinterIdentityStore(TDMod &dataModule)
    : m_dataModule(dataModule)
{
}

PrinterIdentityStore::~PrinterIdentityStore()
{
    release();
}

void PrinterIdentityStore::release()
{
    QObject::disconnect(m_closing);
    m_statements.reset();
    m_database.clear();
}

PrinterIdentityStore::Statements &PrinterIdentityStore::statements()
{
    Database *database = m_dataModule.PrintersDB;
    if (!database || !database->isOpen())
        throw DbError(Database::closedDatabaseText());
    if (m_statements && m_database == database)
        return *m_statements;
    release();
    auto fresh = std::make_unique<Statements>(database->handle());
    prepare(fresh->stored, SqlTexts::PrinterStored);
    prepare(fresh->insert, SqlTexts::InsertNewPrinter);
    prepare(fresh->update, SqlTexts::UpdatePrinterIdentity);
    m_statements = std::move(fresh);
    m_database = database;
    // A prepared statement keeps its connection busy: it goes first.
    m_closing = QObject::connect(database, &Database::aboutToClose, database, [this] { release(); });
    return *m_statements;
}

bool PrinterIdentityStore::isStored(const QString &printerId)
{
    QSqlQuery &query = statements().stored;
    m_database->exec(query, {printerId});
    const bool found = query.next();
    query.finish();
    return found;
}

void PrinterIdentityStore::insertNew(const Identity &identity)
{
    QSqlQuery &query = statements().insert;
    const PrinterStore::IpBytes &ip = identity.address;
    m_database->exec(query, {identity.printerId, QStringLiteral("Ready"), ip[0], ip[1], ip[2], ip[3], identity.name,
                             identity.location, identity.type, identity.firmware, true});
    query.finish();
}

void PrinterIdentityStore::updateIdentity(const Identity &identity)
{
    QSqlQuery &query = statements().update;
    const PrinterStore::IpBytes &ip = identity.address;
    m_database->exec(query, {identity.name, identity.location, identity.type, identity.firmware, ip[0], ip[1], ip[2],
                             ip[3], identity.printerId});
    query.finish();
}
