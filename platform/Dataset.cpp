#include "Dataset.h"

#include "Database.h"
#include "DatasetModel.h"

#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <memory>

#include <sqlite3.h>

namespace {

const QString RowidColumn = QStringLiteral("__rowid");

// Searches by value build a hash over the field only once the field has been
// searched a few times since its values last changed: one lookup after a
// re-read is cheaper as a scan, a stream of them (status answers, detail
// links) as a hash.
constexpr int ScansBeforeIndex = 2;

QString closedDatasetText()
{
    return QStringLiteral("Cannot perform this operation on a closed dataset");
}

QString quoted(const QString &identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isIntegral(const QVariant &v)
{
    return isNumeric(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// A text form under which equal values meet in a hash: numbers by value,
// texts as they are. Null values have no key.
QString keyText(const QVariant &v)
{
    if (isIntegral(v))
        return QString::number(v.toLongLong());
    if (isNumeric(v)) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return v.toString();
}

bool sameValue(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumeric(a) && isNumeric(b)) {
        if (isIntegral(a) && isIntegral(b))
            return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    if (isNumeric(a) != isNumeric(b) && cs == Qt::CaseSensitive)
        return keyText(a) == keyText(b);
    return keyText(a).compare(keyText(b), cs) == 0;
}

bool identical(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return sameValue(a, b) && keyText(a) == keyText(b);
}

// Ascending order: nulls first, numbers by value, texts without regard to case.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumeric(a) && isNumeric(b)) {
        if (isIntegral(a) && isIntegral(b)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::compare(*static_cast<const QString *>(a.constData()),
                                *static_cast<const QString *>(b.constData()), Qt::CaseInsensitive);
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

// The SQLite connection behind a QSQLITE database; null for other drivers.
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

DbError sqliteError(sqlite3 *handle)
{
    return Database::translate(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)),
                                         QSqlError::StatementError,
                                         QString::number(sqlite3_extended_errcode(handle))));
}

void bindSqlite(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QString text = value.toString();
        sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        break;
    }
    }
}

QVariant sqliteValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto *text = static_cast<const QChar *>(sqlite3_column_text16(stmt, column));
        return QVariant(QString(text, sqlite3_column_bytes16(stmt, column) / 2));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    default:
        return QVariant();
    }
}

bool isBooleanType(const char *declared)
{
    return declared && (qstricmp(declared, "BOOLEAN") == 0 || qstricmp(declared, "BOOL") == 0);
}

QString stripStatementEnd(QString sql)
{
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.left(sql.size() - 1).trimmed();
    return sql;
}

} // namespace

struct Dataset::Row
{
    QVector<QVariant> v;   // base fields, then calculated fields
    qint64 rowid = -1;
};

struct Dataset::Impl
{
    enum class Source { None, Table, Query };
    enum class Kind { Base, Calc, Lookup };
    struct CalcDef { QString name; Calculation fn; };
    struct LookupDef { QString name; QPointer<Dataset> source; QString keyField, sourceKey, resultField; };
    struct FieldRef { QString name; Kind kind; int storage; };
    struct KeyIndex { bool valid = false; int scans = 0; QHash<QString, QVector<int>> raws; };

    QPointer<Database> db;
    Source source = Source::None;
    QString table;
    QString orderBy;
    QString sql;
    QHash<QString, QVariant> params;
    QString updateTable;
    QStringList keyFields;
    QStringList writableFields;
    bool isView = false;

    QVector<CalcDef> calcs;
    QVector<LookupDef> lookups;
    QStringList declaredOrder;

    QStringList baseNames;
    QVector<bool> baseIsBool;
    QVector<FieldRef> fields;         // in fieldNames() order
    QHash<QString, int> fieldByName;  // lower-case name -> position in fields
    QVector<int> baseColumns;         // base field -> column of the read query
    int rowidColumn = -1;

    QVector<Row> rows;                // read order
    QVector<int> visible;             // raw indexes in view order
    mutable QVector<int> posOfRaw;
    mutable bool posValid = false;
    mutable QHash<int, KeyIndex> keyIndexes;   // by position in fields

    int editRaw = -1;
    Row original;
    QVector<bool> modified;
    int returnRaw = -1;               // the record current before an insert

    QPointer<Dataset> master;
    QString masterField;
    QString detailField;
    QString linkKey;
    bool linkValid = false;
    QList<QPointer<Dataset>> details;

    RowFilter filter;
    RowLess less;

    QHash<QString, int> tags;
    QHash<QString, QString> masks;
    QHash<QString, bool> required;

    DatasetModel *model = nullptr;
    bool pendingReset = false;
    bool pendingCurrent = false;

    QString readSql;
    sqlite3 *sqlite = nullptr;             // the connection's handle while open
    sqlite3_stmt *readStmt = nullptr;      // the bulk read, kept prepared
    sqlite3_stmt *refreshStmt = nullptr;   // the one-row read of refreshRow
    std::unique_ptr<QSqlQuery> readQuery;  // the same for drivers other than SQLite
    std::unique_ptr<QSqlQuery> refreshQuery;
    QString refreshKey;

    QHash<QString, int> fieldExact;  // as declared

    int baseCount() const { return int(baseNames.size()); }
    int findField(const QString &name) const
    {
        const auto it = fieldExact.constFind(name);
        if (it != fieldExact.cend())
            return it.value();
        return fieldByName.value(name.toLower(), -1);
    }
};

// --- Record -------------------------------------------------------------------

QVariant Dataset::Record::value(const QString &field) const
{
    const int fi = m_dataset->fieldIndex(field);
    if (fi < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_dataset->name(), field));
    return m_dataset->rawValue(m_raw, fi);
}

// --- construction -------------------------------------------------------------

Dataset::Dataset(Database *database, const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_database(database)
    , d(new Impl)
{
    d->db = database;
    if (database)
        connect(database, &Database::aboutToClose, this, &Dataset::close);
}

Dataset::~Dataset()
{
    finalizeStatement();
    if (d->master)
        d->master->d->details.removeAll(QPointer<Dataset>(this));
    delete d;
    d = nullptr;
}

void Dataset::setTable(const QString &table, const QString &orderBy)
{
    d->source = Impl::Source::Table;
    d->table = table;
    d->orderBy = orderBy;
    d->updateTable = table;
    finalizeStatement();
}

void Dataset::setQuery(const QString &selectSql)
{
    d->source = Impl::Source::Query;
    d->sql = stripStatementEnd(selectSql);
    finalizeStatement();
}

void Dataset::setParameter(const QString &name, const QVariant &value)
{
    QString key = name;
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    d->params.insert(key, value);
}

QVariant Dataset::parameter(const QString &name) const
{
    QString key = name;
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    return d->params.value(key);
}

void Dataset::setUpdateTable(const QString &table, const QStringList &keyFields,
                             const QStringList &writableFields)
{
    d->updateTable = table;
    d->keyFields = keyFields;
    d->writableFields = writableFields;
}

void Dataset::addCalculatedField(const QString &field, Calculation calculation)
{
    d->calcs.append({field, std::move(calculation)});
}

void Dataset::addLookupField(const QString &field, Dataset *source, const QString &keyField,
                             const QString &sourceKey, const QString &resultField)
{
    d->lookups.append({field, source, keyField, sourceKey, resultField});
}

void Dataset::setMaster(Dataset *master, const QString &masterField, const QString &detailField)
{
    if (d->master)
        d->master->d->details.removeAll(QPointer<Dataset>(this));
    d->master = master;
    d->masterField = masterField;
    d->detailField = detailField;
    d->linkValid = false;
    if (master)
        master->d->details.append(this);
}

void Dataset::setFieldOrder(const QStringList &fields)
{
    d->declaredOrder = fields;
}

void Dataset::setFieldTag(const QString &field, int tag) { d->tags.insert(field.toLower(), tag); }
int Dataset::fieldTag(const QString &field) const { return d->tags.value(field.toLower(), 0); }
void Dataset::setFieldEditMask(const QString &field, const QString &mask) { d->masks.insert(field.toLower(), mask); }
QString Dataset::fieldEditMask(const QString &field) const { return d->masks.value(field.toLower()); }
void Dataset::setFieldRequired(const QString &field, bool required) { d->required.insert(field.toLower(), required); }
bool Dataset::fieldRequired(const QString &field) const { return d->required.value(field.toLower(), false); }

bool Dataset::isReadOnly() const
{
    if (d->source == Impl::Source::Table)
        return d->isView;
    return d->updateTable.isEmpty();
}

bool Dataset::isFieldWritable(const QString &field) const
{
    if (isReadOnly())
        return false;
    const int fi = d->findField(field);
    if (fi < 0 || d->fields.at(fi).kind != Impl::Kind::Base)
        return false;
    if (d->source == Impl::Source::Table)
        return true;
    for (const QString &w : d->writableFields)
        if (w.compare(d->fields.at(fi).name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    names.reserve(d->fields.size());
    for (const auto &f : d->fields)
        names << f.name;
    return names;
}

bool Dataset::hasField(const QString &field) const
{
    return d->findField(field) >= 0;
}

int Dataset::fieldIndex(const QString &field) const
{
    return d->findField(field);
}

DatasetModel *Dataset::model()
{
    if (!d->model)
        d->model = new DatasetModel(this);
    return d->model;
}

// --- reading ------------------------------------------------------------------

void Dataset::requireOpen() const
{
    if (m_state == State::Inactive)
        throw DbError(closedDatasetText());
}

void Dataset::requireWritable() const
{
    if (isReadOnly())
        throw DbError(QStringLiteral("Cannot update. Database or object is read-only."));
}

void Dataset::finalizeStatement()
{
    if (d->readStmt) {
        sqlite3_finalize(d->readStmt);
        d->readStmt = nullptr;
    }
    if (d->refreshStmt) {
        sqlite3_finalize(d->refreshStmt);
        d->refreshStmt = nullptr;
    }
    d->sqlite = nullptr;
    d->refreshKey.clear();
    d->readQuery.reset();
    d->refreshQuery.reset();
    d->readSql.clear();
}

void Dataset::setupFields(const QStringList &columns, const QVector<bool> &booleans)
{
    QStringList names;
    QVector<bool> isBool;
    QVector<int> baseColumns;
    d->rowidColumn = -1;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i) == RowidColumn) {
            d->rowidColumn = i;
            continue;
        }
        names << columns.at(i);
        isBool << booleans.value(i);
        baseColumns << i;
    }
    d->baseColumns = baseColumns;
    if (names == d->baseNames && isBool == d->baseIsBool && !d->fields.isEmpty())
        return;
    d->baseNames = names;
    d->baseIsBool = isBool;

    QVector<Impl::FieldRef> natural;
    for (int i = 0; i < names.size(); ++i)
        natural.append({names.at(i), Impl::Kind::Base, i});
    for (int i = 0; i < d->calcs.size(); ++i)
        natural.append({d->calcs.at(i).name, Impl::Kind::Calc, i});
    for (int i = 0; i < d->lookups.size(); ++i)
        natural.append({d->lookups.at(i).name, Impl::Kind::Lookup, i});

    QVector<Impl::FieldRef> ordered;
    QVector<bool> taken(natural.size(), false);
    for (const QString &want : std::as_const(d->declaredOrder)) {
        for (int i = 0; i < natural.size(); ++i) {
            if (!taken[i] && natural[i].name.compare(want, Qt::CaseInsensitive) == 0) {
                ordered.append(natural[i]);
                taken[i] = true;
                break;
            }
        }
    }
    for (int i = 0; i < natural.size(); ++i)
        if (!taken[i])
            ordered.append(natural[i]);

    d->fields = ordered;
    d->fieldByName.clear();
    d->fieldExact.clear();
    for (int i = 0; i < ordered.size(); ++i) {
        d->fieldByName.insert(ordered[i].name.toLower(), i);
        d->fieldExact.insert(ordered[i].name, i);
    }
    d->keyIndexes.clear();
}

QString Dataset::readSql()
{
    if (!d->readSql.isEmpty())
        return d->readSql;
    QString text;
    if (d->source == Impl::Source::Table) {
        d->isView = d->db->isView(d->table);
        text = QStringLiteral("SELECT %1* FROM %2")
                   .arg(d->isView ? QString() : QStringLiteral("rowid AS %1, ").arg(RowidColumn), quoted(d->table));
        if (!d->orderBy.isEmpty()) {
            QStringList terms;
            for (const QString &f : d->orderBy.split(QLatin1Char(','), Qt::SkipEmptyParts))
                terms << quoted(f.trimmed()) + QStringLiteral(" COLLATE NOCASE");
            text += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
        }
    } else {
        text = d->sql;
    }
    d->readSql = text;
    return text;
}

void Dataset::readRows()
{
    if (!d->db || !d->db->isOpen())
        throw DbError(Database::closedDatabaseText());
    if (d->source == Impl::Source::None)
        throw DbError(QStringLiteral("%1: Missing SQL property").arg(m_name));

    const QString text = readSql();
    QVector<Row> rows;
    rows.reserve(std::max<qsizetype>(d->rows.size(), 16));
    QVector<bool> unchanged;   // per new row: same values as the previous read's row there

    if (!d->sqlite)
        d->sqlite = sqliteHandle(d->db->handle());
    if (sqlite3 *handle = d->sqlite) {
        // The bulk read goes straight to SQLite: the same rows and value
        // types as through QSqlQuery, at a fraction of the cost per value.
        if (!d->readStmt) {
            const QString sql = text;
            if (sqlite3_prepare16_v2(handle, sql.utf16(), int(sql.size() * 2), &d->readStmt, nullptr) != SQLITE_OK) {
                const DbError error = sqliteError(handle);
                sqlite3_finalize(d->readStmt);
                d->readStmt = nullptr;
                throw error;
            }
        }
        sqlite3_stmt *stmt = d->readStmt;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (d->source == Impl::Source::Query) {
            for (auto it = d->params.cbegin(); it != d->params.cend(); ++it) {
                const int index = sqlite3_bind_parameter_index(stmt, (QLatin1Char(':') + it.key()).toUtf8().constData());
                if (index > 0)
                    bindSqlite(stmt, index, it.value());
            }
        }
        const int columns = sqlite3_column_count(stmt);
        QStringList names;
        QVector<bool> booleans;
        for (int c = 0; c < columns; ++c) {
            names << QString::fromUtf8(sqlite3_column_name(stmt, c));
            booleans << isBooleanType(sqlite3_column_decltype(stmt, c));
        }
        setupFields(names, booleans);
        const int nb = d->baseCount();
        const int width = nb + int(d->calcs.size());
        // A re-read mostly returns what the previous read held at the same
        // place: such texts are shared with the previous row instead of being
        // allocated again, and unchanged rows keep their calculated fields.
        const QVector<Row> &previous = d->rows;
        unchanged.reserve(previous.size());
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const qsizetype at = rows.size();
            const Row *old = at < previous.size() && previous[at].v.size() == width ? &previous[at] : nullptr;
            bool same = old != nullptr;
            Row r;
            r.v.resize(width);
            for (int i = 0; i < nb; ++i) {
                const int c = d->baseColumns[i];
                const QVariant *before = old ? &old->v[i] : nullptr;
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL:
                    if (before && !before->isNull())
                        same = false;
                    break;
                case SQLITE_INTEGER: {
                    const qint64 x = sqlite3_column_int64(stmt, c);
                    if (d->baseIsBool[i]) {
                        r.v[i] = QVariant(x != 0);
                        if (same && !(before->typeId() == QMetaType::Bool && before->toBool() == (x != 0)))
                            same = false;
                    } else if (before && before->typeId() == QMetaType::LongLong
                               && *static_cast<const qlonglong *>(before->constData()) == x) {
                        r.v[i] = *before;
                    } else {
                        r.v[i] = QVariant(qlonglong(x));
                        same = false;
                    }
                    break;
                }
                case SQLITE_TEXT: {
                    const auto *text = static_cast<const QChar *>(sqlite3_column_text16(stmt, c));
                    const qsizetype length = sqlite3_column_bytes16(stmt, c) / 2;
                    if (before && before->typeId() == QMetaType::QString) {
                        const auto &oldText = *static_cast<const QString *>(before->constData());
                        if (oldText.size() == length && std::equal(text, text + length, oldText.constData())) {
                            r.v[i] = *before;
                            break;
                        }
                    }
                    r.v[i] = QVariant(QString(text, length));
                    same = false;
                    break;
                }
                default:
                    r.v[i] = sqliteValue(stmt, c);
                    if (same && !identical(r.v[i], *before))
                        same = false;
                    break;
                }
            }
            if (d->rowidColumn >= 0)
                r.rowid = sqlite3_column_int64(stmt, d->rowidColumn);
            if (same && old->rowid != r.rowid)
                same = false;
            if (same)
                for (int k = nb; k < width; ++k)
                    r.v[k] = old->v[k];
            unchanged.append(same);
            rows.append(std::move(r));
        }
        if (rc != SQLITE_DONE) {
            const DbError error = sqliteError(handle);
            sqlite3_reset(stmt);
            throw error;
        }
        sqlite3_reset(stmt);   // releases the read lock
    } else {
        if (!d->readQuery) {
            auto query = std::make_unique<QSqlQuery>(d->db->handle());
            query->setForwardOnly(true);
            if (!query->prepare(text))
                throw Database::translate(query->lastError());
            d->readQuery = std::move(query);
        }
        QSqlQuery &q = *d->readQuery;
        if (d->source == Impl::Source::Query)
            for (auto it = d->params.cbegin(); it != d->params.cend(); ++it)
                if (d->sql.contains(QLatin1Char(':') + it.key()))
                    q.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (!q.exec()) {
            const DbError error = Database::translate(q.lastError());
            d->readQuery.reset();
            throw error;
        }
        const QSqlRecord record = q.record();
        QStringList names;
        QVector<bool> booleans;
        for (int c = 0; c < record.count(); ++c) {
            names << record.fieldName(c);
            booleans << (record.field(c).metaType().id() == QMetaType::Bool);
        }
        setupFields(names, booleans);
        const int nb = d->baseCount();
        const int width = nb + int(d->calcs.size());
        while (q.next()) {
            Row r;
            r.v.resize(width);
            for (int i = 0; i < nb; ++i) {
                QVariant v = q.value(d->baseColumns[i]);
                if (d->baseIsBool[i] && !v.isNull())
                    v = QVariant(v.toLongLong() != 0);
                r.v[i] = std::move(v);
            }
            if (d->rowidColumn >= 0)
                r.rowid = q.value(d->rowidColumn).toLongLong();
            rows.append(std::move(r));
        }
        const QSqlError error = q.lastError();
        q.finish();
        if (error.isValid())
            throw Database::translate(error);
    }

    d->rows.swap(rows);
    if (!d->calcs.isEmpty())
        for (int raw = 0; raw < d->rows.size(); ++raw)
            if (!unchanged.value(raw))
                computeCalculations(raw);
    d->editRaw = -1;
    invalidateIndexes();
}

void Dataset::computeCalculations(int raw)
{
    const int nb = d->baseCount();
    for (int i = 0; i < d->calcs.size(); ++i) {
        QVariant value = d->calcs[i].fn(Record(this, raw));
        d->rows[raw].v[nb + i] = std::move(value);
    }
}

QVariant Dataset::rawValue(int raw, int field) const
{
    if (raw < 0 || raw >= d->rows.size() || field < 0 || field >= d->fields.size())
        return QVariant();
    const Impl::FieldRef &f = d->fields[field];
    switch (f.kind) {
    case Impl::Kind::Base:
        return d->rows[raw].v.value(f.storage);
    case Impl::Kind::Calc:
        return d->rows[raw].v.value(d->baseCount() + f.storage);
    case Impl::Kind::Lookup: {
        const Impl::LookupDef &l = d->lookups[f.storage];
        if (!l.source || !l.source->isOpen())
            return QVariant();
        const int keyField = fieldIndex(l.keyField);
        if (keyField < 0 || d->fields[keyField].kind == Impl::Kind::Lookup)
            return QVariant();
        const QVariant key = rawValue(raw, keyField);
        if (key.isNull())
            return QVariant();
        return l.source->lookup(l.sourceKey, key, l.resultField);
    }
    }
    return QVariant();
}

QVariant Dataset::valueAt(int row, int field) const
{
    if (row < 0 || row >= d->visible.size())
        return QVariant();
    return rawValue(d->visible[row], field);
}

// --- open, close, requery -----------------------------------------------------

void Dataset::open()
{
    if (isOpen())
        return;
    if (d->model)
        d->model->beginDatasetReset();
    try {
        readRows();
    } catch (...) {
        // Still closed, so close() will not run: a statement left prepared
        // here would keep the connection from closing.
        finalizeStatement();
        if (d->model)
            d->model->endDatasetReset();
        throw;
    }
    m_state = State::Browse;
    d->linkValid = false;
    resetTo(0, false);
    if (d->model)
        d->model->endDatasetReset();
    emit stateChanged(m_state);
    notifyReset();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    if (d->model)
        d->model->beginDatasetReset();
    d->rows.clear();
    d->visible.clear();
    d->editRaw = -1;
    finalizeStatement();
    invalidateIndexes();
    m_state = State::Inactive;
    m_current = -1;
    m_eof = m_bof = true;
    if (d->model)
        d->model->endDatasetReset();
    emit stateChanged(m_state);
    notifyReset();
}

void Dataset::requery()
{
    requireOpen();
    checkBrowseMode();
    if (d->model)
        d->model->beginDatasetReset();
    try {
        readRows();   // leaves the previous rows in place when it fails
    } catch (...) {
        if (d->model)
            d->model->endDatasetReset();
        throw;
    }
    d->linkValid = false;
    resetTo(0, false);
    if (d->model)
        d->model->endDatasetReset();
    notifyReset();
}

// Rebuilds the visible rows and puts the cursor on `current` (clamped);
// listeners hear of it once the model's reset is complete.
void Dataset::resetTo(int current, bool notify)
{
    if (d->model)
        d->model->beginDatasetReset();
    buildVisible();
    const int count = int(d->visible.size());
    m_current = count == 0 ? -1 : std::clamp(current, 0, count - 1);
    m_bof = true;
    m_eof = count == 0;
    if (d->model)
        d->model->endDatasetReset();
    if (notify)
        notifyReset();
}

void Dataset::buildVisible()
{
    d->visible.clear();
    d->posValid = false;
    if (m_state == State::Inactive)
        return;
    QVector<int> candidates;
    if (d->master) {
        const int mf = d->master->fieldIndex(d->masterField);
        const bool has = d->master->isOpen() && d->master->m_current >= 0 && mf >= 0;
        const QVariant key = has ? d->master->valueAt(d->master->m_current, mf) : QVariant();
        d->linkKey = key.isNull() ? QString() : keyText(key);
        d->linkValid = true;
        if (key.isNull())
            return;
        const int df = fieldIndex(d->detailField);
        if (df < 0)
            return;
        d->keyIndexes[df].scans = ScansBeforeIndex;   // links are followed often: index at once
        if (findRaw(df, key) < 0)
            return;
        candidates = d->keyIndexes[df].raws.value(d->linkKey);
        std::sort(candidates.begin(), candidates.end());
    } else {
        candidates.resize(d->rows.size());
        for (int i = 0; i < candidates.size(); ++i)
            candidates[i] = i;
    }
    d->visible.reserve(candidates.size());
    const bool filtering = m_filtered && d->filter;
    for (int raw : std::as_const(candidates)) {
        if (filtering && !d->filter(Record(this, raw)))
            continue;
        d->visible.append(raw);
    }
    sortVisible();
}

void Dataset::sortVisible()
{
    d->posValid = false;
    if (d->less) {
        std::stable_sort(d->visible.begin(), d->visible.end(),
                         [this](int a, int b) { return d->less(Record(this, a), Record(this, b)); });
        return;
    }
    if (m_sortFields.isEmpty())
        return;
    QVector<int> keys;
    for (const QString &f : std::as_const(m_sortFields)) {
        const int fi = fieldIndex(f);
        if (fi >= 0)
            keys << fi;
    }
    std::stable_sort(d->visible.begin(), d->visible.end(), [this, &keys](int a, int b) {
        for (int fi : keys) {
            const int c = compareValues(rawValue(a, fi), rawValue(b, fi));
            if (c != 0)
                return c < 0;
        }
        return false;
    });
}

// --- notifications ------------------------------------------------------------

bool Dataset::followScroll(bool &pending)
{
    if (m_state != State::Inactive && m_current >= 0 && afterScroll)
        afterScroll(*this);
    if (m_disableCount > 0) {
        pending = true;
        return false;
    }
    for (const QPointer<Dataset> &detail : std::as_const(d->details))
        if (detail)
            detail->followMaster();
    return true;
}

void Dataset::notifyReset()
{
    if (!followScroll(d->pendingReset))
        return;
    emit rowsReset();
    emit currentChanged(m_current);
}

void Dataset::notifyCurrent()
{
    if (followScroll(d->pendingCurrent))
        emit currentChanged(m_current);
}

void Dataset::notifyRowChanged(int row)
{
    if (d->model)
        d->model->rowValuesChanged(row);
    if (m_disableCount > 0) {
        d->pendingCurrent = true;
        return;
    }
    if (row == m_current)
        for (const QPointer<Dataset> &detail : std::as_const(d->details))
            if (detail)
                detail->followMaster();
    emit rowChanged(row);
}

void Dataset::followMaster()
{
    if (!isOpen() || !d->master)
        return;
    const int mf = d->master->fieldIndex(d->masterField);
    const bool has = d->master->isOpen() && d->master->m_current >= 0 && mf >= 0;
    const QVariant key = has ? d->master->valueAt(d->master->m_current, mf) : QVariant();
    const QString text = key.isNull() ? QString() : keyText(key);
    if (d->linkValid && text == d->linkKey && key.isNull() == d->linkKey.isNull())
        return;
    checkBrowseMode();
    resetTo(0);
}

void Dataset::disableControls()
{
    ++m_disableCount;
}

void Dataset::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    const bool reset = d->pendingReset;
    const bool current = d->pendingCurrent;
    d->pendingReset = d->pendingCurrent = false;
    if (!reset && !current)
        return;
    for (const QPointer<Dataset> &detail : std::as_const(d->details))
        if (detail)
            detail->followMaster();
    if (reset)
        emit rowsReset();
    emit currentChanged(m_current);
}

// --- cursor -------------------------------------------------------------------

int Dataset::recordCount() const
{
    return int(d->visible.size());
}

void Dataset::setCurrent(int row, bool force)
{
    if (row == m_current && !force)
        return;
    m_current = row;
    notifyCurrent();
}

void Dataset::checkBrowseMode()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void Dataset::first()
{
    requireOpen();
    checkBrowseMode();
    m_bof = true;
    m_eof = d->visible.isEmpty();
    setCurrent(d->visible.isEmpty() ? -1 : 0);
}

void Dataset::last()
{
    requireOpen();
    checkBrowseMode();
    m_eof = true;
    m_bof = d->visible.isEmpty();
    setCurrent(int(d->visible.size()) - 1);
}

void Dataset::next()
{
    requireOpen();
    checkBrowseMode();
    if (m_current + 1 < d->visible.size()) {
        m_bof = m_eof = false;
        setCurrent(m_current + 1);
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    requireOpen();
    checkBrowseMode();
    if (m_current > 0) {
        m_bof = m_eof = false;
        setCurrent(m_current - 1);
    } else {
        m_bof = true;
    }
}

void Dataset::moveTo(int row)
{
    requireOpen();
    if (row < 0 || row >= d->visible.size())
        return;
    checkBrowseMode();
    m_bof = m_eof = false;
    setCurrent(row);
}

QVariant Dataset::value(const QString &field) const
{
    return value(m_current, field);
}

QVariant Dataset::value(int row, const QString &field) const
{
    const int fi = d->findField(field);
    if (fi < 0) {
        if (d->fields.isEmpty())
            return QVariant();
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
    }
    return valueAt(row, fi);
}

// --- searching ----------------------------------------------------------------

void Dataset::invalidateIndexes()
{
    d->keyIndexes.clear();
    d->posValid = false;
}

void Dataset::invalidateFieldIndex(int field)
{
    d->keyIndexes.remove(field);
}

int Dataset::findRaw(int field, const QVariant &key) const
{
    if (key.isNull() || field < 0 || d->fields[field].kind == Impl::Kind::Lookup)
        return -1;
    Impl::KeyIndex &index = d->keyIndexes[field];
    if (!index.valid && ++index.scans <= ScansBeforeIndex) {
        for (int raw = 0; raw < d->rows.size(); ++raw)
            if (sameValue(rawValue(raw, field), key))
                return raw;
        return -1;
    }
    if (!index.valid) {
        index.raws.clear();
        index.raws.reserve(d->rows.size());
        for (int raw = 0; raw < d->rows.size(); ++raw) {
            const QVariant v = rawValue(raw, field);
            if (!v.isNull())
                index.raws[keyText(v)].append(raw);
        }
        index.valid = true;
    }
    const auto it = index.raws.constFind(keyText(key));
    if (it == index.raws.cend())
        return -1;
    for (int raw : it.value())
        if (sameValue(rawValue(raw, field), key))
            return raw;
    return -1;
}

int Dataset::visiblePos(int raw) const
{
    if (!d->posValid) {
        d->posOfRaw.fill(-1, d->rows.size());
        for (int i = 0; i < d->visible.size(); ++i)
            d->posOfRaw[d->visible[i]] = i;
        d->posValid = true;
    }
    return raw >= 0 && raw < d->posOfRaw.size() ? d->posOfRaw[raw] : -1;
}

int Dataset::findVisible(int field, const QVariant &key) const
{
    if (key.isNull() || field < 0 || d->fields[field].kind == Impl::Kind::Lookup)
        return -1;
    const Impl::KeyIndex &index = d->keyIndexes[field];
    if (!index.valid && index.scans < ScansBeforeIndex) {
        ++d->keyIndexes[field].scans;
        for (int i = 0; i < d->visible.size(); ++i)
            if (sameValue(rawValue(d->visible[i], field), key))
                return i;
        return -1;
    }
    if (findRaw(field, key) < 0)
        return -1;
    int best = -1;
    for (int raw : d->keyIndexes[field].raws.value(keyText(key))) {
        if (!sameValue(rawValue(raw, field), key))
            continue;
        const int pos = visiblePos(raw);
        if (pos >= 0 && (best < 0 || pos < best))
            best = pos;
    }
    return best;
}

bool Dataset::locate(const QString &field, const QVariant &value, Qt::CaseSensitivity cs)
{
    requireOpen();
    const int fi = d->findField(field);
    if (fi < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
    checkBrowseMode();
    int found = -1;
    if (cs == Qt::CaseSensitive && d->fields[fi].kind != Impl::Kind::Lookup && !value.isNull()) {
        found = findVisible(fi, value);
    } else {
        for (int i = 0; i < d->visible.size(); ++i) {
            if (sameValue(valueAt(i, fi), value, cs)) {
                found = i;
                break;
            }
        }
    }
    if (found < 0)
        return false;
    m_bof = m_eof = false;
    setCurrent(found);
    return true;
}

QVariant Dataset::lookup(const QString &keyField, const QVariant &key, const QString &resultField) const
{
    if (!isOpen())
        return QVariant();
    const int kf = d->findField(keyField);
    const int rf = d->findField(resultField);
    if (kf < 0 || rf < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, kf < 0 ? keyField : resultField));
    const int row = d->fields[kf].kind == Impl::Kind::Lookup ? -1 : findVisible(kf, key);
    return row < 0 ? QVariant() : valueAt(row, rf);
}

// --- filter and sort ----------------------------------------------------------

void Dataset::setFilter(RowFilter filter)
{
    d->filter = std::move(filter);
    if (m_filtered && isOpen()) {
        checkBrowseMode();
        resetTo(0);
    }
}

void Dataset::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (isOpen())
        checkBrowseMode();
    m_filtered = filtered;
    if (isOpen())
        resetTo(0);
}

void Dataset::setSortFields(const QStringList &fields)
{
    if (!d->fields.isEmpty())
        for (const QString &f : fields)
            if (d->findField(f) < 0)
                throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, f));
    if (isOpen())
        checkBrowseMode();
    m_sortFields = fields;
    d->less = nullptr;
    if (isOpen())
        resetTo(0);
}

void Dataset::setSort(RowLess less)
{
    if (isOpen())
        checkBrowseMode();
    d->less = std::move(less);
    m_sortFields.clear();
    if (isOpen())
        resetTo(0);
}

// --- editing ------------------------------------------------------------------

void Dataset::edit()
{
    requireOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    requireWritable();
    if (d->visible.isEmpty()) {
        insert();
        return;
    }
    d->editRaw = d->visible[m_current];
    d->original = d->rows[d->editRaw];
    d->modified.fill(false, d->baseCount());
    m_state = State::Edit;
    emit stateChanged(m_state);
}

void Dataset::setValue(const QString &field, const QVariant &value)
{
    requireOpen();
    const int fi = d->findField(field);
    if (fi < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
    if (!isFieldWritable(field))
        throw DbError(QStringLiteral("Field '%1' cannot be modified").arg(d->fields[fi].name));
    if (m_state == State::Browse)
        edit();
    const int storage = d->fields[fi].storage;
    QVariant v = value;
    if (d->baseIsBool.value(storage) && !v.isNull())
        v = QVariant(v.toBool());
    Row &row = d->rows[d->editRaw];
    row.v[storage] = v;
    d->modified[storage] = true;
    invalidateFieldIndex(fi);
    computeCalculations(d->editRaw);
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].kind == Impl::Kind::Calc)
            invalidateFieldIndex(i);
    notifyRowChanged(m_current);
}

void Dataset::insert()
{
    requireOpen();
    requireWritable();
    checkBrowseMode();
    const int pos = d->visible.isEmpty() ? 0 : std::max(0, m_current);
    d->returnRaw = m_current >= 0 ? d->visible.value(m_current, -1) : -1;
    Row row;
    row.v.resize(d->baseCount() + d->calcs.size());
    d->modified.fill(false, d->baseCount());
    if (d->master) {
        const int df = fieldIndex(d->detailField);
        const int mf = d->master->fieldIndex(d->masterField);
        if (df >= 0 && mf >= 0 && d->master->m_current >= 0 && d->fields[df].kind == Impl::Kind::Base) {
            row.v[d->fields[df].storage] = d->master->valueAt(d->master->m_current, mf);
            d->modified[d->fields[df].storage] = true;
        }
    }
    const int raw = int(d->rows.size());
    d->rows.append(row);
    if (d->model)
        d->model->beginRowInsert(pos);
    d->visible.insert(pos, raw);
    d->posValid = false;
    invalidateIndexes();
    if (d->model)
        d->model->endRowInsert();
    d->editRaw = raw;
    d->original = row;
    computeCalculations(raw);
    m_state = State::Insert;
    m_bof = m_eof = false;
    m_current = pos;
    emit stateChanged(m_state);
    if (m_disableCount == 0)
        emit rowInserted(pos);
    else
        d->pendingReset = true;
    notifyCurrent();
}

void Dataset::append()
{
    requireOpen();
    requireWritable();
    checkBrowseMode();
    // Position at the end, then insert there.
    const int count = int(d->visible.size());
    if (count > 0)
        m_current = count;   // insert() puts the row at m_current
    const int saved = count > 0 ? d->visible[count - 1] : -1;
    insert();
    if (count > 0)
        d->returnRaw = saved;
}

void Dataset::eraseRaw(int raw)
{
    d->rows.removeAt(raw);
    for (int &v : d->visible)
        if (v > raw)
            --v;
    if (d->returnRaw > raw)
        --d->returnRaw;
    else if (d->returnRaw == raw)
        d->returnRaw = -1;
    invalidateIndexes();
}

void Dataset::cancel()
{
    if (m_state == State::Edit) {
        d->rows[d->editRaw] = d->original;
        d->editRaw = -1;
        invalidateIndexes();
        m_state = State::Browse;
        emit stateChanged(m_state);
        notifyRowChanged(m_current);
        return;
    }
    if (m_state != State::Insert)
        return;
    const int raw = d->editRaw;
    const int pos = int(d->visible.indexOf(raw));
    if (d->model && pos >= 0)
        d->model->beginRowRemove(pos);
    if (pos >= 0)
        d->visible.removeAt(pos);
    eraseRaw(raw);
    if (d->model && pos >= 0)
        d->model->endRowRemove();
    d->editRaw = -1;
    m_state = State::Browse;
    emit stateChanged(m_state);
    if (pos >= 0) {
        if (m_disableCount == 0)
            emit rowRemoved(pos);
        else
            d->pendingReset = true;
    }
    int back = d->returnRaw >= 0 ? visiblePos(d->returnRaw) : -1;
    if (back < 0)
        back = d->visible.isEmpty() ? -1 : std::clamp(pos, 0, int(d->visible.size()) - 1);
    m_eof = d->visible.isEmpty();
    m_bof = d->visible.isEmpty();
    setCurrent(back, true);
}

bool Dataset::isModified() const
{
    if (m_state == State::Insert)
        return true;
    if (m_state != State::Edit)
        return false;
    return std::any_of(d->modified.cbegin(), d->modified.cend(), [](bool m) { return m; });
}

// Replaces a row's base values with those of the query's current record.
void Dataset::applyRowRecord(int raw, const QSqlQuery &query)
{
    const QSqlRecord rec = query.record();
    Row &row = d->rows[raw];
    for (int i = 0; i < d->baseCount(); ++i) {
        const int col = rec.indexOf(d->baseNames[i]);
        if (col < 0)
            continue;
        QVariant v = query.value(col);
        if (d->baseIsBool[i] && !v.isNull())
            v = QVariant(v.toLongLong() != 0);
        row.v[i] = std::move(v);
    }
    const int rid = rec.indexOf(RowidColumn);
    if (rid >= 0)
        row.rowid = query.value(rid).toLongLong();
    computeCalculations(raw);
}

void Dataset::post()
{
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const int nb = d->baseCount();
    Row &row = d->rows[d->editRaw];

    for (auto it = d->required.cbegin(); it != d->required.cend(); ++it) {
        if (!it.value())
            continue;
        const int fi = d->findField(it.key());
        if (fi < 0 || d->fields[fi].kind != Impl::Kind::Base)
            continue;
        const QVariant v = row.v[d->fields[fi].storage];
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            throw DbError(QStringLiteral("Field '%1' must have a value").arg(d->fields[fi].name));
    }

    QStringList names;
    QVariantList values;
    for (int i = 0; i < nb; ++i) {
        if (!d->modified.value(i))
            continue;
        if (m_state == State::Edit && identical(row.v[i], d->original.v[i]))
            continue;
        if (m_state == State::Insert && row.v[i].isNull())
            continue;
        names << d->baseNames[i];
        values << row.v[i];
    }

    const bool inserting = m_state == State::Insert;
    // The row's identity in the table: rowid, or the key fields' stored values.
    auto whereClause = [&](QVariantList &params) {
        if (d->source == Impl::Source::Table && !d->isView) {
            params << d->original.rowid;
            return QStringLiteral("rowid = ?");
        }
        QStringList terms;
        for (const QString &k : std::as_const(d->keyFields)) {
            const int bi = int(d->baseNames.indexOf(k));
            const QVariant v = bi >= 0 ? d->original.v[bi] : QVariant();
            if (v.isNull()) {
                terms << quoted(k) + QStringLiteral(" IS NULL");
            } else {
                terms << quoted(k) + QStringLiteral(" = ?");
                params << v;
            }
        }
        return terms.join(QStringLiteral(" AND "));
    };

    try {
        if (!inserting && names.isEmpty()) {
            // Nothing changed: nothing to store.
        } else if (inserting) {
            QString sql;
            if (names.isEmpty()) {
                sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(d->updateTable));
            } else {
                QStringList cols, marks;
                for (const QString &n : std::as_const(names)) {
                    cols << quoted(n);
                    marks << QStringLiteral("?");
                }
                sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoted(d->updateTable), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            }
            QSqlQuery q(d->db->handle());
            if (!q.prepare(sql))
                throw Database::translate(q.lastError());
            d->db->exec(q, values);
            const qint64 rowid = q.lastInsertId().toLongLong();
            q.finish();
            // Read the stored row back: generated keys and column defaults.
            QSqlQuery back(d->db->handle());
            back.setForwardOnly(true);
            bool reread = false;
            if (d->source == Impl::Source::Table && !d->isView) {
                back.prepare(QStringLiteral("SELECT rowid AS %1, * FROM %2 WHERE rowid = ?")
                                 .arg(RowidColumn, quoted(d->table)));
                back.addBindValue(rowid);
                reread = true;
            } else if (!d->keyFields.isEmpty()) {
                QStringList terms;
                QVariantList keys;
                for (const QString &k : std::as_const(d->keyFields)) {
                    const int bi = int(d->baseNames.indexOf(k));
                    const QVariant v = bi >= 0 ? row.v[bi] : QVariant();
                    terms << QStringLiteral("__q.%1 %2").arg(quoted(k), v.isNull() ? QStringLiteral("IS NULL") : QStringLiteral("= :__k%1").arg(keys.size()));
                    if (!v.isNull())
                        keys << v;
                }
                back.prepare(QStringLiteral("SELECT * FROM (%1) AS __q WHERE %2").arg(d->sql, terms.join(QStringLiteral(" AND "))));
                for (auto it = d->params.cbegin(); it != d->params.cend(); ++it)
                    if (d->sql.contains(QLatin1Char(':') + it.key()))
                        back.bindValue(QLatin1Char(':') + it.key(), it.value());
                for (int i = 0; i < keys.size(); ++i)
                    back.bindValue(QStringLiteral(":__k%1").arg(i), keys[i]);
                reread = true;
            }
            if (reread && back.exec() && back.next())
                applyRowRecord(d->editRaw, back);
            else if (rowid > 0)
                d->rows[d->editRaw].rowid = rowid;
        } else {
            QStringList sets;
            for (const QString &n : std::as_const(names))
                sets << quoted(n) + QStringLiteral(" = ?");
            QVariantList params = values;
            const QString where = whereClause(params);
            const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                    .arg(quoted(d->updateTable), sets.join(QStringLiteral(", ")), where);
            QSqlQuery q(d->db->handle());
            if (!q.prepare(sql))
                throw Database::translate(q.lastError());
            d->db->exec(q, params);
        }
    } catch (const DbError &error) {
        if (onPostError && onPostError(*this, error) == ErrorAction::Abort)
            return;
        throw;
    }

    d->editRaw = -1;
    invalidateIndexes();
    m_state = State::Browse;
    emit stateChanged(m_state);
    notifyRowChanged(m_current);
    if (afterPost)
        afterPost(*this);
}

void Dataset::remove()
{
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    requireWritable();
    if (m_state == State::Edit)
        cancel();
    if (d->visible.isEmpty())
        throw DbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (beforeDelete)
        beforeDelete(*this);
    if (m_current < 0 || m_current >= d->visible.size())
        return;
    const int pos = m_current;
    const int raw = d->visible[pos];
    d->original = d->rows[raw];
    try {
        QVariantList params;
        QString where;
        if (d->source == Impl::Source::Table && !d->isView) {
            where = QStringLiteral("rowid = ?");
            params << d->original.rowid;
        } else {
            QStringList terms;
            for (const QString &k : std::as_const(d->keyFields)) {
                const int bi = int(d->baseNames.indexOf(k));
                const QVariant v = bi >= 0 ? d->original.v[bi] : QVariant();
                if (v.isNull()) {
                    terms << quoted(k) + QStringLiteral(" IS NULL");
                } else {
                    terms << quoted(k) + QStringLiteral(" = ?");
                    params << v;
                }
            }
            where = terms.join(QStringLiteral(" AND "));
        }
        QSqlQuery q(d->db->handle());
        if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(d->updateTable), where)))
            throw Database::translate(q.lastError());
        d->db->exec(q, params);
    } catch (const DbError &error) {
        if (onPostError && onPostError(*this, error) == ErrorAction::Abort)
            return;
        throw;
    }
    if (d->model)
        d->model->beginRowRemove(pos);
    d->visible.removeAt(pos);
    eraseRaw(raw);
    if (d->model)
        d->model->endRowRemove();
    if (m_disableCount == 0)
        emit rowRemoved(pos);
    else
        d->pendingReset = true;
    const int count = int(d->visible.size());
    m_eof = count == 0 || pos >= count;
    m_bof = count == 0;
    setCurrent(count == 0 ? -1 : std::min(pos, count - 1), true);
}

// --- actions and single rows --------------------------------------------------

int Dataset::execute()
{
    if (!d->db || !d->db->isOpen())
        throw DbError(Database::closedDatabaseText());
    QSqlQuery q(d->db->handle());
    if (!q.prepare(d->sql))
        throw Database::translate(q.lastError());
    for (auto it = d->params.cbegin(); it != d->params.cend(); ++it)
        if (d->sql.contains(QLatin1Char(':') + it.key()))
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
    d->db->exec(q);
    return q.numRowsAffected();
}

bool Dataset::refreshRow(const QString &keyField, const QVariant &key)
{
    requireOpen();
    const int kf = d->findField(keyField);
    if (kf < 0 || d->fields[kf].kind != Impl::Kind::Base)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, keyField));
    const QString column = d->fields[kf].name;
    const QString text = d->source == Impl::Source::Table
        ? QStringLiteral("SELECT %1* FROM %2 WHERE %3 = :__key")
              .arg(d->isView ? QString() : QStringLiteral("rowid AS %1, ").arg(RowidColumn), quoted(d->table),
                   quoted(column))
        : QStringLiteral("SELECT * FROM (%1) AS __q WHERE __q.%2 = :__key").arg(d->sql, quoted(column));

    // The row as the database holds it now, in the layout of the bulk read.
    Row fresh;
    fresh.v.resize(d->baseCount() + d->calcs.size());
    bool stored = false;
    if (!d->sqlite)
        d->sqlite = sqliteHandle(d->db->handle());
    if (sqlite3 *handle = d->sqlite) {
        if (!d->refreshStmt || d->refreshKey != column) {
            if (d->refreshStmt)
                sqlite3_finalize(d->refreshStmt);
            d->refreshStmt = nullptr;
            if (sqlite3_prepare16_v2(handle, text.utf16(), int(text.size() * 2), &d->refreshStmt, nullptr) != SQLITE_OK) {
                const DbError error = sqliteError(handle);
                sqlite3_finalize(d->refreshStmt);
                d->refreshStmt = nullptr;
                throw error;
            }
            d->refreshKey = column;
        }
        sqlite3_stmt *stmt = d->refreshStmt;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (d->source == Impl::Source::Query) {
            for (auto it = d->params.cbegin(); it != d->params.cend(); ++it) {
                const int index = sqlite3_bind_parameter_index(stmt, (QLatin1Char(':') + it.key()).toUtf8().constData());
                if (index > 0)
                    bindSqlite(stmt, index, it.value());
            }
        }
        bindSqlite(stmt, sqlite3_bind_parameter_index(stmt, ":__key"), key);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            stored = true;
            for (int i = 0; i < d->baseCount(); ++i) {
                const int c = d->baseColumns[i];
                if (d->baseIsBool[i] && sqlite3_column_type(stmt, c) != SQLITE_NULL)
                    fresh.v[i] = QVariant(sqlite3_column_int64(stmt, c) != 0);
                else
                    fresh.v[i] = sqliteValue(stmt, c);
            }
            if (d->rowidColumn >= 0)
                fresh.rowid = sqlite3_column_int64(stmt, d->rowidColumn);
        } else if (rc != SQLITE_DONE) {
            const DbError error = sqliteError(handle);
            sqlite3_reset(stmt);
            throw error;
        }
        sqlite3_reset(stmt);
    } else {
        if (!d->refreshQuery || d->refreshKey != column) {
            auto q = std::make_unique<QSqlQuery>(d->db->handle());
            q->setForwardOnly(true);
            if (!q->prepare(text))
                throw Database::translate(q->lastError());
            d->refreshQuery = std::move(q);
            d->refreshKey = column;
        }
        QSqlQuery &q = *d->refreshQuery;
        if (d->source == Impl::Source::Query)
            for (auto it = d->params.cbegin(); it != d->params.cend(); ++it)
                if (d->sql.contains(QLatin1Char(':') + it.key()))
                    q.bindValue(QLatin1Char(':') + it.key(), it.value());
        q.bindValue(QStringLiteral(":__key"), key);
        if (!q.exec())
            throw Database::translate(q.lastError());
        if (q.next()) {
            stored = true;
            for (int i = 0; i < d->baseCount(); ++i) {
                QVariant v = q.value(d->baseColumns[i]);
                if (d->baseIsBool[i] && !v.isNull())
                    v = QVariant(v.toLongLong() != 0);
                fresh.v[i] = std::move(v);
            }
            if (d->rowidColumn >= 0)
                fresh.rowid = q.value(d->rowidColumn).toLongLong();
        }
        q.finish();
    }

    const int raw = findRaw(kf, key);
    if (raw >= 0 && raw == d->editRaw)
        return stored;   // the row being edited keeps the operator's values
    const int nb = d->baseCount();
    auto take = [&](int target) {
        Row &row = d->rows[target];
        for (int i = 0; i < nb; ++i)
            row.v[i] = fresh.v[i];
        row.rowid = fresh.rowid;
        computeCalculations(target);
    };
    if (stored && raw >= 0) {
        const Row before = d->rows[raw];
        take(raw);
        // Only the indexes over values that changed are stale.
        for (int f = 0; f < d->fields.size(); ++f) {
            const Impl::FieldRef &ref = d->fields[f];
            if (ref.kind == Impl::Kind::Lookup)
                continue;
            const int at = ref.kind == Impl::Kind::Base ? ref.storage : nb + ref.storage;
            if (!identical(before.v.value(at), d->rows[raw].v.value(at)))
                invalidateFieldIndex(f);
        }
        const int pos = visiblePos(raw);
        if (pos >= 0)
            notifyRowChanged(pos);
        return true;
    }
    if (stored) {
        d->rows.append(fresh);
        const int added = int(d->rows.size()) - 1;
        take(added);
        invalidateIndexes();
        bool show = true;
        if (d->master) {
            const int df = fieldIndex(d->detailField);
            show = d->linkValid && df >= 0 && !d->linkKey.isNull()
                && keyText(rawValue(added, df)) == d->linkKey;
        }
        if (show && m_filtered && d->filter)
            show = d->filter(Record(this, added));
        if (show) {
            const int pos = int(d->visible.size());
            if (d->model)
                d->model->beginRowInsert(pos);
            d->visible.append(added);
            d->posValid = false;
            if (d->model)
                d->model->endRowInsert();
            if (m_disableCount == 0)
                emit rowInserted(pos);
            else
                d->pendingReset = true;
            if (m_current < 0) {
                m_bof = m_eof = false;
                setCurrent(0);
            }
        }
        return true;
    }
    if (raw >= 0) {
        const int pos = visiblePos(raw);
        if (pos >= 0) {
            if (d->model)
                d->model->beginRowRemove(pos);
            d->visible.removeAt(pos);
            d->posValid = false;
        }
        eraseRaw(raw);
        if (pos >= 0) {
            if (d->model)
                d->model->endRowRemove();
            if (m_disableCount == 0)
                emit rowRemoved(pos);
            else
                d->pendingReset = true;
            const int count = int(d->visible.size());
            if (pos < m_current) {
                --m_current;
            } else if (pos == m_current) {
                m_eof = count == 0;
                setCurrent(count == 0 ? -1 : std::min(pos, count - 1), true);
            }
        }
    }
    return false;
}
