/*
 * Holds a fixed list of SQL texts for the data module's printer database. On first use, or when
 * PrintersDB is a different object, it prepares all texts as forward-only QSqlQuery objects. It
 * also hooks that database's aboutToClose signal so that everything is released before the
 * connection closes. SqliteAction objects are built lazily, one slot per index, and are dropped on
 * every release.
 */
#include "PreparedStatements.h"

#include "Database.h"
#include "DbError.h"
#include "SqliteAction.h"
#include "frmDMod.h"

#include <QSqlError>
#include <QSqlQuery>

PreparedStatements::PreparedStatements(TDMod &dataModule, std::vector<const char *> texts)
    : m_dataModule(dataModule)
    , m_texts(std::move(texts))
{
}

PreparedStatements::~PreparedStatements()
{
    // Release also breaks the aboutToClose connection, whose lambda captures this and must not
    // outlive the object.
    release();
}

void PreparedStatements::release()
{
    QObject::disconnect(m_closing);
    m_queries.clear();
    m_actions.clear();
    m_database.clear();
}

void PreparedStatements::prepareAll(Database &database)
{
    release();
    // The queries are built in a local vector and moved in only after all of them are prepared. If
    // text k fails, m_queries stays empty after the release, so the next call tries again.
    std::vector<std::unique_ptr<QSqlQuery>> queries;
    for (const char *text : m_texts) {
        auto query = std::make_unique<QSqlQuery>(database.handle());
        query->setForwardOnly(true);
        if (!query->prepare(QString::fromLatin1(text)))
            throw Database::translate(query->lastError());
        queries.push_back(std::move(query));
    }
    m_queries = std::move(queries);
    m_actions.resize(m_texts.size());
    m_database = &database;
    // A prepared statement keeps its connection busy: it goes first.
    m_closing = QObject::connect(&database, &Database::aboutToClose, &database, [this] { release(); });
}

QSqlQuery &PreparedStatements::run(std::size_t index, const QVariantList &values)
{
    Database *database = m_dataModule.PrintersDB;
    if (!database || !database->isOpen())
        throw DbError(Database::closedDatabaseText());
    // m_database is a QPointer and becomes null if the old Database is destroyed, which also
    // forces a new prepare here.
    if (m_queries.empty() || m_database != database)
        prepareAll(*database);
    // at() throws std::out_of_range for an index past the texts.
    QSqlQuery &query = *m_queries.at(index);
    database->exec(query, values);
    return query;
}

SqliteAction &PreparedStatements::action(std::size_t index)
{
    Database *database = m_dataModule.PrintersDB;
    if (!database || !database->isOpen())
        throw DbError(Database::closedDatabaseText());
    // Preparing here also installs the close hook, which clears the actions together with the
    // queries.
    if (m_queries.empty() || m_database != database)
        prepareAll(*database);
    std::unique_ptr<SqliteAction> &action = m_actions.at(index);
    if (!action)
        action = std::make_unique<SqliteAction>(*database, QString::fromLatin1(m_texts.at(index)));
    return *action;
}

int PreparedStatements::change(std::size_t index, const QVariantList &values)
{
    return action(index).run(values);
}

void PreparedStatements::read(std::size_t index, const QVariantList &values,
                              const std::function<void(const SqliteRow &)> &visit)
{
    action(index).read(values, visit);
}
