#pragma once

#include "Dataset.h"
#include "DatasetSource.h"

#include <QPointer>

// A dataset's fields: the base columns of the last read, then the calculated
// and the lookup fields, in the declared order; where each one's values sit
// in a DatasetRow, and the properties the bound controls read. Fields are
// addressed by their position in that order.
class DatasetFields
{
public:
    enum class Kind { Base, Calc, Lookup };
    struct Calc {
        QString name;
        Dataset::Calculation fn;
        QStringList reads; // empty: any field
    };
    struct Lookup {
        QString name;
        QPointer<Dataset> source;
        QString keyField, sourceKey, resultField;
    };

    void addCalculation(Calc calc) { m_calcs.append(std::move(calc)); }
    void addLookup(Lookup lookup) { m_lookups.append(std::move(lookup)); }
    void setOrder(const QStringList &fields) { m_declaredOrder = fields; }
    // Lays the fields out for the columns of a read; the same columns keep
    // the layout they had.
    void setup(const DatasetColumns &columns);

    const DatasetColumns &columns() const { return m_columns; }
    int baseCount() const { return m_columns.count(); }
    // The values a row holds: the base fields', then the calculated ones'.
    int width() const { return baseCount() + int(m_calcs.size()); }
    int count() const { return int(m_fields.size()); }
    bool isEmpty() const { return m_fields.isEmpty(); }
    QStringList names() const;
    int find(const QString &name) const // -1 when unknown
    {
        const auto it = m_exact.constFind(name);
        if (it != m_exact.cend())
            return it.value();
        return m_byName.value(name.toLower(), -1);
    }
    QString name(int field) const { return m_fields[field].name; }
    Kind kind(int field) const { return m_fields[field].kind; }
    // Its place among the base columns, the calculations or the lookups.
    int storage(int field) const { return m_fields[field].storage; }
    // Where a field's values sit in DatasetRow::v; -1 for a lookup field,
    // which is not held (nor searched through the key index).
    int column(int field) const
    {
        if (field < 0)
            return -1;
        const FieldRef &f = m_fields[field];
        switch (f.kind) {
        case Kind::Base:
            return f.storage;
        case Kind::Calc:
            return baseCount() + f.storage;
        case Kind::Lookup:
            break;
        }
        return -1;
    }

    const QVector<Calc> &calculations() const { return m_calcs; }
    const Lookup &lookup(int field) const { return m_lookups[storage(field)]; }
    // The calculations (by their place) a value taken into this field may change.
    QVector<int> calculationsReading(int field) const;

    // Properties by field name, set before or after the fields are known.
    void setTag(const QString &field, int tag) { m_tags.insert(field.toLower(), tag); }
    int tag(const QString &field) const { return m_tags.value(field.toLower(), 0); }
    void setEditMask(const QString &field, const QString &mask) { m_masks.insert(field.toLower(), mask); }
    QString editMask(const QString &field) const { return m_masks.value(field.toLower()); }
    void setRequired(const QString &field, bool required) { m_required.insert(field.toLower(), required); }
    bool required(const QString &field) const { return m_required.value(field.toLower(), false); }
    // The first required base field the row leaves null or empty; -1 when none.
    int missingRequired(const DatasetRow &row) const;

private:
    struct FieldRef {
        QString name;
        Kind kind;
        int storage;
    };

    QVector<Calc> m_calcs;
    QVector<Lookup> m_lookups;
    QStringList m_declaredOrder;
    DatasetColumns m_columns; // of the last read
    QVector<FieldRef> m_fields; // in names() order
    QHash<QString, int> m_byName; // lower-case name -> position
    QHash<QString, int> m_exact; // as declared
    QHash<QString, int> m_tags;
    QHash<QString, QString> m_masks;
    QHash<QString, bool> m_required;
};
