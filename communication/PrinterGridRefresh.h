#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class Dataset;
class QTimer;
class TDMod;

// Gathers the re-reads of the printer list that answers ask for and does
// them once at the end of the event-loop turn: a burst of thousands of
// answers then costs a few re-reads instead of one full re-read per answer.
// A handful of changed printers is re-read row by row; more, or a request
// for everything, re-reads the whole list once. The current printer is kept.
class PrinterGridRefresh : public QObject
{
    Q_OBJECT

public:
    // Above this many changed printers one full re-read is cheaper.
    static constexpr int RowRefreshLimit = 64;
    // While the list is being edited the re-read waits this long and retries.
    static constexpr int EditRetryMs = 200;

    explicit PrinterGridRefresh(TDMod &dataModule, QObject *parent = nullptr);

    // The row of this printer changed in the database.
    void requestRow(const QString &printerId);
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
    void refreshRows(Dataset &printers, const QSet<QString> &rows);

    TDMod &m_dataModule;
    QTimer *m_timer;
    QSet<QString> m_rows;
    bool m_all = false;
    bool m_scheduled = false;
};
