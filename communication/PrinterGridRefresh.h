#pragma once

#include "BackgroundErrors.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>

class Dataset;
class QTimer;
class TDMod;

// Gathers the re-reads of the printer list that answers ask for and does
// them once at the end of the event-loop turn: a burst of thousands of
// answers then costs a few re-reads instead of one full re-read per answer.
// Changed printers are re-read row by row as long as they are a small share
// of the list; more, or a request for everything, re-reads the whole list
// once. The current printer is kept.
class PrinterGridRefresh : public QObject
{
    Q_OBJECT

public:
    // Up to this many changed printers are always re-read row by row.
    static constexpr int RowRefreshLimit = 64;
    // Past the limit, row by row as long as the changed printers are at most
    // this share (1/n) of the list: a row re-read costs a few rows of a full
    // read, and a full re-read also makes the grid lay out every row anew.
    static constexpr int RowRefreshShare = 4;
    // While the list is being edited the re-read waits this long and retries.
    static constexpr int EditRetryMs = 200;

    // A re-read at the end of a turn that fails is an error of the
    // background work, reported through `errors`.
    PrinterGridRefresh(TDMod &dataModule, BackgroundErrors &errors, QObject *parent = nullptr);

    // The row of this printer changed in the database.
    void requestRow(const QString &printerId);
    // This console just stored `value` in the field of this printer's row and
    // nothing else of the row changed: the grid takes the value without
    // reading the row back. A re-read of the row or of the list asked for
    // in the same turn shows it anyway.
    void takeStored(const QString &printerId, const QString &field, const QVariant &value);
    // This console just stored `value` in the field of every printer,
    // rowsStored rows, and nothing else: the list takes it now, without a
    // re-read, when it provably matches the database otherwise; if not, the
    // list is re-read at the end of the turn. The current printer is kept.
    void takeStoredAll(const QString &field, const QVariant &value, qint64 rowsStored);
    // Anything may have changed.
    void requestAll();

    bool pending() const { return m_scheduled; }

    // Does the pending re-reads now. A database error passes to the caller.
    void flush();

signals:
    void flushed();

private:
    void schedule();
    void flushGuarded();
    // The printers and values stored in one field, in the order stored: a
    // later value of a printer replaces an earlier one when they are taken.
    struct StoredColumn {
        QVariantList keys;
        QVariantList values;
    };
    // field -> what was stored in it: a burst stores one field of many printers.
    using StoredValues = QHash<QString, StoredColumn>;
    void refreshRows(Dataset &printers, const QSet<QString> &rows, const StoredValues &stored);
    bool rowsAreFew(qsizetype changed) const;

    TDMod &m_dataModule;
    BackgroundWork m_errors;
    QTimer *m_timer;
    QSet<QString> m_rows;
    StoredValues m_stored;
    bool m_all = false;
    bool m_scheduled = false;
};
