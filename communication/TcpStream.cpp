/*
 * Implements TcpStream over a raw non-blocking Linux socket watched by two QSocketNotifier
 * objects. connectTo() starts the connect; the write notifier first reports its completion to
 * onWritable() and then, once connected, drives flush() of m_outgoing. The read notifier, enabled
 * only after connecting, feeds onReadable(), which emits received() and treats a zero-length read
 * as the peer's orderly close. finish() half-closes once the queue drains, and allTaken() asks the
 * kernel whether anything is still unacknowledged. fail() and release() tear the socket down, with
 * failed() queued so it never fires inside the caller.
 */
#include "TcpStream.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QSocketNotifier>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

TcpStream::TcpStream(QObject *parent)
    : QObject(parent)
{
}

TcpStream::~TcpStream()
{
    release();
}

void TcpStream::connectTo(const QString &host, quint16 port)
{
    // A failed stream becomes Idle only when its queued failed() runs, so a connectTo() made
    // before then is ignored.
    if (m_state != State::Idle)
        return;
    m_outgoing.clear();
    m_finishWanted = false;
    m_peerClosed = false;

    // A host name gives an address of neither protocol and ends in "Host not found", without any
    // lookup.
    const QHostAddress address(host);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *in = reinterpret_cast<sockaddr_in *>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR raw = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &raw, sizeof raw);
        length = sizeof(sockaddr_in6);
    } else {
        // No descriptor exists yet, so release() closes nothing; the failure still comes later as
        // failed().
        fail(QStringLiteral("Host not found"));
        return;
    }

    // Being non-blocking, the connect returns EINPROGRESS instead of waiting.
    m_fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        fail(systemText(errno));
        return;
    }
    m_state = State::Connecting;
    m_writeNotifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Write, this);
    m_readNotifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    // Until the connect completes, only writability matters: it tells that the connect has
    // finished, successfully or not.
    m_readNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &TcpStream::onWritable);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TcpStream::onReadable);
    // Even an immediate success waits for the write notifier, so connected() always arrives from
    // the event loop.
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&storage), length) < 0 && errno != EINPROGRESS)
        fail(systemText(errno));
}

bool TcpStream::write(const QByteArray &bytes)
{
    // After finish(), further writes are refused.
    if (m_state != State::Connected || m_finishWanted)
        return false;
    m_outgoing += bytes;
    flush();
    return true;
}

void TcpStream::finish()
{
    if (m_state != State::Connected || m_finishWanted)
        return;
    m_finishWanted = true;
    flush();
}

bool TcpStream::allTaken()
{
    // Bytes still in m_outgoing have not even reached the kernel.
    if (m_fd < 0 || !m_outgoing.isEmpty())
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0 || error != 0) {
        // A reset empties the send queue too: it must not pass for acknowledged.
        fail(systemText(error != 0 ? error : errno));
        return false;
    }
    int unacknowledged = 0;
    // SIOCOUTQ counts bytes still held in the kernel's send queue, unsent or unacknowledged; a
    // failing ioctl reads as not taken.
    return ::ioctl(m_fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
}

void TcpStream::abort()
{
    release();
    // A failed() still queued sees the state is no longer Failed and stays silent.
    m_state = State::Idle;
}

void TcpStream::onWritable()
{
    if (m_state == State::Connecting) {
        int error = 0;
        socklen_t size = sizeof error;
        // For a non-blocking connect, SO_ERROR holds its result once the socket turns writable.
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0)
            error = errno;
        if (error != 0) {
            fail(systemText(error));
            return;
        }
        m_state = State::Connected;
        // A connected socket is almost always writable, so the notifier stays off until flush()
        // meets a full send buffer.
        m_writeNotifier->setEnabled(false);
        m_readNotifier->setEnabled(true);
        emit connected();
        return;
    }
    flush();
}

void TcpStream::flush()
{
    while (!m_outgoing.isEmpty()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the error arrives as errno and
        // goes to fail().
        const ssize_t n = ::send(m_fd, m_outgoing.constData(), size_t(m_outgoing.size()), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                m_writeNotifier->setEnabled(true);
                return;
            }
            fail(systemText(errno));
            return;
        }
        // Only the bytes taken are removed: with 10000 queued and 6000 sent, 4000 wait for the
        // next pass.
        m_outgoing.remove(0, n);
    }
    m_writeNotifier->setEnabled(false);
    // The write side closes only after every queued byte is sent, and only once, since the state
    // then becomes Finishing.
    if (m_finishWanted && m_state == State::Connected) {
        if (::shutdown(m_fd, SHUT_WR) < 0) {
            fail(systemText(errno));
            return;
        }
        m_state = State::Finishing;
        // The peer may have closed its side before ours.
        if (m_peerClosed)
            QMetaObject::invokeMethod(this, &TcpStream::peerClosed, Qt::QueuedConnection);
    }
}

void TcpStream::onReadable()
{
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            emit received(QByteArray(buffer, qsizetype(n)));
            // A received() slot may have aborted the stream, or the stream may have failed,
            // leaving m_fd at -1.
            if (m_fd < 0 || m_state == State::Failed)
                return; // the receiver dropped us
            continue;
        }
        if (n == 0) {
            // A socket at end of stream stays readable; without this, the notifier would fire
            // again and again.
            m_readNotifier->setEnabled(false);
            m_peerClosed = true;
            emit peerClosed();
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            fail(systemText(errno));
        return;
    }
}

void TcpStream::fail(const QString &text)
{
    release();
    m_state = State::Failed;
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            // An abort(), or an abort followed by a new connectTo(), has moved the state since, so
            // this failure is stale.
            if (m_state != State::Failed)
                return; // aborted meanwhile
            m_state = State::Idle;
            emit failed(text);
        },
        Qt::QueuedConnection);
}

void TcpStream::release()
{
    // The notifiers go before the descriptor is closed, so none is left watching a closed
    // descriptor.
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    delete m_readNotifier;
    m_readNotifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_outgoing.clear();
}
