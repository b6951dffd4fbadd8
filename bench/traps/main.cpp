// Floods the console's trap handler with the simulator's v1 traps on loopback
// for a while and prints what it took:
//   traps_per_s: <handled per second over the flood>
//   traps_lost: <sent but never handled>
//   trap_handler_us: <mean time inside the handler per trap>
//   traps_sent: <sent by the fleet during the measured flood>
// Without --rate, a two-second flat-out flood first finds what the handler can
// take; the measured flood then runs at 90% of that, stepping down by a fifth
// while traps are lost (at most four tries).
// Options: --seconds S (10), --printers N (250), --rate R (traps per second).

#include "FakeMainWindow.h"
#include "FleetThread.h"
#include "ScriptedPrompter.h"
#include "NetworkSettings.h"
#include "SnmpTrapListener.h"
#include "TempDatabase.h"
#include "TrapHandler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {
QString fleetAddress(int index)
{
    // The simulator's plan: 127.0.1.1 .. 127.0.1.254, 127.0.2.1 ..
    return QStringLiteral("127.0.%1.%2").arg(1 + index / 254).arg(1 + index % 254);
}

double argument(const QStringList &args, const QString &name, double fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toDouble() : fallback;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double seconds = argument(args, QStringLiteral("--seconds"), 10);
    const int printers = int(argument(args, QStringLiteral("--printers"), 250));
    const double rate = argument(args, QStringLiteral("--rate"), 0);

    QTemporaryDir settingsDir;
    qputenv("VANTREL_SETTINGS", settingsDir.filePath(QStringLiteral("vantrel.ini")).toLocal8Bit());
    ScriptedPrompter prompter;

    // Every printer has notification options with the flood's event on and
    // mail switched off: each trap costs the full look-up and sends nothing.
    TempDatabase db;
    for (int i = 0; i < printers; ++i)
        db.addPrinter(QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0')), fleetAddress(i),
                      QStringLiteral("Bench %1").arg(i), QStringLiteral("Rack"));
    db.execute(QStringLiteral("INSERT INTO tblEMailOptions (PrinterID, EMailEnabled, ColdStart, HeadUp, NoPaper, "
                              "Recalibrating, RecalFailed, RecalSucc, Online, RibbonOut) "
                              "SELECT PrinterID, 0, 1, 1, 1, 1, 1, 1, 1, 1 FROM tblPrinterInfo"));
    std::unique_ptr<TDMod> dmod = db.createDMod();

    FakeMainWindow window;
    NetworkSettings network;
    BackgroundErrors errors(window, prompter);
    TrapHandler handler(*dmod, window, errors, network);
    SnmpTrapListener listener;
    listener.setLocalHost(QStringLiteral("127.0.0.1"));
    listener.setLocalPort(0);
    listener.activate();

    qint64 insideNs = 0;
    quint64 handled = 0;
    QElapsedTimer clock;
    qint64 firstMs = -1;
    qint64 lastMs = 0;
    QObject::connect(&listener, &SnmpTrapListener::trap, &handler, [&](const SnmpTrap &trap) {
        QElapsedTimer inside;
        inside.start();
        handler.TrapsSnmpTrap(trap);
        insideNs += inside.nsecsElapsed();
        ++handled;
        lastMs = clock.elapsed();
        if (firstMs < 0)
            firstMs = lastMs;
    });

    FleetThread fleetThread;
    FleetSimulator::Options options;
    options.count = printers;
    if (!fleetThread.start(options))
        return 1;
    FleetSimulator *fleet = fleetThread.fleet();

    // One flood of `floodSeconds` at `floodRate` traps per second (0: as
    // fast as the fleet sends), drained until a second passes without a trap.
    struct Run {
        quint64 sent = 0;
        quint64 handled = 0;
        double spanS = 0;
    };
    auto flood = [&](double floodSeconds, double floodRate) {
        Run run;
        bool floodDone = false;
        const auto finished = QObject::connect(
            fleet, &FleetSimulator::floodFinished, &app,
            [&](quint64 n) {
                run.sent = n;
                floodDone = true;
            },
            Qt::QueuedConnection);
        const quint64 handledBefore = handled;
        firstMs = -1;
        bool floodStarted = false;
        QMetaObject::invokeMethod(
            fleet,
            [&] {
                floodStarted = fleet->startFlood(QStringLiteral("127.0.0.1"), listener.localPort(), floodSeconds,
                                                 floodRate);
            },
            Qt::BlockingQueuedConnection);
        if (!floodStarted)
            return run;
        QElapsedTimer quiet;
        quiet.start();
        quint64 seen = handled;
        while (!floodDone || quiet.elapsed() < 1000) {
            app.processEvents(QEventLoop::AllEvents, 50);
            if (handled != seen) {
                seen = handled;
                quiet.restart();
            }
        }
        QObject::disconnect(finished);
        run.handled = handled - handledBefore;
        run.spanS = firstMs >= 0 ? qMax<qint64>(1, lastMs - firstMs) / 1000.0 : floodSeconds;
        return run;
    };
    clock.start();

    // Without a rate: a short flat-out flood finds what the handler can take,
    // then the measured flood runs below that, stepping down while traps are lost.
    Run result;
    if (rate > 0) {
        result = flood(seconds, rate);
    } else {
        const Run probe = flood(2, 0);
        double tryRate = 0.9 * double(probe.handled) / probe.spanS;
        for (int attempt = 0; attempt < 4 && tryRate >= 1; ++attempt, tryRate *= 0.8) {
            result = flood(seconds, tryRate);
            if (result.sent <= result.handled)
                break;
        }
    }
    if (result.sent == 0) {
        std::fprintf(stderr, "simulator: the flood did not start\n");
        return 1;
    }

    fleetThread.stop();

    std::printf("traps_per_s: %.0f\n", double(result.handled) / result.spanS);
    std::printf("traps_lost: %llu\n",
                static_cast<unsigned long long>(result.sent > result.handled ? result.sent - result.handled : 0));
    std::printf("trap_handler_us: %.1f\n", handled ? double(insideNs) / double(handled) / 1000.0 : 0.0);
    std::printf("traps_sent: %llu\n", static_cast<unsigned long long>(result.sent));
    return 0;
}
