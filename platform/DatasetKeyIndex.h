#pragma once

#include "DatasetSource.h"

#include <QHash>
#include <QVector>

// Finds a dataset's rows by the value of one of their columns, and a row's
// place among the visible rows. Rows are addressed by their place in read
// order, columns by their place in DatasetRow::v.
//
// A column gets a hash only once it has been searched a few times since its
// values last changed: one search after a re-read is cheaper as a scan, a
// stream of them (status answers, detail links) as a hash.
class DatasetKeyIndex
{
public:
    explicit DatasetKeyIndex(const QVector<DatasetRow> &rows);

    // The first row in read order holding key; -1 when none (or key is null).
    int findRow(int column, const QVariant &key);
    // findRow for each key, in order; the column is indexed at once, as a
    // batch is a stream of searches.
    QVector<int> findRows(int column, const QVariantList &keys);
    // The first visible position whose row holds key; -1 when none.
    int findVisible(int column, const QVariant &key, const QVector<int> &visible);
    // Every row whose value meets key in the hash, in read order; the column
    // is indexed at once (links are followed often).
    QVector<int> rowsWith(int column, const QVariant &key);
    // The visible position of a row; -1 when it is hidden.
    int position(int row, const QVector<int> &visible);

    void clear(); // values or rows changed
    void forget(int column); // one column's values changed
    void forgetPositions(); // the visible rows changed

private:
    struct FirstRow {
        int row = -1;
    };
    // Most key texts are held by one row: it is kept in place, and only the
    // later rows of a text held by several get a list of their own.
    struct Index {
        bool valid = false;
        int scans = 0;
        QHash<QString, FirstRow> first;
        QHash<QString, QVector<int>> more;
    };
    QVariant valueAt(int row, int column) const;
    // The rows under a key text, in read order.
    static QVector<int> rowsUnder(const Index &index, const QString &text);
    // The first row under key's text that holds key; -1 when none.
    int firstHolding(const Index &index, int column, const QVariant &key) const;
    Index &build(int column);

    const QVector<DatasetRow> &m_rows;
    QHash<int, Index> m_indexes;
    QVector<int> m_positions;
    bool m_positionsValid = false;
};
