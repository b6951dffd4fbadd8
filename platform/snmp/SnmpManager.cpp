#include "SnmpManager.h"

#include "BerMessage.h"
#include "BerValue.h"
#include "SnmpError.h"
#include "SnmpSocket.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Four decimal octets of one to three digits each, read in place.
bool parseDottedIpv4(QStringView text, quint32 &address)
{
    quint32 value = 0;
    int octets = 0;
    qsizetype at = 0;
    for (;;) {
        uint octet = 0;
        int digits = 0;
        for (; at < text.size() && text[at] != QLatin1Char('.'); ++at) {
            const char16_t c = text[at].unicode();
            if (c < u'0' || c > u'9' || ++digits > 3)
                return false;
            octet = octet * 10 + uint(c - u'0');
        }
        if (digits == 0 || octet > 255)
            return false;
        value = (value << 8) | octet;
        if (++octets == 4)
            break;
        if (at == text.size())
            return false;
        ++at; // the dot
    }
    if (at != text.size())
        return false;
    address = value;
    return true;
}

} // namespace

SnmpManager::SnmpManager(QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
    // What answers no request is dropped as it is read: a flood of it takes
    // neither memory nor the answers' place.
    , m_backlog(new DatagramBacklog(
          m_socket,
          [this](const char *data, qsizetype size, const SnmpSocket::Sender &sender) {
              return admit(data, size, sender);
          },
          this))
    , m_idBitsUsed(m_idBits.size())
    , m_message(std::make_unique<ber::Message>())
{
    // Queued connections and signal spies carry the answer as a value.
    qRegisterMetaType<SnmpAnswer>();
    connect(m_backlog, &DatagramBacklog::datagram, this, &SnmpManager::handleDatagram);
    SnmpSocket::reportErrors(m_socket, this, [this](const SnmpError &e) { emit error(e.code(), e.text()); });
}

SnmpManager::~SnmpManager() = default;

void SnmpManager::setAgentPort(quint16 port)
{
    m_agentPort = port;
}

void SnmpManager::resolve(const QString &text)
{
    if (!m_target.isNull() && text == m_target)
        return;
    const QString host = text.trimmed();
    quint32 address = 0;
    const bool dotted = parseDottedIpv4(host, address);
    if (!dotted) {
        // Only names are looked up: a malformed dotted address is refused as it stands.
        const bool looksNumeric = !host.isEmpty() && std::all_of(host.cbegin(), host.cend(), [](QChar c) {
            return c.isDigit() || c == QLatin1Char('.');
        });
        const QHostInfo info = (host.isEmpty() || looksNumeric) ? QHostInfo() : QHostInfo::fromName(host);
        bool found = false;
        for (const QHostAddress &candidate : info.addresses()) {
            if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
                address = candidate.toIPv4Address();
                found = true;
                break;
            }
        }
        if (!found)
            throw SnmpError::fromCode(SnmpError::NotAnIpAddress);
    }
    // A name is looked up again on every send: only a dotted address is kept.
    m_target = dotted ? text : QString();
    m_remoteIpv4 = address;
}

void SnmpManager::send(const SnmpRequest &request)
{
    // A target that is not an address is refused before the action is looked at.
    if (!request.target.isEmpty())
        resolve(request.target);
    std::uint8_t pdu = 0;
    switch (request.action) {
    case SnmpRequest::Get:
        pdu = ber::TagGetRequest;
        break;
    case SnmpRequest::GetNext:
        pdu = ber::TagGetNextRequest;
        break;
    case SnmpRequest::Set:
        pdu = ber::TagSetRequest;
        break;
    default:
        throw SnmpError::fromCode(SnmpError::InvalidAction);
    }
    if (request.target.isEmpty())
        throw SnmpError::fromCode(SnmpError::NotAnIpAddress);
    // The console sends the same community again and again: converted only when it changes.
    if (request.community != m_community || m_community.isNull()) {
        m_community = request.community;
        m_request.community = request.community.toLatin1().toStdString();
    }

    request.objects.toVarBinds(request.action == SnmpRequest::Set, m_request.varBinds);
    m_request.pdu = pdu;
    const qint32 wireId = nextWireId();
    m_request.requestId = wireId;
    if (ber::encodeMessage(m_request, m_datagram) != ber::Error::None)
        throw SnmpError::fromCode(SnmpError::RequestTooLarge);

    activate();
    sendDatagram(m_datagram);
    remember(wireId, request.requestId, request.broadcast);
}

void SnmpManager::sendDatagram(const std::string &datagram)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_agentPort);
    to.sin_addr.s_addr = htonl(m_remoteIpv4);
    const int fd = static_cast<int>(m_socket->socketDescriptor());

    // A full send buffer is waited out briefly rather than losing the request.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const ssize_t sent = ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&to),
                                      sizeof to);
        if (sent >= 0)
            return;
        const int err = errno;
        if (err == EINTR)
            continue;
        if ((err == EAGAIN || err == EWOULDBLOCK || err == ENOBUFS) && waited.elapsed() < 2000) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
            continue;
        }
        throw SnmpError::fromErrno(err);
    }
}

void SnmpManager::activate()
{
    if (m_socket->state() == QAbstractSocket::BoundState)
        return;
    if (!m_socket->bind(QHostAddress::AnyIPv4, 0))
        throw SnmpError::fromSocketError(m_socket->error());
    const int fd = static_cast<int>(m_socket->socketDescriptor());
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    SnmpSocket::enlargeReceiveBuffer(m_socket);
    SnmpSocket::enlargeSendBuffer(m_socket);
}

void SnmpManager::deactivate()
{
    m_socket->close();
    m_backlog->clear();
    m_pending.clear();
    m_order.clear();
}

bool SnmpManager::isActive() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

quint16 SnmpManager::localPort() const
{
    return m_socket->localPort();
}

void SnmpManager::setRequestLifetime(int milliseconds)
{
    m_lifetimeMs = milliseconds;
}

void SnmpManager::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

qint64 SnmpManager::now() const
{
    if (m_clock)
        return m_clock();
    // A monotonic clock: a change of the wall clock neither ages nor revives requests.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint32 SnmpManager::nextWireId()
{
    // Positive and not in use: an answer names one request only.
    for (;;) {
        if (m_idBitsUsed == m_idBits.size()) {
            QRandomGenerator::system()->fillRange(m_idBits.data(), qsizetype(m_idBits.size()));
            m_idBitsUsed = 0;
        }
        const auto id = qint32(m_idBits[m_idBitsUsed++] & 0x7FFFFFFFu);
        if (id != 0 && !m_pending.contains(id))
            return id;
    }
}

void SnmpManager::remember(qint32 wireId, int kind, bool broadcast)
{
    const qint64 t = now();
    forgetExpired(t);
    while (m_order.size() >= RequestTableSize) {
        forget(m_order.front().first, m_order.front().second);
        m_order.pop_front();
    }
    // The limited broadcast is answered by many whatever the sender said.
    broadcast = broadcast || m_remoteIpv4 == 0xFFFFFFFFu;
    m_pending.insert(wireId, Pending{kind, t, ++m_serial, m_remoteIpv4, m_agentPort, broadcast, {}});
    m_order.emplace_back(wireId, m_serial);
}

void SnmpManager::forget(qint32 wireId, quint64 serial)
{
    const auto it = m_pending.constFind(wireId);
    if (it != m_pending.constEnd() && it->serial == serial)
        m_pending.erase(it);
}

void SnmpManager::forgetExpired(qint64 t)
{
    while (!m_order.empty()) {
        const auto [wireId, serial] = m_order.front();
        const auto it = m_pending.constFind(wireId);
        if (it != m_pending.constEnd() && it->serial == serial && t - it->sentAt <= m_lifetimeMs)
            break;
        forget(wireId, serial);
        m_order.pop_front();
    }
}

SnmpManager::Pending *SnmpManager::expecting(qint32 wireId, const SnmpSocket::Sender &sender)
{
    const auto it = m_pending.find(wireId);
    if (it == m_pending.end() || now() - it->sentAt > m_lifetimeMs || sender.address.any.sa_family != AF_INET)
        return nullptr;
    const quint32 from = ntohl(sender.address.v4.sin_addr.s_addr);
    if (it->broadcast)
        return it->answeredBy.contains(from) ? nullptr : &*it;
    return from == it->address && sender.port() == it->port ? &*it : nullptr;
}

bool SnmpManager::admit(const char *data, qsizetype size, const SnmpSocket::Sender &sender)
{
    // Only the header is read here; the whole answer is decoded when handled.
    std::uint8_t pdu = 0;
    qint32 wireId = 0;
    if (ber::decodeRequestId(reinterpret_cast<const std::uint8_t *>(data), static_cast<std::size_t>(size), pdu, wireId)
            != ber::Error::None
        || pdu != ber::TagGetResponse) {
        ++m_droppedMalformed;
        return false;
    }
    if (!expecting(wireId, sender)) {
        ++m_droppedUnknown;
        return false;
    }
    return true;
}

void SnmpManager::handleDatagram(const QByteArray &bytes, const SnmpSocket::Sender &sender)
{
    ber::Message &answer = *m_message;
    if (ber::decodeMessage(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()), answer)
            != ber::Error::None
        || answer.pdu != ber::TagGetResponse) {
        ++m_droppedMalformed;
        return;
    }
    // Admitted as it was read, but its request may be forgotten or
    // answered (by a copy read with it) since.
    Pending *pending = expecting(answer.requestId, sender);
    if (!pending) {
        ++m_droppedUnknown;
        return;
    }
    const int kind = pending->kind;
    if (pending->broadcast)
        pending->answeredBy.insert(ntohl(sender.address.v4.sin_addr.s_addr));
    else
        forget(answer.requestId, pending->serial);
    ++m_delivered;

    SnmpAnswer nested;
    SnmpAnswer &out = m_delivering > 0 ? nested : m_answer;
    out.requestId = kind;
    out.errorStatus = answer.errorStatus;
    out.errorIndex = answer.errorIndex;
    out.sourceAddress = sender.text();
    out.sourcePort = sender.port();
    out.objects.replace(answer.varBinds);
    if (&out == &nested || out.community.isNull() || answer.community != m_answerCommunity) {
        out.community = QString::fromLatin1(answer.community.data(), static_cast<qsizetype>(answer.community.size()));
        if (&out != &nested)
            m_answerCommunity = answer.community;
    }
    ++m_delivering;
    // Still counted down when a slot throws: the next answer may reuse the storage again.
    struct Leave {
        int &depth;
        ~Leave() { --depth; }
    } leave{m_delivering};
    emit answered(out);
}
