#include "ReportEngine.h"

#include "SaveFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Report {

namespace {

// Texts sit a little below the top edge of their band.
constexpr qreal TopPadding = inches(0.04);
// Layout units per point: fonts are sized in pixels of the layout unit.
constexpr qreal UnitsPerPoint = UnitsPerInch / 72.0;
// The text export writes fifteen characters an inch, a condensed pitch, so
// that what fits its column on paper (a 10-point address takes about thirteen
// characters an inch) fits its column in the text as well.
constexpr qreal TextColumnsPerInch = 15.0;
// A one-line text ends this far before the next text of its band.
constexpr qreal ColumnGap = inches(0.06);
// A text belongs to the export column whose left edge is at most this far right of it.
constexpr qreal ColumnSlack = 0.1;
// Positions closer than this are the same.
constexpr qreal Epsilon = 0.01;

void fillDocument(QTextDocument &document, const Element &element, const QString &text)
{
    document.setDocumentMargin(0);
    document.setDefaultFont(layoutFont(element.style));
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    if (printsAsRichText(element, text))
        document.setHtml(text);
    else
        document.setPlainText(text);
    document.setTextWidth(element.wrapWidth > 0 ? inches(element.wrapWidth) : -1);
}

QString plainText(const Element &element, const QString &text)
{
    if (!printsAsRichText(element, text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QList<int> leftOrder(const Band &band)
{
    QList<int> order;
    for (int i = 0; i < band.elements.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(),
                     [&band](int a, int b) { return band.elements.at(a).left < band.elements.at(b).left; });
    return order;
}

QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

int textColumn(qreal inchesFromLeft)
{
    return qRound(inchesFromLeft * TextColumnsPerInch);
}

// A text cut to room characters ends in an ellipsis, as on paper.
QString cutTo(const QString &text, int room)
{
    if (text.size() <= room)
        return text;
    return text.left(room - 1) + QChar(0x2026);
}

// The lines of a text wrapped at blanks within room characters; a word
// longer than that breaks where the room ends.
QStringList wrapTo(QString text, int room)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    for (QString rest : text.split(QLatin1Char('\n'))) {
        while (rest.size() > room) {
            const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), room);
            const qsizetype cut = blank > 0 ? blank : room;
            lines.append(rest.left(cut));
            rest = rest.mid(blank > 0 ? cut + 1 : cut);
        }
        lines.append(rest);
    }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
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
    return computed(
        left, [text](const PrintContext &) { return text; }, style);
}

Element Element::field(qreal left, const QString &column, const TextStyle &style)
{
    return computed(
        left, [column](const PrintContext &context) { return context.value(column); }, style);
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
    return QPageLayout(QPageSize(QPageSize::Letter), orientation, QMarginsF(margin, margin, margin, margin),
                       QPageLayout::Inch);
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
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool printsAsRichText(const Element &element, const QString &text)
{
    if (!element.richText)
        return false;
    // Texts are stored as typed: "a < b", "<b>" and "&amp;" are what the
    // operator wrote. Only a whole HTML document is unmistakably markup.
    const QStringView start = QStringView(text).trimmed();
    return start.startsWith(u"<!DOCTYPE html", Qt::CaseInsensitive) || start.startsWith(u"<html", Qt::CaseInsensitive);
}

void saveFile(const QString &fileName, const QByteArray &bytes)
{
    // Replaced whole or not at all, with the system's reason when it fails.
    SaveFile::writeOrThrow(fileName, bytes);
}

// --- pages ---------------------------------------------------------------------------

Pages::~Pages() = default;

void Pages::print(QPagedPaintDevice &device, int first, int last) const
{
    if (last < 0 || last >= pageCount())
        last = pageCount() - 1;
    first = std::max(first, 0);
    // The pages are laid out for their own paper: a printer set up for
    // another page or orientation would cut them off.
    if (!device.setPageLayout(pageLayout()))
        throw std::runtime_error("The printer cannot print on the report's paper.");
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

void Pages::savePdf(const QString &fileName) const
{
    // The PDF is made in memory first: the writer does not tell of a write
    // that failed, a save of the whole does.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(600);
        writer.setTitle(title());
        writer.setCreator(QStringLiteral("vantrel"));
        print(writer);
    }
    saveFile(fileName, pdf.data());
}

// --- the document --------------------------------------------------------------------

Document::Document(Definition definition, std::shared_ptr<const Rows> rows, QDateTime printed)
    : m_definition(std::move(definition))
    , m_rows(std::move(rows))
    , m_printed(std::move(printed))
{
    if (!m_rows)
        m_rows = std::make_shared<Rows>();
    findColumns();
    findTextPlaces();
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

bool Document::fits(const Element &element, const QString &text, qreal room) const
{
    // Summing cached advances of single characters answers for nearly every
    // text without shaping it, which big reports would feel; scripts that
    // shape differently and texts near the edge are measured whole.
    constexpr char16_t Simple = 0x0300;
    std::vector<qreal> &advances = m_advances[&element];
    if (advances.empty())
        advances.assign(Simple, -1);
    const QFontMetricsF &metrics = metricsOf(element);
    qreal sum = 0;
    for (const QChar c : text) {
        if (c.unicode() >= Simple)
            return metrics.horizontalAdvance(text) <= room;
        qreal &advance = advances[c.unicode()];
        if (advance < 0)
            advance = metrics.horizontalAdvance(c);
        sum += advance;
    }
    if (sum * 1.05 < room)
        return true;
    return metrics.horizontalAdvance(text) <= room;
}

qreal Document::measure(const Element &element, const PrintContext &context) const
{
    if (element.wrapWidth <= 0 && !element.richText)
        return 0;
    const QString text = textOf(element, context);
    if (text.isEmpty())
        return 0;
    const bool rich = printsAsRichText(element, text);
    if (!rich && element.wrapWidth <= 0)
        return 0;
    // Most texts fit on one line; measuring them as such keeps big reports fast.
    if (!rich && !text.contains(QLatin1Char('\n')) && fits(element, text, inches(element.wrapWidth)))
        return TopPadding + metricsOf(element).height();
    QTextDocument document;
    fillDocument(document, element, text);
    return TopPadding + document.size().height();
}

QList<QPair<qreal, qreal>> Document::lineSpans(const Element &element, const PrintContext &context) const
{
    const QString text = textOf(element, context);
    if (text.isEmpty())
        return {};
    const bool rich = printsAsRichText(element, text);
    const QFontMetricsF &metrics = metricsOf(element);
    if (!rich
        && (element.wrapWidth <= 0
            || (!text.contains(QLatin1Char('\n')) && fits(element, text, inches(element.wrapWidth)))))
        return {{TopPadding, TopPadding + metrics.height()}};
    QTextDocument document;
    fillDocument(document, element, text);
    QList<QPair<qreal, qreal>> spans;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        const qreal blockTop = document.documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal top = TopPadding + blockTop + line.y();
            spans.append({top, top + line.height()});
        }
    }
    return spans;
}

qreal Document::cutBefore(int bandIndex, const PrintContext &context, qreal from, qreal limit) const
{
    QList<QPair<qreal, qreal>> spans;
    for (const Element &element : m_definition.bands.at(bandIndex).elements)
        spans += lineSpans(element, context);
    qreal best = from;
    for (const auto &candidate : spans) {
        const qreal cut = candidate.second;
        if (cut <= best + Epsilon || cut > limit + Epsilon)
            continue;
        const bool splitsALine = std::any_of(spans.cbegin(), spans.cend(), [cut](const QPair<qreal, qreal> &span) {
            return span.first < cut - Epsilon && span.second > cut + Epsilon;
        });
        if (!splitsALine)
            best = cut;
    }
    return best;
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
    int groupRow = -1; // first row of the group in progress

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
    // The group header again at the top of a page while its group goes on; a
    // header taller than half a page is repeated only that far, so a long
    // description does not fill every page its group reaches.
    auto repeatGroupHeader = [&]() {
        if (groupHeader < 0 || groupRow < 0 || !def.bands.at(groupHeader).repeatOnNewPage)
            return;
        PrintContext g = context(groupRow);
        g.continued = true;
        const qreal full = heightOf(groupHeader, g);
        qreal height = full;
        if (full > (bottom - y) / 2) {
            height = cutBefore(groupHeader, g, 0, std::max(inches(def.bands.at(groupHeader).height), (bottom - y) / 2));
            if (height <= 0)
                return;
        }
        page.bands.append(PlacedBand{BandKind::GroupHeader, groupHeader, y, height, g, 0, height >= full - Epsilon});
        y += height;
    };
    // Places a band, breaking the page first when it does not fit. A band
    // taller than the room left goes on over as many pages as it needs, cut
    // between lines of its texts.
    auto place = [&](int bandIndex, int row) {
        if (bandIndex < 0)
            return;
        const BandKind kind = def.bands.at(bandIndex).kind;
        const bool inGroup = kind == BandKind::Detail || kind == BandKind::GroupFooter;
        auto newPage = [&]() {
            finishPage();
            startPage();
            if (inGroup)
                repeatGroupHeader();
        };
        PrintContext c = context(row);
        qreal height = heightOf(bandIndex, c);
        if (y + height > bottom && pageHasContent) {
            newPage();
            c = context(row);
            height = heightOf(bandIndex, c);
        }
        qreal offset = 0;
        while (y + height - offset > bottom + Epsilon) {
            qreal cut = cutBefore(bandIndex, c, offset, offset + bottom - y);
            if (cut <= offset) {
                if (pageHasContent) {
                    newPage();
                    c = context(row);
                    c.continued = offset > 0;
                    continue;
                }
                // Not one line fits on a page without other content: the rest is cut off.
                cut = offset + std::max<qreal>(bottom - y, 0);
                if (cut <= offset)
                    break;
            }
            page.bands.append(PlacedBand{kind, bandIndex, y, cut - offset, c, offset, false});
            y += cut - offset;
            offset = cut;
            newPage();
            c = context(row);
            c.continued = true;
        }
        page.bands.append(PlacedBand{kind, bandIndex, y, height - offset, c, offset, true});
        y += height - offset;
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
    for (int i : m_order.at(placed.bandIndex)) {
        const Element &element = band.elements.at(i);
        result.append(plainText(element, textOf(element, placed.context)));
    }
    return result;
}

void Document::findColumns()
{
    const Definition &def = m_definition;
    QList<qreal> lefts;
    auto take = [&lefts](const Band *band) {
        if (!band)
            return;
        for (const Element &element : band->elements)
            if (element.align != Align::Centre)
                lefts.append(inches(element.left));
    };
    if (const Band *header = def.band(BandKind::ColumnHeader)) {
        take(header);
    } else {
        take(def.band(BandKind::GroupHeader));
        take(def.band(BandKind::Detail));
    }
    std::sort(lefts.begin(), lefts.end());
    lefts.erase(std::unique(lefts.begin(), lefts.end(), [](qreal a, qreal b) { return b - a < Epsilon; }), lefts.end());
    if (lefts.isEmpty())
        lefts.append(0);
    m_columns = lefts;

    const qreal width = def.bandWidth();
    for (const Band &band : def.bands) {
        QList<qreal> room;
        QList<int> cell;
        for (const Element &element : band.elements) {
            const qreal left = inches(element.left);
            qreal right = width;
            if (element.align == Align::Centre) {
                room.append(width);
            } else {
                for (const Element &other : band.elements)
                    if (other.align != Align::Centre && inches(other.left) > left + Epsilon)
                        right = std::min(right, inches(other.left) - ColumnGap);
                room.append(std::max<qreal>(right - left, 0));
            }
            int column = 0;
            if (element.align != Align::Centre)
                for (int c = 0; c < m_columns.size(); ++c)
                    if (m_columns.at(c) <= left + inches(ColumnSlack))
                        column = c;
            cell.append(column);
        }
        m_room.append(room);
        m_cell.append(cell);
        m_order.append(leftOrder(band));
    }
}

void Document::findTextPlaces()
{
    // A text that stands at a column of the header, or within a little of it,
    // is written at the header text's place; any other at its own left edge.
    const int lineWidth = textColumn(m_definition.bandWidth() / UnitsPerInch);
    for (int b = 0; b < m_definition.bands.size(); ++b) {
        const Band &band = m_definition.bands.at(b);
        QList<TextPlace> places;
        for (int i = 0; i < band.elements.size(); ++i) {
            const Element &element = band.elements.at(i);
            if (element.align == Align::Centre) {
                places.append({-1, lineWidth});
                continue;
            }
            const qreal header = m_columns.at(m_cell.at(b).at(i)) / UnitsPerInch;
            places.append(
                {textColumn(std::abs(element.left - header) <= ColumnSlack + Epsilon ? header : element.left), 0});
        }
        // Each text ends a blank before the next text of its band, or at the end of the line.
        for (int i = 0; i < places.size(); ++i) {
            TextPlace &place = places[i];
            if (place.column < 0)
                continue;
            int end = lineWidth;
            for (const TextPlace &other : places)
                if (other.column > place.column)
                    end = std::min(end, other.column - 1);
            place.room = std::max(end - place.column, 1);
            const qreal wrapWidth = band.elements.at(i).wrapWidth;
            if (wrapWidth > 0)
                place.room = std::max(std::min(place.room, int(wrapWidth * TextColumnsPerInch)), 1);
        }
        m_textPlaces.append(places);
    }
}

QStringList Document::cells(const PlacedBand &placed) const
{
    const Band &band = m_definition.bands.at(placed.bandIndex);
    QStringList result(m_columns.size());
    for (int i : m_order.at(placed.bandIndex)) {
        const Element &element = band.elements.at(i);
        const QString text = plainText(element, textOf(element, placed.context));
        QString &cell = result[m_cell.at(placed.bandIndex).at(i)];
        if (cell.isEmpty())
            cell = text;
        else if (!text.isEmpty())
            cell += QLatin1Char(' ') + text;
    }
    return result;
}

void Document::paintElement(QPainter &painter, const Element &element, qreal room, const PlacedBand &placed) const
{
    const QString text = textOf(element, placed.context);
    if (text.isEmpty())
        return;
    const QFontMetricsF &metrics = metricsOf(element);
    painter.setFont(layoutFont(element.style));
    painter.setPen(element.style.colour);
    const qreal x = inches(element.left);
    const qreal top = placed.top - placed.offset + TopPadding;
    const bool rich = printsAsRichText(element, text);
    if (rich || element.wrapWidth > 0) {
        if (!rich && !text.contains(QLatin1Char('\n')) && fits(element, text, inches(element.wrapWidth))) {
            painter.drawText(QPointF(x, top + metrics.ascent()), text);
            return;
        }
        QTextDocument document;
        fillDocument(document, element, text);
        painter.save();
        painter.translate(x, top);
        if (placed.offset <= 0 && placed.whole) {
            QAbstractTextDocumentLayout::PaintContext paint;
            paint.palette.setColor(QPalette::Text, element.style.colour);
            document.documentLayout()->draw(&painter, paint);
        } else {
            // A piece of a band: only the lines that lie wholly within it, so no
            // line shows twice or runs into the footer.
            const qreal from = placed.offset - TopPadding - Epsilon;
            const qreal to = placed.offset - TopPadding + placed.height + Epsilon;
            QPointF lastEnd(-1, 0); // the baseline's end of the last line drawn
            bool cut = false; // lines of the text lie below the piece
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                const QTextLayout *lines = block.layout();
                const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
                for (int i = 0; i < lines->lineCount(); ++i) {
                    const QTextLine line = lines->lineAt(i);
                    const qreal lineTop = origin.y() + line.y();
                    if (lineTop + line.height() > to) {
                        cut = true;
                    } else if (lineTop >= from) {
                        line.draw(&painter, origin);
                        lastEnd = origin + QPointF(line.x() + line.naturalTextWidth(), line.y() + line.ascent());
                    }
                }
            }
            // A text cut short says so after its last line shown, where its
            // band leaves room beside the text.
            const QString mark(QChar(0x2026));
            const QPointF at = lastEnd + QPointF(metrics.horizontalAdvance(QLatin1Char(' ')), 0);
            if (cut && lastEnd.x() >= 0 && x + at.x() + metrics.horizontalAdvance(mark) <= m_definition.bandWidth()) {
                painter.setFont(layoutFont(element.style));
                painter.drawText(at, mark);
            }
        }
        painter.restore();
        return;
    }
    // One line in its column: a line break prints as a blank, and what does
    // not fit ends in an ellipsis.
    QString line = oneLine(text);
    qreal baseline = top + metrics.ascent();
    if (placed.context.continued && !element.continuedMark.isEmpty()) {
        // Again at the top of the piece, whatever part of the band it shows.
        baseline = placed.top + TopPadding + metrics.ascent();
        const QString mark = QLatin1Char(' ') + element.continuedMark;
        const qreal markWidth = metrics.horizontalAdvance(mark);
        if (!fits(element, line, room - markWidth))
            line = metrics.elidedText(line, Qt::ElideRight, std::max<qreal>(room - markWidth, 0));
        line += mark;
    } else if (!fits(element, line, room)) {
        line = metrics.elidedText(line, Qt::ElideRight, room);
    }
    if (element.align == Align::Centre)
        painter.drawText(QRectF(0, top, m_definition.bandWidth(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         line);
    else
        painter.drawText(QPointF(x, baseline), line);
}

void Document::paintPage(QPainter &painter, int index) const
{
    if (index < 0 || index >= pageCount())
        return;
    const qreal width = m_definition.bandWidth();
    for (const PlacedBand &placed : m_pages.at(index).bands) {
        const Band &band = m_definition.bands.at(placed.bandIndex);
        // A piece of a band that goes on over pages shows only its own part.
        const bool piece = placed.offset > 0 || !placed.whole;
        if (piece) {
            painter.save();
            painter.setClipRect(QRectF(0, placed.top, width, placed.height), Qt::IntersectClip);
        }
        for (int i = 0; i < band.elements.size(); ++i)
            paintElement(painter, band.elements.at(i), m_room.at(placed.bandIndex).at(i), placed);
        if (piece)
            painter.restore();
    }
}

QByteArray Document::toText() const
{
    const int lineWidth = textColumn(m_definition.bandWidth() / UnitsPerInch);
    QString out;
    for (const Page &page : m_pages) {
        for (const PlacedBand &placed : page.bands) {
            // A band that goes on over pages is written once, whole.
            if (placed.offset > 0)
                continue;
            const Band &band = m_definition.bands.at(placed.bandIndex);
            const QList<TextPlace> &places = m_textPlaces.at(placed.bandIndex);
            // Every text at its place and inside its column: one that wraps on
            // paper wraps there, any other is one line cut to the column.
            QList<QStringList> texts;
            int height = 1;
            for (int i = 0; i < band.elements.size(); ++i) {
                const Element &element = band.elements.at(i);
                const QString text = plainText(element, textOf(element, placed.context));
                const int room = places.at(i).room;
                texts.append(element.wrapWidth > 0 || element.richText ? wrapTo(text, room)
                                                                       : QStringList{cutTo(oneLine(text), room)});
                height = std::max(height, int(texts.last().size()));
            }
            for (int l = 0; l < height; ++l) {
                QString line(lineWidth, QLatin1Char(' '));
                for (int i : m_order.at(placed.bandIndex)) {
                    const QString text = texts.at(i).value(l);
                    int column = places.at(i).column;
                    if (column < 0)
                        column = std::max(0, int(lineWidth - text.size()) / 2);
                    line.replace(column, text.size(), text);
                }
                while (!line.isEmpty() && line.back().isSpace())
                    line.chop(1);
                out += line;
                out += QLatin1Char('\n');
            }
        }
    }
    return out.toUtf8();
}

QByteArray Document::toCsv() const
{
    QString out;
    for (const Page &page : m_pages) {
        for (const PlacedBand &placed : page.bands) {
            if (placed.offset > 0)
                continue;
            QStringList fields = cells(placed);
            for (QString &field : fields)
                field = csvField(field);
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
           + m_definition.title.toHtmlEscaped() + QLatin1String("</title>\n</head>\n<body>\n");
    for (int p = 0; p < pageCount(); ++p) {
        out += QStringLiteral("<table class=\"page\" id=\"page%1\">\n").arg(p + 1);
        for (const PlacedBand &placed : m_pages.at(p).bands) {
            if (placed.offset > 0)
                continue;
            const Band &band = m_definition.bands.at(placed.bandIndex);
            QStringList texts = cells(placed);
            // Each cell takes the style of the first text printed in it.
            QList<const Element *> styleOf(texts.size(), nullptr);
            for (int i : m_order.at(placed.bandIndex)) {
                const Element *&first = styleOf[m_cell.at(placed.bandIndex).at(i)];
                if (!first)
                    first = &band.elements.at(i);
            }
            // A band centred on the page, as the title is, is one cell across the
            // row; its texts all stand in the first column.
            const bool across = !band.elements.isEmpty()
                                && std::all_of(band.elements.cbegin(), band.elements.cend(),
                                               [](const Element &e) { return e.align == Align::Centre; });
            if (across) {
                texts = texts.mid(0, 1);
                styleOf = styleOf.mid(0, 1);
            }
            out += QLatin1String("<tr>");
            for (int c = 0; c < texts.size(); ++c) {
                if (!styleOf.at(c)) {
                    out += QLatin1String("<td></td>");
                    continue;
                }
                const TextStyle &style = styleOf.at(c)->style;
                QString css = QStringLiteral("font-size:%1pt").arg(style.pointSize);
                if (style.bold)
                    css += QLatin1String(";font-weight:bold");
                if (style.italic)
                    css += QLatin1String(";font-style:italic");
                if (style.colour != QColor(Qt::black))
                    css += QLatin1String(";color:") + style.colour.name();
                if (styleOf.at(c)->align == Align::Centre)
                    css += QLatin1String(";text-align:center");
                QString text = texts.at(c).toHtmlEscaped();
                text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
                const QString span = across ? QStringLiteral(" colspan=\"%1\"").arg(m_columns.size()) : QString();
                out += QStringLiteral("<td%1 style=\"%2\">%3</td>").arg(span, css, text);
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

} // namespace Report
