#include "DatagramBacklog.h"

#include "BerTypes.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>

namespace {

// A batch slot holds one octet more than the codec takes: a longer datagram
// is cut there and still refused as too large.
constexpr std::size_t SlotBytes = ber::MaxDatagram + 1;

} // namespace

DatagramBacklog::DatagramBacklog(QUdpSocket *socket, Admission admit, QObject *parent, int limit, qsizetype byteLimit)
    : QObject(parent)
    , m_socket(socket)
    , m_admit(std::move(admit))
    , m_sliceTimer(new QTimer(this))
    , m_datagrams(limit, byteLimit)
{
    m_first.resize(SnmpSocket::ReceiveBufferBytes);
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
    // Only read here, never handle: a handler that shows a box runs a nested
    // event loop, and a notification taken there while Qt still counts this
    // readyRead as running is swallowed, after which Qt stops reporting the
    // socket for good. The handlers run from the slice timer instead.
    if (m_socket->state() != QAbstractSocket::BoundState)
        return;
    // The read through the socket object re-arms its notification, also
    // when the queue turns out empty; the rest of the queue goes in batches.
    if (readFirst())
        readBatches();
    // A slice already waiting keeps the order: the new ones queue behind it.
    if (!m_datagrams.empty() && !m_sliceTimer->isActive())
        m_sliceTimer->start();
}

// The first datagram of a wake-up goes through the socket object: its read
// is what lets the socket report the next arrival. An empty queue gives a
// temporary error, which is not reported.
bool DatagramBacklog::readFirst()
{
    QHostAddress from;
    quint16 port = 0;
    const qint64 size = m_socket->readDatagram(m_first.data(), m_first.size(), &from, &port);
    if (size < 0)
        return false;
    SnmpSocket::Sender sender;
    bool ipv4 = false;
    const quint32 v4 = from.toIPv4Address(&ipv4);
    if (ipv4 && from.protocol() == QAbstractSocket::IPv4Protocol) {
        sender.address.v4.sin_family = AF_INET;
        sender.address.v4.sin_addr.s_addr = htonl(v4);
        sender.address.v4.sin_port = htons(port);
    } else {
        sender.address.v6.sin6_family = AF_INET6;
        const Q_IPV6ADDR v6 = from.toIPv6Address();
        std::memcpy(sender.address.v6.sin6_addr.s6_addr, v6.c, sizeof v6.c);
        sender.address.v6.sin6_port = htons(port);
        bool numeric = false;
        const uint scope = from.scopeId().toUInt(&numeric);
        sender.address.v6.sin6_scope_id = numeric ? scope
                                                  : uint(QNetworkInterface::interfaceIndexFromName(from.scopeId()));
    }
    keep(m_first.constData(), size, sender);
    return true;
}

// The rest of the queue, many datagrams per system call.
void DatagramBacklog::readBatches()
{
    if (m_headers.empty()) {
        m_batch.resize(SlotBytes * ReadBatch);
        m_vectors.resize(ReadBatch);
        m_headers.resize(ReadBatch);
        m_senders.resize(ReadBatch);
    }
    const int fd = static_cast<int>(m_socket->socketDescriptor());
    for (;;) {
        for (int i = 0; i < ReadBatch; ++i) {
            m_vectors[i] = {m_batch.data() + SlotBytes * i, SlotBytes};
            msghdr &header = m_headers[i].msg_hdr;
            header = {};
            header.msg_name = &m_senders[i].address;
            header.msg_namelen = sizeof m_senders[i].address;
            header.msg_iov = &m_vectors[i];
            header.msg_iovlen = 1;
        }
        const int count = ::recvmmsg(fd, m_headers.data(), ReadBatch, MSG_DONTWAIT, nullptr);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        for (int i = 0; i < count; ++i)
            keep(m_batch.data() + SlotBytes * i, qsizetype(m_headers[i].msg_len), m_senders[i]);
        // A short batch emptied the queue; whatever comes now wakes the socket again.
        if (count < ReadBatch)
            return;
    }
}

void DatagramBacklog::keep(const char *data, qsizetype size, const SnmpSocket::Sender &sender)
{
    if (!m_admit(data, size, sender))
        return;
    if (!m_datagrams.push(data, size, sender))
        ++m_dropped;
}

void DatagramBacklog::handleSlice()
{
    QPointer<DatagramBacklog> alive(this);
    QElapsedTimer slice;
    slice.start();
    // Reused from datagram to datagram; a slice nested in a handler has its own.
    QByteArray bytes;
    SnmpSocket::Sender sender;
    while (!m_datagrams.empty()) {
        m_datagrams.pop(bytes, sender);
        // Armed before the handler runs: should it open a box, the datagrams
        // behind this one are handled in the box's event loop, not after it.
        if (!m_datagrams.empty() && !m_sliceTimer->isActive())
            m_sliceTimer->start();
        emit datagram(bytes, sender);
        if (!alive)
            return;
        if (slice.elapsed() >= SliceMs)
            break;
    }
    // Drained here or inside the handler: nothing is left for the timer.
    if (m_datagrams.empty())
        m_sliceTimer->stop();
    else if (!m_sliceTimer->isActive())
        m_sliceTimer->start();
}
