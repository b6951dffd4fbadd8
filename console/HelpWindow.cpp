/*
 * Builds the separate, self-deleting browser window for help pages, sizes and centres it at first
 * show to fit the chosen screen's available area, and lets a bare Escape close it.
 */
#include "HelpWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

namespace {
constexpr int DefaultWidth = 640;
constexpr int DefaultHeight = 480;
// Room kept free around the window for its frame and title bar, which the
// window system adds outside the geometry given here.
constexpr int FrameRoom = 48;
} // namespace

HelpWindow::HelpWindow(QWidget *parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowFlag(Qt::Window);
    // Closing deletes the window, so a QPointer that holds it, like the help router's, becomes
    // null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Vantrel Help"));
    setOpenExternalLinks(true);
    resize(DefaultWidth, DefaultHeight);
}

void HelpWindow::placeOn(const QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // E.g. a 600x500 available area gives min(640, 504) by min(480, 404), so 504x404, while a
    // large area keeps 640x480; max(1, …) keeps the size positive on a tiny screen.
    const QSize size(std::min(DefaultWidth, std::max(1, area.width() - 2 * FrameRoom)),
                     std::min(DefaultHeight, std::max(1, area.height() - 2 * FrameRoom)));
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(area.center());
    setGeometry(placed);
}

void HelpWindow::keyPressEvent(QKeyEvent *event)
{
    // The keypad bit is masked out so Escape from a keypad also closes; with Shift, Ctrl or Alt
    // the key goes to the browser.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        close();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}
