/*
 * Runs the new-profile dialog and the Profile > Create command around one row of the Profiles
 * dataset. The constructor lays out the name edit, the description memo and the buttons.
 * FormCreate then appends the row and binds the name edit to its ProfileName field, and each
 * change to the description is copied into the Desc field as it is typed. Every close goes through
 * done, which asks FormCloseQuery: OK posts the row, and a name already in use keeps the dialog
 * open, while any other result cancels the row. MenuCreateProfileClick confirms with the operator
 * first and, once the dialog is accepted, starts the profile read.
 */
#include "frmProfile.h"

#include "DataLineEdit.h"
#include "DialogChrome.h"
#include "MainWindowContext.h"
#include "ProfileService.h"

#include "Application.h"
#include "Dataset.h"
#include "DbError.h"
#include "PrinterList.h"
#include "Prompter.h"
#include "frmDMod.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

namespace {

// True only when the dataset exists, is open and is in any state other than Browse; each cancel in
// this file checks it first, so a closed or browsing dataset is never cancelled.
bool pending(const Dataset *profiles)
{
    return profiles && profiles->isOpen() && profiles->state() != Dataset::State::Browse;
}

} // namespace

TProfileForm::TProfileForm(TDMod &dataModule, QWidget *parent)
    : QDialog(parent)
    , m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("ProfileForm"));
    setWindowTitle(QStringLiteral("Profile Information"));
    DialogChrome::setHelpContext(this, HelpContext);

    auto *nameLabel = new QLabel(QStringLiteral("Profile Name"), this);
    ProNameEdit = new DataLineEdit(this);
    ProNameEdit->setObjectName(QStringLiteral("ProNameEdit"));
    ProNameEdit->setMaxLength(50);
    nameLabel->setBuddy(ProNameEdit);
    auto *descLabel = new QLabel(QStringLiteral("Description"), this);
    DescMemo = new QPlainTextEdit(this);
    DescMemo->setObjectName(QStringLiteral("DescMemo"));
    // Tab moves focus to the next widget rather than typing a tab into the description.
    DescMemo->setTabChangesFocus(true);
    descLabel->setBuddy(DescMemo);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(ProNameEdit);
    layout->addWidget(descLabel);
    layout->addWidget(DescMemo);
    QDialogButtonBox *box = DialogChrome::addButtonBox(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                                 | QDialogButtonBox::Help);
    btnOK = DialogChrome::boxButton(box, QDialogButtonBox::Ok, "btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = DialogChrome::boxButton(box, QDialogButtonBox::Cancel, "btnCancel", QStringLiteral("Cancel"));
    btnCancel->setAutoDefault(false);
    btnHelp = DialogChrome::boxButton(box, QDialogButtonBox::Help, "btnHelp", QStringLiteral("&Help"));
    resize(360, 240);

    // Cancel drops the pending row first.
    disconnect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Escape and the close box still reach reject and then done, where FormCloseQuery cancels the
    // row for any result other than OK.
    connect(btnCancel, &QPushButton::clicked, this, &TProfileForm::btnCancelClick);
    connect(DescMemo, &QPlainTextEdit::textChanged, this, &TProfileForm::onDescChanged);

    DialogChrome::centre(this);

    // Runs last because it binds and fills the edits created above.
    FormCreate();
}

TProfileForm::~TProfileForm()
{
    // However the dialog goes, it leaves no pending row behind.
    Dataset *profiles = m_dataModule.Profiles;
    // After an accepted post the dataset is browsing again, so this does nothing.
    if (pending(profiles))
        profiles->cancel();
}

void TProfileForm::FormCreate()
{
    Dataset *profiles = m_dataModule.Profiles;
    if (!profiles)
        return;
    // With no Profiles dataset nothing is appended or bound, and OK closes at once because
    // FormCloseQuery finds no inserted row to post.
    profiles->append();
    ProNameEdit->bind(profiles, QStringLiteral("ProfileName"));
    // Showing the value is no edit: an untouched description stays NULL.
    const QSignalBlocker quiet(DescMemo);
    DescMemo->setPlainText(profiles->value(QStringLiteral("Desc")).toString());
}

void TProfileForm::onDescChanged()
{
    Dataset *profiles = m_dataModule.Profiles;
    // Text typed after the row is posted or cancelled is not written anywhere.
    if (pending(profiles))
        profiles->setValue(QStringLiteral("Desc"), DescMemo->toPlainText());
}

void TProfileForm::btnCancelClick()
{
    Dataset *profiles = m_dataModule.Profiles;
    if (pending(profiles))
        profiles->cancel();
    reject();
}

bool TProfileForm::FormCloseQuery(int result)
{
    Dataset *profiles = m_dataModule.Profiles;
    // Cancel, Escape and the close box all land here: the row is dropped and the close is always
    // allowed.
    if (result != QDialog::Accepted) {
        if (pending(profiles))
            profiles->cancel();
        return true;
    }
    // Only an inserted row is posted; when nothing is being inserted, OK closes without writing.
    if (!profiles || profiles->state() != Dataset::State::Insert)
        return true;

    try {
        profiles->post();
    } catch (const DbError &error) {
        // A duplicate key is reported as the name being in use, quoting the edit's text, and focus
        // returns to the name so it can be changed.
        if (error.isDuplicateKey()) {
            m_dataModule.prompter().message(Prompter::Kind::Error, QStringLiteral("The profile name \"")
                                                                       + ProNameEdit->text()
                                                                       + QStringLiteral("\" is already in use."));
            ProNameEdit->setFocus();
        } else {
            showException(m_dataModule.prompter(), error);
        }
        // The row stays pending: change the name and press OK again, or Cancel.
        return false;
    }
    return true;
}

void TProfileForm::done(int result)
{
    // Returning without QDialog::done keeps the dialog open and exec still running.
    if (!FormCloseQuery(result))
        return;
    QDialog::done(result);
}

void MenuCreateProfileClick(QWidget *owner, TDMod &dataModule, MainWindowContext &window, ProfileService &profiles)
{
    if (NoPrintersGuard(dataModule))
        return;

    // The form exists before the question is asked, so its row is already appended; a refusal
    // cancels that row through btnCancelClick, and unique_ptr destroys the form on every return.
    auto form = std::make_unique<TProfileForm>(dataModule, owner);
    Dataset *printer = dataModule.PrinterInfo;
    const QString question = QStringLiteral("Create profile based settings of %1 (%2)?")
                                 .arg(printer->value(QStringLiteral("IPAddr")).toString(),
                                      printer->value(QStringLiteral("PrinterName")).toString());
    if (dataModule.prompter().message(Prompter::Kind::Confirmation, question, Prompter::Ok | Prompter::Cancel)
        != Prompter::Ok) {
        form->btnCancelClick();
        return;
    }
    if (form->exec() != QDialog::Accepted)
        return;

    // Reached only after the new row was posted; the read request is sent and the main window is
    // disabled here, and nothing in this function enables it again.
    profiles.SendProfileReadRequest();
    window.setStateText(QStringLiteral("Creating Profile"));
    window.setMainEnabled(false);
}
