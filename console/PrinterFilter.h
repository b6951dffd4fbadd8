#pragma once

#include <QObject>

#include <functional>

class Dataset;
class MainWindowContext;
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
    // printers: the printer query the grid shows.
    PrinterFilter(Dataset &printers, MainWindowContext &window, QAction *filterButton, QWidget *owner,
                  QObject *parent = nullptr);

    // Runs after the toggle has changed its state.
    void btnFilterClick();

    // Shows the dialog modally; tests replace it to fill and press it.
    std::function<void(TFilterForm &)> runDialog;
signals:
    // The grid shows other printers now: an open selection panel lists them.
    void printersRefiltered();

private:
    Dataset &m_printers;
    MainWindowContext &m_window;
    QAction *m_filterButton;
    QWidget *m_owner;
};
