/*
 * Tests a ReportPreview over a laid-out report: paging with its navigation actions, zooming,
 * saving in each format, and printing through its own commands to a PDF that is read back.
 * Painting happens later than the action that asks for it, so each check clears a QSignalSpy on
 * pagePainted and waits for a paint before comparing the painted page number. Saved and printed
 * output is compared with the document's own text, CSV, HTML and PDF-text renderings, so the
 * preview may add nothing of its own.
 */
#include "ReportPreview.h"
#include "ReportFixture.h"
#include "WaitUntil.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>

class ReportPreviewTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        // 120 printers make report 1 long enough for the page count the next assertion needs.
        m_db.addPrinters(120);
        m_document = layOut(1);
        ASSERT_TRUE(m_document);
        // The step table below reaches page index 2, so a report of fewer than three pages could
        // not satisfy it.
        ASSERT_GE(m_document->pageCount(), 3);
    }

    // The label is found by its object name, so the widget must keep the name PageLabel for every
    // test that reads it.
    static QString pageLabel(const ReportPreview &preview)
    {
        return preview.findChild<QLabel *>(QStringLiteral("PageLabel"))->text();
    }

    std::unique_ptr<Report::Document> m_document;
};

TEST_F(ReportPreviewTest, PagesThroughTheReport)
{
    ReportPreview preview(*m_document);
    // Each emission carries the zero-based index of the page just painted as its first argument.
    QSignalSpy painted(&preview, &ReportPreview::pagePainted);
    preview.show();
    // The first paint comes from the event loop after show, not from show itself, so the test
    // waits for it.
    ASSERT_TRUE(waitUntil([&] { return !painted.isEmpty(); }));
    EXPECT_EQ(painted.first().first().toInt(), 0);
    const int pages = m_document->pageCount();
    EXPECT_EQ(pageLabel(preview), QStringLiteral("Page 1 of %1").arg(pages));
    EXPECT_FALSE(preview.PreviousPage->isEnabled());
    EXPECT_FALSE(preview.FirstPage->isEnabled());

    // Each step pairs an action with the zero-based page expected after it, starting on page 0:
    // Next gives 1, Next gives 2, Previous gives 1, Last gives pages - 1, First gives 0.
    const struct {
        QAction *action;
        int page;
    } steps[] = {
        {preview.NextPage, 1},         {preview.NextPage, 2},  {preview.PreviousPage, 1},
        {preview.LastPage, pages - 1}, {preview.FirstPage, 0},
    };
    for (const auto &step : steps) {
        // Cleared first so that the wait below sees only the paint this step caused.
        painted.clear();
        step.action->trigger();
        // The current page and the label are checked right after trigger, so both must change at
        // once and not on the later paint.
        EXPECT_EQ(preview.currentPage(), step.page);
        EXPECT_EQ(pageLabel(preview), QStringLiteral("Page %1 of %2").arg(step.page + 1).arg(pages));
        ASSERT_TRUE(waitUntil([&] { return !painted.isEmpty(); })) << step.page;
        // The last emission is checked because one step may cause more than one paint.
        EXPECT_EQ(painted.last().first().toInt(), step.page);
    }
    preview.LastPage->trigger();
    EXPECT_FALSE(preview.NextPage->isEnabled());
    EXPECT_FALSE(preview.LastPage->isEnabled());
    EXPECT_TRUE(preview.PreviousPage->isEnabled());
}

TEST_F(ReportPreviewTest, ZoomFitsTheWholePageOrItsWidthOrShowsActualSize)
{
    ReportPreview preview(*m_document);
    // A window wider than it is tall makes fit-to-page and fit-to-width give different scales.
    preview.resize(900, 500);
    preview.show();
    ASSERT_TRUE(waitUntil([&] { return preview.isVisible(); }));
    auto *page = preview.findChild<QWidget *>(QStringLiteral("PreviewPage"));
    auto *scroll = preview.findChild<QWidget *>(QStringLiteral("PreviewScroll"));
    ASSERT_TRUE(page && scroll);

    preview.ZoomTo100->trigger();
    EXPECT_DOUBLE_EQ(preview.pixelsPerInch(), preview.logicalDpiX());
    // At 100% the page widget is the 8.5-inch page width at the screen's logical DPI, rounded up;
    // at 96 DPI that is 816 pixels.
    EXPECT_EQ(page->width(), qCeil(8.5 * preview.logicalDpiX()));

    preview.ZoomToFit->trigger();
    EXPECT_EQ(preview.zoom(), ReportPreview::Zoom::Fit);
    // Fit scales the whole page height into the scroll area's height.
    EXPECT_LE(page->height(), scroll->height());
    const qreal fit = preview.pixelsPerInch();

    preview.ZoomToWidth->trigger();
    // Fitting the width of this wide window needs a larger scale than fitting the page, so the
    // page then overflows the area vertically.
    EXPECT_GT(preview.pixelsPerInch(), fit);
    EXPECT_LE(page->width(), scroll->width());
    EXPECT_GT(page->height(), scroll->height());

    // Fit follows the window's size.
    preview.ZoomToFit->trigger();
    // The zoom is recomputed only after the resize event is handled, so the new scale is waited
    // for and not read at once.
    preview.resize(900, 800);
    ASSERT_TRUE(waitUntil([&] { return preview.pixelsPerInch() > fit; }));
}

TEST_F(ReportPreviewTest, SavesThroughEachFilter)
{
    ReportPreview preview(*m_document);
    // The filters are checked in this order as well as by content.
    EXPECT_EQ(ReportPreview::saveFilters(),
              (QStringList{QStringLiteral("Text file (*.txt)"), QStringLiteral("Comma separated text file (*.csv)"),
                           QStringLiteral("HTML document (*.htm *.html)"), QStringLiteral("PDF document (*.pdf)"),
                           QStringLiteral("Report file (*.vrp)")}));
    // Each case expects the file to hold exactly the bytes of the document's own rendering in that
    // format.
    const struct {
        ReportPreview::Format format;
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {ReportPreview::Format::Text, "r.txt", m_document->toText()},
        {ReportPreview::Format::Csv, "r.csv", m_document->toCsv()},
        {ReportPreview::Format::Html, "r.html", m_document->toHtml()},
    };
    for (const auto &c : cases) {
        const QString path = m_out.filePath(QString::fromLatin1(c.name));
        preview.saveAs(path, c.format);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(file.readAll(), c.bytes) << c.name;
        // The count from SetUp shows that every format carries the report's summary line.
        EXPECT_TRUE(c.bytes.contains("Total Printer Count is 120")) << c.name;
    }
    const QString pdf = m_out.filePath(QStringLiteral("r.pdf"));
    preview.saveAs(pdf, ReportPreview::Format::Pdf);
    // pdftotext ends each page with a form feed, so the number of '\f' characters equals the
    // number of printed pages.
    const QString text = pdftotext(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Basic Printer List")));
    EXPECT_EQ(text.count(QLatin1Char('\f')), m_document->pageCount());

    // An unwritable path is reported with std::runtime_error, not by a silent failure.
    EXPECT_THROW(preview.saveAs(m_out.filePath(QStringLiteral("no/such/dir/r.csv")), ReportPreview::Format::Csv),
                 std::runtime_error);
}

// What Print puts on paper, read back from a PDF printed through the
// preview's own Printer Setup and Print commands.
class ReportPrintTest : public ReportFixture
{ };

TEST_F(ReportPrintTest, PrintsOnTheReportsOwnPageWhateverPrinterSetupChose)
{
    // 240 printers and 90 upload errors make reports 1 and 3 each span two or more pages.
    m_db.addPrinters(240);
    // Row i gets address 127.0.3.i and file fwi.bin, with the minute i % 60 in two digits; for i =
    // 75 the time is 10:15.
    for (int i = 1; i <= 90; ++i)
        addUploadError(QStringLiteral("127.0.3.%1").arg(i), QStringLiteral("fw%1.bin").arg(i),
                       QStringLiteral("Timed out"),
                       QStringLiteral("12/14/2026 10:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
    // Each case chooses the orientation opposite to the report's own and expects pdfinfo to show
    // the report's page size anyway; row holds %1, filled with 1 to rows.
    const struct {
        int report;
        QString chosen;
        QString pageSize;
        QString row; // %1: 1 to rows
        int rows;
    } cases[] = {
        {1, QStringLiteral("landscape"), QStringLiteral("612 x 792 pts"), QStringLiteral("10.0.0.%1"), 240},
        {3, QStringLiteral("portrait"), QStringLiteral("792 x 612 pts"), QStringLiteral("fw%1.bin"), 90},
    };
    for (const auto &c : cases) {
        const auto document = layOut(c.report);
        ASSERT_TRUE(document);
        ASSERT_GE(document->pageCount(), 2) << c.report;
        ReportPreview preview(*document);
        preview.show();
        const QString pdf = printWithOrientation(preview, c.chosen);

        const QString info = pdfInfo(pdf);
        // 612 x 792 points is 8.5 by 11 inches at 72 points per inch, so report 1 must come out
        // portrait and report 3 landscape.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+") + c.pageSize)))
            << c.report << ": " << qPrintable(info);
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(document->pageCount()))))
            << c.report << ": " << qPrintable(info);

        // Every row and every page's footer reached the paper, on the page the preview shows them.
        const QStringList pages = pdftotext(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        ASSERT_EQ(pages.size(), document->pageCount()) << c.report;
        const QString all = pages.join(QLatin1Char('\n'));
        for (int row = 1; row <= c.rows; ++row) {
            const QRegularExpression word(
                QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(c.row.arg(row))));
            EXPECT_TRUE(all.contains(word)) << c.report << ": " << qPrintable(c.row.arg(row));
        }
        // The last line of each printed page must end with its one-based page number, as the
        // footer shows it in the preview.
        for (int p = 0; p < pages.size(); ++p)
            EXPECT_TRUE(lines(pages.at(p)).last().endsWith(QStringLiteral("Page %1").arg(p + 1)))
                << c.report << ": " << qPrintable(lines(pages.at(p)).last());
        // The whole printed text must match the document's own PDF text line for line, so nothing
        // is reflowed between preview and printer.
        EXPECT_EQ(lines(pdftotext(pdf)), lines(pdfText(*document))) << c.report;
    }
}
