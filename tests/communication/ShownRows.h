#pragma once

#include "Dataset.h"

#include <QStringList>

// The printer list as the grid shows it, for comparing a turn's result with
// a full re-read.

// The printer of every row shown, in order.
inline QStringList shownKeys(Dataset *printers)
{
    QStringList keys;
    for (int row = 0; row < printers->recordCount(); ++row)
        keys << printers->value(row, QStringLiteral("PrinterID")).toString();
    return keys;
}

// Every field of every row shown, in order, with the type the value has.
inline QStringList shownRows(Dataset *printers)
{
    QStringList rows;
    const QStringList fields = printers->fieldNames();
    for (int row = 0; row < printers->recordCount(); ++row) {
        QStringList values;
        for (const QString &field : fields) {
            const QVariant value = printers->value(row, field);
            values << QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}
