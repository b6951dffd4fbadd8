#pragma once

#include "DatasetSource.h"

#include <memory>

class Database;
class Statement;
class StatementRow;

// Reads a dataset's rows through the database's statements: the same rows
// and value types as through QSqlQuery, at a fraction of the cost per value.
// Statements stay held between reads until reset(); every error is thrown as
// DbError.
class DatasetReader
{
public:
    explicit DatasetReader(DatasetSource &source);
    ~DatasetReader();

    // Forgets the prepared statements: the source changed, or the dataset
    // closed (an open statement keeps the connection from closing).
    void reset();

    // Prepares the read of every row (a table's kind is looked up first) and
    // returns its columns.
    DatasetColumns prepare(Database &db);
    // Reads every row in the layout prepare() returned, `width` values each.
    // A re-read mostly returns what the previous read held at the same place:
    // such texts are shared with the previous row instead of being allocated
    // again. unchanged tells, per row, whether the previous row there held the
    // same values.
    void readAll(const DatasetColumns &columns, int width, const QVector<DatasetRow> &previous,
                 QVector<DatasetRow> &rows, QVector<bool> &unchanged);
    // Reads the row whose `column` holds key, as the database holds it now,
    // into row's base values and rowid; false when there is none.
    bool readByKey(Database &db, const DatasetColumns &columns, const QString &column, const QVariant &key,
                   DatasetRow &row);
    // Reads a row just stored back (generated keys, column defaults), found
    // as stores find it (its rowid or key fields); false when there is none.
    bool readStored(Database &db, const DatasetColumns &columns, DatasetRow &row);

    // Where the connection stands: the rows it changed since it opened and
    // the version other connections' commits move on. Equal marks at two
    // moments mean nothing was stored in between.
    struct Mark {
        qint64 changes = -1;
        qint64 version = -1;
        bool operator==(const Mark &) const = default;
    };
    Mark mark(Database &db);

private:
    QString readText();
    // The name under which a query is read as a subquery for one row.
    static QString queryAlias();
    // The first row `where` finds; the statement is held for the next read
    // with the same condition.
    bool readOne(Database &db, const DatasetColumns &columns, const DatasetWhere &where, DatasetRow &row);

    DatasetSource &m_source;
    std::shared_ptr<Statement> m_all; // every row
    std::shared_ptr<Statement> m_one; // one row, by m_oneWhere
    std::shared_ptr<Statement> m_version; // the data version
    QString m_oneWhere;
};
