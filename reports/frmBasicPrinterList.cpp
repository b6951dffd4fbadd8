/*
 * Builds the printer list report: the constructor opens the printer list query and sorts its rows,
 * and definition() lays out a centred title, column headings, a location group header and footer,
 * one detail row per printer, a grand total and the page footer. The group footer and summary
 * texts are computed when printed, from the print context's current row and its group and total
 * counts.
 */
#include "frmBasicPrinterList.h"

#include "SqlTexts.h"

using namespace Report;

TBasicPrinterListForm::TBasicPrinterListForm(TCoreForm &core)
    : TReportForm(core)
{
    openDataset(SqlTexts::ReportPrinterList);
    // Sorting comes after the dataset is open, so it orders the rows that query returned; they run
    // by PrinterName while the groups go by PrinterLocation.
    sortDataset(QStringLiteral("PrinterName"));
}

Definition TBasicPrinterListForm::definition() const
{
    const TextStyle title{12, false, false, Qt::blue};
    const TextStyle heading{11, true};
    const TextStyle group{12, false, true};
    const TextStyle plain{10};

    Definition d;
    d.title = QStringLiteral("Basic Printer List");
    d.groupColumn = QStringLiteral("PrinterLocation");

    Element titleText = Element::label(0, d.title, title);
    titleText.align = Align::Centre;

    Element address = Element::field(2.94, QStringLiteral("IPAddr"), plain);
    // The width stops 0.06 short of the Printer Type column at 4.10, so 4.10 - 2.94 - 0.06 gives a
    // wrap width of 1.10.
    address.wrapWidth = 4.10 - 2.94 - 0.06;

    // A long location wraps rather than push the count off the paper.
    Element groupTotal = Element::computed(
        2.44,
        [](const PrintContext &c) {
            // The location is read from the current row, so a group of 3 printers in Lab prints
            // "Total number of printers in Lab is 3".
            return QStringLiteral("Total number of printers in ") + c.value(QStringLiteral("PrinterLocation"))
                   + QStringLiteral(" is ") + QString::number(c.groupCount);
        },
        plain);
    // The text runs from its start at 2.44 out to 7.50, a wrap width of 5.06.
    groupTotal.wrapWidth = 7.50 - 2.44;

    d.bands = {
        {BandKind::Title, 0.33, {titleText}},
        {BandKind::ColumnHeader,
         0.33,
         {Element::label(0.20, QStringLiteral("Printer Location"), heading),
          Element::label(1.60, QStringLiteral("Printer Name"), heading),
          Element::label(2.94, QStringLiteral("IP Address"), heading),
          Element::label(4.10, QStringLiteral("Printer Type"), heading),
          Element::label(6.00, QStringLiteral("Firmware Version"), heading)}},
        {BandKind::GroupHeader, 0.33, {Element::field(0.20, QStringLiteral("PrinterLocation"), group)}},
        {BandKind::Detail,
         0.33,
         {Element::field(1.67, QStringLiteral("PrinterName"), plain), address,
          Element::field(4.10, QStringLiteral("PrinterType"), plain),
          Element::field(6.04, QStringLiteral("FirmwareVersion"), plain)}},
        {BandKind::GroupFooter, 0.33, {groupTotal}},
        {BandKind::Summary,
         0.33,
         {Element::computed(
             3.57,
             [](const PrintContext &c) {
                 // totalCount counts the rows of the whole report, not of one group.
                 return QStringLiteral("Total Printer Count is ") + QString::number(c.totalCount);
             },
             plain)}},
        pageFooterBand(0.10, 6.60),
    };
    return d;
}
