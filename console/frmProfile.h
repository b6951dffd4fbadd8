#pragma once

#include <QDialog>

class TDMod;
class DataLineEdit;
class MainWindowContext;
class ProfileService;
class QPlainTextEdit;
class QPushButton;

// The new-profile dialog: names a new row of Profiles, started when the
// dialog is created and pending while it is open. OK stores it (a name in
// use keeps the dialog open); every other way out discards it.
class TProfileForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 11;

    explicit TProfileForm(TDMod &dataModule, QWidget *parent = nullptr);
    ~TProfileForm() override;

    DataLineEdit *ProNameEdit = nullptr;
    QPlainTextEdit *DescMemo = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    void btnCancelClick();
    // Whether the dialog may close with `result`; stores the row on OK.
    bool FormCloseQuery(int result);

    void done(int result) override;

private:
    TDMod &m_dataModule;
    void FormCreate();
    void onDescChanged();
};

// Profile > Create: after the guard and the confirmation, names a new profile
// and has `profiles` read the current printer's values into it. The main
// window stays disabled until the read ends.
void MenuCreateProfileClick(QWidget *owner, TDMod &dataModule, MainWindowContext &window, ProfileService &profiles);
