/*
 * Wraps one prepared SQLite statement that belongs to a Database. The constructor prepares it,
 * refuses empty or multi-statement text, and registers it in the database's live set; the database
 * calls finalize when the connection closes. Every run, read and first goes through bindAll, steps
 * with step, and ends in finish, which resets the statement and clears its bindings so that no
 * read outlives the call. m_busy marks a read in progress, so that a nested run of the same
 * statement is refused. StatementRow exposes the current row's columns while a visit runs, and
 * records builds QSqlRecord rows on top of read.
 */
#include "Statement.h"

#include "Database.h"
#include "DatasetValues.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QTime>

#include <sqlite3.h>

namespace {

DbError engineError(sqlite3 *handle)
{
    // SQLite's message and extended error code are packed as a statement error so that
    // Database::translate words it as it would a driver error.
    return Database::translate(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)),
                                         QSqlError::StatementError, QString::number(sqlite3_extended_errcode(handle))));
}

enum class Kind { Null, Integer, Real, Blob, Text };

Kind kindOf(const QVariant &value)
{
    if (value.isNull())
        return Kind::Null;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull() ? Kind::Null : Kind::Text;
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull() ? Kind::Null : Kind::Blob;
    // An invalid date would be an empty text; it is no date at all.
    case QMetaType::QDateTime:
        // The validity checks come before the numeric tests, so a valid date, date-time or time is
        // bound as its text.
        return static_cast<const QDateTime *>(value.constData())->isValid() ? Kind::Text : Kind::Null;
    case QMetaType::QDate:
        return static_cast<const QDate *>(value.constData())->isValid() ? Kind::Text : Kind::Null;
    case QMetaType::QTime:
        return static_cast<const QTime *>(value.constData())->isValid() ? Kind::Text : Kind::Null;
    default:
        break;
    }
    // Integral is tested before numeric, so a bool or an int binds as an integer and only other
    // numbers bind as reals.
    if (DatasetValues::isIntegral(value))
        return Kind::Integer;
    if (DatasetValues::isNumeric(value))
        return Kind::Real;
    return Kind::Text;
}

// Binds one value by the rule Statement describes. A text or blob is bound
// from `held`, which stays unchanged until the mark is bound again or the
// bindings are cleared. Text goes in as UTF-8, the database's own encoding,
// so that SQLite does not translate it again wherever it is compared or
// stored.
void bindValue(sqlite3_stmt *statement, int index, const QVariant &value, QByteArray &held)
{
    const Kind kind = kindOf(value);
    switch (kind) {
    case Kind::Null:
        sqlite3_bind_null(statement, index);
        return;
    case Kind::Integer:
        sqlite3_bind_int64(statement, index, value.toLongLong());
        return;
    case Kind::Real:
        sqlite3_bind_double(statement, index, value.toDouble());
        return;
    case Kind::Blob:
        // held owns the bytes because SQLITE_STATIC makes SQLite read them in place instead of
        // copying them.
        held = value.toByteArray();
        sqlite3_bind_blob(statement, index, held.constData(), int(held.size()), SQLITE_STATIC);
        return;
    case Kind::Text:
        // A QString is encoded from its own data; any other text kind goes through toString first.
        held = value.typeId() == QMetaType::QString ? static_cast<const QString *>(value.constData())->toUtf8()
                                                    : value.toString().toUtf8();
        sqlite3_bind_text(statement, index, held.constData(), int(held.size()), SQLITE_STATIC);
        return;
    }
}

bool isNamedMark(const char *name)
{
    // Only a name starting with ':', '@' or '$' counts as named; a plain ? has no name, so it
    // takes the positional values.
    return name && (name[0] == ':' || name[0] == '@' || name[0] == '$');
}

} // namespace

StatementRow::Type StatementRow::type(int column) const
{
    // Any result other than the four typed ones, that is NULL, maps to Type::Null.
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Real;
    case SQLITE_TEXT:
        return Type::Text;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Null;
    }
}

qint64 StatementRow::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QStringView StatementRow::textView(int column) const
{
    const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(m_statement, column));
    const int bytes = sqlite3_column_bytes16(m_statement, column);
    // The pointer and length come from SQLite's own UTF-16 buffer, so the view is valid only until
    // the row is read again.
    return text ? QStringView(text, bytes / 2) : QStringView();
}

QString StatementRow::text(int column) const
{
    const QStringView view = textView(column);
    return view.isNull() ? QString() : view.toString();
}

QVariant StatementRow::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_TEXT:
        // A text column is copied out of the view, since the QVariant must outlive the row.
        return QVariant(textView(column).toString());
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        // The blob's bytes are copied with SQLite's byte count, so zero bytes inside it are kept.
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_statement, column)));
    }
    default:
        return QVariant();
    }
}

int StatementRow::count() const
{
    return sqlite3_column_count(m_statement);
}

Statement::Statement(Database &database, sqlite3 *handle, const QString &text)
    : m_database(&database)
    , m_handle(handle)
    , m_text(text)
{
    const void *tail = nullptr;
    // tail receives the position just after the first statement in the text.
    if (sqlite3_prepare16_v2(m_handle, text.utf16(), int(text.size() * 2), &m_statement, &tail) != SQLITE_OK) {
        const DbError error = engineError(m_handle);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw error;
    }
    // Only the first of several statements would run: none does.
    const auto *rest = static_cast<const QChar *>(tail);
    // The length counts the UTF-16 units from tail to the end of text. For "SELECT 1; SELECT 2"
    // the rest is " SELECT 2", which is not empty when trimmed, so the statement is refused;
    // "SELECT 1;  " trims to empty and passes.
    const QStringView after = rest ? QStringView(rest, text.constData() + text.size() - rest) : QStringView();
    QString failure;
    // A text that is empty or only a comment prepares without error but yields no statement.
    if (!m_statement)
        failure = QStringLiteral("No query");
    else if (!after.trimmed().isEmpty())
        failure = QStringLiteral("Unable to execute multiple statements at a time");
    if (!failure.isEmpty()) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw DbError(failure);
    }
    // One held buffer per mark, sized once here, because the marks cannot change after
    // preparation.
    m_bound.resize(std::size_t(sqlite3_bind_parameter_count(m_statement)));
    // The statement is registered only after every check has passed, so a throw leaves nothing for
    // the database to finalize.
    database.m_live.insert(this);
}

Statement::~Statement()
{
    // After finalize m_database is null, so the destructor does not call back into a database that
    // has already let the statement go.
    if (m_database)
        m_database->forget(this);
    sqlite3_finalize(m_statement);
}

void Statement::finalize()
{
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_database = nullptr;
    m_bound.clear();
}

void Statement::requireValid() const
{
    if (!m_statement)
        throw DbError(Database::closedDatabaseText());
}

void Statement::bindAll(const QVariantList &values, const Named *named)
{
    requireValid();
    // m_busy is true only inside read or first, so this refuses a rebinding from inside their
    // visit.
    if (m_busy)
        throw DbError(QStringLiteral("The statement is still being read: %1").arg(m_text));
    qsizetype positional = 0;
    const int marks = int(m_bound.size());
    for (int index = 1; index <= marks; ++index) {
        QByteArray &held = m_bound[std::size_t(index - 1)];
        // Names are looked up only when a table is given; without one, every mark takes the next
        // positional value.
        const char *name = named ? sqlite3_bind_parameter_name(m_statement, index) : nullptr;
        if (isNamedMark(name)) {
            // name + 1 drops the prefix, so :id, @id and $id all look up "id"; a name missing from
            // the table binds NULL.
            const auto found = named->constFind(QString::fromUtf8(name + 1));
            bindValue(m_statement, index, found != named->cend() ? found.value() : QVariant(), held);
        } else {
            // positional counts only the unnamed marks. For "?, :id, ?" with values [a, b] and a
            // table, the marks get a, the table's id, then b.
            bindValue(m_statement, index, positional < values.size() ? values.at(positional) : QVariant(), held);
            ++positional;
        }
    }
}

void Statement::finish()
{
    // A statement left running would hold its read of the database.
    if (m_statement) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    m_busy = false;
}

void Statement::fail()
{
    // The error is taken from the connection first, so that it describes the failed step and not
    // the reset that follows.
    const DbError error = engineError(m_handle);
    finish();
    throw error;
}

bool Statement::step()
{
    requireValid();
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

int Statement::run(const QVariantList &values, const Named *named)
{
    bindAll(values, named);
    // Steps until done, so every row of an action or query is consumed; a failure throws from
    // step.
    while (step()) { }
    const int changed = int(sqlite3_changes64(m_handle));
    finish();
    return changed;
}

void Statement::read(const QVariantList &values, const Visit &visit, const Named *named)
{
    bindAll(values, named);
    // Set before stepping, so that a run of this statement from inside visit throws in bindAll
    // instead of rebinding it in the middle of the read.
    m_busy = true;
    try {
        const StatementRow row(m_statement);
        while (step()) {
            visit(row);
            // The visit closed the connection.
            requireValid();
        }
    } catch (...) {
        // finish clears m_busy and resets the statement even when visit or step threw, so the
        // statement can be run again.
        finish();
        throw;
    }
    finish();
}

bool Statement::first(const QVariantList &values, const Visit &visit, const Named *named)
{
    bindAll(values, named);
    m_busy = true;
    bool found = false;
    try {
        // Only one step is taken; finish then resets the statement, so the rows after the first
        // are never read.
        found = step();
        if (found)
            visit(StatementRow(m_statement));
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return found;
}

std::optional<QVariantList> Statement::first(const QVariantList &values, const Named *named)
{
    std::optional<QVariantList> row;
    first(
        values,
        [&row](const StatementRow &current) {
            QVariantList fields;
            const int count = current.count();
            fields.reserve(count);
            for (int c = 0; c < count; ++c)
                fields.append(current.value(c));
            row = std::move(fields);
        },
        named);
    return row;
}

QList<QSqlRecord> Statement::records(const QVariantList &values)
{
    QSqlRecord layout;
    const int count = columnCount();
    for (int c = 0; c < count; ++c)
        layout.append(QSqlField(columnName(c).remove(QLatin1Char('"'))));
    QList<QSqlRecord> rows;
    read(values, [&](const StatementRow &row) {
        QSqlRecord record = layout;
        for (int c = 0; c < count; ++c)
            record.setValue(c, row.isNull(c) ? QVariant(QMetaType::fromType<QString>()) : row.value(c));
        rows.append(record);
    });
    return rows;
}

int Statement::columnCount() const
{
    requireValid();
    return sqlite3_column_count(m_statement);
}

QString Statement::columnName(int column) const
{
    requireValid();
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

int Statement::columnIndex(const QString &name) const
{
    // Named look-ups come once a run: the names are read once.
    if (m_columnNames.isEmpty()) {
        // The names are cached on the first call through columnCount, which throws if the
        // statement has been finalized.
        const int count = columnCount();
        for (int c = 0; c < count; ++c)
            m_columnNames << columnName(c);
    }
    requireValid();
    // With duplicate names, the first matching column wins.
    for (int c = 0; c < m_columnNames.size(); ++c)
        if (m_columnNames.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QByteArray Statement::declaredType(int column) const
{
    requireValid();
    // The bytes are copied into a QByteArray; a column that is an expression has no declared type,
    // so this gives an empty array.
    return QByteArray(sqlite3_column_decltype(m_statement, column));
}
