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
    for (int index = 1; index <= marks; ++index)
        SqliteAccess::bind(m_statement, index, values.value(index - 1));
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
    const int changed = int(sqlite3_changes64(m_handle));
    // A statement left running would hold its read of the database.
    sqlite3_reset(m_statement);
    return changed;
}

QStringList SqliteAction::texts(const QVariantList &values, const QString &column)
{
    int wanted = -1;
    const int columns = sqlite3_column_count(m_statement);
    for (int index = 0; index < columns && wanted < 0; ++index) {
        const auto *name = static_cast<const char16_t *>(sqlite3_column_name16(m_statement, index));
        if (name && QStringView(name).compare(column, Qt::CaseInsensitive) == 0)
            wanted = index;
    }
    if (wanted < 0)
        throw DbError(QStringLiteral("No column %1 in the statement").arg(column));
    bindAll(values);
    QStringList rows;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
        const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(m_statement, wanted));
        const int bytes = sqlite3_column_bytes16(m_statement, wanted);
        rows.append(text ? QString(reinterpret_cast<const QChar *>(text), bytes / 2) : QString());
    }
    if (rc != SQLITE_DONE)
        throwFailure();
    // Reset at once: a statement left running would hold its read of the database.
    sqlite3_reset(m_statement);
    return rows;
}
