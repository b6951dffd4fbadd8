/*
 * Runs a single worker thread that sends queued mails. SendMail appends jobs under m_mutex and
 * wakes run(). run() sends one job at a time with a SmtpClient it owns. Each result is signalled
 * back, and a failure reaches ThreadTerminated on the GUI thread, which reports or logs it.
 */
#include "MailThread.h"

#include "SmtpClient.h"

#include <QMutexLocker>

SMTPThread::SMTPThread(BackgroundErrors &errors, QObject *parent)
    : QThread(parent)
    , m_errors(errors, BackgroundErrors::NotificationMail)
{
    SmtpClient::initialiseLibrary();
    // The receiver is this object, which lives on the GUI thread, so mailFailed emitted from run()
    // arrives queued and is handled there.
    connect(this, &SMTPThread::mailFailed, this, &SMTPThread::ThreadTerminated);
    start(QThread::IdlePriority);
}

SMTPThread::~SMTPThread()
{
    {
        QMutexLocker lock(&m_mutex);
        // Setting m_stopping under the lock before waking makes the waiting loop in run() see it;
        // the client also polls it, so a send under way is aborted before wait() joins.
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.wakeAll();
    wait();
}

quint64 SMTPThread::SendMail(const MailMessage &message, const QString &server, quint16 port, const QString &about)
{
    QMutexLocker lock(&m_mutex);
    const quint64 number = m_nextNumber++;
    m_jobs.enqueue(Job{number, message, server, port, about});
    m_wake.wakeOne();
    return number;
}

void SMTPThread::setTimeouts(int connectMs, int totalMs)
{
    m_connectTimeoutMs = connectMs;
    m_timeoutMs = totalMs;
}

int SMTPThread::queued() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_jobs.size());
}

void SMTPThread::run()
{
    SmtpClient client;
    client.setAbortFlag(&m_stopping);
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            while (m_jobs.isEmpty() && !m_stopping)
                m_wake.wait(&m_mutex);
            // Stopping is checked before the queue, so jobs still queued are never sent once the
            // destructor has begun.
            if (m_stopping)
                return;
            job = m_jobs.dequeue();
        }
        client.setServer(job.server, job.port);
        client.setConnectTimeout(m_connectTimeoutMs);
        client.setTimeout(m_timeoutMs);
        const QString error = client.send(job.message.fromAddress(), job.message.recipients(),
                                          job.message.toWireFormat());
        // A send cut short by stopping reports nothing, since the GUI side may already be going
        // away.
        if (m_stopping)
            return;
        // Queued to the GUI thread, where this object lives.
        if (!error.isEmpty())
            emit mailFailed(job.number, job.about, error);
        emit mailFinished(job.number, error);
    }
}

void SMTPThread::ThreadTerminated(quint64, const QString &about, const QString &errorText)
{
    // With about "P1" and error "timeout", the line reads "Printer EMail Notification Failed - P1
    // : timeout".
    const QString line = about.isEmpty()
                             ? QStringLiteral("Printer EMail Notification Failed - ") + errorText
                             : QStringLiteral("Printer EMail Notification Failed - %1 : %2").arg(about, errorText);
    if (m_showErrors)
        m_errors.failed(errorText, line);
    else
        m_errors.errors().log(line);
}
