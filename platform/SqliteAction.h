#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;
struct sqlite3;
struct sqlite3_stmt;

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
    // Runs a query and returns the column named `column` of every row as
    // text, in the order SQLite gives them; no Dataset is built, for lists
    // read by the thousand and used once. Errors as run() throws them.
    QStringList texts(const QVariantList &values, const QString &column);

private:
    void bindAll(const QVariantList &values);
    [[noreturn]] void throwFailure();

    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};
