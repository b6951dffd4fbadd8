#pragma once

#include "LineSplitter.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QTimer>

#include <stdexcept>

class QTcpSocket;

// A TCP client whose received data arrives as lines cut at one end byte, the
// client kind the relay agents speak. Connecting never blocks: the outcome
// arrives later as connected(), with status 0 or the Winsock code of the
// failure. Only a connection that cannot even be started throws.
class TcpLineClient : public QObject
{
    Q_OBJECT

public:
    // A connection that could not be started; code and text as the network
    // components report them.
    class StartError : public std::runtime_error
    {
    public:
        StartError(int code, const QString &text);
        int code() const { return m_code; }
        QString text() const { return m_text; }

    private:
        int m_code;
        QString m_text;
    };

    // A line longer than this arrives in pieces.
    static constexpr int MaxLineLength = 2048;
    // Winsock code of a connect attempt that got no answer in time.
    static constexpr int TimedOutCode = 10060;

    explicit TcpLineClient(QObject *parent = nullptr);
    ~TcpLineClient() override;

    // Settings for the next connection.
    void setEndOfLine(char endByte);
    char endOfLine() const { return m_endByte; }
    // Upper bound of a connect attempt in ms; 0 leaves it to the system.
    void setConnectTimeout(int ms) { m_connectTimeout = ms; }
    int connectTimeout() const { return m_connectTimeout; }

    // Starts connecting to a literal IPv4 or IPv6 address; throws StartError
    // when the attempt cannot start (bad address or port, already busy).
    void connectTo(const QString &host, int port);
    bool isConnecting() const;
    bool isConnected() const;
    QString remoteHost() const { return m_remoteHost; }
    int remotePort() const { return m_remotePort; }
    // Bytes taken from the connection so far, lines and pieces alike.
    qint64 bytesReceived() const { return m_bytesReceived; }

    // Queues bytes for sending on the open connection.
    void send(const QByteArray &data);
    // Closes gracefully once queued bytes are sent.
    void disconnectFromHost();
    // Drops the connection or the attempt at once, without any event.
    void abort();

signals:
    // Outcome of connectTo(): 0 when connected, else the Winsock code.
    void connected(int statusCode, const QString &description);
    // One received line without its end byte, or an incomplete piece.
    void dataIn(const QByteArray &text, bool endOfLine);
    // The open connection ended (peer closed or failed).
    void disconnected(int statusCode, const QString &description);

private:
    void onConnected();
    void onError(QAbstractSocket::SocketError error);
    void onReadyRead();
    void onDisconnected();
    void onConnectTimeout();
    void failConnect(int code);

    QTcpSocket *m_socket;
    QTimer m_connectTimer;
    LineSplitter m_splitter;
    char m_endByte = '\n';
    int m_connectTimeout = 0;
    QString m_remoteHost;
    int m_remotePort = 0;
    qint64 m_bytesReceived = 0;
    bool m_connecting = false;
    bool m_connected = false;
};
