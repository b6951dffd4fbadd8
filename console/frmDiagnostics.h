#pragma once

#include "DiagnosticsExchange.h"

#include <QDialog>
#include <QString>

class PrinterDialogSnmp;
class QLabel;
class QPushButton;
class RadioGroup;
class TDMod;

// The diagnostics dialog: test print, form feed and reset of the current
// printer, and its report level, over a DiagnosticsExchange. Each control
// names its printer object by a catalogue key (tblOID.OIDID) in its "tag"
// property; a key missing from the catalogue makes the control do nothing.
class TDiagnosticsForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2;

    enum CatalogueKey {
        PrinterResetKey = DiagnosticsExchange::PrinterResetKey,
        TestPrintKey = DiagnosticsExchange::TestPrintKey,
        FormFeedKey = DiagnosticsExchange::FormFeedKey,
        ReportLevelKey = DiagnosticsExchange::ReportLevelKey,
    };
    static constexpr const char *TagProperty = "tag";

    // snmp must outlive the dialog.
    TDiagnosticsForm(TDMod &dmod, PrinterDialogSnmp &snmp, QWidget *parent = nullptr);
    ~TDiagnosticsForm() override;

    QPushButton *btnPrintTest = nullptr;
    QPushButton *btnFormFeed = nullptr;
    QPushButton *Button3 = nullptr;
    RadioGroup *ReportLevelGroup = nullptr;
    QPushButton *btnHelp = nullptr;
    // Says when the printer has not answered.
    QLabel *StatusLabel = nullptr;

    // The shared handler of the three service buttons.
    void btnPrintTestClick(QObject *sender);
    void ReportLevelGroupClick();

private:
    void buildWindow();
    void FormCreate();
    void showReadLevel(int index);

    TDMod &m_dmod;
    DiagnosticsExchange *m_exchange;
    bool m_showingRead = false;
};

// Printer > Diagnostics (also the speed bar and the grid's pop-up): after
// the empty-list guard, shows the dialog for the current printer.
void MenuPriterDiagnosticsClick(QWidget *owner, TDMod &dmod);
