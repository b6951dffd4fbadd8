/*
 * Runs the relay agent in one of three behaviours. start() either binds a plain socket that never
 * listens (Refuse) or opens a QTcpServer. onNewConnection gives each socket a raw buffer and a
 * pending buffer. onReadyRead cuts pending bytes into frames and records each request's community;
 * in Answer mode, answer() writes the configured reports back, split and timed if asked. On
 * disconnect, a socket's raw bytes move to m_closedReceived.
 */
#include "RelayAgentServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

RelayAgentServer::RelayAgentServer(const RelayAgentConfig &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
}

RelayAgentServer::~RelayAgentServer()
{
    // The refusing socket is a raw descriptor outside Qt's object tree, so it has to be closed by
    // hand.
    if (m_refusingSocket >= 0)
        ::close(m_refusingSocket);
}

bool RelayAgentServer::start(QString *error)
{
    if (m_config.behaviour == RelayAgentConfig::Refuse) {
        // A bound socket that never listens: connects get a reset, and the
        // port stays ours.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(m_config.address.toIPv4Address());
        sa.sin_port = htons(m_config.port);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
            if (error)
                *error = QStringLiteral("relay agent bind: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        // With port 0 the kernel picks the port at bind, so getsockname reads it back for port().
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
        m_port = ntohs(sa.sin_port);
        m_refusingSocket = fd;
        return true;
    }
    m_server = new QTcpServer(this);
    if (!m_server->listen(m_config.address, m_config.port)) {
        if (error)
            *error = QStringLiteral("relay agent %1:%2: %3")
                         .arg(m_config.address.toString())
                         .arg(m_config.port)
                         .arg(m_server->errorString());
        return false;
    }
    m_port = m_server->serverPort();
    connect(m_server, &QTcpServer::newConnection, this, &RelayAgentServer::onNewConnection);
    return true;
}

void RelayAgentServer::close()
{
    if (m_server)
        m_server->close();
    if (m_refusingSocket >= 0) {
        ::close(m_refusingSocket);
        m_refusingSocket = -1;
    }
    for (QTcpSocket *socket : std::as_const(m_sockets))
        socket->abort();
}

QList<QByteArray> RelayAgentServer::received() const
{
    // Closed connections come first, then open ones, so once any connection has closed the list is
    // not in accept order.
    QList<QByteArray> all = m_closedReceived;
    for (QTcpSocket *socket : m_sockets)
        all << m_buffers.value(socket);
    return all;
}

void RelayAgentServer::clearRecord()
{
    m_requests.clear();
    m_closedReceived.clear();
    // Open sockets keep their entries, emptied. m_pending is left alone, so a request frame split
    // across the clear still completes and is recorded.
    for (QTcpSocket *socket : m_sockets)
        m_buffers[socket].clear();
    m_connections = 0;
}

QByteArray RelayAgentServer::encodeReports(const QList<RelayReport> &reports)
{
    QByteArray bytes;
    for (const RelayReport &report : reports) {
        bytes += report.kind == RelayReport::Printer ? MsgPrinter : MsgError;
        bytes += report.text.toLatin1();
        bytes += MsgEnd;
    }
    return bytes;
}

void RelayAgentServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_sockets << socket;
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_closedReceived << m_buffers.take(socket);
            m_pending.remove(socket);
            m_sockets.removeAll(socket);
            socket->deleteLater();
        });
    }
}

void RelayAgentServer::onReadyRead(QTcpSocket *socket)
{
    const QByteArray bytes = socket->readAll();
    m_buffers[socket] += bytes;
    // m_buffers keeps everything for received(), while m_pending holds only the bytes not yet cut
    // into frames.
    QByteArray &pending = m_pending[socket];
    pending += bytes;
    // Frames are cut at the end byte; only whole request frames count.
    qsizetype end;
    while ((end = pending.indexOf(MsgEnd)) >= 0) {
        // Example: pending F2 'a' 'b' F3 F2 'c' yields the frame F2 'a' 'b' with community "ab",
        // and leaves F2 'c' waiting for its end byte.
        const QByteArray frame = pending.left(end);
        pending.remove(0, end + 1);
        if (frame.isEmpty() || frame.at(0) != MsgRequest)
            continue;
        const QByteArray community = frame.mid(1);
        m_requests << community;
        emit requestReceived(community);
        if (m_config.behaviour == RelayAgentConfig::Answer)
            answer(socket);
    }
}

void RelayAgentServer::answer(QTcpSocket *socket)
{
    if (!m_config.splitFrames) {
        socket->write(encodeReports(m_config.reports));
        socket->flush();
        return;
    }
    // Each frame in two halves with a pause, so they arrive as separate segments.
    QPointer<QTcpSocket> guard(socket);
    int delay = 0;
    for (const RelayReport &report : m_config.reports) {
        const QByteArray frame = encodeReports({report});
        // With the default 40 ms and two reports, the halves go out at 0 and 40 ms for the first
        // frame, and at 80 and 120 ms for the second. A 10-byte frame splits into 5 and 5.
        const qsizetype half = frame.size() / 2;
        const QByteArray first = frame.left(half);
        const QByteArray second = frame.mid(half);
        QTimer::singleShot(delay, this, [guard, first] {
            if (guard) {
                guard->write(first);
                guard->flush();
            }
        });
        delay += m_config.splitDelayMs;
        QTimer::singleShot(delay, this, [guard, second] {
            if (guard) {
                guard->write(second);
                guard->flush();
            }
        });
        delay += m_config.splitDelayMs;
    }
}
