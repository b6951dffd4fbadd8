#include "ReportForm.h"

#include "frmBasicPrinterList.h"
#include "frmCore.h"
#include "frmDetailedProfileList.h"
#include "frmUploadErrors.h"

#include <QLocale>

TReportForm::TReportForm(TCoreForm &core)
    : m_core(core)
    , m_rows(std::make_shared<Report::Rows>())
{
}

TReportForm::~TReportForm()
{
    closeDataset();
}

void TReportForm::openDataset(const char *sql, const QVariantMap &params)
{
    m_rows = std::make_shared<Report::Rows>(m_core.select(sql, params));
    m_open = true;
}

void TReportForm::closeDataset()
{
    m_rows = std::make_shared<Report::Rows>();
    m_open = false;
}

void TReportForm::sortDataset(const QString &column)
{
    m_rows->sortBy(column);
}

std::unique_ptr<Report::Document> TReportForm::document() const
{
    return std::make_unique<Report::Document>(definition(), m_rows);
}

Report::Band pageFooterBand(qreal dateLeft, qreal pageLeft)
{
    const Report::TextStyle style{10};
    Report::Band band{Report::BandKind::PageFooter, 0.33, {}};
    band.elements = {
        Report::Element::computed(dateLeft, [](const Report::PrintContext &c) {
            return QLocale::system().toString(c.printed, QLocale::ShortFormat);
        }, style),
        Report::Element::computed(pageLeft, [](const Report::PrintContext &c) {
            return QStringLiteral("Page %1").arg(c.page);
        }, style),
    };
    return band;
}

std::unique_ptr<TReportForm> createReportForm(int reportNumber, TCoreForm &core, const QStringList &params)
{
    switch (reportNumber) {
    case 1:
        return std::make_unique<TBasicPrinterListForm>(core);
    case 2: {
        auto form = std::make_unique<TDetailedProfileListForm>(core);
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
