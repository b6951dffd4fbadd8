#include "PrinterGridRefresh.h"

#include "PrinterList.h"
#include "Dataset.h"
#include "DisabledControls.h"
#include "frmDMod.h"

#include <QHash>
#include <QVariantList>

#include <QTimer>

PrinterGridRefresh::PrinterGridRefresh(TDMod &dataModule, BackgroundErrors &errors, QObject *parent)
    : QObject(parent)
    , m_dataModule(dataModule)
    , m_errors(errors, BackgroundErrors::PrinterWork)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &PrinterGridRefresh::flushGuarded);
}

void PrinterGridRefresh::requestRow(const QString &printerId)
{
    if (!m_all) {
        m_rows.insert(printerId);
        if (!rowsAreFew(m_rows.size())) {
            m_all = true;
            m_rows.clear();
            m_stored.clear();
        }
    }
    schedule();
}

bool PrinterGridRefresh::rowsAreFew(qsizetype changed) const
{
    if (changed <= RowRefreshLimit)
        return true;
    const Dataset *printers = m_dataModule.PrinterInfo;
    return printers->isOpen() && changed * RowRefreshShare <= printers->recordCount();
}

void PrinterGridRefresh::takeStored(const QString &printerId, const QString &field, const QVariant &value)
{
    if (!m_all) {
        StoredColumn &column = m_stored[field];
        column.keys.append(printerId);
        column.values.append(value);
    }
    schedule();
}

void PrinterGridRefresh::takeStoredAll(const QString &field, const QVariant &value, qint64 rowsStored)
{
    Dataset *printers = m_dataModule.PrinterInfo;
    // Stores still to be taken by the rows count as changes the rows do not
    // match yet, so the dataset refuses and the list is read instead.
    const bool taken = !m_all && printers->isOpen() && printers->state() == Dataset::State::Browse && [&] {
        const QString key = QStringLiteral("PrinterID");
        const QVariant current = printers->recNo() >= 0 ? printers->value(key) : QVariant();
        // One step for the grid: it follows only the final position.
        const DisabledControls held(*printers);
        if (!printers->takeStoredColumn(field, value, rowsStored))
            return false;
        if (!current.isNull())
            printers->locate(key, current);
        return true;
    }();
    if (!taken)
        requestAll();
    else
        schedule();
}

void PrinterGridRefresh::requestAll()
{
    m_all = true;
    m_rows.clear();
    m_stored.clear();
    schedule();
}

void PrinterGridRefresh::schedule()
{
    m_scheduled = true;
    // A zero timer fires once the events already waiting are handled, so every
    // answer of this turn joins the one re-read.
    if (!m_timer->isActive())
        m_timer->start(0);
}

void PrinterGridRefresh::flushGuarded()
{
    m_errors.guarded(QString(), [this] { flush(); });
}

void PrinterGridRefresh::flush()
{
    if (!m_scheduled)
        return;
    Dataset *printers = m_dataModule.PrinterInfo->isOpen() ? m_dataModule.PrinterInfo : nullptr;
    // A row being typed into or inserted must not be re-read under the
    // editor; try again a little later.
    if (printers && (printers->state() == Dataset::State::Edit || printers->state() == Dataset::State::Insert)) {
        m_timer->start(EditRetryMs);
        return;
    }
    m_timer->stop();
    const bool all = m_all;
    const QSet<QString> rows = m_rows;
    const StoredValues stored = m_stored;
    m_scheduled = false;
    m_all = false;
    m_rows.clear();
    m_stored.clear();
    if (!printers)
        return;
    if (all) {
        RefreshPrinterGrid(m_dataModule);
    } else {
        refreshRows(*printers, rows, stored);
    }
    emit flushed();
}

void PrinterGridRefresh::refreshRows(Dataset &printers, const QSet<QString> &rows, const StoredValues &stored)
{
    const QString key = QStringLiteral("PrinterID");
    // A re-read row keeps its place; the list's order and filter are applied
    // again when a changed value is one they depend on. The filter may test
    // any field, so a filtered list is always filtered again.
    const QStringList sortFields = printers.sortFields();
    const bool filtered = printers.filtered();
    QHash<QString, QVariantList> sortValues;
    auto valuesOf = [&](const QString &id) {
        QVariantList values;
        for (const QString &field : sortFields)
            values << printers.lookup(key, id, field);
        return values;
    };
    if (!filtered && !sortFields.isEmpty()) {
        for (const QString &id : rows)
            sortValues.insert(id, valuesOf(id));
        for (const StoredColumn &column : stored)
            for (const QVariant &id : column.keys)
                sortValues.insert(id.toString(), valuesOf(id.toString()));
    }

    for (const QString &id : rows)
        printers.refreshRow(key, id);
    // A row re-read above already holds what was stored in it. A printer the
    // list does not hold yet is read as a changed row would be. Each field's
    // values are taken in one pass, so the grid hears of them once.
    QSet<QString> readWhole;
    for (auto field = stored.cbegin(); field != stored.cend(); ++field) {
        StoredColumn taking;
        const bool all = rows.isEmpty() && readWhole.isEmpty();
        if (!all) {
            for (qsizetype i = 0; i < field->keys.size(); ++i) {
                const QString id = field->keys.at(i).toString();
                if (!rows.contains(id) && !readWhole.contains(id)) {
                    taking.keys.append(field->keys.at(i));
                    taking.values.append(field->values.at(i));
                }
            }
        }
        const StoredColumn &column = all ? field.value() : taking;
        const QVector<bool> taken = printers.takeStoredValues(key, column.keys, field.key(), column.values);
        for (qsizetype i = 0; i < taken.size(); ++i) {
            const QString id = column.keys.at(i).toString();
            if (!taken.at(i) && !readWhole.contains(id)) {
                printers.refreshRow(key, id);
                readWhole.insert(id);
            }
        }
    }

    bool reorder = filtered;
    if (!reorder && !sortFields.isEmpty()) {
        for (auto it = sortValues.cbegin(); it != sortValues.cend() && !reorder; ++it)
            reorder = valuesOf(it.key()) != it.value();
    }
    if (!reorder)
        return;
    const bool hadCurrent = printers.recNo() >= 0;
    const QVariant current = hadCurrent ? printers.value(key) : QVariant();
    // One step for the grid: it follows only the final order and position.
    const DisabledControls held(printers);
    printers.setSortFields(sortFields);
    if (!current.isNull())
        printers.locate(key, current);
}
