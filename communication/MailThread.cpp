#include "MailThread.h"

#include "MainWindowContext.h"
#include "Prompter.h"
#include "SmtpClient.h"

#include <QMutexLocker>
#include <QPointer>

namespace {
const QString FailedText = QStringLiteral("Printer EMail Notification Failed.\n\r");

// The box after a failure box, for the sends that failed while it was open.
QString moreFailedText(int count, const QString &lastError)
{
    const QString more =
        count == 1
            ? QStringLiteral("1 more notification mail failed while the previous message was open.")
            : QStringLiteral("%1 more notification mails failed while the previous message was open.").arg(count);
    return FailedText + more + QStringLiteral(" The error log lists each one; the last error: ") + lastError;
}
} // namespace

SMTPThread::SMTPThread(MainWindowContext &window, Prompter &prompter, QObject *parent)
    : QThread(parent)
    , m_window(window)
    , m_prompter(prompter)
{
    SmtpClient::initialiseLibrary();
    connect(this, &SMTPThread::mailFailed, this, &SMTPThread::ThreadTerminated);
    start(QThread::IdlePriority);
}

SMTPThread::~SMTPThread()
{
    {
        QMutexLocker lock(&m_mutex);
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
            if (m_stopping)
                return;
            job = m_jobs.dequeue();
        }
        client.setServer(job.server, job.port);
        client.setConnectTimeout(m_connectTimeoutMs);
        client.setTimeout(m_timeoutMs);
        const QString error = client.send(job.message.fromAddress(), job.message.recipients(),
                                          job.message.toWireFormat());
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
    m_window.AddLogLine(about.isEmpty()
                            ? QStringLiteral("Printer EMail Notification Failed - ") + errorText
                            : QStringLiteral("Printer EMail Notification Failed - %1 : %2").arg(about, errorText));
    if (!m_showErrors)
        return;
    // A dead server fails every mail of a trap burst: stacking a box for each
    // would bury the operator and hold a nested event loop per box.
    if (m_boxOpen) {
        ++m_failedWhileOpen;
        m_lastError = errorText;
        return;
    }
    m_boxOpen = true;
    QPointer<SMTPThread> self(this);
    QString text = FailedText + errorText;
    for (;;) {
        m_prompter.message(Prompter::Kind::Error, text, Prompter::Ok);
        if (!self)
            return;
        if (m_failedWhileOpen == 0)
            break;
        text = moreFailedText(m_failedWhileOpen, m_lastError);
        m_failedWhileOpen = 0;
    }
    m_boxOpen = false;
}
