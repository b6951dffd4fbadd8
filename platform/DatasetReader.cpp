#include "DatasetReader.h"

#include "Database.h"
#include "DatasetValues.h"
#include "SqliteAccess.h"

#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace {

// A column's value as the dataset holds it: BOOLEAN columns' integers as
// booleans, every other value as SQLite typed it.
QVariant columnValue(sqlite3_stmt *statement, int column, bool boolean)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: {
        const QVariant v(qlonglong(sqlite3_column_int64(statement, column)));
        return boolean ? DatasetValues::boolean(v) : v;
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto *text = static_cast<const QChar *>(sqlite3_column_text16(statement, column));
        return QVariant(QString(text, sqlite3_column_bytes16(statement, column) / 2));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    default:
        return QVariant();
    }
}

bool isBooleanType(const char *declared)
{
    return declared && (qstricmp(declared, "BOOLEAN") == 0 || qstricmp(declared, "BOOL") == 0);
}

// Fills row's base values and rowid from the statement's current row.
void takeRow(sqlite3_stmt *statement, const DatasetColumns &columns, DatasetRow &row)
{
    for (int i = 0; i < columns.count(); ++i)
        row.v[i] = columnValue(statement, columns.at[i], columns.booleans[i]);
    if (columns.rowid >= 0)
        row.rowid = sqlite3_column_int64(statement, columns.rowid);
}

} // namespace

void DatasetReader::Finalizer::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

DatasetReader::DatasetReader(DatasetSource &source)
    : m_source(source)
{
}

DatasetReader::~DatasetReader() = default;

QString DatasetReader::queryAlias()
{
    return QStringLiteral("__q");
}

void DatasetReader::reset()
{
    m_all.reset();
    m_one.reset();
    m_oneWhere.clear();
    m_version.reset();
    m_handle = nullptr;
}

sqlite3 *DatasetReader::connection(Database &db)
{
    if (!db.isOpen())
        throw DbError(Database::closedDatabaseText());
    if (!m_handle)
        m_handle = SqliteAccess::handle(db.handle());
    if (!m_handle)
        throw DbError(QStringLiteral("The connection is not an SQLite database"));
    return m_handle;
}

DatasetReader::Statement DatasetReader::prepareText(sqlite3 *handle, const QString &text)
{
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare16_v2(handle, text.utf16(), int(text.size() * 2), &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK)
        throw SqliteAccess::lastError(handle);
    return statement;
}

// The dataset's named parameters by name; the ? marks take `values` in order.
void DatasetReader::bind(sqlite3_stmt *statement, const QVariantList &values)
{
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    int positional = 0;
    const int count = sqlite3_bind_parameter_count(statement);
    for (int index = 1; index <= count; ++index) {
        const char *name = sqlite3_bind_parameter_name(statement, index);
        if (!name) {
            if (positional < values.size())
                SqliteAccess::bind(statement, index, values.at(positional++));
            continue;
        }
        if (name[0] != ':')
            continue;
        const auto it = m_source.params.constFind(QString::fromUtf8(name + 1));
        if (it != m_source.params.cend())
            SqliteAccess::bind(statement, index, it.value());
    }
}

QString DatasetReader::readText()
{
    if (m_source.kind != DatasetSource::Kind::Table)
        return m_source.sql;
    QString text = QStringLiteral("SELECT %1* FROM %2")
                       .arg(m_source.isView ? QString()
                                            : QStringLiteral("rowid AS %1, ").arg(DatasetSource::rowidColumn()),
                            DatasetSource::quoted(m_source.table));
    if (!m_source.orderBy.isEmpty()) {
        QStringList terms;
        for (const QString &f : m_source.orderBy.split(QLatin1Char(','), Qt::SkipEmptyParts))
            terms << DatasetSource::quoted(f.trimmed()) + QStringLiteral(" COLLATE NOCASE");
        text += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    return text;
}

DatasetColumns DatasetReader::prepare(Database &db)
{
    sqlite3 *handle = connection(db);
    if (!m_all) {
        if (m_source.kind == DatasetSource::Kind::Table)
            m_source.isView = db.isView(m_source.table);
        m_all = prepareText(handle, readText());
    }
    sqlite3_stmt *statement = m_all.get();
    bind(statement, {});
    DatasetColumns columns;
    const int count = sqlite3_column_count(statement);
    for (int c = 0; c < count; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(statement, c));
        if (name == DatasetSource::rowidColumn()) {
            columns.rowid = c;
            continue;
        }
        columns.names << name;
        columns.booleans << isBooleanType(sqlite3_column_decltype(statement, c));
        columns.at << c;
    }
    return columns;
}

void DatasetReader::readAll(const DatasetColumns &columns, int width, const QVector<DatasetRow> &previous,
                            QVector<DatasetRow> &rows, QVector<bool> &unchanged)
{
    sqlite3_stmt *statement = m_all.get();
    const int nb = columns.count();
    unchanged.reserve(previous.size());
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const qsizetype at = rows.size();
        const DatasetRow *old = at < previous.size() && previous[at].v.size() == width ? &previous[at] : nullptr;
        bool same = old != nullptr;
        DatasetRow r;
        r.v.resize(width);
        for (int i = 0; i < nb; ++i) {
            const int c = columns.at[i];
            const QVariant *before = old ? &old->v[i] : nullptr;
            const int type = sqlite3_column_type(statement, c);
            if (type == SQLITE_NULL) {
                if (before && !before->isNull())
                    same = false;
                continue;
            }
            if (type == SQLITE_INTEGER && !columns.booleans[i]) {
                const qint64 x = sqlite3_column_int64(statement, c);
                if (before && before->typeId() == QMetaType::LongLong
                    && *static_cast<const qlonglong *>(before->constData()) == x) {
                    r.v[i] = *before;
                } else {
                    r.v[i] = QVariant(qlonglong(x));
                    same = false;
                }
                continue;
            }
            if (type == SQLITE_TEXT) {
                const auto *text = static_cast<const QChar *>(sqlite3_column_text16(statement, c));
                const qsizetype length = sqlite3_column_bytes16(statement, c) / 2;
                if (before && before->typeId() == QMetaType::QString) {
                    const auto &oldText = *static_cast<const QString *>(before->constData());
                    if (oldText.size() == length && std::equal(text, text + length, oldText.constData())) {
                        r.v[i] = *before;
                        continue;
                    }
                }
                r.v[i] = QVariant(QString(text, length));
                same = false;
                continue;
            }
            r.v[i] = columnValue(statement, c, columns.booleans[i]);
            if (same && (before->typeId() != r.v[i].typeId() || !DatasetValues::identical(r.v[i], *before)))
                same = false;
        }
        if (columns.rowid >= 0)
            r.rowid = sqlite3_column_int64(statement, columns.rowid);
        if (same && old->rowid != r.rowid)
            same = false;
        if (same)
            for (int k = nb; k < width; ++k)
                r.v[k] = old->v[k];
        unchanged.append(same);
        rows.append(std::move(r));
    }
    if (rc != SQLITE_DONE) {
        const DbError error = SqliteAccess::lastError(m_handle);
        sqlite3_reset(statement);
        throw error;
    }
    sqlite3_reset(statement); // releases the read lock
}

bool DatasetReader::readOne(Database &db, const DatasetColumns &columns, const DatasetWhere &where, DatasetRow &row)
{
    sqlite3 *handle = connection(db);
    if (!m_one || m_oneWhere != where.text) {
        m_one.reset();
        m_oneWhere.clear();
        const QString text =
            m_source.kind == DatasetSource::Kind::Table
                ? QStringLiteral("SELECT %1* FROM %2 WHERE %3")
                      .arg(m_source.isView ? QString()
                                           : QStringLiteral("rowid AS %1, ").arg(DatasetSource::rowidColumn()),
                           DatasetSource::quoted(m_source.table), where.text)
                : QStringLiteral("SELECT * FROM (%1) AS %2 WHERE %3").arg(m_source.sql, queryAlias(), where.text);
        m_one = prepareText(handle, text);
        m_oneWhere = where.text;
    }
    sqlite3_stmt *statement = m_one.get();
    bind(statement, where.values);
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        takeRow(statement, columns, row);
    } else if (rc != SQLITE_DONE) {
        const DbError error = SqliteAccess::lastError(handle);
        sqlite3_reset(statement);
        throw error;
    }
    sqlite3_reset(statement);
    return rc == SQLITE_ROW;
}

bool DatasetReader::readByKey(Database &db, const DatasetColumns &columns, const QString &column, const QVariant &key,
                              DatasetRow &row)
{
    const QString qualifier = m_source.kind == DatasetSource::Kind::Table ? QString() : queryAlias() + QLatin1Char('.');
    return readOne(db, columns, {qualifier + DatasetSource::quoted(column) + QStringLiteral(" = ?"), {key}}, row);
}

bool DatasetReader::readStored(Database &db, const DatasetColumns &columns, DatasetRow &row)
{
    const QString qualifier = m_source.findsRowsByRowid() ? QString() : queryAlias() + QLatin1Char('.');
    const DatasetWhere identity = m_source.identity(row, columns, qualifier);
    if (identity.text.isEmpty())
        return false;
    return readOne(db, columns, identity, row);
}

DatasetReader::Mark DatasetReader::mark(Database &db)
{
    sqlite3 *handle = connection(db);
    if (!m_version)
        m_version = prepareText(handle, QStringLiteral("PRAGMA data_version"));
    sqlite3_stmt *statement = m_version.get();
    if (sqlite3_step(statement) != SQLITE_ROW) {
        const DbError error = SqliteAccess::lastError(handle);
        sqlite3_reset(statement);
        throw error;
    }
    Mark mark;
    mark.version = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    mark.changes = sqlite3_total_changes64(handle);
    return mark;
}
