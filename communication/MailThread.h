#pragma once

#include "BackgroundErrors.h"
#include "MailMessage.h"

#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// The notification mail sender. One worker thread sends the queued mails one
// after another, in the order they were queued, so the console keeps handling
// traps while a slow or dead server is tried. Every failed send is an error
// of the background work, on the GUI thread: a line of the error log and,
// unless another box is open or the same error was shown since the last mail
// went out, the error box. Nothing is retried.
class SMTPThread : public QThread
{
    Q_OBJECT
public:
    // Failures go through `errors`.
    explicit SMTPThread(BackgroundErrors &errors, QObject *parent = nullptr);
    // Ends a transfer under way and drops what is still queued.
    ~SMTPThread() override;

    // Queues one mail for `server`:`port`; the message is the thread's from now on.
    // `about` names the mail in the error log should it fail (the printer and
    // its event). Returns the mail's number, counted from 1.
    quint64 SendMail(const MailMessage &message, const QString &server, quint16 port, const QString &about = QString());

    // Bounds for each send (defaults 15 s to connect, 60 s in all).
    void setTimeouts(int connectMs, int totalMs);
    // When false, failures are only signalled (for benchmarks); default true.
    void setShowErrors(bool show) { m_showErrors = show; }

    int queued() const;

signals:
    // After a failed send, just before its mailFinished.
    void mailFailed(quint64 number, const QString &about, const QString &errorText);
    // After each send; errorText is empty on success.
    void mailFinished(quint64 number, const QString &errorText);

protected:
    void run() override;

private:
    struct Job {
        quint64 number;
        MailMessage message;
        QString server;
        quint16 port;
        QString about;
    };

    void ThreadTerminated(quint64 number, const QString &about, const QString &errorText);

    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QQueue<Job> m_jobs;
    quint64 m_nextNumber = 1;
    std::atomic_bool m_stopping{false};
    std::atomic_int m_connectTimeoutMs{15000};
    std::atomic_int m_timeoutMs{60000};
    BackgroundWork m_errors; // GUI thread only
    bool m_showErrors = true;
};
