#pragma once

#include "FieldTitleModel.h"

// The printer grid's view of the printer query: column titles for the fields
// the grid shows. Which fields are shown, and in what order, is columns().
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
};
