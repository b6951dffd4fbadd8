#include "ReportPreview.h"
#include "ReportFixture.h"
#include "WaitUntil.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>

class ReportPreviewTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        m_db.addPrinters(120);
        m_document = layOut(1);
        ASSERT_TRUE(m_document);
        ASSERT_GE(m_document->pageCount(), 3);
    }

    static QString pageLabel(const ReportPreview &preview)
    {
        return preview.findChild<QLabel *>(QStringLiteral("PageLabel"))->text();
    }

    std::unique_ptr<Report::Document> m_document;
};

TEST_F(ReportPreviewTest, PagesThroughTheReport)
{
    ReportPreview preview(*m_document);
    QSignalSpy painted(&preview, &ReportPreview::pagePainted);
    preview.show();
    ASSERT_TRUE(waitUntil([&] { return !painted.isEmpty(); }));
    EXPECT_EQ(painted.first().first().toInt(), 0);
    const int pages = m_document->pageCount();
    EXPECT_EQ(pageLabel(preview), QStringLiteral("Page 1 of %1").arg(pages));
    EXPECT_FALSE(preview.PreviousPage->isEnabled());
    EXPECT_FALSE(preview.FirstPage->isEnabled());

    const struct {
        QAction *action;
        int page;
    } steps[] = {
        {preview.NextPage, 1},         {preview.NextPage, 2},  {preview.PreviousPage, 1},
        {preview.LastPage, pages - 1}, {preview.FirstPage, 0},
    };
    for (const auto &step : steps) {
        painted.clear();
        step.action->trigger();
        EXPECT_EQ(preview.currentPage(), step.page);
        EXPECT_EQ(pageLabel(preview), QStringLiteral("Page %1 of %2").arg(step.page + 1).arg(pages));
        ASSERT_TRUE(waitUntil([&] { return !painted.isEmpty(); })) << step.page;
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
    preview.resize(900, 500);
    preview.show();
    ASSERT_TRUE(waitUntil([&] { return preview.isVisible(); }));
    auto *page = preview.findChild<QWidget *>(QStringLiteral("PreviewPage"));
    auto *scroll = preview.findChild<QWidget *>(QStringLiteral("PreviewScroll"));
    ASSERT_TRUE(page && scroll);

    preview.ZoomTo100->trigger();
    EXPECT_DOUBLE_EQ(preview.pixelsPerInch(), preview.logicalDpiX());
    EXPECT_EQ(page->width(), qCeil(8.5 * preview.logicalDpiX()));

    preview.ZoomToFit->trigger();
    EXPECT_EQ(preview.zoom(), ReportPreview::Zoom::Fit);
    EXPECT_LE(page->height(), scroll->height());
    const qreal fit = preview.pixelsPerInch();

    preview.ZoomToWidth->trigger();
    EXPECT_GT(preview.pixelsPerInch(), fit);
    EXPECT_LE(page->width(), scroll->width());
    EXPECT_GT(page->height(), scroll->height());

    // Fit follows the window's size.
    preview.ZoomToFit->trigger();
    preview.resize(900, 800);
    ASSERT_TRUE(waitUntil([&] { return preview.pixelsPerInch() > fit; }));
}

TEST_F(ReportPreviewTest, SavesThroughEachFilter)
{
    ReportPreview preview(*m_document);
    EXPECT_EQ(ReportPreview::saveFilters(),
              (QStringList{QStringLiteral("Text file (*.txt)"), QStringLiteral("Comma separated text file (*.csv)"),
                           QStringLiteral("HTML document (*.htm *.html)"), QStringLiteral("PDF document (*.pdf)")}));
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
        EXPECT_TRUE(c.bytes.contains("Total Printer Count is 120")) << c.name;
    }
    const QString pdf = m_out.filePath(QStringLiteral("r.pdf"));
    preview.saveAs(pdf, ReportPreview::Format::Pdf);
    const QString text = pdftotext(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Basic Printer List")));
    EXPECT_EQ(text.count(QLatin1Char('\f')), m_document->pageCount());

    EXPECT_THROW(preview.saveAs(m_out.filePath(QStringLiteral("no/such/dir/r.csv")), ReportPreview::Format::Csv),
                 std::runtime_error);
}
