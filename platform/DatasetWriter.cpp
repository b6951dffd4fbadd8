#include "DatasetWriter.h"

#include "Database.h"

#include <QSqlError>
#include <QSqlQuery>

DatasetWriter::DatasetWriter(const DatasetSource &source)
    : m_source(source)
{
}

void DatasetWriter::run(Database &db, QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        throw Database::translate(query.lastError());
    db.exec(query, values);
}

qint64 DatasetWriter::insert(Database &db, const QStringList &names, const QVariantList &values)
{
    const QString table = DatasetSource::quoted(m_source.updateTable);
    QString sql;
    if (names.isEmpty()) {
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
    QSqlQuery query(db.handle());
    run(db, query, sql, values);
    return query.lastInsertId().toLongLong();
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
    QSqlQuery query(db.handle());
    run(db, query, sql, values + where.values);
}

void DatasetWriter::remove(Database &db, const DatasetWhere &where)
{
    QSqlQuery query(db.handle());
    run(db, query,
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(DatasetSource::quoted(m_source.updateTable), where.text),
        where.values);
}

int DatasetWriter::execute(Database &db)
{
    if (!db.isOpen())
        throw DbError(Database::closedDatabaseText());
    QSqlQuery query(db.handle());
    if (!query.prepare(m_source.sql))
        throw Database::translate(query.lastError());
    for (auto it = m_source.params.cbegin(); it != m_source.params.cend(); ++it)
        if (m_source.sql.contains(QLatin1Char(':') + it.key()))
            query.bindValue(QLatin1Char(':') + it.key(), it.value());
    db.exec(query);
    return query.numRowsAffected();
}
