#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>

// Whether a label shows its text as it stands, tags and all, rather than as
// rich text: what it draws must equal what it draws when told the text is
// plain. A label too small to show anything shows nothing at all.
inline bool showsPlainText(QLabel &label)
{
    if (label.width() < 10 || label.height() < 5)
        return false;
    const Qt::TextFormat format = label.textFormat();
    const QImage shown = label.grab().toImage();
    label.setTextFormat(Qt::PlainText);
    const QImage plain = label.grab().toImage();
    label.setTextFormat(format);
    return shown == plain;
}
