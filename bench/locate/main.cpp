// Locates over simulated fleets of 5,000 and 20,000 printers: the console's
// main window presses Locate, the fleet (a separate process) answers through
// its locate endpoint, and at the end of the 10-second window the printers
// stored in the inventory and shown in the grid are counted. Prints
//   locate_5k_stored: <printers stored and shown, of 5,000>
//   locate_20k_stored: <printers stored and shown, of 20,000>
//   locate_20k_window_ms: <press to the window's end: answers that starve
//                          the event loop stretch the ten ticks>
// and, on stderr, the longest the event loop went without running during the
// window and the answers the kernel dropped on a full receive buffer.
// Options: --printers N runs one locate over N printers only.

#include "BenchEnvironment.h"
#include "Dataset.h"
#include "FleetConsole.h"
#include "Locate.h"
#include "PrinterGridModel.h"
#include "ScriptedPrompter.h"
#include "TempDatabase.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlRecord>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

// The kernel's count of UDP datagrams dropped for want of receive buffer,
// machine-wide: read before and after a window, it tells a full buffer
// apart from answers lost in the console.
qint64 udpReceiveBufferErrors()
{
    QFile file(QStringLiteral("/proc/net/snmp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QList<QByteArray> names;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.isEmpty() || fields.first() != "Udp:")
            continue;
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        const int at = names.indexOf("RcvbufErrors");
        return at > 0 && at < fields.size() ? fields.at(at).toLongLong() : -1;
    }
    return -1;
}

struct LocateRun {
    int found = -1; // stored and shown; -1: the run did not come about
    double windowMs = 0;
};

// Printers stored as new and shown in the grid at the end of one locate over
// a fresh fleet of `printers`.
LocateRun locateOnce(int printers)
{
    LocateRun run;
    FleetConsole console;
    if (!console.start(printers))
        return run;
    TMainForm &form = console.form();

    const qint64 droppedBefore = udpReceiveBufferErrors();
    // The longest gap between runs of a 1 ms timer: how long the event loop
    // was kept from the window's ticks.
    QElapsedTimer sinceBeat;
    qint64 stallMaxMs = 0;
    qint64 stallEndMs = 0;
    QElapsedTimer clock;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 gap = sinceBeat.restart();
        if (gap > stallMaxMs) {
            stallMaxMs = gap;
            stallEndMs = clock.elapsed();
        }
    });
    clock.start();
    const bool ended = console.locate(30000, [&] {
        sinceBeat.start();
        beat.start();
    });
    if (!ended)
        return run;
    beat.stop();
    run.windowMs = clock.nsecsElapsed() / 1e6;
    const qint64 droppedAfter = udpReceiveBufferErrors();

    const int stored = console.database()
                           .select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo WHERE New <> 0"))
                           .first()
                           .value(0)
                           .toInt();
    const int shown = form.printerGridModel()->rowCount();
    std::fprintf(stderr,
                 "locate over %d: stored %d, shown %d, window %.0f ms, longest event-loop stall %lld ms (ending %lld "
                 "ms after the press), "
                 "udp receive-buffer drops %lld, boxes: %s\n",
                 printers, stored, shown, run.windowMs, static_cast<long long>(stallMaxMs),
                 static_cast<long long>(stallEndMs), static_cast<long long>(droppedAfter - droppedBefore),
                 qPrintable(console.prompter().texts().join(QLatin1Char('|'))));
    console.fleet().stop();
    run.found = qMin(stored, shown);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    const int only = app.argument(QStringLiteral("--printers"), 0);
    const std::vector<int> fleets = only > 0 ? std::vector<int>{only} : std::vector<int>{5000, 20000};

    bool all = true;
    for (int printers : fleets) {
        const LocateRun run = locateOnce(printers);
        if (run.found < 0)
            return 1;
        std::printf("locate_%dk_stored: %d printers\n", printers / 1000, run.found);
        if (printers > 5000)
            std::printf("locate_%dk_window_ms: %.0f ms\n", printers / 1000, run.windowMs);
        std::fflush(stdout);
        all = all && run.found == printers;
    }
    return all ? 0 : 1;
}
