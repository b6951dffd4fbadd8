#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// One file of a print job as the printer's line printer daemon received it.
struct LpdFile {
    enum Kind { Control, Data };
    Kind kind = Data;
    QByteArray name;
    qint64 declaredLength = 0;
    QByteArray content;
    bool complete = false; // all bytes and the closing zero byte arrived
};

// One "receive a printer job" exchange (RFC 1179): its queue and files.
struct LpdJob {
    QByteArray queue;
    QList<LpdFile> files;
    QByteArray received; // every byte of the connection, in order
    bool aborted = false;
    bool closed = false; // the connection has ended
};

// The printer's LPD port (515). Takes the receive-job flow: 0x02 queue LF,
// then subcommands 0x02 (control file) and 0x03 (data file), each
// "count SP name LF" followed by count bytes and a zero byte, and 0x01
// (abort). Every step is acknowledged with a zero byte; the client may also
// send everything without waiting for the acknowledgements.
class LpdSink : public QObject
{
    Q_OBJECT

public:
    explicit LpdSink(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error = nullptr);
    quint16 port() const;
    void close();

    QList<LpdJob> jobs() const { return m_jobs; }
    void clear()
    {
        m_jobs.clear();
        ++m_generation;
    }

    // Parses bytes of one connection; usable without sockets. Returns the
    // acknowledgement bytes to send back.
    class Session
    {
    public:
        QByteArray feed(const QByteArray &bytes);
        bool hasJob() const { return m_hasJob; }
        LpdJob job;
        bool wantsClose = false;

    private:
        enum State { Command, Subcommand, Body, Done };
        State m_state = Command;
        QByteArray m_buffer;
        bool m_hasJob = false;
    };

signals:
    void jobFinished(const LpdJob &job);

private:
    QTcpServer *m_server;
    QList<LpdJob> m_jobs;
    int m_generation = 0;
};
