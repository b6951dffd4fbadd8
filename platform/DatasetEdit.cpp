/*
 * Holds one edit's state: begin snapshots the row and clears the per-field flags, changes turns
 * the flags into what a store writes, and erased keeps returnRaw pointing at the same row.
 */
#include "DatasetEdit.h"

#include "DatasetValues.h"

#include <algorithm>

void DatasetEdit::begin(int row, const DatasetRow &values, int baseCount)
{
    raw = row;
    original = values;
    modified.fill(false, baseCount);
}

bool DatasetEdit::isModified() const
{
    return std::any_of(modified.cbegin(), modified.cend(), [](bool m) { return m; });
}

void DatasetEdit::changes(const DatasetRow &row, const QStringList &columns, bool inserting, QStringList &names,
                          QVariantList &values) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (!modified.value(i))
            continue;
        // A field set back to its original value is skipped, so retyping the same text writes
        // nothing.
        if (!inserting && DatasetValues::identical(row.v[i], original.v[i]))
            continue;
        if (inserting && row.v[i].isNull())
            continue;
        names << columns[i];
        values << row.v[i];
    }
}

void DatasetEdit::erased(int row)
{
    // With returnRaw 5, erasing row 3 gives 4; erasing row 5 itself gives -1.
    if (returnRaw > row)
        --returnRaw;
    else if (returnRaw == row)
        returnRaw = -1;
}
