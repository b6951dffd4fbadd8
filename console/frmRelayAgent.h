#pragma once

#include <QDialog>
#include <QSet>
#include <QString>

class Dataset;
class TDMod;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RelayAgentGridModel;

// The table editor of the relay agents: a read-only grid over the agent
// query and edits bound to its current row. Rows are stored by Done and
// discarded by Cancel; a bad value keeps the dialog open with the row still
// pending, so nothing half-typed is left behind in the shared query.
class TRelayAgentForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 25;

    explicit TRelayAgentForm(TDMod &dataModule, QWidget *parent = nullptr);
    ~TRelayAgentForm() override;

    QTableView *DBGrid1;
    QLabel *IpAddressLabel;
    QLineEdit *Byte1Edit;
    QLineEdit *Byte2Edit;
    QLineEdit *Byte3Edit;
    QLineEdit *Byte4Edit;
    QLabel *PortLabel;
    QLineEdit *PortEdit;
    QLabel *DescLabel;
    QLineEdit *DescEdit;
    QPushButton *btnAdd;
    QPushButton *btnRemove;
    QPushButton *btnCancel;
    QPushButton *btnDone;
    QPushButton *btnHelp;

    // RelayAgentDS: the data module's agent query.
    Dataset *relayAgentDS() const { return m_dataset; }

public slots:
    void btnAddClick();
    void btnRemoveClick();
    void btnCancelClick();
    void btnDoneClick();
    void btnHelpClick();

    // Closing by Escape or the close box discards like Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void bindDataset(Dataset *agents);
    QLineEdit *editOf(const QString &field) const;
    void editTyped(const QString &field);
    void loadEdits();
    void selectGridRow(int row);
    void gridRowChosen(int row);
    // Writes what was typed into the row and stores it, when one is pending.
    void storePending();
    void writeEdits();
    void discardPending();

    Dataset *m_dataset = nullptr;
    RelayAgentGridModel *m_gridModel = nullptr;
    QSet<QString> m_typed;
    bool m_syncing = false;
    int m_modelChanging = 0;
};

// The editor of the run; the menu command's own instance while it is open.
extern TRelayAgentForm *RelayAgentForm;

// The main menu's Advanced > "Relay Agent": creates the editor, shows it
// modally and frees it, also when showing it fails.
void MainMenuRelayAgentClick(QWidget *owner, TDMod &dataModule);
