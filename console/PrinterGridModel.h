#pragma once

#include "FieldTitleModel.h"

// The printer grid's view of the printer query: column titles for the fields
// the grid shows. Which fields are shown, and in what order, is columns().
//
// A row is painted in its printer's status colour, so a change of the status
// changes every cell of the row: the model says so for the whole row
// (Qt::BackgroundRole) whenever its source reports the status as changed.
class PrinterGridModel : public FieldTitleModel
{
    Q_OBJECT
public:
    struct Column {
        const char *field;
        const char *title;
        int width; // 0: the grid's default
    };

    explicit PrinterGridModel(QObject *parent = nullptr);

    // The grid's columns, left to right.
    static const QList<Column> &columns();

    void setSourceModel(QAbstractItemModel *source) override;

private:
    void sourceValuesChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
};
