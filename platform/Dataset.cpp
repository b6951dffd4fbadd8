#include "Dataset.h"

#include "Database.h"
#include "DatasetKeyIndex.h"
#include "DatasetModel.h"
#include "DatasetReader.h"
#include "DatasetSource.h"
#include "DatasetValues.h"
#include "DatasetWriter.h"

#include <QPointer>

#include <algorithm>

namespace {

QString closedDatasetText()
{
    return QStringLiteral("Cannot perform this operation on a closed dataset");
}

QString stripStatementEnd(QString sql)
{
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.left(sql.size() - 1).trimmed();
    return sql;
}

} // namespace

struct Dataset::Impl {
    enum class Kind { Base, Calc, Lookup };
    struct CalcDef {
        QString name;
        Calculation fn;
        QStringList reads;
    }; // reads empty: any field
    struct LookupDef {
        QString name;
        QPointer<Dataset> source;
        QString keyField, sourceKey, resultField;
    };
    struct FieldRef {
        QString name;
        Kind kind;
        int storage;
    };

    explicit Impl(Database *database)
        : db(database)
    {
    }

    QPointer<Database> db;
    DatasetSource source;
    DatasetReader reader{source};
    DatasetWriter writer{source};

    QVector<CalcDef> calcs;
    QVector<LookupDef> lookups;
    QStringList declaredOrder;

    DatasetColumns columns; // of the last read
    QVector<FieldRef> fields; // in fieldNames() order
    QHash<QString, int> fieldByName; // lower-case name -> position in fields
    QHash<QString, int> fieldExact; // as declared

    QVector<DatasetRow> rows; // read order
    QVector<int> visible; // raw indexes in view order
    DatasetKeyIndex keys{rows};

    int editRaw = -1;
    DatasetRow original;
    QVector<bool> modified;
    int returnRaw = -1; // the record current before an insert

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
    // Where the connection stood when the rows last matched the database:
    // set by a full read, moved on by the stores the rows took; invalid
    // (changes < 0) when what was read may differ.
    DatasetReader::Mark matched;
    bool pendingCurrent = false;

    int baseCount() const { return columns.count(); }
    int findField(const QString &name) const
    {
        const auto it = fieldExact.constFind(name);
        if (it != fieldExact.cend())
            return it.value();
        return fieldByName.value(name.toLower(), -1);
    }
    // Where a field's values sit in DatasetRow::v; -1 for a lookup field,
    // which is not held (nor searched through the key index).
    int column(int field) const
    {
        if (field < 0)
            return -1;
        const FieldRef &f = fields[field];
        switch (f.kind) {
        case Kind::Base:
            return f.storage;
        case Kind::Calc:
            return baseCount() + f.storage;
        case Kind::Lookup:
            break;
        }
        return -1;
    }
};

// --- Record -------------------------------------------------------------------

QVariant Dataset::Record::value(const QString &field) const
{
    return m_dataset->rawValue(m_raw, m_dataset->existingField(field));
}

// --- construction -------------------------------------------------------------

Dataset::Dataset(Database *database, const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_database(database)
    , d(std::make_unique<Impl>(database))
{
    if (database)
        connect(database, &Database::aboutToClose, this, &Dataset::close);
}

Dataset::~Dataset()
{
    if (d->master)
        d->master->d->details.removeAll(QPointer<Dataset>(this));
}

void Dataset::setTable(const QString &table, const QString &orderBy)
{
    d->source.kind = DatasetSource::Kind::Table;
    d->source.table = table;
    d->source.orderBy = orderBy;
    d->source.updateTable = table;
    d->reader.reset();
    d->matched = {};
}

void Dataset::setQuery(const QString &selectSql)
{
    d->source.kind = DatasetSource::Kind::Query;
    d->source.sql = stripStatementEnd(selectSql);
    d->reader.reset();
    d->matched = {};
}

void Dataset::setParameter(const QString &name, const QVariant &value)
{
    QString key = name;
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    d->source.params.insert(key, value);
    d->matched = {};
}

QVariant Dataset::parameter(const QString &name) const
{
    QString key = name;
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    return d->source.params.value(key);
}

void Dataset::setUpdateTable(const QString &table, const QStringList &keyFields, const QStringList &writableFields)
{
    d->source.updateTable = table;
    d->source.keyFields = keyFields;
    d->source.writableFields = writableFields;
}
void Dataset::addCalculatedField(const QString &field, Calculation calculation)
{
    d->calcs.append({field, std::move(calculation), {}});
}

void Dataset::addCalculatedField(const QString &field, Calculation calculation, const QStringList &reads)
{
    d->calcs.append({field, std::move(calculation), reads});
}

void Dataset::addLookupField(const QString &field, Dataset *source, const QString &keyField, const QString &sourceKey,
                             const QString &resultField)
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

void Dataset::setFieldTag(const QString &field, int tag)
{
    d->tags.insert(field.toLower(), tag);
}
int Dataset::fieldTag(const QString &field) const
{
    return d->tags.value(field.toLower(), 0);
}
void Dataset::setFieldEditMask(const QString &field, const QString &mask)
{
    d->masks.insert(field.toLower(), mask);
}
QString Dataset::fieldEditMask(const QString &field) const
{
    return d->masks.value(field.toLower());
}
void Dataset::setFieldRequired(const QString &field, bool required)
{
    d->required.insert(field.toLower(), required);
}
bool Dataset::fieldRequired(const QString &field) const
{
    return d->required.value(field.toLower(), false);
}

bool Dataset::isReadOnly() const
{
    if (d->source.kind == DatasetSource::Kind::Table)
        return d->source.isView;
    return d->source.updateTable.isEmpty();
}

bool Dataset::isFieldWritable(const QString &field) const
{
    if (isReadOnly())
        return false;
    const int fi = d->findField(field);
    if (fi < 0 || d->fields.at(fi).kind != Impl::Kind::Base)
        return false;
    if (d->source.kind == DatasetSource::Kind::Table)
        return true;
    for (const QString &w : std::as_const(d->source.writableFields))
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

DbError Dataset::fieldNotFound(const QString &field) const
{
    return DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
}

int Dataset::existingField(const QString &field) const
{
    const int fi = d->findField(field);
    if (fi < 0)
        throw fieldNotFound(field);
    return fi;
}

int Dataset::storedField(const QString &field) const
{
    const int fi = existingField(field);
    if (d->fields[fi].kind != Impl::Kind::Base)
        throw fieldNotFound(field);
    return fi;
}

void Dataset::setupFields(const DatasetColumns &columns)
{
    const bool sameFields = columns.names == d->columns.names && columns.booleans == d->columns.booleans
                            && !d->fields.isEmpty();
    d->columns = columns;
    if (sameFields)
        return;
    const QStringList &names = columns.names;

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
    d->keys.clear();
}

void Dataset::readRows()
{
    if (!d->db || !d->db->isOpen())
        throw DbError(Database::closedDatabaseText());
    if (d->source.kind == DatasetSource::Kind::None)
        throw DbError(QStringLiteral("%1: Missing SQL property").arg(m_name));

    setupFields(d->reader.prepare(*d->db));
    QVector<DatasetRow> rows;
    rows.reserve(std::max<qsizetype>(d->rows.size(), 16));
    QVector<bool> unchanged; // per new row: same values as the previous read's row there
    // Unchanged rows keep their calculated fields.
    d->reader.readAll(d->columns, d->baseCount() + int(d->calcs.size()), d->rows, rows, unchanged);

    d->rows.swap(rows);
    if (!d->calcs.isEmpty())
        for (int raw = 0; raw < d->rows.size(); ++raw)
            if (!unchanged.value(raw))
                computeCalculations(raw);
    d->editRaw = -1;
    d->keys.clear();
    try {
        d->matched = d->reader.mark(*d->db);
    } catch (const DbError &) {
        d->matched = {}; // the next store of a whole column reads again
    }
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
    if (f.kind != Impl::Kind::Lookup)
        return d->rows[raw].v.value(d->column(field));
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
        d->reader.reset();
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
    d->reader.reset();
    d->matched = {};
    d->keys.clear();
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
        readRows(); // leaves the previous rows in place when it fails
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
    d->keys.forgetPositions();
    if (m_state == State::Inactive)
        return;
    QVector<int> candidates;
    if (d->master) {
        const int mf = d->master->fieldIndex(d->masterField);
        const bool has = d->master->isOpen() && d->master->m_current >= 0 && mf >= 0;
        const QVariant key = has ? d->master->valueAt(d->master->m_current, mf) : QVariant();
        d->linkKey = key.isNull() ? QString() : DatasetValues::keyText(key);
        d->linkValid = true;
        if (key.isNull())
            return;
        candidates = d->keys.rowsWith(d->column(fieldIndex(d->detailField)), key);
        if (candidates.isEmpty())
            return;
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
    d->keys.forgetPositions();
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
            const int c = DatasetValues::compare(rawValue(a, fi), rawValue(b, fi));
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
    followRowChange(row);
}

void Dataset::followRowChange(int row)
{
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
    const QString text = key.isNull() ? QString() : DatasetValues::keyText(key);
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
    if (d->fields.isEmpty() && d->findField(field) < 0)
        return QVariant();
    return valueAt(row, existingField(field));
}

// --- searching ----------------------------------------------------------------

int Dataset::findRaw(int field, const QVariant &key) const
{
    return d->keys.findRow(d->column(field), key);
}

int Dataset::visiblePos(int raw) const
{
    return d->keys.position(raw, d->visible);
}

bool Dataset::locate(const QString &field, const QVariant &value, Qt::CaseSensitivity cs)
{
    requireOpen();
    const int fi = existingField(field);
    checkBrowseMode();
    int found = -1;
    if (cs == Qt::CaseSensitive && d->fields[fi].kind != Impl::Kind::Lookup && !value.isNull()) {
        found = d->keys.findVisible(d->column(fi), value, d->visible);
    } else {
        for (int i = 0; i < d->visible.size(); ++i) {
            if (DatasetValues::same(valueAt(i, fi), value, cs)) {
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
    const int kf = existingField(keyField);
    const int rf = existingField(resultField);
    const int row = d->keys.findVisible(d->column(kf), key, d->visible);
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
            existingField(f);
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
    const int fi = existingField(field);
    if (!isFieldWritable(field))
        throw DbError(QStringLiteral("Field '%1' cannot be modified").arg(d->fields[fi].name));
    if (m_state == State::Browse)
        edit();
    const int storage = d->fields[fi].storage;
    DatasetRow &row = d->rows[d->editRaw];
    row.v[storage] = d->columns.booleans.value(storage) ? DatasetValues::boolean(value) : value;
    d->modified[storage] = true;
    d->keys.forget(d->column(fi));
    computeCalculations(d->editRaw);
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].kind == Impl::Kind::Calc)
            d->keys.forget(d->column(i));
    notifyRowChanged(m_current);
}

void Dataset::insert()
{
    requireOpen();
    requireWritable();
    checkBrowseMode();
    const int pos = d->visible.isEmpty() ? 0 : std::max(0, m_current);
    d->returnRaw = m_current >= 0 ? d->visible.value(m_current, -1) : -1;
    DatasetRow row;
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
    d->keys.clear();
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
        m_current = count; // insert() puts the row at m_current
    const int saved = count > 0 ? d->visible[count - 1] : -1;
    insert();
    if (count > 0)
        d->returnRaw = saved;
}

void Dataset::dropRow(int raw, int pos)
{
    if (pos >= 0) {
        if (d->model)
            d->model->beginRowRemove(pos);
        d->visible.removeAt(pos);
    }
    eraseRaw(raw);
    if (pos >= 0 && d->model)
        d->model->endRowRemove();
}

void Dataset::announceRemoved(int pos)
{
    if (m_disableCount == 0)
        emit rowRemoved(pos);
    else
        d->pendingReset = true;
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
    d->keys.clear();
}

void Dataset::cancel()
{
    if (m_state == State::Edit) {
        d->rows[d->editRaw] = d->original;
        d->editRaw = -1;
        d->keys.clear();
        m_state = State::Browse;
        emit stateChanged(m_state);
        notifyRowChanged(m_current);
        return;
    }
    if (m_state != State::Insert)
        return;
    const int raw = d->editRaw;
    const int pos = int(d->visible.indexOf(raw));
    dropRow(raw, pos);
    d->editRaw = -1;
    m_state = State::Browse;
    emit stateChanged(m_state);
    if (pos >= 0)
        announceRemoved(pos);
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

void Dataset::post()
{
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const int nb = d->baseCount();
    const DatasetRow &row = d->rows[d->editRaw];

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
        if (m_state == State::Edit && DatasetValues::identical(row.v[i], d->original.v[i]))
            continue;
        if (m_state == State::Insert && row.v[i].isNull())
            continue;
        names << d->columns.names[i];
        values << row.v[i];
    }

    try {
        if (m_state == State::Insert)
            storeNewRow(names, values);
        else if (!names.isEmpty())
            d->writer.update(*d->db, names, values, d->source.identity(d->original, d->columns));
    } catch (const DbError &error) {
        if (onPostError && onPostError(*this, error) == ErrorAction::Abort)
            return;
        throw;
    }

    d->editRaw = -1;
    d->keys.clear();
    m_state = State::Browse;
    emit stateChanged(m_state);
    notifyRowChanged(m_current);
    if (afterPost)
        afterPost(*this);
}

void Dataset::storeNewRow(const QStringList &names, const QVariantList &values)
{
    const qint64 rowid = d->writer.insert(*d->db, names, values);
    // Read the stored row back: generated keys and column defaults. The row
    // is stored either way, so a failed read-back only costs those.
    DatasetRow stored = d->rows[d->editRaw];
    if (d->source.findsRowsByRowid())
        stored.rowid = rowid;
    bool reread = false;
    try {
        reread = d->reader.readStored(*d->db, d->columns, stored);
    } catch (const DbError &) {
        reread = false;
    }
    if (reread) {
        d->rows[d->editRaw] = stored;
        computeCalculations(d->editRaw);
    } else if (rowid > 0) {
        d->rows[d->editRaw].rowid = rowid;
    }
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
        d->writer.remove(*d->db, d->source.identity(d->original, d->columns));
    } catch (const DbError &error) {
        if (onPostError && onPostError(*this, error) == ErrorAction::Abort)
            return;
        throw;
    }
    dropRow(raw, pos);
    announceRemoved(pos);
    const int count = int(d->visible.size());
    m_eof = count == 0 || pos >= count;
    m_bof = count == 0;
    setCurrent(count == 0 ? -1 : std::min(pos, count - 1), true);
}

// --- actions and single rows --------------------------------------------------

int Dataset::execute()
{
    if (!d->db)
        throw DbError(Database::closedDatabaseText());
    return d->writer.execute(*d->db);
}

bool Dataset::takeStoredValue(const QString &keyField, const QVariant &key, const QString &field, const QVariant &value)
{
    requireOpen();
    const int kf = existingField(keyField);
    const int vf = storedField(field);
    const int raw = findRaw(kf, key);
    if (raw < 0 || raw == d->editRaw)
        return false;
    // The store changed this one row, and the rows now hold it too.
    if (d->matched.changes >= 0)
        ++d->matched.changes;
    QVector<bool> stale;
    if (!storeTaken(raw, vf, value, calculationsReading(vf), stale))
        return true;
    for (int at = 0; at < stale.size(); ++at)
        if (stale.at(at))
            d->keys.forget(at);
    const int pos = visiblePos(raw);
    if (pos >= 0)
        notifyRowChanged(pos);
    return true;
}

bool Dataset::storeTaken(int raw, int field, const QVariant &value, const QVector<int> &following, QVector<bool> &stale)
{
    const int at = d->column(field);
    QVector<QVariant> &row = d->rows[raw].v;
    if (DatasetValues::identical(row.at(at), value))
        return false;
    if (stale.isEmpty())
        stale.fill(false, row.size());
    row[at] = value;
    stale[at] = true;
    const int nb = d->baseCount();
    for (int i : following) {
        QVariant calculated = d->calcs.at(i).fn(Record(this, raw));
        if (!DatasetValues::identical(calculated, row.at(nb + i)))
            stale[nb + i] = true;
        row[nb + i] = std::move(calculated);
    }
    return true;
}

QVector<bool> Dataset::takeStoredValues(const QString &keyField, const QVariantList &keys, const QString &field,
                                        const QVariantList &values)
{
    requireOpen();
    const int kf = existingField(keyField);
    const int vf = storedField(field);
    if (keys.size() != values.size())
        throw DbError(QStringLiteral("%1: %2 keys for %3 values").arg(m_name).arg(keys.size()).arg(values.size()));
    QVector<bool> taken(keys.size(), false);
    if (keys.isEmpty())
        return taken;
    const QVector<int> raws = d->keys.findRows(d->column(kf), keys);
    const QVector<int> following = calculationsReading(vf);
    QVector<bool> stale;
    QVector<int> changed;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const int raw = raws.at(i);
        if (raw < 0 || raw == d->editRaw)
            continue;
        taken[i] = true;
        // Each store changed this one row, and the rows now hold it too.
        if (d->matched.changes >= 0)
            ++d->matched.changes;
        if (storeTaken(raw, vf, values.at(i), following, stale))
            changed << raw;
    }
    if (changed.isEmpty())
        return taken;
    for (int at = 0; at < stale.size(); ++at)
        if (stale.at(at))
            d->keys.forget(at);

    QVector<int> positions;
    positions.reserve(changed.size());
    for (int raw : std::as_const(changed)) {
        const int pos = visiblePos(raw);
        if (pos >= 0)
            positions << pos;
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // The model columns of the field and of the calculations that changed.
    int firstColumn = -1;
    int lastColumn = -1;
    if (d->model) {
        const int nb = d->baseCount();
        QVector<int> touched{vf};
        for (int i : following)
            if (stale.value(nb + i))
                touched << fieldIndex(d->calcs.at(i).name);
        for (int fi : std::as_const(touched)) {
            const int column = d->model->column(d->fields[fi].name);
            if (column < 0)
                continue;
            firstColumn = firstColumn < 0 ? column : std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
        }
    }
    notifyRowsChanged(positions, firstColumn, lastColumn);
    return taken;
}

void Dataset::notifyRowsChanged(const QVector<int> &rows, int firstColumn, int lastColumn)
{
    if (d->model && firstColumn >= 0) {
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype end = i + 1;
            while (end < rows.size() && rows.at(end) == rows.at(end - 1) + 1)
                ++end;
            d->model->rowsValuesChanged(rows.at(i), rows.at(end - 1), firstColumn, lastColumn);
            i = end;
        }
    }
    for (int row : rows)
        followRowChange(row);
}

QVector<int> Dataset::calculationsReading(int field) const
{
    QVector<int> reading;
    for (int i = 0; i < d->calcs.size(); ++i) {
        const QStringList &reads = d->calcs.at(i).reads;
        if (reads.isEmpty() || reads.contains(d->fields[field].name, Qt::CaseInsensitive))
            reading << i;
    }
    return reading;
}

bool Dataset::takeStoredColumn(const QString &field, const QVariant &value, qint64 rowsStored)
{
    requireOpen();
    const int vf = storedField(field);
    if (m_state != State::Browse || d->master || d->matched.changes < 0 || rowsStored != d->rows.size())
        return false;
    // The rows match the database only if the store is the one change since
    // they last did; anything else stored meanwhile needs a read.
    DatasetReader::Mark expected = d->matched;
    expected.changes += rowsStored;
    try {
        if (!(d->reader.mark(*d->db) == expected))
            return false;
    } catch (const DbError &) {
        return false; // the re-read in its place reports it
    }
    d->matched = expected;

    const int at = d->column(vf);
    const int nb = d->baseCount();
    const QVector<int> following = calculationsReading(vf);
    for (int raw = 0; raw < d->rows.size(); ++raw) {
        d->rows[raw].v[at] = value;
        for (int i : following)
            d->rows[raw].v[nb + i] = d->calcs.at(i).fn(Record(this, raw));
    }
    // The other columns' indexes (the key's) still hold.
    d->keys.forget(at);
    for (int i : following)
        d->keys.forget(nb + i);
    // As a re-read would: the list is built again, the cursor goes first.
    if (d->model)
        d->model->beginDatasetReset();
    d->linkValid = false;
    resetTo(0, false);
    if (d->model)
        d->model->endDatasetReset();
    notifyReset();
    return true;
}

bool Dataset::refreshRow(const QString &keyField, const QVariant &key)
{
    requireOpen();
    const int kf = existingField(keyField);
    if (d->fields[kf].kind != Impl::Kind::Base)
        throw fieldNotFound(keyField);

    // The row as the database holds it now, in the layout of the bulk read.
    DatasetRow fresh;
    fresh.v.resize(d->baseCount() + d->calcs.size());
    const bool stored = d->reader.readByKey(*d->db, d->columns, d->fields[kf].name, key, fresh);

    const int raw = findRaw(kf, key);
    if (raw >= 0 && raw == d->editRaw)
        return stored; // the row being edited keeps the operator's values
    const int nb = d->baseCount();
    auto take = [&](int target) {
        DatasetRow &row = d->rows[target];
        for (int i = 0; i < nb; ++i)
            row.v[i] = fresh.v[i];
        row.rowid = fresh.rowid;
        computeCalculations(target);
    };
    if (stored && raw >= 0) {
        const DatasetRow before = d->rows[raw];
        take(raw);
        // Only the indexes over values that changed are stale.
        for (int at = 0; at < before.v.size(); ++at)
            if (!DatasetValues::identical(before.v.value(at), d->rows[raw].v.value(at)))
                d->keys.forget(at);
        const int pos = visiblePos(raw);
        if (pos >= 0)
            notifyRowChanged(pos);
        return true;
    }
    if (stored) {
        d->rows.append(fresh);
        const int added = int(d->rows.size()) - 1;
        take(added);
        d->keys.clear();
        bool show = true;
        if (d->master) {
            const int df = fieldIndex(d->detailField);
            show = d->linkValid && df >= 0 && !d->linkKey.isNull()
                   && DatasetValues::keyText(rawValue(added, df)) == d->linkKey;
        }
        if (show && m_filtered && d->filter)
            show = d->filter(Record(this, added));
        if (show) {
            const int pos = int(d->visible.size());
            if (d->model)
                d->model->beginRowInsert(pos);
            d->visible.append(added);
            d->keys.forgetPositions();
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
        dropRow(raw, pos);
        if (pos >= 0) {
            announceRemoved(pos);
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
