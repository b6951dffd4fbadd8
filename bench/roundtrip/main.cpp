// Sends every printer of a simulated fleet one get request for two objects
// (status octets and description), back to back through one SnmpManager,
// and prints:
//   roundtrip_10k_ms: <first send to last answer>
//   roundtrip_10k_lost: <requests never answered>
//   roundtrip_10k_send_ms: <time the sends alone took>
// Options: --printers N (10000), --wait-ms W (3000: give up after this long
// without an answer).

#include "FleetThread.h"
#include "PrinterObjects.h"
#include "SnmpManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>

#include <cstdio>

namespace {
int argument(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int printers = argument(args, QStringLiteral("--printers"), 10000);
    const int quietMs = argument(args, QStringLiteral("--wait-ms"), 3000);

    // The fleet answers from a thread of its own, as printers would from
    // their own boxes: it competes with the manager for the machine only.
    FleetThread fleetThread;
    QStringList addresses;
    FleetSimulator::Options options;
    options.count = printers;
    options.recordLimit = 1;
    const bool started = fleetThread.start(options, [&](FleetSimulator &fleet) {
        for (int i = 0; i < fleet.count(); ++i)
            addresses << fleet.address(i);
    });
    if (!started)
        return 1;
    FleetSimulator *fleet = fleetThread.fleet();

    SnmpManager manager;
    manager.setAgentPort(fleet->port());
    QSet<QString> answered;
    quint64 errors = 0;
    QElapsedTimer clock;
    qint64 lastAnswerMs = 0;
    QObject::connect(&manager, &SnmpManager::answered, &manager, [&](const SnmpAnswer &answer) {
        if (answer.errorStatus != 0)
            ++errors;
        answered.insert(answer.sourceAddress);
        lastAnswerMs = clock.elapsed();
    });
    SnmpRequest request;
    request.requestId = 4;
    request.setOids({QLatin1String(PrinterObjects::Status), QLatin1String(PrinterObjects::SysDescr)});

    clock.start();
    for (const QString &address : std::as_const(addresses)) {
        request.target = address;
        manager.send(request);
    }
    const qint64 sendMs = clock.elapsed();

    QElapsedTimer quiet;
    quiet.start();
    int seen = -1;
    while (answered.size() < addresses.size() && quiet.elapsed() < quietMs) {
        app.processEvents(QEventLoop::AllEvents, 20);
        if (answered.size() != seen) {
            seen = int(answered.size());
            quiet.restart();
        }
    }

    fleetThread.stop();

    const QString name = printers == 10000 ? QStringLiteral("roundtrip_10k")
                                           : QStringLiteral("roundtrip_%1").arg(printers);
    std::printf("%s_ms: %lld\n", qPrintable(name), static_cast<long long>(lastAnswerMs));
    std::printf("%s_lost: %lld\n", qPrintable(name), static_cast<long long>(addresses.size() - answered.size()));
    std::printf("%s_send_ms: %lld\n", qPrintable(name), static_cast<long long>(sendMs));
    if (errors)
        std::printf("%s_error_answers: %llu\n", qPrintable(name), static_cast<unsigned long long>(errors));
    return 0;
}
