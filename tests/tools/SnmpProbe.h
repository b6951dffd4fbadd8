#pragma once

#include "snmp/BerMessage.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUdpSocket>

#include <optional>
#include <string>

// A bare SNMP v1 peer for the simulator's tests: sends requests built with
// the codec and hands back each decoded datagram with its sender.
class SnmpProbe
{
public:
    struct Received {
        ber::Message message;
        QHostAddress sender;
        quint16 senderPort = 0;
    };

    explicit SnmpProbe(const QString &address = QStringLiteral("127.0.0.1"), quint16 port = 0);

    quint16 port() const { return m_socket.localPort(); }
    QUdpSocket &socket() { return m_socket; }

    static std::string oid(const char *text);
    static ber::VarBind nullBind(const char *oid);
    static ber::VarBind intBind(const char *oid, int value);
    static ber::VarBind textBind(const char *oid, const QByteArray &value);

    void send(const QString &host, quint16 port, std::uint8_t pdu, const QByteArray &community,
              const std::vector<ber::VarBind> &binds, int requestId = 4711);
    // Next datagram within `timeoutMs`, decoded; nullopt when none came.
    std::optional<Received> next(int timeoutMs = 3000);
    // Request and wait for its answer.
    std::optional<Received> ask(const QString &host, quint16 port, std::uint8_t pdu, const QByteArray &community,
                                const std::vector<ber::VarBind> &binds, int requestId = 4711);
    // Datagrams received so far or within `timeoutMs` until `count` are there.
    QList<Received> collect(int count, int timeoutMs = 5000);

    static QString text(const ber::VarBind &bind);
    static QString oidText(const std::string &content);

private:
    QUdpSocket m_socket;
    QList<Received> m_pending;
};
