#pragma once

#include "BerMessage.h"
#include "DatagramBacklog.h"
#include "SnmpAnswer.h"
#include "SnmpRequest.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class QUdpSocket;

// An SNMP v1 manager over one UDP socket. send() sends a request at once;
// each answer arrives as a value by answered().
//
// The request kind a request carries (requestId) is not what goes on the
// wire: each request gets a wire id of its own, drawn at random so that it
// cannot be guessed, remembered with its kind and target for
// requestLifetime(). An answer is delivered only when its wire id is
// remembered and it comes from where the request went: from the target's
// address and the agent port, once; a broadcast's (SnmpRequest::broadcast)
// from any address, once each. Anything else is dropped as it is read.
class SnmpManager : public QObject
{
    Q_OBJECT

public:
    // Wire ids remembered at most, the oldest forgotten first.
    static constexpr int RequestTableSize = 65536;
    // Answers count whenever they arrive, also long after their request: a
    // printer behind a slow relay or a busy link may answer minutes late.
    static constexpr int DefaultRequestLifetimeMs = 15 * 60 * 1000;

    explicit SnmpManager(QObject *parent = nullptr);
    ~SnmpManager() override;

    quint16 agentPort() const { return m_agentPort; }
    void setAgentPort(quint16 port);
    // Builds the request and sends it to its target at agentPort(); returns
    // without waiting. Raises SnmpError when it refuses (304 unknown action,
    // 303 no target or one that is not an IPv4 address, 307-310 an object or
    // size it cannot send, a socket error code when the send fails).
    void send(const SnmpRequest &request);

    // The socket is opened by the first send; deactivate() closes it and
    // forgets every request, so later answers go nowhere.
    void activate();
    void deactivate();
    bool isActive() const;
    quint16 localPort() const;

    // Datagrams dropped: answers to wire ids never sent or forgotten, from
    // where the request did not go or already answered, and datagrams that
    // are not well-formed SNMP v1 answers.
    quint64 droppedUnknown() const { return m_droppedUnknown; }
    quint64 droppedMalformed() const { return m_droppedMalformed; }
    quint64 delivered() const { return m_delivered; }
    // Answers read off the socket and not handled yet, the memory they hold,
    // and those dropped because that backlog was full. Answers are handled in
    // arrival order in slices of at most SliceMs, the event loop running
    // between them. What answers no request is dropped as it is read.
    int backlog() const { return m_backlog->size(); }
    qsizetype backlogBytes() const { return m_backlog->heldBytes(); }
    quint64 droppedBacklog() const { return m_backlog->dropped(); }
    static constexpr int SliceMs = DatagramBacklog::SliceMs;

    int requestLifetime() const { return m_lifetimeMs; }
    void setRequestLifetime(int milliseconds);
    // Milliseconds from any fixed start; tests replace it to age requests.
    void setClock(std::function<qint64()> clock);

signals:
    // The answer lives until the slot returns: connect directly and copy what
    // is kept. A slot that runs an event loop may see the next answer nested.
    void answered(const SnmpAnswer &answer);
    void error(int code, const QString &description);

private:
    struct Pending {
        int kind;
        qint64 sentAt;
        // Tells this request from an earlier one that had the same wire id.
        quint64 serial;
        // Where the answer must come from, unless the request was a broadcast.
        quint32 address;
        quint16 port;
        bool broadcast;
        // A broadcast's: the addresses whose answer was taken.
        QSet<quint32> answeredBy;
    };

    // The request an answer with this wire id from `sender` answers; nullptr
    // when none, or when it was answered from there already.
    Pending *expecting(qint32 wireId, const SnmpSocket::Sender &sender);
    // Refuses at read time what answers no request.
    bool admit(const char *data, qsizetype size, const SnmpSocket::Sender &sender);
    void handleDatagram(const QByteArray &bytes, const SnmpSocket::Sender &sender);
    void sendDatagram(const std::string &datagram);
    void resolve(const QString &target);
    qint32 nextWireId();
    void remember(qint32 wireId, int kind, bool broadcast);
    void forget(qint32 wireId, quint64 serial);
    void forgetExpired(qint64 now);
    qint64 now() const;

    QUdpSocket *m_socket;
    DatagramBacklog *m_backlog;
    quint16 m_agentPort = 161;
    // The last target and community sent, as parsed and converted: a fleet's
    // requests repeat them.
    QString m_target;
    quint32 m_remoteIpv4 = 0;
    QString m_community;
    // The next request, its community already in octets, and its datagram:
    // kept from send to send so that their storage is reused.
    ber::Message m_request;
    std::string m_datagram;

    // Random bits for the wire ids, drawn from the system many at a time.
    std::array<quint32, 256> m_idBits{};
    std::size_t m_idBitsUsed;
    quint64 m_serial = 0;
    QHash<qint32, Pending> m_pending;
    // Wire ids and serials in sending order; answered ones are skipped.
    std::deque<std::pair<qint32, quint64>> m_order;
    int m_lifetimeMs = DefaultRequestLifetimeMs;
    std::function<qint64()> m_clock;

    std::unique_ptr<ber::Message> m_message;
    // The answer handed out, its storage reused; an answer that arrives while
    // a slot still holds it (a nested event loop) gets one of its own.
    SnmpAnswer m_answer;
    int m_delivering = 0;
    // The community of the last answer, so that a fleet answering with one
    // community is not converted answer by answer.
    std::string m_answerCommunity;
    quint64 m_droppedUnknown = 0;
    quint64 m_droppedMalformed = 0;
    quint64 m_delivered = 0;
};
