/*
 * UDP socket helpers shared by the SNMP manager and the trap listener. They route a socket's
 * errors to a callback, leaving out temporary ones, and enlarge the kernel buffers with setsockopt
 * on the socket's descriptor. Sender holds the raw sockaddr a datagram came with and gives a port
 * or text only when asked. The buffer calls need a bound socket, as only then does it have a
 * descriptor.
 */
#include "SnmpSocket.h"

#include "SnmpError.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <sys/socket.h>

namespace {

constexpr int SocketBufferBytes = 8 * 1024 * 1024;

// The forced variant passes the system cap where the process may; the plain
// one gets as much as the cap allows otherwise.
void enlarge(QUdpSocket *socket, int forced, int plain)
{
    const int fd = static_cast<int>(socket->socketDescriptor());
    const int size = SocketBufferBytes;
    // The FORCE option needs privilege (CAP_NET_ADMIN on Linux) to pass the system cap; when it
    // fails the plain option is tried, and that call's result is ignored.
    if (::setsockopt(fd, SOL_SOCKET, forced, &size, sizeof size) != 0)
        ::setsockopt(fd, SOL_SOCKET, plain, &size, sizeof size);
}

} // namespace

namespace SnmpSocket {

void reportErrors(QUdpSocket *socket, QObject *context, std::function<void(const SnmpError &)> report)
{
    QObject::connect(socket, &QUdpSocket::errorOccurred, context,
                     [report = std::move(report)](QAbstractSocket::SocketError socketError) {
                         if (socketError == QAbstractSocket::TemporaryError)
                             return;
                         report(SnmpError::fromSocketError(socketError));
                     });
}

void enlargeReceiveBuffer(QUdpSocket *socket)
{
    enlarge(socket, SO_RCVBUFFORCE, SO_RCVBUF);
}

void enlargeSendBuffer(QUdpSocket *socket)
{
    enlarge(socket, SO_SNDBUFFORCE, SO_SNDBUF);
}

quint16 Sender::port() const
{
    return ntohs(address.any.sa_family == AF_INET6 ? address.v6.sin6_port : address.v4.sin_port);
}

QString Sender::text() const
{
    quint32 v4 = 0;
    if (address.any.sa_family == AF_INET) {
        v4 = ntohl(address.v4.sin_addr.s_addr);
    } else {
        // Anything not AF_INET goes through QHostAddress, with the interface name as its scope; an
        // IPv4-mapped address falls through to the dotted writer below.
        QHostAddress host(&address.any);
        if (address.v6.sin6_scope_id != 0)
            host.setScopeId(QNetworkInterface::interfaceNameFromIndex(int(address.v6.sin6_scope_id)));
        bool mapped = false;
        v4 = host.toIPv4Address(&mapped);
        if (!mapped)
            return host.toString();
    }
    // Four octets of at most three digits, written without a detour through QHostAddress.
    char text[16];
    int size = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned octet = (v4 >> shift) & 0xFF;
        if (octet >= 100)
            text[size++] = char('0' + octet / 100);
        if (octet >= 10)
            text[size++] = char('0' + octet / 10 % 10);
        text[size++] = char('0' + octet % 10);
        if (shift > 0)
            text[size++] = '.';
    }
    return QString::fromLatin1(text, size);
}

} // namespace SnmpSocket
