#pragma once

#include "ReportsLibrary.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

class DbError;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QGroupBox;
class QVBoxLayout;
class TDMod;

// The report dialog: pick a report of the catalogue, edit its parameters
// (each value stored in the catalogue as soon as the edit is left, so it is
// offered again next time) and run it through the report library, whose
// preview the run waits for while this dialog stays usable.
class TReportsForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 12;
    // Parameter panels the grid shows at a time.
    static constexpr int VisibleParamRows = 3;

    TReportsForm(TDMod &dmod, ReportsLibrary::RunReportFunction runReport, QWidget *parent = nullptr);
    ~TReportsForm() override;

    QGroupBox *SelectionGroup = nullptr;
    QListView *ReportsList = nullptr;
    QPlainTextEdit *DescMemo = nullptr;
    QGroupBox *ParamGroup = nullptr;
    QScrollArea *ParamCtrlGrid = nullptr;
    QStatusBar *ParamStatusBar = nullptr;
    QPushButton *btnRunReport = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *btnHelp = nullptr;

    // The values handed to the last run, in ParamSeq order.
    const QStringList &paramValues() const { return ParamValues; }
    // The parameter panels on show: label and value edit of each row.
    QList<QLabel *> paramLabels() const;
    QList<QLineEdit *> paramEdits() const;
    // Panel 0 of the hint bar.
    QString hintText() const;

public slots:
    void btnRunReportClick();
    void ParamEditExit();
    // A close asked for while a report runs waits until the run has returned.
    void done(int result) override;

private:
    void FormCreate();
    void FormDestroy();
    void DescMemoChange();
    void UpdateParamGrid();
    void ShowParamError(const DbError &error);
    void followReports();
    void rebuildParamPanels();
    void runSelectedReport();
    bool eventFilter(QObject *watched, QEvent *event) override;

    struct ParamPanel {
        QWidget *panel;
        QLabel *label;
        QLineEdit *edit;
    };

    TDMod &m_dmod;
    ReportsLibrary::RunReportFunction m_runReport;
    QStringList ParamValues;
    QWidget *m_paramPanels = nullptr;
    QVBoxLayout *m_paramLayout = nullptr;
    QList<ParamPanel> m_panels;
    QLabel *m_hintPanel = nullptr;
    bool m_leavingEdit = false;
    // Runs under way (a run nests while its preview is open), and the result
    // of a close asked for meanwhile.
    int m_runs = 0;
    std::optional<int> m_closeAfterRun;
};

// The dialog while it exists, from the start of its creation until it is freed.
extern TReportsForm *ReportsForm;

// Menu Database > Reports: the dialog owned by owner, shown modally and freed.
void MainMenuReportsClick(QWidget *owner, TDMod &dmod, ReportsLibrary::RunReportFunction runReport);
