#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

// One SMTP transaction over libcurl: connect, EHLO, MAIL FROM, RCPT TO for
// each recipient, DATA, QUIT. Blocking; meant for the mail thread. Safe to use
// from any one thread at a time.
class SmtpClient
{
public:
    SmtpClient();

    void setServer(const QString &host, quint16 port);
    // Bounds for an unreachable or silent server.
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // Set from another thread to end a transfer under way.
    void setAbortFlag(const std::atomic_bool *flag) { m_abort = flag; }

    // Sends `data` (headers and body, CR LF lines) and returns an empty string
    // on success, else the error's text.
    QString send(const QString &mailFrom, const QStringList &recipients, const QByteArray &data);

    // curl's process-wide set-up; done once, before any other thread uses curl.
    static void initialiseLibrary();

private:
    QString m_host;
    quint16 m_port = 25;
    int m_connectTimeoutMs = 15000;
    int m_timeoutMs = 60000;
    const std::atomic_bool *m_abort = nullptr;
};
