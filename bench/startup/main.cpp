// Times the console's start-up with 10,000 printers stored: the long-lived
// objects created in start-up order (main window, community names dialog,
// data module, relay agent table, log window) until the main window has been
// shown and its first-show steps are done. Prints the median of a few runs.

#include "BenchEnvironment.h"
#include "ConsoleStack.h"
#include "ProgramObjects.h"
#include "frmMain.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Printers = 10000;
constexpr int Runs = 5;

double startOnce(const TempDatabase &db, Prompter &prompter)
{
    ProgramObjects objects;
    QElapsedTimer clock;
    clock.start();
    if (!objects.create(db.dmodOptions(), prompter))
        return -1;
    waitForSignal(objects.mainForm(), &TMainForm::formShown, 60000, [&] { objects.mainForm()->show(); });
    const double ms = clock.nsecsElapsed() / 1e6;
    if (objects.dataModule()->PrinterInfo->recordCount() != Printers)
        return -1;
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    ConsoleStack stack;
    stack.db.addPrinters(Printers);

    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        const double ms = startOnce(stack.db, stack.prompter);
        if (ms < 0) {
            std::fprintf(stderr, "start-up failed: %s\n", qPrintable(stack.prompter.texts().join(QLatin1Char('|'))));
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("start_10k_ms: %.1f ms\n", times[times.size() / 2]);
    return 0;
}
