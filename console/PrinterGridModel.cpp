/*
 * Gives the printer grid its column titles from a fixed field list and, by watching its source's
 * dataChanged, turns a change of a row's status cell into a background change of the whole row.
 */
#include "PrinterGridModel.h"

PrinterGridModel::PrinterGridModel(QObject *parent)
    : FieldTitleModel(parent)
{
    for (const Column &column : columns())
        setTitle(QString::fromLatin1(column.field), QString::fromLatin1(column.title));
}

const QList<PrinterGridModel::Column> &PrinterGridModel::columns()
{
    // Built once on first call; Firmware's width of 0 leaves it at the grid's default.
    static const QList<Column> list = {
        {"PrinterStatus", "Status", 69},    {"IPAddr", "IP Address", 102},        {"PrinterName", "Name", 127},
        {"PrinterType", "Type", 103},       {"PrinterLocation", "Location", 115}, {"ProfileName", "Profile", 101},
        {"FirmwareVersion", "Firmware", 0},
    };
    return list;
}

void PrinterGridModel::setSourceModel(QAbstractItemModel *source)
{
    // The old source is disconnected first, so a replaced model no longer drives this one.
    if (sourceModel())
        disconnect(sourceModel(), &QAbstractItemModel::dataChanged, this, &PrinterGridModel::sourceValuesChanged);
    FieldTitleModel::setSourceModel(source);
    if (source)
        connect(source, &QAbstractItemModel::dataChanged, this, &PrinterGridModel::sourceValuesChanged);
}

void PrinterGridModel::sourceValuesChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    const int last = columnCount() - 1;
    if (!topLeft.isValid() || !bottomRight.isValid() || last < 0)
        return;
    // Whole rows were signalled already.
    if (topLeft.column() == 0 && bottomRight.column() == last)
        return;
    const int status = sectionOf(QStringLiteral("PrinterStatus"));
    // E.g. with status in section 0, a change to cell (4,0) alone reports row 4, columns 0 to
    // last, with BackgroundRole; a change to column 2 alone is ignored.
    if (status < topLeft.column() || status > bottomRight.column())
        return;
    emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), last), {Qt::BackgroundRole});
}
