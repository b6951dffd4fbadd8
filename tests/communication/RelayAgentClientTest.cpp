/*
 * Drives RelayAgents against real loopback TCP peers. Rows inserted into tblRelayAgents decide
 * which hosts ConnectRelayAgents opens, and FakeAgent accepts those connections and records every
 * byte. The tests then check three things: the request each connection sends, how lines the peer
 * writes back become identity signals or log lines, and how failed or unstartable connections are
 * logged and flagged on the window. The RelayAgentClient fixture owns the RelayAgents object and
 * merges its printerReported signal with new log lines in m_events, so tests can assert their
 * order. Connections complete asynchronously, so every peer-side check goes through waitUntil.
 */
#include "ClosedPort.h"
#include "DateTime.h"
#include "RelayAgents.h"
#include "SilentListener.h"
#include "StackFixture.h"
#include "TcpLineClient.h"
#include "WaitUntil.h"
#include "frmLog.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Line terminator of the agent protocol; every framed line the tests build or expect ends with
// this byte.
constexpr char End = char(0xF3);
// What a client sends on connecting when the read community is "public": the 0xF2 lead byte, the
// six-byte text, then End, 8 bytes in all, which the size checks in connectAndAwaitRequests and
// the duplicate-agent test rely on.
const QByteArray PublicRequest = QByteArray("\xF2"
                                            "public")
                                 + End;

// A relay agent on 127.0.0.1: records what each connection sends it and
// answers with whatever bytes a test writes.
class FakeAgent
{
public:
    // One accepted connection. The socket is held by QPointer so it reads null once the server
    // deletes it, and closed is set from the disconnected signal rather than by querying the
    // socket.
    struct Peer {
        QPointer<QTcpSocket> socket;
        QByteArray received;
        bool closed = false;
    };

    explicit FakeAgent(const QHostAddress &address = QHostAddress::LocalHost)
    {
        EXPECT_TRUE(m_server.listen(address, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this]() {
            // Drains every pending connection in one slot call, since several connects can be
            // queued before newConnection is delivered.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto peer = std::make_unique<Peer>();
                // The lambdas capture the raw pointer; moving the unique_ptr into m_peers moves
                // only the pointer, so the Peer keeps its address.
                Peer *raw = peer.get();
                raw->socket = socket;
                // Appends on each readyRead, so a request that arrives over several reads still
                // ends up whole in received.
                QObject::connect(socket, &QTcpSocket::readyRead, [raw]() { raw->received += raw->socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, [raw]() { raw->closed = true; });
                m_peers.push_back(std::move(peer));
            }
        });
    }

    int port() const { return m_server.serverPort(); }
    int peerCount() const { return int(m_peers.size()); }
    // Indices follow accept order; at() throws for a connection not yet accepted, which is why
    // tests wait on peerCount first.
    Peer &peer(int i) { return *m_peers.at(i); }

    void send(int i, const QByteArray &bytes)
    {
        // Flushing pushes the bytes out now, so they are on their way while the test waits on the
        // client.
        peer(i).socket->write(bytes);
        peer(i).socket->flush();
    }

private:
    // The peers outlive the server: its sockets still signal into them while
    // it deletes them.
    std::vector<std::unique_ptr<Peer>> m_peers;
    QTcpServer m_server;
};

// Each test gets a fresh RelayAgents built from the opened data module and the window, using the
// m_stack, m_db, m_window, m_network and m_prompter members it inherits.
class RelayAgentClient : public StackFixture
{
protected:
    void SetUp() override
    {
        m_dmod = &m_stack.openDataModule();
        m_log = &m_stack.openLog();
        m_agents = std::make_unique<RelayAgents>(*m_dmod, m_window, m_network.relayConnectTimeout());
        // Flushing pending log lines first places any line written before this identity ahead of
        // it in m_events.
        QObject::connect(m_agents.get(), &RelayAgents::printerReported, [this](const QString &address) {
            takeLogLines();
            m_events << QStringLiteral("identity ") + address;
        });
    }

    // Moves the log lines added since the last call into m_events, oldest
    // first, so that m_events shows log lines and identity requests in the
    // order they happened.
    void takeLogLines()
    {
        const QStringList lines = m_log->lines();
        // The log lists newest first, so the unseen lines are indices 0 to size - seen - 1, and
        // walking down from the highest yields oldest first. Example: 5 lines with 3 seen gives i
        // = 1, then i = 0.
        for (int i = int(lines.size()) - m_logLinesSeen - 1; i >= 0; --i)
            m_events << QStringLiteral("log ") + lines.at(i);
        // Stores a count, not content, so the next call takes only lines added after this one.
        m_logLinesSeen = int(lines.size());
    }

    void TearDown() override
    {
        // Reset before StackFixture::TearDown, so the agents never outlive the data module and
        // window they were built with.
        m_agents.reset();
        StackFixture::TearDown();
    }

    void addAgent(int b1, int b2, int b3, int b4, int port, const QString &description = QString())
    {
        // Each row is one agent, given as four octets plus a port; duplicate rows are accepted, as
        // the duplicate-agent test relies on.
        m_db.execute(QStringLiteral("INSERT INTO tblRelayAgents (Byte1, Byte2, Byte3, Byte4, Port, Description) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {b1, b2, b3, b4, port, description});
        // Re-running the query makes ConnectRelayAgents see the new row.
        m_dmod->RelayAgentQuery->requery();
    }
    void addLocalAgent(int port) { addAgent(127, 0, 0, 1, port); }

    QStringList logLines() const { return m_log->lines(); }

    // Connects every agent and waits until `count` connections were accepted
    // and each has received its request.
    void connectAndAwaitRequests(FakeAgent &agent, int count)
    {
        // A failed ASSERT here returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        m_agents->ConnectRelayAgents();
        ASSERT_TRUE(waitUntil([&] { return agent.peerCount() == count; }));
        // Waiting for the full request size keeps a partially delivered request from counting as
        // received.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(waitUntil([&] { return agent.peer(i).received.size() == PublicRequest.size(); }));
    }

    TLogForm *m_log = nullptr;
    std::unique_ptr<RelayAgents> m_agents;
    // Identity signals and log lines in the order they happened; tests clear it between cases.
    QStringList m_events;
    // How many log lines takeLogLines has already moved into m_events.
    int m_logLinesSeen = 0;
};

// Unset, non-numeric and negative values of Network/RelayConnectTimeout fall back to 8000, while 0
// is kept as given.
TEST(RelayAgentSettings, ConnectTimeoutComesFromTheSettings)
{
    struct Case {
        const char *stored; // nullptr: not set
        int expected;
    };
    const QList<Case> cases = {{nullptr, 8000}, {"300", 300}, {"0", 0}, {"soon", 8000}, {"-5", 8000}};
    ScriptedPrompter prompter;
    TempDatabase db;
    const std::unique_ptr<TDMod> dmod = db.createDMod();
    FakeMainWindow window;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "unset");
        // A fresh TempSettings per case keeps one case's stored value from reaching the next.
        TempSettings settings;
        if (c.stored)
            settings.setValue(QStringLiteral("Network"), QStringLiteral("RelayConnectTimeout"),
                              QString::fromLatin1(c.stored));
        // NetworkSettings is built after the value is stored, so it reads this case's setting.
        EXPECT_EQ(RelayAgents(*dmod, window, NetworkSettings().relayConnectTimeout()).connectTimeout(), c.expected);
    }
}

// With an empty agent table, nothing is created, logged or shown to the user.
TEST_F(RelayAgentClient, NoRowsMeansNoConnection)
{
    ASSERT_TRUE(m_dmod->RelayAgentQuery->isOpen());
    ASSERT_EQ(m_dmod->RelayAgentQuery->recordCount(), 0);
    m_agents->ConnectRelayAgents();
    EXPECT_TRUE(m_agents->RelayPorts().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// A peer that never writes back keeps its connection open with only the request received.
// Disconnecting empties RelayPorts and closes it, with nothing logged or flagged.
TEST_F(RelayAgentClient, SilentAgentIsAskedOnceAndClosedAtDisconnect)
{
    FakeAgent agent;
    addLocalAgent(agent.port());
    ASSERT_NO_FATAL_FAILURE(connectAndAwaitRequests(agent, 1));

    ASSERT_EQ(m_agents->RelayPorts().size(), 1);
    EXPECT_TRUE(m_agents->RelayPorts().first()->isConnected());
    EXPECT_EQ(agent.peer(0).received, PublicRequest);
    EXPECT_FALSE(agent.peer(0).closed);

    m_agents->DisconnectRelayAgents();
    EXPECT_TRUE(m_agents->RelayPorts().isEmpty());
    // The close reaches the peer asynchronously, hence the wait; the second check shows nothing
    // more was sent before closing.
    ASSERT_TRUE(waitUntil([&] { return agent.peer(0).closed; }));
    EXPECT_EQ(agent.peer(0).received, PublicRequest);
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_FALSE(m_window.errorsLogged());
}

// Duplicate rows are not merged: there are two connections, and each sends its own 8-byte request.
TEST_F(RelayAgentClient, SameAgentTwiceIsConnectedTwiceAndEachGetsTheRequest)
{
    FakeAgent agent;
    addLocalAgent(agent.port());
    addLocalAgent(agent.port());
    ASSERT_NO_FATAL_FAILURE(connectAndAwaitRequests(agent, 2));

    EXPECT_EQ(m_agents->RelayPorts().size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(agent.peer(i).received.size(), 8);
        EXPECT_EQ(agent.peer(i).received, PublicRequest);
    }
}

// The request carries ReadName one byte per character, so é (U+00E9) is sent as the single byte
// 0xE9, as the expected bytes show.
TEST_F(RelayAgentClient, RequestCarriesTheCurrentReadCommunity)
{
    m_db.execute(QStringLiteral("UPDATE tblCommunityNames SET ReadName = ?"), {QStringLiteral("s\u00e9cret")});
    // Requery so the data module sees the updated community name before connecting.
    m_dmod->CmtyNamesTable->requery();
    FakeAgent agent;
    addLocalAgent(agent.port());
    m_agents->ConnectRelayAgents();
    ASSERT_TRUE(waitUntil([&] { return agent.peerCount() == 1; }));
    const QByteArray expected = QByteArray("\xF2"
                                           "s\xE9"
                                           "cret")
                                + End;
    ASSERT_TRUE(waitUntil([&] { return agent.peer(0).received == expected; }));
    // requestFor frames any text the same way: 0xF2, the text, then End.
    EXPECT_EQ(RelayAgents::requestFor(QStringLiteral("abcdef")), QByteArray("\xF2"
                                                                            "abcdef\xF3"));
}

struct LineCase {
    const char *name;
    QList<QByteArray> segments; // each sent once the client has taken the previous
    QStringList events; // what the console did, in order
};

// Lines led by 0xF1 become identity events with the rest passed on as text, and lines led by 0xF0
// become log lines unchanged, with byte 0xE9 read as é. The request echo, other lead bytes, empty
// lines, unfinished text and text cut at the length limit produce nothing.
QList<LineCase> lineCases()
{
    return {
        {"printer and error line in one segment",
         {QByteArray("\xF1"
                     "127.0.0.5")
          + End
          + "\xF0"
            "agent: no route"
          + End},
         {"identity 127.0.0.5", "log agent: no route"}},
        {"line split over two segments is handled once on its end byte",
         {"\xF1"
          "127.0.",
          QByteArray("0.9") + End},
         {"identity 127.0.0.9"}},
        {"error text reaches the log unchanged",
         {QByteArray("\xF0"
                     " Caf\xE9 : 10.0.0.1 down ")
          + End},
         {QString::fromUtf8("log  Caf\u00e9 : 10.0.0.1 down ")}},
        {"address passed on unchanged",
         {QByteArray("\xF1"
                     "not an address")
          + End},
         {"identity not an address"}},
        {"request echo is ignored", {PublicRequest}, {}},
        {"other first byte is ignored",
         {QByteArray("\x01"
                     "127.0.0.7")
          + End},
         {}},
        {"empty line is ignored", {QByteArray(1, End)}, {}},
        {"incomplete piece is ignored",
         {QByteArray("\xF1"
                     "127.0.0.4")
              .leftJustified(2048, ' ')},
         {}},
        {"cut line's tail is not a line",
         {QByteArray(2048, 'x')
          + "\xF1"
            "127.0.0.8"
          + End},
         {}},
        {"endless line then a good line",
         {QByteArray(300 * 1024, '\xF1'), QByteArray(1, End)
                                              + "\xF1"
                                                "127.0.0.6"
                                              + End},
         {"identity 127.0.0.6"}},
    };
}

// Every case runs over the same connection; each segment is sent only after bytesReceived shows
// the client has read everything before it.
TEST_F(RelayAgentClient, LinesOfTheAgentAreHandledByTheirFirstByte)
{
    FakeAgent agent;
    addLocalAgent(agent.port());
    ASSERT_NO_FATAL_FAILURE(connectAndAwaitRequests(agent, 1));
    TcpLineClient *client = m_agents->RelayPorts().first();

    // Running total for the whole connection, compared with the client's cumulative bytesReceived.
    qint64 sent = 0;
    for (const LineCase &c : lineCases()) {
        SCOPED_TRACE(c.name);
        m_events.clear();
        for (const QByteArray &segment : c.segments) {
            // Nothing may be reported before a case's last segment, so a line split over segments
            // must not fire early.
            EXPECT_TRUE(m_events.isEmpty()) << m_events.join('|').toStdString();
            agent.send(0, segment);
            sent += segment.size();
            ASSERT_TRUE(waitUntil([&] { return client->bytesReceived() == sent; }));
        }
        // A sentinel line closes the case: whatever the case caused came first.
        const QByteArray sentinel = QByteArray(1, End)
                                    + "\xF1"
                                      "sentinel"
                                    + End;
        // The sentinel's leading End closes whatever line a case left open; that line is
        // incomplete or cut, so it is ignored before the sentinel line is read.
        agent.send(0, sentinel);
        sent += sentinel.size();
        ASSERT_TRUE(waitUntil([&] { return m_events.contains(QStringLiteral("identity sentinel")); }));
        // Collects any log line written after the sentinel's identity, so a stray one makes the
        // comparison fail.
        takeLogLines();
        QStringList expected = c.events;
        expected << QStringLiteral("identity sentinel");
        EXPECT_EQ(m_events, expected) << m_events.join('|').toStdString();
    }
    // Nothing the agent sends sets the window's error flag.
    EXPECT_FALSE(m_window.errorsLogged());
}

// The time stamp ends the line; it is one of the texts of the seconds around
// the failure.
void expectFailureLine(const QString &line, const QString &prefix, const QString &before, const QString &after)
{
    // Asserting here keeps mid from running on a line with another prefix.
    ASSERT_TRUE(line.startsWith(prefix)) << line.toStdString();
    const QString stamp = line.mid(prefix.size());
    EXPECT_TRUE(stamp == before || stamp == after) << line.toStdString();
}

// A connect to a closed port fails asynchronously: the port is listed at once, the log line
// arrives later and sets the error flag, and the port stays in RelayPorts until
// DisconnectRelayAgents.
TEST_F(RelayAgentClient, RefusedConnectionIsLoggedAndFlagged)
{
    const int port = closedPort();
    addLocalAgent(port);
    // Taken before connecting, so it is the earliest text the stamp in the log line may show.
    const QString before = dateTimeText(nowAsDouble());
    m_agents->ConnectRelayAgents();
    EXPECT_TRUE(logLines().isEmpty()); // the outcome arrives later
    EXPECT_EQ(m_agents->RelayPorts().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return logLines().size() == 1; }));
    const QString after = dateTimeText(nowAsDouble());

    expectFailureLine(logLines().first(),
                      QStringLiteral("Relay Agent Error - 127.0.0.1 : [10061] Connection refused. : "), before, after);
    EXPECT_TRUE(m_window.errorsLogged());
    EXPECT_EQ(m_agents->RelayPorts().size(), 1); // kept until the end of the window
    m_agents->DisconnectRelayAgents();
    EXPECT_TRUE(m_agents->RelayPorts().isEmpty());
    // Disconnecting a port that already failed adds no second line.
    EXPECT_EQ(logLines().size(), 1);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// A connect that never completes, with a 200 ms limit, ends in one timed-out line and the error
// flag, and the port is no longer connecting.
TEST_F(RelayAgentClient, UnansweredConnectTimesOut)
{
    SilentListener listener;
    addLocalAgent(listener.port());
    m_agents->setConnectTimeout(200);
    m_agents->ConnectRelayAgents();
    ASSERT_TRUE(waitUntil([&] { return logLines().size() == 1; }));
    EXPECT_TRUE(logLines().first().startsWith(
        QStringLiteral("Relay Agent Error - 127.0.0.1 : [10060] Connection timed out. : ")))
        << logLines().first().toStdString();
    EXPECT_TRUE(m_window.errorsLogged());
    EXPECT_FALSE(m_agents->RelayPorts().first()->isConnecting());
}

// Disconnecting ends a pending attempt at once: the single timed-out line is already present right
// after the call, with no wait.
TEST_F(RelayAgentClient, ConnectStillPendingAtDisconnectEndsAsTimedOut)
{
    SilentListener listener;
    addLocalAgent(listener.port());
    m_agents->setConnectTimeout(0);
    m_agents->ConnectRelayAgents();
    ASSERT_TRUE(m_agents->RelayPorts().first()->isConnecting());
    QCoreApplication::processEvents(); // let the attempt reach the socket
    m_agents->DisconnectRelayAgents();
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines().first().startsWith(
        QStringLiteral("Relay Agent Error - 127.0.0.1 : [10060] Connection timed out. : ")))
        << logLines().first().toStdString();
    EXPECT_TRUE(m_window.errorsLogged());
    EXPECT_TRUE(m_agents->RelayPorts().isEmpty());
}

struct StartCase {
    const char *name;
    int bytes[4];
    int port;
    const char *line;
};

// A row whose address or port is rejected is logged inside ConnectRelayAgents, sets no error flag
// and gets no RelayPorts entry. The next row is still connected.
TEST_F(RelayAgentClient, ConnectionThatCannotStartIsLoggedWithoutFlagAndOthersAreStillTried)
{
    const QList<StartCase> cases = {
        {"octet out of range",
         {300, 0, 0, 1},
         4000,
         "Relay Agent Error - Could not establish connection with 300.0.0.1 [11001] Host not found."},
        {"negative octet",
         {127, -1, 0, 1},
         4000,
         "Relay Agent Error - Could not establish connection with 127.-1.0.1 [11001] Host not found."},
        {"port zero",
         {127, 0, 0, 1},
         0,
         "Relay Agent Error - Could not establish connection with 127.0.0.1 RemotePort cannot be zero. "
         "Please specify a valid service port number."},
        {"address 0.0.0.0",
         {0, 0, 0, 0},
         4000,
         "Relay Agent Error - Could not establish connection with 0.0.0.0 The RemoteHost address is invalid "
         "(0.0.0.0)."},
    };
    for (const StartCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so each round has exactly the rejected row and the good one.
        m_db.execute(QStringLiteral("DELETE FROM tblRelayAgents"));
        FakeAgent agent(QHostAddress(QStringLiteral("127.0.0.2")));
        addAgent(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3], c.port);
        addAgent(127, 0, 0, 2, agent.port());
        // Reset so an earlier round cannot satisfy the flag check.
        m_window.setErrorsLogged(false);
        // Written before connecting. With newest first, first() is then the rejection line, and a
        // size of at least 2 shows it was added during the call.
        m_log->AddLogLine(QStringLiteral("marker"));

        m_agents->ConnectRelayAgents();
        ASSERT_GE(logLines().size(), 2);
        EXPECT_EQ(logLines().first(), QString::fromLatin1(c.line));
        EXPECT_FALSE(m_window.errorsLogged());
        ASSERT_EQ(m_agents->RelayPorts().size(), 1);
        EXPECT_EQ(m_agents->RelayPorts().first()->remoteHost(), QStringLiteral("127.0.0.2"));
        ASSERT_TRUE(waitUntil([&] { return agent.peerCount() == 1; }));
        ASSERT_TRUE(waitUntil([&] { return agent.peer(0).received == PublicRequest; }));
        m_agents->DisconnectRelayAgents();
    }
}

// Connecting again closes the first connection and deletes its client, then leaves one new
// connection that sends the request again.
TEST_F(RelayAgentClient, ConnectingAgainReplacesTheOpenConnections)
{
    FakeAgent agent;
    addLocalAgent(agent.port());
    ASSERT_NO_FATAL_FAILURE(connectAndAwaitRequests(agent, 1));
    // QPointer lets the test see the old client's deletion without holding a dangling pointer.
    const QPointer<TcpLineClient> first = m_agents->RelayPorts().first();

    m_agents->ConnectRelayAgents();
    ASSERT_TRUE(waitUntil([&] { return agent.peerCount() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return agent.peer(0).closed; }));
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
    EXPECT_EQ(m_agents->RelayPorts().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return agent.peer(1).received == PublicRequest; }));
}

TEST_F(RelayAgentClient, AgentsAreConnectedInAddressOrder)
{
    // The same port on three loopback addresses; the order is the query's.
    FakeAgent first;
    FakeAgent second(QHostAddress(QStringLiteral("127.0.0.2")));
    FakeAgent third(QHostAddress(QStringLiteral("127.0.0.3")));
    // Rows are inserted as 3, 1, 2, yet RelayPorts lists 1, 2, 3, so the order does not follow
    // insertion.
    addAgent(127, 0, 0, 3, third.port());
    addAgent(127, 0, 0, 1, first.port());
    addAgent(127, 0, 0, 2, second.port());
    m_agents->ConnectRelayAgents();
    QStringList hosts;
    // RelayPorts is filled during ConnectRelayAgents, so hosts can be read before any connection
    // completes.
    for (TcpLineClient *client : m_agents->RelayPorts())
        hosts << client->remoteHost();
    EXPECT_EQ(hosts, QStringList({"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
    for (FakeAgent *agent : {&first, &second, &third})
        ASSERT_TRUE(waitUntil([&] { return agent->peerCount() == 1 && agent->peer(0).received == PublicRequest; }));
}

}
