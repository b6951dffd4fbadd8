/*
 * Reaches past Qt's SQL layer to the raw SQLite connection behind a QSQLITE database, and binds
 * QVariant values directly onto prepared statements. kindOf sorts each value into a kind.
 * bindPlain binds NULL and numbers directly. Text and blobs are turned into bytes by bytesOf and
 * bound by bindBytes. bind lets SQLite take its own copy of those bytes, while bindHeld stores
 * them in a caller-owned buffer that SQLite reads in place. Errors read off the connection go
 * through Database::translate, so they read like the Qt driver's errors.
 */
#include "SqliteAccess.h"

#include "Database.h"
#include "DatasetValues.h"

#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace SqliteAccess {

sqlite3 *handle(const QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The driver hands out its handle as a QVariant whose type name must be exactly "sqlite3*".
    // Any other driver, or no valid handle, gives null rather than a wrong cast.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant's data is the pointer itself, so it is read as a pointer to a sqlite3 pointer.
    return *static_cast<sqlite3 *const *>(v.constData());
}

DbError lastError(sqlite3 *handle)
{
    // SQLite's message and extended error code are wrapped as a statement error, the code as its
    // native code, so translate gets the same inputs as from the Qt driver.
    return Database::translate(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)),
                                         QSqlError::StatementError, QString::number(sqlite3_extended_errcode(handle))));
}

namespace {

enum class Kind { Null, Integer, Real, Blob, Text };

Kind kindOf(const QVariant &value)
{
    // A null text or byte array is NULL to Qt's driver, not an empty value.
    if (value.isNull())
        return Kind::Null;
    if (value.typeId() == QMetaType::QString)
        return static_cast<const QString *>(value.constData())->isNull() ? Kind::Null : Kind::Text;
    if (value.typeId() == QMetaType::QByteArray)
        return static_cast<const QByteArray *>(value.constData())->isNull() ? Kind::Null : Kind::Blob;
    // Integral is tested before numeric, so an int 5 binds as an integer rather than as a real.
    if (DatasetValues::isIntegral(value))
        return Kind::Integer;
    if (DatasetValues::isNumeric(value))
        return Kind::Real;
    // Anything left, such as a date, is bound as the text that toString gives it.
    return Kind::Text;
}

// Text goes in as UTF-8, the database's own encoding, so that SQLite does
// not translate it again wherever the statement compares or stores it.
void bindBytes(sqlite3_stmt *statement, int index, Kind kind, const QByteArray &bytes, sqlite3_destructor_type keep)
{
    if (kind == Kind::Blob)
        sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), keep);
    else
        sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), keep);
}

// Returns false only for Blob and Text, whose bytes must be prepared first; the caller then binds
// them through bindBytes.
bool bindPlain(sqlite3_stmt *statement, int index, Kind kind, const QVariant &value)
{
    switch (kind) {
    case Kind::Null:
        sqlite3_bind_null(statement, index);
        return true;
    case Kind::Integer:
        sqlite3_bind_int64(statement, index, value.toLongLong());
        return true;
    case Kind::Real:
        sqlite3_bind_double(statement, index, value.toDouble());
        return true;
    case Kind::Blob:
    case Kind::Text:
        break;
    }
    return false;
}

QByteArray bytesOf(Kind kind, const QVariant &value)
{
    // A QString is encoded straight from its own data, without going through QVariant's
    // conversion.
    if (value.typeId() == QMetaType::QString)
        return static_cast<const QString *>(value.constData())->toUtf8();
    return kind == Kind::Blob ? value.toByteArray() : value.toString().toUtf8();
}

} // namespace

void bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    const Kind kind = kindOf(value);
    if (!bindPlain(statement, index, kind, value))
        bindBytes(statement, index, kind, bytesOf(kind, value), SQLITE_TRANSIENT);
}

void bindHeld(sqlite3_stmt *statement, int index, const QVariant &value, QByteArray &held)
{
    const Kind kind = kindOf(value);
    if (bindPlain(statement, index, kind, value))
        return;
    // held is replaced only for a text or blob; a NULL or number leaves it as it was.
    held = bytesOf(kind, value);
    // SQLITE_STATIC makes SQLite read held in place without copying, which is why the buffer must
    // outlive the binding.
    bindBytes(statement, index, kind, held, SQLITE_STATIC);
}

} // namespace SqliteAccess
