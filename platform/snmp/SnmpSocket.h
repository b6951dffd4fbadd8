#pragma once

#include <QtGlobal>

#include <functional>

#include <netinet/in.h>
#include <sys/socket.h>

class QObject;
class QString;
class QUdpSocket;
class SnmpError;

// What the SNMP manager and the trap listener do alike with their UDP socket.
namespace SnmpSocket {

// Largest UDP payload; anything above the codec's limit is read whole and refused.
constexpr int ReceiveBufferBytes = 65536;

// Where a datagram came from, as the socket gave it: copied cheaply, put
// into text only when a handler asks for it.
struct Sender {
    union
    {
        sockaddr any;
        sockaddr_in v4;
        sockaddr_in6 v6;
    } address{};

    quint16 port() const;
    // IPv4 and IPv4-mapped addresses in dotted form.
    QString text() const;
};

// Hands the socket's failures to `report` while `context` lives; temporary
// ones (a full send queue) are not failures.
void reportErrors(QUdpSocket *socket, QObject *context, std::function<void(const SnmpError &)> report);

// Room for bursts: every printer answering a locate, or a fleet's traps, at once.
void enlargeReceiveBuffer(QUdpSocket *socket);
void enlargeSendBuffer(QUdpSocket *socket);

} // namespace SnmpSocket
