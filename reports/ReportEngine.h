#pragma once

#include "ReportsExport.h"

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
inline constexpr qreal inches(qreal value) { return value * UnitsPerInch; }

// The rows a report prints, every value already text (NULL reads as empty).
class REPORTS_EXPORT Rows
{
public:
    explicit Rows(const QStringList &columns = {});

    const QStringList &columns() const { return m_columns; }
    int column(const QString &name) const;   // -1 when unknown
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
struct REPORTS_EXPORT PrintContext {
    const Rows *rows = nullptr;
    int row = -1;          // the band's row (a group footer: the group's last row)
    int groupCount = 0;    // details printed since the previous group footer
    int totalCount = 0;    // details printed so far
    int page = 0;          // 1-based
    QDateTime printed;
    QString value(const QString &column) const;
};

using TextOf = std::function<QString(const PrintContext &)>;

// One printed text: its left edge in inches from the band's left edge.
struct REPORTS_EXPORT Element {
    qreal left = 0;
    TextOf text;
    TextStyle style;
    Align align = Align::Left;
    // Above zero: the text wraps within this many inches and the band grows to fit.
    qreal wrapWidth = 0;
    // The text may be HTML; plain text prints unchanged.
    bool richText = false;

    static Element label(qreal left, const QString &text, const TextStyle &style);
    static Element field(qreal left, const QString &column, const TextStyle &style);
    static Element computed(qreal left, TextOf text, const TextStyle &style);
};

struct Band {
    BandKind kind = BandKind::Detail;
    qreal height = 0.33;               // inches, the least height
    QList<Element> elements;
    // A group header printed again at the top of a page while its group continues.
    bool repeatOnNewPage = false;
};

struct REPORTS_EXPORT Definition {
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    qreal margin = 0.5;                // inches, all four sides, Letter paper
    QString groupColumn;               // empty: no grouping
    QList<Band> bands;

    QPageLayout pageLayout() const;
    qreal bandWidth() const;           // layout units
    qreal printableHeight() const;     // layout units
    const Band *band(BandKind kind) const;
};

// One band as placed on a page.
struct PlacedBand {
    BandKind kind;
    int bandIndex;       // into Definition::bands
    qreal top;           // layout units from the top margin
    qreal height;        // layout units, grown where a text wraps
    PrintContext context;
};

struct Page {
    QList<PlacedBand> bands;
};

// A report laid out into pages, ready to paint, print or export.
class REPORTS_EXPORT Document
{
public:
    Document(Definition definition, std::shared_ptr<const Rows> rows,
             QDateTime printed = QDateTime::currentDateTime());
    ~Document();

    const Definition &definition() const { return m_definition; }
    const Rows &rows() const { return *m_rows; }
    int pageCount() const { return int(m_pages.size()); }
    const Page &page(int index) const { return m_pages.at(index); }

    // The texts of a placed band, in left-edge order, rich text as plain text.
    QStringList texts(const PlacedBand &band) const;

    // Paints page `index` (0-based); the painter's origin is the top-left
    // corner of the printable area (inside the margins) and one painter unit
    // is one layout unit.
    void paintPage(QPainter &painter, int index) const;
    // Prints every page (or pages first..last, 0-based) on device, which
    // must already carry definition().pageLayout().
    void print(QPagedPaintDevice &device, int first = 0, int last = -1) const;

    // The export filters. Every band as printed, page by page.
    QByteArray toText() const;   // texts at their columns, ten characters an inch
    QByteArray toCsv() const;    // one record a band, "," separated, RFC 4180 quoting
    QByteArray toHtml() const;   // one table a page, every text escaped
    void savePdf(const QString &fileName) const;   // throws std::runtime_error

private:
    void layout();
    qreal measure(const Element &element, const PrintContext &context) const;
    QString textOf(const Element &element, const PrintContext &context) const;
    const QFontMetricsF &metricsOf(const Element &element) const;

    Definition m_definition;
    std::shared_ptr<const Rows> m_rows;
    QDateTime m_printed;
    QList<Page> m_pages;
    // Per element of the definition, which never changes after construction.
    mutable QHash<const Element *, QFontMetricsF> m_metrics;
};

// The font an element prints in, sized in layout units.
REPORTS_EXPORT QFont layoutFont(const TextStyle &style);
// A CSV field quoted as RFC 4180 does where it holds a comma, quote or line break.
REPORTS_EXPORT QString csvField(const QString &text);

} // namespace Report
