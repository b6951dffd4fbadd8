#pragma once

#include "DbError.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class Database;
class DatasetLink;
class DatasetModel;

// A cursor with a current row over a table or a SELECT on one Database, the
// stand-in for the data-aware datasets the console was designed around. Rows
// are read into memory on open/requery; filter and sort work on those rows.
// Stores write only the changed fields, with bound parameters.
class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class ErrorAction { Fail, Abort };

    // Read-only view of one row, handed to filters, sorts and calculations.
    class Record
    {
    public:
        Record(const Dataset *dataset, int rawRow)
            : m_dataset(dataset)
            , m_raw(rawRow)
        {
        }
        QVariant value(const QString &field) const;
        int rawRow() const { return m_raw; }

    private:
        const Dataset *m_dataset;
        int m_raw;
    };

    using RowFilter = std::function<bool(const Record &)>;
    using RowLess = std::function<bool(const Record &, const Record &)>;
    using Calculation = std::function<QVariant(const Record &)>;

    Dataset(Database *database, const QString &name, QObject *parent = nullptr);
    ~Dataset() override;

    QString name() const { return m_name; }
    Database *database() const { return m_database; }

    // --- what the dataset reads -------------------------------------------
    // A whole table or saved query (view), optionally ordered ("ProfileID",
    // "RecipName"; texts without regard to case). Stores go to the same table,
    // the row found by its rowid; a view is read only.
    void setTable(const QString &table, const QString &orderBy = QString());
    // A SELECT; named parameters (:ProID) take the values of setParameter.
    void setQuery(const QString &selectSql);
    void setParameter(const QString &name, const QVariant &value);
    QVariant parameter(const QString &name) const;
    // Runs the query text as an action (UPDATE, DELETE, INSERT) with the
    // parameters; returns the rows affected. Throws DbError.
    int execute();
    // For a query: the table that stores go to and the fields that identify a
    // row there (by their values as read); only writableFields are written.
    void setUpdateTable(const QString &table, const QStringList &keyFields, const QStringList &writableFields);
    // A field computed for each row when read (IPAddr).
    void addCalculatedField(const QString &field, Calculation calculation);
    // The same for a calculation that reads only `reads`: a value taken into
    // another field leaves it as it is.
    void addCalculatedField(const QString &field, Calculation calculation, const QStringList &reads);
    // A field showing resultField of the row of `source` whose sourceKey equals
    // this row's keyField (RecipName of BookEOpts).
    void addLookupField(const QString &field, Dataset *source, const QString &keyField, const QString &sourceKey,
                        const QString &resultField);
    // Shows only rows whose detailField equals the master's current masterField;
    // follows the master's scrolls and requeries. New rows get the link value.
    void setMaster(Dataset *master, const QString &masterField, const QString &detailField);

    // --- opening -------------------------------------------------------------
    void open(); // throws DbError; positions on the first row
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    void requery(); // re-reads; current row goes to the first row
    // Re-reads the one row whose keyField equals key from the database and
    // updates it in place (gone from the database: removed; new: appended).
    // The row keeps its place (filter and sort are applied at the next
    // re-read) and the cursor stays. Returns whether the database holds it.
    bool refreshRow(const QString &keyField, const QVariant &key);
    // This program just stored `value` in `field` of the row whose keyField
    // holds key, and nothing else of the row changed: the row takes it
    // without reading it back (calculations and searches follow). False when
    // no row has the key, or for the row being edited, which keeps the
    // operator's values. A field that is not stored is an error.
    bool takeStoredValue(const QString &keyField, const QVariant &key, const QString &field, const QVariant &value);
    // takeStoredValue for many rows of one field, keys[i] taking values[i]
    // in turn, with the views told of the changed rows once, a range at a
    // time. Returns, for each key, whether a row took its value.
    QVector<bool> takeStoredValues(const QString &keyField, const QVariantList &keys, const QString &field,
                                   const QVariantList &values);
    // This program just stored `value` in `field` of every row the dataset
    // reads, changing rowsStored rows: the rows take it without a re-read
    // when that is provably what a re-read would give (nothing else was
    // stored on this connection or committed by another since the rows
    // last matched the database). The list is then built again and the
    // cursor goes first, as after requery(). False, changing nothing, when
    // the rows need a re-read instead. A field that is not stored is an error.
    bool takeStoredColumn(const QString &field, const QVariant &value, qint64 rowsStored);
    State state() const { return m_state; }
    QStringList fieldNames() const; // table columns, then calculated and lookup fields
    int fieldIndex(const QString &field) const; // position in fieldNames(), -1 when unknown
    // The order in which the fields are declared; the named fields come first
    // in this order, the others follow in read order.
    void setFieldOrder(const QStringList &fields);
    // Field properties the bound controls read: a tag (the grid's sort key),
    // an edit mask, and a required flag that post() enforces with
    // "Field '%s' must have a value".
    void setFieldTag(const QString &field, int tag);
    int fieldTag(const QString &field) const;
    void setFieldEditMask(const QString &field, const QString &mask);
    QString fieldEditMask(const QString &field) const;
    void setFieldRequired(const QString &field, bool required);
    bool fieldRequired(const QString &field) const;
    // Whether a store writes the field (table columns; not calculated or
    // lookup fields, not fields of other tables of a query).
    bool isFieldWritable(const QString &field) const;
    bool isReadOnly() const;

    // --- the cursor, over the rows that pass the filter, in sort order --------
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const { return m_current; } // 0-based, -1 when empty
    void first();
    void last();
    void next();
    bool eof() const { return m_eof; } // next() moved past the last row
    bool bof() const { return m_bof; }
    void moveTo(int row);

    // Null without a current row; an unknown field throws DbError.
    QVariant value(const QString &field) const; // current row
    QVariant value(int row, const QString &field) const; // visible row
    bool isNull(const QString &field) const { return value(field).isNull(); }

    // --- editing --------------------------------------------------------------
    // setValue on a browsed row puts it into Edit state first (as typing into a
    // bound control does).
    void setValue(const QString &field, const QVariant &value);
    void edit();
    void insert(); // a new row at the cursor, Insert state
    void append(); // a new row at the end, Insert state
    void post(); // stores; throws DbError unless onPostError aborts
    void cancel();
    void remove(); // runs beforeDelete first; throws DbError
    bool isModified() const;

    // --- searching ------------------------------------------------------------
    bool locate(const QString &field, const QVariant &value, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    QVariant lookup(const QString &keyField, const QVariant &key, const QString &resultField) const;

    // --- filter and sort --------------------------------------------------------
    void setFilter(RowFilter filter);
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }
    // Sort by fields in order, ascending, stable: nulls first, numbers by
    // value, texts without regard to case. The order holds across re-reads; an
    // empty list keeps the read order; an unknown field is refused (DbError)
    // and the order stays. The cursor goes to the first row.
    void setSortFields(const QStringList &fields);
    void setSort(RowLess less); // for sorts fields cannot express
    QStringList sortFields() const { return m_sortFields; }

    // While disabled, views and details do not follow the cursor; enabling
    // again brings them to the current state in one step.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // A table model over the visible rows for views and QDataWidgetMapper;
    // owned by the dataset. Editing through it edits the dataset's row.
    DatasetModel *model();

    // --- handlers -----------------------------------------------------------
    std::function<void(Dataset &)> beforeDelete;
    std::function<void(Dataset &)> afterScroll;
    std::function<void(Dataset &)> afterPost;
    // A database error while storing or deleting; Abort swallows it.
    std::function<ErrorAction(Dataset &, const DbError &)> onPostError;

signals:
    void currentChanged(int row); // the cursor moved (after afterScroll)
    void rowsReset(); // opened, closed, requeried, filtered, sorted
    void rowChanged(int row); // one visible row's values changed
    void rowInserted(int row); // a visible row was added at row
    void rowRemoved(int row); // the visible row at row went away
    void stateChanged(Dataset::State state);

private:
    friend class Record;
    friend class DatasetModel;
    friend class DatasetLink;
    struct Impl;
    DatasetLink &link() const; // its master's, or its details'

    QVariant valueAt(int row, int field) const;
    QVariant rawValue(int raw, int field) const;
    void requireOpen() const;
    void requireWritable() const;
    DbError fieldNotFound(const QString &field) const;
    int existingField(const QString &field) const; // its position; throws when unknown
    int storedField(const QString &field) const; // the same for a field the table stores
    void checkBrowseMode();
    void readRows();
    void buildVisible();
    void resetTo(int current, bool notify = true);
    void setCurrent(int row, bool force = false);
    void notifyRowChanged(int row);
    void followMaster();
    // Takes a row out of the rows and, when shown at pos (>= 0), out of the
    // view and the model.
    void dropRow(int raw, int pos);
    // A row read again and appended shows when the link and the filter let it.
    void showAppended(int raw);
    // A row the database no longer holds goes, and the cursor with it.
    void dropShown(int raw);
    void storeNewRow(const QStringList &names, const QVariantList &values);
    QString m_name;
    Database *m_database;
    State m_state = State::Inactive;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    bool m_filtered = false;
    QStringList m_sortFields;
    std::unique_ptr<Impl> d;
};
