/*
 * Reads the rows of a table or SELECT from a Database into memory and exposes them through a
 * cursor with Browse, Edit and Insert states, an optional filter, a sort and a master-detail link.
 * Its parts live in Impl. source describes what to read, reader and writer run the SQL, fields
 * holds base, calculated and lookup fields, and rows keeps every raw row plus the visible, ordered
 * list. edit tracks the row being changed and its original copy, while notifier and the optional
 * model tell views of changes. Raw indexes differ from visible positions, and the cursor works in
 * positions. Moving, filtering or sorting during an edit first posts it through checkBrowseMode.
 */
#include "Dataset.h"

#include "Database.h"
#include "DatasetEdit.h"
#include "DatasetFields.h"
#include "DatasetLink.h"
#include "DatasetModel.h"
#include "DatasetNotifier.h"
#include "DatasetReader.h"
#include "DatasetRows.h"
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

// Removes trailing semicolons and whitespace: "SELECT * FROM t ; ;" becomes "SELECT * FROM t".
QString stripStatementEnd(QString sql)
{
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.left(sql.size() - 1).trimmed();
    return sql;
}

} // namespace

struct Dataset::Impl {
    // Members are built in declaration order: source before reader and writer, fields and reader
    // before rows, and link before notifier. Each is built before the member given it.
    Impl(Database *database, Dataset &owner)
        : db(database)
        , rows(owner, fields, reader)
        , link(&owner)
        , notifier(owner, link)
    {
    }

    // Becomes null if the Database is destroyed; readRows and execute check for that.
    QPointer<Database> db;
    DatasetSource source;
    DatasetReader reader{source};
    DatasetWriter writer{source};
    DatasetFields fields;
    DatasetRows rows;
    DatasetEdit edit;
    DatasetLink link;
    RowFilter filter;
    RowLess less;
    // Created by model(). The Reset guards below are given this pointer while it is still null.
    DatasetModel *model = nullptr; // made on first use
    DatasetNotifier notifier;
};

// --- Record -------------------------------------------------------------------

QVariant Dataset::Record::value(const QString &field) const
{
    // Reads by raw index, so it also sees rows hidden by the filter or link. An unknown field
    // throws.
    return m_dataset->rawValue(m_raw, m_dataset->existingField(field));
}

// --- construction -------------------------------------------------------------

Dataset::Dataset(Database *database, const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_database(database)
    , d(std::make_unique<Impl>(database, *this))
{
    // Closing on aboutToClose drops this dataset's rows and reader state while the connection
    // still works.
    if (database)
        connect(database, &Database::aboutToClose, this, &Dataset::close);
}

Dataset::~Dataset()
{
    d->link.setMaster(nullptr, QString(), QString());
}

void Dataset::setTable(const QString &table, const QString &orderBy)
{
    d->source.kind = DatasetSource::Kind::Table;
    d->source.table = table;
    d->source.orderBy = orderBy;
    d->source.updateTable = table;
    // The reader and the rows' match state are reset so they are not reused for the new source.
    // Rows already read stay until the next open or requery.
    d->reader.reset();
    d->rows.forgetMatch();
}

void Dataset::setQuery(const QString &selectSql)
{
    d->source.kind = DatasetSource::Kind::Query;
    d->source.sql = stripStatementEnd(selectSql);
    d->reader.reset();
    d->rows.forgetMatch();
}

void Dataset::setParameter(const QString &name, const QVariant &value)
{
    // The colon is optional, so ":id" and "id" name the same parameter.
    QString key = name;
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    d->source.params.insert(key, value);
    d->rows.forgetMatch();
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
    d->fields.addCalculation({field, std::move(calculation), {}});
}

void Dataset::addCalculatedField(const QString &field, Calculation calculation, const QStringList &reads)
{
    d->fields.addCalculation({field, std::move(calculation), reads});
}

void Dataset::addLookupField(const QString &field, Dataset *source, const QString &keyField, const QString &sourceKey,
                             const QString &resultField)
{
    d->fields.addLookup({field, source, keyField, sourceKey, resultField});
}

void Dataset::setMaster(Dataset *master, const QString &masterField, const QString &detailField)
{
    d->link.setMaster(master, masterField, detailField);
}

DatasetLink &Dataset::link() const
{
    return d->link;
}

void Dataset::setFieldOrder(const QStringList &fields)
{
    d->fields.setOrder(fields);
}

void Dataset::setFieldTag(const QString &field, int tag)
{
    d->fields.setTag(field, tag);
}
int Dataset::fieldTag(const QString &field) const
{
    return d->fields.tag(field);
}
void Dataset::setFieldEditMask(const QString &field, const QString &mask)
{
    d->fields.setEditMask(field, mask);
}
QString Dataset::fieldEditMask(const QString &field) const
{
    return d->fields.editMask(field);
}
void Dataset::setFieldRequired(const QString &field, bool required)
{
    d->fields.setRequired(field, required);
}
bool Dataset::fieldRequired(const QString &field) const
{
    return d->fields.required(field);
}

bool Dataset::isReadOnly() const
{
    // A table source is read-only only when it is a view. A query is read-only unless
    // setUpdateTable named a table.
    if (d->source.kind == DatasetSource::Kind::Table)
        return d->source.isView;
    return d->source.updateTable.isEmpty();
}

bool Dataset::isFieldWritable(const QString &field) const
{
    if (isReadOnly())
        return false;
    const int fi = d->fields.find(field);
    // Only base fields can be written; calculated and lookup fields never.
    if (fi < 0 || d->fields.kind(fi) != DatasetFields::Kind::Base)
        return false;
    if (d->source.kind == DatasetSource::Kind::Table)
        return true;
    // For a query, only the fields listed by setUpdateTable can be written, matched without regard
    // to case.
    for (const QString &w : std::as_const(d->source.writableFields))
        if (w.compare(d->fields.name(fi), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList Dataset::fieldNames() const
{
    return d->fields.names();
}

int Dataset::fieldIndex(const QString &field) const
{
    return d->fields.find(field);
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
    const int fi = d->fields.find(field);
    if (fi < 0)
        throw fieldNotFound(field);
    return fi;
}

int Dataset::storedField(const QString &field) const
{
    const int fi = existingField(field);
    // Calculated and lookup fields are reported as not found, because they have no stored column.
    if (d->fields.kind(fi) != DatasetFields::Kind::Base)
        throw fieldNotFound(field);
    return fi;
}

void Dataset::readRows()
{
    if (!d->db || !d->db->isOpen())
        throw DbError(Database::closedDatabaseText());
    if (d->source.kind == DatasetSource::Kind::None)
        throw DbError(QStringLiteral("%1: Missing SQL property").arg(m_name));

    // Fields are set up from the reader's result before rows are read. Clearing edit.raw means no
    // row is under edit.
    d->fields.setup(d->reader.prepare(*d->db));
    d->rows.read(*d->db);
    d->edit.raw = -1;
}

QVariant Dataset::rawValue(int raw, int field) const
{
    return d->rows.value(raw, field);
}

QVariant Dataset::valueAt(int row, int field) const
{
    // An out-of-range row, including the cursor -1 of an empty dataset, gives a null value instead
    // of throwing.
    if (row < 0 || row >= d->rows.visibleCount())
        return QVariant();
    return d->rows.value(d->rows.rawAt(row), field);
}

// --- open, close, requery -----------------------------------------------------

void Dataset::open()
{
    if (isOpen())
        return;
    {
        // The guard spans the whole change, so a view sees a single model reset.
        const DatasetModel::Reset reset(d->model);
        try {
            readRows();
        } catch (...) {
            // Still closed, so close() will not run: a statement left prepared
            // here would keep the connection from closing.
            d->reader.reset();
            throw;
        }
        m_state = State::Browse;
        // Forgetting the followed key makes buildVisible take the master's current value afresh.
        d->link.forget();
        // Listeners are told only after stateChanged, so they already see Browse.
        resetTo(0, false);
    }
    emit stateChanged(m_state);
    d->notifier.reset();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    {
        const DatasetModel::Reset reset(d->model);
        d->rows.clear();
        d->edit.raw = -1;
        d->reader.reset();
        m_state = State::Inactive;
        m_current = -1;
        // A closed dataset is both at bof and at eof with no current row.
        m_eof = m_bof = true;
    }
    emit stateChanged(m_state);
    d->notifier.reset();
}
void Dataset::requery()
{
    requireOpen();
    checkBrowseMode();
    {
        const DatasetModel::Reset reset(d->model);
        readRows(); // leaves the previous rows in place when it fails
        d->link.forget();
        resetTo(0, false);
    }
    d->notifier.reset();
}

// Rebuilds the visible rows and puts the cursor on `current` (clamped);
// listeners hear of it once the model's reset is complete.
void Dataset::resetTo(int current, bool notify)
{
    {
        const DatasetModel::Reset reset(d->model);
        buildVisible();
        const int count = d->rows.visibleCount();
        // With 3 visible rows a request for row 5 becomes 2; with no rows the cursor is -1. bof is
        // always set.
        m_current = count == 0 ? -1 : std::clamp(current, 0, count - 1);
        m_bof = true;
        m_eof = count == 0;
    }
    if (notify)
        d->notifier.reset();
}

void Dataset::buildVisible()
{
    if (m_state == State::Inactive) {
        d->rows.hideAll();
        return;
    }
    // This empty filter stands in whenever filtering is off.
    static const RowFilter none;
    const RowFilter &filter = m_filtered ? d->filter : none;
    if (!d->link.master()) {
        d->rows.build(nullptr, filter, d->less, m_sortFields);
        return;
    }
    // Under a master, only rows whose detail field equals the master's current value are shown; a
    // master without a value gives a null key. follow() records that key for followMaster.
    const QVariant key = d->link.masterValue().value_or(QVariant());
    d->link.follow(key);
    const DatasetRows::Link linked{fieldIndex(d->link.detailField()), key};
    d->rows.build(&linked, filter, d->less, m_sortFields);
}

// --- notifications ------------------------------------------------------------

void Dataset::notifyRowChanged(int row)
{
    if (d->model)
        d->model->rowValuesChanged(row);
    d->notifier.rowChanged(row);
}

void Dataset::followMaster()
{
    // Rebuilds only when the master's value differs from the one followed, so master moves within
    // one key leave the detail alone.
    if (!isOpen() || !d->link.master() || d->link.follows(d->link.masterValue().value_or(QVariant())))
        return;
    checkBrowseMode();
    resetTo(0);
}

void Dataset::disableControls()
{
    d->notifier.disable();
}

void Dataset::enableControls()
{
    d->notifier.enable();
}

bool Dataset::controlsDisabled() const
{
    return d->notifier.disabled();
}

// --- cursor -------------------------------------------------------------------

int Dataset::recordCount() const
{
    return d->rows.visibleCount();
}

void Dataset::setCurrent(int row, bool force)
{
    if (row == m_current && !force)
        return;
    m_current = row;
    // Listeners hear of the cursor only when it actually moves, unless force is given.
    d->notifier.current();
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
    // On an empty dataset both flags are true and the cursor is -1.
    m_eof = isEmpty();
    setCurrent(isEmpty() ? -1 : 0);
}

void Dataset::last()
{
    requireOpen();
    checkBrowseMode();
    m_eof = true;
    m_bof = isEmpty();
    setCurrent(recordCount() - 1);
}

void Dataset::next()
{
    requireOpen();
    checkBrowseMode();
    // At the last row, next() only sets eof. With 3 rows and the cursor at 2, eof becomes true and
    // the cursor stays at 2.
    if (m_current + 1 < recordCount()) {
        m_bof = m_eof = false;
        setCurrent(m_current + 1);
    } else {
        m_eof = true;
    }
}

void Dataset::moveTo(int row)
{
    requireOpen();
    // An out-of-range row is ignored silently, before any pending edit is posted.
    if (row < 0 || row >= recordCount())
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
    // Before the first open there are no fields, so the answer is null instead of field-not-found.
    if (d->fields.isEmpty())
        return QVariant();
    return valueAt(row, existingField(field));
}

// --- searching ----------------------------------------------------------------

bool Dataset::locate(const QString &field, const QVariant &value, Qt::CaseSensitivity cs)
{
    requireOpen();
    const int fi = existingField(field);
    checkBrowseMode();
    int found = -1;
    // The fast path, rows.findVisible, serves a case-sensitive search of a non-lookup field for a
    // non-null value. Every other search scans the visible rows with DatasetValues::same.
    if (cs == Qt::CaseSensitive && d->fields.kind(fi) != DatasetFields::Kind::Lookup && !value.isNull()) {
        found = d->rows.findVisible(fi, value);
    } else {
        for (int i = 0; i < recordCount(); ++i) {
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
    // A closed dataset answers null; on an open one, unknown fields throw.
    if (!isOpen())
        return QVariant();
    const int kf = existingField(keyField);
    const int rf = existingField(resultField);
    const int row = d->rows.findVisible(kf, key);
    return row < 0 ? QVariant() : valueAt(row, rf);
}

// --- filter and sort ----------------------------------------------------------

void Dataset::setFilter(RowFilter filter)
{
    d->filter = std::move(filter);
    // The filter is always stored but is applied only while filtering is on and the dataset is
    // open.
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
    // Names are checked only once fields are known, so an unknown one throws before anything
    // changes.
    if (!d->fields.isEmpty())
        for (const QString &f : fields)
            existingField(f);
    if (isOpen())
        checkBrowseMode();
    m_sortFields = fields;
    // Field sorting and a custom comparator exclude each other; setSort clears the field list the
    // same way.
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
    // Editing an empty dataset starts an insert instead.
    if (isEmpty()) {
        insert();
        return;
    }
    const int raw = d->rows.rawAt(m_current);
    d->edit.begin(raw, d->rows.row(raw), d->fields.baseCount());
    m_state = State::Edit;
    emit stateChanged(m_state);
}

void Dataset::setValue(const QString &field, const QVariant &value)
{
    requireOpen();
    const int fi = existingField(field);
    if (!isFieldWritable(field))
        throw DbError(QStringLiteral("Field '%1' cannot be modified").arg(d->fields.name(fi)));
    // Setting a value while browsing starts an edit implicitly. The value goes into the stored row
    // at once, and cancel() restores it from the copy that edit() made.
    if (m_state == State::Browse)
        edit();
    d->rows.setValue(d->edit.raw, fi, value);
    // modified is indexed by storage slot, not by field index.
    d->edit.modified[d->fields.storage(fi)] = true;
    notifyRowChanged(m_current);
}

void Dataset::insert()
{
    requireOpen();
    requireWritable();
    checkBrowseMode();
    // The new row goes in at the cursor's position, or at 0 when the dataset is empty.
    const int pos = isEmpty() ? 0 : std::max(0, m_current);
    // Remembers the raw row the cursor was on, so cancel() can return to it.
    d->edit.returnRaw = m_current >= 0 ? d->rows.visible().value(m_current, -1) : -1;
    DatasetRow row;
    row.v.resize(d->fields.width());
    const int df = fieldIndex(d->link.detailField());
    const std::optional<QVariant> linked = d->link.masterValue();
    // Under a master, the detail field is pre-filled with the master's value and marked modified,
    // so it is written even if never set.
    const bool setsLink = linked && df >= 0 && d->fields.kind(df) == DatasetFields::Kind::Base;
    if (setsLink)
        row.v[d->fields.storage(df)] = *linked;
    const int raw = d->rows.append(row);
    if (d->model)
        d->model->beginRowInsert(pos);
    d->rows.show(pos, raw);
    if (d->model)
        d->model->endRowInsert();
    d->edit.begin(raw, row, d->fields.baseCount());
    if (setsLink)
        d->edit.modified[d->fields.storage(df)] = true;
    // Calculated fields get their values for the new row before anyone reads it.
    d->rows.calculate(raw);
    m_state = State::Insert;
    m_bof = m_eof = false;
    m_current = pos;
    emit stateChanged(m_state);
    d->notifier.inserted(pos);
    d->notifier.current();
}

void Dataset::append()
{
    requireOpen();
    requireWritable();
    checkBrowseMode();
    // Position at the end, then insert there.
    const int count = recordCount();
    // With 3 rows the cursor becomes 3, so insert() appends at position 3. Its returnRaw would be
    // -1 there, so it is replaced by the last row's raw index.
    if (count > 0)
        m_current = count; // insert() puts the row at m_current
    const int saved = count > 0 ? d->rows.rawAt(count - 1) : -1;
    insert();
    if (count > 0)
        d->edit.returnRaw = saved;
}

void Dataset::dropRow(int raw, int pos)
{
    // A hidden row (pos -1) is removed without telling the model.
    if (pos >= 0 && d->model)
        d->model->beginRowRemove(pos);
    d->rows.erase(raw, pos);
    d->edit.erased(raw);
    if (pos >= 0 && d->model)
        d->model->endRowRemove();
}

void Dataset::cancel()
{
    if (m_state == State::Edit) {
        // The row's edited values are replaced by the copy taken when editing began.
        d->rows.row(d->edit.raw) = d->edit.original;
        d->rows.valuesChanged();
        d->edit.raw = -1;
        m_state = State::Browse;
        emit stateChanged(m_state);
        notifyRowChanged(m_current);
        return;
    }
    if (m_state != State::Insert)
        return;
    const int raw = d->edit.raw;
    // -1 when the new row is not visible.
    const int pos = int(d->rows.visible().indexOf(raw));
    // Browsing before the views hear of the row going: a grid that moves the
    // cursor off the vanishing row must not store it (its store may be what
    // failed), nor cancel it a second time.
    d->edit.raw = -1;
    m_state = State::Browse;
    dropRow(raw, pos);
    emit stateChanged(m_state);
    if (pos >= 0)
        d->notifier.removed(pos);
    // The cursor goes back to the remembered row if it is still visible; otherwise it takes the
    // position the new row had, clamped to the rows that remain.
    int back = d->edit.returnRaw >= 0 ? d->rows.position(d->edit.returnRaw) : -1;
    if (back < 0)
        back = isEmpty() ? -1 : std::clamp(pos, 0, recordCount() - 1);
    m_eof = m_bof = isEmpty();
    setCurrent(back, true);
}

bool Dataset::isModified() const
{
    // An unsaved new row counts as modified even when untouched.
    if (m_state == State::Insert)
        return true;
    if (m_state != State::Edit)
        return false;
    return d->edit.isModified();
}

void Dataset::post()
{
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const DatasetRow &row = d->rows.row(d->edit.raw);
    // Required fields are checked before any SQL runs.
    const int missing = d->fields.missingRequired(row);
    if (missing >= 0)
        throw DbError(QStringLiteral("Field '%1' must have a value").arg(d->fields.name(missing)));

    QStringList names;
    QVariantList values;
    d->edit.changes(row, d->fields.columns().names, m_state == State::Insert, names, values);

    try {
        if (m_state == State::Insert)
            storeNewRow(names, values);
        else if (!names.isEmpty())
            d->writer.update(*d->db, names, values, d->source.identity(d->edit.original, d->fields.columns()));
    } catch (const DbError &error) {
        // When onPostError answers Abort, the error is swallowed and the dataset stays in Edit or
        // Insert with its values. Otherwise the error is rethrown in that same state.
        if (onPostError && onPostError(*this, error) == ErrorAction::Abort)
            return;
        throw;
    }

    d->edit.raw = -1;
    d->rows.valuesChanged();
    m_state = State::Browse;
    emit stateChanged(m_state);
    notifyRowChanged(m_current);
    // Runs after the state is Browse again.
    if (afterPost)
        afterPost(*this);
}

void Dataset::storeNewRow(const QStringList &names, const QVariantList &values)
{
    const qint64 rowid = d->writer.insert(*d->db, names, values);
    // Read the stored row back: generated keys and column defaults. The row
    // is stored either way, so a failed read-back only costs those.
    DatasetRow &row = d->rows.row(d->edit.raw);
    DatasetRow stored = row;
    // The inserted rowid is used to find the row only when the source finds rows by rowid.
    if (d->source.findsRowsByRowid())
        stored.rowid = rowid;
    bool reread = false;
    try {
        reread = d->reader.readStored(*d->db, d->fields.columns(), stored);
    } catch (const DbError &) {
        reread = false;
    }
    if (reread) {
        row = stored;
        d->rows.calculate(d->edit.raw);
    } else if (rowid > 0) {
        row.rowid = rowid;
    }
}

void Dataset::remove()
{
    requireOpen();
    // Removing an unsaved new row only cancels it, and nothing is written.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    requireWritable();
    // A pending edit is discarded, not posted, before the delete.
    if (m_state == State::Edit)
        cancel();
    if (isEmpty())
        throw DbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (beforeDelete)
        beforeDelete(*this);
    // beforeDelete may change the dataset, so the cursor is checked again and an invalid one ends
    // the call silently.
    if (m_current < 0 || m_current >= recordCount())
        return;
    const int pos = m_current;
    const int raw = d->rows.rawAt(pos);
    // The original copy identifies the row to delete in the database.
    d->edit.original = d->rows.row(raw);
    try {
        d->writer.remove(*d->db, d->source.identity(d->edit.original, d->fields.columns()));
    } catch (const DbError &error) {
        if (onPostError && onPostError(*this, error) == ErrorAction::Abort)
            return;
        throw;
    }
    dropRow(raw, pos);
    d->notifier.removed(pos);
    const int count = recordCount();
    // Deleting the last of 3 rows at position 2 leaves 2 rows, sets eof and puts the cursor on 1.
    m_eof = count == 0 || pos >= count;
    m_bof = count == 0;
    setCurrent(count == 0 ? -1 : std::min(pos, count - 1), true);
}

// --- actions and single rows --------------------------------------------------

int Dataset::execute()
{
    // Needs only a database object, not an open dataset.
    if (!d->db)
        throw DbError(Database::closedDatabaseText());
    return d->writer.execute(*d->db);
}

bool Dataset::takeStoredValue(const QString &keyField, const QVariant &key, const QString &field, const QVariant &value)
{
    requireOpen();
    const int kf = existingField(keyField);
    const int vf = storedField(field);
    const int raw = d->rows.find(kf, key);
    // Returns false when no row has the key or when the matching row is under edit. Returns true
    // when the row was found, even if take() changed nothing, in which case no one is notified.
    if (raw < 0 || raw == d->edit.raw)
        return false;
    if (!d->rows.take(raw, vf, value))
        return true;
    const int pos = d->rows.position(raw);
    if (pos >= 0)
        notifyRowChanged(pos);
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
    // The row under edit is skipped, and only the positions and fields that changed are reported.
    const DatasetRows::Taken taken = d->rows.takeEach(kf, keys, vf, values, d->edit.raw);
    if (d->model)
        d->model->rowsValuesChanged(taken.positions, taken.fields);
    for (int row : taken.positions)
        d->notifier.rowChanged(row);
    return taken.taken;
}

bool Dataset::takeStoredColumn(const QString &field, const QVariant &value, qint64 rowsStored)
{
    requireOpen();
    const int vf = storedField(field);
    // Taken column-wide only while browsing without a master; otherwise false, and nothing
    // changes.
    if (m_state != State::Browse || d->link.master() || !d->rows.takeColumn(*d->db, vf, value, rowsStored))
        return false;
    // As a re-read would: the list is built again, the cursor goes first.
    d->link.forget();
    resetTo(0);
    return true;
}

bool Dataset::refreshRow(const QString &keyField, const QVariant &key)
{
    requireOpen();
    const int kf = existingField(keyField);
    if (d->fields.kind(kf) != DatasetFields::Kind::Base)
        throw fieldNotFound(keyField);
    // The row under edit is passed so the refresh can treat it apart; the result says what
    // happened to the row with this key.
    const DatasetRows::Refreshed refreshed = d->rows.refresh(*d->db, kf, key, d->edit.raw);
    const int raw = refreshed.raw;
    switch (refreshed.change) {
    case DatasetRows::Refreshed::Change::None:
    case DatasetRows::Refreshed::Change::Kept:
        break;
    case DatasetRows::Refreshed::Change::Updated:
        if (const int pos = d->rows.position(raw); pos >= 0)
            notifyRowChanged(pos);
        break;
    case DatasetRows::Refreshed::Change::Appended:
        showAppended(raw);
        break;
    case DatasetRows::Refreshed::Change::Gone:
        dropShown(raw);
        break;
    }
    return refreshed.stored;
}

void Dataset::showAppended(int raw)
{
    // An appended row is shown only if it passes the link and the filter. It goes to the end
    // regardless of sort order.
    bool show = true;
    if (d->link.master()) {
        const int df = fieldIndex(d->link.detailField());
        show = df >= 0 && d->link.admits(rawValue(raw, df));
    }
    if (show && m_filtered && d->filter)
        show = d->filter(Record(this, raw));
    if (!show)
        return;
    const int pos = recordCount();
    if (d->model)
        d->model->beginRowInsert(pos);
    d->rows.show(pos, raw);
    if (d->model)
        d->model->endRowInsert();
    d->notifier.inserted(pos);
    // If the dataset was empty, the cursor lands on the new row.
    if (m_current < 0) {
        m_bof = m_eof = false;
        setCurrent(0);
    }
}

void Dataset::dropShown(int raw)
{
    // A hidden row is dropped without any notification.
    const int pos = d->rows.position(raw);
    dropRow(raw, pos);
    if (pos < 0)
        return;
    d->notifier.removed(pos);
    const int count = recordCount();
    // A row removed before the cursor shifts it down, so it stays on the same row: cursor 4,
    // removed row 2, new cursor 3.
    if (pos < m_current) {
        --m_current;
    } else if (pos == m_current) {
        m_eof = count == 0;
        setCurrent(count == 0 ? -1 : std::min(pos, count - 1), true);
    }
}
