/*
 * Builds INSERT, UPDATE and DELETE statements against the source's update table, quoting every
 * column name and binding each value through a ? mark, and runs the source's query text as an
 * action. Statements come from db.statement(), and errors from running them pass to the caller.
 */
#include "DatasetWriter.h"

#include "Database.h"

DatasetWriter::DatasetWriter(const DatasetSource &source)
    : m_source(source)
{
}

qint64 DatasetWriter::insert(Database &db, const QStringList &names, const QVariantList &values)
{
    const QString table = DatasetSource::quoted(m_source.updateTable);
    QString sql;
    if (names.isEmpty()) {
        // With no fields named, DEFAULT VALUES gives every column its default, since an empty
        // column list is not valid SQL.
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    } else {
        QStringList columns, marks;
        for (const QString &n : names) {
            columns << DatasetSource::quoted(n);
            marks << QStringLiteral("?");
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    db.statement(sql)->run(values);
    // The rowid of the row just inserted, as the connection reports it.
    return db.lastInsertRowid();
}

void DatasetWriter::update(Database &db, const QStringList &names, const QVariantList &values,
                           const DatasetWhere &where)
{
    QStringList sets;
    for (const QString &n : names)
        sets << DatasetSource::quoted(n) + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(DatasetSource::quoted(m_source.updateTable), sets.join(QStringLiteral(", ")),
                                 where.text);
    // The SET marks come before the WHERE marks in the text, so the values are bound first and the
    // condition's after them.
    db.statement(sql)->run(values + where.values);
}

void DatasetWriter::remove(Database &db, const DatasetWhere &where)
{
    db.statement(QStringLiteral("DELETE FROM %1 WHERE %2").arg(DatasetSource::quoted(m_source.updateTable), where.text))
        ->run(where.values);
}

int DatasetWriter::execute(Database &db)
{
    // No positional values: the query's parameters are bound by name from params.
    return db.statement(m_source.sql)->run({}, &m_source.params);
}
