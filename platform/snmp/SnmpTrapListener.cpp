/*
 * Listens for SNMP v1 traps on a bound UDP socket and emits each one as an SnmpTrap. A datagram
 * passes two stages. First, the backlog calls admit() as it reads, which checks only the BER frame
 * and the PDU tag. Later, handleDatagram() decodes the held datagram fully into the one reused
 * ber::Message and copies the fields out. Malformed, non-trap and received datagrams are counted
 * separately, and the port and host can change only while unbound.
 */
#include "SnmpTrapListener.h"

#include "BerMessage.h"
#include "BerValue.h"
#include "SnmpError.h"
#include "SnmpSocket.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace {

// Latin-1 maps each byte to one character, so community strings and dotted OIDs pass through byte
// for byte.
QString fromStd(const std::string &s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

SnmpTrapListener::SnmpTrapListener(QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
    , m_backlog(new DatagramBacklog(
          m_socket, [this](const char *data, qsizetype size, const SnmpSocket::Sender &) { return admit(data, size); },
          this))
    , m_message(std::make_unique<ber::Message>())
{
    connect(m_backlog, &DatagramBacklog::datagram, this, &SnmpTrapListener::handleDatagram);
    SnmpSocket::reportErrors(m_socket, this, [this](const SnmpError &e) { emit error(e.code(), e.text()); });
}

SnmpTrapListener::~SnmpTrapListener() = default;

quint16 SnmpTrapListener::localPort() const
{
    // While bound, the socket's real port is reported, so a requested 0 reads back as the port the
    // system picked.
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
    // An empty host keeps AnyIPv4; a text that QHostAddress cannot parse as an address raises
    // NotAnIpAddress before any bind is tried.
    if (!m_localHost.isEmpty() && !address.setAddress(m_localHost))
        throw SnmpError::fromCode(SnmpError::NotAnIpAddress);
    // No address sharing: a second receiver on the port is a failure to report.
    if (!m_socket->bind(address, m_localPort, QAbstractSocket::DontShareAddress))
        throw SnmpError::fromSocketError(m_socket->error());
    // Done after bind, since only then does the socket have a descriptor.
    SnmpSocket::enlargeReceiveBuffer(m_socket);
}

void SnmpTrapListener::deactivate()
{
    // A closed listener delivers nothing more, not even what it had read.
    m_socket->close();
    m_backlog->clear();
}

bool SnmpTrapListener::isActive() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

bool SnmpTrapListener::admit(const char *data, qsizetype size)
{
    // Only what is framed as a v1 trap is held: a flood of anything else
    // takes neither memory nor the traps' place. Reading the frame costs a
    // fraction of a decode; the whole trap is decoded when handled.
    std::uint8_t pdu = 0;
    std::int32_t requestId = 0;
    // decodeRequestId reads only the outer frame up to the PDU tag. A failure counts as malformed;
    // a readable frame with another tag, such as a get-response, counts as not a trap.
    if (ber::decodeRequestId(reinterpret_cast<const std::uint8_t *>(data), static_cast<std::size_t>(size), pdu,
                             requestId)
        != ber::Error::None) {
        ++m_droppedMalformed;
        return false;
    }
    if (pdu != ber::TagTrap) {
        ++m_droppedNotTrap;
        return false;
    }
    return true;
}

bool SnmpTrapListener::decode(const char *data, qsizetype size)
{
    // m_message is one object reused by every decode, so what it holds is valid only until the
    // next datagram is decoded.
    if (ber::decodeMessage(reinterpret_cast<const std::uint8_t *>(data), static_cast<std::size_t>(size), *m_message)
        != ber::Error::None) {
        ++m_droppedMalformed;
        return false;
    }
    // Its frame, read as it was admitted, named a trap.
    return true;
}

void SnmpTrapListener::handleDatagram(const QByteArray &bytes, const SnmpSocket::Sender &sender)
{
    if (!decode(bytes.constData(), bytes.size()))
        return;
    const ber::Message &message = *m_message;

    SnmpTrap event;
    event.community = fromStd(message.community);
    event.enterprise = fromStd(ber::oidToText(message.enterprise));
    // The four agent-address octets are packed most significant first: 10, 0, 0, 7 gives
    // 0x0A000007 and the text 10.0.0.7.
    event.agentAddress = QHostAddress((quint32(message.agentAddress[0]) << 24)
                                      | (quint32(message.agentAddress[1]) << 16)
                                      | (quint32(message.agentAddress[2]) << 8) | quint32(message.agentAddress[3]))
                             .toString();
    event.genericType = message.genericTrap;
    event.specificType = message.specificTrap;
    event.timeStamp = message.timeStamp;
    event.sourceAddress = sender.text();
    event.sourcePort = sender.port();
    event.objects.reserve(static_cast<qsizetype>(message.varBinds.size()));
    for (const ber::VarBind &bind : message.varBinds) {
        SnmpObject object;
        object.oid = fromStd(ber::oidToText(bind.oid));
        object.type = bind.type;
        object.bytes = QByteArray(bind.value.data(), static_cast<qsizetype>(bind.value.size()));
        event.objects.append(std::move(object));
    }

    // Counted before the emit, so a slot that reads received() already sees this trap included.
    ++m_received;
    emit trap(event);
}
