/*
 * Saves a report's pages to the report file format and loads them back. reportFileBytes writes the
 * header fields, the title, one recorded QPicture per page and a SHA-256 checksum over everything
 * before it. SavedReport::fromBytes checks the file in a fixed order: magic, length, version,
 * checksum, then each field. Only after the checksum passes does Reader walk the body between the
 * header and the checksum, refusing any length that reaches past it. paintPage plays a loaded
 * picture back in layout units, so SavedReport can be shown and printed like any other Pages.
 */
#include "ReportFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QPainter>
#include <QtEndian>

#include <stdexcept>

namespace Report {

namespace {

constexpr char Magic[] = {'V', 'R', 'P', 'T', '\r', '\n', '\x1a', '\n'};
constexpr qsizetype MagicSize = sizeof(Magic);
// Equals the SHA-256 digest length; fromBytes treats the last ChecksumSize bytes as the checksum.
constexpr qsizetype ChecksumSize = 32;
// Paper larger than this is no report's.
constexpr quint32 LargestPaper = quint32(inches(100));

quint32 toUnits(qreal inchesValue)
{
    // Rounds to the nearest unit: at the 1/720 inch the format describes, 8.5 inches gives 6120.
    return quint32(qRound(inchesValue * UnitsPerInch));
}

void appendNumber(QByteArray &bytes, quint32 value)
{
    char big[4];
    qToBigEndian(value, big);
    bytes.append(big, 4);
}

void appendBlock(QByteArray &bytes, const QByteArray &block)
{
    // Every variable-length field is a 4-byte big-endian length followed by its bytes, so a reader
    // can skip or bound it.
    appendNumber(bytes, quint32(block.size()));
    bytes.append(block);
}

std::runtime_error damaged(const QString &fileName)
{
    return std::runtime_error(
        QStringLiteral("%1 is damaged or incomplete and cannot be loaded.").arg(fileName).toStdString());
}

// Reads the body of a report file, never past its end; any number that
// points beyond it marks the file as damaged.
class Reader
{
public:
    // Keeps references to bytes and fileName, so both must outlive the Reader; fromBytes' own
    // parameters do. The caller guarantees from <= end, so the remaining size is never negative.
    Reader(const QByteArray &bytes, qsizetype from, qsizetype end, const QString &fileName)
        : m_bytes(bytes)
        , m_at(from)
        , m_end(end)
        , m_fileName(fileName)
    {
    }

    quint32 number()
    {
        need(4);
        const quint32 value = qFromBigEndian<quint32>(m_bytes.constData() + m_at);
        m_at += 4;
        return value;
    }

    quint8 byte()
    {
        need(1);
        return quint8(m_bytes.at(m_at++));
    }

    QByteArray block()
    {
        const quint32 size = number();
        // The length is checked against what is left before mid() runs, so a block can never reach
        // into the checksum.
        need(size);
        const QByteArray result = m_bytes.mid(m_at, size);
        m_at += size;
        return result;
    }

    quint32 count(qsizetype smallestItem)
    {
        const quint32 value = number();
        // Bounds an item count by the bytes left: with 10 bytes left and items of at least 4
        // bytes, 10 / 4 = 2, so a count of 3 is refused. This keeps a damaged count from driving a
        // huge reserve.
        if (value > quint64(m_end - m_at) / quint64(smallestItem))
            throw damaged(m_fileName);
        return value;
    }

    bool atEnd() const { return m_at == m_end; }

private:
    // Widening both sides to 64 bits lets a 32-bit length near its maximum compare correctly
    // instead of wrapping.
    void need(quint64 size) const
    {
        if (size > quint64(m_end - m_at))
            throw damaged(m_fileName);
    }

    const QByteArray &m_bytes;
    qsizetype m_at;
    qsizetype m_end;
    const QString &m_fileName;
};

} // namespace

QByteArray reportFileBytes(const Pages &pages)
{
    QByteArray bytes(Magic, MagicSize);
    appendNumber(bytes, ReportFileVersion);
    const QPageLayout layout = pages.pageLayout();
    // The paper size comes without orientation, which is written separately as its own byte.
    const QSizeF paper = layout.pageSize().size(QPageSize::Inch);
    appendNumber(bytes, toUnits(paper.width()));
    appendNumber(bytes, toUnits(paper.height()));
    bytes.append(char(layout.orientation() == QPageLayout::Landscape ? 1 : 0));
    const QMarginsF margins = layout.margins(QPageLayout::Inch);
    for (qreal margin : {margins.left(), margins.top(), margins.right(), margins.bottom()})
        appendNumber(bytes, toUnits(margin));
    appendBlock(bytes, pages.title().toUtf8());
    appendNumber(bytes, quint32(pages.pageCount()));
    for (int i = 0; i < pages.pageCount(); ++i) {
        QPicture picture;
        // Each page is recorded by painting it into a QPicture; end() must run before data() so
        // the recording is complete.
        QPainter painter(&picture);
        pages.paintPage(painter, i);
        painter.end();
        appendBlock(bytes, QByteArray(picture.data(), picture.size()));
    }
    // Hashes every byte written so far, header included, and appends the 32-byte digest as the
    // last field.
    bytes.append(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    return bytes;
}

std::unique_ptr<SavedReport> SavedReport::load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()).toStdString());
    return fromBytes(file.readAll(), fileName);
}

std::unique_ptr<SavedReport> SavedReport::fromBytes(const QByteArray &bytes, const QString &fileName)
{
    // A file cut off inside the magic is still a report file, only incomplete.
    if (!QByteArrayView(Magic, MagicSize).startsWith(bytes.left(MagicSize)) || bytes.isEmpty())
        throw std::runtime_error(QStringLiteral("%1 is not a report file.").arg(fileName).toStdString());
    // The magic must be followed by the 4 version bytes before the version can be read.
    if (bytes.size() < MagicSize + 4)
        throw damaged(fileName);
    // The version first: a newer file may be laid out otherwise throughout.
    const quint32 version = qFromBigEndian<quint32>(bytes.constData() + MagicSize);
    if (version > ReportFileVersion)
        throw std::runtime_error(
            QStringLiteral("%1 was saved in a newer report file format (version %2) and cannot be loaded.")
                .arg(fileName)
                .arg(version)
                .toStdString());
    // A file of fewer than MagicSize + 4 + 32 bytes leaves end below the version field and is
    // refused below.
    const qsizetype end = bytes.size() - ChecksumSize;
    if (version < 1 || end < MagicSize + 4
        || QCryptographicHash::hash(QByteArrayView(bytes).first(end), QCryptographicHash::Sha256)
               != QByteArrayView(bytes).sliced(end))
        throw damaged(fileName);

    Reader reader(bytes, MagicSize + 4, end, fileName);
    const quint32 width = reader.number();
    const quint32 height = reader.number();
    const quint8 orientation = reader.byte();
    quint32 margins[4];
    for (quint32 &margin : margins)
        margin = reader.number();
    // Margins are summed in 64 bits so two huge values cannot wrap below the paper size; left plus
    // right must leave a positive width, for example 720 + 720 against 6120.
    const bool paperHoldsUp = width > 0 && height > 0 && width <= LargestPaper && height <= LargestPaper
                              && orientation <= 1 && quint64(margins[0]) + margins[2] < width
                              && quint64(margins[1]) + margins[3] < height;
    if (!paperHoldsUp)
        throw damaged(fileName);

    std::unique_ptr<SavedReport> report(new SavedReport);
    report->m_layout = QPageLayout(QPageSize(QSizeF(width, height) / UnitsPerInch, QPageSize::Inch),
                                   orientation ? QPageLayout::Landscape : QPageLayout::Portrait,
                                   QMarginsF(margins[0], margins[1], margins[2], margins[3]) / UnitsPerInch,
                                   QPageLayout::Inch);
    report->m_title = QString::fromUtf8(reader.block());
    // Each page is at least its 4-byte length, hence the smallest item of 4.
    const quint32 pages = reader.count(4);
    if (pages == 0)
        throw damaged(fileName);
    report->m_pages.reserve(pages);
    for (quint32 i = 0; i < pages; ++i) {
        QByteArray data = reader.block();
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QPicture picture;
        if (!picture.load(&buffer))
            throw damaged(fileName);
        report->m_pages.append(picture);
    }
    // Bytes left over between the last page and the checksum also mark the file as damaged.
    if (!reader.atEnd())
        throw damaged(fileName);
    return report;
}

void SavedReport::paintPage(QPainter &painter, int index) const
{
    // An index out of range paints nothing.
    if (index < 0 || index >= pageCount())
        return;
    // A picture plays back scaled from its own resolution to the device's;
    // the pages are drawn in layout units whatever the device.
    const QPicture &picture = m_pages.at(index);
    const QPaintDevice *device = painter.device();
    painter.save();
    // It holds only what changed from a new painter's pen, brush and font: a
    // painter on a window starts with the window's.
    painter.setPen(QPen());
    painter.setBrush(QBrush());
    painter.setFont(QFont());
    // The factor is the picture's resolution over the device's, e.g. 96 over 600 gives 0.16,
    // cancelling the scaling that playback applies.
    painter.scale(qreal(picture.logicalDpiX()) / device->logicalDpiX(),
                  qreal(picture.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(QPointF(0, 0), picture);
    // save() and restore() bracket the pen, brush, font and scale changes, so the caller's painter
    // comes back as it was.
    painter.restore();
}

} // namespace Report
