/*
 * Finds rows by one column's value. The first searches of a column scan the rows; later ones go
 * through a hash from DatasetValues::keyText to rows. Because different values can share a key
 * text, hash hits are checked again with DatasetValues::same. Visible positions come from a
 * row-to-position table filled on first use. Nothing here notices changes on its own: the owner
 * must call clear, forget or forgetPositions whenever rows, a column's values or the visible set
 * change.
 */
#include "DatasetKeyIndex.h"

#include "DatasetValues.h"

namespace {

// findRow scans a column for its first two searches since its index was last dropped; the third
// builds the hash. Each later search reuses that hash.
constexpr int ScansBeforeIndex = 2;

} // namespace

DatasetKeyIndex::DatasetKeyIndex(const QVector<DatasetRow> &rows)
    : m_rows(rows)
{
}

QVariant DatasetKeyIndex::valueAt(int row, int column) const
{
    // QVector::value gives a null QVariant past the row's end, so a short row never matches a
    // non-null key.
    return m_rows[row].v.value(column);
}

DatasetKeyIndex::Index &DatasetKeyIndex::build(int column)
{
    // operator[] creates an invalid Index for an unseen column; its scan count goes back to zero
    // only when forget or clear removes it.
    Index &index = m_indexes[column];
    if (index.valid)
        return index;
    index.first.clear();
    index.more.clear();
    index.first.reserve(m_rows.size());
    for (int row = 0; row < m_rows.size(); ++row) {
        const QVector<QVariant> &values = m_rows[row].v;
        // Null values and rows too short for the column are never hashed, so the hash holds no row
        // for a null key.
        if (column >= values.size() || values.at(column).isNull())
            continue;
        const QString text = DatasetValues::keyText(values.at(column));
        // Rows are taken in ascending order. For example, rows 2, 5 and 9 all under the text "7"
        // give first["7"].row = 2 and more["7"] = {5, 9}.
        FirstRow &first = index.first[text];
        if (first.row < 0)
            first.row = row;
        else
            index.more[text].append(row);
    }
    index.valid = true;
    return index;
}

QVector<int> DatasetKeyIndex::rowsUnder(const Index &index, const QString &text)
{
    const auto it = index.first.constFind(text);
    if (it == index.first.cend())
        return {};
    // The first row, then the more list, which build appended in ascending order, so the result is
    // in read order.
    QVector<int> rows{it->row};
    rows += index.more.value(text);
    return rows;
}

int DatasetKeyIndex::firstHolding(const Index &index, int column, const QVariant &key) const
{
    const QString text = DatasetValues::keyText(key);
    const auto it = index.first.constFind(text);
    if (it == index.first.cend())
        return -1;
    // Every value under a text's key text is that text, or a number
    // written so, and the same as the text: the rows need not be read.
    if (key.typeId() == QMetaType::QString)
        return it->row;
    // A non-string key may share its text with a value of another type, so each candidate is
    // compared with same() in read order.
    if (DatasetValues::same(m_rows[it->row].v.at(column), key))
        return it->row;
    for (int row : index.more.value(text))
        if (DatasetValues::same(m_rows[row].v.at(column), key))
            return row;
    return -1;
}

int DatasetKeyIndex::findRow(int column, const QVariant &key)
{
    if (key.isNull() || column < 0)
        return -1;
    Index &index = m_indexes[column];
    // The counter rises only while the index is invalid. Calls 1 and 2 (scans 1, 2) scan; call 3
    // (scans 3) builds. After that the short-circuit skips the count.
    if (!index.valid && ++index.scans <= ScansBeforeIndex) {
        for (int row = 0; row < m_rows.size(); ++row)
            if (DatasetValues::same(valueAt(row, column), key))
                return row;
        return -1;
    }
    return firstHolding(build(column), column, key);
}

QVector<int> DatasetKeyIndex::findRows(int column, const QVariantList &keys)
{
    QVector<int> found(keys.size(), -1);
    if (column < 0 || keys.isEmpty())
        return found;
    // The hash is built at once, whatever the scan count.
    const Index &built = build(column);
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (!keys.at(i).isNull())
            found[i] = firstHolding(built, column, keys.at(i));
    return found;
}

int DatasetKeyIndex::findVisible(int column, const QVariant &key, const QVector<int> &visible)
{
    if (key.isNull() || column < 0)
        return -1;
    Index &index = m_indexes[column];
    // The result is a position in visible, not a row number.
    if (!index.valid && index.scans < ScansBeforeIndex) {
        ++index.scans;
        for (int i = 0; i < visible.size(); ++i)
            if (DatasetValues::same(valueAt(visible[i], column), key))
                return i;
        return -1;
    }
    // This call builds the index if needed and rules out keys that no row holds.
    if (findRow(column, key) < 0)
        return -1;
    int best = -1;
    // Rows sharing the key text are checked with same(), and the smallest visible position wins.
    // For example, rows 3 and 8 holding key with visible = [8, 3] give positions 1 and 0, so the
    // result is 0.
    for (int row : rowsUnder(m_indexes[column], DatasetValues::keyText(key))) {
        if (!DatasetValues::same(valueAt(row, column), key))
            continue;
        const int pos = position(row, visible);
        if (pos >= 0 && (best < 0 || pos < best))
            best = pos;
    }
    return best;
}

QVector<int> DatasetKeyIndex::rowsWith(int column, const QVariant &key)
{
    if (key.isNull() || column < 0)
        return {};
    // With scans at the limit, the findRow below builds the index even on a first search.
    m_indexes[column].scans = ScansBeforeIndex;
    if (findRow(column, key) < 0)
        return {};
    // Rows are not checked again with same(), so this returns every row under key's text.
    return rowsUnder(m_indexes[column], DatasetValues::keyText(key));
}

int DatasetKeyIndex::position(int row, const QVector<int> &visible)
{
    if (!m_positionsValid) {
        // Built from the visible list first passed in, and kept until forgetPositions; hidden rows
        // stay -1.
        m_positions.fill(-1, m_rows.size());
        for (int i = 0; i < visible.size(); ++i)
            m_positions[visible[i]] = i;
        m_positionsValid = true;
    }
    return row >= 0 && row < m_positions.size() ? m_positions[row] : -1;
}

void DatasetKeyIndex::clear()
{
    // Drops every column's index and its scan count, so each column starts scanning again.
    m_indexes.clear();
    m_positionsValid = false;
}

void DatasetKeyIndex::forget(int column)
{
    m_indexes.remove(column);
}

void DatasetKeyIndex::forgetPositions()
{
    m_positionsValid = false;
}
