/*
 * Exercises the simulated printer fleet's SNMP traps end to end, with real UDP on loopback. Each
 * test builds a TrapFleet, which pairs one probe as the console's trap listener with another as
 * its manager. The manager sends set requests to a printer's agent, and the listener then checks
 * the trap those requests cause. Traps are checked field by field in expectMakerTrap. Further
 * tests cover the trap destination, the community and the on/off switch, plus the bulk flood and
 * the cold-start storm, which also report progress through fleet signals.
 */
#include "FleetFixture.h"
#include "PrinterObjects.h"
#include "SnmpProbe.h"

#include "snmp/BerValue.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>

using namespace PrinterObjects;

namespace {
// Owns one fleet whose traps go to its own listener probe; members are set up before the
// constructor body runs, so traps.port() is already bound when it is copied into the options.
struct TrapFleet {
    FleetFixture fixture;
    SnmpProbe traps; // the console's trap port
    SnmpProbe manager; // the console's manager
    std::unique_ptr<FleetSimulator> fleet;

    explicit TrapFleet(int count = 2)
    {
        FleetSimulator::Options options;
        options.count = count;
        options.trapPort = traps.port();
        // Short restart and calibration steps let the whole trap sequence finish well inside the
        // probes' default waits.
        options.restartDelayMs = 20;
        options.calibrationStepMs = 30;
        fleet = fixture.start(options);
    }
};

// Checks an enterprise-specific v1 trap from one printer: the agent address built from its four
// bytes and the UDP sender must both equal the printer's address, and exactly one binding must
// carry the event text; a failed ASSERT here returns only from this helper.
void expectMakerTrap(const SnmpProbe::Received &got, const QString &printer, int generic, int specific,
                     const char *text)
{
    const ber::Message &trap = got.message;
    EXPECT_EQ(trap.pdu, ber::TagTrap);
    EXPECT_EQ(SnmpProbe::oidText(trap.enterprise), QLatin1String(Enterprise));
    EXPECT_EQ(trap.genericTrap, generic);
    EXPECT_EQ(trap.specificTrap, specific);
    EXPECT_EQ(trap.community, "public");
    const QString agent = QStringLiteral("%1.%2.%3.%4")
                              .arg(trap.agentAddress[0])
                              .arg(trap.agentAddress[1])
                              .arg(trap.agentAddress[2])
                              .arg(trap.agentAddress[3]);
    EXPECT_EQ(agent, printer);
    EXPECT_EQ(got.sender.toString(), printer) << "sent from the printer's own address";
    ASSERT_EQ(trap.varBinds.size(), 1u);
    EXPECT_EQ(SnmpProbe::oidText(trap.varBinds[0].oid), QLatin1String(EventText));
    EXPECT_EQ(SnmpProbe::text(trap.varBinds[0]), QLatin1String(text));
}
} // namespace

// A single set that writes darkness, Save and Restart must save once, restart once and yield
// exactly one Cold Start trap whose uptime stamp has begun again, while printer 0 is left
// untouched.
TEST(FleetTraps, ProfileSetWithSaveAndRestartSendsColdStart)
{
    TrapFleet t;
    ASSERT_TRUE(t.fleet);
    const QString ip = t.fleet->address(1);
    const auto answer = t.manager.ask(ip, t.fleet->port(), ber::TagSetRequest, "private",
                                      {SnmpProbe::intBind(FleetFixture::DarknessOid, 4), SnmpProbe::intBind(Save, 1),
                                       SnmpProbe::intBind(Restart, 1)});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->message.errorStatus, 0);
    const auto trap = t.traps.next();
    ASSERT_TRUE(trap);
    expectMakerTrap(*trap, ip, ber::EnterpriseSpecific, TrapColdStart, "Cold Start");
    EXPECT_LT(trap->message.timeStamp, 100u) << "uptime starts again after the restart";
    const SimulatedPrinter *printer = t.fleet->printer(1);
    EXPECT_EQ(printer->saveCount(), 1);
    EXPECT_EQ(printer->restartCount(), 1);
    EXPECT_FALSE(printer->unsavedChanges());
    EXPECT_EQ(t.fleet->printer(0)->restartCount(), 0);
    EXPECT_EQ(t.fleet->valueText(1, QLatin1String(FleetFixture::DarknessOid)), QStringLiteral("4"));
    // A 200 ms quiet wait catches a duplicate trap from the same restart.
    EXPECT_FALSE(t.traps.next(200)) << "one restart, one trap";
}

// Calibration is accepted with either community and always yields two traps, Recalibrating then
// the outcome chosen by calibrationFails; EventText afterwards holds the outcome's text.
TEST(FleetTraps, CalibrationSendsRecalibratingThenResult)
{
    struct Case {
        bool fails;
        int result;
        const char *text;
        QByteArray community;
    };
    const Case cases[] = {
        {false, TrapRecalSucc, "Recalibration Successful", "public"}, // the console calibrates with the read community
        {true, TrapRecalFailed, "Recalibration Failed", "private"},
    };
    for (const Case &c : cases) {
        // A fresh fleet per case keeps calibrateCount and queued traps from leaking between cases.
        TrapFleet t(1);
        ASSERT_TRUE(t.fleet);
        t.fleet->printer(0)->calibrationFails = c.fails;
        const QString ip = t.fleet->address(0);
        const auto answer = t.manager.ask(ip, t.fleet->port(), ber::TagSetRequest, c.community,
                                          {SnmpProbe::intBind(Calibrate, 1)});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->message.errorStatus, 0);
        const QList<SnmpProbe::Received> traps = t.traps.collect(2);
        ASSERT_EQ(traps.size(), 2);
        expectMakerTrap(traps[0], ip, ber::EnterpriseSpecific, TrapRecalibrating, "Recalibrating");
        expectMakerTrap(traps[1], ip, ber::EnterpriseSpecific, c.result, c.text);
        EXPECT_EQ(t.fleet->printer(0)->calibrateCount(), 1);
        EXPECT_EQ(t.fleet->valueText(0, QLatin1String(EventText)), QLatin1String(c.text));
    }
}

// With the read community, Calibrate is only allowed alone: adding a darkness write fails the
// whole set with genErr at index 0 and no calibration starts.
TEST(FleetTraps, ReadCommunityCannotCalibrateAlongsideOtherWrites)
{
    TrapFleet t(1);
    ASSERT_TRUE(t.fleet);
    const auto answer = t.manager.ask(
        t.fleet->address(0), t.fleet->port(), ber::TagSetRequest, "public",
        {SnmpProbe::intBind(Calibrate, 1), SnmpProbe::intBind(FleetFixture::DarknessOid, 1)});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->message.errorStatus, ber::GenErr);
    EXPECT_EQ(answer->message.errorIndex, 0);
    EXPECT_EQ(t.fleet->printer(0)->calibrateCount(), 0);
}

TEST(FleetTraps, TrapAddressCommunityAndSwitchAreThePrintersOwn)
{
    TrapFleet t(1);
    ASSERT_TRUE(t.fleet);
    // A second listener on another loopback address but the same port shows that the trap really
    // follows the printer's configured address rather than the fleet's original trap port.
    SnmpProbe elsewhere(QStringLiteral("127.0.0.2"), t.traps.port());
    ASSERT_EQ(elsewhere.port(), t.traps.port());
    const QString ip = t.fleet->address(0);
    const auto set = t.manager.ask(ip, t.fleet->port(), ber::TagSetRequest, "private",
                                   {SnmpProbe::textBind(FleetFixture::TrapAddressOid, "127.0.0.2"),
                                    SnmpProbe::textBind(FleetFixture::TrapCommunityOid, "alerts")});
    ASSERT_TRUE(set);
    ASSERT_EQ(set->message.errorStatus, 0);
    ASSERT_TRUE(t.fleet->sendTrap(0, TrapHeadUp));
    const auto trap = elsewhere.next();
    ASSERT_TRUE(trap);
    EXPECT_EQ(trap->message.specificTrap, TrapHeadUp);
    EXPECT_EQ(trap->message.community, "alerts");
    EXPECT_EQ(t.fleet->valueText(0, QLatin1String(FleetFixture::TrapAddressOid)), QStringLiteral("127.0.0.2"));

    // Traps switched off: nothing goes out.
    ASSERT_TRUE(t.manager.ask(ip, t.fleet->port(), ber::TagSetRequest, "private",
                              {SnmpProbe::intBind(FleetFixture::TrapsOnOid, 0)}));
    // Once traps are switched off, sendTrap reports false and nothing reaches the new listener.
    EXPECT_FALSE(t.fleet->sendTrap(0, TrapHeadUp));
    EXPECT_FALSE(elsewhere.next(200));
}

// The flood's finished signal carries the number of traps sent; every one must arrive over
// loopback, and with 20 printers each one must appear as a sender at least once.
TEST(FleetTraps, FloodCountsWhatItSent)
{
    TrapFleet t(20);
    ASSERT_TRUE(t.fleet);
    QSignalSpy finished(t.fleet.get(), &FleetSimulator::floodFinished);
    // Any non-loopback target is refused before anything is sent.
    EXPECT_FALSE(t.fleet->startFlood(QStringLiteral("10.1.2.3"), t.traps.port(), 0.2)) << "loopback only";
    ASSERT_TRUE(t.fleet->startFlood(QStringLiteral("127.0.0.1"), t.traps.port(), 0.3, 1000));
    ASSERT_TRUE(finished.wait(5000));
    const quint64 sent = finished.at(0).at(0).toULongLong();
    EXPECT_GT(sent, 100u);
    EXPECT_LE(sent, 400u);
    const QList<SnmpProbe::Received> got = t.traps.collect(int(sent), 3000);
    EXPECT_EQ(quint64(got.size()), sent);
    QSet<QString> senders;
    for (const SnmpProbe::Received &r : got)
        senders.insert(r.sender.toString());
    EXPECT_EQ(senders.size(), 20) << "every printer takes its turn";
}

// A storm restarts each printer once and sends one Cold Start per printer; spreadMs bounds the gap
// between the first and last restart, and a non-empty prefix renames each printer to prefix plus
// serial, e.g. "Restored " plus its serial.
TEST(FleetTraps, ColdStartStormRestartsEveryPrinterOnceWithinTheSpread)
{
    struct Case {
        int spreadMs;
        QString prefix;
        qint64 minSpanMs;
        qint64 maxSpanMs;
    };
    const Case cases[] = {
        {0, QString(), 0, 100}, // all in one go, names kept
        {300, QStringLiteral("Restored "), 150, 1300}, // spread out, every printer renamed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spreadMs);
        TrapFleet t(40);
        ASSERT_TRUE(t.fleet);
        QStringList namesBefore;
        for (int i = 0; i < t.fleet->count(); ++i)
            namesBefore << t.fleet->valueText(i, QLatin1String(SysName));
        QElapsedTimer clock;
        qint64 first = -1;
        qint64 last = -1;
        // The restarted handler records the elapsed times of the first and last restarts; first
        // starts at -1 so only the earliest restart sets it.
        QObject::connect(t.fleet.get(), &FleetSimulator::restarted, t.fleet.get(), [&](int) {
            last = clock.elapsed();
            if (first < 0)
                first = last;
        });
        QSignalSpy finished(t.fleet.get(), &FleetSimulator::stormFinished);
        clock.start();
        ASSERT_TRUE(t.fleet->startColdStartStorm(QStringLiteral("127.0.0.1"), t.traps.port(), c.spreadMs, c.prefix));
        // A second storm started while one is running is refused, even though the first one is
        // accepted.
        EXPECT_FALSE(t.fleet->startColdStartStorm(QStringLiteral("127.0.0.1"), t.traps.port(), c.spreadMs))
            << "one storm at a time";
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_EQ(finished.at(0).at(0).toULongLong(), 40u);
        EXPECT_GE(last - first, c.minSpanMs);
        EXPECT_LE(last - first, c.maxSpanMs);

        const QList<SnmpProbe::Received> got = t.traps.collect(40, 3000);
        ASSERT_EQ(got.size(), 40);
        QSet<QString> senders;
        for (const SnmpProbe::Received &r : got) {
            // Each sender is mapped back to its printer index, so the trap is checked against that
            // printer's own address.
            const int index = t.fleet->indexOf(r.sender.toString());
            ASSERT_GE(index, 0);
            expectMakerTrap(r, t.fleet->address(index), ber::EnterpriseSpecific, TrapColdStart, "Cold Start");
            senders.insert(r.sender.toString());
        }
        EXPECT_EQ(senders.size(), 40) << "one trap per printer";
        EXPECT_FALSE(t.traps.next(200));
        for (int i = 0; i < t.fleet->count(); ++i) {
            const SimulatedPrinter *p = t.fleet->printer(i);
            EXPECT_EQ(p->restartCount(), 1);
            const QString expected = c.prefix.isEmpty() ? namesBefore[i] : c.prefix + p->identity().serial;
            EXPECT_EQ(t.fleet->valueText(i, QLatin1String(SysName)), expected);
        }
    }
}

// Storms are refused for a non-loopback host, the broadcast address, port 0 or a negative spread;
// a refused storm sends no trap and restarts nobody.
TEST(FleetTraps, ColdStartStormGoesToLoopbackOnly)
{
    TrapFleet t(2);
    ASSERT_TRUE(t.fleet);
    struct Case {
        const char *host;
        quint16 port;
        int spreadMs;
    };
    const Case refused[] = {
        {"10.1.2.3", t.traps.port(), 100},
        {"255.255.255.255", t.traps.port(), 100},
        {"127.0.0.1", 0, 100},
        {"127.0.0.1", t.traps.port(), -1},
    };
    for (const Case &c : refused)
        EXPECT_FALSE(t.fleet->startColdStartStorm(QLatin1String(c.host), c.port, c.spreadMs)) << c.host;
    EXPECT_FALSE(t.traps.next(200));
    EXPECT_EQ(t.fleet->printer(0)->restartCount(), 0);
}
