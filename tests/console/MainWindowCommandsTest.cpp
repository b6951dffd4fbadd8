/*
 * Drives every main window command of the console against a simulated three-printer fleet and
 * checks the visible effect of each. SetUp starts the fleet, points the network settings at it,
 * fills a temporary database with its three printers and creates the program objects with a
 * scripted prompter, so messages, questions and inputs are recorded instead of shown. The single
 * test pairs each command name with a checker built from a few factories. It then looks each
 * action up, requires it enabled, clears the prompter and runs the checker. The cases share the
 * fleet and the printer table and run in the listed order, so later cases rely on what earlier
 * ones left behind.
 */
#include "WhenModal.h"

#include "FleetSimulator.h"
#include "HelpRouter.h"
#include "Locate.h"
#include "ProgramObjects.h"
#include "ScriptedPrompter.h"
#include "SelectionPanel.h"
#include "StatusPanels.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "WaitUntil.h"
#include "frmAbout.h"
#include "frmCmtyNames.h"
#include "frmDMod.h"
#include "frmMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <functional>
#include <memory>

// The real console (the program's own objects) over a simulated fleet of
// three printers, with the help router on the shipped pages.
class MainWindowCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three printers: the status checks compare exactly three rows, the first of them the
        // current printer.
        FleetSimulator::Options options;
        options.count = 3;
        // The telnet window connects to its printer as it opens.
        options.tcpServices = true;
        m_fleet = std::make_unique<FleetSimulator>(options);
        QString error;
        // The rest of SetUp needs a running fleet; a fatal failure here stops the test before its
        // body runs.
        ASSERT_TRUE(m_fleet->start(&error)) << error.toStdString();
        // The ports are only known once the fleet has started, so these settings must be written
        // after start().
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("SnmpPort"), m_fleet->port());
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("TelnetPort"), m_fleet->telnetPort());
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("BroadcastAddress"), QStringLiteral("127.0.0.1"));
        // Each printer is stored by its simulated serial and address and named Press 1 to Press 3;
        // the expected dialog titles in the test are built from the first of these.
        for (int i = 0; i < 3; ++i)
            m_db.addPrinter(m_fleet->printer(i)->identity().serial, m_fleet->address(i),
                            QStringLiteral("Press %1").arg(i + 1));
        TDMod::Options data;
        data.printersFile = m_db.printersFile();
        data.reportsFile = m_db.reportsFile();
        data.appDir = m_db.dir();
        data.quitOnTerminate = false;
        // The prompter is handed over here, so every message box, question and input the console
        // raises lands in m_prompter, where the checks read it back.
        ASSERT_TRUE(m_objects.create(data, m_prompter));
        HelpRouter *help = MainForm->helpRouter();
        // Help resolves against the shipped index page; with the help window off, only the
        // pageOpened signal shows which page a command asked for, and its file name is appended to
        // m_opened.
        help->setHelpFile(QDir(QStringLiteral(VANTREL_HELP_DIR)).filePath(QStringLiteral("index.html")));
        help->setShowsWindow(false);
        QObject::connect(help, &HelpRouter::pageOpened, [this](const QUrl &page) { m_opened << page.fileName(); });
    }

    Dataset *printers() const { return DMod->PrinterInfo; }
    // Reads one field from every row in dataset order; PrinterStatus, for example, gives one text
    // per printer, which the status checks compare as a whole list.
    QStringList shown(const QString &field) const
    {
        QStringList values;
        for (int row = 0; row < printers()->recordCount(); ++row)
            values << printers()->value(row, field).toString();
        return values;
    }
    QString statePanel() const { return MainForm->MainStatusBar->panelText(TMainForm::StatePanel); }

    TempSettings m_settings;
    ScriptedPrompter m_prompter;
    TempDatabase m_db;
    std::unique_ptr<FleetSimulator> m_fleet;
    // Declared after the settings, prompter, database and fleet, so it is destroyed first, while
    // everything it uses still exists.
    ProgramObjects m_objects;
    // File names of the help pages opened, in order; each help check clears it before triggering.
    QStringList m_opened;
};

TEST_F(MainWindowCommandsTest, EveryCommandHasItsVisibleEffect)
{
    ASSERT_EQ(m_fleet->address(0), QStringLiteral("127.0.1.1"));
    ASSERT_EQ(printers()->value(QStringLiteral("IPAddr")).toString(), m_fleet->address(0));
    // Raw status values set on the simulated printers, paired with the texts the printer table is
    // expected to show for them.
    const QByteArray ready = QByteArray::fromHex("000001");
    const QByteArray headUp = QByteArray::fromHex("001000");
    const QString headUpText = QStringLiteral("Head Up");
    const QString readyText = QStringLiteral("Ready");

    // One checker per kind of effect; each triggers the command itself.
    using Check = std::function<void(QAction *)>;
    // The dialog is cancelled; the About and Community Names boxes have no
    // cancel and close by their OK.
    const auto closeDialog = [](QWidget *modal) {
        if (auto *about = qobject_cast<TAboutForm *>(modal))
            about->btnOK->click();
        else if (auto *names = qobject_cast<TCmtyNamesForm *>(modal))
            names->BitBtn1->click();
        else
            static_cast<QDialog *>(modal)->reject();
    };
    // Each factory returns a Check that is stored in cases and called later, so arguments such as
    // title are captured by value; the by-reference captures point at locals of this test body,
    // which outlive the loop.
    const auto opensDialog = [&](const QString &title) -> Check {
        return [&, title](QAction *command) {
            QString seen;
            // The handler is registered before the trigger because the dialog opens, and must be
            // closed, while trigger() is still running; seen is already filled when trigger()
            // returns.
            whenModal([&](QWidget *modal) {
                seen = modal->windowTitle();
                closeDialog(modal);
            });
            command->trigger();
            EXPECT_EQ(seen, title);
            // Once closed, no modal may remain, and opening the dialog must not have raised any
            // prompt.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_EQ(m_prompter.texts(), QStringList());
        };
    };
    const auto asksThenOpensDialog = [&](const QString &question, const QString &title) -> Check {
        return [&, question, title](QAction *command) {
            // Ok is queued before the trigger so the confirmation is answered yes and the dialog
            // follows; exactly that one question text is expected.
            m_prompter.answer(Prompter::Ok);
            QString seen;
            whenModal([&](QWidget *modal) {
                seen = modal->windowTitle();
                static_cast<QDialog *>(modal)->reject();
            });
            command->trigger();
            EXPECT_EQ(seen, title);
            EXPECT_EQ(m_prompter.texts(), QStringList{question});
        };
    };
    const auto showsHelp = [&](const QString &page) -> Check {
        return [&, page](QAction *command) {
            // Cleared first so only the page opened by this command is compared.
            m_opened.clear();
            command->trigger();
            EXPECT_EQ(m_opened, QStringList{page});
            EXPECT_EQ(m_prompter.texts(), QStringList());
        };
    };
    const auto opensPanel = [&](const QString &label) -> Check {
        return [&, label](QAction *command) {
            SelectionPanel *panel = MainForm->selectionPanel();
            // The window itself stays hidden here: the panel shows within it.
            ASSERT_FALSE(panel->isVisibleTo(MainForm));
            command->trigger();
            EXPECT_TRUE(panel->isVisibleTo(MainForm));
            EXPECT_EQ(panel->EditLabel->text(), label);
            panel->btnClose->click();
            EXPECT_FALSE(panel->isVisibleTo(MainForm));
        };
    };
    const auto updatesAllStatus = [&](const QByteArray &status, const QString &text) -> Check {
        return [&, status, text](QAction *command) {
            // Only printers 1 and 2 change, and printer 0 is expected to read Ready: with headUp
            // the table must become Ready, Head Up, Head Up. The status arrives asynchronously,
            // hence waitUntil, and the failure message lists the rows as shown.
            m_fleet->printer(1)->setStatus(status);
            m_fleet->printer(2)->setStatus(status);
            command->trigger();
            const QStringList after{readyText, text, text};
            EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("PrinterStatus")) == after; }))
                << shown(QStringLiteral("PrinterStatus")).join(QLatin1Char('|')).toStdString();
        };
    };
    const auto locates = [&](QAction *command) {
        // The spy exists before the trigger so a locateFinished emitted early is still counted;
        // while the search runs, the state panel and a disabled window show it, and 15 seconds
        // bound the wait.
        QSignalSpy finished(MainForm->locate(), &Locate::locateFinished);
        command->trigger();
        EXPECT_EQ(statePanel(), QStringLiteral("Locating Printers"));
        EXPECT_FALSE(MainForm->isEnabled());
        ASSERT_TRUE(finished.wait(15000));
        EXPECT_EQ(statePanel(), QStringLiteral("Idle"));
        EXPECT_EQ(MainForm->MainStatusBar->panelText(TMainForm::FilterPanel), QStringLiteral("Filtered: New Printers"));
        EXPECT_TRUE(MainForm->isEnabled());
    };

    // Set by Remove1 and read by FindPrinter1, which brings the removed printer back; the two
    // cases only work in this order.
    QString removed;
    const struct {
        const char *command;
        Check check;
    } cases[] = {
        {"About1", opensDialog(QStringLiteral("About"))},
        {"MenuPrinterSetup", opensDialog(QStringLiteral("Setup - 127.0.1.1 (Press 1)"))},
        {"Setup1", opensDialog(QStringLiteral("Setup - 127.0.1.1 (Press 1)"))},
        {"btnSetup", opensDialog(QStringLiteral("Setup - 127.0.1.1 (Press 1)"))},
        {"MenuPriterDiagnostics", opensDialog(QStringLiteral("Diagnostics"))},
        {"Diagnostics1", opensDialog(QStringLiteral("Diagnostics"))},
        {"btnDiagnostics", opensDialog(QStringLiteral("Diagnostics"))},
        {"CalibrateIndex1", opensDialog(QStringLiteral("Calibration - 127.0.1.1 (Press 1)"))},
        {"MemorySettings1", opensDialog(QStringLiteral("Memory Allocation - 127.0.1.1 (Press 1)"))},
        {"MainMenuCommunityName", opensDialog(QStringLiteral("Community Names"))},
        {"MainMenuEMail", opensDialog(QStringLiteral("EMail Configuration"))},
        {"MainMenuRelayAgent", opensDialog(QStringLiteral("Relay Agents"))},
        {"MainMenuReports", opensDialog(QStringLiteral("Report Selection"))},
        {"mmTQXEditor", opensDialog(QStringLiteral("TQX Editor"))},
        {"mmTelnet", opensDialog(QStringLiteral("Telnet"))},
        {"mmViewLog", opensDialog(QStringLiteral("Vantrel Log"))},
        {"Delete1", opensDialog(QStringLiteral("Delete Profile"))},
        {"MenuCreateProfile",
         asksThenOpensDialog(QStringLiteral("Create profile based settings of 127.0.1.1 (Press 1)?"),
                             QStringLiteral("Profile Information"))},
        {"Apply1", opensPanel(QStringLiteral("Profile"))},
        {"btnProfile", opensPanel(QStringLiteral("Profile"))},
        {"MainMenuUpload", opensPanel(QStringLiteral("Filename"))},
        {"Contents1", showsHelp(QStringLiteral("index.html"))},
        {"SearchforHelpOn1", showsHelp(QStringLiteral("keywords.html"))},
        {"mmSchEnabled",
         [&](QAction *command) {
             // Triggering twice flips the check and flips it back, so the schedule toggle ends as
             // it began.
             const bool before = command->isChecked();
             command->trigger();
             EXPECT_NE(command->isChecked(), before);
             command->trigger();
             EXPECT_EQ(command->isChecked(), before);
             EXPECT_EQ(m_prompter.texts(), QStringList());
         }},
        {"mmViewSch",
         [&](QAction *command) {
             // With no ScheduleDate set, viewing the schedule gives a single information message.
             ASSERT_EQ(MainForm->ScheduleDate, 0);
             command->trigger();
             ASSERT_EQ(m_prompter.shown().size(), 1);
             EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Information);
             EXPECT_EQ(m_prompter.lastText(), QStringLiteral("Nothing Scheduled."));
         }},
        {"Compact1",
         [&](QAction *command) {
             // Busy is written into the state panel first, so Idle afterwards shows the command
             // set the state itself; all three printers must survive compacting.
             MainForm->setStateText(QStringLiteral("Busy"));
             command->trigger();
             EXPECT_EQ(statePanel(), QStringLiteral("Idle"));
             EXPECT_TRUE(MainForm->isEnabled());
             EXPECT_EQ(printers()->recordCount(), 3);
             EXPECT_EQ(m_prompter.texts(), QStringList());
         }},
        {"UpdateStatus1", updatesAllStatus(headUp, headUpText)},
        {"SpeedItem1", updatesAllStatus(ready, readyText)},
        {"Refresh1",
         [&](QAction *command) {
             // Only the current printer is asked.
             m_fleet->printer(0)->setStatus(headUp);
             m_fleet->printer(1)->setStatus(headUp);
             command->trigger();
             // Printers 1 and 2 read Ready after SpeedItem1; printer 1 is set to Head Up yet must
             // stay Ready, which proves the refresh asked printer 0 alone.
             const QStringList after{headUpText, readyText, readyText};
             EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("PrinterStatus")) == after; }))
                 << shown(QStringLiteral("PrinterStatus")).join(QLatin1Char('|')).toStdString();
         }},
        {"btnFilter",
         [&](QAction *command) {
             QString seen;
             bool downWhileOpen = false;
             whenModal([&](QWidget *modal) {
                 seen = modal->windowTitle();
                 // The toggle is read while the filter dialog is open, showing it is held down
                 // only as long as the dialog is up.
                 downWhileOpen = command->isChecked();
                 static_cast<QDialog *>(modal)->reject();
             });
             command->trigger();
             EXPECT_EQ(seen, QStringLiteral("Filter"));
             EXPECT_TRUE(downWhileOpen);
             // Cancelled: the toggle is up again and every printer shows.
             EXPECT_FALSE(command->isChecked());
             EXPECT_EQ(printers()->recordCount(), 3);
         }},
        {"Remove1",
         [&](QAction *command) {
             // The current record is the one removed; its address is kept for FindPrinter1.
             removed = printers()->value(QStringLiteral("IPAddr")).toString();
             command->trigger();
             EXPECT_EQ(printers()->recordCount(), 2);
             EXPECT_FALSE(shown(QStringLiteral("IPAddr")).contains(removed));
             EXPECT_EQ(m_prompter.texts(), QStringList());
         }},
        {"FindPrinter1",
         [&](QAction *command) {
             ASSERT_FALSE(removed.isEmpty());
             // The address is queued as the typed input before the trigger, and that input prompt
             // must be the only one asked.
             m_prompter.answerInput(removed);
             command->trigger();
             EXPECT_EQ(m_prompter.inputPrompts(), QStringList{QStringLiteral("Enter the IP Address of the printer.")});
             // The printer found answers and is in the inventory again.
             EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("IPAddr")).contains(removed); }))
                 << shown(QStringLiteral("IPAddr")).join(QLatin1Char('|')).toStdString();
             EXPECT_EQ(printers()->recordCount(), 3);
         }},
        {"RemoveAll1",
         [&](QAction *command) {
             // Cancel answers the warning, so all three printers must remain.
             m_prompter.answer(Prompter::Cancel);
             command->trigger();
             ASSERT_EQ(m_prompter.shown().size(), 1);
             EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Warning);
             EXPECT_EQ(m_prompter.lastText(), QStringLiteral("You are about to delete all printers from Vantrel!"));
             EXPECT_EQ(printers()->recordCount(), 3);
         }},
        {"Locate1", locates},
        {"btnLocatePrinter", locates},
    };
    // Each command is found by object name; a missing or disabled one stops the whole test, and
    // clearing the prompter first lets every check compare only its own prompts.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        QAction *command = MainForm->command(QString::fromLatin1(c.command));
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        m_prompter.clear();
        c.check(command);
    }
}
