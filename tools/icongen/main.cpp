// Draws the console's pictures with QPainter, so that no outside art ships.
// Usage: vantrel_icongen <output folder>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// Three colours shared by the drawings: strokes, highlights and paper.
const QColor Ink(40, 52, 72);
const QColor Accent(214, 96, 34);
const QColor Paper(250, 250, 246);

bool save(const QString &folder, const QString &name, const QSize &size,
          const std::function<void(QPainter &, const QRectF &)> &draw)
{
    // Drawing starts on a fully transparent premultiplied ARGB image, so anything left unpainted
    // stays see-through in the PNG.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The draw function gets the whole image as a rectangle from the origin and scales its drawing
    // from the rectangle's width.
    draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // The painter is ended before saving, so all painting is finished on the image before it is
    // written.
    painter.end();
    // Output goes to <folder>/<name>.png. A failed write is reported on stderr and returns false
    // without stopping the caller.
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A label printer seen from the front: body, exit slot and a label coming out.
void printer(QPainter &p, const QRectF &r)
{
    // Drawn on a 32-unit grid, so u is 1 at 32 px (tray) and 2 at 64 px.
    const qreal u = r.width() / 32.0;
    p.setPen(QPen(Ink, 1.5 * u));
    p.setBrush(QColor(210, 216, 226));
    p.drawRoundedRect(QRectF(3 * u, 9 * u, 26 * u, 16 * u), 3 * u, 3 * u);
    p.setBrush(Ink);
    p.drawRect(QRectF(8 * u, 14 * u, 16 * u, 2 * u));
    p.setPen(QPen(Ink, 1 * u));
    p.setBrush(Paper);
    // The paper is drawn after the slot and overlaps it (y 15 against the slot's 14 to 16), so the
    // label seems to come out of the slot.
    p.drawRect(QRectF(10 * u, 15 * u, 12 * u, 14 * u));
    p.setPen(QPen(Accent, 1.5 * u));
    p.drawLine(QPointF(12 * u, 20 * u), QPointF(20 * u, 20 * u));
    p.drawLine(QPointF(12 * u, 24 * u), QPointF(18 * u, 24 * u));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 170, 80));
    // A small green lamp at the body's upper right.
    p.drawEllipse(QPointF(25 * u, 12 * u), 1.5 * u, 1.5 * u);
}

void magnifier(QPainter &p, const QRectF &r)
{
    // The remaining glyphs use a 24-unit grid, so u is 2 at their 48 px size.
    const qreal u = r.width() / 24.0;
    p.setPen(QPen(Ink, 2.5 * u, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(200, 225, 245));
    p.drawEllipse(QPointF(10 * u, 10 * u), 6.5 * u, 6.5 * u);
    p.setPen(QPen(Accent, 3.5 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15 * u, 15 * u), QPointF(21 * u, 21 * u));
}

void gear(QPainter &p, const QRectF &r)
{
    const qreal u = r.width() / 24.0;
    const QPointF c(12 * u, 12 * u);
    for (int i = 0; i < 8; ++i) {
        // Each tooth is drawn in a frame rotated about the centre. save and restore keep the eight
        // 45-degree rotations from adding up.
        p.save();
        p.translate(c);
        p.rotate(i * 45.0);
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        // A tooth spans radius 6 to 11 units; the hub of radius 7.5 covers its inner end.
        p.drawRect(QRectF(-2 * u, -11 * u, 4 * u, 5 * u));
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawEllipse(c, 7.5 * u, 7.5 * u);
    p.setBrush(Paper);
    // A paper-coloured disc forms the hole in the middle.
    p.drawEllipse(c, 3 * u, 3 * u);
}

void document(QPainter &p, const QRectF &r)
{
    const qreal u = r.width() / 24.0;
    p.setPen(QPen(Ink, 1.5 * u));
    p.setBrush(Paper);
    p.drawRect(QRectF(5 * u, 2 * u, 14 * u, 20 * u));
    p.setPen(QPen(Accent, 1.5 * u));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(8 * u, (7 + 4 * i) * u), QPointF(16 * u, (7 + 4 * i) * u));
}

void pulse(QPainter &p, const QRectF &r)
{
    const qreal u = r.width() / 24.0;
    p.setPen(QPen(Ink, 1.5 * u));
    p.setBrush(QColor(225, 240, 228));
    p.drawRoundedRect(QRectF(2 * u, 4 * u, 20 * u, 16 * u), 2 * u, 2 * u);
    // The trace runs flat, spikes up to 7, drops to 18 and settles at 12, across the 20-unit
    // screen.
    QPainterPath wave;
    wave.moveTo(3 * u, 13 * u);
    wave.lineTo(8 * u, 13 * u);
    wave.lineTo(10 * u, 7 * u);
    wave.lineTo(13 * u, 18 * u);
    wave.lineTo(15 * u, 12 * u);
    wave.lineTo(21 * u, 12 * u);
    p.setPen(QPen(Accent, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
}

void funnel(QPainter &p, const QRectF &r)
{
    const qreal u = r.width() / 24.0;
    QPainterPath shape;
    // The outline runs across the rim, down to the neck at 12 units, and down the spout to 20 and
    // 22 units; closeSubpath joins it back to the start.
    shape.moveTo(3 * u, 4 * u);
    shape.lineTo(21 * u, 4 * u);
    shape.lineTo(14 * u, 12 * u);
    shape.lineTo(14 * u, 20 * u);
    shape.lineTo(10 * u, 22 * u);
    shape.lineTo(10 * u, 12 * u);
    shape.closeSubpath();
    p.setPen(QPen(Ink, 1.5 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(245, 205, 120));
    p.drawPath(shape);
}

void lights(QPainter &p, const QRectF &r)
{
    const qreal u = r.width() / 24.0;
    p.setPen(QPen(Ink, 1.5 * u));
    p.setBrush(QColor(70, 78, 92));
    p.drawRoundedRect(QRectF(7 * u, 1 * u, 10 * u, 22 * u), 3 * u, 3 * u);
    const QColor colours[] = {QColor(220, 60, 50), QColor(240, 200, 40), QColor(60, 180, 80)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        // Lamp centres at 5.5, 12 and 18.5 units, 6.5 apart inside the housing.
        p.drawEllipse(QPointF(12 * u, (5.5 + 6.5 * i) * u), 2.5 * u, 2.5 * u);
    }
}

void speedBarBackground(QPainter &p, const QRectF &r)
{
    // A vertical gradient, light at the top and darker at the bottom, used as the 8 x 61 bar
    // background.
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, QColor(238, 241, 246));
    gradient.setColorAt(1, QColor(204, 212, 226));
    p.fillRect(r, gradient);
    p.setPen(QColor(170, 178, 194));
    // The half-pixel offset puts the antialiased 1-pixel line on the last row instead of spreading
    // it across the edge.
    p.drawLine(r.bottomLeft() - QPointF(0, 0.5), r.bottomRight() - QPointF(0, 0.5));
}

} // namespace

int main(int argc, char **argv)
{
    // The GUI application object is created before any painting; a wrong argument count exits with
    // 2.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The folder is created if needed; a folder that cannot be made shows up as failed saves.
    QDir().mkpath(folder);
    const QSize glyph(48, 48);
    // The printer drawing is saved twice, at 32 px and 64 px.
    bool ok = save(folder, QStringLiteral("tray"), QSize(32, 32), printer);
    // save() comes before && ok, so every picture is still attempted after a failure, while ok
    // stays false.
    ok = save(folder, QStringLiteral("vantrel"), QSize(64, 64), printer) && ok;
    ok = save(folder, QStringLiteral("locate"), glyph, magnifier) && ok;
    ok = save(folder, QStringLiteral("setup"), glyph, gear) && ok;
    ok = save(folder, QStringLiteral("profile"), glyph, document) && ok;
    ok = save(folder, QStringLiteral("diagnostics"), glyph, pulse) && ok;
    ok = save(folder, QStringLiteral("filter"), glyph, funnel) && ok;
    ok = save(folder, QStringLiteral("status"), glyph, lights) && ok;
    ok = save(folder, QStringLiteral("speedbar"), QSize(8, 61), speedBarBackground) && ok;
    // Exits with 1 if any picture could not be written.
    return ok ? 0 : 1;
}
