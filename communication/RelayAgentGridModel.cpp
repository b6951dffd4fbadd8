/*
 * Passes the agent query's rows and data through unchanged and replaces only the horizontal
 * display headers. Each source header is read as a field name and swapped for the title of the
 * matching entry in the column list; a field with no entry keeps its own name as its title.
 */
#include "RelayAgentGridModel.h"

RelayAgentGridModel::RelayAgentGridModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
}

const QList<RelayAgentGridModel::Column> &RelayAgentGridModel::columns()
{
    // This function-local static is built once, on the first call, and is shared by every
    // instance.
    static const QList<Column> list = {
        {"IpAddr", "IP Address"},
        {"Port", "Port"},
        {"Description", "Description"},
    };
    return list;
}

QString RelayAgentGridModel::fieldName(int section) const
{
    if (!sourceModel())
        return QString();
    return sourceModel()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
}

int RelayAgentGridModel::sectionOf(const QString &field) const
{
    // Matching by name rather than position means the result does not depend on the order of the
    // query's columns. Without a source model there are no columns, so the result is -1.
    for (int section = 0; section < columnCount(); ++section)
        if (fieldName(section) == field)
            return section;
    return -1;
}

QVariant RelayAgentGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const QString field = fieldName(section);
        for (const Column &column : columns())
            if (field == QLatin1String(column.field))
                return QString::fromLatin1(column.title);
        return field;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}
