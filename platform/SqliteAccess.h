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
// Binds one value as Qt's driver would store it; SQLite keeps a copy.
void bind(sqlite3_stmt *statement, int index, const QVariant &value);
// The same, without SQLite's copy: a text or blob is bound from `held`,
// which the caller keeps unchanged until the index is bound again or the
// statement is finalized.
void bindHeld(sqlite3_stmt *statement, int index, const QVariant &value, QByteArray &held);

} // namespace SqliteAccess
