/*
 * Drives ControlServer's text commands against a running fleet and checks each reply's exact text
 * and the printer state it leaves behind. Commands go both through execute with a reply callback
 * and through a real TCP control port. A reply is either data lines followed by "ok", or a single
 * line starting with "error".
 */
#include "ControlServer.h"
#include "FleetFixture.h"
#include "PrinterObjects.h"
#include "SnmpProbe.h"
#include "TcpProbe.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpSocket>

using namespace PrinterObjects;

namespace {
// Returns the reply to one command line. execute may answer at once through the callback or later,
// so events are pumped for up to ten seconds. On timeout the empty string comes back, which fails
// the caller's comparison.
QString run(ControlServer &control, const QString &line)
{
    QString answer;
    bool done = false;
    control.execute(line, [&](const QString &text) {
        answer = text;
        done = true;
    });
    if (!done) {
        QElapsedTimer timer;
        timer.start();
        while (!done && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return answer;
}
} // namespace

TEST(ControlServer, CommandsDriveThePrinters)
{
    FleetFixture fixture;
    FleetSimulator::Options options;
    options.count = 3;
    auto fleet = fixture.start(options);
    ASSERT_TRUE(fleet);
    ControlServer control(fleet.get());
    const QString ip = fleet->address(1);

    struct Case {
        QString command;
        QString answer;
    };
    // Cases run in order and build on one another: the darkness set to -5 is what the next get
    // reads. A get reply leads with the object's type number: 4 for the octet-string status, shown
    // as hex, and 2 for the integer darkness. A text value for the integer darkness is refused.
    const Case cases[] = {
        {QStringLiteral("count"), QStringLiteral("3\nok\n")},
        {QStringLiteral("address 2"), fleet->address(2) + QStringLiteral("\nok\n")},
        {QStringLiteral("status %1 001000").arg(ip), QStringLiteral("ok\n")},
        {QStringLiteral("status %1 xyz").arg(ip), QStringLiteral("error status needs hexadecimal octets\n")},
        {QStringLiteral("get %1 %2").arg(ip, QLatin1String(Status)), QStringLiteral("4 hex:001000\nok\n")},
        {QStringLiteral("set %1 %2 i -5").arg(ip, QLatin1String(FleetFixture::DarknessOid)), QStringLiteral("ok\n")},
        {QStringLiteral("get %1 %2").arg(ip, QLatin1String(FleetFixture::DarknessOid)), QStringLiteral("2 -5\nok\n")},
        {QStringLiteral("set %1 %2 s Back Office").arg(ip, QLatin1String(SysLocation)), QStringLiteral("ok\n")},
        {QStringLiteral("get %1 %2").arg(ip, QLatin1String(SysLocation)), QStringLiteral("4 Back Office\nok\n")},
        {QStringLiteral("set %1 %2 s 7").arg(ip, QLatin1String(FleetFixture::DarknessOid)),
         QStringLiteral("error refused\n")},
        {QStringLiteral("silent %1 on").arg(ip), QStringLiteral("ok\n")},
        {QStringLiteral("slow %1 25").arg(ip), QStringLiteral("ok\n")},
        {QStringLiteral("refuse %1 maybe").arg(ip), QStringLiteral("error refuse needs on or off\n")},
        {QStringLiteral("calfail %1 on").arg(ip), QStringLiteral("ok\n")},
        {QStringLiteral("silent 127.9.9.9 on"), QStringLiteral("error no printer at 127.9.9.9\n")},
        {QStringLiteral("traptarget 192.168.1.5:162"), QStringLiteral("error traptarget needs a loopback host:port\n")},
        {QStringLiteral("frobnicate"), QStringLiteral("error unknown command frobnicate\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(control, c.command), c.answer) << c.command.toStdString();
    // Address 1 is the printer the commands above named.
    const SimulatedPrinter *printer = fleet->printer(1);
    EXPECT_EQ(printer->status(), QByteArray::fromHex("001000"));
    EXPECT_TRUE(printer->silent);
    EXPECT_EQ(printer->slowMs, 25);
    EXPECT_TRUE(printer->calibrationFails);
    // The malformed refuse command left the flag untouched.
    EXPECT_FALSE(printer->refuse);
}

TEST(ControlServer, RecordAndTrapOverTheControlPort)
{
    FleetFixture fixture;
    // traps is the receiver whose port becomes the trap target below.
    SnmpProbe traps;
    FleetSimulator::Options options;
    options.count = 2;
    auto fleet = fixture.start(options);
    ASSERT_TRUE(fleet);
    ControlServer control(fleet.get());
    ASSERT_TRUE(control.listen(0));
    QTcpSocket socket;
    ASSERT_TRUE(TcpProbe::connectTo(socket, QHostAddress::LocalHost, control.port()));

    SnmpProbe manager;
    // A set with request id 31, sent before any command, so that record has exactly one request to
    // list. Its Save binding is what makes saves=1 in the expected end.
    ASSERT_TRUE(manager.ask(fleet->address(0), fleet->port(), ber::TagSetRequest, "private",
                            {SnmpProbe::textBind(SysName, "Line 1%"), SnmpProbe::intBind(Save, 1)}, 31));
    const QString ip = fleet->address(0);
    // Four commands in one write. traptarget and trap each answer ok, record lists one line per
    // request then ok, and saves prints counters then ok.
    socket.write(QStringLiteral("traptarget 127.0.0.1:%1\ntrap %2 3\nrecord %2\nsaves %2\n")
                     .arg(traps.port())
                     .arg(ip)
                     .toLatin1());
    const QByteArray expectedEnd = "saves=1 restarts=0 calibrations=0 unsaved=0 silent=off refuse=off slow=0\nok\n";
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    // The reply may come in pieces, so reading goes on until the saves line ends it or five
    // seconds pass.
    while (!answer.endsWith(expectedEnd) && timer.elapsed() < 5000)
        answer += TcpProbe::readAtLeast(socket, 1, nullptr, 1000);
    const QList<QByteArray> lines = answer.split('\n');
    ASSERT_GE(lines.size(), 6) << answer.constData();
    EXPECT_EQ(lines[0], "ok");
    EXPECT_EQ(lines[1], "ok");
    // One line per request: time, PDU, community, id, sender, bindings (escaped).
    const QList<QByteArray> fields = lines[2].split(' ');
    ASSERT_EQ(fields.size(), 7) << lines[2].constData();
    EXPECT_GT(fields[0].toLongLong(), 0);
    EXPECT_EQ(fields[1], "set");
    EXPECT_EQ(fields[2], "community=private");
    EXPECT_EQ(fields[3], "id=31");
    EXPECT_EQ(fields[4], QStringLiteral("from=127.0.0.1:%1").arg(manager.port()).toLatin1());
    EXPECT_EQ(fields[5], QByteArray(SysName) + "=4:Line%201%25");
    EXPECT_EQ(fields[6], QByteArray(Save) + "=2:1");
    EXPECT_TRUE(answer.endsWith(expectedEnd)) << answer.constData();

    const auto trap = traps.next();
    ASSERT_TRUE(trap);
    EXPECT_EQ(trap->message.specificTrap, 3);
    // Generic trap 6 is SNMPv1's enterprise-specific kind, which carries the specific number 3
    // asked for.
    EXPECT_EQ(trap->message.genericTrap, 6);
}

TEST(ControlServer, FloodAnswersWhenItEnds)
{
    FleetFixture fixture;
    SnmpProbe target;
    FleetSimulator::Options options;
    options.count = 4;
    auto fleet = fixture.start(options);
    ASSERT_TRUE(fleet);
    ControlServer control(fleet.get());
    // The reply comes only when the flood is over: a line with the number sent, then ok.
    const QString answer = run(control, QStringLiteral("flood 127.0.0.1:%1 0.2 500").arg(target.port()));
    const QStringList lines = answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << answer.toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("ok"));
    const int sent = lines[0].toInt();
    EXPECT_GT(sent, 40);
    // The target must receive exactly as many traps as the reply counted.
    EXPECT_EQ(target.collect(sent, 3000).size(), sent);
}

TEST(ControlServer, ColdStartAnswersWithTheTrapsSent)
{
    FleetFixture fixture;
    SnmpProbe target;
    FleetSimulator::Options options;
    options.count = 5;
    auto fleet = fixture.start(options);
    ASSERT_TRUE(fleet);
    ControlServer control(fleet.get());
    struct Case {
        QString line;
        QString answer;
    };
    // Only the first case sends traps, one per printer, so five with count 5. The second lacks its
    // ms argument and gets the usage text; the third names a non-loopback target and is refused.
    const Case cases[] = {
        {QStringLiteral("coldstart 127.0.0.1:%1 50 Back-").arg(target.port()), QStringLiteral("5\nok\n")},
        {QStringLiteral("coldstart 127.0.0.1:%1").arg(target.port()),
         QStringLiteral("error coldstart needs <host:port> <ms> [name-prefix]\n")},
        {QStringLiteral("coldstart 10.0.0.1:%1 50").arg(target.port()),
         QStringLiteral("error coldstart refused (target not on loopback, or a storm runs)\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(control, c.line), c.answer) << c.line.toStdString();
    // The two failing cases added none, so exactly five traps arrive.
    const QList<SnmpProbe::Received> traps = target.collect(5, 3000);
    ASSERT_EQ(traps.size(), 5);
    for (const SnmpProbe::Received &trap : traps)
        EXPECT_EQ(trap.message.specificTrap, TrapColdStart);
    // The name prefix renamed the printers: index 2 is now "Back-" followed by its serial
    // S0000003.
    EXPECT_EQ(run(control, QStringLiteral("get %1 %2").arg(fleet->address(2), QLatin1String(SysName))),
              QStringLiteral("4 Back-S0000003\nok\n"));
}
