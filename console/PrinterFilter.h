#pragma once

#include <QObject>

#include <functional>

class QAction;
class QWidget;
class TFilterForm;

// The filter toggle of the speed bar: down opens the filter dialog, up shows
// every printer again. Either way the selection panel, when open, lists the
// printers the grid now shows.
class PrinterFilter : public QObject
{
    Q_OBJECT
public:
    PrinterFilter(QAction *filterButton, QWidget *owner, QObject *parent = nullptr);

    // Runs after the toggle has changed its state.
    void btnFilterClick();

    // Shows the dialog modally; tests replace it to fill and press it.
    std::function<void(TFilterForm &)> runDialog;
    // Refills the selection panel's lists while it is open.
    std::function<void()> refillSelection;

private:
    QAction *m_filterButton;
    QWidget *m_owner;
};
