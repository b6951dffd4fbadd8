/*
 * Checks the three report definitions end to end: each test seeds the fixture's database with
 * printers, profiles or upload errors, lays out one report number with layOut, and compares either
 * the placed bands' texts, read through bandTexts, or the lines of the report's text taken from
 * its PDF. Report 1 lists printers grouped by location, report 2 lists profiles chosen by a name
 * prefix from the first parameter, and report 3 lists upload errors grouped by address. The last
 * test checks that other report numbers make no form and open no connection.
 */
#include "ReportFixture.h"

#include <QRegularExpression>

using Report::BandKind;

namespace {

// The texts of every band of one kind, page by page, in print order.
QStringList bandTexts(const Report::Document &document, BandKind kind)
{
    QStringList result;
    // Pages in order and bands in placement order give print order, so a band placed again on a
    // further page appears once more in the list.
    for (int p = 0; p < document.pageCount(); ++p)
        for (const Report::PlacedBand &band : document.page(p).bands)
            if (band.kind == kind)
                result.append(document.texts(band).join(QLatin1Char('|')));
    return result;
}

} // namespace

// Adds nothing to ReportFixture; it names the tests of report 1.
class BasicPrinterListTest : public ReportFixture
{ };

TEST_F(BasicPrinterListTest, LocationsGroupAsTheNamesRunWithACountPerGroupAndInAll)
{
    // Stored out of name order: the report sorts by name.
    m_db.addPrinter(QStringLiteral("SN3"), QStringLiteral("127.0.1.3"), QStringLiteral("C"), QStringLiteral("X"));
    m_db.addPrinter(QStringLiteral("SN1"), QStringLiteral("127.0.1.1"), QStringLiteral("A"), QStringLiteral("X"));
    m_db.addPrinter(QStringLiteral("SN2"), QStringLiteral("127.0.1.2"), QStringLiteral("B"), QStringLiteral("Y"));

    // Sorted by name, the rows run A (X), B (Y), C (X), so location X forms two separate groups,
    // each counted 1, rather than one group of 2.
    const auto document = layOut(1);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 1);
    // The first two lines are the title and column header and the last is the page footer; the
    // checks below index them from those ends.
    const QStringList printed = lines(pdfText(*document, true));
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_EQ(printed.first(), QStringLiteral("Basic Printer List"));
    EXPECT_EQ(printed.at(1), QStringLiteral("Printer Location Printer Name IP Address Printer Type Firmware Version"));

    // X, A, footer X 1, Y, B, footer Y 1, X, C, footer X 1, summary 3.
    const QStringList expected = {
        QStringLiteral("X"),
        QStringLiteral("A 127.0.1.1 TH2 1.00"),
        QStringLiteral("Total number of printers in X is 1"),
        QStringLiteral("Y"),
        QStringLiteral("B 127.0.1.2 TH2 1.00"),
        QStringLiteral("Total number of printers in Y is 1"),
        QStringLiteral("X"),
        QStringLiteral("C 127.0.1.3 TH2 1.00"),
        QStringLiteral("Total number of printers in X is 1"),
        QStringLiteral("Total Printer Count is 3"),
    };
    // mid(2, ...) skips the title and column header; on failure the whole text is printed to show
    // where the lines differ.
    EXPECT_EQ(printed.mid(2, expected.size()), expected) << qPrintable(printed.join(QLatin1Char('\n')));
    // Ten expected lines plus title, column header and page footer make 13, so no other line may
    // stand between or after them.
    ASSERT_EQ(printed.size(), expected.size() + 3);
    // Only the end of the footer line is fixed; whatever precedes Page 1 on it is not checked.
    EXPECT_TRUE(printed.last().endsWith(QStringLiteral("Page 1"))) << qPrintable(printed.last());
}

TEST_F(BasicPrinterListTest, EmptyPrinterTablePrintsTitleHeaderSummaryAndFooter)
{
    // With no printers there are no groups or details, yet the summary still prints, counting 0,
    // between the header and the page footer: four lines in all.
    const auto document = layOut(1);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount(), 1);
    const QStringList printed = lines(pdfText(*document, true));
    ASSERT_EQ(printed.size(), 4) << qPrintable(printed.join(QLatin1Char('\n')));
    EXPECT_EQ(printed.at(0), QStringLiteral("Basic Printer List"));
    EXPECT_TRUE(printed.at(1).startsWith(QStringLiteral("Printer Location")));
    EXPECT_EQ(printed.at(2), QStringLiteral("Total Printer Count is 0"));
    EXPECT_TRUE(printed.at(3).endsWith(QStringLiteral("Page 1")));
}

TEST_F(BasicPrinterListTest, EveryPrinterIsListedWithOrWithoutAProfile)
{
    // Profile 7 exists and SN1 is pointed at it; SN2 is pointed at 99, for which no profile is
    // added; SN3 is not updated.
    addProfile(7, QStringLiteral("Warehouse"), QString());
    m_db.addPrinter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"), QStringLiteral("Alpha"), QStringLiteral("Dock"));
    m_db.addPrinter(QStringLiteral("SN2"), QStringLiteral("10.0.0.2"), QStringLiteral("Beta"), QStringLiteral("Dock"));
    m_db.addPrinter(QStringLiteral("SN3"), QStringLiteral("10.0.0.3"), QStringLiteral("Gamma"), QString());
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = 7 WHERE PrinterID = 'SN1'"));
    // A profile number that names no profile.
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = 99 WHERE PrinterID = 'SN2'"));

    const auto document = layOut(1);
    ASSERT_TRUE(document);
    // All three printers print, in name order, whatever their profile number; the profile's name
    // shows in no detail band.
    EXPECT_EQ(bandTexts(*document, BandKind::Detail),
              (QStringList{QStringLiteral("Alpha|10.0.0.1|TH2|1.00"), QStringLiteral("Beta|10.0.0.2|TH2|1.00"),
                           QStringLiteral("Gamma|10.0.0.3|TH2|1.00")}));
    // A printer without a location forms a group with an empty header.
    EXPECT_EQ(bandTexts(*document, BandKind::GroupHeader), (QStringList{QStringLiteral("Dock"), QString()}));
    // Gamma's empty location leaves two spaces in its footer where the name would stand.
    EXPECT_EQ(bandTexts(*document, BandKind::GroupFooter),
              (QStringList{QStringLiteral("Total number of printers in Dock is 2"),
                           QStringLiteral("Total number of printers in  is 1")}));
    // The summary counts all three rows, the one with the unmatched profile number included.
    EXPECT_EQ(bandTexts(*document, BandKind::Summary), QStringList{QStringLiteral("Total Printer Count is 3")});
}

TEST_F(BasicPrinterListTest, ColumnHeaderAndPageFooterOnEveryPageGroupHeaderOnlyOnce)
{
    // Seventy printers in one location make a single group that runs over at least three pages.
    m_db.addPrinters(70);
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterLocation = 'Hall'"));

    const auto document = layOut(1);
    ASSERT_TRUE(document);
    ASSERT_GE(document->pageCount(), 3);
    // The extracted text is split into pages at form feeds; SkipEmptyParts drops the empty piece
    // after the last one, so the piece count must equal pageCount.
    const QStringList pages = pdfText(*document, true).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), document->pageCount());
    int groupHeaders = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList page = lines(pages.at(p));
        ASSERT_GE(page.size(), 2) << p;
        // The title opens only the first page, so the column header is the second line there and
        // the first line on every further page.
        const int header = p == 0 ? 1 : 0;
        EXPECT_TRUE(page.at(header).startsWith(QStringLiteral("Printer Location Printer Name"))) << p;
        EXPECT_TRUE(page.last().endsWith(QStringLiteral("Page %1").arg(p + 1))) << qPrintable(page.last());
        // QStringList::count counts exact matches, so only the group header line, which is Hall
        // alone, is counted; the footer line merely contains Hall. A total of 1 shows report 1
        // does not repeat the group header on later pages.
        groupHeaders += int(page.count(QStringLiteral("Hall")));
    }
    EXPECT_EQ(groupHeaders, 1);
    // The group footer and the summary both land on the last page and count all 70 rows.
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Total number of printers in Hall is 70")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Total Printer Count is 70")));
}

TEST_F(BasicPrinterListTest, ReportsOneAndThreeIgnoreTheParameterList)
{
    m_db.addPrinters(3);
    addUploadError(QStringLiteral("10.0.0.1"), QStringLiteral("fw.bin"), QStringLiteral("Timed out"),
                   QStringLiteral("t"));
    // No list, an ordinary name, and texts with a quote and a percent sign all leave the row
    // counts as they are: three printers for report 1, one upload error for report 3.
    for (const QStringList &params : {QStringList{}, QStringList{QStringLiteral("Printer 1")},
                                      QStringList{QStringLiteral("'"), QStringLiteral("%")}}) {
        EXPECT_EQ(layOut(1, params)->rows().count(), 3);
        EXPECT_EQ(layOut(3, params)->rows().count(), 1);
    }
}

class DetailedProfileListTest : public ReportFixture
{
protected:
    // Nine profiles, numbered 1 to 9 in list order, whose names hold a quote, percent sign,
    // underscore or backslash, several beside a twin that differs only at that character (50X
    // Speed, axb). Profile n gets the description About plus its name and one setting, oid 1,
    // whose value is n - 1: Lab1 North has 0.
    void SetUp() override
    {
        const QStringList names = {
            QStringLiteral("Lab1 North"), QStringLiteral("Lab2 South"), QStringLiteral("O'Brien"),
            QStringLiteral("O'Br"),       QStringLiteral("50% Speed"),  QStringLiteral("50X Speed"),
            QStringLiteral("a_b"),        QStringLiteral("axb"),        QStringLiteral("back\\slash")};
        for (int i = 0; i < names.size(); ++i)
            addProfile(i + 1, names.at(i), QStringLiteral("About ") + names.at(i), {{1, QString::number(i)}});
    }

    // Lays out report 2 with the given parameters and keeps the first '|' part of each group
    // header, the profile name, in print order; the second part is the description.
    QStringList profilesShown(const QStringList &params)
    {
        const auto document = layOut(2, params);
        QStringList names;
        for (const QString &header : bandTexts(*document, BandKind::GroupHeader))
            names.append(header.section(QLatin1Char('|'), 0, 0));
        return names;
    }
};

TEST_F(DetailedProfileListTest, PrefixKeepsExactlyTheProfilesWhoseNameBeginsWithIt)
{
    const QStringList all = {QStringLiteral("Lab1 North"), QStringLiteral("Lab2 South"), QStringLiteral("O'Brien"),
                             QStringLiteral("O'Br"),       QStringLiteral("50% Speed"),  QStringLiteral("50X Speed"),
                             QStringLiteral("a_b"),        QStringLiteral("axb"),        QStringLiteral("back\\slash")};
    // Each case pairs a parameter list with the names expected, in print order. That order is
    // profile number, not name: O'Brien (3) comes before O'Br (4) though it sorts after it. The
    // percent, underscore and backslash cases each expect only the profile whose name holds that
    // very character, the quote case finds nothing, and only the first list entry is read.
    const struct {
        const char *what;
        QStringList params;
        QStringList shown;
    } cases[] = {
        {"no list", {}, all},
        {"empty prefix", {QString()}, all},
        {"four letters", {QStringLiteral("Lab1")}, {QStringLiteral("Lab1 North")}},
        {"with a quote", {QStringLiteral("O'Br")}, {QStringLiteral("O'Brien"), QStringLiteral("O'Br")}},
        {"percent only itself", {QStringLiteral("50%")}, {QStringLiteral("50% Speed")}},
        {"underscore only itself", {QStringLiteral("a_b")}, {QStringLiteral("a_b")}},
        {"backslash only itself", {QStringLiteral("back\\")}, {QStringLiteral("back\\slash")}},
        {"quote that would end a literal", {QStringLiteral("' OR ''='")}, {}},
        {"later entries unread", {QStringLiteral("Lab2"), QStringLiteral("Lab1")}, {QStringLiteral("Lab2 South")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(profilesShown(c.params), c.shown) << c.what;
}

TEST_F(DetailedProfileListTest, PrintsEachProfileWithItsSettings)
{
    // The prefix Lab picks profiles 1 and 2; no column header prints, so each profile's header
    // line, name then description, follows the title directly, then a line with its setting's
    // description and value (0, then 1).
    const auto document = layOut(2, {QStringLiteral("Lab")});
    ASSERT_TRUE(document);
    const QStringList printed = lines(pdfText(*document, true));
    ASSERT_GE(printed.size(), 6) << qPrintable(printed.join(QLatin1Char('\n')));
    EXPECT_EQ(printed.at(0), QStringLiteral("Detailed Profile List"));
    EXPECT_EQ(printed.at(1), QStringLiteral("Lab1 North About Lab1 North"));
    EXPECT_EQ(printed.at(2), oidDesc(1) + QStringLiteral(" 0"));
    EXPECT_EQ(printed.at(3), QStringLiteral("Lab2 South About Lab2 South"));
    EXPECT_EQ(printed.at(4), oidDesc(1) + QStringLiteral(" 1"));
    EXPECT_TRUE(printed.at(5).endsWith(QStringLiteral("Page 1")));
}

TEST_F(DetailedProfileListTest, PrefixMatchingNothingPrintsTitleAndFooterOnly)
{
    // No profile matches, so only the title and page footer print.
    const auto document = layOut(2, {QStringLiteral("ZZZZ")});
    const QStringList printed = lines(pdfText(*document, true));
    ASSERT_EQ(printed.size(), 2) << qPrintable(printed.join(QLatin1Char('\n')));
    EXPECT_EQ(printed.at(0), QStringLiteral("Detailed Profile List"));
    EXPECT_TRUE(printed.at(1).endsWith(QStringLiteral("Page 1")));
}

TEST_F(DetailedProfileListTest, LongDescriptionGrowsTheHeaderWhichRepeatsWhileTheProfileContinues)
{
    QList<QPair<int, QString>> details;
    // Forty-five settings cycling through oids 1 to 5 and forty sentences of description, so the
    // first profile's header and rows outlast page 1.
    for (int i = 0; i < 45; ++i)
        details.append({1 + i % 5, QStringLiteral("value %1").arg(i)});
    QString description;
    for (int i = 0; i < 40; ++i)
        description += QStringLiteral("Sentence %1 of a long profile description. ").arg(i);
    addProfile(100, QStringLiteral("Zeta Long"), description, details);
    addProfile(101, QStringLiteral("Zeta Short"), QStringLiteral("Short one"), {{1, QStringLiteral("x")}});

    const auto document = layOut(2, {QStringLiteral("Zeta")});
    ASSERT_TRUE(document);
    ASSERT_GE(document->pageCount(), 2);
    // Band 0 of page 1 is the title, so band 1 is the first profile's header, grown in height to
    // hold its description.
    const Report::PlacedBand &first = document->page(0).bands.at(1);
    ASSERT_EQ(first.kind, BandKind::GroupHeader);
    EXPECT_GT(first.height, Report::inches(0.67) * 2);

    const QStringList pages = pdfText(*document, true).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), document->pageCount());
    // Page 2 opens with the continuing profile's header again, description and all.
    const QStringList second = lines(pages.at(1));
    ASSERT_FALSE(second.isEmpty());
    // The repeated header adds (continued) after the name and starts the description again from
    // its first sentence.
    EXPECT_TRUE(second.first().startsWith(QStringLiteral("Zeta Long (continued) Sentence 0 of a long")))
        << qPrintable(second.first());
    EXPECT_EQ(document->page(1).bands.first().kind, BandKind::GroupHeader);
    // Each profile's header appears where it starts, and the long one again per further page.
    const QStringList headers = bandTexts(*document, BandKind::GroupHeader);
    // The short profile's header prints once, with its name and description joined by '|'.
    EXPECT_EQ(headers.count(QStringLiteral("Zeta Short|Short one")), 1);
    // The long profile's header appears where it starts and again on further pages, so at least
    // twice and at most once per page.
    int longHeaders = 0;
    for (const QString &h : headers)
        longHeaders += h.startsWith(QStringLiteral("Zeta Long|")) ? 1 : 0;
    EXPECT_GE(longHeaders, 2);
    EXPECT_LE(longHeaders, document->pageCount());
}

TEST_F(DetailedProfileListTest, APageWhereAProfileGoesOnNamesItAndMarksAShortenedDescription)
{
    // A description of 4,855 characters that prints over two pages, and more
    // settings than fit after it.
    QStringList words;
    QString description;
    // Each word is d plus four zero-padded digits, followed by 17 filler characters, 22 in all;
    // 221 words reach 4,862 characters, and cutting 7 removes only the final " text, ", so d0221
    // stays whole and words lists exactly the words in the description.
    for (int i = 1; description.size() < 4855; ++i) {
        words << QStringLiteral("d%1").arg(i, 4, 10, QLatin1Char('0'));
        description += words.last() + QStringLiteral(" of a long text, ");
    }
    description.truncate(4855);
    QList<QPair<int, QString>> details;
    for (int i = 1; i <= 60; ++i)
        details.append({1 + i % 5, QStringLiteral("value%1").arg(i)});

    // Matches only the numbered words, never the filler between them; the ellipsis is the mark of
    // a description that goes on or was shortened.
    static const QRegularExpression word(QStringLiteral("\\bd\\d{4}\\b"));
    const QString ellipsis(QChar(0x2026));
    // Per page: the description's words printed, and whether the last line
    // that holds one ends with the mark.
    struct Shown {
        QStringList words;
        bool marked = false;
    };
    // Gathers a page's numbered words in order; marked is overwritten by each line that holds a
    // word, so it ends as that of the last such line.
    auto shown = [&](const QString &page) {
        Shown result;
        for (const QString &line : lines(page)) {
            bool any = false;
            // The loop's step sets any only after a match was read, so a line without words leaves
            // it false.
            for (auto it = word.globalMatch(line); it.hasNext(); any = true)
                result.words << it.next().captured(0);
            if (any)
                result.marked = line.endsWith(ellipsis);
        }
        return result;
    };

    const struct {
        QString prefix;
        QString name;
        QRegularExpression heading; // a further page's first line
    } cases[] = {
        {QStringLiteral("Zeta"), QStringLiteral("Zeta Long"),
         QRegularExpression(QStringLiteral("^Zeta Long \\(continued\\) "))},
        // A name longer than its column is shortened, the mark kept whole.
        {QStringLiteral("Yeti"), QStringLiteral("Yeti ") + QString(40, QLatin1Char('N')),
         QRegularExpression(QStringLiteral("^Yeti N+\u2026 \\(continued\\) "))},
    };
    // Ids continue from 101; the first case's profiles stay in the database during the second, but
    // the Yeti prefix keeps them out of its layout.
    int id = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.name));
        addProfile(++id, c.name, description, details);
        addProfile(++id, c.prefix + QStringLiteral(" Short"), QStringLiteral("Short one"),
                   {{1, QStringLiteral("last")}});
        const auto document = layOut(2, {c.prefix});
        ASSERT_TRUE(document);
        const QStringList pages = pdfText(*document, true).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        ASSERT_EQ(pages.size(), document->pageCount());
        // At least four pages, so pages from 3 on exist for the shortened repeat checked below.
        ASSERT_GE(pages.size(), 4);

        // Pages 1 and 2 print the description whole; page 1 marks that it goes on.
        const Shown first = shown(pages.at(0));
        const Shown second = shown(pages.at(1));
        ASSERT_FALSE(first.words.isEmpty());
        ASSERT_FALSE(second.words.isEmpty());
        // Across pages 1 and 2 every word prints once and in order, so nothing is lost or repeated
        // at the break.
        EXPECT_EQ(first.words + second.words, words);
        EXPECT_TRUE(first.marked);
        EXPECT_FALSE(second.marked);

        int shortened = 0;
        // A further page with neither a setting value nor a description word holds nothing of the
        // long profile and is skipped; every other one must open with its continued heading.
        for (int p = 1; p < pages.size(); ++p) {
            const QStringList printed = lines(pages.at(p));
            ASSERT_FALSE(printed.isEmpty());
            if (!pages.at(p).contains(QStringLiteral("value")) && shown(pages.at(p)).words.isEmpty())
                continue;
            // Each further page with the profile's rows says whose they are.
            EXPECT_TRUE(c.heading.match(printed.first()).hasMatch())
                << "page " << p + 1 << ": " << qPrintable(printed.first());
            // Page 2 carries on the whole description, so only pages from 3 on must show the
            // shortened repeat.
            if (p < 2)
                continue;
            // The repeated description is its beginning, and marked as shortened.
            const Shown repeat = shown(pages.at(p));
            ASSERT_FALSE(repeat.words.isEmpty()) << "page " << p + 1;
            // The repeat is shorter than the whole text and is its beginning, d0001 up to some
            // later word, ending in the mark.
            EXPECT_LT(repeat.words.size(), words.size());
            EXPECT_EQ(repeat.words, words.mid(0, repeat.words.size())) << "page " << p + 1;
            EXPECT_TRUE(repeat.marked) << "page " << p + 1;
            ++shortened;
        }
        EXPECT_GE(shortened, 1);

        // Every setting prints once, and the next profile starts unmarked.
        const QString all = pages.join(QLatin1Char('\n'));
        // The \b on both sides keeps value1 from matching inside value10 to value19, so a count of
        // 1 means that setting printed exactly once.
        for (const auto &[oid, value] : details)
            EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(value))), 1) << qPrintable(value);
        const QStringList printed = lines(all);
        const QString next = c.prefix + QStringLiteral(" Short");
        // The first line starting with the short profile's name must be its header with its
        // description and no (continued) or mark.
        const auto start = std::find_if(printed.cbegin(), printed.cend(),
                                        [&next](const QString &line) { return line.startsWith(next); });
        ASSERT_NE(start, printed.cend());
        EXPECT_EQ(*start, next + QStringLiteral(" Short one"));
    }
}

class UploadErrorsTest : public ReportFixture
{ };

TEST_F(UploadErrorsTest, LandscapeGroupedByAddressInStoredOrder)
{
    addUploadError(QStringLiteral("10.0.0.9"), QStringLiteral("a.bin"), QStringLiteral("Timed out"),
                   QStringLiteral("12/14/2026 10:00"));
    addUploadError(QStringLiteral("10.0.0.9"), QStringLiteral("b.bin"), QStringLiteral("Refused"),
                   QStringLiteral("12/14/2026 10:01"));
    addUploadError(QStringLiteral("10.0.0.2"), QStringLiteral("a.bin"), QStringLiteral("Login failed"),
                   QStringLiteral("12/14/2026 10:02"));
    addUploadError(QStringLiteral("10.0.0.9"), QStringLiteral("c.bin"), QStringLiteral("Disk full"),
                   QStringLiteral("12/14/2026 10:03"));

    const auto document = layOut(3);
    ASSERT_TRUE(document);
    const QString pdf = m_out.filePath(QStringLiteral("errors.pdf"));
    document->savePdf(pdf);
    EXPECT_TRUE(pdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Page size:\\s+792 x 612 pts"))))
        << qPrintable(pdfInfo(pdf));

    // Each detail line prints error, file name and time; no group footer or summary follows, so
    // only the page footer comes after the nine expected lines.
    const QStringList printed = lines(pdftotext(pdf, true));
    const QStringList expected = {
        QStringLiteral("Upload Errors"),
        QStringLiteral("IP Address Error File Name Time of Error"),
        QStringLiteral("10.0.0.9"),
        QStringLiteral("Timed out a.bin 12/14/2026 10:00"),
        QStringLiteral("Refused b.bin 12/14/2026 10:01"),
        QStringLiteral("10.0.0.2"),
        QStringLiteral("Login failed a.bin 12/14/2026 10:02"),
        QStringLiteral("10.0.0.9"),
        QStringLiteral("Disk full c.bin 12/14/2026 10:03"),
    };
    EXPECT_EQ(printed.mid(0, expected.size()), expected) << qPrintable(printed.join(QLatin1Char('\n')));
    ASSERT_EQ(printed.size(), expected.size() + 1);
    EXPECT_TRUE(printed.last().endsWith(QStringLiteral("Page 1")));
}

TEST_F(UploadErrorsTest, RunWithoutFailuresPrintsTitleHeaderAndFooterOnly)
{
    // With no rows only the title, column header and page footer print.
    const auto document = layOut(3);
    const QStringList printed = lines(pdfText(*document, true));
    ASSERT_EQ(printed.size(), 3) << qPrintable(printed.join(QLatin1Char('\n')));
    EXPECT_EQ(printed.at(0), QStringLiteral("Upload Errors"));
    EXPECT_EQ(printed.at(1), QStringLiteral("IP Address Error File Name Time of Error"));
    EXPECT_TRUE(printed.at(2).endsWith(QStringLiteral("Page 1")));
}

TEST(ReportNumbers, NumbersWithoutAReportMakeNoFormAndOpenNoConnection)
{
    // Numbers below 1, above 3 and far out of range all yield nullptr, and the core form stays
    // unconnected afterwards.
    TempDatabase db;
    TCoreForm core(db.printersFile());
    for (int number : {0, 4, -1, 100})
        EXPECT_EQ(createReportForm(number, core, {QStringLiteral("x")}), nullptr) << number;
    EXPECT_FALSE(core.isConnected());
}
