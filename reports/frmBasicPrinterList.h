#pragma once

#include "ReportForm.h"

// Report 1, "Basic Printer List": every printer, sorted by name and grouped
// by location as the names run, with a count per group and in all.
class TBasicPrinterListForm : public TReportForm
{
public:
    explicit TBasicPrinterListForm(TCoreForm &core);

    Report::Definition definition() const override;
};
