#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

// A small banded-report engine: a report is a list of bands (title, column
// header, group header, detail, group footer, summary, page footer), each a
// row of texts at fixed left edges, laid out on fixed paper over rows read
// into memory. Layout works in its own unit (1/720 inch) with pixel-sized
// fonts, so a page breaks the same way on screen, on paper and in a PDF.
namespace Report {

// Layout units per inch.
inline constexpr qreal UnitsPerInch = 720.0;
inline constexpr qreal inches(qreal value)
{
    return value * UnitsPerInch;
}

// The rows a report prints, every value already text (NULL reads as empty).
class Rows
{
public:
    explicit Rows(const QStringList &columns = {});

    const QStringList &columns() const { return m_columns; }
    int column(const QString &name) const; // -1 when unknown
    int count() const { return int(m_rows.size()); }
    void append(QStringList row);
    const QString &value(int row, int column) const;
    QString value(int row, const QString &name) const;
    // Stable sort on one column, texts without regard to case.
    void sortBy(const QString &name);
    void clear() { m_rows.clear(); }

private:
    QStringList m_columns;
    QHash<QString, int> m_index;
    QVector<QStringList> m_rows;
};

enum class BandKind { Title, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };
enum class Align { Left, Centre };

struct TextStyle {
    qreal pointSize = 10;
    bool bold = false;
    bool italic = false;
    QColor colour = Qt::black;
    QString family = QStringLiteral("Arial");
};

// What a text of a band is computed from when the band is printed.
struct PrintContext {
    const Rows *rows = nullptr;
    int row = -1; // the band's row (a group footer: the group's last row)
    int groupCount = 0; // details printed since the previous group footer
    int totalCount = 0; // details printed so far
    int page = 0; // 1-based
    QDateTime printed;
    // The band goes on from an earlier page: a group header printed again, or
    // the rest of a band cut at the end of the page before.
    bool continued = false;
    QString value(const QString &column) const;
};

using TextOf = std::function<QString(const PrintContext &)>;

// One printed text: its left edge in inches from the band's left edge.
struct Element {
    qreal left = 0;
    TextOf text;
    TextStyle style;
    Align align = Align::Left;
    // Above zero: the text wraps within this many inches and the band grows to
    // fit. At zero the text is one line, kept inside its column (up to the next
    // text of the band) and shortened with an ellipsis where it is longer.
    qreal wrapWidth = 0;
    // A text that is a whole HTML document prints as such; any other text,
    // markup characters included, prints as it is stored.
    bool richText = false;
    // Not empty: where its band goes on at the top of a page, this one-line
    // text prints there again, followed by the mark, and shortened so that
    // the mark shows whole.
    QString continuedMark;

    static Element label(qreal left, const QString &text, const TextStyle &style);
    static Element field(qreal left, const QString &column, const TextStyle &style);
    static Element computed(qreal left, TextOf text, const TextStyle &style);
};

struct Band {
    BandKind kind = BandKind::Detail;
    qreal height = 0.33; // inches, the least height
    QList<Element> elements;
    // A group header printed again at the top of a page while its group continues.
    bool repeatOnNewPage = false;
};

struct Definition {
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    qreal margin = 0.5; // inches, all four sides, Letter paper
    QString groupColumn; // empty: no grouping
    QList<Band> bands;

    QPageLayout pageLayout() const;
    qreal bandWidth() const; // layout units
    qreal printableHeight() const; // layout units
    const Band *band(BandKind kind) const;
};

// One band as placed on a page. A band taller than the room left on a page
// continues on the next: each piece shows `height` units of the band starting
// `offset` units below its top.
struct PlacedBand {
    BandKind kind;
    int bandIndex; // into Definition::bands
    qreal top; // layout units from the top margin
    qreal height; // layout units, grown where a text wraps
    PrintContext context;
    qreal offset = 0; // above zero: a continued piece of the band
    bool whole = true; // false: the band goes on beyond this piece
};

struct Page {
    QList<PlacedBand> bands;
};

// Pages ready to show and print: a report laid out over its rows, or one
// read back from a report file.
class Pages
{
public:
    virtual ~Pages();

    virtual QString title() const = 0;
    // The paper, its orientation and margins the pages are laid out on.
    virtual QPageLayout pageLayout() const = 0;
    virtual int pageCount() const = 0;
    // Paints page `index` (0-based); the painter's origin is the top-left
    // corner of the printable area (inside the margins) and one painter unit
    // is one layout unit.
    virtual void paintPage(QPainter &painter, int index) const = 0;

    // Prints every page (or pages first..last, 0-based) on device, on the
    // paper the pages were laid out for: whatever page the device was set
    // up with, what prints is what the preview shows.
    void print(QPagedPaintDevice &device, int first = 0, int last = -1) const;
    // Writes every page to a PDF file; throws std::runtime_error when the
    // file cannot be written whole, leaving an existing file as it was.
    void savePdf(const QString &fileName) const;
};

// A report laid out into pages, ready to paint, print or export.
class Document : public Pages
{
public:
    Document(Definition definition, std::shared_ptr<const Rows> rows, QDateTime printed = QDateTime::currentDateTime());
    ~Document() override;

    const Definition &definition() const { return m_definition; }
    const Rows &rows() const { return *m_rows; }
    QString title() const override { return m_definition.title; }
    QPageLayout pageLayout() const override { return m_definition.pageLayout(); }
    int pageCount() const override { return int(m_pages.size()); }
    const Page &page(int index) const { return m_pages.at(index); }

    // The texts of a placed band, in left-edge order, rich text as plain text.
    QStringList texts(const PlacedBand &band) const;
    // The texts of a placed band in the export columns, one cell a column,
    // empty where the band prints nothing. The columns are those of the column
    // header, or for a report without one, those of its group header and detail.
    QStringList cells(const PlacedBand &band) const;

    void paintPage(QPainter &painter, int index) const override;

    // The export filters. Every band as printed, page by page.
    QByteArray toText() const; // texts at their columns, fifteen characters an inch
    QByteArray toCsv() const; // one record a band, a field a column, RFC 4180 quoting
    QByteArray toHtml() const; // one table a page, a cell a column, every text escaped

private:
    void layout();
    void findColumns();
    void findTextPlaces();
    qreal measure(const Element &element, const PrintContext &context) const;
    // Whether text takes at most room (layout units) on one line.
    bool fits(const Element &element, const QString &text, qreal room) const;
    // The lines of a text, top and bottom of each in band units.
    QList<QPair<qreal, qreal>> lineSpans(const Element &element, const PrintContext &context) const;
    // The furthest place down the band, past `from` and not past `limit`,
    // where band `bandIndex` may be cut without cutting a line of text in
    // two; `from` when there is none.
    qreal cutBefore(int bandIndex, const PrintContext &context, qreal from, qreal limit) const;
    void paintElement(QPainter &painter, const Element &element, qreal room, const PlacedBand &placed) const;
    QString textOf(const Element &element, const PrintContext &context) const;
    const QFontMetricsF &metricsOf(const Element &element) const;

    Definition m_definition;
    std::shared_ptr<const Rows> m_rows;
    QDateTime m_printed;
    QList<Page> m_pages;
    // Per band, per element: the room of a one-line text (layout units) and
    // its export column.
    QList<QList<qreal>> m_room;
    QList<QList<int>> m_cell;
    QList<QList<int>> m_order; // element indices in left-edge order
    QList<qreal> m_columns;
    // Per band, per element: the text export's column of the text (-1: centred
    // on the line) and the characters it has there.
    struct TextPlace {
        int column;
        int room;
    };
    QList<QList<TextPlace>> m_textPlaces;
    // Per element of the definition, which never changes after construction.
    mutable QHash<const Element *, QFontMetricsF> m_metrics;
    mutable QHash<const Element *, std::vector<qreal>> m_advances;
};

// The font an element prints in, sized in layout units.
QFont layoutFont(const TextStyle &style);
// A CSV field quoted as RFC 4180 does where it holds a comma, quote or line break.
QString csvField(const QString &text);

// Whether element prints text as rich text.
bool printsAsRichText(const Element &element, const QString &text);

// Writes bytes as the whole of a file; throws std::runtime_error when any of
// it cannot be written (a full disk included), leaving an existing file as it
// was and no partial one: "Cannot create file "<path>". <reason>" or "Cannot
// write file "<path>". <reason>", with the system's reason.
void saveFile(const QString &fileName, const QByteArray &bytes);

} // namespace Report
