/*
 * Tests SnmpManager against SnmpTestAgent peers bound on loopback addresses: a peer hands back
 * each datagram it received as a decoded ber::Message, and the test answers it with a message
 * built by answerTo and sent through reply or sendTo. Every answered signal is copied into a Seen
 * record by the fixture's handler, so tests wait on the seen vector and compare it with what the
 * peers sent. The tests cover the request's slot list and the checks that refuse a request before
 * anything is sent, the encoding on the wire, matching each answer to its request by wire id,
 * source address and port, the request table's lifetime and size, the backlog of datagrams read in
 * slices, and handlers that send or run nested event loops from inside the signal.
 */
#include "BerValue.h"
#include "SnmpError.h"
#include "NestedLoopRun.h"
#include "SnmpManager.h"
#include "SnmpTestAgent.h"
#include "SnmpTestData.h"
#include "WaitUntil.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

using namespace snmptest;

namespace {

// One answer as the signal gave it, its objects read inside the signal.
struct Seen {
    // The requestId given to send, not the id on the wire.
    int kind;
    QString community;
    int errorStatus;
    int errorIndex;
    // The sender's address and port as the datagram carried them.
    QString source;
    quint16 port;
    QStringList ids;
    QList<int> types;
    QStringList values;
    // Each value's raw octets, beside its text in values.
    QList<QByteArray> bytes;
    // A copy of the whole list, which one test sends again as a request.
    SnmpObjectList objects;
};

class SnmpManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests send to this agent unless they change the target or the port, so it must have
        // bound.
        ASSERT_TRUE(agent.isBound());
        // Requests go to this port on whatever address req.target names; other peers are reached
        // only by binding the same port on another address.
        manager.setAgentPort(agent.port());
        req.target = QStringLiteral("127.0.0.1");
        // Connected with the manager as context; it copies everything, the object list included,
        // while the signal runs.
        QObject::connect(&manager, &SnmpManager::answered, &manager, [this](const SnmpAnswer &a) {
            Seen s{a.requestId, a.community, a.errorStatus, a.errorIndex, a.sourceAddress, a.sourcePort, {}, {},
                   {},          {},          a.objects};
            for (int i = 1; i <= a.objects.count(); ++i) {
                s.ids << a.objects.oid(i);
                s.types << a.objects.type(i);
                s.values << a.objects.value(i);
                s.bytes << a.objects.valueBytes(i);
            }
            seen.push_back(s);
        });
    }

    // Fills the slots with dotted ids (NULL values) and sends a get of `kind`.
    void sendGet(int kind, const QStringList &ids)
    {
        // setCount keeps the slots already there, types and values included, and drops those past
        // the new count, so only the ids are replaced here.
        req.objects.setCount(static_cast<int>(ids.size()));
        for (int i = 0; i < ids.size(); ++i)
            req.objects.setOid(i + 1, ids[i]);
        req.requestId = kind;
        act(SnmpRequest::Get);
    }

    void act(int action)
    {
        req.action = action;
        manager.send(req);
    }

    // A printer of its own on another loopback address, at the agent's port,
    // where requests to that address arrive.
    std::unique_ptr<SnmpTestAgent> printerAt(const QString &address)
    {
        // Binding the agent's port on another loopback address lets the manager reach this printer
        // just by changing req.target.
        auto printer = std::make_unique<SnmpTestAgent>(QHostAddress(address), agent.port());
        EXPECT_TRUE(printer->isBound()) << address.toStdString();
        return printer;
    }

    // Asks `printer` for its sysName (a get of `kind`) and returns the request as it arrived.
    ber::Message ask(SnmpTestAgent &printer, int kind = 1)
    {
        // Leaves req.target on this printer, so later sendGet calls go there too until a test
        // changes it.
        req.target = printer.address().toString();
        sendGet(kind, {QString::fromLatin1(SysName)});
        return printer.request();
    }

    // The answer to `request`: its sysName is `name`.
    static ber::Message named(const ber::Message &request, const std::string &name)
    {
        // The single object holds name, so a delivery can be recognised in seen by its first
        // value.
        return SnmpTestAgent::answerTo(request, {{SysName, ber::TagOctetString, name}});
    }

    static constexpr const char SysName[] = "1.3.6.1.2.1.1.5.0";

    SnmpTestAgent agent;
    SnmpManager manager;
    SnmpRequest req;
    std::vector<Seen> seen;
};

// A wire id `change` away from `id`, wrapping round as the wire would.
qint32 nearby(qint32 id, qint32 change)
{
    // Adds in unsigned arithmetic, so overflow wraps instead of being undefined:
    // nearby(2147483647, 1) gives -2147483648 and nearby(0, -1) gives -1.
    return qint32(quint32(id) + quint32(change));
}

// Fails if call returns; a thrown SnmpError must carry code, a text starting with textStart, so
// texts that go on with an object suffix still match, and a what() equal to that text. Other
// exceptions are not caught.
void expectError(const std::function<void()> &call, int code, const QString &textStart)
{
    try {
        call();
        ADD_FAILURE() << "no SnmpError, expected " << code;
    } catch (const SnmpError &e) {
        EXPECT_EQ(e.code(), code);
        EXPECT_TRUE(e.text().startsWith(textStart)) << e.text().toStdString();
        EXPECT_EQ(QString::fromStdString(e.what()), e.text());
    }
}

} // namespace

TEST_F(SnmpManagerTest, ObjCountKeepsSlotsAndAddsNullOnes)
{
    req.objects.setCount(2);
    req.objects.setOid(1, QStringLiteral("1.3.6.1.2.1.1.5.0"));
    // Type 2 with value 7: valueBytes shows the value encoded as a one-octet INTEGER.
    req.objects.setType(2, 2);
    req.objects.setValue(2, QStringLiteral("7"));
    // Growing to four keeps slots 1 and 2; the new slots 3 and 4 get type 5, the NULL tag, and no
    // id or value.
    req.objects.setCount(4);
    EXPECT_EQ(req.objects.count(), 4);
    EXPECT_EQ(req.objects.oid(1), QStringLiteral("1.3.6.1.2.1.1.5.0"));
    EXPECT_EQ(req.objects.type(2), 2);
    EXPECT_EQ(req.objects.value(2), QStringLiteral("7"));
    EXPECT_EQ(req.objects.valueBytes(2), QByteArray("\x07", 1));
    for (int i = 3; i <= 4; ++i) {
        EXPECT_EQ(req.objects.type(i), 5);
        EXPECT_TRUE(req.objects.oid(i).isEmpty());
        EXPECT_TRUE(req.objects.value(i).isEmpty());
    }
    // Shrinking drops the slots past the count and keeps the rest.
    req.objects.setCount(1);
    EXPECT_EQ(req.objects.count(), 1);
    EXPECT_EQ(req.objects.oid(1), QStringLiteral("1.3.6.1.2.1.1.5.0"));
    // MaxObjects itself is allowed.
    req.objects.setCount(SnmpObjectList::MaxObjects);
    EXPECT_EQ(req.objects.count(), SnmpObjectList::MaxObjects);
}

TEST_F(SnmpManagerTest, RefusesSlotsOutsideTheList)
{
    // Slots are numbered 1 to count, here 1 and 2; 0, -1 and 3 are outside and raise 301 for reads
    // and writes alike, as does a negative count.
    req.objects.setCount(2);
    const QString bad = QStringLiteral("Bad Object Index.");
    const std::vector<std::function<void()>> calls = {
        [&] { req.objects.oid(0); },
        [&] { req.objects.oid(3); },
        [&] { req.objects.setOid(3, QStringLiteral("1.3")); },
        [&] { req.objects.type(-1); },
        [&] { req.objects.setType(0, 2); },
        [&] { req.objects.value(3); },
        [&] { req.objects.setValue(3, QStringLiteral("1")); },
        [&] { req.objects.valueBytes(0); },
        [&] { req.objects.setValueBytes(3, QByteArray("x")); },
        [&] { req.objects.setCount(-1); },
    };
    for (const auto &call : calls)
        expectError(call, 301, bad);
    // One more than MaxObjects raises a code of its own, and none of the refused calls changed the
    // count.
    expectError([&] { req.objects.setCount(SnmpObjectList::MaxObjects + 1); }, 302,
                QStringLiteral("Value exceeds maximum number of objects allowed."));
    EXPECT_EQ(req.objects.count(), 2);
}

TEST_F(SnmpManagerTest, RefusesWhatItCannotSendAndSendsNothing)
{
    struct Case {
        const char *name;
        std::function<void()> call;
        int code;
        QString text;
    };
    // A refused target leaves the fixture's request as it was.
    auto sendTo = [this](const QString &target) {
        SnmpRequest other = req;
        other.action = SnmpRequest::Get;
        other.target = target;
        manager.send(other);
    };
    // Makes req a one-object set; each call writes slot 1 whole, so the cases do not carry into
    // each other.
    auto setOne = [this](const QString &oid, int type, const QString &value) {
        req.objects.setCount(1);
        req.objects.setOid(1, oid);
        req.objects.setType(1, type);
        req.objects.setValue(1, value);
        act(SnmpRequest::Set);
    };
    const QString oid = QStringLiteral("1.3.6.1.4.1.5927.1.2.0");
    // Texts ending in an object suffix are checked in full, the rest by prefix. 4294967296 is
    // 2^32, beyond any 32-bit INTEGER; 65 is a Counter, which takes no sign; 64 is an IpAddress
    // and fails with the same 303 as a bad target; 6 is an OBJECT IDENTIFIER value.
    const std::vector<Case> cases = {
        {"action 0", [&] { act(0); }, 304, QStringLiteral("Invalid Action code.")},
        {"action 4", [&] { act(4); }, 304, QStringLiteral("Invalid Action code.")},
        {"host 300.1.1.1", [&] { sendTo(QStringLiteral("300.1.1.1")); }, 303,
         QStringLiteral("The value must be an IP address in dotted format.")},
        {"host 1.2.3", [&] { sendTo(QStringLiteral("1.2.3")); }, 303,
         QStringLiteral("The value must be an IP address in dotted format.")},
        {"host 1.2.3.4.5", [&] { sendTo(QStringLiteral("1.2.3.4.5")); }, 303,
         QStringLiteral("The value must be an IP address in dotted format.")},
        {"empty host", [&] { sendTo(QString()); }, 303,
         QStringLiteral("The value must be an IP address in dotted format.")},
        {"INTEGER abc", [&] { setOne(oid, 2, QStringLiteral("abc")); }, 307,
         QStringLiteral("The value is not valid for the object type. (object 1)")},
        {"INTEGER too large", [&] { setOne(oid, 2, QStringLiteral("4294967296")); }, 307,
         QStringLiteral("The value is not valid for the object type.")},
        {"Counter negative", [&] { setOne(oid, 65, QStringLiteral("-1")); }, 307,
         QStringLiteral("The value is not valid for the object type.")},
        {"IpAddress 1.2.3", [&] { setOne(oid, 64, QStringLiteral("1.2.3")); }, 303,
         QStringLiteral("The value must be an IP address in dotted format. (object 1)")},
        {"OID value not dotted", [&] { setOne(oid, 6, QStringLiteral("1.3.x")); }, 307,
         QStringLiteral("The value is not valid for the object type.")},
        {"unknown type 7", [&] { setOne(oid, 7, QStringLiteral("1")); }, 309, QStringLiteral("Unknown object type.")},
        {"object id not dotted", [&] { setOne(QStringLiteral("1.3.6.x"), 2, QStringLiteral("1")); }, 308,
         QStringLiteral("The object identifier must be in dotted format. (object 1)")},
        {"empty object id in a get",
         [&] {
             // After the set cases req has one slot with a good id; growing to two adds an empty
             // slot, refused as object 2.
             req.objects.setCount(2);
             req.objects.setOid(1, QStringLiteral("1.3.6.1.2.1.1.5.0"));
             act(SnmpRequest::Get);
         },
         308, QStringLiteral("The object identifier must be in dotted format. (object 2)")},
        {"request over 8192 bytes",
         [&] {
             // Two 4100-octet values already take 8200 octets, beyond 8192 before any header is
             // counted.
             req.objects.setCount(2);
             for (int i = 1; i <= 2; ++i) {
                 req.objects.setOid(i, oid);
                 req.objects.setType(i, 4);
                 req.objects.setValue(i, QString(4100, QLatin1Char('a')));
             }
             act(SnmpRequest::Set);
         },
         310, QStringLiteral("The request exceeds the maximum packet size.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectError(c.call, c.code, c.text);
    }
    // Nothing refused above went out: the next good request is the first
    // datagram the agent sees.
    sendGet(1, {QStringLiteral("1.3.6.1.2.1.1.2.0")});
    // The first datagram to arrive is this get and no other follows within 100 ms: none of the
    // refused calls sent anything.
    const ber::Message request = agent.request();
    EXPECT_EQ(request.pdu, ber::TagGetRequest);
    EXPECT_FALSE(agent.receive(100).has_value());
}

TEST_F(SnmpManagerTest, NamesThatResolveAreTakenAsTargets)
{
    // A name is looked up rather than refused; localhost has to lead to the loopback address the
    // agent listens on.
    req.target = QStringLiteral("localhost");
    sendGet(4, {QStringLiteral("1.3.6.1.4.1.5927.2.1.1.0")});
    EXPECT_EQ(agent.request().pdu, ber::TagGetRequest);
}

TEST_F(SnmpManagerTest, RequestsGoOutAsTheSlotsSay)
{
    req.community = QStringLiteral("public");
    sendGet(1, {QStringLiteral("1.3.6.1.2.1.1.2.0"), QStringLiteral("1.3.6.1.2.1.1.5.0"),
                QStringLiteral("1.3.6.1.2.1.1.6.0"), QStringLiteral("1.3.6.1.2.1.1.1.0")});
    const ber::Message get = agent.request();
    EXPECT_EQ(get.pdu, ber::TagGetRequest);
    // Version 0 on the wire is SNMPv1.
    EXPECT_EQ(get.version, 0);
    EXPECT_EQ(get.community, "public");
    ASSERT_EQ(get.varBinds.size(), 4u);
    EXPECT_EQ(ber::oidToText(get.varBinds[3].oid), "1.3.6.1.2.1.1.1.0");
    for (const ber::VarBind &b : get.varBinds) {
        // A get carries each object with a NULL value and no content.
        EXPECT_EQ(b.type, ber::TagNull);
        EXPECT_TRUE(b.value.empty());
    }

    // A set carries each value encoded by its type, text or bytes alike.
    req.community = QStringLiteral("private");
    req.requestId = 3;
    req.objects.setCount(5);
    const QStringList ids = {QStringLiteral("1.3.6.1.4.1.5927.2.3.1.17.0"),
                             QStringLiteral("1.3.6.1.4.1.5927.2.3.1.51.0"), QStringLiteral("1.3.6.1.2.1.1.5.0"),
                             QStringLiteral("1.3.6.1.4.1.5927.2.1.1.0"), QStringLiteral("1.3.6.1.4.1.5927.2.2.1.0")};
    // Types 2, 64 and 4 are INTEGER, IpAddress and OCTET STRING.
    const QList<int> types = {2, 64, 4, 4, 2};
    for (int i = 0; i < 5; ++i) {
        req.objects.setOid(i + 1, ids[i]);
        req.objects.setType(i + 1, types[i]);
    }
    req.objects.setValue(1, QStringLiteral("-200"));
    req.objects.setValue(2, QStringLiteral("127.0.1.9"));
    req.objects.setValue(3, QStringLiteral("Caf\u00e9"));
    req.objects.setValueBytes(4, QByteArray("\x00\x10\x04", 3));
    req.objects.setValue(5, QStringLiteral("1"));
    act(SnmpRequest::Set);
    const ber::Message set = agent.request();
    EXPECT_EQ(set.pdu, ber::TagSetRequest);
    EXPECT_EQ(set.community, "private");
    ASSERT_EQ(set.varBinds.size(), 5u);
    const std::vector<std::string> expected = {hex("ff 38"), hex("7f 00 01 09"), "Caf\xe9", hex("00 10 04"), hex("01")};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(ber::oidToText(set.varBinds[i].oid), ids[static_cast<int>(i)].toStdString());
        EXPECT_EQ(set.varBinds[i].type, types[static_cast<int>(i)]);
        EXPECT_EQ(toHex(set.varBinds[i].value), toHex(expected[i]));
    }
    // The wire id is the manager's own, one per request; not the kind.
    EXPECT_NE(get.requestId, 1);
    EXPECT_NE(set.requestId, 3);
    EXPECT_NE(set.requestId, get.requestId);

    // Shrinking to one slot keeps the INTEGER -200 object; a get-next takes a fresh wire id as
    // well.
    req.objects.setCount(1);
    act(SnmpRequest::GetNext);
    const ber::Message next = agent.request();
    EXPECT_EQ(next.pdu, ber::TagGetNextRequest);
    EXPECT_NE(next.requestId, get.requestId);
    EXPECT_NE(next.requestId, set.requestId);
}

TEST_F(SnmpManagerTest, AnAnswerReplacesTheSlotsBeforeTheSignal)
{
    req.community = QStringLiteral("public");
    sendGet(4, {QStringLiteral("1.3.6.1.4.1.5927.2.1.1.0"), QStringLiteral("1.3.6.1.2.1.1.1.0")});
    const ber::Message request = agent.request();
    // The answer carries six objects where two were asked, with types and order of its own: the
    // manager delivers what the answer holds, not the request's slots.
    agent.reply(SnmpTestAgent::answerTo(
        request, {{"1.3.6.1.4.1.5927.2.1.1.0", ber::TagOctetString, std::string("\x00\x10\x84", 3)},
                  {"1.3.6.1.2.1.1.1.0", ber::TagOctetString, "TX200, DT, 1.07, S0000001"},
                  {"1.3.6.1.2.1.1.3.0", ber::TagTimeTicks, "5920"},
                  {"1.3.6.1.4.1.5927.2.3.1.17.0", ber::TagInteger, "-200"},
                  {"1.3.6.1.2.1.1.2.0", ber::TagObjectId, "1.3.6.1.4.1.5927.1.1"},
                  {"1.3.6.1.4.1.5927.2.3.1.51.0", ber::TagIpAddress, "127.0.1.1"}}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(1); })) << seen.size();
    EXPECT_EQ(seen.size(), std::size_t(1));
    const Seen &s = seen[0];
    EXPECT_EQ(s.kind, 4);
    EXPECT_EQ(s.community, QStringLiteral("public"));
    EXPECT_EQ(s.errorStatus, 0);
    EXPECT_EQ(s.errorIndex, 0);
    EXPECT_EQ(s.source, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.port, agent.port());
    ASSERT_EQ(s.ids.size(), 6);
    EXPECT_EQ(s.ids[2], QStringLiteral("1.3.6.1.2.1.1.3.0"));
    // 67 is the TimeTicks tag; the others repeat the tags sent.
    EXPECT_EQ(s.types, (QList<int>{4, 4, 67, 2, 6, 64}));
    EXPECT_EQ(s.bytes[0], QByteArray("\x00\x10\x84", 3));
    // The text of an OCTET STRING that is not readable text takes each octet as a Latin-1
    // character, while bytes keeps the octets raw.
    EXPECT_EQ(s.values[0], QString::fromLatin1(QByteArray("\x00\x10\x84", 3)));
    EXPECT_EQ(s.values[1], QStringLiteral("TX200, DT, 1.07, S0000001"));
    EXPECT_EQ(s.values[2], QStringLiteral("5920"));
    EXPECT_EQ(s.values[3], QStringLiteral("-200"));
    EXPECT_EQ(s.values[4], QStringLiteral("1.3.6.1.4.1.5927.1.1"));
    EXPECT_EQ(s.values[5], QStringLiteral("127.0.1.1"));
    // The answer came as a value of its own: the request is as it was sent.
    EXPECT_EQ(req.objects.count(), 2);
    EXPECT_EQ(manager.delivered(), 1u);
}

TEST_F(SnmpManagerTest, ErrorAnswersCarryStatusAndIndex)
{
    sendGet(2, {QStringLiteral("1.3.6.1.4.1.5927.9.9.0")});
    const ber::Message request = agent.request();
    // NoSuchName with index 1 reaches the handler as the numbers 2 and 1, beside the object the
    // answer named.
    agent.reply(SnmpTestAgent::answerTo(request, {{"1.3.6.1.4.1.5927.9.9.0", ber::TagNull, ""}}, ber::NoSuchName, 1));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(1); })) << seen.size();
    EXPECT_EQ(seen.size(), std::size_t(1));
    EXPECT_EQ(seen[0].kind, 2);
    EXPECT_EQ(seen[0].errorStatus, 2);
    EXPECT_EQ(seen[0].errorIndex, 1);
    EXPECT_EQ(seen[0].ids, QStringList{QStringLiteral("1.3.6.1.4.1.5927.9.9.0")});
}

TEST_F(SnmpManagerTest, EveryAgentAnsweringABroadcastIsDeliveredOnce)
{
    // The request's target stands in for a broadcast address: every agent
    // that hears it answers with its id, from whatever port it uses.
    SnmpTestAgent second(QHostAddress(QStringLiteral("127.0.0.2")));
    SnmpTestAgent third(QHostAddress(QStringLiteral("127.0.0.3")));
    ASSERT_TRUE(second.isBound());
    ASSERT_TRUE(third.isBound());
    // With broadcast set, the manager takes answers from sources other than the target, one per
    // source address as the counts below show.
    req.broadcast = true;
    sendGet(1, {QStringLiteral("1.3.6.1.2.1.1.2.0")});
    const ber::Message request = agent.request();
    const auto answer = [&](const std::string &name) {
        return SnmpTestAgent::answerTo(request, {{"1.3.6.1.2.1.1.2.0", ber::TagObjectId, "1.3.6.1.4.1.5927.1.1"},
                                                 {SysName, ber::TagOctetString, name}});
    };
    const QHostAddress manager4(QStringLiteral("127.0.0.1"));
    agent.reply(answer("first"));
    second.sendTo(answer("second"), manager4, manager.localPort());
    third.sendTo(answer("third"), manager4, manager.localPort());
    // One agent's answer again, and another's sent from the first one's address.
    agent.reply(answer("again"));
    agent.reply(answer("second"));
    // A later request's answer marks the end.
    req.broadcast = false;
    agent.reply(named(ask(agent, 4), "end"));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(4); })) << seen.size();
    ASSERT_EQ(seen.size(), std::size_t(4));
    const QStringList sources = {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
                                 QStringLiteral("127.0.0.1")};
    const QStringList names = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
                               QStringLiteral("end")};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        // The first three deliveries answer the broadcast (kind 1); the fourth is the marker (kind
        // 4).
        EXPECT_EQ(seen[i].kind, i < 3 ? 1 : 4);
        EXPECT_EQ(seen[i].source, sources[qsizetype(i)]);
        // The name is the last object, after the OBJECT IDENTIFIER the broadcast asked for.
        EXPECT_EQ(seen[i].values.value(seen[i].values.size() - 1), names[qsizetype(i)]);
    }
    EXPECT_EQ(manager.droppedUnknown(), 2u);
}

TEST_F(SnmpManagerTest, AnAnswerIsTakenOnlyFromWhereItsRequestWentAndOnlyOnce)
{
    // Two printers at the agent port, and a stranger on the first one's
    // address at a port of its own.
    std::unique_ptr<SnmpTestAgent> printerB = printerAt(QStringLiteral("127.0.0.2"));
    SnmpTestAgent stranger(QHostAddress(QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(stranger.isBound());
    // Both requests use kind 4, each to a different target; only their wire ids tell them apart,
    // which the datagrams below turn on.
    const ber::Message toA = ask(agent, 4);
    const ber::Message toB = ask(*printerB, 4);
    struct Datagram {
        const char *name;
        SnmpTestAgent *from;
        const ber::Message *answering;
        qint32 idChange; // added to the request's wire id
        // Whether the manager must deliver this datagram.
        bool taken;
    };
    // Only the first answer from the address and port its request went to, under exactly that
    // request's wire id, is taken. Ids one off, the other request's id, the wrong address, the
    // right address from another port, and any repeat after the first answer are dropped.
    const std::vector<Datagram> datagrams = {
        {"A's id from B's address", printerB.get(), &toA, 0, false},
        {"A's id from A's address but another port", &stranger, &toA, 0, false},
        {"the id after A's, from A", &agent, &toA, 1, false},
        {"the id before A's, from A", &agent, &toA, -1, false},
        {"B's id from A's address", &agent, &toB, 0, false},
        {"A's answer", &agent, &toA, 0, true},
        {"A's answer again", &agent, &toA, 0, false},
        {"A's answer replayed from B's address", printerB.get(), &toA, 0, false},
        {"B's answer", printerB.get(), &toB, 0, true},
        {"B's answer replayed from the stranger", &stranger, &toB, 0, false},
    };
    const QHostAddress to(QStringLiteral("127.0.0.1"));
    for (const Datagram &d : datagrams) {
        ber::Message answer = named(*d.answering, d.name);
        // Changes only the wire id; the contents stay those of the answered request.
        answer.requestId = nearby(answer.requestId, d.idChange);
        d.from->sendTo(answer, to, manager.localPort());
    }
    // A later request's answer marks the end.
    agent.reply(named(ask(agent, 2), "end"));
    ASSERT_TRUE(waitUntil([&] { return !seen.empty() && seen.back().values == QStringList{"end"}; })) << seen.size();

    QStringList taken;
    for (const Seen &s : seen)
        taken << s.values.value(0) + QLatin1Char('@') + s.source + QLatin1Char(':') + QString::number(s.kind);
    QStringList expected;
    for (const Datagram &d : datagrams) {
        if (d.taken)
            expected << QString::fromLatin1(d.name) + QLatin1Char('@') + d.from->address().toString()
                            + QStringLiteral(":4");
    }
    expected << QStringLiteral("end@127.0.0.1:2");
    EXPECT_EQ(taken, expected);
    // Every datagram not taken counts as unknown: 10 sent plus the marker, less the 3 taken, gives
    // 8.
    EXPECT_EQ(manager.droppedUnknown(), quint64(datagrams.size() + 1 - expected.size()));
}

TEST_F(SnmpManagerTest, WireIdsCannotBeGuessedFromTheOnesSeen)
{
    // Ids seen on the wire say nothing of the next: no run, no narrow range,
    // none twice, none the same in two managers.
    const int count = 2000;
    std::vector<qint32> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(ask(agent, 4).requestId);
    SnmpManager other;
    other.setAgentPort(agent.port());
    req.target = QStringLiteral("127.0.0.1");
    for (int i = 0; i < count; ++i) {
        // The second manager sends the fixture's request as ask left it, a get of SysName to the
        // agent.
        other.send(req);
        ids.push_back(agent.request().requestId);
    }
    int steps = 0;
    for (std::size_t i = 1; i < ids.size(); ++i)
        steps += std::abs(qint64(ids[i]) - qint64(ids[i - 1])) < 1000 ? 1 : 0;
    EXPECT_LE(steps, 2);
    const auto [lowest, highest] = std::minmax_element(ids.begin(), ids.end());
    // All ids are positive and spread over more than 2^30, a quarter of the positive range.
    EXPECT_GT(*lowest, 0);
    EXPECT_GT(*highest - *lowest, 0x40000000);
    // No id repeats, within one manager or across the two.
    EXPECT_EQ(std::set<qint32>(ids.begin(), ids.end()).size(), ids.size());
}

TEST_F(SnmpManagerTest, ForgedAndMalformedDatagramsAreDroppedAndCounted)
{
    sendGet(4, {QStringLiteral("1.3.6.1.4.1.5927.2.1.1.0")});
    const ber::Message request = agent.request();

    ber::Message forged = SnmpTestAgent::answerTo(request, {{"1.3.6.1.4.1.5927.2.1.1.0", ber::TagOctetString, "x"}});
    // An id 1000 past the request's matches nothing sent, nor does 4, the kind: both count as
    // unknown.
    forged.requestId = nearby(request.requestId, 1000);
    agent.reply(forged);
    forged.requestId = 4; // the kind itself is no wire id
    agent.reply(forged);
    agent.reply(hex("30 05 02 01 00"));
    agent.reply(capture("(c)").bytes); // a trap is no answer
    agent.reply(capture("(a)").bytes); // nor is a request
    // A decodable message followed by 9000 junk octets.
    std::string tooBig = capture("(b)").bytes + std::string(9000, 'x');
    agent.reply(tooBig);
    // The real answer, sent last, still arrives once all the rest are counted.
    agent.reply(SnmpTestAgent::answerTo(request, {{"1.3.6.1.4.1.5927.2.1.1.0", ber::TagOctetString, "ok"}}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(1); })) << seen.size();
    EXPECT_EQ(seen.size(), std::size_t(1));
    EXPECT_EQ(seen[0].values, QStringList{QStringLiteral("ok")});
    // Two unknown ids, and four malformed datagrams: the undecodable one, the trap, the request
    // and the padded one.
    EXPECT_EQ(manager.droppedUnknown(), 2u);
    EXPECT_EQ(manager.droppedMalformed(), 4u);
}

TEST_F(SnmpManagerTest, AFloodOfAnswersToNoRequestCostsNoMemoryAndEveryRealAnswerIsDelivered)
{
    // Answers under ids never sent, padded to a few kilobytes, between the
    // real ones; all of it waits in the socket before the event loop reads
    // it at once.
    const int requests = 100;
    const int forgedBetween = 10;
    std::vector<ber::Message> asked;
    for (int i = 0; i < requests; ++i) {
        sendGet(4, {QStringLiteral("1.3.6.1.2.1.1.5.0")});
        asked.push_back(agent.request());
    }
    std::set<qint32> ids;
    for (const ber::Message &request : asked)
        ids.insert(request.requestId);
    // A fixed seed gives the same forged ids and sizes on every run.
    QRandomGenerator random(5);
    qint32 forgedId = 0;
    for (int i = 0; i < requests; ++i) {
        agent.reply(SnmpTestAgent::answerTo(asked[std::size_t(i)],
                                            {{"1.3.6.1.2.1.1.5.0", ber::TagOctetString, std::to_string(i)}}));
        for (int j = 0; j < forgedBetween; ++j) {
            // Forged ids are drawn from 1 to 0x7FFFFFFE and drawn again when they hit a real
            // request's id, so each one is unknown to the manager.
            do
                forgedId = qint32(random.bounded(1, 0x7FFFFFFF));
            while (ids.count(forgedId));
            ber::Message forged = SnmpTestAgent::answerTo(
                asked[std::size_t(i)], {{"1.3.6.1.2.1.1.5.0", ber::TagOctetString,
                                         std::string(std::size_t(1000 + random.bounded(3000)), 'f')}});
            forged.requestId = forgedId;
            agent.reply(forged);
        }
    }
    qsizetype mostHeld = 0;
    // Connected before the event loop first runs, so it samples the backlog's size at every
    // delivery, the moments when real answers are held.
    QObject::connect(&manager, &SnmpManager::answered, &manager,
                     [&] { mostHeld = std::max(mostHeld, manager.backlogBytes()); });

    // Waits for all hundred answers and an empty backlog, allowing 20 s for 1100 datagrams.
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(requests) && manager.backlog() == 0; }, 20000))
        << seen.size();
    ASSERT_EQ(seen.size(), std::size_t(requests));
    for (int i = 0; i < requests; ++i)
        ASSERT_EQ(seen[std::size_t(i)].values, QStringList{QString::number(i)});
    // 100 requests times 10 forged answers after each gives 1000 unknown.
    EXPECT_EQ(manager.droppedUnknown(), quint64(requests * forgedBetween));
    EXPECT_EQ(manager.droppedBacklog(), 0u);
    // Only the real answers were held: far less than one block of the backlog.
    EXPECT_LE(mostHeld, DatagramQueue::BlockBytes);
    // Even empty, the backlog keeps one block.
    EXPECT_EQ(manager.backlogBytes(), DatagramQueue::BlockBytes);
}

TEST_F(SnmpManagerTest, LateAnswersCountUntilTheRequestIsForgotten)
{
    qint64 clock = 1000000;
    // From here the manager reads time from this function, so the test moves time by changing
    // clock.
    manager.setClock([&clock] { return clock; });
    const qint64 fifteenMinutes = 15 * 60 * 1000;
    ASSERT_EQ(manager.requestLifetime(), fifteenMinutes);

    const ber::Message first = ask(agent, 1);
    const ber::Message unanswered = ask(agent, 2);

    clock += fifteenMinutes - 1000; // still remembered a second before the end
    agent.reply(named(first, "late"));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(1); })) << seen.size();
    EXPECT_EQ(seen.size(), std::size_t(1));

    const ber::Message second = ask(agent, 4);
    clock += 2000; // the unanswered request is past its lifetime now, the second 2 s old
    agent.reply(named(unanswered, "too late"));
    agent.reply(named(second, "d"));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(2); })) << seen.size();
    EXPECT_EQ(seen.size(), std::size_t(2));
    EXPECT_EQ(seen[1].kind, 4);
    // Worked: unanswered was asked at 1,000,000 ms and the clock now reads 1,901,000, 901,000 ms
    // later, past the 900,000 ms lifetime, so its answer counts as unknown, while second is 2 s
    // old and delivered.
    EXPECT_EQ(manager.droppedUnknown(), 1u);
}

TEST_F(SnmpManagerTest, TheRequestTableForgetsTheOldestBeyondItsSize)
{
    req.objects.setCount(1);
    req.objects.setOid(1, QStringLiteral("1.3.6.1.2.1.1.2.0"));
    req.requestId = 1;
    act(SnmpRequest::Get);
    const ber::Message oldest = agent.request();
    act(SnmpRequest::Get);
    const ber::Message secondOldest = agent.request();
    // The agent's buffer overflows with the rest; only the ids matter here.
    for (int i = 2; i < SnmpManager::RequestTableSize + 1; ++i)
        act(SnmpRequest::Get);
    // Two plus the loop's RequestTableSize - 1 makes RequestTableSize + 1 requests, one more than
    // the table holds, so only the oldest was pushed out: its answer counts as unknown and the
    // second oldest's is delivered.
    agent.sendTo(SnmpTestAgent::answerTo(oldest, {}), QHostAddress(QStringLiteral("127.0.0.1")), manager.localPort());
    agent.sendTo(SnmpTestAgent::answerTo(secondOldest, {}), QHostAddress(QStringLiteral("127.0.0.1")),
                 manager.localPort());
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(1); })) << seen.size();
    EXPECT_EQ(seen.size(), std::size_t(1));
    EXPECT_EQ(manager.droppedUnknown(), 1u);
}

TEST_F(SnmpManagerTest, ABurstOfFiveThousandAnswersIsDeliveredWhole)
{
    const int burst = 5000;
    std::vector<std::unique_ptr<SnmpTestAgent>> senders;
    for (int i = 0; i < 10; ++i)
        senders.push_back(printerAt(QStringLiteral("127.0.2.%1").arg(i + 1)));
    std::vector<ber::Message> requests;
    for (int i = 0; i < burst; ++i)
        requests.push_back(ask(*senders[std::size_t(i % 10)]));
    // Every answer is sent before the manager's event loop runs once.
    const QHostAddress to(QStringLiteral("127.0.0.1"));
    for (int i = 0; i < burst; ++i) {
        const ber::Message answer = SnmpTestAgent::answerTo(
            requests[std::size_t(i)], {{"1.3.6.1.2.1.1.2.0", ber::TagObjectId, "1.3.6.1.4.1.5927.1.1"},
                                       {SysName, ber::TagOctetString, "printer-" + std::to_string(i)}});
        senders[static_cast<std::size_t>(i % 10)]->sendTo(answer, to, manager.localPort());
    }
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(burst); }, 20000)) << seen.size();
    EXPECT_EQ(seen.size(), std::size_t(burst));
    QSet<QString> names;
    for (const Seen &s : seen)
        names.insert(s.values.value(1));
    EXPECT_EQ(names.size(), burst);
    EXPECT_EQ(manager.droppedMalformed(), 0u);
    EXPECT_EQ(manager.droppedUnknown(), 0u);
}

TEST_F(SnmpManagerTest, BroadcastsLeaveTheSocket)
{
    // The loopback network's own broadcast address stands in for 255.255.255.255;
    // a socket bound to that address receives what is sent to it.
    SnmpTestAgent listener(QHostAddress(QStringLiteral("127.255.255.255")));
    ASSERT_TRUE(listener.isBound());
    manager.setAgentPort(listener.port());
    req.target = QStringLiteral("127.255.255.255");
    req.broadcast = true;
    sendGet(1, {QStringLiteral("1.3.6.1.2.1.1.2.0")});
    // The request reaches the peer bound on the broadcast address.
    const ber::Message request = listener.request();
    EXPECT_EQ(request.pdu, ber::TagGetRequest);
    listener.reply(SnmpTestAgent::answerTo(request, {{"1.3.6.1.2.1.1.2.0", ber::TagObjectId, "1.3.6.1.4.1.5927.1.1"}}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(1); })) << seen.size();
    EXPECT_EQ(seen.size(), std::size_t(1));
    // The answer from that peer is delivered although the target was a broadcast address.
    EXPECT_EQ(seen[0].values.value(0), QStringLiteral("1.3.6.1.4.1.5927.1.1"));
}

TEST_F(SnmpManagerTest, AHandlerMaySendFromInsideTheSignal)
{
    // The console's identity handler sends further requests while it handles an answer.
    bool sentInside = false;
    // Answers other than kind 1, and kind 1 after its first delivery, are ignored; the handler
    // rewrites the fixture's req while the signal delivering an answer still runs.
    QObject::connect(&manager, &SnmpManager::answered, &manager, [&](const SnmpAnswer &answer) {
        if (answer.requestId != 1 || sentInside)
            return;
        sentInside = true;
        sendGet(4, {QStringLiteral("1.3.6.1.4.1.5927.2.1.1.0"), QStringLiteral("1.3.6.1.2.1.1.1.0")});
    });
    sendGet(1, {QStringLiteral("1.3.6.1.2.1.1.2.0")});
    const ber::Message identity = agent.request();
    agent.reply(SnmpTestAgent::answerTo(identity, {{"1.3.6.1.2.1.1.2.0", ber::TagObjectId, "1.3.6.1.4.1.5927.1.1"}}));
    ASSERT_TRUE(waitUntil([&] { return sentInside; }));
    const ber::Message status = agent.request();
    // The request sent from inside the handler reached the agent with both objects.
    EXPECT_EQ(status.varBinds.size(), 2u);
    agent.reply(SnmpTestAgent::answerTo(status, {{"1.3.6.1.4.1.5927.2.1.1.0", ber::TagOctetString, "\x01"},
                                                 {"1.3.6.1.2.1.1.1.0", ber::TagOctetString, "a,b,c,d"}}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(2); })) << seen.size();
    EXPECT_EQ(seen.size(), std::size_t(2));
    EXPECT_EQ(seen[1].kind, 4);
}

TEST_F(SnmpManagerTest, DeactivatingForgetsEveryRequest)
{
    sendGet(1, {QStringLiteral("1.3.6.1.2.1.1.2.0")});
    const ber::Message request = agent.request();
    EXPECT_TRUE(manager.isActive());
    // Deactivating must drop the pending request, so its answer, sent after reactivation to the
    // manager's current port, counts as unknown.
    manager.deactivate();
    EXPECT_FALSE(manager.isActive());
    manager.activate();
    ASSERT_TRUE(manager.isActive());
    agent.sendTo(SnmpTestAgent::answerTo(request, {}), QHostAddress(QStringLiteral("127.0.0.1")), manager.localPort());
    sendGet(4, {QStringLiteral("1.3.6.1.2.1.1.1.0")});
    const ber::Message later = agent.request();
    agent.reply(SnmpTestAgent::answerTo(later, {}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(1); })) << seen.size();
    EXPECT_EQ(seen.size(), std::size_t(1));
    EXPECT_EQ(seen[0].kind, 4);
    EXPECT_EQ(manager.droppedUnknown(), 1u);
}

namespace {
// Keeps the thread busy for `ms`, as a handler doing real work would.
void busyFor(int ms)
{
    // Spins instead of sleeping, so no events are handled during the wait.
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < ms) { }
}
} // namespace

TEST_F(SnmpManagerTest, ABurstIsHandledInOrderInSlicesWithTheEventLoopRunningBetween)
{
    struct Case {
        const char *name;
        int burst;
        int handlerMs; // each answer's handling
        int stopAfter; // deactivates after this many answers; 0: never
    };
    // Quick handlers test the order of a large burst; 1 ms handlers make 200 ms of work that must
    // be cut into slices; the last case deactivates inside the first handler, so 59 queued answers
    // must not be delivered.
    const Case cases[] = {
        {"quick handlers", 2000, 0, 0},
        {"slow handlers: many slices", 200, 1, 0},
        {"deactivated within the burst", 60, 1, 1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        seen.clear();
        // Each case starts inactive, so requests left by the case before are forgotten.
        manager.deactivate();
        int turns = 0;
        QTimer ticker;
        // A zero-interval timer fires once per turn of the event loop, so turns counts the turns.
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
        QList<int> turnAtAnswer;
        // The handlers object is the connection's context; destroyed at the end of the iteration,
        // it removes this handler before the next case connects its own.
        QObject handlers;
        QObject::connect(&manager, &SnmpManager::answered, &handlers, [&] {
            turnAtAnswer << turns;
            busyFor(test.handlerMs);
            if (test.stopAfter > 0 && turnAtAnswer.size() == test.stopAfter)
                manager.deactivate();
        });

        std::vector<ber::Message> requests;
        for (int i = 0; i < test.burst; ++i)
            requests.push_back(ask(agent));
        // The whole burst waits in the socket before the event loop runs once.
        for (int i = 0; i < test.burst; ++i)
            agent.reply(named(requests[std::size_t(i)], std::to_string(i)));
        // Started only once all replies are queued, so turns counts only the turns taken during
        // delivery.
        ticker.start();

        const int expected = test.stopAfter > 0 ? test.stopAfter : test.burst;
        ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(expected); }, 20000)) << seen.size();
        if (test.stopAfter > 0) {
            // Waits 300 ms for any answer past the one before deactivation; none may come.
            EXPECT_FALSE(waitUntil([&] { return seen.size() > std::size_t(expected); }, 300));
        }
        ASSERT_EQ(seen.size(), std::size_t(expected));
        for (int i = 0; i < expected; ++i)
            ASSERT_EQ(seen[std::size_t(i)].values.value(0), QString::number(i));
        if (test.handlerMs > 0 && test.stopAfter == 0) {
            // 200 ms of handling in slices of at most SliceMs: the loop turned between them.
            EXPECT_GE(turnAtAnswer.last() - turnAtAnswer.first(),
                      test.burst * test.handlerMs / (2 * SnmpManager::SliceMs));
        }
        // The backlog is empty at the end, the deactivated case included, and nothing was dropped.
        EXPECT_EQ(manager.backlog(), 0);
        EXPECT_EQ(manager.droppedBacklog(), 0u);
        EXPECT_EQ(manager.droppedUnknown(), 0u);
    }
}

TEST_F(SnmpManagerTest, ARefusedSlotIsNamedByItsNumberAndNothingIsSent)
{
    struct Case {
        const char *name;
        int count;
        int bad; // the slot made unsendable, 1-based
        int action;
        std::function<void(int slot)> spoil;
        int code;
        QString text;
    };
    // Each spoiler breaks one slot another way: an id with a non-digit arc, an empty id, the
    // unknown type 7, non-numeric INTEGER text, a three-part IpAddress, or five raw octets set as
    // an INTEGER's value.
    const auto badOid = [this](int slot) { req.objects.setOid(slot, QStringLiteral("1.3.6.1.x.0")); };
    const auto noOid = [this](int slot) { req.objects.setOid(slot, QString()); };
    const auto badType = [this](int slot) { req.objects.setType(slot, 7); };
    const auto badValue = [this](int slot) { req.objects.setValue(slot, QStringLiteral("abc")); };
    const auto badAddress = [this](int slot) {
        req.objects.setType(slot, ber::TagIpAddress);
        req.objects.setValue(slot, QStringLiteral("127.0.1"));
    };
    const auto badBytes = [this](int slot) { req.objects.setValueBytes(slot, QByteArray(5, '\x01')); };
    const QString oidText = QStringLiteral("The object identifier must be in dotted format.");
    const QString valueText = QStringLiteral("The value is not valid for the object type.");
    const std::vector<Case> cases = {
        {"identifier of the first of one", 1, 1, SnmpRequest::Get, badOid, 308,
         oidText + QStringLiteral(" (object 1)")},
        {"identifier of the third of four", 4, 3, SnmpRequest::Get, badOid, 308,
         oidText + QStringLiteral(" (object 3)")},
        {"empty identifier of the last of twelve", 12, 12, SnmpRequest::GetNext, noOid, 308,
         oidText + QStringLiteral(" (object 12)")},
        {"type of the second of three", 3, 2, SnmpRequest::Set, badType, 309,
         QStringLiteral("Unknown object type. (object 2)")},
        {"value text of the eleventh of eleven", 11, 11, SnmpRequest::Set, badValue, 307,
         valueText + QStringLiteral(" (object 11)")},
        {"address of the fourth of five", 5, 4, SnmpRequest::Set, badAddress, 303,
         QStringLiteral("The value must be an IP address in dotted format. (object 4)")},
        {"value octets of the first of two", 2, 1, SnmpRequest::Set, badBytes, 307,
         valueText + QStringLiteral(" (object 1)")},
    };
    // Slot i gets an id ending in i and the INTEGER value i, so each slot's place on the wire can
    // be checked.
    const auto oidOf = [](int slot) { return QStringLiteral("1.3.6.1.4.1.5927.2.3.1.%1.0").arg(slot); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every slot sendable, and sent once, so that nothing learnt from the
        // good request hides the spoilt slot.
        req.objects.setCount(c.count);
        for (int i = 1; i <= c.count; ++i) {
            req.objects.setOid(i, oidOf(i));
            req.objects.setType(i, ber::TagInteger);
            req.objects.setValue(i, QString::number(i));
        }
        act(c.action);
        // The good request goes out whole first.
        ASSERT_EQ(agent.request().varBinds.size(), std::size_t(c.count));

        // Only slot c.bad is spoilt; the error text names it by its 1-based number, (object 3) for
        // the third of four.
        c.spoil(c.bad);
        try {
            act(c.action);
            ADD_FAILURE() << "no SnmpError, expected " << c.code;
        } catch (const SnmpError &e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.text(), c.text);
        }
        // No datagram may arrive within 50 ms of the refusal.
        EXPECT_FALSE(agent.receive(50).has_value());

        // Mended, the slot goes out again under its own identifier.
        req.objects.setOid(c.bad, oidOf(c.bad));
        req.objects.setType(c.bad, ber::TagInteger);
        req.objects.setValue(c.bad, QString::number(c.bad));
        act(c.action);
        const ber::Message mended = agent.request();
        ASSERT_EQ(mended.varBinds.size(), std::size_t(c.count));
        for (int i = 1; i <= c.count; ++i)
            EXPECT_EQ(ber::oidToText(mended.varBinds[std::size_t(i - 1)].oid), oidOf(i).toStdString());
    }
}

TEST_F(SnmpManagerTest, EachRequestCarriesTheIdentifiersItsSlotsHoldThen)
{
    // One slot list used again and again, its identifiers changed between
    // requests, written differently for the same object, or left as an
    // answer put them.
    struct Step {
        const char *name;
        QStringList ids; // set before sending
        std::vector<std::string> wire;
    };
    const std::string sysName = "1.3.6.1.2.1.1.5.0";
    const std::string sysLocation = "1.3.6.1.2.1.1.6.0";
    const std::string status = "1.3.6.1.4.1.5927.2.1.1.0";
    // The steps reuse one slot list through sendGet: the same ids again, one changed, the same
    // object written with a leading dot and 05 for 5, then a shorter list whose dropped slot must
    // not go out.
    const std::vector<Step> steps = {
        {"two objects", {QString::fromStdString(sysName), QString::fromStdString(status)}, {sysName, status}},
        {"the same again", {QString::fromStdString(sysName), QString::fromStdString(status)}, {sysName, status}},
        {"the first changed",
         {QString::fromStdString(sysLocation), QString::fromStdString(status)},
         {sysLocation, status}},
        {"a leading dot and zeros",
         {QStringLiteral(".1.3.6.1.2.1.1.05.0"), QString::fromStdString(status)},
         {sysName, status}},
        {"back to plain",
         {QString::fromStdString(sysLocation), QStringLiteral("1.3.6.1.4.1.5927.2.1.2.0")},
         {sysLocation, "1.3.6.1.4.1.5927.2.1.2.0"}},
        {"one slot fewer", {QString::fromStdString(status)}, {status}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        sendGet(1, step.ids);
        const ber::Message request = agent.request();
        ASSERT_EQ(request.varBinds.size(), step.wire.size());
        for (std::size_t i = 0; i < step.wire.size(); ++i)
            EXPECT_EQ(ber::oidToText(request.varBinds[i].oid), step.wire[i]);
    }

    // An answer's objects taken as the next request's: it names the
    // answer's objects.
    sendGet(2, {QString::fromStdString(sysName)});
    const ber::Message read = agent.request();
    agent.reply(SnmpTestAgent::answerTo(
        read, {{sysLocation, ber::TagOctetString, "dock"}, {status, ber::TagOctetString, "x"}}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= std::size_t(1); })) << seen.size();
    // The answer held two objects where the request had one; assigning its list makes a two-slot
    // get of sysLocation and status.
    req.objects = seen[0].objects;
    act(SnmpRequest::Get);
    const ber::Message again = agent.request();
    ASSERT_EQ(again.varBinds.size(), 2u);
    EXPECT_EQ(ber::oidToText(again.varBinds[0].oid), sysLocation);
    EXPECT_EQ(ber::oidToText(again.varBinds[1].oid), status);
}

TEST_F(SnmpManagerTest, DottedTargetsAreReadAsFourDecimalOctets)
{
    struct Accepted {
        QString text;
        QString address; // where the request must arrive
    };
    const std::vector<Accepted> accepted = {
        {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.2")},
        {QStringLiteral("  127.0.0.3\t"), QStringLiteral("127.0.0.3")},
        {QStringLiteral("127.000.010.004"), QStringLiteral("127.0.10.4")},
        {QStringLiteral("127.255.1.99"), QStringLiteral("127.255.1.99")},
        {QStringLiteral("127.100.200.250"), QStringLiteral("127.100.200.250")},
    };
    // All digits and dots: refused as they stand, never looked up as names.
    const QStringList refused = {
        QStringLiteral("127.0.0"),      QStringLiteral("127.0.0.1."),         QStringLiteral(".127.0.0.1"),
        QStringLiteral("127..0.1"),     QStringLiteral("127.0.0.256"),        QStringLiteral("127.0.0.1000"),
        QStringLiteral("127.0.0.0001"), QStringLiteral("127.0.0.1.2"),        QStringLiteral("1270.0.0.1"),
        QStringLiteral("..."),          QStringLiteral("127.0.0.4294967297"), QStringLiteral("."),
    };
    for (const Accepted &a : accepted) {
        SCOPED_TRACE(a.text.toStdString());
        // A peer bound on the very address expected proves the request arrived where the text
        // says.
        SnmpTestAgent target{QHostAddress(a.address)};
        ASSERT_TRUE(target.isBound());
        manager.setAgentPort(target.port());
        req.target = a.text;
        sendGet(1, {QStringLiteral("1.3.6.1.2.1.1.2.0")});
        EXPECT_EQ(target.request().pdu, ber::TagGetRequest);
    }
    SnmpTestAgent last{QHostAddress(QStringLiteral("127.0.0.5"))};
    ASSERT_TRUE(last.isBound());
    manager.setAgentPort(last.port());
    req.target = QStringLiteral("127.0.0.5");
    // Each is refused for its shape: three or five parts, an empty part, a part above 255, more
    // than three digits even when the value fits (0001), or 4294967297, which is 2^32 + 1 and
    // would read as 1 if wrapped to 32 bits.
    for (const QString &text : refused) {
        SCOPED_TRACE(text.toStdString());
        try {
            // The refused text goes into a copy, so req keeps 127.0.0.5.
            SnmpRequest refusedRequest = req;
            refusedRequest.target = text;
            manager.send(refusedRequest);
            ADD_FAILURE() << "accepted";
        } catch (const SnmpError &e) {
            EXPECT_EQ(e.code(), 303);
            EXPECT_EQ(e.text(), QStringLiteral("The value must be an IP address in dotted format."));
        }
        // The target before still works.
        sendGet(1, {QStringLiteral("1.3.6.1.2.1.1.2.0")});
        EXPECT_EQ(last.request().pdu, ber::TagGetRequest);
    }
}

TEST_F(SnmpManagerTest, EachAnswerCarriesItsOwnIdentifiersCommunityAndSender)
{
    // Answers alike and unlike in turn: what one answer carried must not
    // linger into the next.
    struct Answer {
        int from; // index into the senders
        std::string community;
        std::vector<std::string> oids;
    };
    const std::vector<QString> addresses = {QStringLiteral("127.0.4.1"), QStringLiteral("127.0.4.22"),
                                            QStringLiteral("127.0.4.103")};
    std::vector<std::unique_ptr<SnmpTestAgent>> senders;
    for (const QString &address : addresses)
        senders.push_back(printerAt(address));
    // The six answers vary sender, community and objects in turn, among them an empty community
    // and 2.999.1, whose first two arcs combine to 40 * 2 + 999 = 1079 and take more than one
    // octet, so anything kept from one answer would show in the next.
    const std::vector<Answer> answers = {
        {0, "public", {"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.6.0"}},
        {1, "public", {"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.6.0"}},
        {2, "private", {"1.3.6.1.2.1.1.6.0", "1.3.6.1.2.1.1.5.0"}},
        {0, "private", {"1.3.6.1.2.1.1.6.0"}},
        {1, "", {"1.3.6.1.2.1.1.6.0", "1.3.6.1.4.1.5927.2.1.1.0", "2.999.1"}},
        {2, "public", {"1.3.6.1.2.1.1.5.0", "1.3.6.1.4.1.5927.2.1.1.0", "2.999.1"}},
    };
    std::vector<ber::Message> requests;
    for (const Answer &a : answers)
        requests.push_back(ask(*senders[std::size_t(a.from)]));
    const QHostAddress to(QStringLiteral("127.0.0.1"));
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const Answer &a = answers[i];
        std::vector<std::tuple<std::string, std::uint8_t, std::string>> objects;
        for (const std::string &oid : a.oids)
            objects.emplace_back(oid, ber::TagOctetString, "v");
        ber::Message answer = SnmpTestAgent::answerTo(requests[i], objects);
        // Set after answerTo, so each answer carries the community of its own case.
        answer.community = a.community;
        senders[std::size_t(a.from)]->sendTo(answer, to, manager.localPort());
    }
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= answers.size(); })) << seen.size();
    ASSERT_EQ(seen.size(), answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        const Answer &a = answers[i];
        EXPECT_EQ(seen[i].source, addresses[std::size_t(a.from)]);
        EXPECT_EQ(seen[i].port, senders[std::size_t(a.from)]->port());
        EXPECT_EQ(seen[i].community, QString::fromStdString(a.community));
        QStringList ids;
        for (const std::string &oid : a.oids)
            ids << QString::fromStdString(oid);
        EXPECT_EQ(seen[i].ids, ids);
    }
}

TEST_F(SnmpManagerTest, ABurstOfManyReadsKeepsOrderSendersAndSizes)
{
    // More datagrams than several reads of the socket take, from several
    // senders in turn, among them answers of the largest size taken and
    // datagrams over it.
    const int burst = 3 * DatagramBacklog::ReadBatch + 7;
    // Oversized datagrams sit at indices 1, ReadBatch and 2 * ReadBatch + 3, answers of the
    // largest size taken at 2, ReadBatch + 1 and the last one, so both fall in different reads.
    const std::set<int> oversized = {1, DatagramBacklog::ReadBatch, 2 * DatagramBacklog::ReadBatch + 3};
    const std::set<int> largest = {2, DatagramBacklog::ReadBatch + 1, burst - 1};
    std::vector<std::unique_ptr<SnmpTestAgent>> senders;
    for (int i = 0; i < 5; ++i)
        senders.push_back(printerAt(QStringLiteral("127.0.5.%1").arg(10 * i + 1)));
    std::vector<ber::Message> requests;
    for (int i = 0; i < burst; ++i)
        requests.push_back(ask(*senders[std::size_t(i % 5)]));
    const auto answer = [&](int i, std::size_t size) {
        ber::Message m = named(requests[std::size_t(i)], std::to_string(i));
        if (size > 0) {
            // Pads the name out to exactly `size` octets on the wire.
            m.varBinds.push_back({std::string(), ber::TagOctetString, std::string()});
            ber::oidFromText("1.3.6.1.2.1.1.6.0", m.varBinds.back().oid);
            std::string &pad = m.varBinds.back().value;
            // Pads one octet at a time; the check after it catches an encoding whose length fields
            // grew past size in a single step.
            while (ber::encodedSize(m) < size)
                pad.push_back('p');
            EXPECT_EQ(ber::encodedSize(m), size);
        }
        std::string bytes;
        EXPECT_EQ(ber::encodeMessage(m, bytes), ber::Error::None);
        return bytes;
    };
    const QHostAddress to(QStringLiteral("127.0.0.1"));
    std::vector<int> expected;
    for (int i = 0; i < burst; ++i) {
        SnmpTestAgent &from = *senders[std::size_t(i % 5)];
        if (oversized.count(i)) {
            // A good answer followed by MaxDatagram junk octets is larger than any datagram taken;
            // it must be dropped as malformed and its index left out of expected.
            from.sendTo(answer(i, 0) + std::string(ber::MaxDatagram, 'x'), to, manager.localPort());
            continue;
        }
        from.sendTo(answer(i, largest.count(i) ? ber::MaxDatagram : 0), to, manager.localPort());
        expected.push_back(i);
    }
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= expected.size(); })) << seen.size();
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const int i = expected[k];
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[k].values.value(0), QString::number(i));
        EXPECT_EQ(seen[k].source, QStringLiteral("127.0.5.%1").arg(10 * (i % 5) + 1));
        EXPECT_EQ(seen[k].port, senders[std::size_t(i % 5)]->port());
        // Answers of the largest size carry the padding object as a second value.
        EXPECT_EQ(seen[k].values.size(), largest.count(i) ? 2 : 1);
    }
    // Only the three oversized datagrams count as malformed.
    EXPECT_EQ(manager.droppedMalformed(), oversized.size());
    EXPECT_EQ(manager.droppedUnknown(), 0u);
    EXPECT_EQ(manager.droppedBacklog(), 0u);
}

TEST_F(SnmpManagerTest, AnswersAreReadAndHandledWhileAHandlerRunsANestedEventLoop)
{
    for (const NestedLoopCase &test : NestedLoopCases) {
        SCOPED_TRACE(test.name);
        seen.clear();
        // Deactivating forgets the requests of the case before, so their answers cannot be counted
        // into this one.
        manager.deactivate();
        std::vector<ber::Message> requests;
        // All requests go out before the run starts, so each answer NestedLoopRun sends, by index,
        // matches a pending request.
        for (int i = 0; i < 1 + test.queued + test.whileOpen + test.afterwards; ++i)
            requests.push_back(ask(agent));
        // Answer i carries i as its value, which the checks below compare with its place in seen.
        const auto answer = [&](int i) { agent.reply(named(requests[std::size_t(i)], std::to_string(i))); };
        // handled() is the size of seen, which the fixture's handler grows on each delivery.
        NestedLoopRun run(test, answer, [&] { return seen.size(); });

        // What the answer that opened the box holds once the box closed.
        QString valueAfterBox;
        QObject box;
        // Only the first delivery opens the box; insideBox returns once its nested loop ended, and
        // the outer answer is read only then.
        QObject::connect(&manager, &SnmpManager::answered, &box, [&](const SnmpAnswer &outer) {
            if (run.insideBox())
                valueAfterBox = outer.valueAt(1);
        });

        run.run();
        // run() asserts inside a helper, which returns only from run; a fatal failure there is
        // checked here to stop the test.
        if (HasFatalFailure())
            return;
        for (std::size_t i = 0; i < run.total(); ++i)
            ASSERT_EQ(seen[i].values.value(0), QString::number(i));
        // The answers handled inside the box did not overwrite the one outside it.
        EXPECT_EQ(valueAfterBox, QStringLiteral("0"));
        // Nothing waits in the backlog once every answer was delivered.
        EXPECT_EQ(manager.backlog(), 0);
    }
}
