#pragma once

#include <QByteArray>
#include <QHostAddress>

class QTcpSocket;

// Client-side helpers for the simulator's TCP services. The services run on
// the test's own event loop, so every wait spins it.
namespace TcpProbe {
bool connectTo(QTcpSocket &socket, const QHostAddress &address, quint16 port);
// True when nothing arrives within `ms`.
bool quietFor(QTcpSocket &socket, int ms);
// Reads until `bytes` have arrived (or the time is up); `reads` counts the reads it took.
QByteArray readAtLeast(QTcpSocket &socket, qsizetype bytes, int *reads = nullptr, int timeoutMs = 5000);
// Waits until the peer has closed the connection.
bool waitClosed(QTcpSocket &socket, int timeoutMs = 5000);
} // namespace TcpProbe
