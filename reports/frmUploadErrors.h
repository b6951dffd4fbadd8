#pragma once

#include "ReportForm.h"

// Report 3, "Upload Errors": the failures of the last firmware upload, by
// printer address, on landscape paper.
class TUploadErrorsForm : public TReportForm
{
public:
    explicit TUploadErrorsForm(TCoreForm &core);

    Report::Definition definition() const override;
};
