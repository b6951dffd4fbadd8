#pragma once

#include <QDialog>
#include <QPointer>

class DataLineEdit;
class QPushButton;
class TDMod;

// The console's own read, write and trap community names, edited in the one
// row of the community names table. Created once at start-up (before the data
// module exists, which is handed to it afterwards) and only shown and hidden
// then; it binds to the data each time it is shown. OK is the only way out.
class TCmtyNamesForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 10;

    explicit TCmtyNamesForm(QWidget *parent = nullptr);
    ~TCmtyNamesForm() override;

    void setDataModule(TDMod &dataModule);

    DataLineEdit *ReadDBEdit = nullptr;
    DataLineEdit *WriteDBEdit = nullptr;
    DataLineEdit *TrapDBEdit = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *btnHelp = nullptr;

public slots:
    void BitBtn1Click();
    void FormActivate();
    // No Cancel, no close box: Escape and close requests do nothing.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void bindToData();

    QPointer<TDMod> m_dataModule;
};

// The one instance of the run, or nullptr.
extern TCmtyNamesForm *CmtyNamesForm;

// Menu Advanced > Community Name: shows the instance modally.
void MainMenuCommunityNameClick();
