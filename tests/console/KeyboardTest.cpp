/*
 * Drives the console from the keyboard: F1 help contexts, Alt-letter menus, the filter toggle,
 * Enter on the remove-all question, Tab in the relay agents grid, the log after a locate and the
 * grid's pop-up. Most tests build their own MainWindowRig, seed printers or rows in its database
 * before starting it, then send key clicks with QTest. The log test opens the data module and main
 * form itself instead of starting the rig. A dialog opened modally is handled inside a whenModal
 * callback, which has to close it so the triggering call returns. HelpPages points the router at
 * throwaway pages and records the names of the pages it opens.
 */
#include "GridFixture.h"

#include "DataLineEdit.h"
#include "Dataset.h"
#include "DialogChrome.h"
#include "FileNameEdit.h"
#include "frmConfigEMail.h"
#include "frmRelayAgent.h"
#include "HelpRouter.h"
#include "Locate.h"
#include "PrinterListBox.h"
#include "RepeatTimer.h"
#include "SelectionPanel.h"
#include "WaitUntil.h"
#include "WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using grid::MainWindowRig;

namespace {

// Help pages for every context the console's windows carry, so that the
// router opens them instead of refusing.
class HelpPages
{
public:
    // Needs the router, so it is built after rig.start(); it writes the index, the keywords page
    // and one topic page per listed context.
    explicit HelpPages(HelpRouter *router)
    {
        for (const QString &page : {QStringLiteral("index.html"), QStringLiteral("keywords.html")})
            write(page);
        // F1 on a context outside this list finds no page here.
        for (int context : {1, 7, 10, 11, 14, 19, 22, 25})
            write(QStringLiteral("topic%1.html").arg(context));
        // The topic pages sit beside the index named here.
        router->setHelpFile(m_dir.filePath(QStringLiteral("index.html")));
        router->setShowsWindow(false);
        // Only file names are recorded, so tests compare bare names such as topic1.html.
        QObject::connect(router, &HelpRouter::pageOpened, [this](const QUrl &page) { opened << page.fileName(); });
    }

    QStringList opened;

private:
    void write(const QString &name)
    {
        QFile file(m_dir.filePath(name));
        // When the file cannot be opened, that page is simply missing.
        if (file.open(QIODevice::WriteOnly))
            file.write("<html><body>help</body></html>");
    }

    // The directory and its pages are removed when HelpPages is destroyed, so it has to outlive
    // the F1 presses.
    QTemporaryDir m_dir;
};

QString withoutAmpersand(QString text)
{
    // Removes every ampersand to compare visible captions, e.g. "&Profile" gives "Profile".
    return text.remove(QLatin1Char('&'));
}

// The letter that Alt and this letter choose; a null character when none.
QChar altLetter(const QString &text)
{
    // Only the first ampersand counts: "Pr&int" gives 'i', while a trailing "Edit&" gives a null
    // character.
    const int at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
}

} // namespace

TEST(Keyboard, F1ShowsTheTopicOfTheActiveWindowsContext)
{
    MainWindowRig rig;
    rig.db.addPrinter(QStringLiteral("P1"), QStringLiteral("127.0.1.1"));
    rig.start(false);
    HelpPages pages(rig.form->helpRouter());
    SelectionPanel *panel = rig.form->selectionPanel();

    // The main window, and its selection panel in each of its modes.
    QTest::keyClick(rig.form->PrinterInfoGrid, Qt::Key_F1);
    rig.form->btnProfile->trigger();
    QTest::keyClick(panel->AvailableList, Qt::Key_F1);
    panel->btnClose->click();
    panel->MainMenuUploadClick();
    QTest::keyClick(panel->FilenameEdit, Qt::Key_F1);
    panel->btnClose->click();
    QTest::keyClick(rig.form->PrinterInfoGrid, Qt::Key_F1);
    EXPECT_EQ(pages.opened, (QStringList{QStringLiteral("topic1.html"), QStringLiteral("topic19.html"),
                                         QStringLiteral("topic22.html"), QStringLiteral("topic1.html")}));

    // A dialog with a context of its own, opened by its command.
    pages.opened.clear();
    // The predicate limits the handler to the e-mail dialog; closing it ends the modal loop so
    // trigger() returns.
    whenModal([](QWidget *w) { return qobject_cast<TEMailConfigForm *>(w) != nullptr; },
              [](QWidget *dialog) {
                  QTest::keyClick(qobject_cast<TEMailConfigForm *>(dialog)->DBEdit1, Qt::Key_F1);
                  dialog->close();
              });
    rig.form->MainMenuEMail->trigger();
    EXPECT_EQ(pages.opened, QStringList{QStringLiteral("topic14.html")});
}

TEST(Keyboard, EveryMenuAndMenuItemHasItsOwnAltLetter)
{
    MainWindowRig rig;
    rig.start(false);
    // Menus checked: the grid's pop-up, each menu-bar menu and the scheduler submenu.
    QList<QMenu *> menus{rig.form->GridPopupMenu};
    QList<QAction *> bar = rig.form->menuBar()->actions();
    for (QAction *action : bar)
        menus << action->menu();
    menus << rig.form->MainMenuScheduler;

    // The bar itself, then each menu: one letter each, none taken twice, and
    // the caption reads as before.
    QList<QList<QAction *>> groups{bar};
    for (QMenu *menu : menus)
        groups << menu->actions();
    // Letters are compared only within one group, so the same letter may appear in different
    // menus.
    for (const QList<QAction *> &group : groups) {
        QList<QChar> letters;
        for (QAction *action : group) {
            SCOPED_TRACE(action->text().toStdString());
            const QChar letter = altLetter(action->text());
            ASSERT_FALSE(letter.isNull());
            EXPECT_TRUE(letter.isLetter());
            EXPECT_FALSE(letters.contains(letter));
            letters << letter;
            // Exactly one ampersand, so no caption carries a second marker.
            EXPECT_EQ(action->text().count(QLatin1Char('&')), 1);
        }
    }
    EXPECT_EQ(withoutAmpersand(rig.form->MemorySettings1->text()), QStringLiteral("Printer Memory"));
    EXPECT_EQ(withoutAmpersand(rig.form->MainMenuProfile->title()), QStringLiteral("Profile"));

    // Alt and a letter open the menu; the item's letter runs its command.
    rig.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.form));
    // Counts triggers of the Update Status action, reached below by Alt+P and then U.
    QSignalSpy status(rig.form->UpdateStatus1, &QAction::triggered);
    QTest::keyClick(rig.form, Qt::Key_P, Qt::AltModifier);
    // The pop-up opens asynchronously, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == rig.form->MainMenuPrinter; }));
    QTest::keyClick(rig.form->MainMenuPrinter, Qt::Key_U);
    EXPECT_EQ(status.count(), 1);
    for (auto [key, menu] :
         {std::pair{Qt::Key_O, rig.form->MainMenuProfile}, std::pair{Qt::Key_A, rig.form->MainMenuAdvanced},
          std::pair{Qt::Key_D, rig.form->MainMenuDatabase}, std::pair{Qt::Key_T, rig.form->MainMenuTools}}) {
        QTest::keyClick(rig.form, key, Qt::AltModifier);
        EXPECT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == menu; }))
            << menu->objectName().toStdString();
        // The first Escape closes the pop-up and the second leaves the menu bar, so the next Alt
        // chord starts from the window.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTest::keyClick(rig.form, Qt::Key_Escape);
    }
}

TEST(Keyboard, TheFilterToggleHasAKeyOfItsOwn)
{
    MainWindowRig rig;
    rig.db.addPrinter(QStringLiteral("P1"), QStringLiteral("127.0.1.1"));
    rig.start(false);
    rig.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.form));
    // Escape cancels the Filter dialog that Alt+F opens through the toggle.
    whenModal([](QWidget *w) { return w->windowTitle() == QLatin1String("Filter"); },
              [](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QTest::keyClick(rig.form->PrinterInfoGrid, Qt::Key_F, Qt::AltModifier);
    // The dialog was cancelled: the toggle is up again.
    EXPECT_FALSE(rig.form->btnFilter->isChecked());
    EXPECT_EQ(rig.form->btnFilter->text(), QStringLiteral("Filter"));
}

TEST(Keyboard, EnterOnRemoveAllsQuestionKeepsTheInventory)
{
    MainWindowRig rig;
    for (int i = 1; i <= 3; ++i)
        rig.db.addPrinter(QStringLiteral("P%1").arg(i), QStringLiteral("127.0.1.%1").arg(i));
    rig.start(false);
    // The real box, as the operator gets it.
    Prompter *scripted = Prompter::install(nullptr);
    QString asked;
    whenModal([](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; },
              [&](QWidget *box) {
                  asked = static_cast<QMessageBox *>(box)->text();
                  // Return takes the box's default button; all three printers must still be stored
                  // afterwards.
                  QTest::keyClick(box, Qt::Key_Return);
              });
    rig.form->RemoveAll1->trigger();
    Prompter::install(scripted);
    EXPECT_EQ(asked, QStringLiteral("You are about to delete all printers from Vantrel!"));
    EXPECT_EQ(rig.stored(), 3);
}

TEST(Keyboard, TabLeavesTheRelayAgentsGridAndArrowsMoveInsideIt)
{
    MainWindowRig rig;
    for (int last : {1, 2})
        rig.db.execute(QStringLiteral("INSERT INTO tblRelayAgents (Byte1, Byte2, Byte3, Byte4, Port, Description) "
                                      "VALUES (127, 0, 0, ?, 4000, 'agent')"),
                       {last});
    rig.start(false);
    // Names only: the widgets go with the dialog.
    QStringList focus;
    int rowAfterDown = -1;
    whenModal([](QWidget *w) { return w == RelayAgentForm; },
              [&](QWidget *dialog) {
                  QTableView *grid = RelayAgentForm->DBGrid1;
                  EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                  grid->setFocus();
                  // Down from the first row must land on row 1, so arrows stay inside the grid.
                  QTest::keyClick(grid, Qt::Key_Down);
                  rowAfterDown = grid->currentIndex().row();
                  auto focusName = [dialog] {
                      return dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
                  };
                  // Tab leaves the grid for Byte1Edit, Backtab from there returns to the grid, and
                  // Backtab from the grid goes to btnHelp.
                  QTest::keyClick(grid, Qt::Key_Tab);
                  focus << focusName();
                  if (dialog->focusWidget())
                      QTest::keyClick(dialog->focusWidget(), Qt::Key_Backtab);
                  focus << focusName();
                  QTest::keyClick(grid, Qt::Key_Backtab);
                  focus << focusName();
                  dialog->close();
              });
    rig.form->MainMenuRelayAgent->trigger();
    EXPECT_EQ(rowAfterDown, 1);
    EXPECT_EQ(focus, (QStringList{QStringLiteral("Byte1Edit"), QStringLiteral("DBGrid1"), QStringLiteral("btnHelp")}));
}

TEST(Keyboard, TheLogOfferedAtTheEndOfALocateTakesInputLikeTheOneFromTheMenu)
{
    MainWindowRig rig;
    // Opened by hand rather than through start(), so the log form can be built with the main
    // window as its parent.
    rig.dmod = &rig.openDataModule();
    rig.form = &rig.openMainForm();
    // As at program start: the log window belongs to the main window.
    QPointer<TLogForm> log = new TLogForm(*rig.form, rig.prompter, rig.form);
    rig.form->bindPrinterGrid();
    // A short locate timer so the locate ends well within the 5 second wait.
    rig.form->LocateTimerEvent->setInterval(10);
    // Gives the log content before it is shown.
    log->AddLogLine(QStringLiteral("SNMP Error - 127.0.1.9 : Identity"));

    struct Seen {
        bool logEnabled = false;
        bool memoEnabled = false;
        bool mainEnabled = true;
        bool escapeClosed = false;
    };
    // Registers a handler that records the enabled states once the log is modal, then presses
    // Escape in its memo.
    auto watchLog = [&](Seen &seen) {
        whenModal([&](QWidget *w) { return w == log; },
                  [&](QWidget *) {
                      seen.logEnabled = log->isEnabled();
                      seen.memoEnabled = log->LogMemo->isEnabled();
                      seen.mainEnabled = rig.form->isEnabled();
                      QTest::keyClick(log->LogMemo, Qt::Key_Escape);
                      seen.escapeClosed = !log->isVisible();
                      // Rejects the log only when Escape did not close it, so the modal loop
                      // always ends.
                      if (log->isVisible())
                          log->reject();
                  });
    };

    Seen fromMenu;
    watchLog(fromMenu);
    rig.form->mmViewLog->trigger();
    EXPECT_TRUE(fromMenu.logEnabled);
    EXPECT_TRUE(fromMenu.escapeClosed);

    Seen fromLocate;
    watchLog(fromLocate);
    QSignalSpy finished(rig.form->locate(), &Locate::locateFinished);
    rig.form->Locate1->trigger();
    // Set right after the locate starts, so its end asks whether to view errors; the scripted
    // prompter's recorded text is checked below.
    rig.form->ErrorsLogged = true;
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Errors occured during Locate.\n\n\rView errors Now?")});
    // The main window stays disabled until the locate has ended; the log
    // shown meanwhile takes input all the same.
    EXPECT_FALSE(fromLocate.mainEnabled);
    EXPECT_TRUE(fromLocate.logEnabled);
    EXPECT_TRUE(fromLocate.memoEnabled);
    EXPECT_TRUE(fromLocate.escapeClosed);
    // The main window is enabled again once the locate has finished.
    EXPECT_TRUE(rig.form->isEnabled());
}

TEST(Keyboard, TheGridsPopUpOpensFromTheKeyboard)
{
    // Refresh and Find Printer are in no other menu.
    MainWindowRig rig;
    rig.db.addPrinter(QStringLiteral("P1"), QStringLiteral("127.0.1.1"));
    rig.start(false);
    rig.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.form));
    rig.form->PrinterInfoGrid->setFocus();
    // Shift+F10 is the keyboard's context-menu key.
    QTest::keyClick(rig.form->PrinterInfoGrid, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == rig.form->GridPopupMenu; }));
    QSignalSpy find(rig.form->FindPrinter1, &QAction::triggered);
    // Inside the pop-up, F chooses Find Printer.
    QTest::keyClick(rig.form->GridPopupMenu, Qt::Key_F);
    EXPECT_EQ(find.count(), 1);
    // Find Printer asks the prompter for an IP address, which shows that the action ran.
    EXPECT_EQ(rig.prompter.inputPrompts(), QStringList{QStringLiteral("Enter the IP Address of the printer.")});
}
