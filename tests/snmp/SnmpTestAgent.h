#pragma once

#include "BerMessage.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <optional>
#include <string>

// A scripted SNMP peer on loopback for the manager's tests: it reads what
// the manager sends and answers with whatever datagram a test builds.
class SnmpTestAgent
{
public:
    explicit SnmpTestAgent(const QHostAddress &address = QHostAddress(QStringLiteral("127.0.0.1")), quint16 port = 0);

    quint16 port() const { return m_socket.localPort(); }
    QHostAddress address() const { return m_socket.localAddress(); }
    bool isBound() const { return m_socket.state() == QAbstractSocket::BoundState; }

    // Waits for the next datagram (up to `timeoutMs`); empty when none came.
    std::optional<std::string> receive(int timeoutMs = 5000);
    // The next datagram decoded; fails the calling test when it is missing or malformed.
    ber::Message request(int timeoutMs = 5000);
    bool hasPending() { return m_socket.hasPendingDatagrams(); }

    // The reply to `request` (same id and community) with `objects` as
    // (dotted id, type, text) and the given error status and index.
    static ber::Message answerTo(const ber::Message &request,
                                 const std::vector<std::tuple<std::string, std::uint8_t, std::string>> &objects,
                                 int errorStatus = 0, int errorIndex = 0);

    void sendTo(const std::string &bytes, const QHostAddress &to, quint16 port);
    void sendTo(const ber::Message &message, const QHostAddress &to, quint16 port);
    // Replies to the sender of the last received datagram.
    void reply(const ber::Message &message);
    void reply(const std::string &bytes);

private:
    QUdpSocket m_socket;
    QHostAddress m_lastSender;
    quint16 m_lastPort = 0;
};
