#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <deque>

class QTimer;
class QUdpSocket;

// What the SNMP manager and the trap listener receive, taken off their UDP
// socket at every wake-up, so that a fleet's burst never overflows the
// socket, and handed on in arrival order in slices of at most SliceMs (at
// least one datagram each), so that the event loop keeps running between
// them. A handler may clear the backlog, close the socket or delete the
// backlog's owner.
class DatagramBacklog : public QObject
{
    Q_OBJECT

public:
    // The longest a slice runs before the event loop gets a turn. The trap
    // listener's and the manager's slices and the end-of-turn work they cause
    // (the grid's re-read, the store's commit) can all fall into one turn, so
    // each is kept short.
    static constexpr int SliceMs = 10;
    // Datagrams held at most: several fleets' worth of answers or traps.
    static constexpr int Limit = 200000;

    DatagramBacklog(QUdpSocket *socket, QObject *parent);

    // Datagrams read but not handed on yet.
    int size() const { return int(m_datagrams.size()); }
    // Datagrams dropped because the backlog was full.
    quint64 dropped() const { return m_dropped; }
    // Forgets what was read and not handed on.
    void clear();

signals:
    void datagram(const QByteArray &bytes, const QHostAddress &sender, quint16 port);

private:
    struct Datagram
    {
        QByteArray bytes;
        QHostAddress sender;
        quint16 port = 0;
    };

    void readSocket();
    void handleSlice();

    QUdpSocket *m_socket;
    QTimer *m_sliceTimer;
    QByteArray m_buffer;
    std::deque<Datagram> m_datagrams;
    quint64 m_dropped = 0;
};
