#pragma once

#include <QTextBrowser>

class QScreen;

// The window the help pages are read in: a browser over the help folder that
// Escape closes, first shown in the middle of its screen.
class HelpWindow : public QTextBrowser
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Size and place for the first show: the middle of the available area of
    // screen, smaller where that area is small, so that the whole window and
    // its title bar are on the screen.
    void placeOn(const QScreen *screen);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
