/*
 * Registers a header title for each agent query field listed in columns(), in the order that list
 * gives.
 */
#include "RelayAgentGridModel.h"

RelayAgentGridModel::RelayAgentGridModel(QObject *parent)
    : FieldTitleModel(parent)
{
    for (const Column &column : columns())
        setTitle(QString::fromLatin1(column.field), QString::fromLatin1(column.title));
}

const QList<RelayAgentGridModel::Column> &RelayAgentGridModel::columns()
{
    static const QList<Column> list = {
        {"IpAddr", "IP Address"},
        {"Port", "Port"},
        {"Description", "Description"},
    };
    return list;
}
