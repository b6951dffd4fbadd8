/*
 * Tests the fleet's locate address. One get sent there reaches every local printer, and each
 * answers from its own address and the fleet port with the original request id. Remote printers
 * stay silent, and a wrong community is refused by each printer that answers.
 */
#include "FleetFixture.h"
#include "PrinterObjects.h"
#include "SnmpProbe.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace PrinterObjects;

TEST(FleetLocate, EveryPrinterAnswersFromItsOwnAddressWithTheRequestId)
{
    FleetFixture fixture;
    FleetSimulator::Options options;
    options.count = 600; // crosses 127.0.1.254 -> 127.0.2.1 and 127.0.3.x
    options.remoteCount = 3; // behind a router: only relay agents report these
    options.locateBurst = 64;
    auto fleet = fixture.start(options);
    ASSERT_TRUE(fleet);
    SnmpProbe probe;
    probe.send(fleet->locateAddress(), fleet->locatePort(), ber::TagGetRequest, "public",
               {SnmpProbe::nullBind(SysObjectId), SnmpProbe::nullBind(SysName), SnmpProbe::nullBind(SysLocation),
                SnmpProbe::nullBind(SysDescr)},
               1);
    // 600 printers less 3 remote ones gives 597 expected answers. The loop below shows the remote
    // printers are the last indices.
    const int expected = options.count - options.remoteCount;
    const QList<SnmpProbe::Received> answers = probe.collect(expected, 10000);
    ASSERT_EQ(answers.size(), expected);
    QSet<QString> senders;
    for (const SnmpProbe::Received &answer : answers) {
        EXPECT_EQ(answer.message.requestId, 1);
        EXPECT_EQ(answer.message.errorStatus, 0);
        // Answers come from the printers' common port, not from the locate port.
        EXPECT_EQ(answer.senderPort, fleet->port());
        const int index = fleet->indexOf(answer.sender.toString());
        ASSERT_GE(index, 0) << answer.sender.toString().toStdString();
        EXPECT_EQ(SnmpProbe::text(answer.message.varBinds.at(3)), fleet->printer(index)->description());
        senders.insert(answer.sender.toString());
    }
    EXPECT_EQ(senders.size(), expected);
    for (int i = expected; i < options.count; ++i)
        EXPECT_FALSE(senders.contains(fleet->address(i)));
    EXPECT_TRUE(senders.contains(QStringLiteral("127.0.2.1")));
    // After the expected answers, 300 ms of silence shows that no printer answered twice.
    EXPECT_FALSE(probe.next(300)) << "one answer per printer";

    // Each answering printer recorded the request as its own.
    const QList<RequestRecord> record = fleet->requests(0);
    ASSERT_EQ(record.size(), 1);
    EXPECT_TRUE(record[0].viaLocate);
    EXPECT_EQ(record[0].requestId, 1);
    // The last printer is remote, so it never saw the locate request.
    EXPECT_TRUE(fleet->requests(options.count - 1).isEmpty());
}

TEST(FleetLocate, WrongCommunityIsRefusedByEveryPrinter)
{
    FleetFixture fixture;
    FleetSimulator::Options options;
    options.count = 5;
    auto fleet = fixture.start(options);
    ASSERT_TRUE(fleet);
    // Printer 2 is silent, so four of five answer. Each rejects "secret" with status 5, SNMP's
    // genErr, and index 0.
    fleet->printer(2)->silent = true;
    SnmpProbe probe;
    probe.send(fleet->locateAddress(), fleet->locatePort(), ber::TagGetRequest, "secret",
               {SnmpProbe::nullBind(SysObjectId)}, 9);
    const QList<SnmpProbe::Received> answers = probe.collect(4);
    ASSERT_EQ(answers.size(), 4);
    for (const SnmpProbe::Received &answer : answers) {
        EXPECT_EQ(answer.message.errorStatus, 5);
        EXPECT_EQ(answer.message.errorIndex, 0);
        EXPECT_NE(answer.sender.toString(), fleet->address(2));
    }
}
