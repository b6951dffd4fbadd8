#pragma once

#include "SnmpSocket.h"

#include <QByteArray>
#include <QObject>

#include <deque>
#include <vector>

#include <sys/socket.h>

class QTimer;
class QUdpSocket;

// What the SNMP manager and the trap listener receive, taken off their UDP
// socket at every wake-up, so that a fleet's burst never overflows the
// socket, and handed on in arrival order in slices of at most SliceMs (at
// least one datagram each), so that the event loop keeps running between
// them. Slices run from a timer, never inside the socket's readyRead, so a
// handler may open a box (a nested event loop: the datagrams already held
// behind it and those arriving meanwhile are handled inside it), clear the
// backlog, close the socket or delete the backlog's owner.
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
    // Datagrams taken off the socket by one system call.
    static constexpr int ReadBatch = 32;

    DatagramBacklog(QUdpSocket *socket, QObject *parent);

    // Datagrams read but not handed on yet.
    int size() const { return int(m_datagrams.size()); }
    // Datagrams dropped because the backlog was full.
    quint64 dropped() const { return m_dropped; }
    // Forgets what was read and not handed on.
    void clear();

signals:
    void datagram(const QByteArray &bytes, const SnmpSocket::Sender &sender);

private:
    struct Datagram {
        QByteArray bytes;
        SnmpSocket::Sender sender;
    };

    void readSocket();
    bool readFirst();
    void readBatches();
    void keep(const char *data, qsizetype size, const SnmpSocket::Sender &sender);
    void handleSlice();

    QUdpSocket *m_socket;
    QTimer *m_sliceTimer;
    QByteArray m_first;
    // recvmmsg's buffers, set up by the first batch read.
    std::vector<char> m_batch;
    std::vector<iovec> m_vectors;
    std::vector<mmsghdr> m_headers;
    std::vector<SnmpSocket::Sender> m_senders;
    std::deque<Datagram> m_datagrams;
    quint64 m_dropped = 0;
};
