#pragma once

#include <QDialog>

class TDMod;
class QListWidget;
class QPushButton;

// Adds address-book entries as recipients of the current printer's mail
// options, one double click each. Opened from the setup dialog's EMail page.
class TRecipSelectForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRecipSelectForm(TDMod &dataModule, QWidget *parent = nullptr);
    ~TRecipSelectForm() override;

    QListWidget *RecipList = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnAddrBook = nullptr;
    QPushButton *btnHelp = nullptr;

    // The address-book key of the picked entry, null when none is picked.
    QVariant pickedKey() const;

public slots:
    void RecipListDblClick();
    void btnCloseClick();
    void btnAddrBookClick();

private:
    TDMod &m_dataModule;
    void fillList();
};
