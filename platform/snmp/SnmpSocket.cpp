#include "SnmpSocket.h"

#include "SnmpError.h"

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QUdpSocket>

#include <sys/socket.h>

namespace
{

constexpr int SocketBufferBytes = 8 * 1024 * 1024;

// The forced variant passes the system cap where the process may; the plain
// one gets as much as the cap allows otherwise.
void enlarge(QUdpSocket *socket, int forced, int plain)
{
    const int fd = static_cast<int>(socket->socketDescriptor());
    const int size = SocketBufferBytes;
    if (::setsockopt(fd, SOL_SOCKET, forced, &size, sizeof size) != 0)
        ::setsockopt(fd, SOL_SOCKET, plain, &size, sizeof size);
}

} // namespace

namespace SnmpSocket
{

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

void drain(QUdpSocket *socket, QByteArray &buffer, QObject *owner,
           const std::function<void(const char *data, qint64 size, const QHostAddress &sender, quint16 port)> &handle)
{
    QPointer<QObject> alive(owner);
    while (alive && socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams()) {
        QHostAddress sender;
        quint16 port = 0;
        const qint64 size = socket->readDatagram(buffer.data(), buffer.size(), &sender, &port);
        if (size < 0)
            break;
        handle(buffer.constData(), size, sender, port);
    }
}

QString senderText(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

} // namespace SnmpSocket
