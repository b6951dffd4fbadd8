#pragma once

#include "Dataset.h"

#include <QDialog>
#include <QString>

class Dataset;
class MainWindowContext;
class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The filter dialog: the operator types the beginning of a printer's name,
// type, location, profile or firmware version, and the grid shows only the
// printers that match.
class TFilterForm : public QDialog
{
    Q_OBJECT
public:
    enum FilterOn { Name = 0, Type = 1, Location = 2, Profile = 3, Firmware = 4 };

    // filterButton is the main window's toggle; Cancel puts it up again.
    // printers: the printer query the grid shows.
    TFilterForm(Dataset &printers, MainWindowContext &window, QAction *filterButton, QWidget *parent = nullptr);
    ~TFilterForm() override;

    QLabel *Label1;
    QLineEdit *FilterEdit;
    QGroupBox *FilterGroup;
    QButtonGroup *FilterChoice;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    int filterIndex() const;

    // The column a choice tests.
    static QString filterColumn(int index);
    // The rows a choice and text let through: a prefix match of the column
    // (case as the database compares, without regard to case); an empty text
    // matches the empty text (name, type, location) or no value at all
    // (profile, firmware).
    static Dataset::RowFilter rowFilter(int index, const QString &text);
    // Panel 2 of the status bar for a choice and text.
    static QString statusText(int index, const QString &text);

public slots:
    void btnOKClick();
    void btnCancelClick();
    // Escape and the Cancel button both run btnCancelClick.
    void reject() override;

private:
    Dataset &m_printers;
    MainWindowContext &m_window;
    QAction *m_filterButton;
};
