#include "ReportEngine.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <algorithm>
#include <stdexcept>

namespace Report {

namespace {

// Texts sit a little below the top edge of their band.
constexpr qreal TopPadding = inches(0.04);
// Layout units per point: fonts are sized in pixels of the layout unit.
constexpr qreal UnitsPerPoint = UnitsPerInch / 72.0;
// The text export places a text at its left edge, ten characters an inch.
constexpr qreal TextColumnsPerInch = 10.0;

bool isRich(const Element &element, const QString &text)
{
    return element.richText && Qt::mightBeRichText(text);
}

void fillDocument(QTextDocument &document, const Element &element, const QString &text)
{
    document.setDocumentMargin(0);
    document.setDefaultFont(layoutFont(element.style));
    if (isRich(element, text))
        document.setHtml(text);
    else
        document.setPlainText(text);
    document.setTextWidth(inches(element.wrapWidth));
}

QList<int> leftOrder(const Band &band)
{
    QList<int> order;
    for (int i = 0; i < band.elements.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(), [&band](int a, int b) {
        return band.elements.at(a).left < band.elements.at(b).left;
    });
    return order;
}

QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

// --- Rows ---------------------------------------------------------------------

Rows::Rows(const QStringList &columns)
    : m_columns(columns)
{
    for (int i = 0; i < columns.size(); ++i) {
        m_index.insert(columns.at(i), i);
        m_index.insert(columns.at(i).toLower(), i);
    }
}

int Rows::column(const QString &name) const
{
    // Every printed text asks by name: the name as declared is found without
    // folding its case.
    const auto exact = m_index.constFind(name);
    if (exact != m_index.cend())
        return *exact;
    return m_index.value(name.toLower(), -1);
}

void Rows::append(QStringList row)
{
    while (row.size() < m_columns.size())
        row.append(QString());
    m_rows.append(std::move(row));
}

const QString &Rows::value(int row, int column) const
{
    return m_rows.at(row).at(column);
}

QString Rows::value(int row, const QString &name) const
{
    const int c = column(name);
    return c < 0 || row < 0 || row >= count() ? QString() : value(row, c);
}

void Rows::sortBy(const QString &name)
{
    const int c = column(name);
    if (c < 0)
        throw std::runtime_error(QStringLiteral("Field '%1' not found").arg(name).toStdString());
    std::stable_sort(m_rows.begin(), m_rows.end(), [c](const QStringList &a, const QStringList &b) {
        return QString::compare(a.at(c), b.at(c), Qt::CaseInsensitive) < 0;
    });
}

QString PrintContext::value(const QString &column) const
{
    return rows ? rows->value(row, column) : QString();
}

// --- elements and definitions ------------------------------------------------------

Element Element::label(qreal left, const QString &text, const TextStyle &style)
{
    return computed(left, [text](const PrintContext &) { return text; }, style);
}

Element Element::field(qreal left, const QString &column, const TextStyle &style)
{
    return computed(left, [column](const PrintContext &context) { return context.value(column); }, style);
}

Element Element::computed(qreal left, TextOf text, const TextStyle &style)
{
    Element element;
    element.left = left;
    element.text = std::move(text);
    element.style = style;
    return element;
}

QPageLayout Definition::pageLayout() const
{
    return QPageLayout(QPageSize(QPageSize::Letter), orientation,
                       QMarginsF(margin, margin, margin, margin), QPageLayout::Inch);
}

qreal Definition::bandWidth() const
{
    return pageLayout().paintRect(QPageLayout::Inch).width() * UnitsPerInch;
}

qreal Definition::printableHeight() const
{
    return pageLayout().paintRect(QPageLayout::Inch).height() * UnitsPerInch;
}

const Band *Definition::band(BandKind kind) const
{
    for (const Band &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

QFont layoutFont(const TextStyle &style)
{
    QFont font(style.family);
    font.setPixelSize(qRound(style.pointSize * UnitsPerPoint));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// --- the document --------------------------------------------------------------------

Document::Document(Definition definition, std::shared_ptr<const Rows> rows, QDateTime printed)
    : m_definition(std::move(definition))
    , m_rows(std::move(rows))
    , m_printed(std::move(printed))
{
    if (!m_rows)
        m_rows = std::make_shared<Rows>();
    layout();
}

Document::~Document() = default;

QString Document::textOf(const Element &element, const PrintContext &context) const
{
    return element.text ? element.text(context) : QString();
}

const QFontMetricsF &Document::metricsOf(const Element &element) const
{
    // Once per element rather than once per row keeps big reports fast.
    auto it = m_metrics.find(&element);
    if (it == m_metrics.end())
        it = m_metrics.insert(&element, QFontMetricsF(layoutFont(element.style)));
    return *it;
}

qreal Document::measure(const Element &element, const PrintContext &context) const
{
    if (element.wrapWidth <= 0 && !element.richText)
        return 0;
    const QString text = textOf(element, context);
    if (text.isEmpty())
        return 0;
    if (element.richText || element.wrapWidth <= 0) {
        QTextDocument document;
        fillDocument(document, element, text);
        return TopPadding + document.size().height();
    }
    const QFontMetricsF &metrics = metricsOf(element);
    const qreal width = inches(element.wrapWidth);
    // Most texts fit on one line; measuring them as such keeps big reports fast.
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width)
        return TopPadding + metrics.height();
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e9),
                                               Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return TopPadding + bounds.height();
}

void Document::layout()
{
    m_pages.clear();
    const Definition &def = m_definition;
    const Band *footer = def.band(BandKind::PageFooter);
    const qreal footerHeight = footer ? inches(footer->height) : 0;
    const qreal bottom = def.printableHeight() - footerHeight;

    auto indexOf = [&def](BandKind kind) {
        for (int i = 0; i < def.bands.size(); ++i)
            if (def.bands.at(i).kind == kind)
                return i;
        return -1;
    };
    const int title = indexOf(BandKind::Title);
    const int columnHeader = indexOf(BandKind::ColumnHeader);
    const int groupHeader = def.groupColumn.isEmpty() ? -1 : indexOf(BandKind::GroupHeader);
    const int detail = indexOf(BandKind::Detail);
    const int groupFooter = def.groupColumn.isEmpty() ? -1 : indexOf(BandKind::GroupFooter);
    const int summary = indexOf(BandKind::Summary);
    const int pageFooter = indexOf(BandKind::PageFooter);

    Page page;
    int pageNumber = 1;
    qreal y = 0;
    bool pageHasContent = false;
    int groupCount = 0;
    int totalCount = 0;
    int groupRow = -1;            // first row of the group in progress

    auto context = [&](int row) {
        PrintContext c;
        c.rows = m_rows.get();
        c.row = row;
        c.groupCount = groupCount;
        c.totalCount = totalCount;
        c.page = pageNumber;
        c.printed = m_printed;
        return c;
    };
    auto heightOf = [&](int bandIndex, const PrintContext &c) {
        const Band &band = def.bands.at(bandIndex);
        qreal height = inches(band.height);
        for (const Element &element : band.elements)
            height = std::max(height, measure(element, c));
        return height;
    };
    auto put = [&](int bandIndex, const PrintContext &c, qreal height) {
        page.bands.append(PlacedBand{def.bands.at(bandIndex).kind, bandIndex, y, height, c});
        y += height;
    };
    auto startPage = [&]() {
        if (columnHeader >= 0) {
            const PrintContext c = context(-1);
            put(columnHeader, c, heightOf(columnHeader, c));
        }
    };
    auto finishPage = [&]() {
        if (pageFooter >= 0) {
            const PrintContext c = context(-1);
            page.bands.append(PlacedBand{BandKind::PageFooter, pageFooter, bottom, footerHeight, c});
        }
        m_pages.append(page);
        page = Page();
        ++pageNumber;
        y = 0;
        pageHasContent = false;
    };
    // Places a band, breaking the page first when it does not fit; a band
    // taller than a page goes on a page of its own rather than nowhere.
    auto place = [&](int bandIndex, int row) {
        if (bandIndex < 0)
            return;
        PrintContext c = context(row);
        qreal height = heightOf(bandIndex, c);
        if (y + height > bottom && pageHasContent) {
            finishPage();
            startPage();
            const BandKind kind = def.bands.at(bandIndex).kind;
            if (groupHeader >= 0 && groupRow >= 0 && def.bands.at(groupHeader).repeatOnNewPage
                && (kind == BandKind::Detail || kind == BandKind::GroupFooter)) {
                const PrintContext g = context(groupRow);
                put(groupHeader, g, heightOf(groupHeader, g));
            }
            c = context(row);
            height = heightOf(bandIndex, c);
        }
        put(bandIndex, c, height);
        pageHasContent = true;
    };

    if (title >= 0) {
        const PrintContext c = context(-1);
        put(title, c, heightOf(title, c));
    }
    startPage();

    const int groupColumn = def.groupColumn.isEmpty() ? -1 : m_rows->column(def.groupColumn);
    for (int row = 0; row < m_rows->count(); ++row) {
        if (groupColumn >= 0) {
            const bool newGroup = groupRow < 0
                || m_rows->value(row, groupColumn) != m_rows->value(row - 1, groupColumn);
            if (newGroup) {
                if (groupRow >= 0) {
                    place(groupFooter, row - 1);
                    groupCount = 0;
                }
                groupRow = row;
                place(groupHeader, row);
            }
        }
        ++groupCount;
        ++totalCount;
        place(detail, row);
    }
    if (groupRow >= 0) {
        place(groupFooter, m_rows->count() - 1);
        groupCount = 0;
    }
    groupRow = -1;
    place(summary, m_rows->count() - 1);
    finishPage();
}

QStringList Document::texts(const PlacedBand &placed) const
{
    const Band &band = m_definition.bands.at(placed.bandIndex);
    QStringList result;
    for (int i : leftOrder(band)) {
        const Element &element = band.elements.at(i);
        QString text = textOf(element, placed.context);
        if (isRich(element, text)) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        result.append(text);
    }
    return result;
}

void Document::paintPage(QPainter &painter, int index) const
{
    if (index < 0 || index >= pageCount())
        return;
    const qreal width = m_definition.bandWidth();
    for (const PlacedBand &placed : m_pages.at(index).bands) {
        const Band &band = m_definition.bands.at(placed.bandIndex);
        for (const Element &element : band.elements) {
            const QString text = textOf(element, placed.context);
            if (text.isEmpty())
                continue;
            const QFont font = layoutFont(element.style);
            painter.setFont(font);
            painter.setPen(element.style.colour);
            const qreal x = inches(element.left);
            const qreal top = placed.top + TopPadding;
            if (element.richText || element.wrapWidth > 0) {
                if (element.richText) {
                    QTextDocument document;
                    fillDocument(document, element, text);
                    painter.save();
                    painter.translate(x, top);
                    QAbstractTextDocumentLayout::PaintContext paint;
                    paint.palette.setColor(QPalette::Text, element.style.colour);
                    document.documentLayout()->draw(&painter, paint);
                    painter.restore();
                } else {
                    painter.drawText(QRectF(x, top, inches(element.wrapWidth), placed.height),
                                     Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop, text);
                }
            } else if (element.align == Align::Centre) {
                painter.drawText(QRectF(0, top, width, placed.height), Qt::AlignHCenter | Qt::AlignTop, text);
            } else {
                painter.drawText(QPointF(x, top + QFontMetricsF(font).ascent()), text);
            }
        }
    }
}

void Document::print(QPagedPaintDevice &device, int first, int last) const
{
    if (last < 0 || last >= pageCount())
        last = pageCount() - 1;
    first = std::max(first, 0);
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("The printer could not be started.");
    const qreal scale = device.logicalDpiX() / UnitsPerInch;
    painter.scale(scale, device.logicalDpiY() / UnitsPerInch);
    for (int i = first; i <= last; ++i) {
        if (i > first)
            device.newPage();
        paintPage(painter, i);
    }
    painter.end();
}

QByteArray Document::toText() const
{
    const int lineWidth = qRound(m_definition.bandWidth() / UnitsPerInch * TextColumnsPerInch);
    QString out;
    for (const Page &page : m_pages) {
        for (const PlacedBand &placed : page.bands) {
            const Band &band = m_definition.bands.at(placed.bandIndex);
            QString line;
            for (int i : leftOrder(band)) {
                const Element &element = band.elements.at(i);
                QString text = oneLine(textOf(element, placed.context));
                if (isRich(element, text)) {
                    QTextDocument document;
                    document.setHtml(text);
                    text = oneLine(document.toPlainText());
                }
                int column = qRound(element.left * TextColumnsPerInch);
                if (element.align == Align::Centre)
                    column = std::max(0, int(lineWidth - text.size()) / 2);
                if (line.size() >= column && !line.isEmpty())
                    line += QLatin1Char(' ');
                else
                    line = line.leftJustified(column, QLatin1Char(' '));
                line += text;
            }
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            out += line;
            out += QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

QByteArray Document::toCsv() const
{
    QString out;
    for (const Page &page : m_pages) {
        for (const PlacedBand &placed : page.bands) {
            QStringList fields;
            for (const QString &text : texts(placed))
                fields.append(csvField(text));
            out += fields.join(QLatin1Char(','));
            out += QLatin1String("\r\n");
        }
    }
    return out.toUtf8();
}

QByteArray Document::toHtml() const
{
    QString out;
    out += QLatin1String("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>")
           + m_definition.title.toHtmlEscaped()
           + QLatin1String("</title>\n</head>\n<body>\n");
    for (int p = 0; p < pageCount(); ++p) {
        out += QStringLiteral("<table class=\"page\" id=\"page%1\">\n").arg(p + 1);
        for (const PlacedBand &placed : m_pages.at(p).bands) {
            const Band &band = m_definition.bands.at(placed.bandIndex);
            const QStringList cells = texts(placed);
            const QList<int> order = leftOrder(band);
            out += QLatin1String("<tr>");
            for (int i = 0; i < order.size(); ++i) {
                const TextStyle &style = band.elements.at(order.at(i)).style;
                QString css = QStringLiteral("font-size:%1pt").arg(style.pointSize);
                if (style.bold)
                    css += QLatin1String(";font-weight:bold");
                if (style.italic)
                    css += QLatin1String(";font-style:italic");
                if (style.colour != QColor(Qt::black))
                    css += QLatin1String(";color:") + style.colour.name();
                if (band.elements.at(order.at(i)).align == Align::Centre)
                    css += QLatin1String(";text-align:center");
                QString text = cells.at(i).toHtmlEscaped();
                text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
                out += QStringLiteral("<td style=\"%1\">%2</td>").arg(css, text);
            }
            out += QLatin1String("</tr>\n");
        }
        out += QLatin1String("</table>\n");
        if (p + 1 < pageCount())
            out += QLatin1String("<hr>\n");
    }
    out += QLatin1String("</body>\n</html>\n");
    return out.toUtf8();
}

void Document::savePdf(const QString &fileName) const
{
    QPdfWriter writer(fileName);
    writer.setPageLayout(m_definition.pageLayout());
    writer.setResolution(600);
    writer.setTitle(m_definition.title);
    writer.setCreator(QStringLiteral("vantrel"));
    print(writer);
}

} // namespace Report
