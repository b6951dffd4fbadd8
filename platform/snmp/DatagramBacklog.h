#pragma once

#include "DatagramQueue.h"
#include "SnmpSocket.h"

#include <QByteArray>
#include <QObject>

#include <functional>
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
//
// The owner's admission decides at read time what is held at all, so that a
// flood of what the owner would drop anyway costs neither memory nor the
// place of what it handles. What is held is bounded in datagrams and bytes.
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
    // Bytes held at most: about Limit answers or traps of the usual size.
    static constexpr qsizetype ByteLimit = 32 * 1024 * 1024;
    // Datagrams taken off the socket by one system call.
    static constexpr int ReadBatch = 32;

    // Whether a datagram just read is worth holding; what it refuses is
    // dropped there, counted by the owner.
    using Admission = std::function<bool(const char *data, qsizetype size, const SnmpSocket::Sender &sender)>;

    DatagramBacklog(QUdpSocket *socket, Admission admit, QObject *parent, int limit = Limit,
                    qsizetype byteLimit = ByteLimit);

    // Datagrams read but not handed on yet.
    int size() const { return m_datagrams.size(); }
    // Memory held for them: as they are handed on it shrinks back to the
    // block written last and a few spare ones (DatagramQueue).
    qsizetype heldBytes() const { return m_datagrams.heldBytes(); }
    // Datagrams admitted but dropped because the backlog was full.
    quint64 dropped() const { return m_dropped; }
    // Forgets what was read and not handed on.
    void clear();

signals:
    void datagram(const QByteArray &bytes, const SnmpSocket::Sender &sender);

private:
    void readSocket();
    bool readFirst();
    void readBatches();
    void keep(const char *data, qsizetype size, const SnmpSocket::Sender &sender);
    void handleSlice();

    QUdpSocket *m_socket;
    Admission m_admit;
    QTimer *m_sliceTimer;
    QByteArray m_first;
    // recvmmsg's buffers, set up by the first batch read.
    std::vector<char> m_batch;
    std::vector<iovec> m_vectors;
    std::vector<mmsghdr> m_headers;
    std::vector<SnmpSocket::Sender> m_senders;
    DatagramQueue m_datagrams;
    quint64 m_dropped = 0;
};
