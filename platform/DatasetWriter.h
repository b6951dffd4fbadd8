#pragma once

#include "DatasetSource.h"

class Database;

// Writes a dataset's stores to its update table: only the fields named, each
// value bound, on statements the database keeps prepared for the next store
// of the same fields. Every error is thrown as DbError.
class DatasetWriter
{
public:
    explicit DatasetWriter(const DatasetSource &source);

    // A new row with the named fields' values (column defaults for the
    // rest); returns its rowid.
    qint64 insert(Database &db, const QStringList &names, const QVariantList &values);
    // The named fields of the row `where` finds (DatasetSource::identity).
    void update(Database &db, const QStringList &names, const QVariantList &values, const DatasetWhere &where);
    void remove(Database &db, const DatasetWhere &where);
    // The query text as an action, with the dataset's named parameters;
    // returns the rows affected.
    int execute(Database &db);

private:
    const DatasetSource &m_source;
};
