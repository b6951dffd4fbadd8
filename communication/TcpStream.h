#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// A TCP connection on a socket of its own, for talk that must tell a peer's
// orderly close from a reset (QTcpSocket reports both as the remote host
// having closed) and must know when the peer took every byte. Nothing
// blocks: events arrive on the stream's thread. Every failure (a refused
// connect, a reset, a write the system refuses) drops the connection and
// comes as failed(), always after the call that met it has returned.
class TcpStream : public QObject
{
    Q_OBJECT
public:
    explicit TcpStream(QObject *parent = nullptr);
    ~TcpStream() override;

    // Starts connecting to a literal IPv4 or IPv6 address; connected() or
    // failed() follows. Ignored unless the stream is idle.
    void connectTo(const QString &host, quint16 port);
    bool isConnecting() const { return m_state == State::Connecting; }
    // Connected, and closed by neither side.
    bool isConnected() const { return m_state == State::Connected && !m_peerClosed; }
    // finish() has closed our side, every queued byte written.
    bool isFinished() const { return m_state == State::Finishing; }
    bool isIdle() const { return m_state == State::Idle; }

    // Sends what the socket takes now and the rest as it can; false when
    // the connection is not open for writing.
    bool write(const QByteArray &bytes);
    // Ends our side once every queued byte is written; the peer's close then
    // comes as peerClosed().
    void finish();
    // Every byte written has left and been acknowledged, and no reset came.
    bool allTaken();
    // Drops the connection at once, without any event.
    void abort();

signals:
    void connected();
    void received(const QByteArray &bytes);
    // The peer closed its side in order; the stream stays until abort().
    void peerClosed();
    // In the system's words: "Connection refused", "Connection reset by peer".
    void failed(const QString &errorText);

private:
    enum class State { Idle, Connecting, Connected, Finishing, Failed };

    void onWritable();
    void onReadable();
    void flush();
    void fail(const QString &text);
    void release();

    int m_fd = -1;
    State m_state = State::Idle;
    QByteArray m_outgoing;
    bool m_finishWanted = false;
    bool m_peerClosed = false;
    QSocketNotifier *m_writeNotifier = nullptr;
    QSocketNotifier *m_readNotifier = nullptr;
};
