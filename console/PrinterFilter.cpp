#include "PrinterFilter.h"

#include "MainWindowContext.h"
#include "frmDMod.h"
#include "frmFilter.h"

#include <QAction>

PrinterFilter::PrinterFilter(QAction *filterButton, QWidget *owner, QObject *parent)
    : QObject(parent)
    , m_filterButton(filterButton)
    , m_owner(owner)
{
}

void PrinterFilter::btnFilterClick()
{
    if (m_filterButton->isChecked()) {
        m_filterButton->setText(QStringLiteral("Show All"));
        TFilterForm form(m_filterButton, m_owner);
        if (runDialog)
            runDialog(form);
        else
            form.exec();
    } else {
        m_filterButton->setText(QStringLiteral("Filter"));
        if (DMod && DMod->PrinterInfo)
            DMod->PrinterInfo->setFiltered(false);
        if (MainWindowContext *window = MainWindowContext::instance())
            window->setFilterText(QStringLiteral("No Filter"));
    }
    if (refillSelection)
        refillSelection();
}
