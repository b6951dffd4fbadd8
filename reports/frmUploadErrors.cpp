/*
 * Builds the upload errors report on landscape paper: the constructor opens the upload errors
 * query, and definition() sets the rows under column headings, grouped by printer address, each
 * row giving the error text, the file name and the time.
 */
#include "frmUploadErrors.h"

#include "SqlTexts.h"

using namespace Report;

TUploadErrorsForm::TUploadErrorsForm(TCoreForm &core)
    : TReportForm(core)
{
    openDataset(SqlTexts::ReportUploadErrors);
}

Definition TUploadErrorsForm::definition() const
{
    const TextStyle heading{12, true};
    const TextStyle plain{10};

    Definition d;
    d.title = QStringLiteral("Upload Errors");
    d.orientation = QPageLayout::Landscape;
    // Rows are grouped on IPAddr, and the group header prints the address above its rows.
    d.groupColumn = QStringLiteral("IPAddr");

    Element titleText = Element::label(0, d.title, TextStyle{18, true, false, Qt::blue});
    titleText.align = Align::Centre;

    // The error and the file name wrap in their columns and the row grows.
    Element message = Element::field(1.53, QStringLiteral("ErrorMsg"), plain);
    // Each width is the next column's start, less this column's start, less a 0.06 gap: 5.53 -
    // 1.53 - 0.06 = 3.94 for the error and 8.47 - 5.53 - 0.06 = 2.88 for the file name.
    message.wrapWidth = 5.53 - 1.53 - 0.06;
    Element file = Element::field(5.53, QStringLiteral("FileName"), plain);
    file.wrapWidth = 8.47 - 5.53 - 0.06;

    d.bands = {
        {BandKind::Title, 0.65, {titleText}},
        {BandKind::ColumnHeader,
         0.40,
         {Element::label(0.27, QStringLiteral("IP Address"), heading),
          Element::label(1.53, QStringLiteral("Error"), heading),
          Element::label(5.53, QStringLiteral("File Name"), heading),
          Element::label(8.47, QStringLiteral("Time of Error"), heading)}},
        {BandKind::GroupHeader, 0.27, {Element::field(0.27, QStringLiteral("IPAddr"), plain)}},
        {BandKind::Detail, 0.33, {message, file, Element::field(8.47, QStringLiteral("ErrorTime"), plain)}},
        pageFooterBand(0.14, 9.02),
    };
    return d;
}
