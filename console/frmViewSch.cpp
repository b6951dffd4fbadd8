/*
 * A modal dialog that shows the pending scheduled upload: its time, its file name without the
 * folder, and the printer list read from the scheduler's list file. The constructor builds and
 * lays out the widgets and then calls FormCreate, which fills them. The Delete button asks for
 * confirmation, clears the scheduler on Yes, and closes the dialog either way.
 */
#include "frmViewSch.h"

#include "DateTime.h"
#include "DialogChrome.h"
#include "Prompter.h"
#include "UploadScheduler.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The scheduler and prompter are held by reference, not owned, so both must outlive the dialog.
TViewSchForm::TViewSchForm(UploadScheduler &scheduler, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_scheduler(scheduler)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("ViewSchForm"));
    setWindowTitle(QStringLiteral("Schedule"));

    QFont bold = font();
    bold.setBold(true);
    DateLabel = new QLabel(this);
    DateLabel->setObjectName(QStringLiteral("DateLabel"));
    DateLabel->setFont(bold);
    FileLabel = new QLabel(this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    FileLabel->setFont(bold);
    Label1 = new QLabel(QStringLiteral("Printers"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The Base colour is given the Button colour, so the read-only text area's background matches
    // the buttons instead of the usual white editing background.
    Memo1->setBackgroundRole(QPalette::Button);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    Memo1->setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DateLabel);
    layout->addWidget(FileLabel);
    layout->addWidget(Label1);
    layout->addWidget(Memo1);
    QDialogButtonBox *box = DialogChrome::addButtonBox(this, QDialogButtonBox::Ok);
    btnOK = DialogChrome::boxButton(box, QDialogButtonBox::Ok, "btnOK");
    btnOK->setDefault(true);
    btnDelete = box->addButton(QStringLiteral("Delete"), QDialogButtonBox::ActionRole);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    // With auto-default off, Enter triggers the default OK button rather than Delete.
    btnDelete->setAutoDefault(false);
    connect(btnDelete, &QPushButton::clicked, this, &TViewSchForm::btnDeleteClick);

    DialogChrome::centre(this);
    // This must come last, because FormCreate writes into the labels and memo created above.
    FormCreate();
}

void TViewSchForm::FormCreate()
{
    DateLabel->setText(QStringLiteral("Time: ") + dateTimeText(m_scheduler.scheduleDate()));
    // Only the last path part is shown, so "/spool/job.bin" appears as "job.bin".
    FileLabel->setText(QStringLiteral("File Name: ") + QFileInfo(m_scheduler.scheduleFileName()).fileName());
    bool found = false;
    // The found flag reports whether the list file exists; when it is missing, the memo stays
    // empty and an error box names the file.
    const QStringList printers = UploadScheduler::readList(UploadScheduler::listFileName(), &found);
    if (found)
        Memo1->setPlainText(printers.join(QLatin1Char('\n')));
    else
        m_prompter.message(Prompter::Kind::Error, QStringLiteral("File Not Found: ") + UploadScheduler::listFileName());
}

void TViewSchForm::btnDeleteClick()
{
    const int answer = m_prompter.message(Prompter::Kind::Confirmation, QStringLiteral("Delete Scheduled Upload?"),
                                          Prompter::Yes | Prompter::No);
    if (answer == Prompter::Yes)
        m_scheduler.clear();
    // The dialog ends as Rejected whether or not the user confirmed, so the caller cannot learn
    // from the result whether the schedule was deleted.
    done(QDialog::Rejected);
}
