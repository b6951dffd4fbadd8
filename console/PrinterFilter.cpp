/*
 * Handles the filter toggle: checked, it relabels the button and runs the filter dialog, through
 * runDialog when that is set; unchecked, it relabels it, turns the dataset's filter off and shows
 * "No Filter".
 */
#include "PrinterFilter.h"

#include "MainWindowContext.h"
#include "Dataset.h"
#include "frmFilter.h"

#include <QAction>

PrinterFilter::PrinterFilter(Dataset &printers, MainWindowContext &window, QAction *filterButton, QWidget *owner,
                             QObject *parent)
    : QObject(parent)
    , m_printers(printers)
    , m_window(window)
    , m_filterButton(filterButton)
    , m_owner(owner)
{
}

void PrinterFilter::btnFilterClick()
{
    if (m_filterButton->isChecked()) {
        m_filterButton->setText(QStringLiteral("Show All"));
        TFilterForm form(m_printers, m_window, m_filterButton, m_owner);
        if (runDialog)
            runDialog(form);
        else
            form.exec();
    } else {
        m_filterButton->setText(QStringLiteral("Filter"));
        m_printers.setFiltered(false);
        m_window.setFilterText(QStringLiteral("No Filter"));
    }
    // Emitted on both branches, whatever the dialog did.
    emit printersRefiltered();
}
