/*
 * Prepares one statement directly on a database's SQLite connection and runs it many times with
 * values bound by position. The constructor prepares it and the destructor finalizes it. run and
 * read each bind through bindAll, step, and then reset, so no read stays open between calls. Text
 * and blob bytes stay in m_bound until the next bind. Failures become DbError through
 * SqliteAccess::lastError, and throwFailure resets and clears the bindings before throwing.
 */
#include "SqliteAction.h"

#include "Database.h"
#include "SqliteAccess.h"

#include <sqlite3.h>

SqliteAction::SqliteAction(Database &database, const QString &text)
{
    if (!database.isOpen())
        throw DbError(Database::closedDatabaseText());
    m_handle = SqliteAccess::handle(database.handle());
    if (!m_handle)
        throw DbError(QStringLiteral("The connection is not an SQLite database"));
    // The length is in bytes, two per UTF-16 unit. The error is read before the finalize, which
    // tolerates the null statement a failed prepare leaves.
    if (sqlite3_prepare16_v2(m_handle, text.utf16(), int(text.size() * 2), &m_statement, nullptr) != SQLITE_OK) {
        const DbError error = SqliteAccess::lastError(m_handle);
        sqlite3_finalize(m_statement);
        throw error;
    }
}

SqliteAction::~SqliteAction()
{
    sqlite3_finalize(m_statement);
}

void SqliteAction::bindAll(const QVariantList &values)
{
    const int marks = sqlite3_bind_parameter_count(m_statement);
    // Each mark gets one held buffer. With 3 marks and 2 values, value(2) gives an invalid
    // QVariant, so the third mark binds NULL.
    m_bound.resize(std::size_t(marks));
    for (int index = 1; index <= marks; ++index)
        SqliteAccess::bindHeld(m_statement, index, values.value(index - 1), m_bound[std::size_t(index - 1)]);
}

void SqliteAction::throwFailure()
{
    const DbError error = SqliteAccess::lastError(m_handle);
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    throw error;
}

int SqliteAction::run(const QVariantList &values)
{
    bindAll(values);
    const int rc = sqlite3_step(m_statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throwFailure();
    // The count is read before the reset, while it still belongs to this run.
    const int changed = int(sqlite3_changes64(m_handle));
    // A statement left running would hold its read of the database.
    sqlite3_reset(m_statement);
    return changed;
}

void SqliteAction::read(const QVariantList &values, const std::function<void(const SqliteRow &)> &visit)
{
    bindAll(values);
    const SqliteRow row(m_statement);
    int rc = SQLITE_ROW;
    try {
        while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW)
            visit(row);
    } catch (...) {
        // An exception from visit still resets the statement before it passes on, so no read is
        // left open.
        sqlite3_reset(m_statement);
        throw;
    }
    if (rc != SQLITE_DONE)
        throwFailure();
    // Reset at once: a statement left running would hold its read of the database.
    sqlite3_reset(m_statement);
}

bool SqliteRow::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

bool SqliteRow::isInteger(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_INTEGER;
}

qint64 SqliteRow::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString SqliteRow::text(int column) const
{
    const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(m_statement, column));
    const int bytes = sqlite3_column_bytes16(m_statement, column);
    // bytes / 2 turns the byte count into UTF-16 units; a NULL column gives a null pointer and so
    // a null QString.
    return text ? QString(reinterpret_cast<const QChar *>(text), bytes / 2) : QString();
}
