#include "BerValue.h"
#include "NestedLoopRun.h"
#include "SnmpError.h"
#include "SnmpTestAgent.h"
#include "SnmpTestData.h"
#include "SnmpTrapListener.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

using namespace snmptest;

namespace {

// One trap as the signal gave it, with the texts of its values.
struct SeenTrap {
    // Keeps the signal's trap as passed.
    SnmpTrap trap;
    // The values' texts are taken inside the handler, at the moment the signal is emitted.
    QStringList values;
};

class SnmpTrapListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 makes the listener bind a port of the system's choosing. The assertions check
        // that activation succeeded and that a real port was assigned.
        listener.setLocalHost(QStringLiteral("127.0.0.1"));
        listener.setLocalPort(0);
        listener.activate();
        ASSERT_TRUE(listener.isActive());
        ASSERT_NE(listener.localPort(), 0);
        // This recorder is connected first, so any handler a test adds later runs after `seen`
        // already holds the current trap.
        QObject::connect(&listener, &SnmpTrapListener::trap, &listener, [this](const SnmpTrap &trap) {
            SeenTrap s;
            s.trap = trap;
            for (const SnmpObject &object : trap.objects)
                s.values << object.text();
            seen.push_back(s);
        });
    }

    void send(const std::string &bytes)
    {
        sender.sendTo(bytes, QHostAddress(QStringLiteral("127.0.0.1")), listener.localPort());
    }

    SnmpTrapListener listener;
    SnmpTestAgent sender{QHostAddress(QStringLiteral("127.0.0.7"))};
    std::vector<SeenTrap> seen;
};

// Builds an enterprise-specific v1 trap with a single octet-string binding. Tests set `specific`
// and `firstValue` to a counter so order and content can both be checked.
ber::Message makeTrap(int specific, const std::string &firstValue)
{
    ber::Message m;
    m.community = "public";
    m.pdu = ber::TagTrap;
    ber::oidFromText("1.3.6.1.4.1.5927", m.enterprise);
    m.agentAddress = {127, 0, 1, 1};
    m.genericTrap = ber::EnterpriseSpecific;
    m.specificTrap = specific;
    m.timeStamp = 100;
    ber::VarBind b;
    ber::oidFromText("1.3.6.1.4.1.5927.2.1.1.0", b.oid);
    b.type = ber::TagOctetString;
    b.value = firstValue;
    m.varBinds.push_back(b);
    return m;
}

} // namespace

TEST_F(SnmpTrapListenerTest, ATrapBecomesOneEventCarryingItsBindings)
{
    // Capture "(c)" is a net-snmp v1 trap whose fields are matched one by one below. The source
    // port must equal the agent's bound port.
    send(capture("(c)").bytes);
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    const SeenTrap &s = seen[0];
    EXPECT_EQ(s.trap.community, QStringLiteral("trapcomm"));
    EXPECT_EQ(s.trap.enterprise, QStringLiteral("1.3.6.1.4.1.5927"));
    EXPECT_EQ(s.trap.agentAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.trap.genericType, 6);
    EXPECT_EQ(s.trap.specificType, 2);
    EXPECT_EQ(s.trap.timeStamp, 47424u);
    EXPECT_EQ(s.trap.sourceAddress, QStringLiteral("127.0.0.7"));
    EXPECT_EQ(s.trap.sourcePort, sender.port());
    ASSERT_EQ(s.trap.objects.size(), 1);
    EXPECT_EQ(s.trap.objects[0].oid, QStringLiteral("1.3.6.1.4.1.5927.2.1.1.0"));
    EXPECT_EQ(s.trap.objects[0].type, 4);
    EXPECT_EQ(s.trap.objects[0].text(), QStringLiteral("hello"));
    EXPECT_EQ(listener.received(), 1u);
}

TEST_F(SnmpTrapListenerTest, MalformedAndOtherDatagramsAreDroppedAndCounted)
{
    const std::string trap = capture("(c)").bytes;
    // These three are expected to count as malformed: one byte short, an indefinite length, and
    // 9000 bytes. The two captures after them are well-formed but are not traps.
    send(trap.substr(0, trap.size() - 1)); // cut short
    send(hex("30 80 02 01 00 00 00")); // indefinite length
    send(std::string(9000, '\x30')); // over the buffer
    send(capture("(b)").bytes); // an answer, not a trap
    send(capture("(b2)").bytes); // a request
    ber::Message last = makeTrap(7, "Online");
    std::string bytes;
    ASSERT_EQ(ber::encodeMessage(last, bytes), ber::Error::None);
    send(bytes);
    // The well-formed trap is sent last, so once it appears every earlier datagram has already
    // been read. The test then expects droppedMalformed 3 and droppedNotTrap 2.
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].trap.specificType, 7);
    EXPECT_EQ(seen[0].values, QStringList{QStringLiteral("Online")});
    EXPECT_EQ(listener.droppedMalformed(), 3u);
    EXPECT_EQ(listener.droppedNotTrap(), 2u);
}

TEST_F(SnmpTrapListenerTest, EveryTrapOfABurstArrivesInOrder)
{
    const int burst = 3000;
    std::string bytes;
    for (int i = 0; i < burst; ++i) {
        ASSERT_EQ(ber::encodeMessage(makeTrap(i, std::to_string(i)), bytes), ber::Error::None);
        send(bytes);
    }
    // 3000 datagrams are sent before the event loop runs, so they wait in the socket. The test
    // expects every one to arrive, in order, within 20 seconds.
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(burst); }, 20000)) << seen.size();
    for (int i = 0; i < burst; ++i)
        ASSERT_EQ(seen[static_cast<std::size_t>(i)].trap.specificType, i);
    EXPECT_EQ(listener.droppedMalformed(), 0u);
}

TEST_F(SnmpTrapListenerTest, AFloodOfJunkCostsNoMemoryAndEveryTrapAmongItIsHandled)
{
    // Random bytes, datagrams over the largest taken, and
    // well-formed datagrams that are no traps, between the traps; all of it
    // waits in the socket before the event loop reads it at once.
    const std::string trap = capture("(c)").bytes;
    std::string trailing;
    // An encoded trap followed by one extra zero byte serves as a near-miss.
    ASSERT_EQ(ber::encodeMessage(makeTrap(1, "x"), trailing), ber::Error::None);
    trailing.push_back('\0');
    const std::vector<std::string> nearMisses = {
        trap.substr(0, trap.size() - 1), capture("(b)").bytes, capture("(b2)").bytes, trailing,
        std::string(9000, '\x30'),
    };
    // The fixed seed 11 makes the junk sequence the same on every run.
    QRandomGenerator random(11);
    const int traps = 150;
    const int junkBetween = 10;
    std::string bytes;
    for (int i = 0; i < traps; ++i) {
        ASSERT_EQ(ber::encodeMessage(makeTrap(i, std::to_string(i)), bytes), ber::Error::None);
        send(bytes);
        for (int j = 0; j < junkBetween; ++j) {
            // Per trap, j = 0 and j = 5 send a near-miss and the other eight send 1 to 4000 random
            // bytes. That makes 150 × 10 = 1500 junk datagrams, which the dropped total below must
            // equal exactly.
            if (j % 5 == 0) {
                send(nearMisses[std::size_t(random.bounded(int(nearMisses.size())))]);
                continue;
            }
            std::string noise(std::size_t(1 + random.bounded(4000)), '\0');
            for (char &c : noise)
                c = char(random.bounded(256));
            send(noise);
        }
    }
    qsizetype mostHeld = 0;
    // This is connected after sending but before the loop runs, so it samples the backlog size at
    // every trap delivery.
    QObject::connect(&listener, &SnmpTrapListener::trap, &listener,
                     [&] { mostHeld = std::max(mostHeld, listener.backlogBytes()); });

    const auto dropped = [&] { return listener.droppedMalformed() + listener.droppedNotTrap(); };
    // The wait also requires an empty backlog, so the counters are read only after all junk has
    // been processed.
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(traps) && listener.backlog() == 0; }, 20000))
        << seen.size();
    ASSERT_EQ(seen.size(), std::size_t(traps));
    for (int i = 0; i < traps; ++i)
        ASSERT_EQ(seen[std::size_t(i)].values, QStringList{QString::number(i)});
    EXPECT_EQ(dropped(), quint64(traps * junkBetween));
    EXPECT_EQ(listener.droppedBacklog(), 0u);
    // Only the traps were held: far less than one block of the backlog.
    EXPECT_LE(mostHeld, DatagramQueue::BlockBytes);
    EXPECT_EQ(listener.backlogBytes(), DatagramQueue::BlockBytes);
}

TEST_F(SnmpTrapListenerTest, TheBoundPortIsFixedWhileActive)
{
    try {
        // Changing the port while active must throw SnmpError 106 with this exact text. Reaching
        // ADD_FAILURE means no exception was thrown.
        listener.setLocalPort(16200);
        ADD_FAILURE() << "port changed while active";
    } catch (const SnmpError &e) {
        EXPECT_EQ(e.code(), 106);
        EXPECT_EQ(e.text(), QStringLiteral("You cannot change the LocalPort while the component is Active."));
    }
    const quint16 port = listener.localPort();
    listener.activate(); // already active: nothing changes
    EXPECT_EQ(listener.localPort(), port);
    listener.deactivate();
    EXPECT_FALSE(listener.isActive());
    // After deactivating, the same port is set again and rebound. The trap sent afterwards proves
    // the listener works again on it.
    listener.setLocalPort(port);
    listener.activate();
    EXPECT_EQ(listener.localPort(), port);
    send(capture("(c)").bytes);
    EXPECT_TRUE(waitUntil([&] { return !seen.empty(); }));
}

TEST(SnmpTrapListenerBind, APortInUseIsRefusedWithTheSocketError)
{
    QUdpSocket holder;
    // The holder keeps a system-chosen loopback port bound, so the listener's bind to that port
    // must fail.
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
    SnmpTrapListener listener;
    listener.setLocalHost(QStringLiteral("127.0.0.1"));
    listener.setLocalPort(holder.localPort());
    try {
        listener.activate();
        ADD_FAILURE() << "bound a port in use";
    } catch (const SnmpError &e) {
        // The test expects code 10048 and the bracketed text. After the failure the listener must
        // stay inactive and still report the configured port.
        EXPECT_EQ(e.code(), 10048);
        EXPECT_EQ(e.text(), QStringLiteral("[10048] Address already in use."));
    }
    EXPECT_FALSE(listener.isActive());
    EXPECT_EQ(listener.localPort(), holder.localPort());
}

namespace {
// Keeps the thread busy for `ms`, as a handler doing real work would.
void work(int ms)
{
    QElapsedTimer busy;
    busy.start();
    // A busy wait rather than a sleep, so the event loop cannot run during it.
    while (busy.elapsed() < ms) { }
}
} // namespace

TEST_F(SnmpTrapListenerTest, ABurstIsHandledInSlicesWithTheEventLoopRunningBetween)
{
    // The handlers take 1 ms a trap; a zero-interval timer counts the loop's turns.
    QObject::connect(&listener, &SnmpTrapListener::trap, &listener, [] { work(1); });
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    // A zero-interval timer fires once per event-loop turn when the loop is free, so `turns`
    // counts how often the loop got control.
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    QList<int> turnAtTrap;
    QObject::connect(&listener, &SnmpTrapListener::trap, &listener, [&] { turnAtTrap << turns; });
    ticker.start();

    const int burst = 200;
    std::string bytes;
    for (int i = 0; i < burst; ++i) {
        ASSERT_EQ(ber::encodeMessage(makeTrap(i, std::to_string(i)), bytes), ber::Error::None);
        send(bytes);
    }
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(burst); }, 20000)) << seen.size();
    for (int i = 0; i < burst; ++i)
        ASSERT_EQ(seen[static_cast<std::size_t>(i)].trap.specificType, i);
    // 200 ms of handling in slices of a few: the loop turned many times in between.
    EXPECT_GE(turnAtTrap.last() - turnAtTrap.first(), burst / (2 * SnmpTrapListener::SliceMs));
    EXPECT_EQ(listener.backlog(), 0);
    EXPECT_EQ(listener.droppedBacklog(), 0u);
}

TEST_F(SnmpTrapListenerTest, DeactivatingDropsWhatWasReadButNotHandled)
{
    // This handler runs after the recorder, so `seen.size() == 1` during the first trap.
    // Deactivating there must discard the 49 traps already read but not yet handled.
    QObject::connect(&listener, &SnmpTrapListener::trap, &listener, [this] {
        work(1);
        if (seen.size() == 1)
            listener.deactivate();
    });
    std::string bytes;
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(ber::encodeMessage(makeTrap(i, std::to_string(i)), bytes), ber::Error::None);
        send(bytes);
    }
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    // The test expects no second trap within 300 ms, and an empty backlog afterwards.
    EXPECT_FALSE(waitUntil([&] { return seen.size() > 1; }, 300));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(listener.backlog(), 0);
}

TEST_F(SnmpTrapListenerTest, TrapsAreReadAndHandledWhileAHandlerRunsANestedEventLoop)
{
    for (const NestedLoopCase &test : NestedLoopCases) {
        SCOPED_TRACE(test.name);
        seen.clear();
        // ASSERT_EQ inside this lambda only returns from the lambda. HasFatalFailure() below is
        // what stops the test.
        const auto sendTrap = [&](int i) {
            std::string bytes;
            ASSERT_EQ(ber::encodeMessage(makeTrap(i, std::to_string(i)), bytes), ber::Error::None);
            send(bytes);
        };
        NestedLoopRun run(test, sendTrap, [&] { return seen.size(); });
        // `box` is the connection's context object, so the connection is removed when `box` is
        // destroyed at the end of the iteration. Without it, handlers from earlier cases would
        // also run.
        QObject box;
        QObject::connect(&listener, &SnmpTrapListener::trap, &box, [&] { run.insideBox(); });

        run.run();
        if (HasFatalFailure())
            return;
        for (std::size_t i = 0; i < run.total(); ++i)
            ASSERT_EQ(seen[i].trap.specificType, int(i));
        EXPECT_EQ(listener.backlog(), 0);
    }
}
