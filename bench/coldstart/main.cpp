// A power-restore storm: 10,000 simulated printers (a separate process),
// found by a locate, all restart within one second, each with a new name,
// and send their cold-start traps to the console. The console re-reads every
// printer's identity and stores it. Prints:
//   coldstart_10k_ms: first trap to the last identity stored
//   coldstart_10k_lost: printers whose stored row does not hold the new name
//   coldstart_gui_stall_max_ms: the longest the GUI event loop went without running
// Options: --printers N (10000), --spread MS (1000).

#include "BenchEnvironment.h"
#include "Dataset.h"
#include "FleetConsole.h"
#include "Locate.h"
#include "PrinterList.h"
#include "PrinterWriteBatch.h"
#include "ScriptedPrompter.h"
#include "SnmpConversation.h"
#include "SnmpTrapListener.h"
#include "frmDMod.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

// CLOCK_MONOTONIC in seconds, the clock `perf record -k CLOCK_MONOTONIC`
// stamps its samples with: the storm's window can be cut out of a profile.
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One word: the control line is split at blanks.
const QString NewNamePrefix = QStringLiteral("Restored-");

// Printers whose stored row holds the name the simulator gave them before
// their trap, read back from the database.
int rowsWithNewName(TDMod &dmod)
{
    RefreshPrinterGrid(dmod);
    Dataset *printers = dmod.PrinterInfo;
    int count = 0;
    for (int row = 0; row < printers->recordCount(); ++row) {
        if (printers->value(row, QStringLiteral("PrinterName")).toString()
            == NewNamePrefix + printers->value(row, QStringLiteral("PrinterID")).toString())
            ++count;
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    const int printerCount = app.argument(QStringLiteral("--printers"), 10000);
    const int spreadMs = app.argument(QStringLiteral("--spread"), 1000);

    FleetConsole console;
    if (!console.start(printerCount))
        return 1;
    TMainForm &form = console.form();
    TDMod &dmod = console.dataModule();
    if (!form.TrapsSnmp->isActive()) {
        std::fprintf(stderr, "the console listens for no traps\n");
        return 1;
    }

    if (!console.locateAll(60000))
        return 1;
    if (rowsWithNewName(dmod) != 0) {
        std::fprintf(stderr, "printers hold the new name before the storm\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    qint64 firstTrapNs = -1;
    quint64 traps = 0;
    QObject::connect(form.TrapsSnmp, &SnmpTrapListener::trap, &app, [&] {
        if (firstTrapNs < 0)
            firstTrapNs = clock.nsecsElapsed();
        ++traps;
    });
    QSet<QString> identified;
    qint64 lastIdentifiedNs = 0;
    QObject::connect(form.conversation(), &SnmpConversation::printerIdentified, &app, [&](const QString &key) {
        identified.insert(key);
        lastIdentifiedNs = clock.nsecsElapsed();
    });
    PrinterWriteBatch &batch = form.conversation()->writeBatch();

    // The storm's end: every printer re-read and its batch committed, or
    // nothing new for three seconds after the last trap went out.
    qint64 stormSentNs = -1;
    quint64 stormSent = 0;
    qint64 storedNs = -1;
    qint64 lastTickNs = -1;
    qint64 stallMaxNs = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTickNs >= 0)
            stallMaxNs = qMax(stallMaxNs, now - lastTickNs);
        lastTickNs = now;
        if (storedNs < 0 && identified.size() >= printerCount && !batch.active())
            storedNs = now;
    });

    QTcpSocket control;
    QByteArray controlAnswer;
    QObject::connect(&control, &QTcpSocket::readyRead, &app, [&] {
        controlAnswer += control.readAll();
        const QList<QByteArray> lines = controlAnswer.split('\n');
        if (stormSentNs < 0 && controlAnswer.endsWith("ok\n") && lines.size() >= 3) {
            stormSent = lines.at(0).toULongLong();
            stormSentNs = clock.nsecsElapsed();
        }
    });
    control.connectToHost(QStringLiteral("127.0.0.1"), console.fleet().controlPort());
    if (!control.waitForConnected(10000)) {
        std::fprintf(stderr, "no control connection to the simulator\n");
        return 1;
    }

    std::fprintf(stderr, "storm from %.6f\n", monotonicSeconds());
    beat.start();
    control.write(QStringLiteral("coldstart 127.0.0.1:%1 %2 %3\n")
                      .arg(form.TrapsSnmp->localPort())
                      .arg(spreadMs)
                      .arg(NewNamePrefix)
                      .toLatin1());
    while (storedNs < 0) {
        const qint64 now = clock.nsecsElapsed();
        const qint64 quietSince = qMax(stormSentNs, lastIdentifiedNs);
        if (now > 120'000'000'000LL || (stormSentNs >= 0 && now - quietSince > 3'000'000'000LL))
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    beat.stop();
    std::fprintf(stderr, "storm until %.6f\n", monotonicSeconds());
    const qint64 endNs = storedNs >= 0 ? storedNs : lastIdentifiedNs;
    const int holding = rowsWithNewName(dmod);

    std::printf("coldstart_10k_ms: %.0f ms\n", firstTrapNs >= 0 ? (endNs - firstTrapNs) / 1e6 : -1.0);
    std::printf("coldstart_10k_lost: %d\n", printerCount - holding);
    std::printf("coldstart_gui_stall_max_ms: %.1f ms\n", stallMaxNs / 1e6);
    std::fprintf(stderr, "traps sent %llu, received %llu, identified %lld, rows with the new name %d, boxes: %s\n",
                 static_cast<unsigned long long>(stormSent), static_cast<unsigned long long>(traps),
                 static_cast<long long>(identified.size()), holding,
                 qPrintable(console.prompter().texts().join(QLatin1Char('|'))));
    console.fleet().stop();
    return storedNs >= 0 && holding == printerCount ? 0 : 1;
}
