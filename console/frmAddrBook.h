#pragma once

#include <QDialog>

class TDMod;
class DataLineEdit;
class FieldTitleModel;
class QPushButton;
class QTableView;

// Names and mail addresses of the people notification mail can go to. Edits
// the address book table in place; a fast entry (Tab round to the name edit)
// stores the entry and begins the next, and closing keeps a pending entry
// only when it has both a name and an address.
class TAddrBookForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 7;

    explicit TAddrBookForm(TDMod &dataModule, QWidget *parent = nullptr);
    ~TAddrBookForm() override;

    QTableView *DBGrid1 = nullptr;
    DataLineEdit *RecipEdit = nullptr;
    DataLineEdit *AddrEdit = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

public slots:
    void btnAddClick();
    void btnDeleteClick();
    void btnCancelClick();
    void RecipEditKeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDMod &m_dataModule;
    void FormDestroy();
    // Leaving a pending entry as bound editing does: a changed entry is
    // stored, an untouched new one dropped.
    void checkBrowseMode();
    void gridRowPicked(int row);
    void followCursor();

    FieldTitleModel *m_gridModel = nullptr;
    int m_modelChanging = 0;
};
