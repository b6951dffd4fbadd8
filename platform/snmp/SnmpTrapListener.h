#pragma once

#include "DatagramBacklog.h"
#include "SnmpTrap.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <memory>

class QUdpSocket;
namespace ber {
struct Message;
}

// Receives SNMP v1 traps on a UDP port and raises trap() for each, with the
// trap's fields and variable bindings in the value it carries. Anything that
// is not a well-formed v1 trap is dropped and counted as it is read. Every
// wake-up empties the socket into a backlog at once, so that a fleet's burst
// does not overflow the socket, and the backlog is handled in slices of a few
// milliseconds, so that the event loop keeps running (DatagramBacklog).
class SnmpTrapListener : public QObject
{
    Q_OBJECT

public:
    explicit SnmpTrapListener(QObject *parent = nullptr);
    ~SnmpTrapListener() override;

    quint16 localPort() const;
    // 0 picks a free port (read it back after activate()). Raises SnmpError
    // 106 while active.
    void setLocalPort(quint16 port);
    // The address to listen on; empty (the default) listens on every IPv4
    // address. Raises SnmpError 107 while active.
    QString localHost() const { return m_localHost; }
    void setLocalHost(const QString &host);

    // Binds the port; raises SnmpError with the socket's code and text
    // ("[10048] Address already in use.") when it cannot. Active already: nothing.
    void activate();
    void deactivate();
    bool isActive() const;

    quint64 droppedMalformed() const { return m_droppedMalformed; }
    quint64 droppedNotTrap() const { return m_droppedNotTrap; }
    quint64 received() const { return m_received; }
    // Datagrams dropped because the backlog was full.
    quint64 droppedBacklog() const { return m_backlog->dropped(); }
    // Datagrams read but not handled yet, and the memory they hold.
    int backlog() const { return m_backlog->size(); }
    qsizetype backlogBytes() const { return m_backlog->heldBytes(); }

    // The longest a slice of the backlog runs before the event loop gets a turn.
    static constexpr int SliceMs = DatagramBacklog::SliceMs;
    // Datagrams the backlog holds at most: several fleets' worth of traps.
    static constexpr int BacklogLimit = DatagramBacklog::Limit;

signals:
    void trap(const SnmpTrap &trap);
    void error(int code, const QString &description);

private:
    // Refuses at read time what is not framed as a v1 trap.
    bool admit(const char *data, qsizetype size);
    // Decodes an admitted trap into m_message; false (counted) when malformed past its frame.
    bool decode(const char *data, qsizetype size);
    void handleDatagram(const QByteArray &bytes, const SnmpSocket::Sender &sender);

    QUdpSocket *m_socket;
    DatagramBacklog *m_backlog;
    quint16 m_localPort = 162;
    QString m_localHost;
    std::unique_ptr<ber::Message> m_message;
    quint64 m_droppedMalformed = 0;
    quint64 m_droppedNotTrap = 0;
    quint64 m_received = 0;
};
