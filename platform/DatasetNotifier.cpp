/*
 * Turns dataset events into afterScroll calls, detail moves and signals, counting nested disable()
 * calls. While disabled, inserts and removals fold into a pending reset and row changes into a
 * pending current change. The last enable() then moves the details once and emits rowsReset if one
 * is pending, followed by currentChanged.
 */
#include "DatasetNotifier.h"

#include "Dataset.h"
#include "DatasetLink.h"

DatasetNotifier::DatasetNotifier(Dataset &dataset, const DatasetLink &link)
    : m_dataset(dataset)
    , m_link(link)
{
}

bool DatasetNotifier::followScroll(bool &pending)
{
    // afterScroll runs even while disabled; only detail moves and signals wait.
    if (m_dataset.isOpen() && m_dataset.recNo() >= 0 && m_dataset.afterScroll)
        m_dataset.afterScroll(m_dataset);
    if (disabled()) {
        pending = true;
        return false;
    }
    m_link.moveDetails();
    return true;
}

void DatasetNotifier::reset()
{
    if (!followScroll(m_pendingReset))
        return;
    emit m_dataset.rowsReset();
    emit m_dataset.currentChanged(m_dataset.recNo());
}

void DatasetNotifier::current()
{
    if (followScroll(m_pendingCurrent))
        emit m_dataset.currentChanged(m_dataset.recNo());
}

void DatasetNotifier::rowChanged(int row)
{
    if (disabled()) {
        m_pendingCurrent = true;
        return;
    }
    // Details follow the current row, so they move only when it is the row that changed.
    if (row == m_dataset.recNo())
        m_link.moveDetails();
    emit m_dataset.rowChanged(row);
}

void DatasetNotifier::inserted(int row)
{
    if (disabled())
        m_pendingReset = true;
    else
        emit m_dataset.rowInserted(row);
}

void DatasetNotifier::removed(int row)
{
    if (disabled())
        m_pendingReset = true;
    else
        emit m_dataset.rowRemoved(row);
}

void DatasetNotifier::enable()
{
    // An enable without a matching disable is ignored, so the count never goes negative.
    if (m_disabled == 0)
        return;
    if (--m_disabled > 0)
        return;
    const bool reset = m_pendingReset;
    const bool current = m_pendingCurrent;
    m_pendingReset = m_pendingCurrent = false;
    if (!reset && !current)
        return;
    m_link.moveDetails();
    if (reset)
        emit m_dataset.rowsReset();
    emit m_dataset.currentChanged(m_dataset.recNo());
}
