/*
 * Implements the print preview. ReportPageView paints a single page of a Pages object at a chosen
 * number of pixels per inch. ReportPreview surrounds it with a toolbar and a scroll area. m_pages
 * points either at the document the preview was opened with or at a SavedReport loaded later, and
 * m_document is cleared on load, which limits the save formats. Zoom modes turn the viewport size
 * into pixels per inch again on every show and resize. One printer is created lazily and shared by
 * Printer Setup and Print.
 */
#include "ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <iterator>
#include <stdexcept>

namespace {

// Room around the paper inside the scroll area.
constexpr int PaperGap = 8;

// The extensions of the save formats, in Format order; the first is added to a
// name without one.
const QStringList Extensions[] = {
    {QStringLiteral("txt")}, {QStringLiteral("csv")}, {QStringLiteral("htm"), QStringLiteral("html")},
    {QStringLiteral("pdf")}, {QStringLiteral("vrp")},
};

// Shared by the save filters and the open dialog, so the extension is the same in both.
const QString ReportFileFilter = QStringLiteral("Report file (*.vrp)");

} // namespace

// --- the page -------------------------------------------------------------------

ReportPageView::ReportPageView(const Report::Pages &pages, QWidget *parent)
    : QWidget(parent)
    , m_pages(&pages)
{
    setObjectName(QStringLiteral("PreviewPage"));
    // paintEvent fills the whole widget white first, so Qt does not need to erase the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSizeF ReportPageView::paperInches() const
{
    // fullRect takes orientation into account, so a landscape page returns its wide side as the
    // width.
    return m_pages->pageLayout().fullRect(QPageLayout::Inch).size();
}

void ReportPageView::setPages(const Report::Pages &pages)
{
    m_pages = &pages;
    m_page = 0;
    // Keeps the zoom but resizes the widget to fit the new paper.
    setPixelsPerInch(m_pixelsPerInch);
}

void ReportPageView::setPage(int page)
{
    m_page = page;
    update();
}

void ReportPageView::setPixelsPerInch(qreal pixels)
{
    m_pixelsPerInch = pixels;
    const QSizeF paper = paperInches() * pixels;
    // Rounds up so the widget covers the paper fully: 8.5 inches at 96 pixels is 816.
    setFixedSize(qCeil(paper.width()), qCeil(paper.height()));
    update();
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Maps layout units to pixels; the translation that follows is expressed in layout units,
    // because it comes after the scale.
    const qreal scale = m_pixelsPerInch / Report::UnitsPerInch;
    painter.scale(scale, scale);
    // Moves the origin to the top-left corner inside the margins, where page drawing starts.
    painter.translate(m_pages->pageLayout().paintRect(QPageLayout::Inch).topLeft() * Report::UnitsPerInch);
    m_pages->paintPage(painter, m_page);
    painter.end();
    // Emitted after every paint, so anyone watching learns which page was actually drawn.
    emit pagePainted(m_page);
}

// --- the window -------------------------------------------------------------------

ReportPreview::ReportPreview(const Report::Document &document, QWidget *parent)
    : QDialog(parent, Qt::Window)
    , m_document(&document)
    , m_pages(&document)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setModal(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("PreviewToolBar"));
    layout->addWidget(tools);

    // Creates the toolbar commands that call a member slot; a shortcut is only set when the key is
    // non-empty.
    auto action = [this, tools](const char *name, const QString &text, const QKeySequence &key,
                                void (ReportPreview::*slot)()) {
        QAction *a = tools->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    ZoomToFit = tools->addAction(QStringLiteral("Zoom to Fit"), this, [this] { setZoom(Zoom::Fit); });
    ZoomToFit->setObjectName(QStringLiteral("ZoomToFit"));
    ZoomTo100 = tools->addAction(QStringLiteral("100 %"), this, [this] { setZoom(Zoom::Actual); });
    ZoomTo100->setObjectName(QStringLiteral("ZoomTo100"));
    ZoomToWidth = tools->addAction(QStringLiteral("Page Width"), this, [this] { setZoom(Zoom::PageWidth); });
    ZoomToWidth->setObjectName(QStringLiteral("ZoomToWidth"));
    tools->addSeparator();
    FirstPage = tools->addAction(QStringLiteral("First Page"), this, [this] { showPage(0); });
    FirstPage->setObjectName(QStringLiteral("FirstPage"));
    FirstPage->setShortcut(Qt::Key_Home);
    // On the first page this asks for page -1, which showPage clamps to 0.
    PreviousPage = tools->addAction(QStringLiteral("Previous Page"), this, [this] { showPage(currentPage() - 1); });
    PreviousPage->setObjectName(QStringLiteral("PreviousPage"));
    PreviousPage->setShortcut(Qt::Key_PageUp);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    m_pageLabel->setContentsMargins(6, 0, 6, 0);
    tools->addWidget(m_pageLabel);
    NextPage = tools->addAction(QStringLiteral("Next Page"), this, [this] { showPage(currentPage() + 1); });
    NextPage->setObjectName(QStringLiteral("NextPage"));
    NextPage->setShortcut(Qt::Key_PageDown);
    LastPage = tools->addAction(QStringLiteral("Last Page"), this, [this] { showPage(pageCount() - 1); });
    LastPage->setObjectName(QStringLiteral("LastPage"));
    LastPage->setShortcut(Qt::Key_End);
    tools->addSeparator();
    PrintSetup = action("PrintSetup", QStringLiteral("Printer Setup..."), {}, &ReportPreview::printSetup);
    PrintReport = action("PrintReport", QStringLiteral("Print..."), QKeySequence::Print, &ReportPreview::print);
    SaveReport = action("SaveReport", QStringLiteral("Save..."), QKeySequence::Save, &ReportPreview::save);
    LoadReport = action("LoadReport", QStringLiteral("Open..."), QKeySequence::Open, &ReportPreview::open);
    tools->addSeparator();
    ClosePreview = tools->addAction(QStringLiteral("Close"), this, &QDialog::reject);
    ClosePreview->setObjectName(QStringLiteral("ClosePreview"));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PreviewScroll"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new ReportPageView(document, m_scroll);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);
    connect(m_view, &ReportPageView::pagePainted, this, &ReportPreview::pagePainted);

    // Sizes the window to four fifths of the primary screen's free area and centres it there.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(area.width() * 4 / 5, area.height() * 4 / 5);
        move(area.center() - rect().center());
    }
    // m_zoom starts as Actual, so the first layout uses the screen's resolution until the viewport
    // size is known.
    applyZoom();
    updateControls();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::run(const Report::Document &document)
{
    // A modal dialog of the caller blocks every window but its own: the
    // preview belongs to the window on top, so it takes input and stands in
    // front of it while that window stays usable behind it.
    QPointer<ReportPreview> preview = new ReportPreview(document, QApplication::activeModalWidget());
    QEventLoop loop;
    connect(preview, &QDialog::finished, &loop, &QEventLoop::quit);
    // Closing and destroying both end the loop, so run returns in either case.
    connect(preview, &QObject::destroyed, &loop, &QEventLoop::quit);
    preview->show();
    preview->raise();
    preview->activateWindow();
    loop.exec();
    delete preview;
}

int ReportPreview::currentPage() const
{
    return m_view->page();
}

int ReportPreview::pageCount() const
{
    return m_pages->pageCount();
}

qreal ReportPreview::pixelsPerInch() const
{
    return m_view->pixelsPerInch();
}

void ReportPreview::setZoom(Zoom zoom)
{
    m_zoom = zoom;
    applyZoom();
}

void ReportPreview::applyZoom()
{
    const QSizeF paper = m_view->paperInches();
    const QSize room = m_scroll->viewport()->size() - QSize(2 * PaperGap, 2 * PaperGap);
    // Actual maps one inch of paper to one logical inch of the screen.
    qreal pixels = logicalDpiX();
    if (m_zoom == Zoom::Fit)
        pixels = std::min(room.width() / paper.width(), room.height() / paper.height());
    else if (m_zoom == Zoom::PageWidth)
        pixels = (room.width() - m_scroll->verticalScrollBar()->sizeHint().width()) / paper.width();
    // A floor of 8 pixels per inch keeps the page visible even when the room is tiny or negative.
    m_view->setPixelsPerInch(std::max<qreal>(pixels, 8));
}

void ReportPreview::showPage(int page)
{
    // With no pages the upper bound becomes 0, so the clamp still has a valid range.
    page = std::clamp(page, 0, std::max(pageCount() - 1, 0));
    m_view->setPage(page);
    // Every page change scrolls back to the top of the page.
    m_scroll->verticalScrollBar()->setValue(0);
    updateControls();
}

void ReportPreview::updateControls()
{
    const int page = currentPage();
    const int last = pageCount() - 1;
    FirstPage->setEnabled(page > 0);
    PreviousPage->setEnabled(page > 0);
    NextPage->setEnabled(page < last);
    LastPage->setEnabled(page < last);
    m_pageLabel->setText(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount()));
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // At 100 % the window size does not matter, so only Fit and PageWidth are recomputed.
    if (m_zoom != Zoom::Actual)
        applyZoom();
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The viewport has its real size only once the window is shown, so the zoom is worked out
    // again here.
    applyZoom();
}

QPrinter &ReportPreview::printer()
{
    if (!m_printer) {
        // Created on first use and then kept, so choices made in Printer Setup carry over to
        // Print; it starts from the pages' own layout.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageLayout(m_pages->pageLayout());
    }
    return *m_printer;
}

void ReportPreview::printSetup()
{
    QPageSetupDialog dialog(&printer(), this);
    dialog.exec();
}

void ReportPreview::print()
{
    QPrintDialog dialog(&printer(), this);
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 0;
    int last = pageCount() - 1;
    // The dialog's page numbers start at 1 and are converted to the 0-based indexes print expects;
    // any other range prints every page.
    if (printer().printRange() == QPrinter::PageRange) {
        first = printer().fromPage() - 1;
        last = printer().toPage() - 1;
    } else if (printer().printRange() == QPrinter::CurrentPage) {
        first = last = currentPage();
    }
    try {
        printer().setDocName(m_pages->title());
        m_pages->print(printer(), first, last);
    } catch (const std::exception &error) {
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(error.what()));
    }
}

QStringList ReportPreview::saveFilters()
{
    return {QStringLiteral("Text file (*.txt)"), QStringLiteral("Comma separated text file (*.csv)"),
            QStringLiteral("HTML document (*.htm *.html)"), QStringLiteral("PDF document (*.pdf)"), ReportFileFilter};
}

QList<ReportPreview::Format> ReportPreview::saveFormats() const
{
    // Without the report itself (after a load), only the formats that work from pages alone
    // remain.
    if (!m_document)
        return {Format::Pdf, Format::ReportFile};
    return {Format::Text, Format::Csv, Format::Html, Format::Pdf, Format::ReportFile};
}

void ReportPreview::save()
{
    const QList<Format> formats = saveFormats();
    QStringList filters;
    for (const Format format : formats)
        filters.append(saveFilters().at(int(format)));
    QString selected = filters.first();
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Save Report"), QString(),
                                                          filters.join(QLatin1String(";;")), &selected);
    if (fileName.isEmpty())
        return;
    QString target = fileName;
    // A filter that cannot be found (index -1) falls back to the first format offered.
    const Format format = formatFor(&target, formats.at(std::max<qsizetype>(filters.indexOf(selected), 0)));
    try {
        saveAs(target, format);
    } catch (const std::exception &error) {
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(error.what()));
    }
}

ReportPreview::Format ReportPreview::formatFor(QString *fileName, Format chosen)
{
    // The lower-cased extension decides the format, so "x.HTML" saves as HTML with its name
    // unchanged; "x" saved with PDF chosen becomes "x.pdf", and an unknown extension gets the
    // chosen one appended.
    const QString suffix = QFileInfo(*fileName).suffix().toLower();
    for (int f = 0; f < int(std::size(Extensions)); ++f)
        if (Extensions[f].contains(suffix))
            return static_cast<Format>(f);
    *fileName += QLatin1Char('.') + Extensions[int(chosen)].first();
    return chosen;
}

void ReportPreview::saveAs(const QString &fileName, Format format) const
{
    // Checked before the switch, because m_document is null for loaded pages and the text formats
    // would use it.
    if (!saveFormats().contains(format))
        throw std::runtime_error("The pages of a report file can be saved as a report file or a PDF document only.");
    switch (format) {
    case Format::Text:
        Report::saveFile(fileName, m_document->toText());
        break;
    case Format::Csv:
        Report::saveFile(fileName, m_document->toCsv());
        break;
    case Format::Html:
        Report::saveFile(fileName, m_document->toHtml());
        break;
    case Format::Pdf:
        m_pages->savePdf(fileName);
        break;
    case Format::ReportFile:
        Report::saveFile(fileName, Report::reportFileBytes(*m_pages));
        break;
    }
}

void ReportPreview::load(const QString &fileName)
{
    // The load may throw here, before anything in the preview has changed.
    std::unique_ptr<Report::SavedReport> loaded = Report::SavedReport::load(fileName);
    // The view is pointed at the new pages before m_loaded is replaced, so it never refers to a
    // SavedReport that has already been freed.
    m_view->setPages(*loaded);
    m_loaded = std::move(loaded);
    // Clearing the document limits saving to PDF and report files.
    m_document = nullptr;
    m_pages = m_loaded.get();
    // Printer Setup starts from the paper the pages are laid out on.
    if (m_printer)
        m_printer->setPageLayout(m_pages->pageLayout());
    // The new paper may differ in size, so the zoom is recomputed before returning to the first
    // page.
    applyZoom();
    showPage(0);
}

void ReportPreview::open()
{
    const QString fileName = QFileDialog::getOpenFileName(this, QStringLiteral("Open Report"), QString(),
                                                          ReportFileFilter + QStringLiteral(";;All files (*)"));
    if (fileName.isEmpty())
        return;
    try {
        load(fileName);
    } catch (const std::exception &error) {
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(error.what()));
    }
}
