/*
 * Creates SQLite database files: it makes an empty file, opens it on a connection with a unique
 * name, runs the given SQL scripts in order and closes it again.
 */
#include "FreshDatabase.h"

#include "Database.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Each connection gets a distinct name from this counter; it is atomic so that calls on different
// threads never share a name.
QAtomicInt g_freshSerial;
}

QString sqlScriptDirectory()
{
    return QStringLiteral(VANTREL_SQL_DIR);
}

void createDatabaseFromScripts(const QString &file, const QStringList &scriptFiles)
{
    // An existing file is refused so that the scripts never run over old data.
    if (QFileInfo::exists(file))
        throw DbError(QStringLiteral("Database '%1' already exists.").arg(file));
    {
        QFile empty(file);
        // An empty file is an empty SQLite database.
        if (!empty.open(QIODevice::WriteOnly))
            throw DbError(QStringLiteral("Cannot create '%1': %2").arg(file, empty.errorString()));
    }
    // fetchAndAddRelaxed returns the old value, so the first connection is named "FreshDatabase0",
    // the next "FreshDatabase1".
    Database db(QStringLiteral("FreshDatabase%1").arg(g_freshSerial.fetchAndAddRelaxed(1)));
    db.open(file);
    for (const QString &script : scriptFiles) {
        QFile f(script);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Cannot read '%1': %2").arg(script, f.errorString()));
        // Each script is read as UTF-8 and run whole, in list order, so a schema script placed
        // first exists before its seed.
        db.executeScript(QString::fromUtf8(f.readAll()));
    }
    db.close();
}

void createVantrelDatabase(const QString &file)
{
    const QDir dir(sqlScriptDirectory());
    createDatabaseFromScripts(
        file, {dir.filePath(QStringLiteral("vantrel_schema.sql")), dir.filePath(QStringLiteral("vantrel_seed.sql"))});
}

void createReportsDatabase(const QString &file)
{
    const QDir dir(sqlScriptDirectory());
    createDatabaseFromScripts(
        file, {dir.filePath(QStringLiteral("reports_schema.sql")), dir.filePath(QStringLiteral("reports_seed.sql"))});
}
