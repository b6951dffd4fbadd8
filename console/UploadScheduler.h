#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class SelectionPanel;

// Where the schedule check reads the time; tests move it.
class ScheduleClock
{
public:
    virtual ~ScheduleClock() = default;
    // Local date and time as days since 30 December 1899.
    virtual double now() const;
};

// What the schedule keeps on the main window, which implements it: the
// moment and file (ScheduleDate, ScheduleFileName), the "Enabled" check mark
// and whether the check timer SchTimer runs.
class ScheduleHost
{
public:
    virtual ~ScheduleHost() = default;

    // Days since 30 December 1899; 0: nothing scheduled.
    virtual double scheduleDate() const = 0;
    virtual void setScheduleDate(double date) = 0;
    virtual QString scheduleFileName() const = 0;
    virtual void setScheduleFileName(const QString &fileName) = 0;
    virtual bool scheduleEnabled() const = 0;
    virtual void setScheduleEnabled(bool enabled) = 0;
    virtual bool scheduleCheckRunning() const = 0;
    virtual void setScheduleCheckRunning(bool running) = 0;
};

// The one scheduled firmware upload: its moment and file, its printers in
// "UploadList.txt" in the working directory, the "Enabled" check mark and the
// check on the host's timer that runs the upload through the selection
// panel's OK once the moment has passed. A check that falls due while an
// upload runs waits for its end.
class UploadScheduler : public QObject
{
    Q_OBJECT
public:
    static QString listFileName() { return QStringLiteral("UploadList.txt"); }

    UploadScheduler(ScheduleHost &host, SelectionPanel &panel, QObject *parent = nullptr);

    // nullptr: the system clock. Not owned.
    void setClock(const ScheduleClock *clock) { m_clock = clock; }
    double now() const;

    double scheduleDate() const { return m_host.scheduleDate(); }
    QString scheduleFileName() const { return m_host.scheduleFileName(); }
    bool isScheduled() const { return m_host.scheduleDate() != 0; }

    // A new schedule replacing the old: writes the list file first and
    // changes nothing when that fails (std::runtime_error with the reason).
    void schedule(double moment, const QStringList &printers, const QString &fileName);
    // Forgets the schedule; the list file stays on disk.
    void clear();

    // After "Enabled" toggled its check mark.
    void mmSchEnabledClick();
    // The check.
    void SchTimerTimer();

    // The main window tells when an upload dialog opens and closes.
    void setUploadRunning(bool running);
    bool isUploadRunning() const { return m_uploadRunning; }

    // "UploadList.txt": one address per line, every line ended by CR LF.
    static void writeList(const QString &path, const QStringList &printers);
    // A line ends at CR, LF or CR LF; every line, an empty one too, is an
    // entry. found is false (and the list empty) when there is no file.
    static QStringList readList(const QString &path, bool *found = nullptr);
    static QStringList splitLines(const QByteArray &content);

signals:
    // A scheduled run starts and has ended.
    void runStarted();
    void runEnded();

private:
    void runDue();

    ScheduleHost &m_host;
    SelectionPanel &m_panel;
    const ScheduleClock *m_clock = nullptr;
    bool m_uploadRunning = false;
    bool m_duePending = false;
};
