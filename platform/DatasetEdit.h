#pragma once

#include "DatasetSource.h"

// The row a dataset is editing or inserting: its place among the rows, the
// values it had, the base fields the operator set, and the row that was
// current before an insert (where a cancel goes back to).
struct DatasetEdit {
    int raw = -1; // -1 while browsing
    DatasetRow original;
    QVector<bool> modified; // per base field
    int returnRaw = -1;

    void begin(int row, const DatasetRow &values, int baseCount);
    bool isModified() const;
    // What a store writes of row: the fields set, and changed from the
    // original (an edit) or not null (an insert), with their values.
    void changes(const DatasetRow &row, const QStringList &columns, bool inserting, QStringList &names,
                 QVariantList &values) const;
    // A row left the rows: the places after it move up.
    void erased(int row);
};
