#pragma once

#include "ReportEngine.h"
#include "ReportFile.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;

// One page of a report at a zoom; only the page in view is painted, so a
// report of a thousand pages opens as fast as one of a single page.
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    ReportPageView(const Report::Pages &pages, QWidget *parent = nullptr);

    void setPages(const Report::Pages &pages);
    void setPage(int page);
    int page() const { return m_page; }
    // Screen pixels per inch of paper.
    void setPixelsPerInch(qreal pixels);
    qreal pixelsPerInch() const { return m_pixelsPerInch; }
    QSizeF paperInches() const;

signals:
    void pagePainted(int page);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Report::Pages *m_pages;
    int m_page = 0;
    qreal m_pixelsPerInch = 96;
};

// The report's preview window, "Print Preview": zoom (fit, 100 %, page
// width), first, previous, next and last page, printer set-up, print, save
// through the export filters or as a report file, and open a report file in
// place of the report. It blocks no other window, so a caller's dialog stays
// usable and may open a second preview while this one waits.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    enum class Zoom { Fit, Actual, PageWidth };
    enum class Format { Text, Csv, Html, Pdf, ReportFile };

    explicit ReportPreview(const Report::Document &document, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Shows a preview of document and returns when it has been closed,
    // running the event loop meanwhile.
    static void run(const Report::Document &document);

    int currentPage() const; // 0-based
    int pageCount() const;
    // The pages shown: the report's, or those of the report file opened last.
    const Report::Pages &pages() const { return *m_pages; }
    Zoom zoom() const { return m_zoom; }
    qreal pixelsPerInch() const;
    void setZoom(Zoom zoom);
    void showPage(int page);
    // Writes the pages shown in format to fileName; throws std::runtime_error.
    // The export filters need the report itself: the pages of a report file
    // save as a report file or PDF only.
    void saveAs(const QString &fileName, Format format) const;
    // Shows the pages of report file fileName in place of those shown;
    // throws std::runtime_error, leaving the pages shown, when it cannot.
    void load(const QString &fileName);
    // The file-dialog filters of the save command, in Format order.
    static QStringList saveFilters();
    // The format a file is saved in: the one its name's extension names, else
    // the chosen one, whose extension is then added to the name.
    static Format formatFor(QString *fileName, Format chosen);
    // The printer that Printer Setup sets up and Print prints on.
    QPrinter &printer();

    QAction *ZoomToFit = nullptr;
    QAction *ZoomTo100 = nullptr;
    QAction *ZoomToWidth = nullptr;
    QAction *FirstPage = nullptr;
    QAction *PreviousPage = nullptr;
    QAction *NextPage = nullptr;
    QAction *LastPage = nullptr;
    QAction *PrintSetup = nullptr;
    QAction *PrintReport = nullptr;
    QAction *SaveReport = nullptr;
    QAction *LoadReport = nullptr;
    QAction *ClosePreview = nullptr;

signals:
    void pagePainted(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyZoom();
    void updateControls();
    void printSetup();
    void print();
    void save();
    void open();
    // The formats the pages shown can be saved in.
    QList<Format> saveFormats() const;

    // The report the preview was opened with while it is shown, else none.
    const Report::Document *m_document;
    const Report::Pages *m_pages;
    std::unique_ptr<Report::SavedReport> m_loaded;
    ReportPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageLabel = nullptr;
    Zoom m_zoom = Zoom::Actual;
    std::unique_ptr<QPrinter> m_printer;
};
