#pragma once

#include <QtGlobal>

#include <functional>

class QByteArray;
class QHostAddress;
class QObject;
class QString;
class QUdpSocket;
class SnmpError;

// What the SNMP manager and the trap listener do alike with their UDP socket.
namespace SnmpSocket
{

// Largest UDP payload; anything above the codec's limit is read whole and refused.
constexpr int ReceiveBufferBytes = 65536;

// Hands the socket's failures to `report` while `context` lives; temporary
// ones (a full send queue) are not failures.
void reportErrors(QUdpSocket *socket, QObject *context, std::function<void(const SnmpError &)> report);

// Room for bursts: every printer answering a locate, or a fleet's traps, at once.
void enlargeReceiveBuffer(QUdpSocket *socket);
void enlargeSendBuffer(QUdpSocket *socket);

// Reads every queued datagram into `buffer` and hands each to `handle`, for
// as long as `owner` lives and the socket stays bound: a broadcast brings
// one answer per agent at once, and a handler may close or delete.
void drain(QUdpSocket *socket, QByteArray &buffer, QObject *owner,
           const std::function<void(const char *data, qint64 size, const QHostAddress &sender, quint16 port)> &handle);

// The sender's address as text, IPv4-mapped addresses in dotted form.
QString senderText(const QHostAddress &address);

} // namespace SnmpSocket
