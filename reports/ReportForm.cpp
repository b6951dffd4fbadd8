/*
 * Provides the base shared by the report forms together with their shared helpers. A form holds
 * its rows behind a shared pointer: openDataset fills it from the core's select, closeDataset
 * swaps in empty rows, and document() hands the current rows to a new Report::Document.
 * printedText and pageFooterBand build the page footer common to the reports. createReportForm
 * maps a report number to its form.
 */
#include "ReportForm.h"

#include "frmBasicPrinterList.h"
#include "frmCore.h"
#include "frmDetailedProfileList.h"
#include "frmUploadErrors.h"

#include <QLocale>

// Starts with empty rows, so rows() is valid before any dataset is opened.
TReportForm::TReportForm(TCoreForm &core)
    : m_core(core)
    , m_rows(std::make_shared<Report::Rows>())
{
}

TReportForm::~TReportForm()
{
    // The destructor closes the dataset, so a form never outlives its open dataset.
    closeDataset();
}

void TReportForm::openDataset(const char *sql, const QVariantMap &params)
{
    // If select throws, the assignment never happens and both the rows and m_open stay unchanged.
    m_rows = std::make_shared<Report::Rows>(m_core.select(sql, params));
    m_open = true;
}

void TReportForm::closeDataset()
{
    // The pointer is replaced rather than the rows cleared, so any other holder of the previous
    // shared pointer keeps its rows.
    m_rows = std::make_shared<Report::Rows>();
    m_open = false;
}

void TReportForm::sortDataset(const QString &column)
{
    // Sorts the shared rows in place, so every holder of this pointer sees the new order.
    m_rows->sortBy(column);
}

std::unique_ptr<Report::Document> TReportForm::document() const
{
    return std::make_unique<Report::Document>(definition(), m_rows);
}

QString printedText(const QDateTime &printed, const QLocale &locale)
{
    // The console's convention: the short date, a blank and the long time
    // without its zone; midnight sharp shows the date alone.
    const QDateTime local = printed.toLocalTime();
    QString text = locale.toString(local.date(), QLocale::ShortFormat);
    const QTime time = local.time();
    // Only exactly 00:00:00 counts as midnight; 00:00:01 still shows the time.
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return text;
    QString format;
    bool quoted = false;
    // Drops every unquoted 't' (the zone) from the long format while keeping quoted text intact;
    // for example "h:mm:ss AP t" becomes "h:mm:ss AP", and simplified() then trims the space that
    // is left over.
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        format += c;
    }
    return text + QLatin1Char(' ') + locale.toString(time, format.simplified());
}

Report::Band pageFooterBand(qreal dateLeft, qreal pageLeft)
{
    const Report::TextStyle style{10};
    Report::Band band{Report::BandKind::PageFooter, 0.33, {}};
    band.elements = {
        Report::Element::computed(
            dateLeft, [](const Report::PrintContext &c) { return printedText(c.printed); }, style),
        Report::Element::computed(
            pageLeft, [](const Report::PrintContext &c) { return QStringLiteral("Page %1").arg(c.page); }, style),
    };
    return band;
}

// Returns nullptr for any number without a form; the caller has to check for it.
std::unique_ptr<TReportForm> createReportForm(int reportNumber, TCoreForm &core, const QStringList &params)
{
    switch (reportNumber) {
    case 1:
        return std::make_unique<TBasicPrinterListForm>(core);
    case 2: {
        auto form = std::make_unique<TDetailedProfileListForm>(core);
        // An empty first parameter means no filter, the same as having no parameters.
        if (!params.isEmpty() && !params.first().isEmpty())
            form->filterByProfilePrefix(params.first());
        return form;
    }
    case 3:
        return std::make_unique<TUploadErrorsForm>(core);
    default:
        return nullptr;
    }
}
