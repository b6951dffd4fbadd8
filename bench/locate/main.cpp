// Locate over 5,000 simulated printers: the console's main window presses
// Locate, the fleet (a separate process) answers through its locate
// endpoint, and at the end of the 10-second window the printers stored in
// the inventory and shown in the grid are counted.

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
#include <QSqlRecord>

#include <cstdio>

namespace {

constexpr int Printers = 5000;

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantrel"));

    FleetConsole console;
    if (!console.start(Printers))
        return 1;
    TMainForm &form = console.form();

    QElapsedTimer clock;
    clock.start();
    form.btnLocatePrinter->trigger();
    if (!waitFor(form.locate(), &Locate::locateFinished, 30000)) {
        std::fprintf(stderr, "the locate window did not end\n");
        return 1;
    }
    const double windowMs = clock.nsecsElapsed() / 1e6;

    const int stored = console.database().select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo WHERE New <> 0"))
                           .first().value(0).toInt();
    const int shown = form.printerGridModel()->rowCount();
    std::printf("locate_5k_stored: %d printers\n", qMin(stored, shown));
    std::fprintf(stderr, "stored %d, shown %d, window %.0f ms, boxes: %s\n", stored, shown, windowMs,
                 qPrintable(console.prompter().texts().join(QLatin1Char('|'))));
    console.fleet().stop();
    return stored == Printers && shown == Printers ? 0 : 1;
}
