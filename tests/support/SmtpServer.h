#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A real mail server for tests: Debian's aiosmtpd (tests/support/smtp_sink.py)
// on a free loopback port, started as a direct child and stopped by its pid.
// Every accepted message is kept, in arrival order.
//
//   SmtpServer smtp;
//   ASSERT_TRUE(smtp.start());
//   ... send to 127.0.0.1:smtp.port() ...
//   ASSERT_TRUE(smtp.waitForMessages(1));
//   smtp.messages()[0].rcptTos ...
class SmtpServer
{
public:
    struct Message {
        QString mailFrom; // envelope sender
        QStringList rcptTos; // envelope recipients, in the order given
        QByteArray data; // the message as sent, CR LF kept, dots unstuffed
        QByteArray header(const QByteArray &name) const; // first header of that name, unfolded
        QByteArray body() const; // everything after the blank line
    };

    SmtpServer();
    ~SmtpServer();

    // Starts the server; false (with errorText()) when it does not come up within 15 s.
    bool start();
    void stop();
    bool isRunning() const;
    quint16 port() const { return m_port; }
    qint64 pid() const;
    QString errorText() const { return m_error; }

    // Waits (running the event loop) until at least `count` messages have arrived.
    bool waitForMessages(int count, int timeoutMs = 20000);
    int messageCount() const { return m_count; }
    QList<Message> messages() const;

private:
    void readOutput();

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_pending;
    quint16 m_port = 0;
    int m_count = 0;
    QString m_error;
};
