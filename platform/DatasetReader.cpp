#include "DatasetReader.h"

#include "Database.h"
#include "DatasetValues.h"
#include "Statement.h"

namespace {

// A column's value as the dataset holds it: BOOLEAN columns' integers as
// booleans, every other value as SQLite typed it.
QVariant columnValue(const StatementRow &row, int column, bool boolean)
{
    const QVariant v = row.value(column);
    // Only integers are turned into booleans; text or null in a BOOLEAN column stays as SQLite
    // gave it.
    return boolean && row.isInteger(column) ? DatasetValues::boolean(v) : v;
}

bool isBooleanType(const QByteArray &declared)
{
    // The whole declared type must be BOOLEAN or BOOL, in any case; no other type counts.
    return declared.compare("BOOLEAN", Qt::CaseInsensitive) == 0 || declared.compare("BOOL", Qt::CaseInsensitive) == 0;
}

// Fills row's base values and rowid from the statement's current row.
void takeRow(const StatementRow &current, const DatasetColumns &columns, DatasetRow &row)
{
    // row.v must already hold at least the base columns; the calculated values after them are left
    // as they are.
    for (int i = 0; i < columns.count(); ++i)
        row.v[i] = columnValue(current, columns.at[i], columns.booleans[i]);
    if (columns.rowid >= 0)
        row.rowid = current.integer(columns.rowid);
}

} // namespace

DatasetReader::DatasetReader(DatasetSource &source)
    : m_source(source)
{
}

DatasetReader::~DatasetReader() = default;

QString DatasetReader::queryAlias()
{
    // The alias that readOne gives a wrapped query and that readByKey uses to qualify its column.
    return QStringLiteral("__q");
}

void DatasetReader::reset()
{
    // With every statement dropped, the next prepare, readOne and mark prepare theirs again.
    m_all.reset();
    m_one.reset();
    m_oneWhere.clear();
    m_version.reset();
}

QString DatasetReader::readText()
{
    if (m_source.kind != DatasetSource::Kind::Table)
        return m_source.sql;
    // Views get no rowid column; tables get rowid under the reserved alias so it can be told apart
    // from the base columns.
    QString text = QStringLiteral("SELECT %1* FROM %2")
                       .arg(m_source.isView ? QString()
                                            : QStringLiteral("rowid AS %1, ").arg(DatasetSource::rowidColumn()),
                            DatasetSource::quoted(m_source.table));
    if (!m_source.orderBy.isEmpty()) {
        QStringList terms;
        // Each comma-separated name is trimmed, quoted and sorted without case; empty pieces are
        // skipped. For example, "a, b" gives ORDER BY "a" COLLATE NOCASE, "b" COLLATE NOCASE
        // (quoted by DatasetSource::quoted).
        for (const QString &f : m_source.orderBy.split(QLatin1Char(','), Qt::SkipEmptyParts))
            terms << DatasetSource::quoted(f.trimmed()) + QStringLiteral(" COLLATE NOCASE");
        text += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    return text;
}

DatasetColumns DatasetReader::prepare(Database &db)
{
    if (!m_all || !m_all->isOn(db)) {
        // isView is refreshed only when the statement is prepared again, and before readText uses
        // it.
        if (m_source.kind == DatasetSource::Kind::Table)
            m_source.isView = db.isView(m_source.table);
        m_all = db.statement(readText());
    }
    const Statement &statement = *m_all;
    DatasetColumns columns;
    const int count = statement.columnCount();
    for (int c = 0; c < count; ++c) {
        const QString name = statement.columnName(c);
        // The rowid alias is not a base column; columns.at maps each base column to its statement
        // column.
        if (name == DatasetSource::rowidColumn()) {
            columns.rowid = c;
            continue;
        }
        columns.names << name;
        columns.booleans << isBooleanType(statement.declaredType(c));
        columns.at << c;
    }
    return columns;
}

void DatasetReader::readAll(const DatasetColumns &columns, int width, const QVector<DatasetRow> &previous,
                            QVector<DatasetRow> &rows, QVector<bool> &unchanged)
{
    if (!m_all)
        throw DbError(Database::closedDatabaseText());
    const int nb = columns.count();
    unchanged.reserve(previous.size());
    m_all->read(
        {},
        [&](const StatementRow &current) {
            const qsizetype at = rows.size();
            // A previous row is compared only at the same position and with the same width, so a
            // changed layout marks every row changed.
            const DatasetRow *old = at < previous.size() && previous[at].v.size() == width ? &previous[at] : nullptr;
            bool same = old != nullptr;
            DatasetRow r;
            r.v.resize(width);
            for (int i = 0; i < nb; ++i) {
                const int c = columns.at[i];
                const QVariant *before = old ? &old->v[i] : nullptr;
                const StatementRow::Type type = current.type(c);
                // r.v[i] is already null from the resize, so a null counts as a change only if the
                // old value was not null.
                if (type == StatementRow::Type::Null) {
                    if (before && !before->isNull())
                        same = false;
                    continue;
                }
                // Boolean columns skip this path so their integers still become booleans below.
                // The old QVariant is reused when it holds the same integer.
                if (type == StatementRow::Type::Integer && !columns.booleans[i]) {
                    const qint64 x = current.integer(c);
                    if (before && before->typeId() == QMetaType::LongLong
                        && *static_cast<const qlonglong *>(before->constData()) == x) {
                        r.v[i] = *before;
                    } else {
                        r.v[i] = QVariant(qlonglong(x));
                        same = false;
                    }
                    continue;
                }
                if (type == StatementRow::Type::Text) {
                    // The text is compared as a view before any QString is made, so unchanged text
                    // is not copied.
                    const QStringView text = current.textView(c);
                    if (before && before->typeId() == QMetaType::QString
                        && *static_cast<const QString *>(before->constData()) == text) {
                        r.v[i] = *before;
                        continue;
                    }
                    r.v[i] = QVariant(text.toString());
                    same = false;
                    continue;
                }
                r.v[i] = columnValue(current, c, columns.booleans[i]);
                // Reals, blobs and boolean values must match in type and be identical(); before is
                // non-null here because same implies old.
                if (same && (before->typeId() != r.v[i].typeId() || !DatasetValues::identical(r.v[i], *before)))
                    same = false;
            }
            if (columns.rowid >= 0)
                r.rowid = current.integer(columns.rowid);
            // A different rowid makes the row changed even when every value matches.
            if (same && old->rowid != r.rowid)
                same = false;
            // Calculated values are carried over only for unchanged rows; changed rows leave them
            // null.
            if (same)
                for (int k = nb; k < width; ++k)
                    r.v[k] = old->v[k];
            unchanged.append(same);
            rows.append(std::move(r));
        },
        &m_source.params);
}

bool DatasetReader::readOne(Database &db, const DatasetColumns &columns, const DatasetWhere &where, DatasetRow &row)
{
    // The single-row statement is prepared again only when the WHERE text changes; where.values
    // are bound on every call.
    if (!m_one || !m_one->isOn(db) || m_oneWhere != where.text) {
        m_one.reset();
        m_oneWhere.clear();
        const QString text =
            m_source.kind == DatasetSource::Kind::Table
                ? QStringLiteral("SELECT %1* FROM %2 WHERE %3")
                      .arg(m_source.isView ? QString()
                                           : QStringLiteral("rowid AS %1, ").arg(DatasetSource::rowidColumn()),
                           DatasetSource::quoted(m_source.table), where.text)
                : QStringLiteral("SELECT * FROM (%1) AS %2 WHERE %3").arg(m_source.sql, queryAlias(), where.text);
        m_one = db.statement(text);
        m_oneWhere = where.text;
    }
    // The result says whether a row came; row is filled only then.
    return m_one->first(
        where.values, [&](const StatementRow &current) { takeRow(current, columns, row); }, &m_source.params);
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
    // An empty identity returns false without running a query.
    if (identity.text.isEmpty())
        return false;
    return readOne(db, columns, identity, row);
}

DatasetReader::Mark DatasetReader::mark(Database &db)
{
    const std::optional<QVariantList> version = db.statement(m_version, "PRAGMA data_version").first();
    Mark mark;
    mark.version = version ? version->value(0).toLongLong() : -1;
    mark.changes = db.totalChanges();
    return mark;
}
