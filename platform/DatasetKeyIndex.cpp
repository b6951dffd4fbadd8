#include "DatasetKeyIndex.h"

#include "DatasetValues.h"

#include <algorithm>

namespace {

constexpr int ScansBeforeIndex = 2;

} // namespace

DatasetKeyIndex::DatasetKeyIndex(const QVector<DatasetRow> &rows)
    : m_rows(rows)
{
}

QVariant DatasetKeyIndex::valueAt(int row, int column) const
{
    return m_rows[row].v.value(column);
}

DatasetKeyIndex::Index &DatasetKeyIndex::build(int column)
{
    Index &index = m_indexes[column];
    if (index.valid)
        return index;
    index.rows.clear();
    index.rows.reserve(m_rows.size());
    for (int row = 0; row < m_rows.size(); ++row) {
        const QVariant v = valueAt(row, column);
        if (!v.isNull())
            index.rows[DatasetValues::keyText(v)].append(row);
    }
    index.valid = true;
    return index;
}

int DatasetKeyIndex::findRow(int column, const QVariant &key)
{
    if (key.isNull() || column < 0)
        return -1;
    Index &index = m_indexes[column];
    if (!index.valid && ++index.scans <= ScansBeforeIndex) {
        for (int row = 0; row < m_rows.size(); ++row)
            if (DatasetValues::same(valueAt(row, column), key))
                return row;
        return -1;
    }
    const Index &built = build(column);
    const auto it = built.rows.constFind(DatasetValues::keyText(key));
    return it == built.rows.cend() ? -1 : firstHolding(it.value(), column, key);
}

int DatasetKeyIndex::firstHolding(const QVector<int> &rows, int column, const QVariant &key) const
{
    // Every value under a text's key text is that text, or a number
    // written so, and the same as the text: the rows need not be read.
    if (key.typeId() == QMetaType::QString)
        return rows.isEmpty() ? -1 : rows.first();
    for (int row : rows)
        if (DatasetValues::same(m_rows[row].v.at(column), key))
            return row;
    return -1;
}

QVector<int> DatasetKeyIndex::findRows(int column, const QVariantList &keys)
{
    QVector<int> found(keys.size(), -1);
    if (column < 0 || keys.isEmpty())
        return found;
    const Index &built = build(column);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QVariant &key = keys.at(i);
        if (key.isNull())
            continue;
        const auto it = built.rows.constFind(DatasetValues::keyText(key));
        if (it != built.rows.cend())
            found[i] = firstHolding(it.value(), column, key);
    }
    return found;
}

int DatasetKeyIndex::findVisible(int column, const QVariant &key, const QVector<int> &visible)
{
    if (key.isNull() || column < 0)
        return -1;
    Index &index = m_indexes[column];
    if (!index.valid && index.scans < ScansBeforeIndex) {
        ++index.scans;
        for (int i = 0; i < visible.size(); ++i)
            if (DatasetValues::same(valueAt(visible[i], column), key))
                return i;
        return -1;
    }
    if (findRow(column, key) < 0)
        return -1;
    int best = -1;
    for (int row : m_indexes[column].rows.value(DatasetValues::keyText(key))) {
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
    m_indexes[column].scans = ScansBeforeIndex;
    if (findRow(column, key) < 0)
        return {};
    QVector<int> rows = m_indexes[column].rows.value(DatasetValues::keyText(key));
    std::sort(rows.begin(), rows.end());
    return rows;
}

int DatasetKeyIndex::position(int row, const QVector<int> &visible)
{
    if (!m_positionsValid) {
        m_positions.fill(-1, m_rows.size());
        for (int i = 0; i < visible.size(); ++i)
            m_positions[visible[i]] = i;
        m_positionsValid = true;
    }
    return row >= 0 && row < m_positions.size() ? m_positions[row] : -1;
}

void DatasetKeyIndex::clear()
{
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
