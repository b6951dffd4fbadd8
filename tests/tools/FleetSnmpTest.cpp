/*
 * Exercises each simulated printer's SNMP agent over UDP with SnmpProbe. It covers identity gets,
 * community checks, sets and their all-or-nothing errors, a full GetNext walk, binary status,
 * community objects, request recording, the silent, slow and refusing modes, a shared socket and
 * malformed datagrams. Each test starts its own small fleet on the fixture catalogue. It sends BER
 * messages to one printer's address and the fleet port, then checks the decoded reply and the
 * fleet's state.
 */
#include "FleetFixture.h"
#include "PrinterObjects.h"
#include "SnmpProbe.h"

#include "snmp/BerValue.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace PrinterObjects;

namespace {
// Only the printer count is set; every other option keeps FleetSimulator's default.
FleetSimulator::Options smallFleet(int count = 3)
{
    FleetSimulator::Options options;
    options.count = count;
    return options;
}
} // namespace

TEST(FleetSnmp, AnswersIdentityOfEveryPrinter)
{
    FleetFixture fixture;
    auto fleet = fixture.start(smallFleet(4));
    ASSERT_TRUE(fleet);
    SnmpProbe probe;
    QSet<QString> serials;
    for (int i = 0; i < fleet->count(); ++i) {
        const auto got = probe.ask(fleet->address(i), fleet->port(), ber::TagGetRequest, "public",
                                   {SnmpProbe::nullBind(SysObjectId), SnmpProbe::nullBind(SysName),
                                    SnmpProbe::nullBind(SysLocation), SnmpProbe::nullBind(SysDescr)});
        ASSERT_TRUE(got) << i;
        const ber::Message &m = got->message;
        EXPECT_EQ(m.pdu, ber::TagGetResponse);
        // No id was passed to ask, and the reply must echo the 4711 the request carried.
        EXPECT_EQ(m.requestId, 4711);
        EXPECT_EQ(m.errorStatus, 0);
        // Each reply must come from the printer's own address, not merely from some local one.
        EXPECT_EQ(got->sender.toString(), fleet->address(i));
        ASSERT_EQ(m.varBinds.size(), 4u);
        EXPECT_EQ(m.varBinds[0].type, ber::TagObjectId);
        EXPECT_EQ(SnmpProbe::text(m.varBinds[0]), QLatin1String(PrinterSysObjectId));
        const SimulatedPrinter::Identity &id = fleet->printer(i)->identity();
        EXPECT_EQ(SnmpProbe::text(m.varBinds[1]), id.name);
        EXPECT_EQ(SnmpProbe::text(m.varBinds[2]), id.location);
        // Four comma-separated fields: type, a field, firmware, serial.
        const QStringList fields = SnmpProbe::text(m.varBinds[3]).split(QLatin1Char(','));
        ASSERT_EQ(fields.size(), 4);
        EXPECT_EQ(fields[0], id.type);
        EXPECT_EQ(fields[2].trimmed(), id.firmware);
        const QString serial = fields[3].trimmed();
        EXPECT_EQ(serial, id.serial);
        // The serial field is at most ten characters long.
        EXPECT_LE(serial.size(), 10);
        serials.insert(serial);
    }
    // Every printer has a serial of its own.
    EXPECT_EQ(serials.size(), fleet->count());
    EXPECT_EQ(fleet->printer(0)->description(), QStringLiteral("TX200, DT, 1.07, S0000001"));
}

TEST(FleetSnmp, WrongCommunityGetsGenErrWithIndexZero)
{
    FleetFixture fixture;
    auto fleet = fixture.start(smallFleet(1));
    ASSERT_TRUE(fleet);
    SnmpProbe probe;
    struct Case {
        std::uint8_t pdu;
        QByteArray community;
        ber::VarBind bind;
    };
    // Community names are case-sensitive, so "Public" fails. An unknown one fails for GetNext too,
    // and neither the read community nor an empty one may set. Each gets genErr and index 0, with
    // the request's community and binding echoed unchanged.
    const Case cases[] = {
        {ber::TagGetRequest, "Public", SnmpProbe::nullBind(SysName)},
        {ber::TagGetNextRequest, "nobody", SnmpProbe::nullBind("1.3.6")},
        {ber::TagSetRequest, "public", SnmpProbe::textBind(SysName, "x")}, // read community cannot write
        {ber::TagSetRequest, "", SnmpProbe::intBind(FleetFixture::DarknessOid, 5)},
    };
    for (const Case &c : cases) {
        const auto got = probe.ask(fleet->address(0), fleet->port(), c.pdu, c.community, {c.bind});
        ASSERT_TRUE(got);
        EXPECT_EQ(got->message.errorStatus, ber::GenErr) << int(c.pdu) << c.community.constData();
        EXPECT_EQ(got->message.errorIndex, 0);
        EXPECT_EQ(got->message.community, c.community.toStdString());
        ASSERT_EQ(got->message.varBinds.size(), 1u);
        EXPECT_EQ(got->message.varBinds[0], c.bind);
    }
    // None of the refused sets reached the store: the name and darkness keep their defaults
    // (darkness 0).
    EXPECT_EQ(fleet->valueText(0, QLatin1String(SysName)), fleet->printer(0)->identity().name);
    EXPECT_EQ(fleet->valueText(0, QLatin1String(FleetFixture::DarknessOid)), QStringLiteral("0"));
}

TEST(FleetSnmp, SetWithWriteCommunityThenGet)
{
    FleetFixture fixture;
    auto fleet = fixture.start(smallFleet(2));
    ASSERT_TRUE(fleet);
    SnmpProbe probe;
    // Three bindings in one set with the write community, among them a negative integer.
    const auto set = probe.ask(fleet->address(1), fleet->port(), ber::TagSetRequest, "private",
                               {SnmpProbe::intBind(FleetFixture::DarknessOid, -200),
                                SnmpProbe::textBind(SysName, "Dock 4"), SnmpProbe::textBind(SysLocation, "Hall B")});
    ASSERT_TRUE(set);
    EXPECT_EQ(set->message.errorStatus, 0);
    EXPECT_EQ(set->message.varBinds.size(), 3u);

    // The write community reads as well.
    for (const char *community : {"public", "private"}) {
        const auto get = probe.ask(fleet->address(1), fleet->port(), ber::TagGetRequest, community,
                                   {SnmpProbe::nullBind(FleetFixture::DarknessOid), SnmpProbe::nullBind(SysName),
                                    SnmpProbe::nullBind(SysLocation)});
        ASSERT_TRUE(get);
        ASSERT_EQ(get->message.errorStatus, 0);
        EXPECT_EQ(SnmpProbe::text(get->message.varBinds[0]), QStringLiteral("-200"));
        EXPECT_EQ(SnmpProbe::text(get->message.varBinds[1]), QStringLiteral("Dock 4"));
        EXPECT_EQ(SnmpProbe::text(get->message.varBinds[2]), QStringLiteral("Hall B"));
    }
    // The other printer keeps its defaults.
    EXPECT_EQ(fleet->valueText(0, QLatin1String(FleetFixture::DarknessOid)), QStringLiteral("0"));
    // The set leaves printer 1 with changes not yet saved.
    EXPECT_TRUE(fleet->printer(1)->unsavedChanges());
}

TEST(FleetSnmp, SetErrorsNameTheBindingAndStoreNothing)
{
    FleetFixture fixture;
    auto fleet = fixture.start(smallFleet(1));
    ASSERT_TRUE(fleet);
    SnmpProbe probe;
    // good is valid on its own. Pairing it with a bad second binding shows that a failed set
    // stores none of its bindings.
    const ber::VarBind good = SnmpProbe::intBind(FleetFixture::DarknessOid, 9);
    struct Case {
        ber::VarBind second;
        int status;
    };
    // A wrong value type or a malformed address gives badValue. An unknown object and the
    // read-only description and status give noSuchName.
    const Case cases[] = {
        {SnmpProbe::textBind(FleetFixture::ReportLevelOid, "2"), ber::BadValue}, // INTEGER object, text value
        {SnmpProbe::intBind("1.3.6.1.4.1.5927.9.9.0", 1), ber::NoSuchName}, // unknown object
        {SnmpProbe::textBind(SysDescr, "x, y, z, w"), ber::NoSuchName}, // read-only
        {SnmpProbe::textBind(Status, QByteArray::fromHex("000004")), ber::NoSuchName},
        {SnmpProbe::textBind(FleetFixture::TrapAddressOid, "not an address"), ber::BadValue},
    };
    for (const Case &c : cases) {
        const auto got = probe.ask(fleet->address(0), fleet->port(), ber::TagSetRequest, "private", {good, c.second});
        ASSERT_TRUE(got);
        EXPECT_EQ(got->message.errorStatus, c.status) << SnmpProbe::oidText(c.second.oid).toStdString();
        // errorIndex counts from 1, so 2 names the bad second binding; the reply returns both
        // bindings.
        EXPECT_EQ(got->message.errorIndex, 2);
        EXPECT_EQ(got->message.varBinds.size(), 2u);
        // Darkness is still 0 after every case, so the good first binding was never applied.
        EXPECT_EQ(fleet->valueText(0, QLatin1String(FleetFixture::DarknessOid)), QStringLiteral("0"));
    }
    // A get with one unknown OID fails as a whole, with the error naming binding 2.
    const auto get = probe.ask(fleet->address(0), fleet->port(), ber::TagGetRequest, "public",
                               {SnmpProbe::nullBind(SysName), SnmpProbe::nullBind("1.3.6.1.4.1.5927.2.3.1.99.0")});
    ASSERT_TRUE(get);
    EXPECT_EQ(get->message.errorStatus, ber::NoSuchName);
    EXPECT_EQ(get->message.errorIndex, 2);
}

TEST(FleetSnmp, GetNextWalksEveryObjectInOrderAndEndsWithNoSuchName)
{
    FleetFixture fixture;
    auto fleet = fixture.start(smallFleet(1));
    ASSERT_TRUE(fleet);
    SnmpProbe probe;
    // The walk starts below every object; each reply's OID becomes the next request, with the step
    // number as request id.
    std::string current = SnmpProbe::oid("1.3");
    QStringList walked;
    // 500 steps bound the loop in case the walk never ends.
    for (int step = 0; step < 500; ++step) {
        ber::VarBind bind;
        bind.oid = current;
        const auto got = probe.ask(fleet->address(0), fleet->port(), ber::TagGetNextRequest, "public", {bind}, step);
        ASSERT_TRUE(got);
        if (got->message.errorStatus == ber::NoSuchName) {
            // Past the last object the agent answers noSuchName on binding 1.
            EXPECT_EQ(got->message.errorIndex, 1);
            break;
        }
        ASSERT_EQ(got->message.errorStatus, 0);
        const std::string next = got->message.varBinds.at(0).oid;
        // compareOids must come out negative, so a repeated or backward OID fails the walk at
        // once.
        ASSERT_LT(ber::compareOids(current, next), 0) << "walk must move forward";
        current = next;
        walked << SnmpProbe::oidText(next);
    }
    // One step per schema object: each catalogue and built-in object appears exactly once.
    EXPECT_EQ(walked.size(), fleet->schema().size());
    EXPECT_EQ(walked.first(), QLatin1String(SysDescr));
    // Numeric, not text, order: .3.0 (fixture) before .7.0 before .10.0 before .31.0.
    const auto pos = [&](const char *oid) { return walked.indexOf(QLatin1String(oid)); };
    EXPECT_LT(pos("1.3.6.1.4.1.5927.2.3.1.3.0"), pos("1.3.6.1.4.1.5927.2.3.1.7.0"));
    EXPECT_LT(pos("1.3.6.1.4.1.5927.2.3.1.7.0"), pos("1.3.6.1.4.1.5927.2.3.1.10.0"));
    EXPECT_LT(pos("1.3.6.1.4.1.5927.2.3.1.10.0"), pos(Save));
    // Every catalogue object is there.
    for (const char *oid : {FleetFixture::DarknessOid, FleetFixture::TrapAddressOid, FleetFixture::GatewayOid})
        EXPECT_GE(pos(oid), 0) << oid;
}

TEST(FleetSnmp, StatusOctetsAreBinaryAndSettable)
{
    FleetFixture fixture;
    auto fleet = fixture.start(smallFleet(2));
    ASSERT_TRUE(fleet);
    // Printer 1 gets a status of its own; printer 0 keeps the default 000001.
    fleet->printer(1)->setStatus(QByteArray::fromHex("001004"));
    SnmpProbe probe;
    const QByteArray expected[] = {QByteArray::fromHex("000001"), QByteArray::fromHex("001004")};
    for (int i = 0; i < 2; ++i) {
        const auto got = probe.ask(fleet->address(i), fleet->port(), ber::TagGetRequest, "public",
                                   {SnmpProbe::nullBind(Status), SnmpProbe::nullBind(SysDescr)});
        ASSERT_TRUE(got);
        ASSERT_EQ(got->message.varBinds.size(), 2u);
        // Status is raw octets and is compared byte for byte, not as text.
        EXPECT_EQ(got->message.varBinds[0].type, ber::TagOctetString);
        EXPECT_EQ(QByteArray::fromStdString(got->message.varBinds[0].value), expected[i]);
    }
}

TEST(FleetSnmp, CommunityObjectsChangeThePrinterAndAreNeverDisclosed)
{
    FleetFixture fixture;
    auto fleet = fixture.start(smallFleet(1));
    ASSERT_TRUE(fleet);
    SnmpProbe probe;
    const QString ip = fleet->address(0);
    // Both communities are changed in one set, made with the old write community.
    const auto set = probe.ask(ip, fleet->port(), ber::TagSetRequest, "private",
                               {SnmpProbe::textBind(FleetFixture::ReadCommunityOid, "r3ad"),
                                SnmpProbe::textBind(FleetFixture::WriteCommunityOid, "wr1te")});
    ASSERT_TRUE(set);
    ASSERT_EQ(set->message.errorStatus, 0);
    const auto old = probe.ask(ip, fleet->port(), ber::TagGetRequest, "public", {SnmpProbe::nullBind(SysName)});
    ASSERT_TRUE(old);
    // The old read community is now rejected with genErr.
    EXPECT_EQ(old->message.errorStatus, ber::GenErr);
    const auto read = probe.ask(
        ip, fleet->port(), ber::TagGetRequest, "r3ad",
        {SnmpProbe::nullBind(FleetFixture::ReadCommunityOid), SnmpProbe::nullBind(FleetFixture::WriteCommunityOid)});
    ASSERT_TRUE(read);
    ASSERT_EQ(read->message.errorStatus, 0);
    // Reading the community objects succeeds but yields empty values, so the new names never
    // appear in replies.
    EXPECT_TRUE(read->message.varBinds[0].value.empty());
    EXPECT_TRUE(read->message.varBinds[1].value.empty());
    // The new write community is accepted for a set.
    const auto write = probe.ask(ip, fleet->port(), ber::TagSetRequest, "wr1te",
                                 {SnmpProbe::intBind(FleetFixture::DarknessOid, 3)});
    ASSERT_TRUE(write);
    EXPECT_EQ(write->message.errorStatus, 0);
}

TEST(FleetSnmp, RecordsEveryRequestWithTimeCommunityAndBindings)
{
    FleetFixture fixture;
    auto fleet = fixture.start(smallFleet(1));
    ASSERT_TRUE(fleet);
    fleet->printer(0)->silent = true; // received and recorded all the same
    SnmpProbe probe;
    // requestReceived fires for each request the printer records, whether or not it answers.
    QSignalSpy received(fleet.get(), &FleetSimulator::requestReceived);
    // Every recorded timestamp must be at or after this moment.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    probe.send(fleet->address(0), fleet->port(), ber::TagSetRequest, "private",
               {SnmpProbe::intBind(FleetFixture::DarknessOid, 12), SnmpProbe::textBind(SysName, "a b"),
                SnmpProbe::intBind(Save, 1), SnmpProbe::intBind(Restart, 1)},
               77);
    probe.send(fleet->address(0), fleet->port(), ber::TagGetRequest, "public", {SnmpProbe::nullBind(Status)}, 78);
    QTRY_COMPARE(received.count(), 2);
    const QList<RequestRecord> record = fleet->requests(0);
    ASSERT_EQ(record.size(), 2);
    const RequestRecord &set = record[0];
    EXPECT_EQ(set.pdu, ber::TagSetRequest);
    EXPECT_EQ(set.community, QStringLiteral("private"));
    EXPECT_EQ(set.requestId, 77);
    EXPECT_GE(set.receivedAtMs, before);
    // Records keep arrival order, so the set (id 77) comes before the get (id 78).
    EXPECT_LE(set.receivedAtMs, record[1].receivedAtMs);
    // peerPort is the probe's own sending port.
    EXPECT_EQ(set.peerPort, probe.port());
    EXPECT_FALSE(set.viaLocate);
    ASSERT_EQ(set.varBinds.size(), 4);
    struct Expected {
        const char *oid;
        int type;
        const char *value;
    };
    // Each value is recorded as text next to its BER type number: 2 for integers and 4 for octet
    // strings.
    const Expected expected[] = {
        {FleetFixture::DarknessOid, 2, "12"}, {SysName, 4, "a b"}, {Save, 2, "1"}, {Restart, 2, "1"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(set.varBinds[i].oid, QLatin1String(expected[i].oid));
        EXPECT_EQ(set.varBinds[i].type, expected[i].type);
        EXPECT_EQ(set.varBinds[i].value, QLatin1String(expected[i].value));
    }
    EXPECT_EQ(record[1].pdu, ber::TagGetRequest);
    EXPECT_EQ(record[1].requestId, 78);
    fleet->clearRecords();
    // clearRecords leaves a printer's request list empty.
    EXPECT_TRUE(fleet->requests(0).isEmpty());
}

TEST(FleetSnmp, SilentSlowAndRefusingPrinters)
{
    FleetFixture fixture;
    auto fleet = fixture.start(smallFleet(3));
    ASSERT_TRUE(fleet);
    fleet->printer(0)->silent = true;
    fleet->printer(1)->slowMs = 300;
    fleet->printer(2)->refuse = true;
    SnmpProbe probe;
    QSignalSpy received(fleet.get(), &FleetSimulator::requestReceived);

    probe.send(fleet->address(0), fleet->port(), ber::TagGetRequest, "public", {SnmpProbe::nullBind(SysName)});
    // Wait until the silent printer has received the request, then expect 400 ms with no answer
    // from it.
    QTRY_COMPARE(received.count(), 1);
    EXPECT_FALSE(probe.next(400)) << "a silent printer answers nothing";

    QElapsedTimer timer;
    timer.start();
    const auto slow = probe.ask(fleet->address(1), fleet->port(), ber::TagGetRequest, "public",
                                {SnmpProbe::nullBind(SysName)});
    ASSERT_TRUE(slow);
    // The slow printer answers no sooner than its slowMs; 290 leaves 10 ms of slack for timer
    // granularity.
    EXPECT_GE(timer.elapsed(), 290);
    EXPECT_EQ(slow->message.errorStatus, 0);

    const auto refused = probe.ask(fleet->address(2), fleet->port(), ber::TagGetRequest, "public",
                                   {SnmpProbe::nullBind(SysName)});
    ASSERT_TRUE(refused);
    // A refusing printer answers with genErr and index 0, unlike a silent one, which answers
    // nothing.
    EXPECT_EQ(refused->message.errorStatus, ber::GenErr);
    EXPECT_EQ(refused->message.errorIndex, 0);

    // Clearing the flag makes the printer answer again.
    fleet->printer(0)->silent = false;
    EXPECT_TRUE(
        probe.ask(fleet->address(0), fleet->port(), ber::TagGetRequest, "public", {SnmpProbe::nullBind(SysName)}));
}

TEST(FleetSnmp, SharedSocketServesEveryAddress)
{
    FleetFixture fixture;
    FleetSimulator::Options options = smallFleet(5);
    // A single socket serves all addresses, yet each reply must still come from the address that
    // was asked.
    options.sharedSocket = true;
    auto fleet = fixture.start(options);
    ASSERT_TRUE(fleet);
    EXPECT_TRUE(fleet->usesSharedSocket());
    SnmpProbe probe;
    for (int i = 0; i < fleet->count(); ++i) {
        const auto got = probe.ask(fleet->address(i), fleet->port(), ber::TagGetRequest, "public",
                                   {SnmpProbe::nullBind(SysDescr)});
        ASSERT_TRUE(got) << i;
        EXPECT_EQ(got->sender.toString(), fleet->address(i));
        EXPECT_EQ(SnmpProbe::text(got->message.varBinds[0]), fleet->printer(i)->description());
    }
}

TEST(FleetSnmp, MalformedDatagramsAreCountedAndDropped)
{
    FleetFixture fixture;
    auto fleet = fixture.start(smallFleet(1));
    ASSERT_TRUE(fleet);
    SnmpProbe probe;
    // The bytes go straight to the socket, past the probe's encoder, so the fleet receives a
    // datagram that does not decode.
    probe.socket().writeDatagram(QByteArray::fromHex("3082ffff020100"), QHostAddress(fleet->address(0)), fleet->port());
    // The fleet counts it as malformed and records no request. The printer still answers the next
    // valid get.
    QTRY_COMPARE(fleet->malformed(), quint64(1));
    EXPECT_TRUE(fleet->requests(0).isEmpty());
    EXPECT_TRUE(
        probe.ask(fleet->address(0), fleet->port(), ber::TagGetRequest, "public", {SnmpProbe::nullBind(SysName)}));
}
