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
    d.groupColumn = QStringLiteral("IPAddr");

    Element titleText = Element::label(0, d.title, TextStyle{18, true, false, Qt::blue});
    titleText.align = Align::Centre;

    d.bands = {
        {BandKind::Title, 0.65, {titleText}},
        {BandKind::ColumnHeader, 0.40, {
            Element::label(0.27, QStringLiteral("IP Address"), heading),
            Element::label(1.53, QStringLiteral("Error"), heading),
            Element::label(5.53, QStringLiteral("File Name"), heading),
            Element::label(8.47, QStringLiteral("Time of Error"), heading)}},
        {BandKind::GroupHeader, 0.27, {Element::field(0.27, QStringLiteral("IPAddr"), plain)}},
        {BandKind::Detail, 0.33, {
            Element::field(1.53, QStringLiteral("ErrorMsg"), plain),
            Element::field(5.53, QStringLiteral("FileName"), plain),
            Element::field(8.47, QStringLiteral("ErrorTime"), plain)}},
        pageFooterBand(0.14, 9.02),
    };
    return d;
}
