/*
 * Tests the e-mail page of the printer setup dialog against the fixture's database. Helpers write
 * tblEMailOptions, tblAddrBook and tblBookEOpts rows in SQL, then requery the data module's
 * datasets so the next dialog sees them. Tests drive the page's widgets and read results back from
 * the widgets and from the tables. The fixture's prompter records each message box, so the close
 * check (mail on with no recipients) can be asserted without a user. The last test runs end to
 * end: choices saved on the page decide which SNMP traps sent through m_fleet arrive as mail at a
 * local SMTP server.
 */
#include "SetupFixture.h"

#include "FakeMainWindow.h"
#include "MailThread.h"
#include "PrinterTrapType.h"
#include "SmtpServer.h"
#include "SnmpTrapListener.h"
#include "TrapHandler.h"
#include "WhenModal.h"
#include "frmRecipSelect.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

using setup::SetupFixture;

namespace {

// Column of the master switch in tblEMailOptions, passed as a field name to addOptions and option.
const QString Enabled = QStringLiteral("EMailEnabled");

// Helpers that either change tables behind the dialog, which needs reread before the next dialog,
// or inspect the page and the saved rows.
class SetupMailPageTest : public SetupFixture
{
protected:
    // An options row for printer `index`; the named fields true, the others false.
    int addOptions(int index, const QStringList &on)
    {
        // The row starts with only PrinterID set, so every flag not named keeps the column's
        // default; a flag named in `on` is then set on its own.
        m_db.execute(QStringLiteral("INSERT INTO tblEMailOptions (PrinterID) VALUES (?)"), {printerId(index)});
        // A field name goes into the SQL through arg because column names cannot be bound
        // parameters; only the tests' own literals reach it.
        for (const QString &field : on)
            m_db.execute(QStringLiteral("UPDATE tblEMailOptions SET %1 = 1 WHERE PrinterID = ?").arg(field),
                         {printerId(index)});
        // The key is looked up by printer, so the result relies on the printer having a single
        // options row.
        return optionsId(index);
    }
    int optionsId(int index) const
    {
        return column(QStringLiteral("SELECT EMailOptID FROM tblEMailOptions WHERE PrinterID = ?"), {printerId(index)})
            .toInt();
    }
    int addBookEntry(const QString &name, const QString &address)
    {
        m_db.execute(QStringLiteral("INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES (?, ?)"), {name, address});
        // The new key is found by address, so within one test each entry needs its own address.
        return column(QStringLiteral("SELECT AddrID FROM tblAddrBook WHERE RecipAddr = ?"), {address}).toInt();
    }
    void addRecipient(int options, int addrId)
    {
        // A link row tying the options row to a book entry; this is what gives a printer a
        // recipient.
        m_db.execute(QStringLiteral("INSERT INTO tblBookEOpts (EMailOptID, AddrID) VALUES (?, ?)"), {options, addrId});
    }
    // Re-reads what the fixture wrote behind the data module's back.
    void reread()
    {
        // Needed after each direct SQL write; without it the datasets keep the rows they read
        // before, and the dialog shows stale data.
        for (Dataset *dataset : {m_dmod->AddrBook, m_dmod->EMailOptions, m_dmod->BookEOpts})
            dataset->requery();
    }
    bool option(int index, const QString &field) const
    {
        // Reads the saved value from the table, not from the widget, so it tells what the dialog
        // actually wrote.
        return column(QStringLiteral("SELECT %1 FROM tblEMailOptions WHERE PrinterID = ?").arg(field),
                      {printerId(index)})
            .toBool();
    }
    QStringList recipientNames() const
    {
        QStringList names;
        // Collects the text of each visible cell, row by row; hidden columns are skipped, so a
        // grid with one visible column gives just the names.
        const QAbstractItemModel *model = m_form->RecipGrid->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int c = 0; c < model->columnCount(); ++c) {
                if (!m_form->RecipGrid->isColumnHidden(c))
                    names << model->index(row, c).data().toString();
            }
        }
        return names;
    }
    QList<QCheckBox *> eventBoxes() const
    {
        // The order matches the expected lists in the tests: index 1 is HeadUpCheck and index 7 is
        // RibbonOutCheck.
        return {m_form->ColdStartCheck,  m_form->HeadUpCheck, m_form->NoMeadiaCheck, m_form->RecalCheck,
                m_form->RecalFieldCheck, m_form->RecalSucc,   m_form->OnLineCheck,   m_form->RibbonOutCheck};
    }
    // Adds the address-book entry in row `row` through the recipient
    // selection dialog that "&Add" opens.
    void addThroughSelection(int row)
    {
        // Set only if the selection dialog turns up as a child of the setup form.
        bool seen = false;
        // "&Add" does not return while the selection dialog is open, so its handling is queued
        // beforehand and runs inside that dialog's event loop.
        QTimer::singleShot(0, m_form.get(), [&] {
            auto *select = m_form->findChild<TRecipSelectForm *>();
            // If no selection dialog exists when the timer fires, nothing is added and `seen`
            // stays false, which fails the check below.
            if (!select)
                return;
            seen = select->parentWidget() == m_form.get();
            select->RecipList->setCurrentRow(row);
            // The double-click handler adds the current row's entry to the printer's recipients.
            select->RecipListDblClick();
            select->btnCloseClick();
        });
        m_form->BitBtn1->click();
        EXPECT_TRUE(seen);
        // After "Close" the dialog must be gone, not just hidden, or the next call would find the
        // old one.
        EXPECT_EQ(m_form->findChild<TRecipSelectForm *>(), nullptr);
    }
};

// Compared character for character with the error box that blocks leaving while mail is on and no
// recipient is listed.
const QString CloseCheckText = QStringLiteral(
    "No recipients selected for EMail notification.\n\r\n\rEnter recipients or Disable EMail notification.");

} // namespace

TEST_F(SetupMailPageTest, TheOptionsRowIsMadeWhenThePageFirstOpens)
{
    createDialog(1);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM tblEMailOptions WHERE PrinterID = ?");
    // Visiting every other page leaves the table untouched: the row is made only when the e-mail
    // page itself is shown.
    for (int page : {1, 2, 3, 0})
        m_form->SetupPageControl->setCurrentIndex(page);
    EXPECT_EQ(column(count, {printerId(1)}).toInt(), 0);
    m_form->SetupPageControl->setCurrentIndex(TSetupForm::EMailPage);
    EXPECT_EQ(column(count, {printerId(1)}).toInt(), 1);
    // A fresh row has mail switched off, so every event box starts disabled.
    EXPECT_FALSE(option(1, Enabled));
    EXPECT_FALSE(m_form->EMailEnabledCheck->isChecked());
    for (QCheckBox *box : eventBoxes())
        EXPECT_FALSE(box->isEnabled());
    // Leaving the page and showing it again must not add a second row.
    m_form->SetupPageControl->setCurrentIndex(0);
    m_form->SetupPageControl->setCurrentIndex(TSetupForm::EMailPage);
    EXPECT_EQ(column(count, {printerId(1)}).toInt(), 1);
    // The total count shows no row was made for any other printer.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM tblEMailOptions")).toInt(), 1);
    EXPECT_EQ(m_form->EMailTab->findChild<QGroupBox *>()->title(), QStringLiteral("EMail When..."));
    // logicalIndexAt(0) takes the column shown first on screen, so the check is on the header the
    // user sees, whatever hidden or moved columns exist.
    EXPECT_EQ(m_form->RecipGrid->model()
                  ->headerData(m_form->RecipGrid->horizontalHeader()->logicalIndexAt(0), Qt::Horizontal)
                  .toString(),
              QStringLiteral("Recipient Names"));
}

TEST_F(SetupMailPageTest, TheEventBoxesFollowTheEnabledBoxAndKeepTheirValues)
{
    addOptions(0, {QStringLiteral("HeadUp"), QStringLiteral("RibbonOut")});
    reread();
    createDialog(0);
    m_form->SetupPageControl->setCurrentIndex(TSetupForm::EMailPage);
    // HeadUp and RibbonOut stored true, in eventBoxes order.
    const QList<bool> stored = {false, true, false, false, false, false, false, true};
    const auto values = [this] {
        QList<bool> v;
        for (QCheckBox *box : eventBoxes())
            v << box->isChecked();
        return v;
    };
    // Off, on, off: only the boxes' enabled state should follow the switch, never their ticks.
    for (bool enabled : {false, true, false}) {
        SCOPED_TRACE(enabled);
        // The stored switch is off, so the first pass clicks nothing; the later passes each click
        // once.
        if (enabled != m_form->EMailEnabledCheck->isChecked())
            m_form->EMailEnabledCheck->click();
        for (QCheckBox *box : eventBoxes())
            EXPECT_EQ(box->isEnabled(), enabled) << box->objectName().toStdString();
        EXPECT_EQ(values(), stored);
    }
}

TEST_F(SetupMailPageTest, NoRecipientsWithMailOnKeepsTheDialogOpenWhicheverWayItIsLeft)
{
    // Mail on with a HeadUp event but no link row: the close check must fire.
    const int options = addOptions(0, {Enabled, QStringLiteral("HeadUp")});
    const int entry = addBookEntry(QStringLiteral("Shift Lead"), QStringLiteral("lead@example.org"));
    reread();
    enum Way { Ok, Cancel, CloseBox };
    for (Way way : {Ok, Cancel, CloseBox}) {
        SCOPED_TRACE(int(way));
        // Cleared on each pass, so the size checks below count only this pass's boxes.
        m_prompter.clear();
        openDialog(0);
        m_form->show();
        QSignalSpy finished(m_form.get(), &QDialog::finished);
        // The EMail page is never opened: the check holds all the same.
        const auto leave = [&] {
            switch (way) {
            case Ok:
                m_form->btnOK->click();
                break;
            case Cancel:
                m_form->btnCancel->click();
                break;
            case CloseBox:
                m_form->close();
                break;
            }
        };
        leave();
        // One error box, no finished signal and a visible dialog: each way out is refused the same
        // way.
        ASSERT_EQ(m_prompter.shown().size(), 1);
        EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
        EXPECT_EQ(m_prompter.lastText(), CloseCheckText);
        EXPECT_EQ(finished.count(), 0);
        EXPECT_TRUE(m_form->isVisible());

        // Notification switched off (not yet saved) lets it go.
        m_form->SetupPageControl->setCurrentIndex(TSetupForm::EMailPage);
        // This click turns the stored switch off; the test expects that change to be saved even
        // when the way out is Cancel or the close box.
        m_form->EMailEnabledCheck->click();
        leave();
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(m_form->isVisible());
        // Still one box: leaving with mail off shows nothing more.
        EXPECT_EQ(m_prompter.shown().size(), 1);
        closeDialog();
        EXPECT_FALSE(option(0, Enabled));
        // Switches mail on again in the table, so the next way starts from the same state.
        m_db.execute(QStringLiteral("UPDATE tblEMailOptions SET EMailEnabled = 1"));
        reread();
    }
    // A recipient lets the dialog go with mail on.
    addRecipient(options, entry);
    reread();
    m_prompter.clear();
    openDialog(0);
    m_form->show();
    // With one link row, Cancel closes at once and no box is shown.
    m_form->btnCancel->click();
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(SetupMailPageTest, ABoxTickedIsSavedAlsoOnCancel)
{
    const int options = addOptions(0, {Enabled});
    addRecipient(options, addBookEntry(QStringLiteral("Ops"), QStringLiteral("ops@example.org")));
    reread();
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        // Reset on each pass so the click below always ticks HeadUp rather than clearing it.
        m_db.execute(QStringLiteral("UPDATE tblEMailOptions SET HeadUp = 0"));
        reread();
        createDialog(0);
        m_form->show();
        m_form->SetupPageControl->setCurrentIndex(TSetupForm::EMailPage);
        m_form->HeadUpCheck->click();
        // The click alone puts the options dataset into Edit.
        EXPECT_EQ(m_dmod->EMailOptions->state(), Dataset::State::Edit);
        (cancel ? m_form->btnCancel : m_form->btnOK)->click();
        EXPECT_FALSE(m_form->isVisible());
        closeDialog();
        // Both Cancel and OK save the tick and leave the dataset back in Browse.
        EXPECT_TRUE(option(0, QStringLiteral("HeadUp")));
        EXPECT_EQ(m_dmod->EMailOptions->state(), Dataset::State::Browse);
    }
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(SetupMailPageTest, RecipientsAreAddedThroughTheSelectionAndDeletedAtOnce)
{
    const int options = addOptions(0, {Enabled});
    addBookEntry(QStringLiteral("Alpha"), QStringLiteral("alpha@example.org"));
    const int beta = addBookEntry(QStringLiteral("Beta"), QStringLiteral("beta@example.org"));
    reread();
    openDialog(0);
    m_form->show();
    m_form->SetupPageControl->setCurrentIndex(TSetupForm::EMailPage);
    EXPECT_TRUE(recipientNames().isEmpty());
    // Row 1 of the selection list is Beta here; the link row must point at Beta's key.
    addThroughSelection(1);
    EXPECT_EQ(recipientNames(), QStringList({QStringLiteral("Beta")}));
    EXPECT_EQ(column(QStringLiteral("SELECT AddrID FROM tblBookEOpts WHERE EMailOptID = ?"), {options}).toInt(), beta);

    // Deleting the last one: no question, the address book keeps the entry,
    // and the close check is back.
    m_form->btnDelete->click();
    EXPECT_TRUE(recipientNames().isEmpty());
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM tblBookEOpts")).toInt(), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM tblAddrBook")).toInt(), 2);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    m_form->btnOK->click();
    EXPECT_EQ(m_prompter.lastText(), CloseCheckText);
    EXPECT_TRUE(m_form->isVisible());

    // Delete with nobody listed is refused in the standard error box.
    m_prompter.clear();
    // With the grid empty, Delete shows one error box instead of deleting.
    m_form->btnDelete->click();
    EXPECT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
}

TEST_F(SetupMailPageTest, TheSameEntryTwiceIsRefusedOnceAndThePagesTicksAreStillSaved)
{
    // No options row exists yet; showing the page makes it, and the three clicks switch mail on
    // and tick ColdStart and NoMeadia.
    addBookEntry(QStringLiteral("Alpha"), QStringLiteral("alpha@example.org"));
    reread();
    openDialog(0);
    m_form->show();
    m_form->SetupPageControl->setCurrentIndex(TSetupForm::EMailPage);
    for (QCheckBox *box : {m_form->EMailEnabledCheck, m_form->ColdStartCheck, m_form->NoMeadiaCheck})
        box->click();
    ASSERT_EQ(m_dmod->EMailOptions->state(), Dataset::State::Edit);

    // The recipient grid is open on the printer while the same entry is
    // double-clicked twice in the selection "&Add" opens.
    int listed = -1;
    // The first function picks the selection dialog out of the modal windows; the second runs
    // while that dialog is open.
    whenModal([](QWidget *modal) { return qobject_cast<TRecipSelectForm *>(modal) != nullptr; },
              [&](QWidget *modal) {
                  auto *select = static_cast<TRecipSelectForm *>(modal);
                  const QPoint at = select->RecipList->visualItemRect(select->RecipList->item(0)).center();
                  // Each pass is a click followed by a double-click on entry 0, as a real
                  // double-click arrives. The first adds the entry; the second must be refused
                  // with one box.
                  for (int twice = 0; twice < 2; ++twice) {
                      QTest::mouseClick(select->RecipList->viewport(), Qt::LeftButton, {}, at);
                      QTest::mouseDClick(select->RecipList->viewport(), Qt::LeftButton, {}, at);
                  }
                  // Read while the selection is still open, so it shows the recipient grid was
                  // updated during selection.
                  listed = m_form->RecipGrid->model()->rowCount();
                  select->btnClose->click();
              });
    m_form->BitBtn1->click();
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("Recipient Already Added!")});
    // Only one link row despite two double-clicks.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM tblBookEOpts WHERE EMailOptID = ?"), {optionsId(0)}).toInt(),
              1);
    EXPECT_EQ(recipientNames(), QStringList{QStringLiteral("Alpha")});
    // The refused add leaves the link dataset in Browse, not stuck in Insert.
    EXPECT_EQ(m_dmod->BookEOpts->state(), Dataset::State::Browse);

    m_form->btnOK->click();
    EXPECT_FALSE(m_form->isVisible());
    closeDialog();
    // NoMeadiaCheck is saved in the NoPaper column. HeadUp was never clicked and stays false.
    for (const char *field : {"EMailEnabled", "ColdStart", "NoPaper"})
        EXPECT_TRUE(option(0, QString::fromLatin1(field))) << field;
    EXPECT_FALSE(option(0, QStringLiteral("HeadUp")));
    // Only the duplicate warning was shown: with a recipient listed, OK raises no close check.
    EXPECT_EQ(m_prompter.shown().size(), 1);
}

TEST_F(SetupMailPageTest, ThePagesChoicesDecideWhichTrapsAreMailed)
{
    // A local SMTP server that keeps the messages it receives; the settings and tblSMTPSevers are
    // pointed at it.
    SmtpServer smtp;
    ASSERT_TRUE(smtp.start()) << smtp.errorText().toStdString();
    m_settings.setValue(QStringLiteral("Network"), QStringLiteral("SmtpPort"), smtp.port());
    m_db.execute(QStringLiteral("UPDATE tblSMTPSevers SET MailServer = '127.0.0.1'"));
    addBookEntry(QStringLiteral("Night"), QStringLiteral("night@example.org"));
    reread();

    // Mail on for head up and ribbon out only, chosen on the page.
    openDialog(0);
    m_form->show();
    m_form->SetupPageControl->setCurrentIndex(TSetupForm::EMailPage);
    // Mail is switched on and only HeadUp and RibbonOut are ticked; Night becomes the one
    // recipient.
    m_form->EMailEnabledCheck->click();
    m_form->HeadUpCheck->click();
    m_form->RibbonOutCheck->click();
    addThroughSelection(0);
    m_form->btnOK->click();
    ASSERT_FALSE(m_form->isVisible());
    closeDialog();

    SnmpTrapListener listener;
    listener.setLocalHost(QStringLiteral("127.0.0.1"));
    // Port 0 lets the system choose a free port, which is then read back with localPort for the
    // trap target.
    listener.setLocalPort(0);
    listener.activate();
    FakeMainWindow window;
    BackgroundErrors errors(window, m_prompter);
    TrapHandler handler(*m_dmod, window, errors, m_network);
    QObject::connect(&listener, &SnmpTrapListener::trap, &handler, &TrapHandler::TrapsSnmpTrap);
    QSignalSpy finished(handler.mailThread(), &SMTPThread::mailFinished);
    QSignalSpy traps(&listener, &SnmpTrapListener::trap);
    m_fleet->setTrapTarget(QStringLiteral("127.0.0.1"), listener.localPort());
    // Four traps; only the two ticked on the page, HeadUp and RibbonOut, should become mail.
    for (int type : {int(NoPaper), int(HeadUp), int(Online), int(RibbonOut)})
        ASSERT_TRUE(m_fleet->sendTrap(0, type));
    ASSERT_TRUE(waitUntil([&] { return traps.count() == 4; }));
    ASSERT_TRUE(smtp.waitForMessages(2));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }, 20000));
    // A short wait so any extra mail would have arrived before the count is checked to be exactly
    // 2.
    QTest::qWait(200);
    ASSERT_EQ(smtp.messageCount(), 2);
    QStringList lines;
    for (const SmtpServer::Message &mail : smtp.messages()) {
        EXPECT_EQ(mail.rcptTos, QStringList({QStringLiteral("night@example.org")}));
        // Keeps only each body's "Message: " lines; the body is split on CRLF because SMTP bodies
        // use that line end.
        lines << QString::fromUtf8(mail.body()).split(QStringLiteral("\r\n")).filter(QStringLiteral("Message: "));
    }
    // Sorted so the check does not depend on which mail arrived first.
    lines.sort();
    EXPECT_EQ(lines, QStringList({QStringLiteral("Message: ") + trapMailText(HeadUp),
                                  QStringLiteral("Message: ") + trapMailText(RibbonOut)}));
}
