/*
 * Gives tests a UDP peer that plays the SNMP agent. The constructor binds the socket. receive()
 * waits for one datagram and records its sender. request() decodes that datagram as a
 * ber::Message. answerTo() builds a response, sendTo() encodes and sends bytes, and reply() sends
 * back to the last recorded sender. A reply therefore only reaches the manager after a receive()
 * or request() has stored its address and port. Failures are reported through gtest expectations,
 * so the calling test keeps running.
 */
#include "SnmpTestAgent.h"

#include "BerValue.h"

#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

SnmpTestAgent::SnmpTestAgent(const QHostAddress &address, quint16 port)
{
    // The bind result is not checked here; tests check isBound(). Port 0 lets the system choose
    // one, which port() then reports.
    m_socket.bind(address, port);
}

std::optional<std::string> SnmpTestAgent::receive(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // This loops because waitForReadyRead can return before the deadline without a datagram. The
    // max(1, …) keeps the wait positive. A negative timeout gives a QDeadlineTimer that never
    // expires, so remainingTime() is -1 and the wait repeats in 1 ms steps until a datagram
    // arrives.
    while (!m_socket.hasPendingDatagrams() && !deadline.hasExpired())
        m_socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    if (!m_socket.hasPendingDatagrams())
        return std::nullopt;
    // pendingDatagramSize() returns -1 when nothing is pending, so it is clamped to 0 before
    // sizing the buffer.
    std::string bytes(static_cast<std::size_t>(std::max<qint64>(0, m_socket.pendingDatagramSize())), '\0');
    const qint64 n = m_socket.readDatagram(bytes.data(), static_cast<qint64>(bytes.size()), &m_lastSender, &m_lastPort);
    // The buffer is trimmed to the count actually read. A failed read (-1) leaves an empty string
    // rather than a buffer of zeros.
    bytes.resize(static_cast<std::size_t>(std::max<qint64>(0, n)));
    return bytes;
}

ber::Message SnmpTestAgent::request(int timeoutMs)
{
    ber::Message message;
    const std::optional<std::string> bytes = receive(timeoutMs);
    // On a missing or undecodable datagram the test is marked failed but continues, and the caller
    // gets a default-constructed message.
    EXPECT_TRUE(bytes.has_value()) << "no datagram reached the test agent";
    if (bytes) {
        EXPECT_EQ(ber::decodeMessage(*bytes, message), ber::Error::None);
    }
    return message;
}

ber::Message SnmpTestAgent::answerTo(const ber::Message &request,
                                     const std::vector<std::tuple<std::string, std::uint8_t, std::string>> &objects,
                                     int errorStatus, int errorIndex)
{
    ber::Message answer;
    // The community and request id are copied so the manager can pair this response with its own
    // request.
    answer.community = request.community;
    answer.pdu = ber::TagGetResponse;
    answer.requestId = request.requestId;
    answer.errorStatus = errorStatus;
    answer.errorIndex = errorIndex;
    for (const auto &[oid, type, text] : objects) {
        ber::VarBind bind;
        // The offending dotted id or value text is streamed into the failure message, so a bad
        // entry in `objects` names itself.
        EXPECT_EQ(ber::oidFromText(oid, bind.oid), ber::Error::None) << oid;
        bind.type = type;
        EXPECT_EQ(ber::valueFromText(type, text, bind.value), ber::Error::None) << text;
        answer.varBinds.push_back(bind);
    }
    return answer;
}

void SnmpTestAgent::sendTo(const std::string &bytes, const QHostAddress &to, quint16 port)
{
    const qint64 sent = m_socket.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), to, port);
    // writeDatagram returns -1 on error, so a short or failed send fails the test and shows the
    // socket's error text.
    EXPECT_EQ(sent, static_cast<qint64>(bytes.size())) << m_socket.errorString().toStdString();
}

void SnmpTestAgent::sendTo(const ber::Message &message, const QHostAddress &to, quint16 port)
{
    std::string bytes;
    // ASSERT_EQ returns from this void function on failure, so nothing is sent when encoding
    // fails.
    ASSERT_EQ(ber::encodeMessage(message, bytes), ber::Error::None);
    sendTo(bytes, to, port);
}

void SnmpTestAgent::reply(const ber::Message &message)
{
    sendTo(message, m_lastSender, m_lastPort);
}

void SnmpTestAgent::reply(const std::string &bytes)
{
    sendTo(bytes, m_lastSender, m_lastPort);
}
