#pragma once

#include "SnmpSocket.h"

#include <QByteArray>

#include <deque>
#include <vector>

// Datagrams in arrival order, packed one after another into large blocks
// mapped from the system, so that what is held is counted exactly (the
// blocks) and a block read to its end is reclaimed whole: a few are kept
// for the blocks to come, the rest given back. A queue of one allocation per
// datagram holds far more than its datagrams, and its freed memory mostly
// stays with the process.
class DatagramQueue
{
public:
    // Room for hundreds of answers or traps: a burst takes few blocks.
    static constexpr qsizetype BlockBytes = 256 * 1024;
    // Blocks read to their end kept for reuse: a fresh block costs a page
    // fault on every page written.
    static constexpr int SpareBlocks = 4;

    // Holds at most `datagrams` datagrams in at most `bytes` (at least one block).
    DatagramQueue(int datagrams, qsizetype bytes);
    ~DatagramQueue();
    DatagramQueue(const DatagramQueue &) = delete;
    DatagramQueue &operator=(const DatagramQueue &) = delete;

    bool empty() const { return m_count == 0; }
    int size() const { return m_count; }
    // Memory mapped for the queue now, the spare blocks included.
    qsizetype heldBytes() const { return qsizetype(m_blocks.size() + m_spare.size()) * BlockBytes; }

    // Appends a copy; false (nothing kept) when a limit would be passed.
    bool push(const char *data, qsizetype size, const SnmpSocket::Sender &sender);
    // Takes the oldest into `bytes` (its storage reused) and `sender`. Not when empty.
    void pop(QByteArray &bytes, SnmpSocket::Sender &sender);
    // Forgets every datagram; the blocks are kept as after reading them.
    void clear();

private:
    struct Block {
        char *base;
        qsizetype written = 0;
        qsizetype read = 0;
    };

    bool addBlock();
    void releaseFront();

    int m_limit;
    qsizetype m_byteLimit;
    std::deque<Block> m_blocks; // the oldest first; the last is written
    std::vector<char *> m_spare;
    int m_count = 0;
};
