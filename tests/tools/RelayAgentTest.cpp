/*
 * Drives RelayAgentServer over real TCP on loopback, either through the fleet's addRelayAgent or
 * as a server running by itself. A client writes one fixed request frame, and the tests check the
 * bytes that come back. They also check the request the server recorded and how the server behaves
 * when it splits its frames, refuses connections or stays silent. The TcpProbe helpers connect,
 * read until a byte count is reached, or confirm that no data arrives for a given time.
 */
#include "FleetFixture.h"
#include "RelayAgentServer.h"
#include "TcpProbe.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTcpSocket>

using namespace TcpProbe;

namespace {
// The request frame carrying the community "public"; the server records that community in
// requests() and the raw bytes in received().
const QByteArray Request = QByteArray("\xF2") + "public" + QByteArray("\xF3");

// A default config with only the reports replaced.
RelayAgentConfig agent(const QList<RelayReport> &reports)
{
    RelayAgentConfig config;
    config.reports = reports;
    return config;
}
} // namespace

TEST(RelayAgent, AnswersTheRequestWithPrinterAndErrorFrames)
{
    FleetFixture fixture;
    FleetSimulator::Options options;
    auto fleet = fixture.start(options);
    ASSERT_TRUE(fleet);
    QString error;
    RelayAgentServer *relay = fleet->addRelayAgent(agent({{RelayReport::Printer, QStringLiteral("127.0.5.1")},
                                                          {RelayReport::Error, QStringLiteral("Segment 4 down")}}),
                                                   &error);
    ASSERT_NE(relay, nullptr) << error.toStdString();
    QSignalSpy requests(relay, &RelayAgentServer::requestReceived);
    QTcpSocket socket;
    ASSERT_TRUE(connectTo(socket, relay->address(), relay->port()));
    socket.write(Request);
    // One frame per report, in the order the reports were configured.
    const QByteArray expected = QByteArray("\xF1") + "127.0.5.1" + "\xF3" + "\xF0" + "Segment 4 down" + "\xF3";
    EXPECT_EQ(readAtLeast(socket, expected.size()), expected);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(relay->requests(), QList<QByteArray>{"public"});
    EXPECT_EQ(relay->connectionCount(), 1);
    EXPECT_EQ(relay->received().value(0), Request);
}

// The server answers only when the final byte of the request has arrived: four bytes alone bring
// nothing in 300 ms, and the remaining bytes bring the 11-byte reply of 1 + 9 + 1 bytes.
TEST(RelayAgent, WaitsForAWholeRequestFrame)
{
    RelayAgentServer relay(agent({{RelayReport::Printer, QStringLiteral("127.0.5.2")}}));
    ASSERT_TRUE(relay.start());
    QTcpSocket socket;
    ASSERT_TRUE(connectTo(socket, relay.address(), relay.port()));
    socket.write(Request.left(4));
    socket.flush();
    EXPECT_TRUE(quietFor(socket, 300)) << "no answer before the end byte";
    socket.write(Request.mid(4));
    EXPECT_EQ(readAtLeast(socket, 11), QByteArray("\xF1") + "127.0.5.2" + "\xF3");
    EXPECT_EQ(relay.requests(), QList<QByteArray>{"public"});
}

// With splitFrames, each frame goes out in two halves 60 ms apart, so the two report frames need
// at least four separate reads.
TEST(RelayAgent, SplitsEveryFrameAcrossSegments)
{
    RelayAgentConfig config = agent(
        {{RelayReport::Printer, QStringLiteral("127.0.5.3")}, {RelayReport::Error, QStringLiteral("No route")}});
    config.splitFrames = true;
    config.splitDelayMs = 60;
    RelayAgentServer relay(config);
    ASSERT_TRUE(relay.start());
    QTcpSocket socket;
    ASSERT_TRUE(connectTo(socket, relay.address(), relay.port()));
    socket.write(Request);
    const QByteArray expected = RelayAgentServer::encodeReports(config.reports);
    int reads = 0;
    EXPECT_EQ(readAtLeast(socket, expected.size(), &reads), expected);
    EXPECT_GE(reads, 4) << "each half arrives by itself";
}

// A Refuse server still starts and holds a non-zero port, yet connecting to it fails with
// ConnectionRefused. A Silent server records the request but never answers, and it keeps the
// connection open.
TEST(RelayAgent, RefusingAndSilentAgents)
{
    RelayAgentConfig refusing = agent({{RelayReport::Printer, QStringLiteral("127.0.5.4")}});
    refusing.behaviour = RelayAgentConfig::Refuse;
    RelayAgentServer closed(refusing);
    ASSERT_TRUE(closed.start());
    ASSERT_NE(closed.port(), 0);
    QTcpSocket refused;
    QSignalSpy failed(&refused, &QTcpSocket::errorOccurred);
    refused.connectToHost(closed.address(), closed.port());
    ASSERT_TRUE(failed.wait(3000));
    EXPECT_EQ(refused.error(), QAbstractSocket::ConnectionRefusedError);

    RelayAgentConfig quiet = agent({{RelayReport::Printer, QStringLiteral("127.0.5.5")}});
    quiet.behaviour = RelayAgentConfig::Silent;
    RelayAgentServer silent(quiet);
    ASSERT_TRUE(silent.start());
    QTcpSocket socket;
    ASSERT_TRUE(connectTo(socket, silent.address(), silent.port()));
    socket.write(Request);
    QTRY_COMPARE(silent.requests().size(), 1);
    EXPECT_TRUE(quietFor(socket, 300));
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
}

TEST(RelayAgent, FleetRefusesAgentsOffLoopback)
{
    FleetFixture fixture;
    auto fleet = fixture.start({});
    ASSERT_TRUE(fleet);
    RelayAgentConfig config;
    config.address = QHostAddress(QStringLiteral("0.0.0.0"));
    QString error;
    EXPECT_EQ(fleet->addRelayAgent(config, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}
