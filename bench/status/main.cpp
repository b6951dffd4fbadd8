// Full status update of 10,000 printers: a locate over a simulated fleet (a
// separate process) fills the inventory, every printer is shown, then the
// Status command runs until every printer's answer is stored and shown in
// the grid. Prints the time of the update and the console's resident memory.

#include "BenchEnvironment.h"
#include "Dataset.h"
#include "FleetConsole.h"
#include "Locate.h"
#include "PrinterGridModel.h"
#include "PrinterGridRefresh.h"
#include "PrinterStatus.h"
#include "RepeatTimer.h"
#include "ScriptedPrompter.h"
#include "SnmpConversation.h"
#include "WaitUntil.h"
#include "frmDMod.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlRecord>
#include <QTableView>

#include <cstdio>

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

    // The inventory comes from a locate; then the grid shows every printer.
    form.btnLocatePrinter->trigger();
    if (!waitFor(form.locate(), &Locate::locateFinished, 60000)) {
        std::fprintf(stderr, "the locate did not end\n");
        return 1;
    }
    form.btnFilter->trigger();
    Dataset *printers = console.dataModule().PrinterInfo;
    if (printers->recordCount() != Printers) {
        std::fprintf(stderr, "the locate found %d printers\n", printers->recordCount());
        return 1;
    }
    form.PrinterInfoGrid->selectRow(Printers / 2);
    const QString current = printers->value(QStringLiteral("PrinterID")).toString();

    int stored = 0;
    QObject::connect(form.printerStatus(), &PrinterStatus::statusStored, [&stored] { ++stored; });
    QElapsedTimer clock;
    clock.start();
    form.SpeedItem1->trigger();
    const bool done = waitUntil([&] {
        return stored >= Printers && !form.conversation()->gridRefresh().pending()
            && form.printerStatus()->pendingRequests() == 0;
    }, 60000);
    const double ms = clock.nsecsElapsed() / 1e6;
    const int ready = shownWith(form, QStringLiteral("Ready"));
    const double rss = residentMegabytes();

    std::printf("status_10k_ms: %.0f ms\n", ms);
    std::printf("status_10k_rss_mb: %.1f MB\n", rss);
    std::fprintf(stderr, "stored %d, shown Ready %d, current kept %s, boxes: %s\n", stored, ready,
                 printers->value(QStringLiteral("PrinterID")).toString() == current ? "yes" : "no",
                 qPrintable(console.prompter().texts().join(QLatin1Char('|'))));
    console.fleet().stop();
    return done && ready == Printers ? 0 : 1;
}
