#pragma once

#include "DbError.h"

#include <QVariant>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// The SQLite connection behind a QSQLITE database, for the few paths that
// run so often that Qt's per-statement work counts.
namespace SqliteAccess {

// Null when the database is not an open SQLite connection.
sqlite3 *handle(const QSqlDatabase &db);
// The connection's last error as Database reports the same error.
DbError lastError(sqlite3 *handle);
// Binds one value as Qt's driver would store it.
void bind(sqlite3_stmt *statement, int index, const QVariant &value);

} // namespace SqliteAccess
