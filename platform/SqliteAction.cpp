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

int SqliteAction::run(const QVariantList &values)
{
    const int marks = sqlite3_bind_parameter_count(m_statement);
    for (int index = 1; index <= marks; ++index)
        SqliteAccess::bind(m_statement, index, values.value(index - 1));
    const int rc = sqlite3_step(m_statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const DbError error = SqliteAccess::lastError(m_handle);
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        throw error;
    }
    const int changed = int(sqlite3_changes64(m_handle));
    // A statement left running would hold its read of the database.
    sqlite3_reset(m_statement);
    return changed;
}
