#pragma once

#include "Dataset.h"
#include "DatasetKeyIndex.h"
#include "DatasetReader.h"
#include "DatasetSource.h"

class Database;
class DatasetFields;

// The rows a dataset read, the visible list over them (master link, filter
// and sort applied) and the key index that finds both. Values this program
// just stored, and single rows read again, are taken into the rows in place,
// without a full re-read. Rows are addressed by their place in read order,
// visible rows by their position in the list; telling the views and the
// cursor what changed stays with the dataset.
class DatasetRows
{
public:
    DatasetRows(const Dataset &owner, const DatasetFields &fields, DatasetReader &reader);

    // --- reading --------------------------------------------------------------
    // Reads every row in the layout the fields were set up for; the rows are
    // left as they were when it throws. The visible list is built after.
    void read(Database &db);
    void clear(); // no rows, nothing visible
    // What a read would give may differ from the rows now (the source
    // changed): a whole column is not taken until the next read.
    void forgetMatch() { m_matched = {}; }

    int count() const { return int(m_rows.size()); }
    DatasetRow &row(int raw) { return m_rows[raw]; }
    const DatasetRow &row(int raw) const { return m_rows[raw]; }
    // A field's value in a row, held or looked up; null out of range.
    QVariant value(int raw, int field) const;
    void calculate(int raw); // the calculated fields made again

    // --- the visible list -----------------------------------------------------
    // Only the rows whose field holds key (none for a null key).
    struct Link {
        int field;
        QVariant key;
    };
    // Builds the list again from every row, or the linked ones, keeping those
    // the filter (when set) passes, in the order of less or else of the
    // fields named (an empty list keeps the read order).
    void build(const Link *link, const Dataset::RowFilter &filter, const Dataset::RowLess &less,
               const QStringList &sortFields);
    void hideAll();
    const QVector<int> &visible() const { return m_visible; }
    int visibleCount() const { return int(m_visible.size()); }
    int rawAt(int pos) const { return m_visible[pos]; }
    int position(int raw); // -1 when hidden
    int find(int field, const QVariant &key); // the first row in read order; -1 when none
    int findVisible(int field, const QVariant &key); // the first visible position; -1 when none

    // --- changes the dataset makes ---------------------------------------------
    int append(const DatasetRow &row); // hidden; returns its place
    void show(int pos, int raw); // into the visible list at pos
    // Takes a row out of the rows and, when shown at pos (>= 0), out of the list.
    void erase(int raw, int pos);
    // The operator's value for a base field of a row; calculations follow.
    void setValue(int raw, int field, const QVariant &value);
    void valuesChanged(); // rows were written to directly: the indexes go

    // --- values just stored --------------------------------------------------------
    // The row takes value into field (a stored one), calculations follow;
    // false when it already held it.
    bool take(int raw, int field, const QVariant &value);
    struct Taken {
        QVector<bool> taken; // per key: a row took its value
        QVector<int> positions; // the visible rows changed, ascending
        QStringList fields; // the field and the calculated fields that changed
    };
    // take() for the row of each key in turn (the held row excepted).
    Taken takeEach(int keyField, const QVariantList &keys, int field, const QVariantList &values, int held);
    // Every row takes value into field, when the store of rowsStored rows is
    // provably the one change since the rows last matched the database;
    // false, changing nothing, otherwise. The list is to be built again.
    bool takeColumn(Database &db, int field, const QVariant &value, qint64 rowsStored);

    // What refresh() did with the row read again.
    struct Refreshed {
        enum class Change { None, Kept, Updated, Appended, Gone } change = Change::None;
        bool stored = false; // the database holds the row
        int raw = -1; // the row changed, appended (hidden) or to be erased
    };
    // Reads the row whose keyField (a base field) holds key again: the row
    // takes it (the held row keeps its values), or it is appended; a row the
    // database no longer holds is left for the dataset to erase.
    Refreshed refresh(Database &db, int keyField, const QVariant &key, int held);

private:
    // Puts value into a row's field; false when it already held it.
    // Calculations in `following` are made again; the columns whose values
    // changed are marked in `stale`.
    bool storeTaken(int raw, int field, const QVariant &value, const QVector<int> &following, QVector<bool> &stale);
    void forgetStale(const QVector<bool> &stale);
    void sort(const Dataset::RowLess &less, const QStringList &sortFields);

    const Dataset &m_owner; // the rows' calculations read them through it
    const DatasetFields &m_fields;
    DatasetReader &m_reader;
    QVector<DatasetRow> m_rows; // read order
    QVector<int> m_visible; // rows in view order
    DatasetKeyIndex m_keys{m_rows};
    // Where the connection stood when the rows last matched the database:
    // set by a full read, moved on by the stores the rows took; invalid
    // (changes < 0) when what was read may differ.
    DatasetReader::Mark m_matched;
};
