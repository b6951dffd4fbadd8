/*
 * Builds a modal dialog with three edits for the read, write and trap community names, each bound
 * to a field of the data module's CmtyNamesTable. The constructor records the instance in the
 * global CmtyNamesForm, and MainMenuCommunityNameClick runs that instance with exec. Each showing
 * binds the edits again to the table, or to nullptr while no data module is set, and then focuses
 * the read edit. OK is the only way out: it posts an edit or insert in progress and accepts, while
 * reject is overridden empty.
 */
#include "frmCmtyNames.h"

#include "Application.h"
#include "DataLineEdit.h"
#include "DialogChrome.h"
#include "frmDMod.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TCmtyNamesForm *CmtyNamesForm = nullptr;

namespace {
// Adds a caption label and a bound edit capped at 255 characters to the layout. The label is the
// edit's buddy, so the caption's mnemonic focuses the edit.
DataLineEdit *addEdit(QVBoxLayout *layout, const QString &caption, const char *name, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    auto *edit = new DataLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(255);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    return edit;
}
} // namespace

TCmtyNamesForm::TCmtyNamesForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("CmtyNamesForm"));
    setWindowTitle(QStringLiteral("Community Names"));
    DialogChrome::setHelpContext(this, HelpContext);

    auto *layout = new QVBoxLayout(this);
    ReadDBEdit = addEdit(layout, QStringLiteral("Read Community"), "ReadDBEdit", this);
    WriteDBEdit = addEdit(layout, QStringLiteral("Write Community"), "WriteDBEdit", this);
    TrapDBEdit = addEdit(layout, QStringLiteral("Trap Community"), "TrapDBEdit", this);

    QDialogButtonBox *box = DialogChrome::addButtonBox(this, QDialogButtonBox::Ok | QDialogButtonBox::Help);
    BitBtn1 = DialogChrome::boxButton(box, QDialogButtonBox::Ok, "BitBtn1", QStringLiteral("OK"));
    BitBtn1->setDefault(true);
    btnHelp = DialogChrome::boxButton(box, QDialogButtonBox::Help, "btnHelp", QStringLiteral("&Help"));

    // OK stores the row before the dialog goes.
    disconnect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // With the box's accepted signal cut, BitBtn1Click closes the dialog itself by calling accept
    // after the post.
    connect(BitBtn1, &QPushButton::clicked, this, &TCmtyNamesForm::BitBtn1Click);
    DialogChrome::centre(this);
    // The most recently built form takes over the global; the destructor clears it only while it
    // still points here.
    CmtyNamesForm = this;
}

TCmtyNamesForm::~TCmtyNamesForm()
{
    if (CmtyNamesForm == this)
        CmtyNamesForm = nullptr;
}

void TCmtyNamesForm::setDataModule(TDMod &dataModule)
{
    m_dataModule = &dataModule;
}

void TCmtyNamesForm::bindToData()
{
    // m_dataModule is a QPointer, so a destroyed data module reads as null, and the edits are then
    // bound to nullptr.
    Dataset *names = m_dataModule ? m_dataModule->CmtyNamesTable : nullptr;
    ReadDBEdit->bind(names, QStringLiteral("ReadName"));
    WriteDBEdit->bind(names, QStringLiteral("WriteName"));
    TrapDBEdit->bind(names, QStringLiteral("TrapName"));
}

void TCmtyNamesForm::BitBtn1Click()
{
    Dataset *names = m_dataModule ? m_dataModule->CmtyNamesTable : nullptr;
    // A row begun by typing into an empty table is stored as well.
    if (names && (names->state() == Dataset::State::Edit || names->state() == Dataset::State::Insert))
        Application::guarded([names] { names->post(); });
    // The result of Application::guarded is not checked, so the dialog closes whether or not the
    // post went through.
    accept();
}

void TCmtyNamesForm::FormActivate()
{
    // Runs after every showing and on every activation, so the read edit has focus each time the
    // dialog comes forward.
    ReadDBEdit->setFocus(Qt::ActiveWindowFocusReason);
}

void TCmtyNamesForm::reject()
{
}

void TCmtyNamesForm::showEvent(QShowEvent *event)
{
    // Binding comes before the base showEvent, so a data module handed over after construction is
    // picked up on the next showing.
    bindToData();
    QDialog::showEvent(event);
    FormActivate();
}

void TCmtyNamesForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Acts only when the dialog gains activation, not when it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void MainMenuCommunityNameClick()
{
    // Nothing happens while no instance exists.
    if (CmtyNamesForm)
        CmtyNamesForm->exec();
}
