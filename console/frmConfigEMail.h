#pragma once

#include <QDialog>

class TDMod;
class DataLineEdit;
class QPushButton;

// The mail server of every notification mail, edited in place in the SMTP
// server table. No OK or Cancel: the close box leaves it, and an edited
// server name is stored then.
class TEMailConfigForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 14;

    explicit TEMailConfigForm(TDMod &dataModule, QWidget *parent = nullptr);
    ~TEMailConfigForm() override;

    DataLineEdit *DBEdit1 = nullptr;
    QPushButton *btnAddrBook = nullptr;

    void done(int result) override;

public slots:
    void btnAddrBookClick();

private:
    TDMod &m_dataModule;
    void FormClose();
};

// Menu Advanced > EMail: opens the dialog owned by `owner`.
void MainMenuEMailClick(QWidget *owner, TDMod &dataModule);
