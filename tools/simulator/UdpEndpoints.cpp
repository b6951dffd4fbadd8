/*
 * Runs many non-blocking IPv4 UDP sockets from one epoll set, whose descriptor a single
 * QSocketNotifier watches, so the Qt event loop calls drain() whenever any socket has data. bind()
 * and bindLoopbackWildcard() create sockets, turn on IP_PKTINFO so each received datagram reports
 * the address it was sent to, add them to the set and record them in m_sockets. close() and
 * closeAll() undo both steps, for recorded sockets only. drain() reads a bounded batch from every
 * ready socket and only then passes each datagram to the receiver, while send() chooses the source
 * address per datagram. If the epoll set cannot be created, there is no notifier and isValid() is
 * false.
 */
#include "UdpEndpoints.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Takes host-order numbers and stores them in network order, as the socket calls need.
sockaddr_in makeAddress(quint32 address, quint16 port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    sa.sin_port = htons(port);
    return sa;
}

// Formats the failing call's name, a colon and the system message, e.g. "bind: " followed by
// strerror's text.
QString errnoText(const char *what, int code)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(code)));
}

// Datagrams taken from one socket per wake-up, so one busy printer cannot
// starve the others.
constexpr int BatchPerSocket = 64;
// At most this many ready sockets are handled per wake-up. The set is level-triggered, so sockets
// not reported stay ready and the notifier fires again.
constexpr int EventsPerWake = 128;
} // namespace

UdpEndpoints::UdpEndpoints(QObject *parent)
    : QObject(parent)
{
    // Close-on-exec keeps the set out of child processes. On failure the constructor stops here,
    // and later epoll_ctl calls on the -1 descriptor fail, so bind() reports an epoll_ctl error.
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0)
        return;
    m_notifier = new QSocketNotifier(m_epoll, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdpEndpoints::drain);
}

UdpEndpoints::~UdpEndpoints()
{
    // Sockets leave the set while it is still open, and the notifier is disabled before the
    // descriptor it watches is closed.
    closeAll();
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

int UdpEndpoints::bind(quint32 address, quint16 port, QString *error, int *errorCode, bool shareable)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // errno is saved at once, because the later close and string building may change it.
        const int code = errno;
        if (error)
            *error = errnoText("socket", code);
        if (errorCode)
            *errorCode = code;
        return -1;
    }
    // IP_PKTINFO makes recvmsg report the datagram's destination address. SO_REUSEADDR has to be
    // set before bind to take effect for the port.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    if (shareable)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in sa = makeAddress(address, port);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
        const int code = errno;
        ::close(fd);
        if (error)
            *error = errnoText("bind", code);
        if (errorCode)
            *errorCode = code;
        return -1;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    // The descriptor itself is the event key, which drain() reads back from each event. A socket
    // that cannot be added to the set is closed, so no socket stays open without being recorded.
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
        const int code = errno;
        ::close(fd);
        if (error)
            *error = errnoText("epoll_ctl", code);
        if (errorCode)
            *errorCode = code;
        return -1;
    }
    m_sockets.push_back(fd);
    return fd;
}

int UdpEndpoints::bindLoopbackWildcard(quint16 port, QString *error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = errnoText("socket", errno);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // Lets the specific sockets (the locate endpoint) share the port.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // sizeof counts the terminating NUL, so the device name is passed with its terminator.
    const char device[] = "lo";
    if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device, sizeof device) != 0) {
        if (error)
            *error = errnoText("SO_BINDTODEVICE lo", errno);
        ::close(fd);
        return -1;
    }
    const sockaddr_in sa = makeAddress(INADDR_ANY, port);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
        if (error)
            *error = errnoText("bind", errno);
        ::close(fd);
        return -1;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
    m_sockets.push_back(fd);
    return fd;
}

// Returns the port the kernel assigned, which after binding port 0 is the one it chose; returns 0
// when getsockname fails.
quint16 UdpEndpoints::boundPort(int socket)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(socket, reinterpret_cast<sockaddr *>(&sa), &len) != 0)
        return 0;
    return ntohs(sa.sin_port);
}

// Descriptors not in m_sockets are left alone, so closing a foreign or already closed descriptor
// does nothing. Removal from the set comes before the close.
void UdpEndpoints::close(int socket)
{
    const auto it = std::find(m_sockets.begin(), m_sockets.end(), socket);
    if (it == m_sockets.end())
        return;
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, socket, nullptr);
    ::close(socket);
    m_sockets.erase(it);
}

void UdpEndpoints::closeAll()
{
    for (int fd : m_sockets) {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
    }
    m_sockets.clear();
}

// The IP_PKTINFO control message carries `source` in ipi_spec_dst with interface index 0, so the
// kernel picks the route while the datagram leaves from that address. On the loopback wildcard
// socket, this lets a reply come from the printer address that was asked.
bool UdpEndpoints::send(int socket, quint32 source, quint32 to, quint16 toPort, const QByteArray &data)
{
    sockaddr_in dest = makeAddress(to, toPort);
    iovec iov{};
    iov.iov_base = const_cast<char *>(data.constData());
    iov.iov_len = size_t(data.size());
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = &dest;
    msg.msg_namelen = sizeof dest;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr *cmsg = CMSG_FIRSTHDR(&msg);
    cmsg->cmsg_level = IPPROTO_IP;
    cmsg->cmsg_type = IP_PKTINFO;
    cmsg->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(source);
    std::memcpy(CMSG_DATA(cmsg), &info, sizeof info);
    // The send never blocks. An interrupted call is retried; any other error, such as a full send
    // buffer, counts one failure and returns false without a retry.
    while (true) {
        if (::sendmsg(socket, &msg, MSG_DONTWAIT) >= 0)
            return true;
        if (errno == EINTR)
            continue;
        ++m_sendFailures;
        return false;
    }
}

// Nothing is reported; if both calls fail, the buffer keeps its size.
void UdpEndpoints::setReceiveBuffer(int socket, int bytes)
{
    // The forced variant passes the system maximum when we may.
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void UdpEndpoints::drain()
{
    epoll_event events[EventsPerWake];
    // A zero timeout never blocks the event loop, and a wake-up with nothing ready, or an error,
    // returns without reading.
    const int ready = ::epoll_wait(m_epoll, events, EventsPerWake, 0);
    if (ready <= 0)
        return;
    // Read everything first: a receiver may close sockets while it runs.
    std::vector<Datagram> batch;
    // One entry per ready socket is only a starting size, since each socket may add up to
    // BatchPerSocket datagrams.
    batch.reserve(size_t(ready));
    // 64 KiB holds the largest UDP payload, so datagrams are not cut short.
    char buffer[65536];
    for (int i = 0; i < ready; ++i) {
        const int fd = events[i].data.fd;
        for (int n = 0; n < BatchPerSocket; ++n) {
            sockaddr_in peer{};
            iovec iov{buffer, sizeof buffer};
            // Room for the packet-info message plus some slack for any other control message.
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo)) + 64];
            msghdr msg{};
            msg.msg_name = &peer;
            msg.msg_namelen = sizeof peer;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t got = ::recvmsg(fd, &msg, MSG_DONTWAIT);
            // EINTR retries but still uses up one of the socket's attempts. Any other error,
            // usually no more data, moves on to the next ready socket.
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            Datagram d;
            d.socket = fd;
            d.localAddress = 0;
            // localAddress stays 0 when no packet-info message came with the datagram.
            for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info;
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    d.localAddress = ntohl(info.ipi_addr.s_addr);
                }
            }
            d.peerAddress = ntohl(peer.sin_addr.s_addr);
            d.peerPort = ntohs(peer.sin_port);
            // Copies only the received bytes out of the shared buffer.
            d.data = QByteArray(buffer, int(got));
            batch.push_back(std::move(d));
        }
    }
    // A copy, so that a receiver may replace or clear itself; a cleared
    // receiver (the owner stopping) ends the batch.
    const Receiver receiver = m_receiver;
    // Checking the member as well as the copy lets a receiver that clears m_receiver stop the rest
    // of the batch at once.
    for (const Datagram &d : batch) {
        if (!m_receiver || !receiver)
            break;
        receiver(d);
    }
}
