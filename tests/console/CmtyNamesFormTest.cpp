/*
 * Drives the community names dialog through the e-mail configuration fixture. It checks that the
 * form can be built before the data module opens, and that it loads the three stored names each
 * time it is shown. It also checks that typed edits are posted only by OK, and that Escape and
 * close requests leave it open. Further tests cover the menu command, which shows it modally, and
 * the trap handler, whose response to incoming traps changes with a saved trap name. storedName
 * reads the database directly, so every check compares against what was really written.
 */
#include "EMailConfigFixture.h"

#include "DataLineEdit.h"
#include "HelpRecorder.h"
#include "SnmpTrap.h"
#include "TrapHandler.h"
#include "frmCmtyNames.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {
// Reads the column from the first row returned; at(0) assumes tblCommunityNames holds at least one
// row.
QString storedName(const TempDatabase &db, const char *column)
{
    return db.select(QStringLiteral("SELECT %1 FROM tblCommunityNames").arg(QLatin1String(column)))
        .at(0)
        .value(0)
        .toString();
}
} // namespace

class CmtyNamesFormTest : public EMailConfigFixture
{ };

TEST_F(CmtyNamesFormTest, CreatedBeforeTheDataModuleAndBoundWhenShown)
{
    // Closing the data module first means the form is constructed with none bound, and gets a
    // freshly opened one only below.
    m_stack.closeDataModule();
    TCmtyNamesForm form;
    // The global CmtyNamesForm pointer is expected to refer to the form just constructed.
    EXPECT_EQ(CmtyNamesForm, &form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Community Names"));
    // With neither hint set, the title bar offers no close control.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowSystemMenuHint);
    for (DataLineEdit *edit : {form.ReadDBEdit, form.WriteDBEdit, form.TrapDBEdit})
        EXPECT_EQ(edit->maxLength(), 255);

    // m_dmod is reassigned because the fixture's previous module was closed above.
    m_dmod = &m_stack.openDataModule();
    form.setDataModule(*m_dmod);
    ASSERT_TRUE(activate(&form));
    EXPECT_EQ(form.ReadDBEdit->text(), storedName(m_db, "ReadName"));
    EXPECT_EQ(form.WriteDBEdit->text(), storedName(m_db, "WriteName"));
    EXPECT_EQ(form.TrapDBEdit->text(), storedName(m_db, "TrapName"));
    form.BitBtn1->click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(CmtyNamesFormTest, EachShowingHasTheStoredValuesAndFocusInReadEdit)
{
    TCmtyNamesForm form;
    form.setDataModule(*m_dmod);
    // Two passes show that values are reloaded on every showing: the second pass must see w-one,
    // written by the first.
    for (const char *newWrite : {"w-one", "w-two"}) {
        ASSERT_TRUE(activate(&form));
        EXPECT_EQ(QApplication::focusWidget(), form.ReadDBEdit);
        EXPECT_EQ(form.WriteDBEdit->text(), storedName(m_db, "WriteName"));
        form.WriteDBEdit->setFocus();
        form.WriteDBEdit->selectAll();
        QTest::keyClicks(form.WriteDBEdit, QString::fromLatin1(newWrite));
        // Typing alone moves the table into Edit; the value reaches the database only when OK is
        // clicked.
        EXPECT_EQ(m_dmod->CmtyNamesTable->state(), Dataset::State::Edit);
        form.BitBtn1->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), int(QDialog::Accepted));
        EXPECT_EQ(storedName(m_db, "WriteName"), QString::fromLatin1(newWrite));
        EXPECT_EQ(m_dmod->CmtyNamesTable->state(), Dataset::State::Browse);
    }
}

TEST_F(CmtyNamesFormTest, OkWithoutChangeStoresNothing)
{
    // The audit lets the test count updates to tblCommunityNames, so an unchanged OK can be
    // checked as zero writes.
    auditUpdates(QStringLiteral("tblCommunityNames"));
    TCmtyNamesForm form;
    form.setDataModule(*m_dmod);
    ASSERT_TRUE(activate(&form));
    form.BitBtn1->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(auditedUpdates(QStringLiteral("tblCommunityNames")), 0);
}

TEST_F(CmtyNamesFormTest, EscapeAndCloseRequestsDoNotLeave)
{
    TCmtyNamesForm form;
    form.setDataModule(*m_dmod);
    ASSERT_TRUE(activate(&form));
    // Typing x starts a pending edit that the Escape key and close() below must not discard.
    QTest::keyClicks(form.ReadDBEdit, QStringLiteral("x"));
    QTest::keyClick(form.ReadDBEdit, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    form.close();
    EXPECT_TRUE(form.isVisible());
    // The edit is still pending and OK stores it.
    EXPECT_EQ(m_dmod->CmtyNamesTable->state(), Dataset::State::Edit);
    form.BitBtn1->click();
    EXPECT_EQ(storedName(m_db, "ReadName"), form.ReadDBEdit->text());
    // The x is appended, because keyClicks ran without selecting the existing text first.
    EXPECT_TRUE(storedName(m_db, "ReadName").endsWith(QLatin1Char('x')));
}

TEST_F(CmtyNamesFormTest, MenuCommandShowsTheOneInstanceModally)
{
    TCmtyNamesForm form;
    form.setDataModule(*m_dmod);
    bool wasModal = false;
    // A zero-delay timer fires only once an event loop runs, here the dialog's modal loop inside
    // the menu command; the lambda records modality and presses Return so the command can return.
    QTimer::singleShot(0, &form, [&] {
        wasModal = form.isVisible() && form.isModal();
        form.TrapDBEdit->selectAll();
        QTest::keyClicks(form.TrapDBEdit, QStringLiteral("traps-only"));
        QTest::keyClick(form.TrapDBEdit, Qt::Key_Return); // OK is the default button
    });
    MainMenuCommunityNameClick();
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(storedName(m_db, "TrapName"), QStringLiteral("traps-only"));
}

TEST_F(CmtyNamesFormTest, ChangedTrapCommunityDecidesTheNextTrap)
{
    // The handler shares the data module, so it sees the trap name saved through the form.
    TrapHandler handler(*m_dmod, m_window, m_errors, m_network);
    QSignalSpy identity(&handler, &TrapHandler::identityRequested);
    SnmpTrap trap;
    trap.enterprise = QStringLiteral("1.3.6.1.4.1.5927");
    trap.agentAddress = QStringLiteral("127.0.1.44");
    trap.specificType = 0;

    TCmtyNamesForm form;
    form.setDataModule(*m_dmod);
    ASSERT_TRUE(activate(&form));
    const QString oldName = form.TrapDBEdit->text();
    form.TrapDBEdit->selectAll();
    QTest::keyClicks(form.TrapDBEdit, QStringLiteral("newtrap"));
    form.BitBtn1->click();

    trap.community = oldName;
    handler.TrapsSnmpTrap(trap);
    // The old community no longer matches, so no identity request is raised; the new name raises
    // exactly one.
    EXPECT_EQ(identity.count(), 0);
    trap.community = QStringLiteral("newtrap");
    handler.TrapsSnmpTrap(trap);
    EXPECT_EQ(identity.count(), 1);
}

TEST_F(CmtyNamesFormTest, HelpButtonAsksForContextTen)
{
    // The recorder captures help requests for the form's context, which is expected to map to
    // topic10.html.
    HelpRecorder help{TCmtyNamesForm::HelpContext};
    TCmtyNamesForm form;
    form.setDataModule(*m_dmod);
    form.btnHelp->click();
    EXPECT_EQ(help.shown, QStringList{QStringLiteral("topic10.html")});
}
