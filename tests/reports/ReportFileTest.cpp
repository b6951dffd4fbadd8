/*
 * Checks report files: a laid-out report saved from ReportPreview as a .vrp file and loaded back
 * into a preview. A loaded file must hold each page as the Document paints it, look alike on
 * screen at every zoom, and print the same words in the same places on the same paper. Files that
 * are empty, foreign, newer, cut short, altered or inconsistent must be refused with a
 * std::runtime_error naming the file while the preview keeps its pages. The byte helpers alter a
 * saved file at fixed offsets, and answerFileDialog and whenModal answer the dialogs the preview's
 * actions open.
 */
#include "FileBytes.h"
#include "ReportFile.h"
#include "ReportFixture.h"
#include "WaitUntil.h"

#include <QCryptographicHash>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QtEndian>

#include <stdexcept>

namespace {

// The report file's layout as its header comment documents it.
constexpr int VersionAt = 8;
constexpr int WidthAt = 12;
constexpr int OrientationAt = 20;
constexpr int RightMarginAt = 29;
constexpr int TitleAt = 37;

// Overwrites four bytes at the offset with the value, most significant byte first, leaving the
// checksum as it was.
QByteArray withNumber(QByteArray bytes, qsizetype at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
    return bytes;
}

// The bytes with their checksum made to fit again, as a crafted file would.
QByteArray withChecksum(QByteArray bytes)
{
    // The last 32 bytes are a SHA-256 of everything before them; replacing them lets an altered
    // value reach the checks behind the checksum.
    bytes.chop(32);
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray withByte(QByteArray bytes, qsizetype at, char value)
{
    bytes[at] = value;
    return bytes;
}

QByteArray flipped(const QByteArray &bytes, qsizetype at)
{
    // XOR with a nonzero value always changes the byte, so the file differs from the good one at
    // exactly that offset.
    return withByte(bytes, at, char(bytes.at(at) ^ 0x5a));
}

QString pageLabel(const ReportPreview &preview)
{
    return preview.findChild<QLabel *>(QStringLiteral("PageLabel"))->text();
}

// Page `page` as the preview shows it.
QImage shown(ReportPreview &preview, int page)
{
    // Shows the page first, then grabs the widget named PreviewPage as an image.
    preview.showPage(page);
    return preview.findChild<QWidget *>(QStringLiteral("PreviewPage"))->grab().toImage();
}

// Where a picture of a page has ink, and how much.
struct Ink {
    QRect box;
    int pixels = 0;
};

Ink inkOf(const QImage &image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                ink.box |= QRect(x, y, 1, 1);
                ++ink.pixels;
            }
    return ink;
}

// Whether two pictures of a page show the same. A text played back from a
// report file may stand a fraction of a layout unit off, which shades its
// edges a little differently on screen: the ink must cover the same area,
// within a pixel, in nearly the same amount.
bool alike(const QImage &a, const QImage &b)
{
    const Ink inkA = inkOf(a);
    const Ink inkB = inkOf(b);
    const QMargins pixel(1, 1, 1, 1);
    // Sizes must match, a must have ink, each box must lie within the other grown by one pixel,
    // and the counts must differ by under 2%: with 10,000 ink pixels in a, up to 199 may differ.
    return a.size() == b.size() && inkA.pixels > 0 && inkA.box.marginsAdded(pixel).contains(inkB.box)
           && inkB.box.marginsAdded(pixel).contains(inkA.box) && std::abs(inkA.pixels - inkB.pixels) * 50 < inkA.pixels;
}

// Answers the next file dialog with path.
void answerFileDialog(const QString &path, QStringList *filters = nullptr)
{
    // If the next modal is not a file dialog the test fails and the window is closed, so it does
    // not stay open waiting for input.
    whenModal([path, filters](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            ADD_FAILURE() << "a file dialog was expected";
            modal->close();
            return;
        }
        // The dialog's filters are copied out before it is accepted, so the caller can check what
        // was offered.
        if (filters)
            *filters = dialog->nameFilters();
        dialog->selectFile(path);
        // Selecting the path and accepting hands the path back to the code that opened the dialog,
        // as a user's click would.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

} // namespace

class ReportFileTest : public ReportFixture
{
protected:
    // A report of several pages on each kind of paper, with bands that go on
    // over pages and a description printed as markup.
    void fillDatabase()
    {
        // 120 printers push report 1 over several pages, a 400-word description makes profile Long
        // continue past a page in report 2, a description written as HTML prints as markup, and 60
        // upload errors fill the landscape report 3.
        m_db.addPrinters(120);
        QString description;
        for (int i = 0; i < 400; ++i)
            description += QStringLiteral("Word%1 ").arg(i);
        addProfile(1, QStringLiteral("Long"), description, {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}});
        addProfile(2, QStringLiteral("Markup"), QStringLiteral("<html><body><b>Bold</b> &amp; plain</body></html>"),
                   {{1, QStringLiteral("three")}});
        for (int i = 1; i <= 60; ++i)
            addUploadError(QStringLiteral("127.0.3.%1").arg(i), QStringLiteral("fw%1.bin").arg(i),
                           QStringLiteral("Timed out"), QStringLiteral("12/14/2026 10:00"));
    }

    // Report `report` saved from its preview as a report file.
    QString savedReport(const Report::Document &document)
    {
        // m_files numbers each saved file, so no save overwrites an earlier one within a test.
        const QString path = m_out.filePath(QStringLiteral("saved%1.vrp").arg(++m_files));
        ReportPreview preview(document);
        preview.saveAs(path, ReportPreview::Format::ReportFile);
        return path;
    }

    // A small report file's bytes.
    QByteArray smallReportFile()
    {
        m_db.addPrinters(3);
        const auto document = layOut(1);
        return readFileBytes(savedReport(*document));
    }
};

TEST_F(ReportFileTest, ALoadedReportFilePagesZoomsAndPrintsAsTheReportDid)
{
    fillDatabase();
    // Report 3's document, shown by the second preview before a file replaces it.
    const auto other = layOut(3);
    for (int report : {1, 2, 3}) {
        const auto document = layOut(report);
        ASSERT_TRUE(document);
        ASSERT_GE(document->pageCount(), 2) << report;
        const QString file = savedReport(*document);

        ReportPreview original(*document);
        original.resize(900, 700);
        original.show();
        // The file opens in a preview that showed another report.
        ReportPreview loaded(*other);
        loaded.resize(900, 700);
        loaded.show();
        // Both previews must be on screen before loading, so the pages grabbed later reflect what
        // they show.
        ASSERT_TRUE(waitUntil([&] { return original.isVisible() && loaded.isVisible(); }));
        loaded.load(file);

        ASSERT_EQ(loaded.pageCount(), document->pageCount()) << report;
        // The file holds each page as the report paints it.
        const auto saved = Report::SavedReport::load(file);
        for (int page = 0; page < document->pageCount(); ++page) {
            QPicture painted;
            QPainter painter(&painted);
            document->paintPage(painter, page);
            painter.end();
            // The file's picture bytes must equal a QPicture recorded by painting the same page,
            // so the file stores the painting itself.
            EXPECT_EQ(QByteArray(saved->picture(page).data(), saved->picture(page).size()),
                      QByteArray(painted.data(), painted.size()))
                << report << " page " << page + 1;
        }
        EXPECT_EQ(loaded.pages().title(), document->definition().title);
        // Paper, margins and orientation come back from the file; the orientation is compared on
        // its own as well.
        EXPECT_TRUE(loaded.pages().pageLayout().isEquivalentTo(document->pageLayout())) << report;
        EXPECT_EQ(loaded.pages().pageLayout().orientation(), document->pageLayout().orientation()) << report;
        EXPECT_EQ(loaded.currentPage(), 0);
        EXPECT_EQ(pageLabel(loaded), QStringLiteral("Page 1 of %1").arg(document->pageCount()));

        for (const auto zoom :
             {ReportPreview::Zoom::Fit, ReportPreview::Zoom::PageWidth, ReportPreview::Zoom::Actual}) {
            original.setZoom(zoom);
            loaded.setZoom(zoom);
            // At each zoom the loaded preview scales pages as the report's own preview does.
            EXPECT_DOUBLE_EQ(loaded.pixelsPerInch(), original.pixelsPerInch()) << report;
            // Every page looks as it did.
            for (int page = 0; page < document->pageCount(); ++page)
                EXPECT_TRUE(alike(shown(loaded, page), shown(original, page))) << report << " page " << page + 1;
        }
        loaded.LastPage->trigger();
        EXPECT_EQ(pageLabel(loaded), QStringLiteral("Page %1 of %1").arg(document->pageCount()));

        // Printed, it is the report again, on the report's paper.
        const QString pdf = printWithOrientation(loaded, QStringLiteral("portrait"));
        EXPECT_EQ(lines(pdftotext(pdf)), lines(pdfText(*document))) << report;
        // Every word where the report prints it, to a hundredth of an inch.
        const QString originalPdf = printWithOrientation(original, QStringLiteral("portrait"));
        const QList<PdfWord> printed = pdfWords(pdf);
        const QList<PdfWord> expected = pdfWords(originalPdf);
        ASSERT_EQ(printed.size(), expected.size()) << report;
        ASSERT_FALSE(printed.isEmpty());
        for (int i = 0; i < printed.size(); ++i) {
            const PdfWord &p = printed.at(i);
            const PdfWord &e = expected.at(i);
            // 0.72 points is a hundredth of an inch at 72 points an inch; left, top and right
            // edges are compared, page and text exactly.
            EXPECT_TRUE(p.text == e.text && p.page == e.page && std::abs(p.xMin - e.xMin) < 0.72
                        && std::abs(p.yMin - e.yMin) < 0.72 && std::abs(p.xMax - e.xMax) < 0.72)
                << report << ": " << qPrintable(p.text) << " at " << p.xMin << "," << p.yMin << " for "
                << qPrintable(e.text) << " at " << e.xMin << "," << e.yMin;
        }
        // Report 3 is expected landscape, 792 by 612 points, though both printouts asked for
        // portrait, so the loaded pages keep the report's paper.
        const QString size = report == 3 ? QStringLiteral("792 x 612") : QStringLiteral("612 x 792");
        EXPECT_TRUE(pdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Page size:\\s+%1 pts").arg(size))))
            << qPrintable(pdfInfo(pdf));

        // Saved again, it keeps its pages.
        const QString again = m_out.filePath(QStringLiteral("again%1.vrp").arg(report));
        // Saving loaded pages as a report file writes them again, and the copy yields the same
        // text as the report.
        loaded.saveAs(again, ReportPreview::Format::ReportFile);
        const auto reloaded = Report::SavedReport::load(again);
        ASSERT_EQ(reloaded->pageCount(), document->pageCount());
        EXPECT_EQ(lines(pdfText(*reloaded)), lines(pdfText(*document))) << report;
    }
}

TEST_F(ReportFileTest, AFileThatIsNotAWholeReportFileIsRefusedAndThePreviewKeepsItsPages)
{
    const QByteArray good = smallReportFile();
    // The title length is a 32-bit big-endian number at TitleAt, followed by the title, a 32-bit
    // page count, and the first page's length and bytes; the assertion below shows the small
    // report is that single page followed by the 32-byte checksum.
    const qsizetype titleSize = qFromBigEndian<quint32>(good.constData() + TitleAt);
    const qsizetype countAt = TitleAt + 4 + titleSize;
    const qsizetype pageAt = countAt + 4;
    const qsizetype pageSize = qFromBigEndian<quint32>(good.constData() + pageAt);
    ASSERT_GT(pageSize, 100);
    ASSERT_EQ(good.size(), pageAt + 4 + pageSize + 32);

    const QString notReport = QStringLiteral("%1 is not a report file.");
    const QString newer = QStringLiteral(
        "%1 was saved in a newer report file format (version 2) and cannot be loaded.");
    const QString damaged = QStringLiteral("%1 is damaged or incomplete and cannot be loaded.");
    // Each case is a file's bytes and the message its load must throw. newer version keeps the old
    // checksum yet is called newer, so the version is judged before the checksum; cases wrapped in
    // withChecksum carry a matching checksum, so their huge, zero or inconsistent numbers must be
    // refused by checks on the values themselves. A file cut inside its first bytes, as left(5),
    // counts as damaged, while an empty file or a PDF is not a report file.
    const struct {
        const char *what;
        QByteArray bytes;
        QString message; // %1: the file
    } cases[] = {
        {"empty", QByteArray(), notReport},
        {"a PDF", QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n"), notReport},
        {"line ends changed", QByteArray(good).replace("\r\n", "\n"), notReport},
        {"newer version", withNumber(good, VersionAt, 2), newer},
        {"version 0", withChecksum(withNumber(good, VersionAt, 0)), damaged},
        {"cut in the magic", good.left(5), damaged},
        {"cut after the magic", good.left(8), damaged},
        {"cut in the version", good.left(10), damaged},
        {"cut after the version", good.left(12), damaged},
        {"cut in the margins", good.left(30), damaged},
        {"cut in the title", good.left(TitleAt + 6), damaged},
        {"cut in the first page", good.left(pageAt + 4 + pageSize / 2), damaged},
        {"cut before the checksum", good.left(good.size() - 32), damaged},
        {"cut in the checksum", good.left(good.size() - 1), damaged},
        {"a byte added", good + QByteArray(1, '\0'), damaged},
        {"paper width flipped", flipped(good, WidthAt + 3), damaged},
        {"orientation flipped", flipped(good, OrientationAt), damaged},
        {"title flipped", flipped(good, TitleAt + 5), damaged},
        {"page flipped", flipped(good, pageAt + 4 + pageSize / 2), damaged},
        {"checksum flipped", flipped(good, good.size() - 7), damaged},
        {"huge title length", withChecksum(withNumber(good, TitleAt, 0xffffffff)), damaged},
        {"huge page count", withChecksum(withNumber(good, countAt, 0xffffffff)), damaged},
        {"huge page length", withChecksum(withNumber(good, pageAt, 0xffffffff)), damaged},
        {"page length past the end", withChecksum(withNumber(good, pageAt, quint32(pageSize + 1))), damaged},
        {"huge paper", withChecksum(withNumber(good, WidthAt, 0xffffffff)), damaged},
        {"no paper", withChecksum(withNumber(good, WidthAt, 0)), damaged},
        {"margins wider than the paper", withChecksum(withNumber(good, RightMarginAt, 6000)), damaged},
        {"orientation unknown", withChecksum(withByte(good, OrientationAt, 7)), damaged},
        {"no pages", withChecksum(withNumber(good, countAt, 0)), damaged},
        {"a page that is no picture",
         withChecksum(good.left(pageAt + 4) + QByteArray(pageSize, '\x7f') + good.right(32)), damaged},
    };

    const auto document = layOut(2);
    ReportPreview preview(*document);
    preview.show();
    ASSERT_TRUE(waitUntil([&] { return preview.isVisible(); }));
    const QImage before = shown(preview, 0);
    int n = 0;
    for (const auto &c : cases) {
        const QString path = m_out.filePath(QStringLiteral("bad%1.vrp").arg(++n));
        // Each case is written to its own file and loaded into the same preview.
        writeFileBytes(path, c.bytes);
        try {
            preview.load(path);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.message.arg(path)) << c.what;
        }
        // After each refusal the preview still holds the same Document and draws page 1 pixel for
        // pixel as before.
        EXPECT_EQ(&preview.pages(), document.get()) << c.what;
        EXPECT_TRUE(shown(preview, 0) == before) << c.what;
    }
    const QString missing = m_out.filePath(QStringLiteral("missing.vrp"));
    try {
        preview.load(missing);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const std::runtime_error &error) {
        // A missing file throws too, with the reason its opening failed.
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("Cannot open %1: No such file or directory").arg(missing));
    }
    // The good file loads after all of them.
    const QString path = m_out.filePath(QStringLiteral("good.vrp"));
    writeFileBytes(path, good);
    preview.load(path);
    // The good bytes, written under a new name, load after all the refusals, and the preview no
    // longer points at the laid-out document.
    EXPECT_NE(&preview.pages(), document.get());
    EXPECT_EQ(preview.pages().title(), QStringLiteral("Basic Printer List"));
}

TEST_F(ReportFileTest, OpenShowsWhyAFileIsRefusedAndSaveOffersWhatLoadedPagesCanBecome)
{
    const QByteArray good = smallReportFile();
    const QString goodPath = m_out.filePath(QStringLiteral("list.vrp"));
    writeFileBytes(goodPath, good);
    const QString cutPath = m_out.filePath(QStringLiteral("cut.vrp"));
    // Half of a good file, which load refuses as damaged.
    writeFileBytes(cutPath, good.left(good.size() / 2));

    const auto document = layOut(3);
    ReportPreview preview(*document);
    preview.show();
    ASSERT_TRUE(waitUntil([&] { return preview.isVisible(); }));

    // The open dialog offers report files; a refused file is named in a box
    // and the report stays.
    QStringList filters;
    answerFileDialog(cutPath, &filters);
    QString shownText;
    // Handles the modal that is a message box: keeps its text and closes it.
    whenModal([](QWidget *modal) { return qobject_cast<QMessageBox *>(modal) != nullptr; },
              [&](QWidget *modal) {
                  shownText = static_cast<QMessageBox *>(modal)->text();
                  modal->close();
              });
    // The action opens the file dialog, whose first filter must be report files, then shows the
    // refusal in a box; the preview keeps its document.
    preview.LoadReport->trigger();
    EXPECT_EQ(filters.value(0), QStringLiteral("Report file (*.vrp)"));
    EXPECT_EQ(shownText, QStringLiteral("%1 is damaged or incomplete and cannot be loaded.").arg(cutPath));
    EXPECT_EQ(&preview.pages(), document.get());

    answerFileDialog(goodPath);
    preview.LoadReport->trigger();
    // The good file replaces report 3's landscape pages with report 1's portrait ones.
    EXPECT_EQ(preview.pages().title(), QStringLiteral("Basic Printer List"));
    EXPECT_EQ(preview.pages().pageLayout().orientation(), QPageLayout::Portrait);

    // The loaded pages save as a report file or a PDF, not through the
    // report's export filters.
    answerFileDialog(m_out.filePath(QStringLiteral("copy")), &filters);
    // Saved under copy with the first filter selected, the pages land as copy.pdf.
    preview.SaveReport->trigger();
    EXPECT_EQ(filters, (QStringList{QStringLiteral("PDF document (*.pdf)"), QStringLiteral("Report file (*.vrp)")}));
    EXPECT_TRUE(readFileBytes(m_out.filePath(QStringLiteral("copy.pdf"))).startsWith("%PDF-"));
    // Text, CSV and HTML exports of loaded pages throw, and no file named x is left behind.
    for (const auto format : {ReportPreview::Format::Text, ReportPreview::Format::Csv, ReportPreview::Format::Html})
        EXPECT_THROW(preview.saveAs(m_out.filePath(QStringLiteral("x")), format), std::runtime_error);
    EXPECT_FALSE(QFile::exists(m_out.filePath(QStringLiteral("x"))));
}
