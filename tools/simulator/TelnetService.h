#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;

// A small telnet service of the printer: asks for the terminal type, greets
// with a prompt, answers each line with "OK" and a new prompt, and ends the
// session on "quit", "exit" or "logout". Records the lines and terminal type.
class TelnetService : public QObject
{
    Q_OBJECT

public:
    explicit TelnetService(const QString &banner, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error = nullptr);
    quint16 port() const;
    void close();

    QList<QByteArray> lines() const { return m_lines; }
    QByteArray terminalType() const { return m_terminalType; }
    int sessionCount() const { return m_sessions; }
    void clear();

    // Telnet parsing of one connection, usable without sockets: feed()
    // returns the bytes to send back.
    class Session
    {
    public:
        QByteArray feed(const QByteArray &bytes);
        QList<QByteArray> takeLines();
        QByteArray terminalType;
        bool wantsClose = false;

    private:
        enum State { InData, AfterIac, InOption, InSub, InSubAfterIac };
        State m_state = InData;
        char m_verb = 0;
        QByteArray m_sub;
        QByteArray m_line;
        QList<QByteArray> m_lines;
        bool m_lastCr = false;
    };

signals:
    void lineReceived(const QByteArray &line);

private:
    QString m_banner;
    QTcpServer *m_server;
    QList<QByteArray> m_lines;
    QByteArray m_terminalType;
    int m_sessions = 0;
};
