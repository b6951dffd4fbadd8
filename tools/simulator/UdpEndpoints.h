#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QSocketNotifier;

// Many non-blocking IPv4 UDP sockets served from one epoll set that sits on
// the Qt event loop: a fleet of thousands of printers costs one notifier, not
// thousands. Addresses are host-order IPv4 numbers.
class UdpEndpoints : public QObject
{
    Q_OBJECT

public:
    struct Datagram {
        int socket; // the receiving socket's descriptor
        quint32 localAddress; // where it was sent to
        quint32 peerAddress;
        quint16 peerPort;
        QByteArray data;
    };
    using Receiver = std::function<void(const Datagram &)>;

    explicit UdpEndpoints(QObject *parent = nullptr);
    ~UdpEndpoints() override;

    bool isValid() const { return m_epoll >= 0; }
    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }

    // A socket bound to address:port (port 0 picks one; see boundPort).
    // Returns the descriptor, or -1 with `error` (errno in `errorCode`).
    // `shareable` lets it share its port with the loopback wildcard socket.
    int bind(quint32 address, quint16 port, QString *error = nullptr, int *errorCode = nullptr, bool shareable = false);
    // One socket for every loopback address on `port`: bound to the wildcard
    // address but tied to the loopback device, so nothing off this machine can
    // reach it. Replies name their source address per datagram.
    int bindLoopbackWildcard(quint16 port, QString *error = nullptr);
    static quint16 boundPort(int socket);
    void close(int socket);
    void closeAll();
    int socketCount() const { return int(m_sockets.size()); }

    // Sends from `socket`, with `source` as the datagram's source address
    // (needed on the wildcard socket; ignored by the kernel check when equal
    // to the bound address). False when the kernel refuses it now.
    bool send(int socket, quint32 source, quint32 to, quint16 toPort, const QByteArray &data);

    quint64 sendFailures() const { return m_sendFailures; }

    // Receive buffer of a socket (best effort, in bytes).
    static void setReceiveBuffer(int socket, int bytes);

private:
    void drain();

    int m_epoll = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::vector<int> m_sockets;
    Receiver m_receiver;
    quint64 m_sendFailures = 0;
};
