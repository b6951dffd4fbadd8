#pragma once

#include "MailMessage.h"

#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class MainWindowContext;
class Prompter;

// The notification mail sender. One worker thread sends the queued mails one
// after another, in the order they were queued, so the console keeps handling
// traps while a slow or dead server is tried. Every failed send is a line of
// the error log and shows the error box on the GUI thread, one box at a time:
// failures while it is open are counted, and the box that follows it says how
// many. Nothing is retried.
class SMTPThread : public QThread
{
    Q_OBJECT
public:
    // Failures go to the window's error log and to boxes of the prompter.
    SMTPThread(MainWindowContext &window, Prompter &prompter, QObject *parent = nullptr);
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
    MainWindowContext &m_window;
    Prompter &m_prompter;
    bool m_showErrors = true;
    // GUI thread only: a failure box is open, and what failed meanwhile.
    bool m_boxOpen = false;
    int m_failedWhileOpen = 0;
    QString m_lastError;
};
