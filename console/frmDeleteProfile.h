#pragma once

#include <QDialog>

class TDMod;
class Prompter;
class QPlainTextEdit;
class QPushButton;
class QTableView;

// Lists the profiles and deletes the chosen one; names can be edited in the
// list. Deleting unlinks the printers that used the profile. Left through
// its close box.
class TDeleteProfileForm : public QDialog
{
    Q_OBJECT
public:
    TDeleteProfileForm(TDMod &dataModule, Prompter &prompter, QWidget *parent = nullptr);
    ~TDeleteProfileForm() override;

    QTableView *DBGrid1 = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    QPushButton *btnDelete = nullptr;

    void btnDeleteClick();
    // The grid's delete key: the same deletion after a confirmation.
    void deleteWithConfirmation();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDMod &m_dataModule;
    Prompter &m_prompter;
    void bindToProfiles();
    void gridRowChanged(int row, int previous);
    void datasetMoved();
    // Stores an edited name; false (after the error box) when refused.
    bool storePendingEdit();
    // Drops an edited name not yet stored; the grid shows the stored one.
    void abandonPendingEdit();

    bool m_syncing = false;
};

// Profile > Delete: opens the dialog owned by `owner`.
void Delete1Click(QWidget *owner, TDMod &dataModule);
