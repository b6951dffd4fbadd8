/*
 * Builds SQL text for a dataset's source: quoted identifiers, the rowid column's name, and the
 * condition that finds a stored row again, by rowid for a table that is not a view and by key
 * fields otherwise.
 */
#include "DatasetSource.h"

bool DatasetSource::findsRowsByRowid() const
{
    return kind == Kind::Table && !isView;
}

QString DatasetSource::quoted(const QString &identifier)
{
    QString s = identifier;
    // Embedded quotes are doubled: a"b becomes "a""b".
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString DatasetSource::rowidColumn()
{
    return QStringLiteral("__rowid");
}

DatasetWhere DatasetSource::identity(const DatasetRow &row, const DatasetColumns &columns,
                                     const QString &qualifier) const
{
    DatasetWhere where;
    if (findsRowsByRowid()) {
        where.text = QStringLiteral("rowid = ?");
        where.values << row.rowid;
        return where;
    }
    QStringList terms;
    for (const QString &k : keyFields) {
        const int bi = int(columns.names.indexOf(k));
        // A key field missing from the read's columns counts as null.
        const QVariant v = bi >= 0 ? row.v[bi] : QVariant();
        if (v.isNull()) {
            // IS NULL, because "= ?" bound to null matches no row in SQL.
            terms << qualifier + quoted(k) + QStringLiteral(" IS NULL");
        } else {
            terms << qualifier + quoted(k) + QStringLiteral(" = ?");
            where.values << v;
        }
    }
    where.text = terms.join(QStringLiteral(" AND "));
    return where;
}
