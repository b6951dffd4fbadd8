#pragma once

#include "ReportEngine.h"

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QPicture>
#include <QString>

#include <memory>

// The report file: the pages of a report as the preview shows them, saved by
// the preview and loaded back into it, where they page, zoom and print as the
// report did. Format version 1; every number is unsigned and big-endian:
//
//   offset  bytes  what
//   0       8      "VRPT" 0D 0A 1A 0A (a transfer that changes line ends spoils it)
//   8       4      format version, 1
//   12      4      paper width, 1/720 inch, the paper upright (Letter: 6120)
//   16      4      paper height, 1/720 inch (Letter: 7920)
//   20      1      orientation: 0 portrait, 1 landscape
//   21      16     margins left, top, right, bottom, 1/720 inch each
//   37      4      n, then n bytes: the report's title in UTF-8
//           4      p, the number of pages (at least 1)
//           p times: 4 bytes m, then m bytes of one page as QPicture data
//                  (Qt's own recording format), drawn in 1/720 inch from the
//                  top-left corner inside the margins
//   end-32  32     SHA-256 of every byte before it
//
// A reader refuses a file that does not start with the magic, a version
// above its own, and a file whose checksum, lengths or pages do not hold up.
namespace Report {

inline constexpr quint32 ReportFileVersion = 1;

// The bytes of a report file holding pages.
QByteArray reportFileBytes(const Pages &pages);

// The pages of a report file.
class SavedReport : public Pages
{
public:
    // Reads a report file; throws std::runtime_error with a text for the
    // user when it cannot be read or is not a whole report file.
    static std::unique_ptr<SavedReport> load(const QString &fileName);
    // The same for the bytes of a file, named fileName in the error texts.
    static std::unique_ptr<SavedReport> fromBytes(const QByteArray &bytes, const QString &fileName);

    QString title() const override { return m_title; }
    QPageLayout pageLayout() const override { return m_layout; }
    int pageCount() const override { return int(m_pages.size()); }
    void paintPage(QPainter &painter, int index) const override;
    const QPicture &picture(int index) const { return m_pages.at(index); }

private:
    SavedReport() = default;

    QString m_title;
    QPageLayout m_layout;
    QList<QPicture> m_pages;
};

} // namespace Report
