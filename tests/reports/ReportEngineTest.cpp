/*
 * Exercises the report engine directly, without a database: a Definition of bands and elements is
 * laid out by Document over in-memory Rows, and the tests check where bands land on pages, when
 * group headers repeat, what footers count, how wrapping grows a band, and what the CSV, HTML and
 * text exports write. makeRows builds rows with columns Grp, Name and Note, groupedDefinition a
 * report of seven 0.5-inch bands grouped on Grp, and spaced the expected lines of the text export.
 */
#include "ReportEngine.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace Report;

namespace {

// Every Document gets this print time, so no result depends on the clock.
const QDateTime Printed(QDate(2026, 12, 14), QTime(9, 30));

std::shared_ptr<Rows> makeRows(const QList<QStringList> &values)
{
    // Each value list is one row, read in the column order Grp, Name, Note.
    auto rows = std::make_shared<Rows>(
        QStringList{QStringLiteral("Grp"), QStringLiteral("Name"), QStringLiteral("Note")});
    for (const QStringList &v : values)
        rows->append(v);
    return rows;
}

// A small grouped report: title, column header, group header and footer,
// detail, summary and page footer, each band 0.5 inch.
Definition groupedDefinition(bool repeatGroupHeader)
{
    const TextStyle plain{10};
    Definition d;
    d.title = QStringLiteral("Sample <List>");
    d.groupColumn = QStringLiteral("Grp");
    // The blue title colour is what the HTML export writes as color:#0000ff.
    Element title = Element::label(0, d.title, TextStyle{12, true, false, Qt::blue});
    title.align = Align::Centre;
    Band groupHeader{BandKind::GroupHeader, 0.5, {Element::field(0.2, QStringLiteral("Grp"), plain)}};
    // When set, the group header is placed again at the top of a page its group continues on.
    groupHeader.repeatOnNewPage = repeatGroupHeader;
    d.bands = {
        {BandKind::Title, 0.5, {title}},
        {BandKind::ColumnHeader,
         0.5,
         {Element::label(1.6, QStringLiteral("Name"), TextStyle{11, true}),
          Element::label(0.2, QStringLiteral("Group"), TextStyle{11, true})}},
        groupHeader,
        {BandKind::Detail,
         0.5,
         {Element::field(1.6, QStringLiteral("Name"), plain), Element::field(4.0, QStringLiteral("Note"), plain)}},
        {BandKind::GroupFooter,
         0.5,
         {Element::computed(
             2.0,
             [](const PrintContext &c) {
                 // The footer names its group and counts that run of rows, e.g. X: 2.
                 return c.value(QStringLiteral("Grp")) + QStringLiteral(": ") + QString::number(c.groupCount);
             },
             plain)}},
        {BandKind::Summary,
         0.5,
         {Element::computed(
             3.0, [](const PrintContext &c) { return QStringLiteral("All: ") + QString::number(c.totalCount); },
             plain)}},
        {BandKind::PageFooter,
         0.5,
         {Element::computed(
             6.0, [](const PrintContext &c) { return QStringLiteral("Page %1").arg(c.page); }, plain)}},
    };
    return d;
}

// A line of the text export: each text from its column on.
QString spaced(std::initializer_list<std::pair<int, const char *>> texts)
{
    QString line;
    for (const auto &[column, text] : texts)
        line = line.leftJustified(column, QLatin1Char(' ')) + QString::fromUtf8(text);
    return line;
}

QList<BandKind> kindsOf(const Page &page)
{
    QList<BandKind> kinds;
    for (const PlacedBand &b : page.bands)
        kinds.append(b.kind);
    return kinds;
}

} // namespace

TEST(ReportEngine, BandsStayAboveThePageFooterWhichEndsEveryPage)
{
    QList<QStringList> values;
    for (int i = 0; i < 40; ++i)
        values.append({i < 25 ? QStringLiteral("G1") : QStringLiteral("G2"), QStringLiteral("N%1").arg(i), QString()});
    const Document document(groupedDefinition(false), makeRows(values), Printed);
    // 10 inches a page, 0.5 of them footer: 19 bands of 0.5 inch fit.
    ASSERT_GE(document.pageCount(), 3);
    // The page footer sits at the foot of the printable height, so its top is that height less its
    // own 0.5 inch.
    const qreal footerTop = document.definition().printableHeight() - inches(0.5);
    for (int p = 0; p < document.pageCount(); ++p) {
        const Page &page = document.page(p);
        ASSERT_FALSE(page.bands.isEmpty());
        EXPECT_EQ(page.bands.last().kind, BandKind::PageFooter);
        EXPECT_EQ(page.bands.last().context.page, p + 1);
        EXPECT_DOUBLE_EQ(page.bands.last().top, footerTop);
        EXPECT_EQ(page.bands.at(p == 0 ? 1 : 0).kind, BandKind::ColumnHeader) << p;
        // Every band but the footer must end above the footer's top; 0.001 allows for rounding in
        // the layout units.
        for (int b = 0; b + 1 < page.bands.size(); ++b)
            EXPECT_LE(page.bands.at(b).top + page.bands.at(b).height, footerTop + 0.001) << p << "/" << b;
    }
    EXPECT_EQ(kindsOf(document.page(0)).count(BandKind::Title), 1);
    EXPECT_EQ(kindsOf(document.page(1)).count(BandKind::Title), 0);
}

TEST(ReportEngine, GroupHeaderRepeatsOnlyWhereItsGroupContinues)
{
    QList<QStringList> values;
    for (int i = 0; i < 30; ++i)
        values.append({QStringLiteral("G1"), QStringLiteral("N%1").arg(i), QString()});
    // Thirty rows of one group overflow page 1; the second page shows the group header after the
    // column header only when repeatOnNewPage is set.
    for (const bool repeat : {false, true}) {
        const Document document(groupedDefinition(repeat), makeRows(values), Printed);
        ASSERT_GE(document.pageCount(), 2);
        const QList<BandKind> second = kindsOf(document.page(1));
        EXPECT_EQ(second.at(0), BandKind::ColumnHeader);
        EXPECT_EQ(second.at(1), repeat ? BandKind::GroupHeader : BandKind::Detail) << repeat;
    }
    // A group that starts at the top of a page is not preceded by the previous one's header.
    QList<QStringList> split;
    // Page 1 ends with A's footer, so B's header opens page 2.
    for (int i = 0; i < 15; ++i)
        split.append({QStringLiteral("A"), QStringLiteral("N%1").arg(i), QString()});
    // Page 1 holds title, column header, A's header, 15 details and A's footer, 19 bands or 9.5
    // inches; with the 0.5-inch page footer its 10 inches are full, so B's header cannot fit.
    split.append({QStringLiteral("B"), QStringLiteral("last"), QString()});
    const Document document(groupedDefinition(true), makeRows(split), Printed);
    QStringList headers;
    for (int p = 0; p < document.pageCount(); ++p)
        for (const PlacedBand &b : document.page(p).bands)
            if (b.kind == BandKind::GroupHeader)
                headers.append(document.texts(b).join(QString()));
    // A's header prints once: B starts page 2, so no group continues there whose header would
    // repeat.
    EXPECT_EQ(headers, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    ASSERT_EQ(document.pageCount(), 2);
    // The page footer is last on page 1, so A's footer is second to last.
    EXPECT_EQ(document.page(0).bands.at(document.page(0).bands.size() - 2).kind, BandKind::GroupFooter);
    EXPECT_EQ(kindsOf(document.page(1)).mid(0, 2), (QList<BandKind>{BandKind::ColumnHeader, BandKind::GroupHeader}));
}

TEST(ReportEngine, FootersCountTheirOwnRunAndTheSummaryAll)
{
    // X, X, Y, X form three runs, counted 2, 1 and 1; the summary counts all four rows.
    const Document document(groupedDefinition(false),
                            makeRows({{QStringLiteral("X"), QStringLiteral("a"), {}},
                                      {QStringLiteral("X"), QStringLiteral("b"), {}},
                                      {QStringLiteral("Y"), QStringLiteral("c"), {}},
                                      {QStringLiteral("X"), QStringLiteral("d"), {}}}),
                            Printed);
    QStringList footers;
    QStringList summary;
    for (const PlacedBand &b : document.page(0).bands) {
        if (b.kind == BandKind::GroupFooter)
            footers.append(document.texts(b).join(QString()));
        if (b.kind == BandKind::Summary)
            summary.append(document.texts(b).join(QString()));
    }
    EXPECT_EQ(footers, (QStringList{QStringLiteral("X: 2"), QStringLiteral("Y: 1"), QStringLiteral("X: 1")}));
    EXPECT_EQ(summary, QStringList{QStringLiteral("All: 4")});
}

TEST(ReportEngine, WrappingTextGrowsItsBand)
{
    Definition d;
    Element wrapped = Element::field(0.5, QStringLiteral("Note"), TextStyle{10});
    // wrapWidth lets the Note text wrap within one inch; a band keeps its 0.33 inch when its text
    // fits and grows when it does not.
    wrapped.wrapWidth = 1.0;
    d.bands = {{BandKind::Detail, 0.33, {wrapped}}};
    const QString longText = QStringLiteral("many words that cannot possibly fit on one line of an inch");
    const Document document(d, makeRows({{{}, {}, QStringLiteral("short")}, {{}, {}, longText}}), Printed);
    const auto &bands = document.page(0).bands;
    ASSERT_EQ(bands.size(), 2);
    EXPECT_DOUBLE_EQ(bands.at(0).height, inches(0.33));
    EXPECT_GT(bands.at(1).height, inches(0.6));
    // Bands stack without gaps: the second starts where the first, 0.33 inch tall, ends.
    EXPECT_DOUBLE_EQ(bands.at(1).top, inches(0.33));
}

TEST(ReportEngine, CsvQuotesFieldsAsRfc4180)
{
    const struct {
        QString text;
        QString field;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("Smith, A"), QStringLiteral("\"Smith, A\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QString(), QString()},
    };
    // A field is quoted only when it holds a comma, quote or line break; quotes inside are
    // doubled, and an empty text stays empty.
    for (const auto &c : cases)
        EXPECT_EQ(csvField(c.text), c.field) << qPrintable(c.text);

    Definition d;
    d.bands = {{BandKind::Detail,
                0.33,
                {Element::field(4.0, QStringLiteral("Note"), TextStyle{}),
                 Element::field(1.0, QStringLiteral("Name"), TextStyle{})}}};
    const Document document(d,
                            makeRows({{{}, QStringLiteral("Smith, \"A\""), QStringLiteral("x")},
                                      {{}, QStringLiteral("b"), QStringLiteral("line1\nline2")}}),
                            Printed);
    // Columns follow each element's position, not list order: Name at 1.0 inch comes before Note
    // at 4.0. Rows end in CRLF, while a line break inside a quoted field stays a bare LF.
    EXPECT_EQ(document.toCsv(), QByteArray("\"Smith, \"\"A\"\"\",x\r\nb,\"line1\nline2\"\r\n"));
}

TEST(ReportEngine, HtmlEscapesEveryText)
{
    const Document document(
        groupedDefinition(false),
        makeRows({{QStringLiteral("<b>"), QStringLiteral("Tom & \"Jerry\""), QStringLiteral("<script>x</script>")}}),
        Printed);
    const QString html = QString::fromUtf8(document.toHtml());
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    // The title is escaped in the page title as well as in the body.
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Sample &lt;List&gt;</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">&lt;b&gt;</td>")));
    // Both texts stand in the header's second column.
    EXPECT_TRUE(html.contains(QStringLiteral(">Tom &amp; &quot;Jerry&quot; &lt;script&gt;x&lt;/script&gt;</td>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("color:#0000ff")));
    // One table row per placed band: title, column header, group header, detail, group footer,
    // summary and page footer make seven.
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 7);
}

TEST(ReportEngine, TextPlacesEachTextAtItsColumn)
{
    const Document document(groupedDefinition(false),
                            makeRows({{QStringLiteral("X"), QStringLiteral("Anna"), QStringLiteral("n")}}), Printed);
    const QStringList text = QString::fromUtf8(document.toText()).split(QLatin1Char('\n'));
    // Title centred on 113 columns (7.5 inches), then texts at fifteen columns an inch.
    const QString title = QStringLiteral("Sample <List>");
    // Sample <List> has 13 characters, so (113 - 13) / 2 = 50 spaces precede it.
    EXPECT_EQ(text.at(0), QString((113 - title.size()) / 2, QLatin1Char(' ')) + title);
    EXPECT_EQ(text.at(1), spaced({{3, "Group"}, {24, "Name"}}));
    EXPECT_EQ(text.at(2), spaced({{3, "X"}}));
    // A text at a header column's place (within a tenth of an inch) stands
    // under its heading; one away from every heading at its own left edge.
    EXPECT_EQ(text.at(3), spaced({{24, "Anna"}, {60, "n"}}));
    // Footer at 2.0 inches, summary at 3.0 and page footer at 6.0 stand at columns 30, 45 and 90.
    EXPECT_EQ(text.at(4), spaced({{30, "X: 1"}}));
    EXPECT_EQ(text.at(5), spaced({{45, "All: 1"}}));
    EXPECT_EQ(text.at(6), spaced({{90, "Page 1"}}));
}

TEST(ReportEngine, TextCutsALineToItsColumnAndWrapsAWrappingTextInIt)
{
    Definition d;
    Element note = Element::field(2.0, QStringLiteral("Note"), TextStyle{});
    note.wrapWidth = 1.0;
    d.bands = {
        {BandKind::ColumnHeader,
         0.33,
         {Element::label(0.2, QStringLiteral("Headings longer than columns"), TextStyle{11, true}),
          Element::label(1.0, QStringLiteral("Name"), TextStyle{11, true}),
          Element::label(2.0, QStringLiteral("Note"), TextStyle{11, true}),
          Element::label(3.5, QStringLiteral("End"), TextStyle{11, true})}},
        {BandKind::Detail,
         0.33,
         {Element::field(1.04, QStringLiteral("Name"), TextStyle{}), note,
          Element::field(3.5, QStringLiteral("Grp"), TextStyle{})}},
    };
    const Document document(d,
                            makeRows({{QStringLiteral("g"), QStringLiteral("Bartholomew-Featherstonehaugh"),
                                       QStringLiteral("first words wrap inside\nAnd_an_unbroken_word_breaks_anywhere")},
                                      {QStringLiteral("h"), QStringLiteral("Ann"), QStringLiteral("short")}}),
                            Printed);
    const QStringList text = QString::fromUtf8(document.toText()).split(QLatin1Char('\n'));
    // Each text is cut to end one column before the next heading, with an ellipsis: the first
    // heading, from column 3 to 15, keeps 10 letters and the mark, leaving one space. The Name
    // field at 1.04 inch moves under the Name heading at column 15. The Note wraps within its
    // one-inch width, 15 columns, at spaces and at its line break, and an unbroken word is cut
    // every 15 characters. The final empty string comes from splitting after the last line break.
    const QList<QString> expected = {
        spaced({{3, "Headings l\u2026"}, {15, "Name"}, {30, "Note"}, {53, "End"}}),
        spaced({{15, "Bartholomew-F\u2026"}, {30, "first words"}, {53, "g"}}),
        spaced({{30, "wrap inside"}}),
        spaced({{30, "And_an_unbroken"}}),
        spaced({{30, "_word_breaks_an"}}),
        spaced({{30, "ywhere"}}),
        spaced({{15, "Ann"}, {30, "short"}, {53, "h"}}),
        QString(),
    };
    EXPECT_EQ(text, expected);
}
