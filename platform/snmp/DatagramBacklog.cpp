#include "DatagramBacklog.h"

#include "SnmpSocket.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

DatagramBacklog::DatagramBacklog(QUdpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_sliceTimer(new QTimer(this))
{
    m_buffer.resize(SnmpSocket::ReceiveBufferBytes);
    m_sliceTimer->setSingleShot(true);
    m_sliceTimer->setInterval(0);
    connect(m_sliceTimer, &QTimer::timeout, this, &DatagramBacklog::handleSlice);
    connect(m_socket, &QUdpSocket::readyRead, this, &DatagramBacklog::readSocket);
}

void DatagramBacklog::clear()
{
    m_sliceTimer->stop();
    m_datagrams.clear();
}

void DatagramBacklog::readSocket()
{
    SnmpSocket::drain(m_socket, m_buffer, this,
                      [this](const char *data, qint64 size, const QHostAddress &sender, quint16 port) {
                          if (m_datagrams.size() >= std::size_t(Limit)) {
                              ++m_dropped;
                              return;
                          }
                          m_datagrams.push_back({QByteArray(data, size), sender, port});
                      });
    // A slice already waiting keeps the order: the new ones queue behind it.
    if (!m_sliceTimer->isActive())
        handleSlice();
}

void DatagramBacklog::handleSlice()
{
    QPointer<DatagramBacklog> alive(this);
    QElapsedTimer slice;
    slice.start();
    do {
        if (m_datagrams.empty())
            return;
        const Datagram next = std::move(m_datagrams.front());
        m_datagrams.pop_front();
        emit datagram(next.bytes, next.sender, next.port);
        if (!alive)
            return;
    } while (slice.elapsed() < SliceMs);
    if (!m_datagrams.empty())
        m_sliceTimer->start();
}
