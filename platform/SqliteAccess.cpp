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
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

DbError lastError(sqlite3 *handle)
{
    return Database::translate(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)),
                                         QSqlError::StatementError,
                                         QString::number(sqlite3_extended_errcode(handle))));
}

void bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (value.isNull()) {
        sqlite3_bind_null(statement, index);
        return;
    }
    if (DatasetValues::isIntegral(value)) {
        sqlite3_bind_int64(statement, index, value.toLongLong());
    } else if (DatasetValues::isNumeric(value)) {
        sqlite3_bind_double(statement, index, value.toDouble());
    } else if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    } else {
        const QString text = value.toString();
        sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
}

} // namespace SqliteAccess
