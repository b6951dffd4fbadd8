// Report 1, "Basic Printer List", over 10,000 printers in 200 locations:
//  report1_10k_first_page_ms  RunReport until the preview has painted its first page
//  report1_10k_pdf_ms         query, layout and every page written to a PDF file
//  report1_10k_csv_vs_sqlite3 our CSV export (query to file) over sqlite3 -csv writing
//                             the same query's rows, both in this run
#include "BenchEnvironment.h"
#include "ReportForm.h"
#include "ReportPreview.h"
#include "SqlTexts.h"
#include "TempDatabase.h"
#include "frmCore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// With the multiplier 37 in spreadLocations, which shares no factor with 200, any 200 consecutive
// numeric ID parts land once in each of the 200 locations.
constexpr int Printers = 10000;
constexpr int Locations = 200;
// An odd count, so median() returns the true middle run, the third of five.
constexpr int Runs = 5;

// Spreads the printers over the locations so that name order and location
// order disagree, as in a real inventory: nearly every printer its own group.
void spreadLocations(const TempDatabase &db)
{
    // The numeric part starts at the second character of PrinterID. Example: part 5 gives 5*37 =
    // 185, so 'Location 185'; part 6 gives 222 % 200 = 22, so 'Location 022'. The zero padding
    // keeps text order equal to numeric order.
    db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterLocation = 'Location ' || "
                              "printf('%03d', (CAST(substr(PrinterID, 2) AS INTEGER) * 37) % ?)"),
               {Locations});
}

// Takes a copy, so sorting leaves the caller's vector alone. Each caller passes exactly Runs
// values, so index size/2 (here 2) always exists.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Catches the preview as it is shown and closes it once its first page is painted.
class FirstPageProbe : public QObject
{
public:
    // main restarts this clock just before each RunReport. The pagePainted handler reads it.
    QElapsedTimer clock;
    // A negative value means no page has been painted yet. main resets it before each run and
    // fails if it is still negative afterwards.
    double paintedMs = -1;

protected:
    // Installed on the application, so it sees events for every object. It only observes and never
    // consumes.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *preview = qobject_cast<ReportPreview *>(watched);
            // Show can arrive more than once for one preview, and this check keeps it from
            // connecting twice. QPointer turns null when a preview is destroyed, so a later
            // preview at the same address still gets connected.
            if (preview && preview != m_connected) {
                m_connected = preview;
                connect(preview, &ReportPreview::pagePainted, this, [this, preview] {
                    // Only the first paint is timed. Later paints before the dialog closes are
                    // ignored.
                    if (paintedMs < 0)
                        paintedMs = clock.nsecsElapsed() / 1e6;
                    // Queued rather than called directly, so the dialog is not rejected from
                    // inside its own paint signal. It is tied to the preview, so the call is
                    // dropped if the preview is already gone.
                    QTimer::singleShot(0, preview, &QDialog::reject);
                });
            }
        }
        return false;
    }

private:
    QPointer<ReportPreview> m_connected;
};

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    TempDatabase db;
    const QDir dir(db.dir());
    const QString file = db.printersFile();
    try {
        db.addPrinters(Printers);
        spreadLocations(db);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "set-up failed: %s\n", error.what());
        return 1;
    }
    // Relative paths from here on resolve inside the temporary database directory.
    QDir::setCurrent(db.dir());

    std::vector<double> firstPage;
    FirstPageProbe probe;
    app.installEventFilter(&probe);
    for (int run = 0; run < Runs; ++run) {
        probe.paintedMs = -1;
        probe.clock.start();
        RunReport(1, {});
        if (probe.paintedMs < 0) {
            std::fprintf(stderr, "the preview painted no page\n");
            return 1;
        }
        firstPage.push_back(probe.paintedMs);
    }
    // Removed so the PDF and CSV runs are not watched.
    app.removeEventFilter(&probe);

    std::vector<double> pdf;
    int pages = 0;
    // Each run builds its own core and form, so the time covers query and layout as well as the
    // PDF write.
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        TCoreForm core(file);
        const auto form = createReportForm(1, core, {});
        const auto document = form->document();
        document->savePdf(dir.filePath(QStringLiteral("report1.pdf")));
        pdf.push_back(clock.nsecsElapsed() / 1e6);
        // Reported next to the median, taken from the last run.
        pages = document->pageCount();
    }

    std::vector<double> ours;
    std::vector<double> theirs;
    const QString sql = QString::fromUtf8(SqlTexts::ReportPrinterList)
                        + QStringLiteral(" ORDER BY tblPrinterInfo.PrinterName COLLATE NOCASE;");
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        {
            TCoreForm core(file);
            const auto form = createReportForm(1, core, {});
            QFile out(dir.filePath(QStringLiteral("ours.csv")));
            if (!out.open(QIODevice::WriteOnly) || out.write(form->document()->toCsv()) < 0)
                return 1;
        }
        ours.push_back(clock.nsecsElapsed() / 1e6);

        // The same clock is restarted, so sqlite3's time also includes starting the process.
        clock.start();
        QProcess sqlite;
        sqlite.setStandardOutputFile(dir.filePath(QStringLiteral("sqlite3.csv")));
        sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QStringLiteral("-readonly"), file, sql});
        // A run that takes longer than 60 s or exits with a nonzero code aborts the whole
        // benchmark.
        if (!sqlite.waitForFinished(60000) || sqlite.exitCode() != 0) {
            std::fprintf(stderr, "sqlite3 failed: %s\n", qPrintable(sqlite.readAllStandardError()));
            return 1;
        }
        theirs.push_back(clock.nsecsElapsed() / 1e6);
    }

    std::printf("report1_10k_first_page_ms: %.1f ms\n", median(firstPage));
    std::printf("report1_10k_pdf_ms: %.1f ms (%d pages)\n", median(pdf), pages);
    // Above 1 means our export took longer than sqlite3.
    std::printf("report1_10k_csv_vs_sqlite3: %.2f (ours %.1f ms, sqlite3 %.1f ms)\n", median(ours) / median(theirs),
                median(ours), median(theirs));
    return 0;
}
