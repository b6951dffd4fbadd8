/*
 * Runs the SNMP manager and the trap listener against net-snmp's snmpd and snmptrap, all on
 * 127.0.0.1. The fixture writes a snmpd configuration into a temporary directory, starts snmpd on
 * a port it probed as free, and sends gets until the agent answers before any test body runs.
 * Every answered signal is copied into an Answer that keeps the request id the request was sent
 * with, so tests wait on the answers vector and look a reply up by that id. The trap test starts
 * snmptrap once per case and compares the trap the listener signals with the command line it was
 * given.
 */
#include "SnmpManager.h"
#include "SnmpTrapListener.h"
#include "WaitUntil.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

// net-snmp's own tools and agent, peers that nobody here wrote, against
// the manager and the trap listener. Everything stays on 127.0.0.1.
namespace {

// Searches only the four system directories given, not PATH; an empty result makes the callers
// skip their test rather than fail it.
QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin"),
                                                 QStringLiteral("/bin"), QStringLiteral("/sbin")});
}

// Binds to port 0 so the system picks a free port, then returns it; the probe socket closes on
// return, so the port is free only at that moment and may be taken before snmpd binds it, which
// the retry loop in SetUp allows for.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return probe.localPort();
}

// kind holds the requestId the request went out with, as the answered signal reports it back; the
// three lists run in object order, one entry per object.
struct Answer {
    int kind;
    int errorStatus;
    int errorIndex;
    QStringList ids;
    QList<int> types;
    QStringList values;
};

class NetSnmpAgentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString snmpd = tool(QStringLiteral("snmpd"));
        // GTEST_SKIP returns from SetUp, and the test body is then skipped instead of failing
        // where net-snmp is absent.
        if (snmpd.isEmpty())
            GTEST_SKIP() << "net-snmp's snmpd is not installed (scripts/deps.sh installs it)";
        ASSERT_TRUE(dir.isValid());
        QFile conf(dir.filePath(QStringLiteral("snmpd.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("rocommunity public 127.0.0.1\n"
                   "rwcommunity private 127.0.0.1\n"
                   "sysName probe-printer\n"
                   "sysLocation Lab bench 3\n");
        conf.close();
        QDir(dir.path()).mkpath(QStringLiteral("persist"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points snmpd's persistent state at the temporary directory, so a run writes nothing into
        // the system's own one.
        env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), dir.filePath(QStringLiteral("persist")));
        agent.setProcessEnvironment(env);
        // Merged output lets the failure message after the retries show whatever snmpd printed,
        // error output included.
        agent.setProcessChannelMode(QProcess::MergedChannels);

        // Copies each answer's objects, numbered from 1, into plain lists while the signal runs;
        // the probe answers from the loop below land here too, which is why SetUp clears the list
        // at its end.
        QObject::connect(&manager, &SnmpManager::answered, &manager, [this](const SnmpAnswer &answer) {
            Answer a{answer.requestId, answer.errorStatus, answer.errorIndex, {}, {}, {}};
            for (int i = 1; i <= answer.objects.count(); ++i) {
                a.ids << answer.objects.oid(i);
                a.types << answer.objects.type(i);
                a.values << answer.objects.value(i);
            }
            answers.push_back(a);
        });

        // The port is free when probed; retry should snmpd lose it in between.
        for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
            port = freeUdpPort();
            // -f keeps snmpd in the foreground as the child process, -Lo logs to standard output,
            // -C skips the default configuration files so only the -c file applies, and the last
            // argument binds it to the probed port on loopback only.
            agent.start(snmpd,
                        {QStringLiteral("-f"), QStringLiteral("-Lo"), QStringLiteral("-C"), QStringLiteral("-c"),
                         dir.filePath(QStringLiteral("snmpd.conf")), QStringLiteral("udp:127.0.0.1:%1").arg(port)});
            ASSERT_TRUE(agent.waitForStarted(10000));
            manager.setAgentPort(port);
            target = QStringLiteral("127.0.0.1");
            // Ask until it answers: snmpd takes a moment to load its modules.
            for (int i = 0; i < 50 && !ready && agent.state() == QProcess::Running; ++i) {
                get(99, QStringLiteral("public"), {QStringLiteral("1.3.6.1.2.1.1.5.0")});
                // Each probe waits up to 200 ms, so one attempt allows 50 probes, about ten
                // seconds, and ends early once the process is no longer running, for instance
                // after it failed to bind.
                ready = waitUntil([&] { return !answers.empty(); }, 200);
            }
            // A failed attempt stops the process before the next attempt probes a new port.
            if (!ready)
                stopAgent();
        }
        ASSERT_TRUE(ready) << "snmpd did not answer: " << agent.readAll().toStdString();
        // Drops the probe answers (kind 99) so each test starts with an empty list.
        answers.clear();
    }

    void TearDown() override { stopAgent(); }

    // Asks snmpd to end first and kills it only if it has not finished within ten seconds; it does
    // nothing when no process runs, so SetUp between attempts and TearDown may both call it.
    void stopAgent()
    {
        if (agent.state() != QProcess::NotRunning) {
            agent.terminate();
            if (!agent.waitForFinished(10000)) {
                agent.kill();
                agent.waitForFinished(5000);
            }
        }
    }

    // The request id is set to kind so the answer can be found by it; each id becomes one object
    // with no value, and the action defaults to a get.
    void get(int kind, const QString &community, const QStringList &ids, int action = SnmpRequest::Get)
    {
        SnmpRequest request;
        request.target = target;
        request.community = community;
        request.requestId = kind;
        request.action = action;
        for (const QString &id : ids)
            request.addObject(id);
        manager.send(request);
    }

    // Sends a one-object set; type is the object's ASN.1 tag number, 4 being OCTET STRING and 2
    // INTEGER as used below.
    void set(int kind, const QString &community, const QString &id, int type, const QString &value)
    {
        SnmpRequest request;
        request.target = target;
        request.community = community;
        request.requestId = kind;
        request.action = SnmpRequest::Set;
        request.addObject({id, type, value});
        manager.send(request);
    }

    // Returns the first answer with that kind, or nullptr while none has come; the tests call it
    // again after each wait instead of keeping the pointer.
    const Answer *answerOf(int kind) const
    {
        for (const Answer &a : answers) {
            if (a.kind == kind)
                return &a;
        }
        return nullptr;
    }

    QTemporaryDir dir;
    QProcess agent;
    SnmpManager manager;
    QString target;
    quint16 port = 0;
    bool ready = false;
    std::vector<Answer> answers;
};

// Instances of the MIB-2 system group, each ending in .0 for the scalar's only instance.
const QString sysDescr = QStringLiteral("1.3.6.1.2.1.1.1.0");
const QString sysObjectID = QStringLiteral("1.3.6.1.2.1.1.2.0");
const QString sysContact = QStringLiteral("1.3.6.1.2.1.1.4.0");
const QString sysName = QStringLiteral("1.3.6.1.2.1.1.5.0");
const QString sysLocation = QStringLiteral("1.3.6.1.2.1.1.6.0");

} // namespace

TEST_F(NetSnmpAgentTest, GetReadsTheSystemGroup)
{
    get(1, QStringLiteral("public"), {sysObjectID, sysName, sysLocation, sysDescr});
    // Any answer will do, since only one request is outstanding.
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    const Answer &a = answers[0];
    EXPECT_EQ(a.kind, 1);
    EXPECT_EQ(a.errorStatus, 0);
    // The answer lists its objects in the order they were asked.
    EXPECT_EQ(a.ids, (QStringList{sysObjectID, sysName, sysLocation, sysDescr}));
    // 6 and 4 are the ASN.1 tags for OBJECT IDENTIFIER and OCTET STRING.
    EXPECT_EQ(a.types, (QList<int>{6, 4, 4, 4}));
    EXPECT_TRUE(a.values[0].startsWith(QStringLiteral("1.3.6.1.4.1.8072."))) << a.values[0].toStdString();
    EXPECT_EQ(a.values[1], QStringLiteral("probe-printer"));
    EXPECT_EQ(a.values[2], QStringLiteral("Lab bench 3"));
    // sysDescr comes from snmpd itself, so only its presence is checked.
    EXPECT_FALSE(a.values[3].isEmpty());
}

TEST_F(NetSnmpAgentTest, SetWithTheWriteCommunityIsStoredAndReadBack)
{
    set(2, QStringLiteral("private"), sysContact, 4, QStringLiteral("ops@example.invalid"));
    // Kind 2 is the set and kind 1 the read back, so each answer is found by its own kind.
    ASSERT_TRUE(waitUntil([&] { return answerOf(2); }));
    EXPECT_EQ(answerOf(2)->errorStatus, 0);
    // The answer to a set echoes the value written.
    EXPECT_EQ(answerOf(2)->values, QStringList{QStringLiteral("ops@example.invalid")});
    get(1, QStringLiteral("public"), {sysContact});
    ASSERT_TRUE(waitUntil([&] { return answerOf(1); }));
    EXPECT_EQ(answerOf(1)->values, QStringList{QStringLiteral("ops@example.invalid")});
}

TEST_F(NetSnmpAgentTest, RefusedRequestsComeBackAsErrorAnswers)
{
    struct Case {
        const char *name;
        std::function<void()> send;
        int status;
        int index;
    };
    // Each case expects an SNMPv1 error status and 1-based error index: 2 is noSuchName and 3
    // badValue, and the index names the refused object, the second, unknown one in the last case.
    const std::vector<Case> cases = {
        {"set with the read community", [&] { set(3, QStringLiteral("public"), sysContact, 4, QStringLiteral("x")); },
         2, 1},
        {"set of the wrong type", [&] { set(3, QStringLiteral("private"), sysName, 2, QStringLiteral("5")); }, 3, 1},
        {"get of an unknown object",
         [&] {
             get(3, QStringLiteral("public"), {sysName, QStringLiteral("1.3.6.1.4.1.5927.9.9.0")});
         },
         2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases reuse kind 3, so the list is emptied first and answers[0] belongs to the case
        // at hand.
        answers.clear();
        c.send();
        ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
        EXPECT_EQ(answers[0].errorStatus, c.status);
        EXPECT_EQ(answers[0].errorIndex, c.index);
    }
}

TEST_F(NetSnmpAgentTest, AWrongCommunityGetsNoAnswerAtAll)
{
    // net-snmp drops v1 requests of an unknown community without a reply.
    get(1, QStringLiteral("wrong"), {sysName});
    get(4, QStringLiteral("public"), {sysName});
    // Waits on the second request's answer and then checks that none came for the first.
    ASSERT_TRUE(waitUntil([&] { return answerOf(4); }));
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(answerOf(1), nullptr);
    // The manager counted no unmatched datagram: net-snmp sent nothing back for the wrong
    // community.
    EXPECT_EQ(manager.droppedUnknown(), 0u);
}

TEST_F(NetSnmpAgentTest, GetNextWalksToTheFollowingObject)
{
    get(2, QStringLiteral("public"), {QStringLiteral("1.3.6.1.2.1.1.5")}, SnmpRequest::GetNext);
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].ids, QStringList{sysName});
    EXPECT_EQ(answers[0].values, QStringList{QStringLiteral("probe-printer")});
}

// Needs only snmptrap, not snmpd: the listener under test is the receiver.
TEST(NetSnmpTrapTest, SnmptrapReachesTheListener)
{
    const QString snmptrap = tool(QStringLiteral("snmptrap"));
    if (snmptrap.isEmpty())
        GTEST_SKIP() << "net-snmp's snmptrap is not installed (scripts/deps.sh installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Port 0 lets the system choose; the chosen port is read back from localPort() for snmptrap's
    // target.
    SnmpTrapListener listener;
    listener.setLocalHost(QStringLiteral("127.0.0.1"));
    listener.setLocalPort(0);
    listener.activate();
    std::vector<SnmpTrap> traps;
    QObject::connect(&listener, &SnmpTrapListener::trap, &listener, [&](const SnmpTrap &t) { traps.push_back(t); });

    struct Case {
        QStringList args;
        QString community;
        QString enterprise;
        QString agent;
        int generic;
        int specific;
        QStringList values;
    };
    // After the community, args are snmptrap's v1 positional arguments: enterprise, agent address,
    // generic and specific type, uptime, then an object, a type letter and a value for each
    // variable, s for a string and i for an integer. The second case keeps the capital in its
    // community, leaves the uptime empty and sends no objects.
    const std::vector<Case> cases = {
        {{QStringLiteral("-c"), QStringLiteral("public"), QStringLiteral("1.3.6.1.4.1.5927"),
          QStringLiteral("127.0.1.5"), QStringLiteral("6"), QStringLiteral("5"), QStringLiteral("55"),
          QStringLiteral("1.3.6.1.4.1.5927.2.1.1.0"), QStringLiteral("s"), QStringLiteral("Recalibration Failed"),
          QStringLiteral("1.3.6.1.4.1.5927.9.1.0"), QStringLiteral("i"), QStringLiteral("-5")},
         QStringLiteral("public"),
         QStringLiteral("1.3.6.1.4.1.5927"),
         QStringLiteral("127.0.1.5"),
         6,
         5,
         {QStringLiteral("Recalibration Failed"), QStringLiteral("-5")}},
        {{QStringLiteral("-c"), QStringLiteral("Public"), QStringLiteral("1.3.6.1.4.1.5927.1"),
          QStringLiteral("127.0.0.1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("")},
         QStringLiteral("Public"),
         QStringLiteral("1.3.6.1.4.1.5927.1"),
         QStringLiteral("127.0.0.1"),
         0,
         0,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        traps.clear();
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Keeps snmptrap's persistent files in the temporary directory.
        env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), dir.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args = {QStringLiteral("-v"), QStringLiteral("1")};
        args << c.args;
        // Index 4 puts the listener's address right after -v 1 -c and the community, before the
        // enterprise, where snmptrap expects the host.
        args.insert(4, QStringLiteral("127.0.0.1:%1").arg(listener.localPort()));
        process.start(snmptrap, args);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
        // traps was cleared for this case, so traps[0] is this run's trap.
        ASSERT_TRUE(waitUntil([&] { return !traps.empty(); }));
        const SnmpTrap &t = traps[0];
        EXPECT_EQ(t.community, c.community);
        EXPECT_EQ(t.enterprise, c.enterprise);
        EXPECT_EQ(t.agentAddress, c.agent);
        EXPECT_EQ(t.genericType, c.generic);
        EXPECT_EQ(t.specificType, c.specific);
        EXPECT_EQ(t.sourceAddress, QStringLiteral("127.0.0.1"));
        QStringList values;
        // text() renders each value as text, so the integer -5 compares as the string -5.
        for (const SnmpObject &o : t.objects)
            values << o.text();
        EXPECT_EQ(values, c.values);
    }
    // Neither trap was counted as malformed.
    EXPECT_EQ(listener.droppedMalformed(), 0u);
}
