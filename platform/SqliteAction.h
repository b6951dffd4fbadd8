#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

class Database;
struct sqlite3;
struct sqlite3_stmt;

// The row a query is on while it is read: its columns by position, as
// SQLite holds them. Valid only inside the visit that is given it.
class SqliteRow
{
public:
    explicit SqliteRow(sqlite3_stmt *statement)
        : m_statement(statement)
    {
    }

    bool isNull(int column) const;
    bool isInteger(int column) const;
    qint64 integer(int column) const;
    // The value as SQLite turns it into text.
    QString text(int column) const;

private:
    sqlite3_stmt *m_statement;
};

// An action statement (UPDATE, INSERT, DELETE) prepared once straight on the
// SQLite connection behind a database and run with values bound in the
// order of its marks: for stores that come by the thousand, where Qt's work
// per run cost about half of SQLite's. It keeps the connection from
// closing: the owner lets it go first.
class SqliteAction
{
public:
    // A closed database or a statement SQLite refuses is thrown as DbError.
    SqliteAction(Database &database, const QString &text);
    ~SqliteAction();
    SqliteAction(const SqliteAction &) = delete;
    SqliteAction &operator=(const SqliteAction &) = delete;

    // Returns the rows changed; a failure is thrown as DbError with the
    // text Database gives the same failure.
    int run(const QVariantList &values);
    // Runs a query and hands every row to `visit`, in the order SQLite
    // gives them; no Dataset is built, for lists read by the thousand and
    // used once. Errors as run() throws them.
    void read(const QVariantList &values, const std::function<void(const SqliteRow &)> &visit);

private:
    void bindAll(const QVariantList &values);
    [[noreturn]] void throwFailure();

    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    // The bytes of the texts bound last, which SQLite reads in place.
    std::vector<QByteArray> m_bound;
};
