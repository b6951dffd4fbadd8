// Locate over 5,000 simulated printers: the console's main window presses
// Locate, the fleet (a separate process) answers through its locate
// endpoint, and at the end of the 10-second window the printers stored in
// the inventory and shown in the grid are counted.

#include "SimulatorProcess.h"

#include "Dataset.h"
#include "Locate.h"
#include "PrinterGridModel.h"
#include "ScriptedPrompter.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "frmDMod.h"
#include "frmLog.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int Printers = 5000;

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

    QElapsedTimer clock;
    clock.start();
    form.btnLocatePrinter->trigger();
    if (!waitFor(form.locate(), &Locate::locateFinished, 30000)) {
        std::fprintf(stderr, "the locate window did not end\n");
        return 1;
    }
    const double windowMs = clock.nsecsElapsed() / 1e6;

    const int stored = db.select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo WHERE New <> 0"))
                           .first().value(0).toInt();
    const int shown = form.printerGridModel()->rowCount();
    std::printf("locate_5k_stored: %d printers\n", qMin(stored, shown));
    std::fprintf(stderr, "stored %d, shown %d, window %.0f ms, boxes: %s\n", stored, shown, windowMs,
                 qPrintable(prompter.texts().join(QLatin1Char('|'))));
    fleet.stop();
    return stored == Printers && shown == Printers ? 0 : 1;
}
