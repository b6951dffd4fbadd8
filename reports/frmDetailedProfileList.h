#pragma once

#include "ReportForm.h"

// Report 2, "Detailed Profile List": the stored settings of each profile
// under a header with the profile's name and description.
class TDetailedProfileListForm : public TReportForm
{
public:
    explicit TDetailedProfileListForm(TCoreForm &core);

    // Keeps only the profiles whose name begins with prefix; every character
    // of it, "%", "_" and quotes included, matches only itself.
    void filterByProfilePrefix(const QString &prefix);

    Report::Definition definition() const override;

    // The LIKE pattern of a prefix: its wildcards escaped, then "%".
    static QString likePrefix(const QString &prefix);
};
