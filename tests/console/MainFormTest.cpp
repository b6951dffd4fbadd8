/*
 * Tests TMainForm, the console's main window. It is checked as the global MainForm, on its status
 * panels, commands looked up by name, timers, speed-bar tips, settings handling, trap listener,
 * pre-release caption, minimising and log window. The window reads its settings while it is
 * constructed and gathers every unreadable value into one warning box. It binds the trap listener
 * from the Network group, and when it is destroyed it writes back only the schedule lines it read
 * or changed, leaving the rest of the hand-written file as it was. Tests that need their own file
 * or boxes create a local TempSettings or ScriptedPrompter before the form and read the results
 * from those. The pre-release override is reset after every test.
 */
#include "FileBytes.h"
#include "LowPortsRefused.h"
#include "PrinterGridModel.h"
#include "RepeatTimer.h"
#include "ScriptedPrompter.h"
#include "SnmpManager.h"
#include "SnmpTrapListener.h"
#include "StatusPanels.h"
#include "TempSettings.h"
#include "VersionInfo.h"
#include "frmLog.h"
#include "frmMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUdpSocket>
#include <QtEndian>

#include <bit>
#include <functional>
#include <cstring>
#include <memory>

namespace {

// Reinterprets the double's bits as a 64-bit integer and returns its 8 bytes in little-endian
// order. This is the form the Date value takes in the settings, since the stored Date later
// compares equal to dateBytes(46000.125) and has size 8.
QByteArray dateBytes(double value)
{
    const quint64 bits = qToLittleEndian(std::bit_cast<quint64>(value));
    return QByteArray(reinterpret_cast<const char *>(&bits), sizeof bits);
}

// A stand-in for the program's first show: show, then wait for the steps.
void showAndWait(TMainForm &form)
{
    // The spy exists before show() so that a formShown emitted during show() is still counted;
    // wait() runs the event loop for up to 5 s.
    QSignalSpy shown(&form, &TMainForm::formShown);
    form.show();
    ASSERT_TRUE(shown.wait(5000));
}

class MainFormTest : public ::testing::Test
{
protected:
    // -1 undoes the overridePreRelease(0) or (1) that the beta and release tests set, so the next
    // test sees the build's own value.
    void TearDown() override { VersionInfo::overridePreRelease(-1); }

    // Shared by tests that build one form; tests that read boxes from a local ScriptedPrompter
    // made later get the form's boxes there, not here.
    ScriptedPrompter prompter;
    TempSettings settings;
};

} // namespace

// The inner scope destroys the form, after which MainForm must be null again.
TEST_F(MainFormTest, IsTheGlobalMainWindowForItsLife)
{
    {
        TMainForm form;
        EXPECT_EQ(MainForm, &form);
    }
    EXPECT_EQ(MainForm, nullptr);
}

TEST_F(MainFormTest, StatusBarStartsIdleWithEmptyGaugeAndNoFilter)
{
    TMainForm form;
    // Three panels, 150, 100 and 225 wide; the middle one is a gauge starting at 0.
    StatusPanels *bar = form.MainStatusBar;
    ASSERT_EQ(bar->panelCount(), 3);
    EXPECT_EQ(bar->panelText(0), QStringLiteral("Idle"));
    EXPECT_TRUE(bar->isGauge(1));
    EXPECT_EQ(bar->gauge(1), 0);
    EXPECT_EQ(bar->panelText(2), QStringLiteral("No Filter"));
    EXPECT_EQ(bar->panelWidth(0), 150);
    EXPECT_EQ(bar->panelWidth(1), 100);
    EXPECT_EQ(bar->panelWidth(2), 225);

    // The communication side writes the panels through the context.
    MainWindowContext *context = &form;
    context->setStateText(QStringLiteral("Locating Printers"));
    context->setProgress(40);
    context->setFilterText(QStringLiteral("Filtered: New Printers"));
    EXPECT_EQ(bar->panelText(0), QStringLiteral("Locating Printers"));
    EXPECT_EQ(bar->gauge(1), 40);
    EXPECT_EQ(bar->panelText(2), QStringLiteral("Filtered: New Printers"));
    context->setMainEnabled(false);
    EXPECT_FALSE(form.isEnabled());
}

TEST_F(MainFormTest, EveryCommandHasItsNameAndCaption)
{
    TMainForm form;
    const struct {
        const char *name;
        const char *caption;
        const char *menu;
    } commands[] = {
        {"Locate1", "&Locate", "MainMenuPrinter"},
        {"MenuPrinterSetup", "&Setup", "MainMenuPrinter"},
        {"MenuPriterDiagnostics", "&Diagnostics", "MainMenuPrinter"},
        {"Remove1", "&Remove", "MainMenuPrinter"},
        {"RemoveAll1", "Remove &All", "MainMenuPrinter"},
        {"UpdateStatus1", "&Update Status", "MainMenuPrinter"},
        {"mmViewLog", "&View Error Log", "MainMenuPrinter"},
        {"Apply1", "&Apply", "MainMenuProfile"},
        {"MenuCreateProfile", "&Create", "MainMenuProfile"},
        {"Delete1", "&Delete", "MainMenuProfile"},
        {"MainMenuUpload", "&Upload", "MainMenuAdvanced"},
        {"mmSchEnabled", "&Enabled", "MainMenuScheduler"},
        {"mmViewSch", "&View", "MainMenuScheduler"},
        {"CalibrateIndex1", "&Calibration", "MainMenuAdvanced"},
        {"MemorySettings1", "Printer &Memory", "MainMenuAdvanced"},
        {"MainMenuCommunityName", "Community &Name", "MainMenuAdvanced"},
        {"MainMenuEMail", "&EMail", "MainMenuAdvanced"},
        {"MainMenuRelayAgent", "&Relay Agent", "MainMenuAdvanced"},
        {"Compact1", "&Compact/Repair", "MainMenuDatabase"},
        {"MainMenuReports", "&Reports", "MainMenuDatabase"},
        {"mmTQXEditor", "&TQX Editor...", "MainMenuTools"},
        {"mmTelnet", "T&elnet...", "MainMenuTools"},
        {"Contents1", "&Contents", "Help1"},
        {"SearchforHelpOn1", "&Search for Help On...", "Help1"},
        {"About1", "&About...", "Help1"},
        {"Setup1", "&Setup", "GridPopupMenu"},
        {"Diagnostics1", "&Diagnostics", "GridPopupMenu"},
        {"Refresh1", "&Refresh", "GridPopupMenu"},
        {"FindPrinter1", "&Find Printer...", "GridPopupMenu"},
        {"btnLocatePrinter", "Locate", nullptr},
        {"btnSetup", "Setup", nullptr},
        {"btnProfile", "Profile", nullptr},
        {"btnDiagnostics", "Diagnostics", nullptr},
        {"btnFilter", "Filter", nullptr},
        {"SpeedItem1", "Status", nullptr},
    };
    // Commands with a menu must be actions of that named QMenu; those with none are speed-bar
    // buttons whose default action is the command, each 75 by 55.
    for (const auto &c : commands) {
        SCOPED_TRACE(c.name);
        QAction *action = form.command(QString::fromLatin1(c.name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(action->text(), QString::fromLatin1(c.caption));
        if (c.menu) {
            auto *menu = form.findChild<QMenu *>(QString::fromLatin1(c.menu));
            ASSERT_NE(menu, nullptr);
            EXPECT_TRUE(menu->actions().contains(action));
        } else {
            auto *button = form.MainSpeedBar->findChild<QToolButton *>(QString::fromLatin1(c.name));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->defaultAction(), action);
            EXPECT_EQ(button->size(), QSize(75, 55));
        }
    }
    // commandNames() holds exactly as many names as the table, so no command exists that is
    // missing from it.
    EXPECT_EQ(form.commandNames().size(), int(std::size(commands)));

    // The menu bar, left to right.
    QStringList titles;
    // The menu bar's top-level actions, read in their order.
    for (QAction *menu : form.menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("&Printer"), QStringLiteral("Pr&ofile"), QStringLiteral("&Advanced"),
                                   QStringLiteral("&Database"), QStringLiteral("&Tools"), QStringLiteral("&Help")}));
    EXPECT_EQ(form.btnProfile->toolTip(), QStringLiteral("Apply Profile"));
    EXPECT_EQ(form.btnSetup->text(), QStringLiteral("Setup"));
    EXPECT_EQ(form.btnSetup->toolTip(), QStringLiteral("Setup Printer"));
    EXPECT_TRUE(form.mmSchEnabled->isCheckable());
    // An unknown name yields a null action, with no exception.
    EXPECT_EQ(form.command(QStringLiteral("NoSuchCommand")), nullptr);
}

TEST_F(MainFormTest, SpeedBarItemsShowTheirCaptionOrHintAsTheirTip)
{
    TMainForm form;
    const struct {
        const char *name;
        const char *buttonText;
        const char *caption; // what the item is called
        const char *tip; // its hint, else its caption
    } items[] = {
        {"btnLocatePrinter", "Locate", "Locate Printer", "Locate Printer"},
        {"btnSetup", "Setup", "Setup Printer", "Setup Printer"},
        {"btnProfile", "Profile", "Profile", "Apply Profile"},
        {"btnDiagnostics", "Diagnostics", "Diagnostics", "Diagnostics"},
        {"btnFilter", "Filter", "Filter", "Filter"},
        {"SpeedItem1", "Status", "Printer Status", "Request Printer Status"},
    };
    // The caption is the button's accessible name, or its text when that name is empty; the tip is
    // the hint when there is one, else the caption, so "Profile" shows "Apply Profile".
    for (const auto &item : items) {
        SCOPED_TRACE(item.name);
        auto *button = form.MainSpeedBar->findChild<QToolButton *>(QString::fromLatin1(item.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(item.buttonText));
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(item.tip));
        const QString caption = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        EXPECT_EQ(caption, QString::fromLatin1(item.caption));
    }
    // The filter's tip reads what its button reads.
    form.btnFilter->setChecked(true);
    auto *filter = form.MainSpeedBar->findChild<QToolButton *>(QStringLiteral("btnFilter"));
    EXPECT_EQ(filter->toolTip(), QStringLiteral("Show All"));
}

TEST_F(MainFormTest, CommandsAreFoundByNameForLaterWiring)
{
    TMainForm form;
    const std::pair<const char *, QAction *> members[] = {
        {"Locate1", form.Locate1},       {"mmViewLog", form.mmViewLog},         {"mmSchEnabled", form.mmSchEnabled},
        {"About1", form.About1},         {"FindPrinter1", form.FindPrinter1},   {"btnFilter", form.btnFilter},
        {"SpeedItem1", form.SpeedItem1}, {"MainMenuEMail", form.MainMenuEMail},
    };
    // command() returns the very member pointers, so connecting by name reaches the same actions
    // as the members do.
    for (const auto &[name, action] : members)
        EXPECT_EQ(form.command(QString::fromLatin1(name)), action) << name;
    // The error log is there from the start.
    EXPECT_TRUE(form.mmViewLog->isEnabled());
}

TEST_F(MainFormTest, FilterButtonReadsShowAllWhileDown)
{
    TMainForm form;
    // Checkable, so its text toggles between "Show All" while down and "Filter" while up.
    ASSERT_TRUE(form.btnFilter->isCheckable());
    form.btnFilter->setChecked(true);
    EXPECT_EQ(form.btnFilter->text(), QStringLiteral("Show All"));
    form.btnFilter->setChecked(false);
    EXPECT_EQ(form.btnFilter->text(), QStringLiteral("Filter"));
}

TEST_F(MainFormTest, ComponentsHaveTheirTimings)
{
    TMainForm form;
    // The locate window is ten 1000 ms intervals, not cycled, with its list timer idle until a
    // locate starts.
    EXPECT_EQ(form.LocateTimerEvent->interval(), 1000);
    EXPECT_EQ(form.LocateTimerEvent->repeatCount(), 10);
    EXPECT_FALSE(form.LocateTimerEvent->cycled());
    EXPECT_FALSE(form.LocateTimerList->isActive());
    EXPECT_EQ(form.ProfileTimerEvent->interval(), 250);
    EXPECT_FALSE(form.ProfileTimerEvent->cycled());
    EXPECT_FALSE(form.ProfileTimerEvent->isEnabled());
    EXPECT_EQ(form.ProfileTimeOutTimer->interval(), 4000);
    EXPECT_FALSE(form.ProfileTimeOutTimer->isActive());
    // The schedule timer has a 30 s interval and is started only at show, as the schedule test
    // below checks.
    EXPECT_EQ(form.SchTimer->interval(), 30000);
    EXPECT_FALSE(form.SchTimer->isActive());
    EXPECT_FALSE(form.SelectionPanel->isVisible());
    EXPECT_EQ(form.SelectionPanel->height(), 159);
    EXPECT_TRUE(form.AppDir.endsWith(QLatin1Char('/')));
    // The trap listener is already bound once construction ends, before any show.
    EXPECT_TRUE(form.TrapsSnmp->isActive());
}

TEST_F(MainFormTest, RegistryValuesAreReadAndTheScheduleWrittenBack)
{
    settings.setValue(QStringLiteral("Main"), QStringLiteral("AppCaption"), QStringLiteral("Label Fleet"));
    settings.setValue(QStringLiteral("Main"), QStringLiteral("FromPrinter"), QStringLiteral("Fleet Watch"));
    // Any non-zero Enabled reads as checked, so 5 gives a checked item.
    settings.setValue(QStringLiteral("Schedule"), QStringLiteral("Enabled"), 5);
    settings.setValue(QStringLiteral("Schedule"), QStringLiteral("Date"), dateBytes(45292.75));
    settings.setValue(QStringLiteral("Schedule"), QStringLiteral("FileName"), QStringLiteral("/srv/fw/tx2.bin"));
    {
        TMainForm form;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Label Fleet"));
        EXPECT_EQ(form.FromName, QStringLiteral("Fleet Watch"));
        EXPECT_EQ(form.fromName(), QStringLiteral("Fleet Watch"));
        EXPECT_TRUE(form.mmSchEnabled->isChecked());
        EXPECT_EQ(form.ScheduleDate, 45292.75);
        EXPECT_EQ(form.ScheduleFileName, QStringLiteral("/srv/fw/tx2.bin"));
    }
    // None of the seeded values triggers a warning box.
    EXPECT_TRUE(prompter.shown().isEmpty()) << qPrintable(prompter.texts().join(QLatin1Char('|')));
    // Any non-zero value reads as checked and goes back as 1.
    EXPECT_EQ(settings.value(QStringLiteral("Schedule"), QStringLiteral("Enabled")).toString(), QStringLiteral("1"));
    EXPECT_EQ(settings.value(QStringLiteral("Schedule"), QStringLiteral("Date")).toByteArray(), dateBytes(45292.75));
    EXPECT_EQ(settings.value(QStringLiteral("Schedule"), QStringLiteral("FileName")).toString(),
              QStringLiteral("/srv/fw/tx2.bin"));
}

// With no stored schedule the item starts unchecked and the date at 0. The values changed in the
// run reach the file when the form is destroyed.
TEST_F(MainFormTest, ScheduleChangedDuringTheRunIsFoundAtTheNextStart)
{
    {
        TMainForm form;
        EXPECT_FALSE(form.mmSchEnabled->isChecked());
        EXPECT_EQ(form.ScheduleDate, 0);
        form.mmSchEnabled->setChecked(true);
        form.ScheduleDate = 46000.125;
        form.ScheduleFileName = QStringLiteral("/tmp/next.bin");
    }
    const QByteArray stored = settings.value(QStringLiteral("Schedule"), QStringLiteral("Date")).toByteArray();
    // The Date is written as exactly 8 bytes.
    EXPECT_EQ(stored.size(), 8);
    EXPECT_EQ(stored, dateBytes(46000.125));
    TMainForm next;
    EXPECT_TRUE(next.mmSchEnabled->isChecked());
    EXPECT_EQ(next.ScheduleDate, 46000.125);
    EXPECT_EQ(next.ScheduleFileName, QStringLiteral("/tmp/next.bin"));
}

TEST_F(MainFormTest, MissingKeysGiveEmptyCaptionAndSenderName)
{
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), QString());
    EXPECT_EQ(form.FromName, QString());
    EXPECT_TRUE(prompter.shown().isEmpty());
}

// The timer is armed at show only when Enabled is non-zero and a Date was stored; construction
// alone never starts it, in any case.
TEST_F(MainFormTest, ScheduleTimerIsArmedAtShowOnlyWithADateAndTheCheckMark)
{
    const struct {
        const char *name;
        bool writeEnabled;
        int enabled;
        bool writeDate;
        bool armed;
    } cases[] = {
        {"date, Enabled absent", false, 0, true, false},
        {"date, Enabled 0", true, 0, true, false},
        {"date, Enabled 1", true, 1, true, true},
        {"no date, Enabled 1", true, 1, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempSettings local;
        if (c.writeEnabled)
            local.setValue(QStringLiteral("Schedule"), QStringLiteral("Enabled"), c.enabled);
        if (c.writeDate)
            local.setValue(QStringLiteral("Schedule"), QStringLiteral("Date"), dateBytes(45000.5));
        TMainForm form;
        EXPECT_EQ(form.ScheduleDate, c.writeDate ? 45000.5 : 0.0);
        EXPECT_EQ(form.mmSchEnabled->isChecked(), c.writeEnabled && c.enabled != 0);
        EXPECT_FALSE(form.SchTimer->isActive());
        showAndWait(form);
        EXPECT_EQ(form.SchTimer->isActive(), c.armed);
    }
}

// Every value that cannot be read is named in one box, with its group, what
// the file holds and the value used instead; the values around it are read
// all the same.
TEST_F(MainFormTest, EveryUnreadableValueIsNamedInOneBoxAndTheOthersRead)
{
    // Caption and sender are valid in every case except the last, so only the schedule values
    // listed fail.
    const QByteArray main = "[Main]\nAppCaption=Fleet\nFromPrinter=Watch\n";
    const QByteArray variant5 = "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)";
    // box holds the lines expected in the single warning, in reading order and joined by newlines;
    // the other fields are the values the form ends up with.
    const struct {
        const char *name;
        QByteArray text;
        QStringList box;
        const char *caption;
        bool checked;
        double date;
        const char *fileName;
    } cases[] = {
        {"Enabled not an integer",
         main + "[Schedule]\nEnabled=yes\nDate=@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0?)\nFileName=f.bin\n",
         {QStringLiteral("Invalid data type for 'Enabled' in [Schedule]: \"yes\". Using 0 (not enabled) instead.")},
         "Fleet",
         false,
         1.0,
         "f.bin"},
        {"Date not binary",
         main + "[Schedule]\nEnabled=1\nDate=45000.5\nFileName=f.bin\n",
         {QStringLiteral("Invalid data type for 'Date' in [Schedule]: \"45000.5\". Using 0 (nothing scheduled) "
                         "instead.")},
         "Fleet",
         true,
         0,
         "f.bin"},
        {"Date of 4 bytes",
         main + "[Schedule]\nEnabled=1\nDate=@ByteArray(abcd)\nFileName=f.bin\n",
         {QStringLiteral("Invalid data type for 'Date' in [Schedule]: \"@ByteArray(abcd)\". Using 0 (nothing "
                         "scheduled) instead.")},
         "Fleet",
         true,
         0,
         "f.bin"},
        {"FileName not text",
         main + "[Schedule]\nEnabled=1\nDate=@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0?)\nFileName=@ByteArray(f.bin)\n",
         {QStringLiteral("Invalid data type for 'FileName' in [Schedule]: \"@ByteArray(f.bin)\". Using an empty file "
                         "name instead.")},
         "Fleet",
         true,
         1.0,
         ""},
        {"a number where text or a check mark is expected, a quote left open",
         "[Main]\nAppCaption=" + variant5 + "\nFromPrinter=Watch\n[Schedule]\nEnabled=" + variant5
             + "\nDate=\"@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0?)\nFileName=" + variant5 + "\n",
         {QStringLiteral("Invalid data type for 'AppCaption' in [Main]: \"%1\". Using an empty caption instead.")
              .arg(QString::fromLatin1(variant5)),
          QStringLiteral("Invalid data type for 'Enabled' in [Schedule]: \"%1\". Using 0 (not enabled) instead.")
              .arg(QString::fromLatin1(variant5)),
          QStringLiteral("Unclosed quote in 'Date' in [Schedule]: \"\"@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0?)\". Using 0 "
                         "(nothing scheduled) instead."),
          QStringLiteral("Invalid data type for 'FileName' in [Schedule]: \"%1\". Using an empty file name instead.")
              .arg(QString::fromLatin1(variant5))},
         "",
         false,
         0,
         ""},
    };
    // A fresh settings file and prompter per case, so each case's box count starts from zero.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempSettings local;
        local.writeRaw(c.text);
        ScriptedPrompter boxes;
        TMainForm form;
        // Exactly one box even in the last case with four faults, as all of them are joined into
        // it.
        ASSERT_EQ(boxes.shown().size(), 1) << qPrintable(boxes.texts().join(QLatin1Char('|')));
        EXPECT_EQ(boxes.shown()[0].kind, Prompter::Kind::Warning);
        EXPECT_EQ(boxes.shown()[0].text, c.box.join(QLatin1Char('\n')));
        EXPECT_EQ(form.windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(form.FromName, QStringLiteral("Watch"));
        EXPECT_EQ(form.mmSchEnabled->isChecked(), c.checked);
        EXPECT_EQ(form.ScheduleDate, c.date);
        EXPECT_EQ(form.ScheduleFileName, QString::fromLatin1(c.fileName));
        // Reading faults do not stop the listener from being bound.
        EXPECT_TRUE(form.TrapsSnmp->isActive());
    }
}

// Files as an administrator writes them by hand: each line is read on its
// own, whatever an earlier line holds; names match whatever their case; a
// caption or a file name is read whole. A run that changes nothing leaves the
// file byte for byte; a run that switches the schedule changes just that line,
// in the group that is there, and the next start reads what it wrote.
TEST_F(MainFormTest, HandWrittenFilesAreReadLineByLineAndKeptAsWritten)
{
    // A complete, valid schedule group appended to most cases.
    const QByteArray schedule =
        "[Schedule]\nEnabled=1\nDate=@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0?)\nFileName=/srv/a.bin\n";
    // switched and was are the Enabled line after and before a toggle. written is set only where a
    // run that changes nothing still rewrites the file, by adding the values it was missing.
    const struct {
        const char *name;
        QByteArray text; // %TRAP% stands for the test's trap port
        const char *caption;
        const char *fromName;
        quint16 agentPort;
        bool checked;
        const char *fileName;
        QStringList box;
        QByteArray switched; // the line that switching the schedule writes, in place of
        QByteArray was; // this one
        QByteArray written = {}; // the file after a run that changed nothing, when not as it was
    } cases[] = {
        {"an open quote in the caption before the network and the schedule",
         "[Main]\nAppCaption=North \"wing fleet\nFromPrinter=Watch\n[Network]\nSnmpPort=16161\nTrapPort=%TRAP%\n"
             + schedule,
         "North \"wing fleet",
         "Watch",
         16161,
         true,
         "/srv/a.bin",
         {},
         "Enabled=0",
         "Enabled=1"},
        {"an open quote in the sender",
         "[Main]\nFromPrinter=Printer \"Bot\n[Network]\nTrapPort=%TRAP%\nSnmpPort=16161\n" + schedule,
         "",
         "Printer \"Bot",
         16161,
         true,
         "/srv/a.bin",
         {},
         "Enabled=0",
         "Enabled=1"},
        {"an open quote in another tool's group",
         "[Other]\nKey=\"open\n[Network]\r\nTrapPort=%TRAP%\r\n" + schedule,
         "",
         "",
         161,
         true,
         "/srv/a.bin",
         {},
         "Enabled=0",
         "Enabled=1"},
        {"names in lower case; the values missing go into the group that is there",
         "[main]\nappcaption=Fleet\n[network]\nsnmpport=16161\ntrapport=%TRAP%\n[schedule]\nenabled=1\n; end\n",
         "Fleet",
         "",
         16161,
         true,
         "",
         {},
         "enabled=0",
         "enabled=1",
         "[main]\nappcaption=Fleet\n[network]\nsnmpport=16161\ntrapport=%TRAP%\n[schedule]\nenabled=1\n"
         "Date=@ByteArray(\\0\\0\\0\\0\\0\\0\\0\\0)\nFileName=\n; end\n"},
        {"file name and caption with commas, semicolons, quotes and blanks",
         "[Main]\nAppCaption=Fleet \"North\" wing\n[Network]\nTrapPort=%TRAP%\n[Schedule]\nEnabled=0\n"
         "Date=@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0?)\nFileName=/x/fw,  v2;beta.bin\n",
         "Fleet \"North\" wing",
         "",
         161,
         false,
         "/x/fw,  v2;beta.bin",
         {},
         "Enabled=1",
         "Enabled=0"},
        {"an open quote in a value the console reads",
         "[Network]\nTrapPort=%TRAP%\n[Schedule]\nEnabled=\"1\nDate=@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0?)\n"
         "FileName=/x/a, b.bin\n",
         "",
         "",
         161,
         false,
         "/x/a, b.bin",
         {QStringLiteral("Unclosed quote in 'Enabled' in [Schedule]: \"\"1\". Using 0 (not enabled) instead.")},
         "Enabled=1",
         "Enabled=\"1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempSettings local;
        // The trap port comes from this case's TempSettings and is put into the file text, so the
        // listener binds a port the test controls.
        const QByteArray trapPort = QByteArray::number(local.trapPort());
        const QByteArray original = QByteArray(c.text).replace("%TRAP%", trapPort);
        const QByteArray written = c.written.isEmpty() ? original : QByteArray(c.written).replace("%TRAP%", trapPort);
        // Each case runs twice, from the same original bytes: once leaving everything alone and
        // once toggling the schedule.
        for (const bool switchSchedule : {false, true}) {
            SCOPED_TRACE(switchSchedule ? "schedule switched" : "nothing changed");
            writeFileBytes(local.filePath(), original);
            ScriptedPrompter boxes;
            {
                TMainForm form;
                // The expected lines, if any, form the text of one box.
                EXPECT_EQ(boxes.texts(), c.box.isEmpty() ? QStringList() : QStringList{c.box.join(u'\n')});
                EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.caption));
                EXPECT_EQ(form.FromName, QString::fromUtf8(c.fromName));
                EXPECT_EQ(form.MainSnmp->agentPort(), c.agentPort);
                EXPECT_EQ(form.TrapsSnmp->localPort(), local.trapPort());
                EXPECT_TRUE(form.TrapsSnmp->isActive());
                EXPECT_EQ(form.mmSchEnabled->isChecked(), c.checked);
                EXPECT_EQ(form.ScheduleFileName, QString::fromUtf8(c.fileName));
                if (switchSchedule)
                    form.mmSchEnabled->setChecked(!form.mmSchEnabled->isChecked());
            }
            EXPECT_EQ(boxes.shown().size(), c.box.isEmpty() ? 0 : 1);
            EXPECT_EQ(readFileBytes(local.filePath()),
                      switchSchedule ? QByteArray(written).replace(c.was, c.switched) : written);
            ScriptedPrompter nextBoxes;
            TMainForm next;
            // The next start reads what was written: the check mark is flipped only in the toggled
            // run.
            EXPECT_EQ(next.mmSchEnabled->isChecked(), c.checked != switchSchedule);
            EXPECT_EQ(next.ScheduleFileName, QString::fromUtf8(c.fileName));
        }
    }
}

// A settings path that is a folder is named at start; at the end a changed
// schedule that cannot be saved names the settings file and why.
TEST_F(MainFormTest, ASettingsFolderIsNamedAtStartAndTheFailedSaveAtTheEnd)
{
    // A folder sits where the settings file would be, and the environment variable points the
    // console at it. The previous value is kept to put back afterwards.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Vantrel.ini"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray previous = qgetenv("VANTREL_SETTINGS");
    qputenv("VANTREL_SETTINGS", folder.toLocal8Bit());
    // The trap port is then the default, which only a privileged process binds.
    const LowPortsRefused lowPorts;
    // The folder leaves the trap port at its default of 162, so the test depends on that port
    // being refused to this process.
    if (!lowPorts.refuses(162))
        GTEST_SKIP() << "every user may bind port 162 here: the console would take it";
    const QString native = QDir::toNativeSeparators(folder);
    ScriptedPrompter boxes;
    {
        TMainForm form;
        // Two boxes at start: the folder warning, then the trap listener error ending with its
        // port.
        ASSERT_EQ(boxes.shown().size(), 2) << qPrintable(boxes.texts().join(QLatin1Char('|')));
        EXPECT_EQ(boxes.shown()[0].kind, Prompter::Kind::Warning);
        EXPECT_EQ(
            boxes.shown()[0].text,
            QStringLiteral("The settings file \"%1\" is a folder. The defaults are used, and no setting can be saved.")
                .arg(native));
        EXPECT_TRUE(boxes.shown()[1].text.endsWith(QStringLiteral("UDP port 162."))) << qPrintable(boxes.texts()[1]);
        // Toggling the schedule gives the form something to save when it is destroyed.
        form.mmSchEnabled->setChecked(!form.mmSchEnabled->isChecked());
    }
    // The save attempt at destruction adds a third box, an Error. Its text goes beyond the fixed
    // start, so it also carries a reason, and the folder is left untouched.
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[2].kind, Prompter::Kind::Error);
    const QString start = QStringLiteral("Cannot save the settings file \"%1\". ").arg(native);
    EXPECT_TRUE(boxes.shown()[2].text.startsWith(start)) << qPrintable(boxes.shown()[2].text);
    EXPECT_GT(boxes.shown()[2].text.size(), start.size());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    qputenv("VANTREL_SETTINGS", previous);
}

TEST_F(MainFormTest, BusyTrapPortShowsTheListenersErrorAndTheWindowComesUpAnyway)
{
    // DontShareAddress holds an ephemeral port exclusively, so the console's bind on the same
    // port, set as its TrapPort, fails.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress));
    settings.setValue(QStringLiteral("Network"), QStringLiteral("TrapPort"), holder.localPort());
    settings.setValue(QStringLiteral("Main"), QStringLiteral("AppCaption"), QStringLiteral("Fleet"));
    settings.setValue(QStringLiteral("Schedule"), QStringLiteral("Enabled"), 1);

    TMainForm form;
    // Only the listener error is shown, beginning with the bracketed code the test expects, and
    // the listener is left inactive.
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].kind, Prompter::Kind::Error);
    EXPECT_TRUE(prompter.shown()[0].text.startsWith(QStringLiteral("[10048]"))) << qPrintable(prompter.shown()[0].text);
    EXPECT_FALSE(form.TrapsSnmp->isActive());
    // The rest of the creation still happened.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Fleet"));
    EXPECT_TRUE(form.mmSchEnabled->isChecked());
    showAndWait(form);
    EXPECT_TRUE(form.isVisible());
}

// One value that cannot be read costs no other: at the end only the values
// the console read or changed go back, each on its own line; comments, lines
// it does not understand and other groups stay as they were.
TEST_F(MainFormTest, AnUnreadableValueLeavesTheRestOfTheFileAsItWas)
{
    // Built with the fixture's trap port only so that each case can swap in the line with its own
    // TempSettings' port, both in the input and in the expected file.
    const QByteArray network = "[Network]\nTrapPort=" + QByteArray::number(settings.trapPort()) + "\n";
    // The caption is stored as a byte array, which is unreadable as text, while comments, an
    // unparsed line and another group surround the values the console owns.
    const QByteArray original = "; site settings, kept by hand\n"
                                "[Main]\n"
                                "AppCaption=@ByteArray(Fleet)\n"
                                "FromPrinter=Watch\n"
                                "a line the console does not understand\n"
                                "[Schedule]\n"
                                "; armed by Ann\n"
                                "Enabled=0\n"
                                "Date=@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0?)\n"
                                "; the March build\n"
                                "FileName=/srv/fw/tx2.bin\n"
                                "[Custom]\n"
                                "Key=kept, as it is\n"
                                + network;
    const struct {
        const char *name;
        std::function<void(TMainForm &)> change;
        QByteArray expected;
    } cases[] = {
        {"nothing changed", [](TMainForm &) {}, original},
        {"armed during the run", [](TMainForm &form) { form.mmSchEnabled->setChecked(true); },
         QByteArray(original).replace("Enabled=0", "Enabled=1")},
        {"a new schedule during the run",
         [](TMainForm &form) {
             form.ScheduleDate = 46000.125;
             form.ScheduleFileName = QStringLiteral("/tmp/next.bin");
         },
         QByteArray(original)
             .replace("\\0\\0\\0\\0\\0\\0\\xf0?", "\\0\\0\\0\\0\\x4v\\xe6@")
             .replace("/srv/fw/tx2.bin", "/tmp/next.bin")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempSettings local;
        const QByteArray text = QByteArray(original).replace(
            network, "[Network]\nTrapPort=" + QByteArray::number(local.trapPort()) + "\n");
        local.writeRaw(text);
        ScriptedPrompter boxes;
        {
            TMainForm form;
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Invalid data type for 'AppCaption' in [Main]: "
                                                            "\"@ByteArray(Fleet)\". Using an empty caption instead."));
            c.change(form);
        }
        // Writing back at destruction raises no further box.
        EXPECT_EQ(boxes.shown().size(), 1) << qPrintable(boxes.texts().join(QLatin1Char('|')));
        QFile file(local.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(),
                  QByteArray(c.expected)
                      .replace(network, "[Network]\nTrapPort=" + QByteArray::number(local.trapPort()) + "\n"));
    }
}

// A port setting that is not a number from 1 to 65535 is named at start with
// the port used instead; a trap port that cannot be bound is named with its
// address.
TEST_F(MainFormTest, BadPortsAreNamedAtStartAndTheDefaultsUsed)
{
    // The shared middle of every range warning, between the naming of the value and the port used
    // instead.
    const QString range = QStringLiteral("; a port is a number from 1 to 65535. ");
    // The console's fallback, port 162, is refused to it as to an ordinary user.
    const LowPortsRefused lowPorts;
    // An exclusively bound ephemeral port serves as the busy trap port case.
    QUdpSocket busy;
    ASSERT_TRUE(busy.bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress));
    const QByteArray busyPort = QByteArray::number(busy.localPort());

    // agentPort is the SNMP port expected. A trapPort of 0 means the file's own free port, bound
    // with success, while any other value is the port expected to fail.
    const struct {
        const char *name;
        QByteArray network;
        quint16 agentPort;
        quint16 trapPort;
        QStringList boxes;
    } cases[] = {
        {"SNMP port not a number",
         "SnmpPort=abc\n",
         161,
         0,
         {QStringLiteral("Invalid port \"abc\" for 'SnmpPort' in [Network]") + range
          + QStringLiteral("Using port 161 instead.")}},
        {"trap port too large",
         "TrapPort=70000\n",
         161,
         162,
         {QStringLiteral("Invalid port \"70000\" for 'TrapPort' in [Network]") + range
              + QStringLiteral("Using port 162 instead."),
          QStringLiteral("Traps cannot be received on 0.0.0.0, UDP port 162.")}},
        {"trap port 0",
         "TrapPort=0\n",
         161,
         162,
         {QStringLiteral("Invalid port \"0\" for 'TrapPort' in [Network]") + range
              + QStringLiteral("Using port 162 instead."),
          QStringLiteral("Traps cannot be received on 0.0.0.0, UDP port 162.")}},
        {"two bad ports, in one box",
         "SnmpPort=-1\nSmtpPort=25x\n",
         161,
         0,
         {QStringLiteral("Invalid port \"-1\" for 'SnmpPort' in [Network]") + range
          + QStringLiteral("Using port 161 instead.\n")
          + QStringLiteral("Invalid port \"25x\" for 'SmtpPort' in [Network]") + range
          + QStringLiteral("Using port 25 instead.")}},
        {"a port with an open quote",
         "SnmpPort=\"16161\n",
         161,
         0,
         {QStringLiteral("Unclosed quote in 'SnmpPort' in [Network]: \"\"16161\". Using port 161 instead.")}},
        {"trap port busy",
         "TrapPort=" + busyPort + "\n",
         161,
         busy.localPort(),
         {QStringLiteral("Traps cannot be received on 0.0.0.0, UDP port %1.").arg(busy.localPort())}},
        {"good ports", "SnmpPort=16161\n", 16161, 0, {}},
    };
    // Cases that fall back to 162 run only where that port is refused; the others still run and
    // the skip is reported at the end.
    bool skipped = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.trapPort == 162 && !lowPorts.refuses(162)) {
            skipped = true; // the console would take the port
            continue;
        }
        TempSettings local;
        QByteArray text = "[Network]\n" + c.network;
        // When the case gives no TrapPort, a free one from TempSettings is added, so the listener
        // binds and only the named faults raise boxes.
        if (!text.contains("TrapPort"))
            text += "TrapPort=" + QByteArray::number(local.trapPort()) + "\n";
        local.writeRaw(text);
        ScriptedPrompter boxes;
        TMainForm form;
        ASSERT_EQ(boxes.texts().size(), c.boxes.size()) << qPrintable(boxes.texts().join(QLatin1Char('|')));
        for (qsizetype i = 0; i < c.boxes.size(); ++i) {
            const QString expected = c.boxes.at(i);
            // Trap failures are Error boxes. Their text starts with the listener's bracketed code
            // and ends with a line naming the address and port, while range warnings match in
            // full.
            if (expected.startsWith(QStringLiteral("Traps"))) {
                // The listener's own error first, then where it failed.
                EXPECT_EQ(boxes.shown()[i].kind, Prompter::Kind::Error);
                EXPECT_TRUE(boxes.shown()[i].text.startsWith(QStringLiteral("[100")));
                EXPECT_TRUE(boxes.shown()[i].text.endsWith(QStringLiteral("\n") + expected))
                    << qPrintable(boxes.shown()[i].text);
            } else {
                EXPECT_EQ(boxes.shown()[i].kind, Prompter::Kind::Warning);
                EXPECT_EQ(boxes.shown()[i].text, expected);
            }
        }
        EXPECT_EQ(form.MainSnmp->agentPort(), c.agentPort);
        const quint16 trapPort = c.trapPort ? c.trapPort : local.trapPort();
        EXPECT_EQ(form.TrapsSnmp->localPort(), trapPort);
        // The listener is active only in cases without an expected trap failure.
        EXPECT_EQ(form.TrapsSnmp->isActive(), c.trapPort == 0);
    }
    if (skipped)
        GTEST_SKIP() << "every user may bind port 162 here: its cases were left out";
}

// Before show the caption is the stored one. Show replaces it and raises a single Warning with
// only an Ok button.
TEST_F(MainFormTest, PreReleaseShowsTheBetaCaptionAndWarningOnce)
{
    settings.setValue(QStringLiteral("Main"), QStringLiteral("AppCaption"), QStringLiteral("Label Fleet"));
    VersionInfo::overridePreRelease(1);
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Label Fleet"));
    showAndWait(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("vantrel Beta Version - See Help|About for details"));
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].kind, Prompter::Kind::Warning);
    EXPECT_EQ(prompter.shown()[0].text, QStringLiteral("This is a Beta version of vantrel."));
    EXPECT_EQ(prompter.shown()[0].buttons, int(Prompter::Ok));

    // Minimising and restoring do not show it anew.
    form.hide();
    form.show();
    // The hide and show that follow must not emit formShown again or raise a second box.
    QSignalSpy again(&form, &TMainForm::formShown);
    EXPECT_FALSE(again.wait(100));
    EXPECT_EQ(prompter.shown().size(), 1);
}

// With pre-release off, show neither changes the caption nor raises a box.
TEST_F(MainFormTest, ReleaseBuildKeepsTheCaptionAndWarnsNothing)
{
    settings.setValue(QStringLiteral("Main"), QStringLiteral("AppCaption"), QStringLiteral("Label Fleet"));
    VersionInfo::overridePreRelease(0);
    TMainForm form;
    showAndWait(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Label Fleet"));
    EXPECT_TRUE(prompter.shown().isEmpty());
}

TEST_F(MainFormTest, MinimiseHidesTheWindowAndTheTrayBringsItBack)
{
    TMainForm form;
    // With hiding on minimise, the window becomes invisible, and QTRY_VERIFY polls because that
    // happens through events.
    form.setHideOnMinimize(true);
    showAndWait(form);
    form.setWindowState(form.windowState() | Qt::WindowMinimized);
    QTRY_VERIFY(!form.isVisible());

    // A tray double-click shows the window again and clears the minimised state.
    form.TrayIconDblClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
}

TEST_F(MainFormTest, WithoutANotificationAreaMinimiseLeavesTheWindowAlone)
{
    TMainForm form;
    // Without hiding, a minimised window stays visible, and restoreAndRaise() clears the minimised
    // state.
    form.setHideOnMinimize(false);
    showAndWait(form);
    form.setWindowState(form.windowState() | Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    form.restoreAndRaise();
    EXPECT_FALSE(form.isMinimized());
}

TEST_F(MainFormTest, ViewErrorLogShowsTheLogModallyAndClearsErrorsLogged)
{
    TMainForm form;
    // A log window parented to the form, for the view command to open.
    TLogForm log(form, prompter, &form);
    for (bool logged : {true, false}) {
        form.ErrorsLogged = logged;
        bool wasModal = false;
        // The zero-delay timer runs inside the modal loop that the trigger starts. It records
        // whether the log is visible and modal, then rejects it so trigger() returns.
        QTimer::singleShot(0, &log, [&]() {
            wasModal = log.isVisible() && log.isModal();
            log.reject();
        });
        form.mmViewLog->trigger();
        EXPECT_TRUE(wasModal);
        // Opening the log clears the errors flag whether or not it was set, for both the field and
        // its accessor.
        EXPECT_FALSE(form.ErrorsLogged);
        EXPECT_FALSE(form.errorsLogged());
    }
}

TEST_F(MainFormTest, ClosingTheWindowEndsTheRun)
{
    TMainForm form;
    showAndWait(form);
    QSignalSpy closed(&form, &TMainForm::closed);
    // close() emits closed exactly once, synchronously, before the count is read.
    form.close();
    EXPECT_EQ(closed.count(), 1);
}
