/*
 * Keeps a dataset's rows in read order, the visible list of row places over them, and the key
 * index m_keys built over m_rows. read() replaces the rows from the reader and records the
 * connection's mark, then build() and sort() make the visible list. Stores just made are folded
 * into the rows in place through take(), takeEach() and takeColumn(), and refresh() reads one row
 * again. Changes to values forget only the index columns whose values changed, while changes to
 * the rows' number or order clear the index. Each row holds baseCount() base values followed by
 * one slot per calculated field.
 */
#include "DatasetRows.h"

#include "DatasetFields.h"
#include "DatasetValues.h"

#include <algorithm>

DatasetRows::DatasetRows(const Dataset &owner, const DatasetFields &fields, DatasetReader &reader)
    : m_owner(owner)
    , m_fields(fields)
    , m_reader(reader)
{
}

// --- reading ------------------------------------------------------------------

void DatasetRows::read(Database &db)
{
    QVector<DatasetRow> rows;
    // A re-read usually returns about as many rows as the last read, so that many are reserved,
    // and at least 16.
    rows.reserve(std::max<qsizetype>(m_rows.size(), 16));
    QVector<bool> unchanged; // per new row: same values as the previous read's row there
    // Unchanged rows keep their calculated fields.
    m_reader.readAll(m_fields.columns(), m_fields.width(), m_rows, rows, unchanged);

    // The swap comes only after readAll() returned, so a throw leaves m_rows as they were; m_rows
    // was passed as the previous read before it.
    m_rows.swap(rows);
    if (!m_fields.calculations().isEmpty())
        for (int raw = 0; raw < m_rows.size(); ++raw)
            if (!unchanged.value(raw))
                calculate(raw);
    // Row places now refer to new rows, so the whole index goes.
    m_keys.clear();
    try {
        // An invalid mark (changes < 0) makes takeColumn() refuse until the next read succeeds.
        m_matched = m_reader.mark(db);
    } catch (const DbError &) {
        m_matched = {}; // the next store of a whole column reads again
    }
}

void DatasetRows::clear()
{
    m_rows.clear();
    m_visible.clear();
    // Without rows there is nothing a whole-column store could be matched against.
    m_matched = {};
    m_keys.clear();
}

QVariant DatasetRows::value(int raw, int field) const
{
    if (raw < 0 || raw >= m_rows.size() || field < 0 || field >= m_fields.count())
        return QVariant();
    // Base and calculated fields are held in the row at column(field).
    if (m_fields.kind(field) != DatasetFields::Kind::Lookup)
        return m_rows[raw].v.value(m_fields.column(field));
    const DatasetFields::Lookup &l = m_fields.lookup(field);
    if (!l.source || !l.source->isOpen())
        return QVariant();
    const int keyField = m_fields.find(l.keyField);
    // The key field may not itself be a lookup, so the recursive value() below goes one level deep
    // only.
    if (keyField < 0 || m_fields.kind(keyField) == DatasetFields::Kind::Lookup)
        return QVariant();
    const QVariant key = value(raw, keyField);
    // A null key gives null without asking the lookup source.
    if (key.isNull())
        return QVariant();
    return l.source->lookup(l.sourceKey, key, l.resultField);
}

void DatasetRows::calculate(int raw)
{
    const int nb = m_fields.baseCount();
    const auto &calcs = m_fields.calculations();
    for (int i = 0; i < calcs.size(); ++i) {
        QVariant value = calcs[i].fn(Dataset::Record(&m_owner, raw));
        // Calculation i goes to slot nb + i: with 3 base fields, the second calculation lands in
        // slot 4.
        m_rows[raw].v[nb + i] = std::move(value);
    }
}

// --- the visible list ---------------------------------------------------------

void DatasetRows::build(const Link *link, const Dataset::RowFilter &filter, const Dataset::RowLess &less,
                        const QStringList &sortFields)
{
    // Hiding first means each early return below leaves an empty list.
    hideAll();
    QVector<int> candidates;
    if (link) {
        if (link->key.isNull())
            return;
        // The key index gives the linked rows without scanning every row.
        candidates = m_keys.rowsWith(m_fields.column(link->field), link->key);
        if (candidates.isEmpty())
            return;
    } else {
        candidates.resize(m_rows.size());
        for (int i = 0; i < candidates.size(); ++i)
            candidates[i] = i;
    }
    m_visible.reserve(candidates.size());
    for (int raw : std::as_const(candidates)) {
        if (filter && !filter(Dataset::Record(&m_owner, raw)))
            continue;
        m_visible.append(raw);
    }
    // The candidates are in read order, so sorting is the only thing that reorders them.
    sort(less, sortFields);
}

void DatasetRows::sort(const Dataset::RowLess &less, const QStringList &sortFields)
{
    // A comparison function takes precedence over the field names; stable_sort keeps read order
    // among rows that compare equal.
    if (less) {
        std::stable_sort(m_visible.begin(), m_visible.end(), [this, &less](int a, int b) {
            return less(Dataset::Record(&m_owner, a), Dataset::Record(&m_owner, b));
        });
        return;
    }
    if (sortFields.isEmpty())
        return;
    QVector<int> keys;
    for (const QString &f : sortFields) {
        const int fi = m_fields.find(f);
        // Names not found are dropped; when none remain the comparator is always false and read
        // order stays.
        if (fi >= 0)
            keys << fi;
    }
    std::stable_sort(m_visible.begin(), m_visible.end(), [this, &keys](int a, int b) {
        for (int fi : keys) {
            // Through value(), so lookup fields sort by the looked-up value, with nulls first.
            const int c = DatasetValues::compare(value(a, fi), value(b, fi));
            if (c != 0)
                return c < 0;
        }
        return false;
    });
}

void DatasetRows::hideAll()
{
    m_visible.clear();
    // The list's positions no longer hold, while the index over values does.
    m_keys.forgetPositions();
}

int DatasetRows::position(int raw)
{
    return m_keys.position(raw, m_visible);
}

int DatasetRows::find(int field, const QVariant &key)
{
    return m_keys.findRow(m_fields.column(field), key);
}

int DatasetRows::findVisible(int field, const QVariant &key)
{
    return m_keys.findVisible(m_fields.column(field), key, m_visible);
}

// --- changes the dataset makes ------------------------------------------------

int DatasetRows::append(const DatasetRow &row)
{
    m_rows.append(row);
    m_keys.clear();
    // The row is not added to the visible list; its place is the last one.
    return int(m_rows.size()) - 1;
}

void DatasetRows::show(int pos, int raw)
{
    m_visible.insert(pos, raw);
    // Inserting shifts every later position by one.
    m_keys.forgetPositions();
}

void DatasetRows::erase(int raw, int pos)
{
    // pos refers to the list before the row goes, so it is removed before the places are shifted.
    if (pos >= 0)
        m_visible.removeAt(pos);
    m_rows.removeAt(raw);
    // Later rows move down one place: erasing row 2 from the list [5, 2, 7] at pos 1 leaves [4,
    // 6].
    for (int &v : m_visible)
        if (v > raw)
            --v;
    m_keys.clear();
}

void DatasetRows::setValue(int raw, int field, const QVariant &value)
{
    const int storage = m_fields.storage(field);
    // BOOLEAN columns hold the value through DatasetValues::boolean, so the stored value is a bool
    // or null.
    m_rows[raw].v[storage] = m_fields.columns().booleans.value(storage) ? DatasetValues::boolean(value) : value;
    m_keys.forget(m_fields.column(field));
    calculate(raw);
    // Unlike take(), every calculation was remade here, so every calculated column's index is
    // forgotten.
    for (int i = 0; i < m_fields.count(); ++i)
        if (m_fields.kind(i) == DatasetFields::Kind::Calc)
            m_keys.forget(m_fields.column(i));
}

void DatasetRows::valuesChanged()
{
    m_keys.clear();
}

// --- values just stored -------------------------------------------------------

bool DatasetRows::storeTaken(int raw, int field, const QVariant &value, const QVector<int> &following,
                             QVector<bool> &stale)
{
    const int at = m_fields.column(field);
    QVector<QVariant> &row = m_rows[raw].v;
    // An identical value leaves the row and stale untouched.
    if (DatasetValues::identical(row.at(at), value))
        return false;
    // stale is sized on the first change only and kept across calls, so takeEach() gathers every
    // row's changes into one vector.
    if (stale.isEmpty())
        stale.fill(false, row.size());
    row[at] = value;
    stale[at] = true;
    const int nb = m_fields.baseCount();
    for (int i : following) {
        QVariant calculated = m_fields.calculations().at(i).fn(Dataset::Record(&m_owner, raw));
        // The base column is always marked; a calculated column only when its new value differs.
        if (!DatasetValues::identical(calculated, row.at(nb + i)))
            stale[nb + i] = true;
        row[nb + i] = std::move(calculated);
    }
    return true;
}

void DatasetRows::forgetStale(const QVector<bool> &stale)
{
    // A place in stale is a column of the row, which is what the index forgets.
    for (int at = 0; at < stale.size(); ++at)
        if (stale.at(at))
            m_keys.forget(at);
}

bool DatasetRows::take(int raw, int field, const QVariant &value)
{
    // The store changed this one row, and the rows now hold it too.
    if (m_matched.changes >= 0)
        ++m_matched.changes;
    QVector<bool> stale;
    if (!storeTaken(raw, field, value, m_fields.calculationsReading(field), stale))
        return false;
    forgetStale(stale);
    return true;
}

DatasetRows::Taken DatasetRows::takeEach(int keyField, const QVariantList &keys, int field, const QVariantList &values,
                                         int held)
{
    Taken result;
    result.taken.fill(false, keys.size());
    if (keys.isEmpty())
        return result;
    // One place per key, in the keys' order, -1 where no row holds it.
    const QVector<int> raws = m_keys.findRows(m_fields.column(keyField), keys);
    const QVector<int> following = m_fields.calculationsReading(field);
    QVector<bool> stale;
    QVector<int> changed;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const int raw = raws.at(i);
        // Keys with no row and the held row, whose values the operator keeps, stay false in taken.
        if (raw < 0 || raw == held)
            continue;
        result.taken[i] = true;
        // Each store changed this one row, and the rows now hold it too.
        if (m_matched.changes >= 0)
            ++m_matched.changes;
        // Only rows whose value really changed are reported; one shared stale lets the index be
        // forgotten once for all rows.
        if (storeTaken(raw, field, values.at(i), following, stale))
            changed << raw;
    }
    if (changed.isEmpty())
        return result;
    forgetStale(stale);

    result.positions.reserve(changed.size());
    for (int raw : std::as_const(changed)) {
        const int pos = position(raw);
        // Rows not in the visible list have no position to report.
        if (pos >= 0)
            result.positions << pos;
    }
    std::sort(result.positions.begin(), result.positions.end());
    // Two keys can find the same row, so positions are sorted and made unique.
    result.positions.erase(std::unique(result.positions.begin(), result.positions.end()), result.positions.end());
    result.fields << m_fields.name(field);
    const int nb = m_fields.baseCount();
    for (int i : following)
        if (stale.value(nb + i))
            result.fields << m_fields.calculations().at(i).name;
    return result;
}

bool DatasetRows::takeColumn(Database &db, int field, const QVariant &value, qint64 rowsStored)
{
    // A whole-column store must have touched exactly as many rows as are held, and the rows must
    // have matched the database at a known mark.
    if (m_matched.changes < 0 || rowsStored != m_rows.size())
        return false;
    // The rows match the database only if the store is the one change since
    // they last did; anything else stored meanwhile needs a read.
    DatasetReader::Mark expected = m_matched;
    // With 40 changes matched and 10 rows stored, the connection must stand at 50 changes and the
    // same version.
    expected.changes += rowsStored;
    try {
        if (!(m_reader.mark(db) == expected))
            return false;
    } catch (const DbError &) {
        return false; // the re-read in its place reports it
    }
    // The rows match the database again at the new mark.
    m_matched = expected;

    const int at = m_fields.column(field);
    const int nb = m_fields.baseCount();
    const QVector<int> following = m_fields.calculationsReading(field);
    for (int raw = 0; raw < m_rows.size(); ++raw) {
        m_rows[raw].v[at] = value;
        for (int i : following)
            m_rows[raw].v[nb + i] = m_fields.calculations().at(i).fn(Dataset::Record(&m_owner, raw));
    }
    // The other columns' indexes (the key's) still hold.
    m_keys.forget(at);
    for (int i : following)
        m_keys.forget(nb + i);
    return true;
}

DatasetRows::Refreshed DatasetRows::refresh(Database &db, int keyField, const QVariant &key, int held)
{
    // The row as the database holds it now, in the layout of the bulk read.
    DatasetRow fresh;
    // Sized to the full width so calculate() has its slots once the row is taken.
    fresh.v.resize(m_fields.width());
    Refreshed result;
    // Read even for the held row, so stored tells whether the database still holds it.
    result.stored = m_reader.readByKey(db, m_fields.columns(), m_fields.name(keyField), key, fresh);

    result.raw = find(keyField, key);
    // The held row keeps the operator's values whatever the database holds.
    if (result.raw >= 0 && result.raw == held) {
        result.change = Refreshed::Change::Kept; // the operator's values stay
        return result;
    }
    // With neither a stored row nor a held one, the result stays None with raw -1.
    if (!result.stored) {
        if (result.raw >= 0)
            result.change = Refreshed::Change::Gone;
        return result;
    }
    const int nb = m_fields.baseCount();
    // Only base values and the rowid are copied; the calculated fields are made again from them.
    auto take = [&](int target) {
        DatasetRow &row = m_rows[target];
        for (int i = 0; i < nb; ++i)
            row.v[i] = fresh.v[i];
        row.rowid = fresh.rowid;
        calculate(target);
    };
    if (result.raw >= 0) {
        // A copy, so every column, calculated ones included, can be compared after the row takes
        // the fresh values.
        const DatasetRow before = m_rows[result.raw];
        take(result.raw);
        // Only the indexes over values that changed are stale.
        for (int at = 0; at < before.v.size(); ++at)
            if (!DatasetValues::identical(before.v.value(at), m_rows[result.raw].v.value(at)))
                m_keys.forget(at);
        result.change = Refreshed::Change::Updated;
        return result;
    }
    // append() clears the index and leaves the row hidden; take() then calculates its fields.
    result.raw = append(fresh);
    take(result.raw);
    result.change = Refreshed::Change::Appended;
    return result;
}
