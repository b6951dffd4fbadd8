/*
 * Blocking helpers for a client QTcpSocket. Each one waits through QSignalSpy::wait, which runs
 * the event loop so that in-process services can answer.
 */
#include "TcpProbe.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>

namespace TcpProbe {
bool connectTo(QTcpSocket &socket, const QHostAddress &address, quint16 port)
{
    // The spy exists before connectToHost, so a connected signal emitted during the call is not
    // missed; a connection completed at once is caught by the state check.
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    socket.connectToHost(address, port);
    return socket.state() == QAbstractSocket::ConnectedState || connected.wait(3000);
}

bool quietFor(QTcpSocket &socket, int ms)
{
    QSignalSpy ready(&socket, &QTcpSocket::readyRead);
    // True only if no readyRead came within `ms` and nothing was already buffered.
    return !ready.wait(ms) && socket.bytesAvailable() == 0;
}

QByteArray readAtLeast(QTcpSocket &socket, qsizetype bytes, int *reads, int timeoutMs)
{
    QByteArray all;
    int count = 0;
    QElapsedTimer timer;
    timer.start();
    // It waits only when the buffer is empty, giving each wait just the time that remains. It can
    // return more than `bytes`, or fewer on timeout; every readAll counts as one read.
    while (all.size() < bytes && timer.elapsed() < timeoutMs) {
        if (socket.bytesAvailable() == 0) {
            QSignalSpy ready(&socket, &QTcpSocket::readyRead);
            if (!ready.wait(int(timeoutMs - timer.elapsed())))
                break;
        }
        all += socket.readAll();
        ++count;
    }
    if (reads)
        *reads = count;
    return all;
}

bool waitClosed(QTcpSocket &socket, int timeoutMs)
{
    // An already closed socket returns at once without waiting.
    if (socket.state() == QAbstractSocket::UnconnectedState)
        return true;
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    return closed.wait(timeoutMs) || socket.state() == QAbstractSocket::UnconnectedState;
}
} // namespace TcpProbe
