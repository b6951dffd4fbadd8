// Applies a 20-object profile to a simulated fleet through the console's
// profile service and prints:
//   apply_1k_max_drift_ms: <largest lateness of a set request at its printer
//                           against the beat: start + k x 250 ms for the
//                           k-th printer, the start being the moment the
//                           apply switched its timer on>
//   apply_1k_linked: <printers linked to the profile once the answers are in>
//   apply_1k_p99_lateness_ms: <the 99th percentile (nearest rank) of every set
//                              request's lateness, beside the largest: one
//                              scheduling hiccup of a loaded machine does
//                              not reach it, drift does>
// and, for reading the figure, the mean lateness, the largest and the 99th
// percentile lateness of the console's own ticks (the rest is the way to the
// printer) and the run's length. The run takes printers x 250 ms
// by design (about 250 s for 1,000).
// Options: --printers N (1000).

#include "FakeMainWindow.h"
#include "FleetThread.h"
#include "Percentile.h"
#include "ProfileService.h"
#include "RepeatTimer.h"
#include "ScriptedPrompter.h"
#include "SnmpConversation.h"
#include "SnmpManager.h"
#include "TempDatabase.h"
#include "frmDMod.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

int argument(const QStringList &args, const QString &name, int fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

// Twenty writable settings of the shipped catalogue: the eleven profile
// settings and nine more of the printers' settings objects.
const int DetailOids[] = {14, 17, 18, 19, 20, 21, 24, 39, 50, 54, 56, 110, 111, 112, 113, 114, 115, 116, 118, 119};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int printers = qMax(1, argument(app.arguments(), QStringLiteral("--printers"), 1000));

    QTemporaryDir settingsDir;
    qputenv("VANTREL_SETTINGS", settingsDir.filePath(QStringLiteral("vantrel.ini")).toLocal8Bit());
    ScriptedPrompter prompter;
    FakeMainWindow window;

    FleetThread fleetThread;
    QStringList addresses;
    QStringList serials;
    FleetSimulator::Options options;
    options.count = printers;
    const bool started = fleetThread.start(options, [&](FleetSimulator &fleet) {
        for (int i = 0; i < printers; ++i) {
            addresses << fleet.address(i);
            serials << fleet.printer(i)->identity().serial;
        }
    });
    if (!started)
        return 1;
    FleetSimulator *fleet = fleetThread.fleet();
    quint16 agentPort = 0;
    QMetaObject::invokeMethod(
        fleet, [&] { agentPort = fleet->port(); }, Qt::BlockingQueuedConnection);

    TempDatabase db;
    db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('Bench', '')"));
    const int profileId = db.select(QStringLiteral("SELECT ProfileID FROM tblProfiles WHERE ProfileName = 'Bench'"))
                              .first()
                              .value(0)
                              .toInt();
    int value = 1;
    for (int oidId : DetailOids)
        db.execute(QStringLiteral("INSERT INTO tblProfileDetails (ProfileID, OidID, ProfileValue) VALUES (?, ?, ?)"),
                   {profileId, oidId, QString::number(value++ % 4)});
    std::unique_ptr<TDMod> dmod = db.createDMod();
    Database *printersDb = dmod->PrintersDB;
    printersDb->beginTransaction();
    for (int i = 0; i < printers; ++i) {
        const QStringList bytes = addresses[i].split(QLatin1Char('.'));
        printersDb->execute(QStringLiteral("INSERT INTO tblPrinterInfo (PrinterID, PrinterStatus, IPByte1, IPByte2, "
                                           "IPByte3, IPByte4, PrinterName, New) VALUES (?, 'Ready', ?, ?, ?, ?, ?, 0)"),
                            {serials[i], bytes[0].toInt(), bytes[1].toInt(), bytes[2].toInt(), bytes[3].toInt(),
                             QStringLiteral("Bench %1").arg(i + 1)});
    }
    printersDb->commit();
    dmod->PrinterInfo->requery();

    SnmpManager manager;
    manager.setAgentPort(agentPort);
    BackgroundErrors errors(window, prompter);
    SnmpConversation conversation(*dmod, window, errors, manager);
    RepeatTimerList timerList;
    RepeatTimerEvent *timerEvent = timerList.addEvent();
    timerEvent->setEnabled(false);
    QTimer timeOut;
    ProfileService service(conversation, *dmod, window, errors, timerList, *timerEvent, timeOut);

    // The console's own beat, as its ticks see it.
    QElapsedTimer beat;
    std::vector<qint64> tickLateness;
    QObject::connect(&service, &ProfileService::setRequestSent, &app, [&](int tick, const QString &) {
        tickLateness.push_back(beat.elapsed() - qint64(tick) * ProfileService::ApplyIntervalMs);
    });
    // The console's thread sleeps between its ticks, as under the
    // application's own loop: processEvents with a time limit never waits,
    // and a thread that spins the loop is the one the scheduler serves last
    // when its timer is due.
    QEventLoop applying;
    QObject::connect(&service, &ProfileService::applyFinished, &applying, &QEventLoop::quit, Qt::QueuedConnection);

    // The beat starts when the apply has switched its timer on, at the end
    // of ApplyProfile; the first set request is due one interval later.
    service.ApplyProfile(profileId, addresses);
    const qint64 startWall = QDateTime::currentMSecsSinceEpoch();
    beat.start();
    applying.exec();
    const qint64 runMs = beat.elapsed();

    // The answers of the last printers come after the last tick.
    auto linkedCount = [&] {
        return db.select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo WHERE ProfileID = ?"), {profileId})
            .first()
            .value(0)
            .toInt();
    };
    QElapsedTimer settle;
    settle.start();
    int linked = linkedCount();
    while (linked < printers && settle.elapsed() < 5000) {
        app.processEvents(QEventLoop::AllEvents, 100);
        linked = linkedCount();
    }

    // Lateness of each set request at its printer against its beat.
    std::vector<qint64> lateness;
    int wrongObjects = 0;
    QMetaObject::invokeMethod(
        fleet,
        [&] {
            for (int i = 0; i < printers; ++i) {
                for (const RequestRecord &record : fleet->requests(i)) {
                    if (record.pdu != 0xA3)
                        continue;
                    lateness.push_back(record.receivedAtMs - startWall
                                       - qint64(i + 1) * ProfileService::ApplyIntervalMs);
                    if (record.varBinds.size() != int(std::size(DetailOids)) + 2
                        || record.community != QStringLiteral("private"))
                        ++wrongObjects;
                }
            }
        },
        Qt::BlockingQueuedConnection);

    fleetThread.stop();

    if (qEnvironmentVariableIsSet("BENCH_APPLY_TRACE")) {
        for (size_t i = 0; i < lateness.size(); ++i)
            std::fprintf(stderr, "%zu %lld\n", i + 1, static_cast<long long>(lateness[i]));
    }
    const qint64 maxLate = lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end());
    double meanLate = 0;
    for (qint64 late : lateness)
        meanLate += double(late);
    meanLate = lateness.empty() ? 0 : meanLate / double(lateness.size());

    std::printf("apply_1k_max_drift_ms: %lld\n", static_cast<long long>(maxLate));
    std::printf("apply_1k_p99_lateness_ms: %lld\n", static_cast<long long>(nearestRankPercentile(lateness, 99)));
    std::printf("apply_1k_linked: %d\n", linked);
    std::printf("apply_1k_mean_lateness_ms: %.1f\n", meanLate);
    const qint64 maxTickLate = tickLateness.empty() ? 0 : *std::max_element(tickLateness.begin(), tickLateness.end());
    std::printf("apply_1k_max_tick_lateness_ms: %lld\n", static_cast<long long>(maxTickLate));
    std::printf("apply_1k_p99_tick_lateness_ms: %lld\n",
                static_cast<long long>(nearestRankPercentile(tickLateness, 99)));
    std::printf("apply_1k_set_requests: %zu\n", lateness.size());
    std::printf("apply_1k_malformed_sets: %d\n", wrongObjects);
    std::printf("apply_1k_run_ms: %lld\n", static_cast<long long>(runMs));
    std::printf("apply_printers: %d\n", printers);
    return 0;
}
