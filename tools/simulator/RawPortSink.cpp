/*
 * Records what raw-port clients send. Each accepted connection gets its own slot in m_received, in
 * accept order, and its readyRead and disconnected handlers append bytes to that slot. clear()
 * empties the list and bumps m_generation. Handlers of connections opened earlier then see a stale
 * generation and write nothing; their close is emitted with empty bytes and is not counted.
 */
#include "RawPortSink.h"

#include <QTcpServer>
#include <QTcpSocket>

RawPortSink::RawPortSink(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // The slot index and generation are captured per connection; slot < size also guards
            // against a list shortened by clear().
            const qsizetype slot = m_received.size();
            const int generation = m_generation;
            m_received << QByteArray();
            // Bytes of a connection opened before clear() are dropped.
            const auto take = [this, socket, slot, generation] {
                const QByteArray bytes = socket->readAll();
                if (generation == m_generation && slot < m_received.size())
                    m_received[slot] += bytes;
            };
            connect(socket, &QTcpSocket::readyRead, this, take);
            connect(socket, &QTcpSocket::disconnected, this, [this, socket, slot, generation, take] {
                // Drains bytes that arrived just before the close, so the emitted data is
                // complete.
                take();
                const bool current = generation == m_generation && slot < m_received.size();
                if (current)
                    ++m_closed;
                emit connectionClosed(current ? m_received.at(slot) : QByteArray());
                socket->deleteLater();
            });
        }
    });
}

bool RawPortSink::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server->listen(address, port))
        return true;
    if (error)
        *error = m_server->errorString();
    return false;
}

void RawPortSink::close()
{
    m_server->close();
}

quint16 RawPortSink::port() const
{
    return m_server->serverPort();
}

QList<QByteArray> RawPortSink::connections() const
{
    return m_received;
}

QByteArray RawPortSink::allBytes() const
{
    QByteArray all;
    for (const QByteArray &bytes : m_received)
        all += bytes;
    return all;
}

void RawPortSink::clear()
{
    m_received.clear();
    ++m_generation;
    m_closed = 0;
}
