#include "PrinterGridModel.h"

PrinterGridModel::PrinterGridModel(QObject *parent)
    : FieldTitleModel(parent)
{
    for (const Column &column : columns())
        setTitle(QString::fromLatin1(column.field), QString::fromLatin1(column.title));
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
