/*
 * Drives a DatagramBacklog over real loopback UDP sockets: a burst of datagrams is written first,
 * then the event loop reads it. The test counts what the filter refuses, what the datagram signal
 * hands on and what the backlog drops. The first test checks that refused junk costs no room and
 * that both the datagram and byte limits hold. The second checks that a handler may clear the
 * backlog, close the socket or delete the owner, also from inside a nested event loop. Wanted
 * datagrams carry their sequence number so that arrival order can be checked.
 */
#include "DatagramBacklog.h"
#include "SnmpSocket.h"
#include "WaitUntil.h"

#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Datagrams the owner wants start with 'V' and carry their number; anything
// else is junk that it refuses as it is read.
QByteArray valid(int number, int size)
{
    // The prefix "V<number> " is padded with 'v' up to size, so size must exceed the prefix;
    // valid(3, 8) gives "V3 vvvvv".
    QByteArray bytes = "V" + QByteArray::number(number) + ' ';
    bytes.append(size - bytes.size(), 'v');
    return bytes;
}

QByteArray junk(QRandomGenerator &random, int size)
{
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(random.bounded(256));
    // The first byte is forced to 'J' so the filter never takes junk for a wanted datagram,
    // whatever the random bytes are.
    bytes[0] = 'J';
    return bytes;
}

int numberOf(const QByteArray &bytes)
{
    // Reads the digits between the leading 'V' and the first space, which only has meaning for
    // datagrams built by valid.
    return bytes.mid(1, bytes.indexOf(' ') - 1).toInt();
}

} // namespace

TEST(DatagramBacklog, JunkRefusedAsItIsReadCostsNoPlaceAndTheLimitsHoldInDatagramsAndBytes)
{
    // A handed value of -1 means the count depends on datagram sizes, so only the bounds on when
    // dropping started are checked.
    struct Case {
        const char *name;
        int valid; // datagrams wanted, in this order
        int validSize;
        int junkBetween; // junk datagrams after each wanted one
        int limit;
        qsizetype byteLimit;
        bool admitJunk; // the owner refuses nothing
        int handed; // wanted datagrams handed on, the first ones; -1: those that fit into byteLimit
    };
    const qsizetype block = DatagramQueue::BlockBytes;
    // The second case sends the same stream as the first but admits junk, whose 500 to 2499 byte
    // datagrams then fill the two-block byte limit. The last case sends small datagrams, so the
    // 100-datagram limit is what drops them.
    const Case cases[] = {
        {"junk refused as read leaves room for every wanted one", 200, 100, 8, DatagramBacklog::Limit, 2 * block, false,
         200},
        {"junk held takes the place of wanted ones", 200, 100, 8, DatagramBacklog::Limit, 2 * block, true, -1},
        {"beyond the byte limit", 3000, 1000, 0, DatagramBacklog::Limit, 8 * block, false, -1},
        {"beyond the datagram limit", 500, 60, 0, 100, DatagramBacklog::ByteLimit, false, 100},
    };
    // The fixed seed keeps junk sizes and contents the same on every run.
    QRandomGenerator random(7);
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QUdpSocket socket;
        ASSERT_TRUE(socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        SnmpSocket::enlargeReceiveBuffer(&socket);
        int refused = 0;
        QObject owner;
        DatagramBacklog backlog(
            &socket,
            [&](const char *data, qsizetype size, const SnmpSocket::Sender &) {
                // The filter sees each datagram as it is read, and returning false refuses it
                // before it is held.
                if (test.admitJunk || (size > 0 && data[0] == 'V'))
                    return true;
                ++refused;
                return false;
            },
            &owner, test.limit, test.byteLimit);
        std::vector<int> handed;
        int junkHanded = 0;
        qsizetype mostHeld = 0;
        QObject::connect(&backlog, &DatagramBacklog::datagram, &owner,
                         [&](const QByteArray &bytes, const SnmpSocket::Sender &sender) {
                             // heldBytes is sampled as each datagram is handed on, which gives the
                             // peak that the limit checks below rely on.
                             mostHeld = std::max(mostHeld, backlog.heldBytes());
                             EXPECT_EQ(sender.text(), QStringLiteral("127.0.0.9"));
                             if (bytes.startsWith('V')) {
                                 EXPECT_EQ(bytes, valid(numberOf(bytes), test.validSize));
                                 handed.push_back(numberOf(bytes));
                             } else {
                                 ++junkHanded;
                             }
                         });

        // Everything waits in the socket before the event loop reads it at once.
        QUdpSocket sender;
        ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
        const int junkCount = test.valid * test.junkBetween;
        for (int i = 0; i < test.valid; ++i) {
            ASSERT_EQ(sender.writeDatagram(valid(i, test.validSize), socket.localAddress(), socket.localPort()),
                      test.validSize);
            for (int j = 0; j < test.junkBetween; ++j) {
                const QByteArray bytes = junk(random, 500 + int(random.bounded(2000)));
                ASSERT_EQ(sender.writeDatagram(bytes, socket.localAddress(), socket.localPort()), bytes.size());
            }
        }
        // Each datagram sent must end up in exactly one place: handed on, dropped, handed on as
        // junk, or refused.
        const auto all = [&] {
            return std::size_t(handed.size()) + backlog.dropped() + std::size_t(junkHanded + refused)
                   == std::size_t(test.valid + junkCount);
        };
        ASSERT_TRUE(waitUntil([&] { return all() && backlog.size() == 0; }, 10000))
            << handed.size() << " handed, " << backlog.dropped() << " dropped, " << refused << " refused";

        EXPECT_EQ(refused, test.admitJunk ? 0 : junkCount);
        if (test.handed >= 0) {
            EXPECT_EQ(int(handed.size()), test.handed);
        } else {
            // Dropped once full, and not before: what was handed on filled it.
            EXPECT_LT(int(handed.size()), test.valid);
            // Dropping started only once the held bytes came within one block of the limit.
            EXPECT_GT(mostHeld, test.byteLimit - block);
        }
        EXPECT_EQ(int(handed.size() + backlog.dropped()) + junkHanded, test.valid + junkCount - refused);
        // The first ones, in arrival order.
        for (std::size_t i = 0; i < handed.size(); ++i)
            ASSERT_EQ(handed[i], int(i));
        // The held bytes never went over the byte limit.
        EXPECT_LE(mostHeld, test.byteLimit);
        // Drained, it keeps the block written last and a few spare ones, and gives the rest back.
        EXPECT_LE(backlog.heldBytes(), (1 + DatagramQueue::SpareBlocks) * block);
    }
}

TEST(DatagramBacklog, AHandlerMayClearTheBacklogCloseTheSocketOrDeleteTheOwnerAlsoInsideABox)
{
    enum class Act { Clear, Close, Delete };
    struct Case {
        const char *name;
        Act act; // what the handler of datagram 5 does
        bool box; // the handler of datagram 0 opens a box first, and datagram 5 is handled inside it
        int handed; // datagrams handed on in all
    };
    const Case cases[] = {
        {"clears the backlog", Act::Clear, false, 6},
        {"clears the backlog inside another's box", Act::Clear, true, 6},
        {"deletes the owner", Act::Delete, false, 6},
        {"deletes the owner inside another's box", Act::Delete, true, 6},
        {"closes the socket: what was read is still handed on", Act::Close, false, 20},
        {"closes the socket inside another's box", Act::Close, true, 20},
    };
    const int sent = 20;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The QPointer turns null when the owner is deleted, which the box loop and the final
        // check rely on.
        QPointer<QObject> owner = new QObject;
        auto *socket = new QUdpSocket(owner);
        ASSERT_TRUE(socket->bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        auto *backlog = new DatagramBacklog(
            socket, [](const char *, qsizetype, const SnmpSocket::Sender &) { return true; }, owner);
        std::vector<int> handed;
        bool boxClosed = !test.box;
        // The backlog is the context object, so this connection goes when the backlog is
        // destroyed; the handler takes only the bytes.
        QObject::connect(backlog, &DatagramBacklog::datagram, backlog, [&](const QByteArray &bytes) {
            const int number = numberOf(bytes);
            handed.push_back(number);
            if (number == 0 && test.box) {
                // The box is a nested event loop inside datagram 0's handler, in which datagrams 1
                // to 5 and the act of 5 are handled. It ends once the owner is gone or the
                // expected count is reached.
                runNestedLoopUntil([&] { return !owner || handed.size() >= std::size_t(test.handed); }, 3000);
                boxClosed = true;
            }
            if (number != 5)
                return;
            // Clear and Delete stop the stream after datagram 5, six in all, while after Close the
            // test expects all 20 to be handed on.
            switch (test.act) {
            case Act::Clear:
                backlog->clear();
                break;
            case Act::Close:
                socket->close();
                break;
            case Act::Delete:
                delete owner;
                break;
            }
        });

        QUdpSocket sender;
        for (int i = 0; i < sent; ++i)
            sender.writeDatagram(valid(i, 20), QHostAddress(QStringLiteral("127.0.0.1")), socket->localPort());
        ASSERT_TRUE(waitUntil([&] { return boxClosed && handed.size() >= std::size_t(test.handed); }));
        // A further 200 ms with no extra datagram shows that nothing arrives after the act.
        EXPECT_FALSE(waitUntil([&] { return handed.size() > std::size_t(test.handed); }, 200));
        ASSERT_EQ(handed.size(), std::size_t(test.handed));
        for (std::size_t i = 0; i < handed.size(); ++i)
            ASSERT_EQ(handed[i], int(i));
        EXPECT_EQ(owner.isNull(), test.act == Act::Delete);
        // Deleting a null pointer does nothing, so this frees the owner only in the cases where
        // the handler did not delete it.
        delete owner;
    }
}
