// Full status update of 10,000 printers: a locate over a simulated fleet (a
// separate process) fills the inventory, every printer is shown, then the
// Status command runs until every printer's answer is stored, committed and
// shown in the grid. Prints the time of the update and the console's
// resident memory.
// Beside it, against the same fleet in the same run, the wire alone: one get
// of the same two objects to every printer through a manager of its own, so
// that the ratio of the two compares like with like on a machine of any load.
// With VANTREL_BENCH_MARKS set, the CLOCK_MONOTONIC instants the status
// update starts and ends go to stderr (for `perf report --time`).

#include "BenchEnvironment.h"
#include "Dataset.h"
#include "FleetConsole.h"
#include "Locate.h"
#include "PrinterGridModel.h"
#include "PrinterGridRefresh.h"
#include "PrinterStatus.h"
#include "PrinterWriteBatch.h"
#include "RepeatTimer.h"
#include "ScriptedPrompter.h"
#include "PrinterObjects.h"
#include "SnmpConversation.h"
#include "SnmpManager.h"
#include "WaitUntil.h"
#include "frmDMod.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QSqlRecord>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int Printers = 10000;

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Printers the grid shows with this status.
int shownWith(TMainForm &form, const QString &status)
{
    QAbstractItemModel *model = form.printerGridModel();
    const int column = form.printerGridModel()->sectionOf(QStringLiteral("PrinterStatus"));
    int count = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, column).data().toString() == status)
            ++count;
    return count;
}

// Seconds on CLOCK_MONOTONIC, the clock `perf record -k CLOCK_MONOTONIC` stamps with.
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU seconds this thread has used: on a loaded machine the wall clock
// also counts the waits for a core, this does not.
double threadCpuMs()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

struct RoundTrips {
    double ms = 0;
    int lost = 0;
    double cpuMs = 0;
};

// One get of the status octets and the description to every address, back to
// back in bursts as the status update sends them, until every printer has
// answered or none has for `quietMs`.
RoundTrips roundTrips(quint16 port, const QStringList &addresses, int burst, int quietMs)
{
    SnmpManager manager;
    manager.setAgentPort(port);
    QSet<QString> answered;
    QElapsedTimer clock;
    qint64 lastAnswerNs = 0;
    QObject::connect(&manager, &SnmpManager::answered, &manager, [&](const SnmpAnswer &answer) {
        answered.insert(answer.sourceAddress);
        lastAnswerNs = clock.nsecsElapsed();
    });
    SnmpRequest request;
    request.requestId = 4;
    request.setOids({QLatin1String(PrinterObjects::Status), QLatin1String(PrinterObjects::SysDescr)});
    const double cpuBefore = threadCpuMs();
    clock.start();
    QElapsedTimer quiet;
    quiet.start();
    int seen = -1;
    int next = 0;
    while (answered.size() < addresses.size() && quiet.elapsed() < quietMs) {
        for (const int end = qMin(int(addresses.size()), next + burst); next < end; ++next) {
            request.target = addresses.at(next);
            manager.send(request);
        }
        QCoreApplication::processEvents(next < addresses.size() ? QEventLoop::AllEvents
                                                                : QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                        20);
        if (answered.size() != seen) {
            seen = int(answered.size());
            quiet.restart();
        }
    }
    return {lastAnswerNs / 1e6, int(addresses.size() - answered.size()), threadCpuMs() - cpuBefore};
}

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    FleetConsole console;
    if (!console.start(Printers))
        return 1;
    TMainForm &form = console.form();

    // The inventory comes from a locate; then the grid shows every printer.
    if (!console.locateAll(60000))
        return 1;
    Dataset *printers = console.dataModule().PrinterInfo;
    form.PrinterInfoGrid->selectRow(Printers / 2);
    const QString current = printers->value(QStringLiteral("PrinterID")).toString();

    QStringList addresses;
    for (int row = 0; row < printers->recordCount(); ++row)
        addresses << printers->value(row, QStringLiteral("IPAddr")).toString();
    const RoundTrips wire = roundTrips(console.fleet().port(), addresses, PrinterStatus::RequestBurst, 3000);

    const bool marks = qEnvironmentVariableIsSet("VANTREL_BENCH_MARKS");
    if (marks)
        std::fprintf(stderr, "status_start_monotonic: %.6f\n", monotonicSeconds());
    int stored = 0;
    QObject::connect(form.printerStatus(), &PrinterStatus::statusStored, [&stored] { ++stored; });
    QElapsedTimer clock;
    const double cpuBefore = threadCpuMs();
    clock.start();
    form.SpeedItem1->trigger();
    const bool done = waitUntil(
        [&] {
            return stored >= Printers && !form.conversation()->gridRefresh().pending()
                   && form.printerStatus()->pendingRequests() == 0 && !form.conversation()->writeBatch().active();
        },
        60000);
    const double ms = clock.nsecsElapsed() / 1e6;
    const double cpuMs = threadCpuMs() - cpuBefore;
    if (marks)
        std::fprintf(stderr, "status_end_monotonic: %.6f\n", monotonicSeconds());
    const int ready = shownWith(form, QStringLiteral("Ready"));
    const double rss = residentMegabytes();

    std::printf("status_10k_ms: %.0f ms\n", ms);
    std::printf("status_10k_main_cpu_ms: %.0f ms\n", cpuMs);
    std::printf("status_10k_rss_mb: %.1f MB\n", rss);
    std::printf("roundtrip_10k_same_run_ms: %.0f ms\n", wire.ms);
    std::printf("roundtrip_10k_same_run_lost: %d\n", wire.lost);
    std::printf("roundtrip_10k_same_run_main_cpu_ms: %.0f ms\n", wire.cpuMs);
    std::printf("status_10k_vs_roundtrip: %.2f\n", wire.ms > 0 ? ms / wire.ms : 0.0);
    std::fprintf(stderr, "stored %d, shown Ready %d, current kept %s, boxes: %s\n", stored, ready,
                 printers->value(QStringLiteral("PrinterID")).toString() == current ? "yes" : "no",
                 qPrintable(console.prompter().texts().join(QLatin1Char('|'))));
    console.fleet().stop();
    return done && ready == Printers && wire.lost == 0 ? 0 : 1;
}
