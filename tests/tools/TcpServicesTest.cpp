/*
 * Tests the simulator fleet's TCP services: a raw print port, an LPD receiver and a telnet
 * console. The raw, LPD and telnet tests start a fleet through FleetFixture and talk to it with
 * plain QTcpSockets and the TcpProbe helpers. One LPD test drives LpdSink::Session directly with
 * hand-cut pieces and checks the acknowledgement returned for each piece.
 */
#include "FleetFixture.h"
#include "TcpProbe.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTcpSocket>

using namespace TcpProbe;

namespace {
// Builds options for `count` printers with TCP services switched on. The test below shows that
// only the first `withServices` printers get them.
FleetSimulator::Options servicesFleet(int count, int withServices)
{
    FleetSimulator::Options options;
    options.count = count;
    options.tcpServices = true;
    options.tcpServiceCount = withServices;
    return options;
}
} // namespace

TEST(TcpServices, RawPortRecordsEveryConnectionsBytes)
{
    FleetFixture fixture;
    // Three printers, services on the first two only, so printer 2 has no raw sink yet.
    auto fleet = fixture.start(servicesFleet(3, 2));
    ASSERT_TRUE(fleet);
    ASSERT_NE(fleet->rawSink(1), nullptr);
    EXPECT_EQ(fleet->rawSink(2), nullptr) << "services start for the first printers only";
    // The second job includes a zero byte and a 0xff byte, so the sink must record binary data
    // unchanged.
    const QList<QByteArray> jobs = {QByteArray("A\r\nB\r\n"), QByteArray("\x00\xff^XA", 5)};
    for (const QByteArray &job : jobs) {
        QTcpSocket socket;
        ASSERT_TRUE(connectTo(socket, QHostAddress(fleet->address(1)), fleet->rawPort()));
        socket.write(job);
        // Each job uses its own connection, and the test waits for the sink's connectionClosed
        // before the next, so the recorded connections follow the order of jobs.
        socket.disconnectFromHost();
        QSignalSpy closed(fleet->rawSink(1), &RawPortSink::connectionClosed);
        ASSERT_TRUE(closed.count() > 0 || closed.wait(3000));
    }
    // One entry per connection, byte for byte. Printer 0 shares the raw port but has its own
    // address, so it recorded nothing.
    EXPECT_EQ(fleet->rawSink(1)->connections(), jobs);
    EXPECT_TRUE(fleet->rawSink(0)->connections().isEmpty());

    // Started on request for another printer, on the same port.
    QString error;
    // Starting services later for printer 2 must reuse the same raw port number.
    ASSERT_TRUE(fleet->startTcpServices(2, &error)) << error.toStdString();
    QTcpSocket socket;
    ASSERT_TRUE(connectTo(socket, QHostAddress(fleet->address(2)), fleet->rawPort()));
    socket.write("X");
    // QTRY_COMPARE keeps polling while the event loop runs, until the sink has the byte.
    QTRY_COMPARE(fleet->rawSink(2)->allBytes(), QByteArray("X"));
}

TEST(TcpServices, LpdTakesTheSamplePrintWithoutWaitingForAcks)
{
    FleetFixture fixture;
    auto fleet = fixture.start(servicesFleet(1, 1));
    ASSERT_TRUE(fleet);
    const QByteArray label("0123456789");
    QTcpSocket socket;
    ASSERT_TRUE(connectTo(socket, QHostAddress(fleet->address(0)), fleet->lpdPort()));
    // What the calibration dialog sends: two writes, no acknowledgement read.
    socket.write(QByteArray("\x02raw\n"));
    // The declared length 10 equals the label's ten characters; the trailing zero byte ends the
    // file. The sink must accept this even though no acknowledgement was read after the first
    // write.
    socket.write(QByteArray("\x03") + "10 dfa001Bogus.txt\n" + label + QByteArray(1, '\0'));
    socket.flush();
    // The spy is in place before the disconnect, so jobFinished cannot fire unseen.
    QSignalSpy finished(fleet->lpdSink(0), &LpdSink::jobFinished);
    socket.disconnectFromHost();
    ASSERT_TRUE(finished.wait(3000));
    const QList<LpdJob> jobs = fleet->lpdSink(0)->jobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].queue, QByteArray("raw"));
    // The job is marked closed once the client has disconnected.
    EXPECT_TRUE(jobs[0].closed);
    ASSERT_EQ(jobs[0].files.size(), 1);
    const LpdFile &file = jobs[0].files[0];
    EXPECT_EQ(file.kind, LpdFile::Data);
    EXPECT_EQ(file.name, QByteArray("dfa001Bogus.txt"));
    EXPECT_EQ(file.declaredLength, 10);
    EXPECT_EQ(file.content, label);
    EXPECT_TRUE(file.complete);
}

TEST(TcpServices, LpdAcknowledgesEachStepOfAFullJob)
{
    // The receive-job flow step by step, fed in odd pieces.
    LpdSink::Session session;
    struct Step {
        QByteArray bytes;
        QByteArray acks;
    };
    const QByteArray data("\x00\x01\x02\n", 4);
    // Expected acknowledgements per piece. The queue line is acked only once its newline arrives.
    // The control file's declared 12 matches "Hhost\nPuser\n" (6 + 6 bytes), which is acked only
    // at its closing zero. The data-file line is acked even though two of its 4 bytes arrived with
    // it.
    const Step steps[] = {
        {QByteArray("\x02lp"), QByteArray()},
        {QByteArray("\n"), QByteArray(1, '\0')},
        {QByteArray("\x02") + "12 cfA001host\n", QByteArray(1, '\0')},
        {QByteArray("Hhost\nPuser\n"), QByteArray()},
        {QByteArray(1, '\0'), QByteArray(1, '\0')},
        {QByteArray("\x03") + "4 dfA001host\n" + data.left(2), QByteArray(1, '\0')},
        {data.mid(2) + QByteArray(1, '\0'), QByteArray(1, '\0')},
    };
    for (const Step &step : steps)
        EXPECT_EQ(session.feed(step.bytes), step.acks) << step.bytes.toHex().constData();
    ASSERT_TRUE(session.hasJob());
    EXPECT_EQ(session.job.queue, QByteArray("lp"));
    ASSERT_EQ(session.job.files.size(), 2);
    EXPECT_EQ(session.job.files[0].kind, LpdFile::Control);
    EXPECT_EQ(session.job.files[0].name, QByteArray("cfA001host"));
    EXPECT_EQ(session.job.files[0].content, QByteArray("Hhost\nPuser\n"));
    EXPECT_EQ(session.job.files[1].kind, LpdFile::Data);
    EXPECT_EQ(session.job.files[1].content, data);
    EXPECT_TRUE(session.job.files[1].complete);
}

TEST(TcpServices, TelnetNegotiatesTerminalTypeAndEchoesOk)
{
    FleetFixture fixture;
    auto fleet = fixture.start(servicesFleet(1, 1));
    ASSERT_TRUE(fleet);
    QTcpSocket socket;
    ASSERT_TRUE(connectTo(socket, QHostAddress(fleet->address(0)), fleet->telnetPort()));
    // The server speaks first; at least 3 bytes are read before the client answers.
    const QByteArray greeting = readAtLeast(socket, 3);
    ASSERT_TRUE(greeting.startsWith(QByteArray("\xff\xfd\x18"))) << "asks for the terminal type";
    socket.write(QByteArray("\xff\xfb\x18")); // WILL TERMINAL-TYPE
    // After the client agrees, the server must send the 6-byte subnegotiation request.
    QByteArray subRequest = readAtLeast(socket, 6);
    EXPECT_TRUE(subRequest.contains(QByteArray("\xff\xfa\x18\x01\xff\xf0")));
    // The terminal-type reply and the first command line go out in a single write, so the server
    // must parse the line that follows the subnegotiation.
    socket.write(QByteArray("\xff\xfa\x18\x00", 4) + "dumb" + QByteArray("\xff\xf0") + "PRINT\r\n");
    const QByteArray reply = readAtLeast(socket, 4);
    EXPECT_TRUE(reply.contains("OK\r\n"));
    socket.write("quit\r\n");
    // Sending "quit" makes the server close the connection.
    EXPECT_TRUE(waitClosed(socket));
    EXPECT_EQ(fleet->telnet(0)->terminalType(), QByteArray("dumb"));
    // Lines are recorded without their CR LF, and "quit" is recorded too.
    EXPECT_EQ(fleet->telnet(0)->lines(), (QList<QByteArray>{"PRINT", "quit"}));
}
