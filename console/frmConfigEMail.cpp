/*
 * Edits the mail server name in the data module's SMTPServers dataset through one bound line edit.
 * A button opens the address book dialog on the same data module. Every way out goes through done,
 * which posts an edit or insert in progress and cancels it if the post is refused and the dataset
 * has not returned to browse state. MainMenuEMailClick builds a fresh dialog on the stack each
 * time and runs it modally.
 */
#include "frmConfigEMail.h"

#include "Application.h"
#include "DataLineEdit.h"
#include "DialogChrome.h"
#include "MainWindowContext.h"
#include "frmAddrBook.h"
#include "frmDMod.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TEMailConfigForm::TEMailConfigForm(TDMod &dataModule, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("EMailConfigForm"));
    setWindowTitle(QStringLiteral("EMail Configuration"));
    DialogChrome::setHelpContext(this, HelpContext);
    // No Cancel button: Escape must neither close nor store.
    DialogChrome::ignoreEscape(this);

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("SMTP Mail Server"), this);
    DBEdit1 = new DataLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaxLength(200);
    DBEdit1->setMinimumWidth(280);
    label->setBuddy(DBEdit1);
    btnAddrBook = new QPushButton(QStringLiteral("Address Book"), this);
    btnAddrBook->setObjectName(QStringLiteral("btnAddrBook"));
    // Not auto-default, so Enter in the server edit does not open the address book.
    btnAddrBook->setAutoDefault(false);
    layout->addWidget(label);
    layout->addWidget(DBEdit1);
    layout->addWidget(btnAddrBook, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnAddrBook, &QPushButton::clicked, this, &TEMailConfigForm::btnAddrBookClick);

    DBEdit1->bind(m_dataModule.SMTPServers, QStringLiteral("MailServer"));
    DialogChrome::centre(this);
}

TEMailConfigForm::~TEMailConfigForm()
{
}

void TEMailConfigForm::btnAddrBookClick()
{
    // The address book is modal, parented to this dialog, and destroyed as soon as exec returns.
    TAddrBookForm book(m_dataModule, this);
    book.exec();
}

void TEMailConfigForm::FormClose()
{
    Dataset *servers = m_dataModule.SMTPServers;
    // Nothing is stored when there is no dataset or it is neither editing nor inserting. Otherwise
    // a refused post is cancelled, so the dialog still closes and the dataset ends up in browse
    // state.
    if (!servers || (servers->state() != Dataset::State::Edit && servers->state() != Dataset::State::Insert))
        return;
    // A refused store must not trap the operator in the dialog.
    if (!Application::guarded([servers] { servers->post(); }) && servers->state() != Dataset::State::Browse)
        servers->cancel();
}

void TEMailConfigForm::done(int result)
{
    // Every way out (close box, Escape) passes here.
    FormClose();
    // FormClose runs first so that the dataset is settled before the dialog goes.
    QDialog::done(result);
}

void MainMenuEMailClick(QWidget *owner, TDMod &dataModule)
{
    // A new dialog each call: it is destroyed when exec returns.
    TEMailConfigForm form(dataModule, owner);
    form.exec();
}
