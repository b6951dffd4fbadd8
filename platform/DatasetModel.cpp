/*
 * A flat Qt table over a dataset's visible rows. Its columns are a copy of fieldNames taken at
 * construction and replaced only when the outermost reset ends. Dataset, a friend, brackets its
 * changes with the begin/end calls; while a reset is open, rowCount is zero, so views read no rows
 * mid-change. Reads and writes go to the dataset by row position and field name, and the field
 * index is looked up on each call.
 */
#include "DatasetModel.h"

#include "Dataset.h"

#include <algorithm>

// The dataset is the QObject parent, so the model is deleted with it.
DatasetModel::DatasetModel(Dataset *dataset)
    : QAbstractTableModel(dataset)
    , m_dataset(dataset)
    , m_fields(dataset->fieldNames())
{
}

int DatasetModel::column(const QString &field) const
{
    // Linear, case-insensitive search; the first of two names that differ only in case wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString DatasetModel::field(int column) const
{
    return column >= 0 && column < m_fields.size() ? m_fields.at(column) : QString();
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // During an open reset this also makes data() return nothing, as data() checks rows against
    // rowCount().
    if (parent.isValid() || m_resetDepth > 0)
        return 0;
    return m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    if (index.row() >= rowCount() || index.column() >= m_fields.size())
        return QVariant();
    return m_dataset->valueAt(index.row(), m_dataset->fieldIndex(m_fields.at(index.column())));
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return field(section);
    // Vertical headers count from 1: section 0 shows 1.
    return section + 1;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString name = field(index.column());
    // The cursor is moved to the edited row first, since value and setValue act on the current
    // row.
    if (m_dataset->recNo() != index.row())
        m_dataset->moveTo(index.row());
    // An equal value while browsing returns true without calling setValue, so the row does not
    // enter Edit state; in any other state the value is set anyway.
    if (m_dataset->value(name) == value && m_dataset->state() == Dataset::State::Browse)
        return true;
    m_dataset->setValue(name, value);
    return true;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_dataset->isReadOnly() && m_dataset->isFieldWritable(field(index.column())))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::submit()
{
    // Bound dialogs store or discard the row themselves.
    return true;
}

void DatasetModel::beginDatasetReset()
{
    // Only the outermost begin starts a model reset. For example, depth goes 0→1 (begin) and 1→2
    // (nothing); then 2→1 (nothing) and 1→0 (fields re-read, end).
    if (m_resetDepth++ == 0)
        beginResetModel();
}

void DatasetModel::endDatasetReset()
{
    if (--m_resetDepth == 0) {
        // Field names are re-read before endResetModel, so views see the new columns with the
        // reset.
        m_fields = m_dataset->fieldNames();
        endResetModel();
    }
}

void DatasetModel::beginRowInsert(int row)
{
    beginInsertRows(QModelIndex(), row, row);
}

void DatasetModel::endRowInsert()
{
    endInsertRows();
}

void DatasetModel::beginRowRemove(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
}

void DatasetModel::endRowRemove()
{
    endRemoveRows();
}

void DatasetModel::rowValuesChanged(int row)
{
    if (m_fields.isEmpty() || row < 0)
        return;
    emit dataChanged(index(row, 0), index(row, int(m_fields.size()) - 1), {Qt::DisplayRole, Qt::EditRole});
}

void DatasetModel::rowsValuesChanged(const QVector<int> &rows, const QStringList &fields)
{
    // The span runs from the smallest to the largest column of the named fields, so columns in
    // between are included: fields at columns 4 and 1 give 1..4. Names the model lacks are
    // skipped.
    int firstColumn = -1;
    int lastColumn = -1;
    for (const QString &name : fields) {
        const int at = column(name);
        if (at < 0)
            continue;
        firstColumn = firstColumn < 0 ? at : std::min(firstColumn, at);
        lastColumn = std::max(lastColumn, at);
    }
    if (m_fields.isEmpty() || firstColumn < 0)
        return;
    // Ascending positions are grouped into runs of neighbours: rows {2, 3, 4, 9} give one
    // dataChanged for 2..4 and one for 9..9.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype end = i + 1;
        while (end < rows.size() && rows.at(end) == rows.at(end - 1) + 1)
            ++end;
        if (rows.at(i) >= 0)
            emit dataChanged(index(rows.at(i), firstColumn), index(rows.at(end - 1), lastColumn),
                             {Qt::DisplayRole, Qt::EditRole});
        i = end;
    }
}
