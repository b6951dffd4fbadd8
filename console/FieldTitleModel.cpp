/*
 * Passes a source model through unchanged except for horizontal display headers. The source's
 * header text is taken as the field name and replaced by any title given through setTitle, while
 * fields without a title keep the source header. columnOf finds a column by that same field name.
 */
#include "FieldTitleModel.h"

FieldTitleModel::FieldTitleModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
}

void FieldTitleModel::setTitle(const QString &field, const QString &title)
{
    m_titles.insert(field, title);
    // The whole header range is announced because a field name may head any column.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int FieldTitleModel::columnOf(const QString &field) const
{
    if (!sourceModel())
        return -1;
    // Linear search on the source headers: the first match wins, and there is -1 with no source or
    // no match.
    for (int c = 0; c < sourceModel()->columnCount(); ++c)
        if (sourceModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == field)
            return c;
    return -1;
}

QVariant FieldTitleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && sourceModel()) {
        const QString field = sourceModel()->headerData(section, orientation, role).toString();
        const auto it = m_titles.constFind(field);
        if (it != m_titles.constEnd())
            return *it;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}
