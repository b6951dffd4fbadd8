#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// One row as read: the base fields, then the calculated fields.
struct DatasetRow {
    QVector<QVariant> v;
    qint64 rowid = -1;
};

// How the read's columns map to base fields.
struct DatasetColumns {
    QStringList names; // per base field
    QVector<bool> booleans; // per base field: declared BOOLEAN
    QVector<int> at; // per base field: its column in the read
    int rowid = -1; // the rowid's column, -1 without one

    int count() const { return int(names.size()); }
};

// A condition with its values bound in order (the ? marks).
struct DatasetWhere {
    QString text;
    QVariantList values;
};

// What a dataset reads and where its stores go, shared by its reader and its
// writer.
struct DatasetSource {
    enum class Kind { None, Table, Query };

    Kind kind = Kind::None;
    QString table;
    QString orderBy;
    QString sql;
    QHash<QString, QVariant> params; // by name without the colon
    QString updateTable;
    QStringList keyFields;
    QStringList writableFields;
    bool isView = false; // known once the table has been read

    // Stored rows of a table are found by rowid; those of a query or a view
    // by the values of their key fields.
    bool findsRowsByRowid() const;
    // The condition that finds a stored row again: its rowid, or its key
    // fields' values (IS NULL for a null), columns prefixed with qualifier.
    DatasetWhere identity(const DatasetRow &row, const DatasetColumns &columns,
                          const QString &qualifier = QString()) const;

    static QString quoted(const QString &identifier);
    // The column a table's read carries the rowid in.
    static QString rowidColumn();
};
