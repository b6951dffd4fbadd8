/*
 * Checks what the reports print and export: PDF text and word boxes read back through the
 * fixture's pdftotext helpers, CSV records split by csvRecords, the fixed-width text export read
 * through TextTable, and HTML rows matched by regular expressions. Further tests cover the page
 * footer's date and time text, how Save As picks a format from a file name, the symbols the
 * reports library exports, saves that fail under a file-size limit set by FileSizeLimit, and
 * saving through the preview's file dialog. Most tests fill the fixture's database, lay out a
 * report by number, then compare its outputs.
 */
#include "DateTime.h"
#include "ReportFixture.h"
#include "ReportPreview.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTimer>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

using Report::BandKind;

namespace {

// Paper in points, as pdftotext gives word boxes.
constexpr double PointsPerInch = 72;

// RFC 4180 records of a CSV export.
QList<QStringList> csvRecords(const QByteArray &csv)
{
    // Walks the text one character at a time with a quoted flag: inside quotes a doubled quote is
    // one quote and commas or line breaks stay in the field; outside, a comma ends a field and
    // CRLF ends a record. Example: a,"b""c" then CRLF gives one record {a, b"c}. Only a CRLF
    // closes a record, so text after the last one is not returned.
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    const QString text = QString::fromUtf8(csv);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // The look-ahead tells an escaped quote from the closing one.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record.append(field);
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

// The text export read back through its column header: where each heading
// stands, and what stands under it on a line.
class TextTable
{
public:
    // The header is the first line that holds every heading; m_columns keeps where each heading
    // starts, in characters. With no such line m_columns stays empty.
    TextTable(const QByteArray &text, const QStringList &headings)
        : m_lines(QString::fromUtf8(text).split(QLatin1Char('\n')))
    {
        for (const QString &line : m_lines) {
            QList<int> at;
            for (const QString &heading : headings)
                at.append(int(line.indexOf(heading)));
            // indexOf gives -1 for a heading the line lacks, so only a line with all of them is
            // taken.
            if (!at.contains(-1)) {
                m_columns = at;
                return;
            }
        }
    }

    const QList<int> &columns() const { return m_columns; }
    int lineCount() const { return int(m_lines.size()); }
    // The text on line from heading c up to the next heading (all: to the
    // end of the line), trailing blanks dropped. A text that starts before
    // or after its heading shows as a blank or a letter out of place.
    QString cell(int line, int c, bool all = false) const
    {
        const QString &text = m_lines.at(line);
        const int from = m_columns.at(c);
        // The last column, or any column read with all, runs to the end of the line. Example:
        // columns {0, 20, 38} make cell(l, 1) the 18 characters from 20.
        const int to = all || c + 1 == m_columns.size() ? int(text.size()) : m_columns.at(c + 1);
        // On a line shorter than from, mid gives an empty string, so a short line reads as blank
        // cells.
        QString cell = text.mid(from, to - from);
        while (!cell.isEmpty() && cell.back() == QLatin1Char(' '))
            cell.chop(1);
        return cell;
    }
    QStringList cells(int line) const
    {
        QStringList result;
        for (int c = 0; c < m_columns.size(); ++c)
            result.append(cell(line, c));
        return result;
    }
    // The first line from `from` on whose text under heading c is value; -1 when none.
    int find(int c, const QString &value, int from = 0) const
    {
        for (int line = from; line < lineCount(); ++line)
            if (line >= 0 && m_columns.size() > c && cell(line, c) == value)
                return line;
        return -1;
    }

private:
    QStringList m_lines;
    QList<int> m_columns;
};

// A text cut to its room on a line of the text export: shortened with an ellipsis.
QString cut(const QString &text, int room)
{
    // The result is never longer than room: a longer text keeps room - 1 characters plus the
    // ellipsis, so with room 5, "abcdefg" becomes "abcd…".
    return text.size() <= room ? text : text.left(room - 1) + QChar(0x2026);
}

} // namespace

// Adds savePdf, which writes a laid-out document to a fresh out<n>.pdf file and returns its path
// for pdfWords.
class ReportOutputTest : public ReportFixture
{
protected:
    QString savePdf(const Report::Document &document)
    {
        const QString pdf = m_out.filePath(QStringLiteral("out%1.pdf").arg(++m_files));
        document.savePdf(pdf);
        return pdf;
    }
};

// The first three descriptions must reach every output unchanged, tags included; only the one
// written as an HTML document is rendered, giving plain text.
TEST_F(ReportOutputTest, PlainDescriptionsPrintAsStoredAndOnlyAnHtmlDocumentAsMarkup)
{
    const struct {
        QString stored;
        QString printed;
    } cases[] = {
        {QStringLiteral("a < b and c > d"), QStringLiteral("a < b and c > d")},
        {QStringLiteral("Uses <b>bold</b> &amp; more"), QStringLiteral("Uses <b>bold</b> &amp; more")},
        {QStringLiteral("keep <script>x()</script> all"), QStringLiteral("keep <script>x()</script> all")},
        {QStringLiteral("<html><body><b>Bold</b> &amp; plain</body></html>"), QStringLiteral("Bold & plain")},
    };
    int id = 0;
    for (const auto &c : cases) {
        ++id;
        addProfile(id, QStringLiteral("Profile%1").arg(id), c.stored, {{1, QStringLiteral("v%1").arg(id)}});
    }
    const auto document = layOut(2);
    ASSERT_TRUE(document);
    // Joining the lines with spaces lets a description wrapped over two printed lines still match
    // as one string.
    const QString pdf = lines(pdfText(*document)).join(QLatin1Char(' '));
    const QString csv = QString::fromUtf8(document->toCsv());
    const QString html = QString::fromUtf8(document->toHtml());
    const QString text = QString::fromUtf8(document->toText());
    for (const auto &c : cases) {
        EXPECT_TRUE(pdf.contains(c.printed)) << qPrintable(c.stored) << " | " << qPrintable(pdf);
        EXPECT_TRUE(csv.contains(c.printed)) << qPrintable(c.stored);
        EXPECT_TRUE(text.contains(c.printed)) << qPrintable(c.stored);
        // The HTML export must escape the printed text, so literal markup shows as text and is not
        // interpreted.
        EXPECT_TRUE(html.contains(c.printed.toHtmlEscaped())) << qPrintable(c.stored);
    }
}

TEST_F(ReportOutputTest, ADescriptionTallerThanAPageGoesOnAndEverySettingReachesThePaper)
{
    QStringList words;
    // Zero-padded to four digits (w0001 to w1000), so no word is a prefix of another.
    for (int i = 1; i <= 1000; ++i)
        words << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
    const QString description = words.join(QLatin1Char(' ')) + QStringLiteral("\nlast paragraph");
    QList<QPair<int, QString>> details;
    for (int oid = 1; oid <= 40; ++oid)
        details.append({oid, QStringLiteral("setting%1").arg(oid)});
    addProfile(1, QStringLiteral("LongOne"), description, details);
    addProfile(2, QStringLiteral("ShortOne"), QStringLiteral("short"), {{1, QStringLiteral("after")}});

    const auto document = layOut(2);
    ASSERT_TRUE(document);
    // A thousand-word description and forty settings must spread over at least three pages.
    ASSERT_GE(document->pageCount(), 3);
    const QString pdf = savePdf(*document);
    const QList<PdfWord> printed = pdfWords(pdf);
    ASSERT_FALSE(printed.isEmpty());

    QStringList seen;
    for (const PdfWord &w : printed)
        seen << w.text;
    for (const QString &w : words)
        EXPECT_TRUE(seen.contains(w)) << qPrintable(w);
    for (const auto &[oid, value] : details)
        EXPECT_EQ(seen.count(value), 1) << qPrintable(value);
    EXPECT_TRUE(seen.contains(QStringLiteral("paragraph")));
    EXPECT_EQ(seen.count(QStringLiteral("after")), 1);

    // Below the footer's top edge only the footer prints, and nothing crosses it.
    const double footerTop = (11 - 0.5 - 0.33) * PointsPerInch;
    const double right = (8.5 - 0.5) * PointsPerInch;
    for (const PdfWord &w : printed) {
        // A word reaching below the footer's top must start at or below it, so no body text
        // straddles the edge.
        if (w.yMax > footerTop) {
            EXPECT_GE(w.yMin, footerTop) << "page " << w.page << ": " << qPrintable(w.text);
        }
        // One point of slack allows for rounding in the reported boxes.
        EXPECT_LE(w.xMax, right + 1) << "page " << w.page << ": " << qPrintable(w.text);
    }
    // The CSV holds the description whole and every setting once.
    const QString csv = QString::fromUtf8(document->toCsv());
    EXPECT_TRUE(csv.contains(description));
    for (const auto &[oid, value] : details)
        EXPECT_EQ(csv.count(QLatin1Char(',') + value + QLatin1String("\r\n")), 1) << qPrintable(value);
}

TEST_F(ReportOutputTest, ExportRowsHaveOneCellPerHeaderColumn)
{
    m_db.addPrinter(QStringLiteral("SN1"), QStringLiteral("127.0.1.1"), QStringLiteral("Alpha"), QStringLiteral("Lab"));
    addUploadError(QStringLiteral("127.0.1.1"), QStringLiteral("fw.bin"), QStringLiteral("Timed out"),
                   QStringLiteral("2026-12-14 09:00"));
    addProfile(1, QStringLiteral("P1"), QStringLiteral("D1"), {{1, QStringLiteral("V1")}});

    const struct {
        int report;
        QStringList header; // empty: the report has no column header
        QStringList detail;
        QStringList group;
        QStringList titleRow; // as the HTML export's first row covers the columns
    } cases[] = {
        {1,
         {QStringLiteral("Printer Location"), QStringLiteral("Printer Name"), QStringLiteral("IP Address"),
          QStringLiteral("Printer Type"), QStringLiteral("Firmware Version")},
         {QString(), QStringLiteral("Alpha"), QStringLiteral("127.0.1.1"), QStringLiteral("TH2"),
          QStringLiteral("1.00")},
         {QStringLiteral("Lab"), QString(), QString(), QString(), QString()},
         {QStringLiteral("Basic Printer List"), QStringLiteral("(spanned)"), QStringLiteral("(spanned)"),
          QStringLiteral("(spanned)"), QStringLiteral("(spanned)")}},
        {3,
         {QStringLiteral("IP Address"), QStringLiteral("Error"), QStringLiteral("File Name"),
          QStringLiteral("Time of Error")},
         {QString(), QStringLiteral("Timed out"), QStringLiteral("fw.bin"), QStringLiteral("2026-12-14 09:00")},
         {QStringLiteral("127.0.1.1"), QString(), QString(), QString()},
         {QStringLiteral("Upload Errors"), QStringLiteral("(spanned)"), QStringLiteral("(spanned)"),
          QStringLiteral("(spanned)")}},
        {2,
         {},
         {QString(), oidDesc(1), QString(), QStringLiteral("V1")},
         {QStringLiteral("P1"), QString(), QStringLiteral("D1"), QString()},
         {QString(), QString(), QStringLiteral("Detailed Profile List"), QString()}},
    };
    for (const auto &c : cases) {
        const auto document = layOut(c.report);
        ASSERT_TRUE(document);
        // The width every CSV record and HTML row must have comes from the expected detail row.
        const int columns = int(c.detail.size());
        const QList<QStringList> records = csvRecords(document->toCsv());
        ASSERT_FALSE(records.isEmpty());
        for (const QStringList &record : records)
            EXPECT_EQ(record.size(), columns) << c.report << ": " << qPrintable(record.join(QLatin1Char('|')));
        // Report 2 has no column header, so its empty header is not looked for.
        if (!c.header.isEmpty()) {
            EXPECT_TRUE(records.contains(c.header)) << c.report;
        }
        EXPECT_TRUE(records.contains(c.detail)) << c.report;
        EXPECT_TRUE(records.contains(c.group)) << c.report;

        // The HTML rows cover as many columns; a centred title is one cell
        // across the row, a placed one stands in its column.
        const QString html = QString::fromUtf8(document->toHtml());
        // "." stops at a line end, so each match is one line's row from its first <tr> to its last
        // </tr>.
        static const QRegularExpression row(QStringLiteral("<tr>(.*)</tr>"));
        // Group 2 holds a colspan, group 3 the cell's text when it holds no nested tag.
        static const QRegularExpression cell(QStringLiteral("<td( colspan=\"(\\d+)\")?[^>]*>([^<]*)</td>"));
        QList<QStringList> rows;
        for (auto it = row.globalMatch(html); it.hasNext();) {
            const QString cells = it.next().captured(1);
            QStringList texts;
            for (auto td = cell.globalMatch(cells); td.hasNext();) {
                const auto m = td.next();
                // A cell with colspan="5" adds its text and four "(spanned)" entries, so a
                // spanning title still fills all five columns.
                const int span = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
                texts.append(m.captured(3));
                for (int more = 1; more < span; ++more)
                    texts.append(QStringLiteral("(spanned)"));
            }
            EXPECT_EQ(texts.size(), columns) << c.report << ": " << qPrintable(cells);
            rows.append(texts);
        }
        // Each CSV record has one matching HTML row.
        EXPECT_EQ(rows.size(), records.size()) << c.report;
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.first(), c.titleRow) << c.report << ": " << qPrintable(rows.first().join(QLatin1Char('|')));
    }
}

TEST_F(ReportOutputTest, LongValuesStayInTheirColumnsAndLineBreaksPrintAsBlanks)
{
    // 28 letters plus 60 more: far wider than the name column.
    const QString longName = QStringLiteral("Averyveryverylongprintername") + QString(60, QLatin1Char('x'));
    const QString longLocation = QString(240, QLatin1Char('L')) + QStringLiteral(" end");
    m_db.addPrinter(QStringLiteral("SN1"), QStringLiteral("127.0.1.1"), longName, longLocation);
    // The embedded line break must print as a blank between the two words.
    m_db.addPrinter(QStringLiteral("SN2"), QStringLiteral("127.0.1.2"), QStringLiteral("Charlie\nsecond line"),
                    QStringLiteral("Lab"));
    const auto document = layOut(1);
    ASSERT_TRUE(document);
    const QList<PdfWord> printed = pdfWords(savePdf(*document));
    ASSERT_FALSE(printed.isEmpty());

    const double margin = 0.5 * PointsPerInch;
    // Left edge of the IP address column, 0.5 + 2.94 inches = 247.68 points; the shortened name
    // must end before it.
    const double addressColumn = margin + 2.94 * PointsPerInch;
    const double right = (8.5 - 0.5) * PointsPerInch;
    QStringList seen;
    for (const PdfWord &w : printed) {
        seen << w.text;
        EXPECT_LE(w.xMax, right + 1) << qPrintable(w.text);
        if (w.text.startsWith(QLatin1String("Averyvery"))) {
            EXPECT_LE(w.xMax, addressColumn) << qPrintable(w.text);
        }
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("127.0.1.1")));
    // The name is shortened, the group's count kept.
    EXPECT_FALSE(seen.contains(longName));
    EXPECT_TRUE(seen.contains(QStringLiteral("Charlie")));
    EXPECT_TRUE(seen.contains(QStringLiteral("second")));
    const QString text = lines(pdfText(*document)).join(QLatin1Char(' '));
    // The group footer's tail shows the long location wrapping onto its last line and its count
    // still printed.
    EXPECT_TRUE(text.contains(QStringLiteral("end is 1"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Total number of printers in Lab is 1")));
}

TEST_F(ReportOutputTest, TextExportStandsEveryValueUnderItsHeadingInsideItsColumn)
{
    struct Printer {
        QString name, address, location, type, firmware;
    };
    // Covers a plain row, non-ASCII text with the longest address, a name longer than its column,
    // and a name with a line break and no location.
    const QList<Printer> printers = {
        {QStringLiteral("Alpha"), QStringLiteral("127.0.1.1"), QStringLiteral("Lab"), QStringLiteral("TH2"),
         QStringLiteral("1.00")},
        {QStringLiteral("\u00c9tiquettes Z\u00fcrich"), QStringLiteral("127.255.255.254"),
         QStringLiteral("Z\u00fcrich S\u00fcd, Halle 3"), QStringLiteral("TH2-\u00dcbergro\u00df"),
         QStringLiteral("10.20.30")},
        {QStringLiteral("Averyveryverylongprintername") + QString(40, QLatin1Char('x')), QStringLiteral("127.0.1.3"),
         QStringLiteral("Lab"), QStringLiteral("TH2"), QStringLiteral("1.00")},
        {QStringLiteral("Charlie\nsecond line"), QStringLiteral("127.0.1.4"), QString(), QStringLiteral("TH2"),
         QStringLiteral("1.00")},
    };
    int id = 0;
    for (const Printer &p : printers)
        m_db.addPrinter(QStringLiteral("SN%1").arg(++id), p.address, p.name, p.location, QStringLiteral("Ready"),
                        p.type, p.firmware);
    const auto document = layOut(1);
    ASSERT_TRUE(document);
    const TextTable text(document->toText(), {QStringLiteral("Printer Location"), QStringLiteral("Printer Name"),
                                              QStringLiteral("IP Address"), QStringLiteral("Printer Type"),
                                              QStringLiteral("Firmware Version")});
    ASSERT_EQ(text.columns().size(), 5) << document->toText().constData();
    const QList<int> &at = text.columns();
    // Strictly rising positions prove the headings stand in this order on one line.
    for (int c = 1; c < at.size(); ++c)
        EXPECT_GT(at.at(c), at.at(c - 1)) << c;

    // Characters from the start of the name heading to the address heading, less one for the
    // separating blank; with name at 20 and address at 50 the room is 29.
    const int nameRoom = at.at(2) - at.at(1) - 1;
    for (const Printer &p : printers) {
        SCOPED_TRACE(p.name.toStdString());
        // The expected name has its line break turned into a space, then is cut to the column's
        // room.
        const QString name = cut(QString(p.name).replace(QLatin1Char('\n'), QLatin1Char(' ')), nameRoom);
        const int line = text.find(1, name);
        ASSERT_GE(line, 0) << document->toText().constData();
        // The location cell is blank on the value line, since the location prints on its group's
        // line above.
        EXPECT_EQ(text.cells(line), (QStringList{QString(), name, p.address, p.type, p.firmware}));
        // The location heads its group, on a line of its own.
        if (!p.location.isEmpty()) {
            bool headed = false;
            for (int l = 0; l < line; ++l)
                headed = headed || text.cell(l, 0, true) == p.location;
            EXPECT_TRUE(headed);
        }
    }
    // The long name was cut; the one with a line break fits its column whole.
    EXPECT_TRUE(cut(printers.at(2).name, nameRoom).endsWith(QChar(0x2026)));
    EXPECT_GE(text.find(1, QStringLiteral("Charlie second line")), 0);
}

TEST_F(ReportOutputTest, TextExportWrapsAWrappingValueInsideItsColumn)
{
    const QString file = QStringLiteral("/TarvethFirmware/") + QString(150, QLatin1Char('f')) + QStringLiteral(".bin");
    const QString error = QStringLiteral("Timed out waiting for the printer to answer");
    addUploadError(QStringLiteral("127.0.1.1"), file, error, QStringLiteral("2026-12-14 09:00:00"));
    addUploadError(QStringLiteral("127.0.1.2"), QStringLiteral("fw.bin"), QStringLiteral("Refused"),
                   QStringLiteral("2026-12-14 09:00:05"));
    const auto document = layOut(3);
    ASSERT_TRUE(document);
    const TextTable text(document->toText(), {QStringLiteral("IP Address"), QStringLiteral("Error"),
                                              QStringLiteral("File Name"), QStringLiteral("Time of Error")});
    ASSERT_EQ(text.columns().size(), 4) << document->toText().constData();

    // The error's line must have at least one line above it, its group line holding the address.
    const int first = text.find(1, error);
    ASSERT_GE(first, 1) << document->toText().constData();
    EXPECT_EQ(text.cell(first - 1, 0, true), QStringLiteral("127.0.1.1"));
    // The time stays on the first line beside the error, not after the wrapped file name.
    EXPECT_EQ(text.cell(first, 3), QStringLiteral("2026-12-14 09:00:00"));
    // The file name goes on over the lines below, in its own column only.
    const int room = text.columns().at(3) - text.columns().at(2) - 1;
    QString joined;
    int line = first;
    // Gathers the file column line by line until it goes blank or the whole name is collected;
    // pieces are joined with nothing between, so the wrap must neither add nor drop characters.
    for (; line < text.lineCount() && !text.cell(line, 2).isEmpty() && joined.size() < file.size(); ++line) {
        const QStringList cells = text.cells(line);
        EXPECT_LE(cells.at(2).size(), room) << line;
        if (line > first) {
            // Continuation lines carry text in the file column only.
            EXPECT_EQ(cells, (QStringList{QString(), QString(), cells.at(2), QString()})) << line;
        }
        joined += cells.at(2);
    }
    // A 171-character name takes at least three lines.
    EXPECT_GT(line - first, 2);
    EXPECT_EQ(joined, file);
    // The next group follows with its own values under their headings.
    const int next = text.find(0, QStringLiteral("127.0.1.2"), line);
    ASSERT_GE(next, 0);
    // The group's detail is the line right after its address line.
    EXPECT_EQ(text.cells(next + 1), (QStringList{QString(), QStringLiteral("Refused"), QStringLiteral("fw.bin"),
                                                 QStringLiteral("2026-12-14 09:00:05")}));
}

TEST_F(ReportOutputTest, PageFooterShowsTheShortDateABlankAndTheLongTime)
{
    const QDateTime printed(QDate(2026, 12, 14), QTime(21, 26, 7));
    TCoreForm core(m_db.printersFile());
    for (int report : {1, 2, 3}) {
        const auto form = createReportForm(report, core, {});
        ASSERT_TRUE(form);
        // Built directly with a fixed print time, so the footer's text is known in advance.
        const Report::Document document(form->definition(), std::make_shared<Report::Rows>(form->rows()), printed);
        // The last band placed on the first page must be the page footer.
        const Report::PlacedBand &footer = document.page(0).bands.last();
        ASSERT_EQ(footer.kind, BandKind::PageFooter);
        EXPECT_EQ(document.texts(footer).first(), dateTimeText(printed)) << report;
    }
    // In locales whose short time differs from the long one.
    const struct {
        QLocale locale;
        QString text;
    } locales[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("12/14/26 9:26:07 PM")},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("14.12.26 21:26:07")},
    };
    // Short date followed by the long time with seconds, in each locale's own form.
    for (const auto &l : locales)
        EXPECT_EQ(printedText(printed, l.locale), l.text) << qPrintable(l.locale.name());
    // Midnight sharp: the date alone, as the console writes it.
    const QDateTime midnight(QDate(2026, 12, 14), QTime(0, 0));
    // At midnight exactly only the date is printed, and that differs from the text for a time of
    // day.
    EXPECT_EQ(printedText(midnight), dateTimeText(midnight));
    EXPECT_NE(dateTimeText(printed), dateTimeText(midnight));
}

TEST(ReportSaveAs, TheNamesExtensionChoosesTheFormatAndAMissingOneIsAdded)
{
    using Format = ReportPreview::Format;
    const struct {
        QString name;
        Format chosen;
        QString saved;
        Format format;
    } cases[] = {
        {QStringLiteral("x.pdf"), Format::Text, QStringLiteral("x.pdf"), Format::Pdf},
        {QStringLiteral("x.CSV"), Format::Html, QStringLiteral("x.CSV"), Format::Csv},
        {QStringLiteral("x.html"), Format::Text, QStringLiteral("x.html"), Format::Html},
        {QStringLiteral("x.htm"), Format::Pdf, QStringLiteral("x.htm"), Format::Html},
        {QStringLiteral("x.txt"), Format::Csv, QStringLiteral("x.txt"), Format::Text},
        {QStringLiteral("x"), Format::Csv, QStringLiteral("x.csv"), Format::Csv},
        {QStringLiteral("x"), Format::Html, QStringLiteral("x.htm"), Format::Html},
        {QStringLiteral("dir.v2/report"), Format::Pdf, QStringLiteral("dir.v2/report.pdf"), Format::Pdf},
        {QStringLiteral("x.2026"), Format::Text, QStringLiteral("x.2026.txt"), Format::Text},
        {QStringLiteral("x.VRP"), Format::Pdf, QStringLiteral("x.VRP"), Format::ReportFile},
        {QStringLiteral("x"), Format::ReportFile, QStringLiteral("x.vrp"), Format::ReportFile},
    };
    for (const auto &c : cases) {
        // formatFor takes the name by pointer and may append an extension to it.
        QString name = c.name;
        // A known extension wins over the chosen format and matches in any case; otherwise the
        // chosen format's extension is added (.htm for HTML, .vrp for a report file). A dot in a
        // folder name or an unknown suffix does not count.
        EXPECT_EQ(ReportPreview::formatFor(&name, c.chosen), c.format) << qPrintable(c.name);
        EXPECT_EQ(name, c.saved);
    }
}

TEST(ReportLibrary, ExportsOnlyItsEntryPointAndVersion)
{
    QProcess nm;
    // Lists the dynamic symbols the reports library beside the test binary defines.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QCoreApplication::applicationDirPath() + QStringLiteral("/libReports.so")});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QStringList symbols;
    for (const QString &line :
         QString::fromUtf8(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        symbols << line.section(QLatin1Char(' '), -1);
    symbols.sort();
    // Exactly these two names, sorted; any other exported symbol fails the test.
    EXPECT_EQ(symbols, (QStringList{QStringLiteral("ReportsVersion"), QStringLiteral("RunReport")}));
}

// A disk that fills up: writes beyond `bytes` fail as on a full filesystem.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // process.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        // Only the soft limit is lowered; the hard limit is kept, so the destructor can restore
        // the old value.
        limited.rlim_cur = bytes;
        // When setrlimit fails, isSet() is false and the test stops before saving.
        m_set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        // Restores the limit first, then the old signal handler.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

TEST_F(ReportOutputTest, ASaveThatCannotBeWrittenWholeFailsAndKeepsTheOldFile)
{
    // 200 printers make a report whose exports are all expected to pass the 4096-byte limit.
    m_db.addPrinters(200);
    const auto document = layOut(1);
    ASSERT_TRUE(document);
    ReportPreview preview(*document);
    using Format = ReportPreview::Format;
    for (const Format format : {Format::Text, Format::Csv, Format::Html, Format::Pdf}) {
        // One file per format, named after the format's value and pre-filled with "old".
        const QString path = m_out.filePath(QStringLiteral("kept%1").arg(int(format)));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        QString failure;
        {
            // The limit holds only around the save, so the reads and listing below are not
            // limited.
            FileSizeLimit full(4096);
            ASSERT_TRUE(full.isSet());
            try {
                preview.saveAs(path, format);
            } catch (const std::runtime_error &error) {
                failure = QString::fromUtf8(error.what());
            }
        }
        // The file was created and filled part-way: the system's reason, not "Unknown error".
        EXPECT_EQ(failure, QStringLiteral("Cannot write file \"%1\". %2")
                               .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(EFBIG))))
            << int(format);
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old")) << int(format);
        // No partial file is left beside it.
        EXPECT_EQ(QDir(m_out.path()).entryList({QStringLiteral("kept*")}, QDir::Files).size(), int(format) + 1);
    }
}

TEST_F(ReportOutputTest, SaveFromThePreviewWritesTheFormatTheNameAsksFor)
{
    m_db.addPrinters(3);
    const auto document = layOut(1);
    ASSERT_TRUE(document);
    ReportPreview preview(*document);
    preview.show();
    const struct {
        QString typed; // with the first file type, "Text file", chosen
        QString written;
        QByteArray start;
    } cases[] = {
        {QStringLiteral("a.pdf"), QStringLiteral("a.pdf"), QByteArray("%PDF-")},
        {QStringLiteral("b.csv"), QStringLiteral("b.csv"), QByteArray("Basic Printer List,,,,\r\n")},
        // The title centred on the 113 columns of the 7.5-inch band.
        {QStringLiteral("c"), QStringLiteral("c.txt"), QByteArray(47, ' ') + QByteArray("Basic Printer List\n")},
    };
    for (const auto &c : cases) {
        bool answered = false;
        // Queued before the trigger, it runs once the file dialog's modal loop starts, and
        // waitUntil polls for the active QFileDialog.
        QTimer::singleShot(0, [&] {
            QFileDialog *dialog = nullptr;
            answered = waitUntil(
                [&] { return (dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())); });
            if (dialog) {
                // The full path is typed into the dialog, then the dialog is accepted as a user
                // would.
                dialog->selectFile(m_out.filePath(c.typed));
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        preview.SaveReport->trigger();
        EXPECT_TRUE(answered) << qPrintable(c.typed);
        QFile file(m_out.filePath(c.written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(c.written);
        EXPECT_TRUE(file.readAll().startsWith(c.start)) << qPrintable(c.written);
        // When the typed name gets an extension added, nothing may also be written under the bare
        // typed name.
        EXPECT_FALSE(QFile::exists(m_out.filePath(c.typed)) && c.typed != c.written) << qPrintable(c.typed);
    }
}
