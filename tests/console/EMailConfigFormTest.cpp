/*
 * Tests the e-mail configuration dialog, whose one edit holds the mail server in tblSMTPSevers,
 * against a temporary database and settings file. The dialog stores the server only when it
 * closes, and not at all when the text was left untouched. storedServer reads the database
 * directly so that tests see what actually reached it. One test follows the stored server to a
 * real mail: a trap for an e-mail-enabled printer, handled by TrapHandler, is sent to a local SMTP
 * server. The rest cover the menu command, the address book button and F1.
 */
#include "EMailConfigFixture.h"

#include "DataLineEdit.h"
#include "HelpRecorder.h"
#include "MailThread.h"
#include "SmtpServer.h"
#include "SnmpTrap.h"
#include "TrapHandler.h"
#include "frmAddrBook.h"
#include "frmConfigEMail.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

class EMailConfigFormTest : public EMailConfigFixture
{
protected:
    // Reads MailServer from the first row straight from the database, without going through the
    // data module's dataset.
    QString storedServer() const
    {
        return m_db.select(QStringLiteral("SELECT MailServer FROM tblSMTPSevers")).at(0).value(0).toString();
    }
};

TEST_F(EMailConfigFormTest, LooksAsTheConsoleShowsIt)
{
    TEMailConfigForm form(*m_dmod);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("EMail Configuration"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form.DBEdit1->maxLength(), 200);
    EXPECT_EQ(form.DBEdit1->text(), storedServer());
    EXPECT_EQ(form.btnAddrBook->text(), QStringLiteral("Address Book"));
    // Counts every push button in the dialog; the address book button is the only one expected.
    EXPECT_EQ(form.findChildren<QPushButton *>().size(), 1); // no OK, Cancel or Help
}

TEST_F(EMailConfigFormTest, ClosingStoresTheTypedServerAndTheNextMailUsesIt)
{
    SmtpServer smtp;
    ASSERT_TRUE(smtp.start()) << smtp.errorText().toStdString();
    // Sends mail to the local server's port; the host comes from the server typed below.
    setSetting(QStringLiteral("Network"), QStringLiteral("SmtpPort"), smtp.port());
    m_db.addPrinter(QStringLiteral("SN7"), QStringLiteral("127.0.1.7"), QStringLiteral("Gate"), QStringLiteral("Yard"));
    m_db.execute(QStringLiteral("INSERT INTO tblEMailOptions (PrinterID, EMailEnabled, HeadUp) VALUES ('SN7', 1, 1)"));
    m_db.execute(QStringLiteral("INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES ('Ops', 'ops@example.org')"));
    m_db.execute(QStringLiteral("INSERT INTO tblBookEOpts (EMailOptID, AddrID) "
                                "SELECT EMailOptID, (SELECT AddrID FROM tblAddrBook) FROM tblEMailOptions"));
    // Changed behind the data module, hence the requery, so the dialog opens on this value.
    m_db.execute(QStringLiteral("UPDATE tblSMTPSevers SET MailServer = 'mail.invalid'"));
    m_dmod->SMTPServers->requery();

    {
        TEMailConfigForm form(*m_dmod);
        ASSERT_TRUE(activate(&form));
        EXPECT_EQ(form.DBEdit1->text(), QStringLiteral("mail.invalid"));
        form.DBEdit1->setFocus();
        // Selecting all first makes the typed text replace the old server rather than extend it.
        form.DBEdit1->selectAll();
        QTest::keyClicks(form.DBEdit1, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(storedServer(), QStringLiteral("mail.invalid")); // nothing stored while open
        form.close();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(storedServer(), QStringLiteral("127.0.0.1"));

    TrapHandler handler(*m_dmod, m_window, m_errors, m_network);
    SnmpTrap trap;
    // Uses the trap community stored in the data module, as a printer's trap would.
    trap.community = m_dmod->CmtyNamesTable->value(QStringLiteral("TrapName")).toString();
    trap.enterprise = QStringLiteral("1.3.6.1.4.1.5927");
    trap.agentAddress = QStringLiteral("127.0.1.7");
    trap.specificType = 2;
    handler.TrapsSnmpTrap(trap);
    // Delivery to the local server shows the mail used the server stored on close, not
    // mail.invalid.
    ASSERT_TRUE(smtp.waitForMessages(1));
    EXPECT_EQ(smtp.messages()[0].rcptTos, QStringList{QStringLiteral("ops@example.org")});
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(EMailConfigFormTest, EscapeNeitherClosesNorStoresAndAnUntouchedServerIsNotWritten)
{
    // Installs a trigger that logs each UPDATE of the server table, so even a write of the same
    // value is counted.
    auditUpdates(QStringLiteral("tblSMTPSevers"));
    const QString before = storedServer();
    {
        TEMailConfigForm form(*m_dmod);
        ASSERT_TRUE(activate(&form));
        // Closing without an edit must write nothing at all.
        form.close();
    }
    EXPECT_EQ(auditedUpdates(QStringLiteral("tblSMTPSevers")), 0);
    {
        TEMailConfigForm form(*m_dmod);
        ASSERT_TRUE(activate(&form));
        form.DBEdit1->setFocus();
        form.DBEdit1->selectAll();
        QTest::keyClicks(form.DBEdit1, QStringLiteral("smtp.example.org"));
        // No Cancel button answers Escape: the dialog stays, nothing is stored.
        QTest::keyClick(form.DBEdit1, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(storedServer(), before);
        EXPECT_EQ(auditedUpdates(QStringLiteral("tblSMTPSevers")), 0);
        EXPECT_EQ(form.DBEdit1->text(), QStringLiteral("smtp.example.org"));
        // Escape was no way out; the close box still is, and it stores.
        form.close();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(storedServer(), QStringLiteral("smtp.example.org"));
    // Exactly one update: the store made on close.
    EXPECT_EQ(auditedUpdates(QStringLiteral("tblSMTPSevers")), 1);
}

TEST_F(EMailConfigFormTest, MenuCommandOpensTheDialogOwnedByTheCaller)
{
    QWidget owner;
    QWidget *parentSeen = nullptr;
    QString title;
    // Runs once the dialog's event loop is going, because MainMenuEMailClick does not return while
    // the dialog is open.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = owner.findChild<TEMailConfigForm *>()) {
            parentSeen = dialog->parentWidget();
            title = dialog->windowTitle();
            dialog->close();
        }
    });
    MainMenuEMailClick(&owner, *m_dmod);
    EXPECT_EQ(parentSeen, &owner);
    EXPECT_EQ(title, QStringLiteral("EMail Configuration"));
    // The dialog was deleted once the command returned.
    EXPECT_EQ(owner.findChild<TEMailConfigForm *>(), nullptr); // freed after use
}

TEST_F(EMailConfigFormTest, AddressBookButtonOpensTheBookModally)
{
    TEMailConfigForm form(*m_dmod);
    ASSERT_TRUE(activate(&form));
    QString title;
    // Runs inside the book's modal loop; clicking Close ends that loop so that click() returns.
    QTimer::singleShot(0, [&] {
        if (auto *book = form.findChild<TAddrBookForm *>()) {
            title = book->windowTitle();
            EXPECT_TRUE(book->isModal());
            book->btnClose->click();
        }
    });
    form.btnAddrBook->click();
    EXPECT_EQ(title, QStringLiteral("Address Book"));
    EXPECT_EQ(form.findChild<TAddrBookForm *>(), nullptr);
}

TEST_F(EMailConfigFormTest, F1AsksForContextFourteen)
{
    // A recorder of its own for the form's help context, expected to serve topic14.html.
    HelpRecorder help{TEMailConfigForm::HelpContext};
    TEMailConfigForm form(*m_dmod);
    ASSERT_TRUE(activate(&form));
    QTest::keyClick(form.DBEdit1, Qt::Key_F1);
    EXPECT_EQ(help.shown, QStringList{QStringLiteral("topic14.html")});
}
