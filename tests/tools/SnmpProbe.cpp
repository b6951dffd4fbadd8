/*
 * Implements a minimal SNMP client over one bound UDP socket. send encodes a message with the BER
 * codec and writes it as a datagram. collect drains the socket, decodes each datagram and queues
 * it with its sender in m_pending. next and ask are built on collect. Datagrams beyond what a call
 * asked for stay queued for the next call, so calls see replies in arrival order.
 */
#include "SnmpProbe.h"

#include "snmp/BerValue.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QSignalSpy>

SnmpProbe::SnmpProbe(const QString &address, quint16 port)
{
    // Binds to the given address and port; port 0 lets the system choose, and port() reports the
    // result.
    m_socket.bind(QHostAddress(address), port);
    // A 4 MiB receive buffer lets the kernel hold many replies while the test is not reading the
    // socket.
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
}

std::string SnmpProbe::oid(const char *text)
{
    std::string content;
    ber::oidFromText(text, content);
    return content;
}

ber::VarBind SnmpProbe::nullBind(const char *text)
{
    ber::VarBind bind;
    bind.oid = oid(text);
    bind.type = ber::TagNull;
    return bind;
}

ber::VarBind SnmpProbe::intBind(const char *text, int value)
{
    ber::VarBind bind;
    bind.oid = oid(text);
    bind.type = ber::TagInteger;
    ber::encodeInteger(value, bind.value);
    return bind;
}

ber::VarBind SnmpProbe::textBind(const char *text, const QByteArray &value)
{
    ber::VarBind bind;
    bind.oid = oid(text);
    bind.type = ber::TagOctetString;
    // Copies the bytes as they are, including any zero bytes, since the length is passed
    // explicitly.
    bind.value.assign(value.constData(), size_t(value.size()));
    return bind;
}

QString SnmpProbe::text(const ber::VarBind &bind)
{
    return QString::fromStdString(ber::valueToText(bind.type, bind.value));
}

QString SnmpProbe::oidText(const std::string &content)
{
    return QString::fromStdString(ber::oidToText(content));
}

void SnmpProbe::send(const QString &host, quint16 port, std::uint8_t pdu, const QByteArray &community,
                     const std::vector<ber::VarBind> &binds, int requestId)
{
    ber::Message message;
    message.community = community.toStdString();
    message.pdu = pdu;
    message.requestId = requestId;
    message.varBinds = binds;
    std::string bytes;
    // The whole message, community and varbinds included, is BER-encoded into one datagram.
    ber::encodeMessage(message, bytes);
    m_socket.writeDatagram(QByteArray(bytes.data(), qsizetype(bytes.size())), QHostAddress(host), port);
}

QList<SnmpProbe::Received> SnmpProbe::collect(int count, int timeoutMs)
{
    // Counts from the moment of the call. Datagrams already queued in m_pending count toward
    // `count`.
    QDeadlineTimer deadline(timeoutMs);
    while (m_pending.size() < count) {
        // Drains everything the socket holds, so one pass can queue more than `count` datagrams.
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            Received received;
            const QByteArray data = datagram.data();
            // A datagram that does not decode as a message is dropped without a trace and does not
            // count.
            if (ber::decodeMessage(std::string_view(data.constData(), size_t(data.size())), received.message)
                != ber::Error::None)
                continue;
            received.sender = datagram.senderAddress();
            received.senderPort = quint16(datagram.senderPort());
            m_pending << received;
        }
        if (m_pending.size() >= count || deadline.hasExpired())
            break;
        // The spy is created before the second hasPendingDatagrams check, so a datagram arriving
        // between the drain and the wait is still seen. The wait lasts at least 1 ms even when no
        // time remains.
        QSignalSpy spy(&m_socket, &QUdpSocket::readyRead);
        if (!m_socket.hasPendingDatagrams())
            spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    QList<Received> taken;
    taken.swap(m_pending);
    // Surplus datagrams go back to m_pending in order. Example: with count 1 and three queued, the
    // first is returned and the other two wait for the next call.
    if (taken.size() > count) {
        m_pending = taken.mid(count);
        taken = taken.mid(0, count);
    }
    return taken;
}

std::optional<SnmpProbe::Received> SnmpProbe::next(int timeoutMs)
{
    const QList<Received> got = collect(1, timeoutMs);
    if (got.isEmpty())
        return std::nullopt;
    // Returns the oldest queued datagram, which can be one left over from an earlier collect.
    return got.first();
}

std::optional<SnmpProbe::Received> SnmpProbe::ask(const QString &host, quint16 port, std::uint8_t pdu,
                                                  const QByteArray &community, const std::vector<ber::VarBind> &binds,
                                                  int requestId)
{
    // Waits with next's default of 3000 ms and returns whatever datagram comes first.
    send(host, port, pdu, community, binds, requestId);
    return next();
}
