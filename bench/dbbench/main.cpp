// Median time of RefreshPrinterGrid (re-read of the printer list and locate of
// the current printer) over a database of 10,000 printers, with the list's
// table model attached as the printer grid has it; and the time to bring every
// one of those rows up to date one by one (refreshRow), as a status update does.
#include "Database.h"
#include "DatasetModel.h"
#include "FreshDatabase.h"
#include "PrinterList.h"
#include "ScriptedPrompter.h"
#include "frmDMod.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Printers = 10000;
// An odd count, so that after sorting the median is a single sample, times[10].
constexpr int Runs = 21;

void fill(const QString &file)
{
    Database db(QStringLiteral("bench"));
    db.open(file);
    db.beginTransaction();
    for (int n = 1; n <= Printers; ++n)
        db.execute(QStringLiteral("INSERT INTO tblPrinterInfo (PrinterID, PrinterStatus, IPByte1, IPByte2, IPByte3, "
                                  "IPByte4, PrinterName, PrinterLocation, PrinterType, FirmwareVersion, New) "
                                  "VALUES (?, 'Ready', 10, ?, ?, ?, ?, ?, 'TH2', '1.00', 0)"),
                   {QStringLiteral("P%1").arg(n, 5, 10, QLatin1Char('0')), (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF,
                    QStringLiteral("Printer %1").arg(n), QStringLiteral("Site %1").arg(n % 17)});
    db.commit();
    // Closed before the data module opens the same file.
    db.close();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    try {
        const QString printers = QDir(dir.path()).filePath(QStringLiteral("Vantrel.mdb"));
        const QString reports = QDir(dir.path()).filePath(QStringLiteral("Reports.mdb"));
        // Creates both database files before fill writes into the printers file.
        createVantrelDatabase(printers);
        createReportsDatabase(reports);
        fill(printers);

        TDMod::Options options;
        options.printersFile = printers;
        options.reportsFile = reports;
        options.appDir = dir.path();
        options.user = QStringLiteral("Tarveth");
        options.password = QString();
        options.quitOnTerminate = false;
        // A box while building means the bench measures a broken module.
        ScriptedPrompter prompter;
        TDMod dmod(options, prompter);
        if (!prompter.shown().isEmpty()) {
            std::fprintf(stderr, "data module: %s\n", qPrintable(prompter.lastText()));
            return 1;
        }
        // Makes sure the module read every filled row before anything is timed.
        if (dmod.PrinterInfo->recordCount() != Printers) {
            std::fprintf(stderr, "expected %d printers, found %d\n", Printers, dmod.PrinterInfo->recordCount());
            return 1;
        }
        // A view attached to the list's model, so each refresh also pays for updating an attached
        // view, as the printer grid does.
        QTableView grid;
        grid.setModel(dmod.PrinterInfo->model());
        // A printer in the middle is made current; every refresh must bring it back, which is
        // checked after each run.
        dmod.PrinterInfo->moveTo(Printers / 2);
        const QString current = dmod.PrinterInfo->value(QStringLiteral("PrinterID")).toString();

        std::vector<double> times;
        for (int i = 0; i < Runs; ++i) {
            QElapsedTimer t;
            t.start();
            RefreshPrinterGrid(dmod);
            times.push_back(double(t.nsecsElapsed()) / 1e6);
            if (dmod.PrinterInfo->value(QStringLiteral("PrinterID")).toString() != current) {
                std::fprintf(stderr, "current printer lost\n");
                return 1;
            }
        }
        std::sort(times.begin(), times.end());
        std::printf("refresh_10k_ms: %.2f ms\n", times[times.size() / 2]);

        // A second connection changes every status behind the data module, so each refreshRow has
        // to read the new value rather than keep the old one.
        Database other(QStringLiteral("writer"));
        other.open(printers);
        other.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Head Up'"));
        other.close();
        // The keys are gathered before the clock starts, so only the refreshes are timed.
        QStringList keys;
        for (int i = 0; i < dmod.PrinterInfo->recordCount(); ++i)
            keys << dmod.PrinterInfo->value(i, QStringLiteral("PrinterID")).toString();
        QElapsedTimer t;
        t.start();
        for (const QString &key : std::as_const(keys))
            dmod.PrinterInfo->refreshRow(QStringLiteral("PrinterID"), key);
        const double rowsMs = double(t.nsecsElapsed()) / 1e6;
        // Checked after the timing, so the check adds nothing to the figure; any row still showing
        // the old status fails the run.
        for (int i = 0; i < dmod.PrinterInfo->recordCount(); ++i) {
            if (dmod.PrinterInfo->value(i, QStringLiteral("PrinterStatus")).toString() != QLatin1String("Head Up")) {
                std::fprintf(stderr, "row %d not refreshed\n", i);
                return 1;
            }
        }
        std::printf("refresh_rows_10k_ms: %.2f ms\n", rowsMs);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
