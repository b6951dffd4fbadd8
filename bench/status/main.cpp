// Full status update of 10,000 printers: a locate over a simulated fleet (a
// separate process) fills the inventory, every printer is shown, then the
// Status command runs until every printer's answer is stored and shown in
// the grid. Prints the time of the update and the console's resident memory.

#include "SimulatorProcess.h"

#include "Dataset.h"
#include "Locate.h"
#include "PrinterGridModel.h"
#include "PrinterGridRefresh.h"
#include "PrinterStatus.h"
#include "RepeatTimer.h"
#include "ScriptedPrompter.h"
#include "SnmpConversation.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "frmDMod.h"
#include "frmLog.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int Printers = 10000;

template<typename Sender, typename Signal>
bool waitFor(Sender *sender, Signal signal, int timeoutMs)
{
    QEventLoop loop;
    bool arrived = false;
    QObject::connect(sender, signal, &loop, [&] {
        arrived = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return arrived;
}

// Runs the event loop until done() holds or the time is up.
template<typename Done>
bool waitUntil(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantrel"));

    SimulatorProcess fleet;
    if (!fleet.start(Printers)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }

    ScriptedPrompter prompter;
    TempSettings settings;
    settings.setValue(QStringLiteral("Network"), QStringLiteral("SnmpPort"), fleet.port());
    settings.setValue(QStringLiteral("Network"), QStringLiteral("BroadcastAddress"), QStringLiteral("127.0.0.1"));
    TempDatabase db;
    std::unique_ptr<TDMod> dmod = db.createDMod();
    TLogForm log;
    TMainForm form;
    form.show();
    if (!waitFor(&form, &TMainForm::formShown, 10000)) {
        std::fprintf(stderr, "the main window did not show\n");
        return 1;
    }

    // The inventory comes from a locate; then the grid shows every printer.
    form.btnLocatePrinter->trigger();
    if (!waitFor(form.locate(), &Locate::locateFinished, 60000)) {
        std::fprintf(stderr, "the locate did not end\n");
        return 1;
    }
    form.btnFilter->trigger();
    Dataset *printers = dmod->PrinterInfo;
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
                 qPrintable(prompter.texts().join(QLatin1Char('|'))));
    fleet.stop();
    return done && ready == Printers ? 0 : 1;
}
