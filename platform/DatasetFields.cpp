/*
 * Builds the field list: read columns first, then calculated, then lookup fields, reordered by the
 * declared order, with maps by lower-cased and exact name. Each FieldRef keeps its kind and its
 * index within that kind.
 */
#include "DatasetFields.h"

void DatasetFields::setup(const DatasetColumns &columns)
{
    // The new columns are stored even when unchanged names and boolean flags let the existing
    // field list stand.
    const bool sameFields = columns.names == m_columns.names && columns.booleans == m_columns.booleans
                            && !m_fields.isEmpty();
    m_columns = columns;
    if (sameFields)
        return;
    const QStringList &names = columns.names;

    QVector<FieldRef> natural;
    for (int i = 0; i < names.size(); ++i)
        natural.append({names.at(i), Kind::Base, i});
    for (int i = 0; i < m_calcs.size(); ++i)
        natural.append({m_calcs.at(i).name, Kind::Calc, i});
    for (int i = 0; i < m_lookups.size(); ++i)
        natural.append({m_lookups.at(i).name, Kind::Lookup, i});

    QVector<FieldRef> ordered;
    QVector<bool> taken(natural.size(), false);
    for (const QString &want : std::as_const(m_declaredOrder)) {
        for (int i = 0; i < natural.size(); ++i) {
            // Names match without regard to case; each declared name takes the first untaken field
            // of that name, so declaring a name twice takes a second such field only if one
            // exists.
            if (!taken[i] && natural[i].name.compare(want, Qt::CaseInsensitive) == 0) {
                ordered.append(natural[i]);
                taken[i] = true;
                break;
            }
        }
    }
    for (int i = 0; i < natural.size(); ++i)
        if (!taken[i])
            ordered.append(natural[i]);

    m_fields = ordered;
    m_byName.clear();
    m_exact.clear();
    for (int i = 0; i < ordered.size(); ++i) {
        m_byName.insert(ordered[i].name.toLower(), i);
        m_exact.insert(ordered[i].name, i);
    }
}

QStringList DatasetFields::names() const
{
    QStringList names;
    names.reserve(m_fields.size());
    for (const auto &f : m_fields)
        names << f.name;
    return names;
}

QVector<int> DatasetFields::calculationsReading(int field) const
{
    QVector<int> reading;
    for (int i = 0; i < m_calcs.size(); ++i) {
        const QStringList &reads = m_calcs.at(i).reads;
        // A calculation with no declared reads counts as reading every field.
        if (reads.isEmpty() || reads.contains(m_fields[field].name, Qt::CaseInsensitive))
            reading << i;
    }
    return reading;
}

int DatasetFields::missingRequired(const DatasetRow &row) const
{
    for (auto it = m_required.cbegin(); it != m_required.cend(); ++it) {
        if (!it.value())
            continue;
        const int fi = find(it.key());
        // Required names that are unknown, or that name calculated or lookup fields, are not
        // checked.
        if (fi < 0 || kind(fi) != Kind::Base)
            continue;
        const QVariant v = row.v[storage(fi)];
        // An empty string counts as missing, as a null does.
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            return fi;
    }
    return -1;
}
