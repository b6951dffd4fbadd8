#pragma once

#include "ReportEngine.h"

#include <QLocale>
#include <QStringList>

#include <memory>

class TCoreForm;

// What the three report forms share: the dataset opened when the form is
// made (on the connection of the call's holder) and closed when it goes, and
// the report laid out over it.
class TReportForm
{
public:
    virtual ~TReportForm();
    TReportForm(const TReportForm &) = delete;
    TReportForm &operator=(const TReportForm &) = delete;

    // The report's bands, page and grouping.
    virtual Report::Definition definition() const = 0;
    // The rows as the dataset holds them now.
    const Report::Rows &rows() const { return *m_rows; }
    bool isOpen() const { return m_open; }
    // The report laid out over the current rows.
    std::unique_ptr<Report::Document> document() const;

protected:
    explicit TReportForm(TCoreForm &core);
    // What the forms' FormCreate does; the form's end closes the dataset again.
    void openDataset(const char *sql, const QVariantMap &params = {});
    void closeDataset();
    // Sorts the opened rows (an order applied to the opened result).
    void sortDataset(const QString &column);

    TCoreForm &m_core;

private:
    std::shared_ptr<Report::Rows> m_rows;
    bool m_open = false;
};

// The form of report reportNumber on the connection of core, its dataset open
// (and report 2 filtered by the profile-name prefix in params[0]); nullptr for
// a number without a report. Throws std::runtime_error with the driver's text.
std::unique_ptr<TReportForm> createReportForm(int reportNumber, TCoreForm &core, const QStringList &params);

// The date and time of printing as the page footers show it.
QString printedText(const QDateTime &printed, const QLocale &locale = QLocale::system());

// The page footer the three reports share: the date and time of printing at
// dateLeft and "Page n" at pageLeft (inches).
Report::Band pageFooterBand(qreal dateLeft, qreal pageLeft);
