#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class Database;
class QSqlQuery;
class SqliteAction;
class SqliteRow;
class TDMod;

// Statements on the data module's printer database, each prepared once per
// connection: answers that come by the thousand would otherwise have the
// same text parsed again for each. The statements are let go before their
// connection closes and prepared again on the next use.
class PreparedStatements
{
public:
    // `texts` are SqlTexts entries; a statement is named by its index.
    PreparedStatements(TDMod &dataModule, std::vector<const char *> texts);
    ~PreparedStatements();
    PreparedStatements(const PreparedStatements &) = delete;
    PreparedStatements &operator=(const PreparedStatements &) = delete;

    // Runs statement `index` with `values` bound in order and returns it for
    // reading its rows; the caller finishes it. A closed database or a
    // failing statement is thrown as DbError.
    QSqlQuery &run(std::size_t index, const QVariantList &values);
    // Runs action statement `index` (UPDATE, INSERT, DELETE) straight on
    // SQLite and returns the rows it changed; errors as run() throws them.
    int change(std::size_t index, const QVariantList &values);
    // Runs query `index` straight on SQLite and hands `visit` every row in
    // the order read; errors as run() throws them.
    void read(std::size_t index, const QVariantList &values, const std::function<void(const SqliteRow &)> &visit);

private:
    SqliteAction &action(std::size_t index);
    void prepareAll(Database &database);
    void release();

    TDMod &m_dataModule;
    const std::vector<const char *> m_texts;
    QPointer<Database> m_database;
    QMetaObject::Connection m_closing;
    std::vector<std::unique_ptr<QSqlQuery>> m_queries;
    std::vector<std::unique_ptr<SqliteAction>> m_actions; // by index, prepared on first use
};
