/*
 * Relabels the horizontal headers of a source model. The source's display header names each
 * column's field, and a title set for that field replaces it. Other roles and the vertical header
 * pass through unchanged.
 */
#include "FieldTitleModel.h"

FieldTitleModel::FieldTitleModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
}

void FieldTitleModel::setTitle(const QString &field, const QString &title)
{
    m_titles.insert(field, title);
    // Every section is announced because the field may head any column. With no columns, the
    // signal would carry a last section of -1.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QString FieldTitleModel::fieldName(int section) const
{
    if (!sourceModel())
        return QString();
    return sourceModel()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
}

int FieldTitleModel::sectionOf(const QString &field) const
{
    if (!sourceModel())
        return -1;
    // A field that heads two columns yields the first of them.
    for (int c = 0; c < sourceModel()->columnCount(); ++c)
        if (fieldName(c) == field)
            return c;
    return -1;
}

QVariant FieldTitleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const QString field = fieldName(section);
        const auto it = m_titles.constFind(field);
        return it != m_titles.constEnd() ? *it : field;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}
