#include "PrinterGridModel.h"

PrinterGridModel::PrinterGridModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
}

const QList<PrinterGridModel::Column> &PrinterGridModel::columns()
{
    static const QList<Column> list = {
        {"PrinterStatus", "Status", 69},
        {"IPAddr", "IP Address", 102},
        {"PrinterName", "Name", 127},
        {"PrinterType", "Type", 103},
        {"PrinterLocation", "Location", 115},
        {"ProfileName", "Profile", 101},
        {"FirmwareVersion", "Firmware", 0},
    };
    return list;
}

QString PrinterGridModel::fieldName(int section) const
{
    if (!sourceModel())
        return QString();
    return sourceModel()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
}

int PrinterGridModel::sectionOf(const QString &field) const
{
    for (int section = 0; section < columnCount(); ++section)
        if (fieldName(section) == field)
            return section;
    return -1;
}

QVariant PrinterGridModel::headerData(int section, Qt::Orientation orientation, int role) const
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
