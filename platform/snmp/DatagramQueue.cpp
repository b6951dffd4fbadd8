/*
 * Packs each datagram behind a small header into fixed-size blocks mapped with mmap. push appends
 * to the last block and opens another (a spare one first) when the record does not fit and the
 * byte limit allows. pop reads from the front block, hands a finished block to the spares, or
 * rewinds it when it is the only one. Spares are capped at SpareBlocks, and the destructor unmaps
 * both lists.
 */
#include "DatagramQueue.h"

#include <QtGlobal>

#include <cstring>

#include <sys/mman.h>

namespace {

// What precedes each datagram in a block.
struct Header {
    qint32 size;
    SnmpSocket::Sender sender;
};

// Records start aligned for their header.
qsizetype recordBytes(qsizetype size)
{
    constexpr qsizetype align = alignof(Header);
    // Rounds header plus data up to the alignment so the next header starts aligned; with an
    // alignment of 8, a total of 13 octets takes 16.
    return (qsizetype(sizeof(Header)) + size + align - 1) / align * align;
}

} // namespace

DatagramQueue::DatagramQueue(int datagrams, qsizetype bytes)
    : m_limit(datagrams)
    , m_byteLimit(qMax(bytes, BlockBytes))
{
}

DatagramQueue::~DatagramQueue()
{
    for (const Block &block : m_blocks)
        ::munmap(block.base, std::size_t(BlockBytes));
    for (char *base : m_spare)
        ::munmap(base, std::size_t(BlockBytes));
}

bool DatagramQueue::addBlock()
{
    if (!m_spare.empty()) {
        m_blocks.push_back({m_spare.back()});
        m_spare.pop_back();
        return true;
    }
    void *base = ::mmap(nullptr, std::size_t(BlockBytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return false;
    m_blocks.push_back({static_cast<char *>(base)});
    return true;
}

void DatagramQueue::releaseFront()
{
    char *base = m_blocks.front().base;
    m_blocks.pop_front();
    // Keeps at most SpareBlocks for reuse; the rest go back to the system.
    if (int(m_spare.size()) < SpareBlocks)
        m_spare.push_back(base);
    else
        ::munmap(base, std::size_t(BlockBytes));
}

bool DatagramQueue::push(const char *data, qsizetype size, const SnmpSocket::Sender &sender)
{
    const qsizetype need = recordBytes(size);
    // A record larger than a whole block could never fit, so it is refused rather than split.
    if (m_count >= m_limit || need > BlockBytes)
        return false;
    if (m_blocks.empty() || m_blocks.back().written + need > BlockBytes) {
        // Counts only blocks in use, not spares; an empty queue may always open its first block.
        if (!m_blocks.empty() && qsizetype(m_blocks.size() + 1) * BlockBytes > m_byteLimit)
            return false;
        if (!addBlock())
            return false;
    }
    Block &block = m_blocks.back();
    const Header header{qint32(size), sender};
    // Written with memcpy because a record offset is only as aligned as recordBytes makes it.
    std::memcpy(block.base + block.written, &header, sizeof header);
    std::memcpy(block.base + block.written + qsizetype(sizeof header), data, std::size_t(size));
    block.written += need;
    ++m_count;
    return true;
}

void DatagramQueue::pop(QByteArray &bytes, SnmpSocket::Sender &sender)
{
    Block &block = m_blocks.front();
    Header header;
    std::memcpy(&header, block.base + block.read, sizeof header);
    bytes.resize(header.size);
    std::memcpy(bytes.data(), block.base + block.read + qsizetype(sizeof header), std::size_t(header.size));
    sender = header.sender;
    block.read += recordBytes(header.size);
    --m_count;
    if (block.read < block.written)
        return;
    // A block read to its end is no longer written when a later one exists;
    // the last one is written again from its start.
    if (m_blocks.size() > 1)
        releaseFront();
    else
        block.read = block.written = 0;
}

void DatagramQueue::clear()
{
    // One block stays, rewound, so the next push writes into it without mapping.
    while (m_blocks.size() > 1)
        releaseFront();
    if (!m_blocks.empty())
        m_blocks.front().read = m_blocks.front().written = 0;
    m_count = 0;
}
