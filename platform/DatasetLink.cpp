/*
 * Keeps the master/detail relation on both sides. A detail records its master, the two field names
 * and the key text its visible rows were built for. It also enters itself in the master's
 * m_details, so moveDetails can make each live detail call followMaster. Keys are compared by
 * their key text, and a null key is kept as a null string.
 */
#include "DatasetLink.h"

#include "Dataset.h"
#include "DatasetValues.h"

namespace {

QString keyTextOf(const QVariant &key)
{
    return key.isNull() ? QString() : DatasetValues::keyText(key);
}

} // namespace

void DatasetLink::setMaster(Dataset *master, const QString &masterField, const QString &detailField)
{
    // The detail leaves the old master's list before joining the new one, so it sits in at most
    // one list.
    if (m_master)
        m_master->link().m_details.removeAll(QPointer<Dataset>(m_self));
    m_master = master;
    m_masterField = masterField;
    m_detailField = detailField;
    m_valid = false;
    if (master)
        master->link().m_details.append(m_self);
}

std::optional<QVariant> DatasetLink::masterValue() const
{
    if (!m_master)
        return std::nullopt;
    const int mf = m_master->fieldIndex(m_masterField);
    if (!m_master->isOpen() || m_master->m_current < 0 || mf < 0)
        return std::nullopt;
    return m_master->valueAt(m_master->m_current, mf);
}

void DatasetLink::follow(const QVariant &key)
{
    m_key = keyTextOf(key);
    m_valid = true;
}

bool DatasetLink::follows(const QVariant &key) const
{
    // The null check tells a null key apart from a key whose text is empty.
    return m_valid && keyTextOf(key) == m_key && key.isNull() == m_key.isNull();
}

bool DatasetLink::admits(const QVariant &value) const
{
    // A null key admits no row.
    return m_valid && !m_key.isNull() && DatasetValues::keyText(value) == m_key;
}

void DatasetLink::moveDetails() const
{
    for (const QPointer<Dataset> &detail : std::as_const(m_details))
        if (detail)
            detail->followMaster();
}
