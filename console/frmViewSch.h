/*
 * Declares the schedule-view dialog; its widget pointers are public and set by the constructor,
 * and the scheduler and prompter references are kept for filling them and for deleting.
 */
#pragma once

#include <QDialog>

class Prompter;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class UploadScheduler;

// Shows the scheduled upload (time, file, printers) and can delete it.
class TViewSchForm : public QDialog
{
    Q_OBJECT
public:
    TViewSchForm(UploadScheduler &scheduler, Prompter &prompter, QWidget *parent = nullptr);

    QLabel *DateLabel = nullptr;
    QLabel *FileLabel = nullptr;
    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnDelete = nullptr;

    void btnDeleteClick();

private:
    void FormCreate();

    UploadScheduler &m_scheduler;
    Prompter &m_prompter;
};
