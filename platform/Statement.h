#pragma once

#include "DbError.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class Database;
class QSqlRecord;
struct sqlite3;
struct sqlite3_stmt;

// The row a statement is on while it is read: its columns by position, as
// SQLite holds them. Valid only inside the visit that is given it.
class StatementRow
{
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    Type type(int column) const;
    bool isNull(int column) const { return type(column) == Type::Null; }
    bool isInteger(int column) const { return type(column) == Type::Integer; }
    qint64 integer(int column) const;
    // The value as SQLite turns it into text.
    QString text(int column) const;
    // The same without a copy; valid until the row's next read.
    QStringView textView(int column) const;
    // The value as SQLite typed it; a NULL is an invalid QVariant.
    QVariant value(int column) const;
    int count() const;

private:
    friend class Statement;
    explicit StatementRow(sqlite3_stmt *statement)
        : m_statement(statement)
    {
    }

    sqlite3_stmt *m_statement;
};

// One prepared statement on a Database's connection, handed out by
// Database::statement() and kept prepared between runs. Every run binds its
// values afresh and leaves the statement reset, so that it holds no lock
// between runs. Database::close() finalizes it: from then on every run
// throws the closed database's error, and isValid() is false.
//
// Values are bound in the order of the marks (? or :name alike); with a
// `named` table, the :name, @name and $name marks take its values by name
// instead (NULL for a name it lacks) and only the others take `values`. A
// mark without a value is NULL. The binding rule: an invalid QVariant, a
// null QString or QByteArray and an invalid date or time are NULL, an empty
// text is the empty text, whole numbers and booleans are integers, other
// numbers reals, a QByteArray a blob, anything else the text
// QVariant::toString() gives (dates and times in ISO form with
// milliseconds).
class Statement
{
public:
    using Named = QHash<QString, QVariant>;
    using Visit = std::function<void(const StatementRow &)>;

    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Still prepared on the open connection it was made on.
    bool isValid() const { return m_statement != nullptr; }
    bool isOn(const Database &database) const { return m_statement && m_database == &database; }
    QString text() const { return m_text; }

    // Runs the statement to its end and returns the rows it changed (for a
    // query, what the connection's last change left). A failure is thrown
    // as DbError in Database::translate()'s terms.
    int run(const QVariantList &values = {}, const Named *named = nullptr);
    // Hands every row to `visit`, in the order SQLite gives them. An
    // exception from `visit` ends the read and passes on; a run of this same
    // statement from inside `visit` is refused with a DbError.
    void read(const QVariantList &values, const Visit &visit, const Named *named = nullptr);
    // The first row's values (a NULL as an invalid QVariant); none without rows.
    std::optional<QVariantList> first(const QVariantList &values = {}, const Named *named = nullptr);
    // Hands the first row to `visit`; false without rows.
    bool first(const QVariantList &values, const Visit &visit, const Named *named = nullptr);
    // Every row as Qt's driver returns it from a query: a NULL as a null
    // text, columns named without double quotes.
    QList<QSqlRecord> records(const QVariantList &values = {});

    // The result's columns, known once prepared.
    int columnCount() const;
    QString columnName(int column) const;
    // -1 when no column has the name (compared without regard to case).
    int columnIndex(const QString &name) const;
    // The column's declared type, empty for an expression.
    QByteArray declaredType(int column) const;

private:
    friend class Database;
    // Prepares `text` on the open connection; a refusal is thrown as DbError.
    Statement(Database &database, sqlite3 *handle, const QString &text);
    // Finalizes the statement for good (the connection closes).
    void finalize();

    void requireValid() const;
    void bindAll(const QVariantList &values, const Named *named);
    // Steps once; true on a row. A failure resets the statement and throws.
    bool step();
    void finish();
    [[noreturn]] void fail();

    Database *m_database;
    sqlite3 *m_handle;
    sqlite3_stmt *m_statement = nullptr;
    QString m_text;
    // The bytes of the texts bound for the current run, which SQLite reads
    // in place.
    std::vector<QByteArray> m_bound;
    mutable QStringList m_columnNames; // read on the first columnIndex()
    bool m_busy = false;
};
