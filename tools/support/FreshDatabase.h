#pragma once

#include <QString>
#include <QStringList>

// Builds database files from the shipped SQL scripts, as the staging script
// does with the sqlite3 tool. For tests, benchmarks and tools; the console
// itself never creates a missing database.

// The folder of the shipped scripts (resources/sql of the source tree).
QString sqlScriptDirectory();

// Creates `file` (which must not exist yet) and runs the scripts in order.
// Throws DbError.
void createDatabaseFromScripts(const QString &file, const QStringList &scriptFiles);

// vantrel_schema.sql + vantrel_seed.sql, reports_schema.sql + reports_seed.sql.
void createVantrelDatabase(const QString &file);
void createReportsDatabase(const QString &file);
