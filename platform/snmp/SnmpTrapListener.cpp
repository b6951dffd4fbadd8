#include "SnmpTrapListener.h"

#include "BerMessage.h"
#include "BerValue.h"
#include "SnmpError.h"

#include <QHostAddress>
#include <QPointer>
#include <QUdpSocket>

#include <sys/socket.h>

namespace
{

constexpr int SocketBufferBytes = 8 * 1024 * 1024;
constexpr int ReceiveBufferBytes = 65536;

QString fromStd(const std::string &s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString senderText(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

SnmpTrapListener::SnmpTrapListener(QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
    , m_message(std::make_unique<ber::Message>())
{
    m_buffer.resize(ReceiveBufferBytes);
    connect(m_socket, &QUdpSocket::readyRead, this, &SnmpTrapListener::readPending);
    connect(m_socket, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError socketError) {
        if (socketError == QAbstractSocket::TemporaryError)
            return;
        const SnmpError e = SnmpError::fromSocketError(socketError);
        emit error(e.code(), e.text());
    });
}

SnmpTrapListener::~SnmpTrapListener() = default;

quint16 SnmpTrapListener::localPort() const
{
    return isActive() ? m_socket->localPort() : m_localPort;
}

void SnmpTrapListener::setLocalPort(quint16 port)
{
    if (isActive())
        throw SnmpError::fromCode(SnmpError::LocalPortWhileActive);
    m_localPort = port;
}

void SnmpTrapListener::setLocalHost(const QString &host)
{
    if (isActive())
        throw SnmpError::fromCode(SnmpError::LocalHostWhileActive);
    m_localHost = host;
}

void SnmpTrapListener::activate()
{
    if (isActive())
        return;
    QHostAddress address(QHostAddress::AnyIPv4);
    if (!m_localHost.isEmpty() && !address.setAddress(m_localHost))
        throw SnmpError::fromCode(SnmpError::NotAnIpAddress);
    // No address sharing: a second receiver on the port is a failure to report.
    if (!m_socket->bind(address, m_localPort, QAbstractSocket::DontShareAddress))
        throw SnmpError::fromSocketError(m_socket->error());
    const int fd = static_cast<int>(m_socket->socketDescriptor());
    const int size = SocketBufferBytes;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

void SnmpTrapListener::deactivate()
{
    m_socket->close();
}

bool SnmpTrapListener::isActive() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

int SnmpTrapListener::objCount() const
{
    return m_objects.count();
}

QString SnmpTrapListener::objId(int index) const
{
    return m_objects.oid(index);
}

int SnmpTrapListener::objType(int index) const
{
    return m_objects.type(index);
}

QString SnmpTrapListener::objValue(int index) const
{
    return m_objects.value(index);
}

QByteArray SnmpTrapListener::objValueBytes(int index) const
{
    return m_objects.valueBytes(index);
}

void SnmpTrapListener::readPending()
{
    QPointer<SnmpTrapListener> self(this);
    while (self && isActive() && m_socket->hasPendingDatagrams()) {
        QHostAddress sender;
        quint16 port = 0;
        const qint64 size = m_socket->readDatagram(m_buffer.data(), m_buffer.size(), &sender, &port);
        if (size < 0)
            break;
        handleDatagram(m_buffer.constData(), size, sender, port);
    }
}

void SnmpTrapListener::handleDatagram(const char *data, qint64 size, const QHostAddress &sender, quint16 port)
{
    ber::Message &message = *m_message;
    if (ber::decodeMessage(reinterpret_cast<const std::uint8_t *>(data), static_cast<std::size_t>(size), message)
        != ber::Error::None) {
        ++m_droppedMalformed;
        return;
    }
    if (message.pdu != ber::TagTrap) {
        ++m_droppedNotTrap;
        return;
    }

    SnmpTrap event;
    event.community = fromStd(message.community);
    event.enterprise = fromStd(ber::oidToText(message.enterprise));
    event.agentAddress = QHostAddress((quint32(message.agentAddress[0]) << 24) | (quint32(message.agentAddress[1]) << 16)
                                     | (quint32(message.agentAddress[2]) << 8) | quint32(message.agentAddress[3]))
                            .toString();
    event.genericType = message.genericTrap;
    event.specificType = message.specificTrap;
    event.timeStamp = message.timeStamp;
    event.sourceAddress = senderText(sender);
    event.sourcePort = port;
    event.objects.reserve(static_cast<qsizetype>(message.varBinds.size()));
    for (const ber::VarBind &bind : message.varBinds) {
        SnmpObject object;
        object.oid = fromStd(ber::oidToText(bind.oid));
        object.type = bind.type;
        object.bytes = QByteArray(bind.value.data(), static_cast<qsizetype>(bind.value.size()));
        event.objects.append(std::move(object));
    }

    m_objects.replace(event.objects);
    ++m_received;
    emit trap(event);
}
