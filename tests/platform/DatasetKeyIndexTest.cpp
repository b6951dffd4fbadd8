#include "DatasetKeyIndex.h"
#include "DatasetValues.h"

#include <QtNumeric>

#include <gtest/gtest.h>

namespace {

// Rows of one column each, in read order.
QVector<DatasetRow> rowsOf(const QVariantList &values)
{
    QVector<DatasetRow> rows;
    for (const QVariant &value : values)
        rows.append(DatasetRow{{value}, -1});
    return rows;
}

// What the index must agree with: the rows read one by one.
QVector<int> scanned(const QVector<DatasetRow> &rows, const QVariant &key)
{
    QVector<int> found;
    if (key.isNull())
        return found;
    for (int row = 0; row < rows.size(); ++row)
        if (DatasetValues::same(rows.at(row).v.at(0), key))
            found << row;
    return found;
}

} // namespace

TEST(DatasetKeyIndex, FindsWhatReadingEveryRowFinds)
{
    // Texts, numbers of several types written alike, a text held by several
    // rows, nulls; a number that is not the same as itself, written as a
    // text that is.
    const QVariantList values = {QStringLiteral("A"),
                                 7,
                                 QStringLiteral("7"),
                                 7.0,
                                 QVariant(),
                                 QStringLiteral("B"),
                                 QStringLiteral("A"),
                                 2.5,
                                 qint64(7),
                                 QStringLiteral("a"),
                                 qQNaN(),
                                 QStringLiteral("nan")};
    const QVariantList keys = {QStringLiteral("A"),
                               QStringLiteral("a"),
                               QStringLiteral("B"),
                               QStringLiteral("7"),
                               7,
                               7.0,
                               qint64(7),
                               2.5,
                               QStringLiteral("2.5"),
                               QStringLiteral("C"),
                               3,
                               QVariant(),
                               qQNaN(),
                               QStringLiteral("nan")};
    const QVector<DatasetRow> rows = rowsOf(values);
    const QVector<int> visible = {9, 6, 3, 1, 0, 5}; // some rows, in an order of their own
    for (int searchesBefore : {0, 1, 5}) { // scans first, or the hash at once
        SCOPED_TRACE(searchesBefore);
        DatasetKeyIndex index(rows);
        for (int i = 0; i < searchesBefore; ++i)
            index.findRow(0, QStringLiteral("warm"));
        QVector<int> firsts;
        for (const QVariant &key : keys) {
            SCOPED_TRACE(key.isNull() ? std::string("null") : key.toString().toStdString() + " " + key.typeName());
            const QVector<int> all = scanned(rows, key);
            const int first = all.isEmpty() ? -1 : all.first();
            firsts << first;
            EXPECT_EQ(index.findRow(0, key), first);
            // Links take every row meeting the key in the hash: its text.
            QVector<int> meeting;
            for (int row = 0; row < rows.size() && !key.isNull(); ++row) {
                const QVariant &held = rows.at(row).v.at(0);
                if (!held.isNull() && DatasetValues::keyText(held) == DatasetValues::keyText(key))
                    meeting << row;
            }
            EXPECT_EQ(index.rowsWith(0, key), meeting);
            int firstVisible = -1;
            for (int pos = 0; pos < visible.size() && firstVisible < 0; ++pos)
                if (all.contains(visible.at(pos)))
                    firstVisible = pos;
            EXPECT_EQ(index.findVisible(0, key, visible), firstVisible);
        }
        EXPECT_EQ(DatasetKeyIndex(rows).findRows(0, keys), firsts);
        EXPECT_EQ(index.findRows(0, keys), firsts);
    }
}
