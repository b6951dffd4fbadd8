/*
 * Exercises SelectionPanel on its own inside a host widget. Set-up stores four printers and two
 * profiles, one literally named (none), opens the data module, and hands the panel its PrinterInfo
 * and Profiles datasets, eight commands whose last is switched off beforehand, and a temporary
 * program folder. Tests open the panel in Profile or Upload mode through its click handlers and
 * move addresses between AvailableList and SelectedList by buttons and drops. They check when OK
 * and Schedule are enabled, what OK emits or prompts, where the browse dialog leaves the working
 * directory, and how the lists and the combo follow their datasets.
 */
#include "FileNameEdit.h"
#include "PrinterListBox.h"
#include "ProfileLookupCombo.h"
#include "SelectionPanel.h"
#include "StackFixture.h"

#include "Dataset.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Addresses in insertion order; an unfiltered AvailableList lists them exactly like this, and the
// move cases name entries by their index here.
const QStringList Addresses = {
    QStringLiteral("127.0.1.1"),
    QStringLiteral("127.0.1.2"),
    QStringLiteral("127.0.1.3"),
    QStringLiteral("127.0.1.4"),
};

} // namespace

class SelectionPanelTest : public StackFixture
{
protected:
    void SetUp() override
    {
        // Both Lab 1 and Laboratory begin with Lab, so the filter test keeps SN1 and SN3, and a
        // descending name sort puts Laboratory first.
        const QStringList names = {QStringLiteral("Lab 1"), QStringLiteral("Dock"), QStringLiteral("Laboratory"),
                                   QStringLiteral("Office")};
        for (int i = 0; i < Addresses.size(); ++i)
            m_db.addPrinter(QStringLiteral("SN%1").arg(i + 1), Addresses[i], names[i]);
        m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('Warehouse', '')"));
        // A profile literally named (none), which OK must refuse just as it refuses having no
        // profile chosen.
        m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('(none)', '')"));
        m_dmod = &m_stack.openDataModule();
        ASSERT_TRUE(m_dmod->PrinterInfo->isOpen());
        // The printer list must be fully loaded before the panel is built over it.
        ASSERT_EQ(m_dmod->PrinterInfo->recordCount(), Addresses.size());

        m_host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_host.get());
        m_panel = new SelectionPanel(m_host.get());
        m_panel->setPrinterInfo(m_dmod->PrinterInfo);
        m_panel->setProfiles(m_dmod->Profiles);
        layout->addWidget(m_panel);
        // Eight plain actions owned by the host, which the panel switches off while it is open.
        for (int i = 0; i < 8; ++i) {
            auto *command = new QAction(QStringLiteral("command %1").arg(i), m_host.get());
            m_commands.append(command);
        }
        // A command that is off before the panel opens stays off after it.
        m_commands.last()->setEnabled(false);
        m_panel->setCommands(m_commands);
        // The browse test expects the working directory to end up at this folder.
        m_panel->setAppDir(m_appDir.path());
        m_host->show();
        // Saved so TearDown can undo the directory change the browse dialog makes.
        m_originalDir = QDir::currentPath();
    }

    void TearDown() override
    {
        QDir::setCurrent(m_originalDir);
        // The host, and with it the panel holding the data module's datasets, is destroyed before
        // the fixture's own teardown runs.
        m_host.reset();
        StackFixture::TearDown();
    }

    // Reads the first row of the result, so the name must exist in tblProfiles.
    int profileId(const QString &name) const
    {
        return m_db.select(QStringLiteral("SELECT ProfileID FROM tblProfiles WHERE ProfileName = ?"), {name})
            .first()
            .value(0)
            .toInt();
    }

    // QComboBox emits activated only for a user's choice and not for setCurrentIndex, so the
    // helper emits it itself to make the panel react as to a real pick.
    void choose(const QString &profileName)
    {
        const int index = m_panel->ProfileCombo->findText(profileName);
        ASSERT_GE(index, 0) << profileName.toStdString();
        m_panel->ProfileCombo->setCurrentIndex(index);
        emit m_panel->ProfileCombo->activated(index);
    }

    // Both return the addresses in displayed row order, which the tests compare exactly.
    QStringList available() const { return m_panel->AvailableList->entries(); }
    QStringList selected() const { return m_panel->SelectedList->entries(); }

    QTemporaryDir m_appDir;
    QString m_originalDir;
    std::unique_ptr<QWidget> m_host;
    SelectionPanel *m_panel = nullptr;
    QList<QAction *> m_commands;
};

TEST_F(SelectionPanelTest, OpeningInProfileModeListsThePrintersAndDisablesTheCommands)
{
    QSignalSpy help(m_panel, &SelectionPanel::helpContextChanged);
    // Opening in Profile mode fills AvailableList from the printer dataset, empties SelectedList,
    // shows the combo, hides the file name and Schedule, and emits one help context change.
    m_panel->btnProfileClick();

    EXPECT_FALSE(m_panel->isHidden());
    EXPECT_EQ(m_panel->mode(), SelectionPanelMode::Profile);
    EXPECT_EQ(available(), Addresses);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(m_panel->EditLabel->text(), QStringLiteral("Profile"));
    EXPECT_FALSE(m_panel->ProfileCombo->isHidden());
    EXPECT_TRUE(m_panel->FilenameEdit->isHidden());
    EXPECT_TRUE(m_panel->btnSchedule->isHidden());
    EXPECT_EQ(m_panel->ProfileCombo->displayText(), QStringLiteral("(none)"));
    EXPECT_FALSE(m_panel->btnOK->isEnabled());
    for (QAction *command : std::as_const(m_commands))
        EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();
    ASSERT_EQ(help.count(), 1);
    EXPECT_EQ(help.first().first().toInt(), SelectionPanel::HelpProfile);
    // The combo lists every profile.
    EXPECT_EQ(m_panel->ProfileCombo->count(), 2);

    m_panel->btnCloseClick();
    EXPECT_TRUE(m_panel->isHidden());
    EXPECT_EQ(m_panel->mode(), SelectionPanelMode::None);
    EXPECT_EQ(help.last().first().toInt(), SelectionPanel::HelpClosed);
    // Every command but the last comes back on; the last was off before opening and stays off.
    for (int i = 0; i < m_commands.size() - 1; ++i)
        EXPECT_TRUE(m_commands[i]->isEnabled()) << i;
    EXPECT_FALSE(m_commands.last()->isEnabled());
}

TEST_F(SelectionPanelTest, OpeningInUploadModeShowsTheFileNameAndSchedule)
{
    QSignalSpy help(m_panel, &SelectionPanel::helpContextChanged);
    // Text left in the file name is cleared when Upload mode opens.
    m_panel->FilenameEdit->setText(QStringLiteral("left over"));
    m_panel->MainMenuUploadClick();

    EXPECT_EQ(m_panel->mode(), SelectionPanelMode::Upload);
    EXPECT_EQ(m_panel->EditLabel->text(), QStringLiteral("Filename"));
    EXPECT_TRUE(m_panel->FilenameEdit->text().isEmpty());
    EXPECT_FALSE(m_panel->FilenameEdit->isHidden());
    EXPECT_FALSE(m_panel->btnSchedule->isHidden());
    EXPECT_TRUE(m_panel->ProfileCombo->isHidden());
    EXPECT_FALSE(m_panel->btnOK->isEnabled());
    EXPECT_FALSE(m_panel->btnSchedule->isEnabled());
    EXPECT_EQ(help.last().first().toInt(), SelectionPanel::HelpUpload);

    m_panel->btnCloseClick();
    // Closing hides the upload widgets again.
    EXPECT_TRUE(m_panel->FilenameEdit->isHidden());
    EXPECT_TRUE(m_panel->btnSchedule->isHidden());
}

// The four moves, from a panel holding [a, b, c, d] on one side.
struct MoveCase {
    // Also used as the generated test's name.
    const char *name;
    bool fromSelected; // the entries start in the selected list
    QList<int> selectedRows; // rows selected before the move
    void (SelectionPanel::*move)(); // null: a drop onto the other list
    QList<int> remaining; // entries left in the source, by original row
    QList<int> moved; // entries appended to the target, in order
};

class SelectionPanelMoveTest : public SelectionPanelTest, public ::testing::WithParamInterface<MoveCase>
{ };

TEST_P(SelectionPanelMoveTest, MovesKeepListOrderAndAppendToTheOtherList)
{
    const MoveCase c = GetParam();
    m_panel->btnProfileClick();
    PrinterListBox *source = m_panel->AvailableList;
    PrinterListBox *target = m_panel->SelectedList;
    // Cases that start in the selected list first move every entry over and swap the two lists'
    // roles, so source always starts with the four addresses in order.
    if (c.fromSelected) {
        m_panel->btnMoveAllToSelectedClick();
        std::swap(source, target);
    }
    // The target already holds an entry of its own, so appending shows.
    const QString resident = QStringLiteral("127.0.0.9");
    // The resident is already in the target, so the expected target is the resident followed by
    // the moved entries.
    target->appendEntries({resident});
    source->selectRows(c.selectedRows);

    // With no move handler the case drops onto the target list, passing the source list as where
    // the drag came from.
    if (c.move)
        (m_panel->*c.move)();
    else if (c.fromSelected)
        m_panel->AvailableListDragDrop(m_panel->SelectedList);
    else
        m_panel->SelectedListDragDrop(m_panel->AvailableList);

    QStringList remaining;
    for (int row : c.remaining)
        remaining << Addresses[row];
    QStringList moved = {resident};
    for (int row : c.moved)
        moved << Addresses[row];
    EXPECT_EQ(source->entries(), remaining);
    EXPECT_EQ(target->entries(), moved);
}

// Worked example, DropOnSelected: rows 3 and 0 are selected in that order, yet the target receives
// Addresses[0] then Addresses[3] after the resident, because moves follow list order rather than
// selection order. AllToSelected moves all four although only row 2 is selected.
INSTANTIATE_TEST_SUITE_P(
    SelectionPanel, SelectionPanelMoveTest,
    ::testing::Values(
        MoveCase{"SelectedToSelected", false, {1, 3}, &SelectionPanel::btnMoveSelectedToSelectedClick, {0, 2}, {1, 3}},
        MoveCase{"NothingSelected", false, {}, &SelectionPanel::btnMoveSelectedToSelectedClick, {0, 1, 2, 3}, {}},
        MoveCase{"AllToSelected", false, {2}, &SelectionPanel::btnMoveAllToSelectedClick, {}, {0, 1, 2, 3}},
        MoveCase{"SelectedToAvailable", true, {0, 2}, &SelectionPanel::btnMoveSelectedToAvailableClick, {1, 3}, {0, 2}},
        MoveCase{"AllToAvailable", true, {}, &SelectionPanel::btnMoveAllToAvailableClick, {}, {0, 1, 2, 3}},
        MoveCase{"DropOnSelected", false, {3, 0}, nullptr, {1, 2}, {0, 3}},
        MoveCase{"DropOnAvailable", true, {1}, nullptr, {0, 2, 3}, {1}}),
    [](const ::testing::TestParamInfo<MoveCase> &caseInfo) { return std::string(caseInfo.param.name); });

// After moving all over, SelectedList holds addresses 1, 3, 0, 2 by index; its row 0 is
// Addresses[1], which goes back alone, and moving all back then appends 3, 0, 2 behind it.
TEST_F(SelectionPanelTest, ArrowButtonsAreWiredToTheirMoves)
{
    m_panel->btnProfileClick();
    m_panel->AvailableList->selectRows({1, 3});
    m_panel->btnMoveSelectedToSelected->click();
    EXPECT_EQ(available(), (QStringList{Addresses[0], Addresses[2]}));
    EXPECT_EQ(selected(), (QStringList{Addresses[1], Addresses[3]}));
    m_panel->btnMoveAllToSelected->click();
    EXPECT_TRUE(available().isEmpty());
    m_panel->SelectedList->selectRows({0});
    m_panel->btnMoveSelectedToAvailable->click();
    EXPECT_EQ(available(), (QStringList{Addresses[1]}));
    m_panel->btnMoveAllToAvailable->click();
    EXPECT_EQ(available(), (QStringList{Addresses[1], Addresses[3], Addresses[0], Addresses[2]}));
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(SelectionPanelTest, ListsTakeDropsOnlyFromTheOtherList)
{
    m_panel->btnProfileClick();
    // A drag is accepted only when it comes from the other list; the same list, another widget
    // such as btnOK, or no source at all is refused.
    EXPECT_TRUE(m_panel->SelectedListDragOver(m_panel->AvailableList));
    EXPECT_FALSE(m_panel->SelectedListDragOver(m_panel->SelectedList));
    EXPECT_TRUE(m_panel->AvailableListDragOver(m_panel->SelectedList));
    EXPECT_FALSE(m_panel->AvailableListDragOver(m_panel->AvailableList));
    EXPECT_FALSE(m_panel->SelectedListDragOver(m_panel->btnOK));
    EXPECT_FALSE(m_panel->SelectedListDragOver(nullptr));

    // Dropping a list's entries onto the same list does nothing.
    m_panel->AvailableList->selectRows({0, 1});
    m_panel->AvailableListDragDrop(m_panel->AvailableList);
    m_panel->SelectedListDragDrop(m_panel->SelectedList);
    EXPECT_EQ(available(), Addresses);
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(SelectionPanelTest, ProfileOkNeedsAProfileOtherThanNoneAndOnePrinter)
{
    struct Step {
        const char *what;
        std::function<void()> act;
        bool ok;
    };
    const QList<Step> steps = {
        {"a profile, nobody selected", [this] { choose(QStringLiteral("Warehouse")); }, false},
        {"a printer moved over",
         [this] {
             m_panel->AvailableList->selectRows({2});
             m_panel->btnMoveSelectedToSelectedClick();
         },
         true},
        {"the profile named (none)", [this] { choose(QStringLiteral("(none)")); }, false},
        {"back to a real profile", [this] { choose(QStringLiteral("Warehouse")); }, true},
        {"everyone moved back", [this] { m_panel->btnMoveAllToAvailableClick(); }, false},
        {"everyone moved over", [this] { m_panel->btnMoveAllToSelectedClick(); }, true},
        {"the combo reset", [this] { m_panel->ProfileCombo->resetValue(); }, false},
    };
    m_panel->btnProfileClick();
    // Steps run in order on one panel, so each expectation depends on what the earlier steps left:
    // OK needs a chosen profile other than (none) and at least one selected printer.
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(m_panel->btnOK->isEnabled(), step.ok) << step.what;
    }
}

TEST_F(SelectionPanelTest, UploadOkAndScheduleNeedAFileNameAndOnePrinter)
{
    struct Step {
        const char *what;
        std::function<void()> act;
        bool ok;
    };
    const QList<Step> steps = {
        {"a file name, nobody selected", [this] { m_panel->FilenameEdit->setText(QStringLiteral("fw.bin")); }, false},
        {"one printer dropped over",
         [this] {
             // A drop onto SelectedList moves the selected row just as the arrow button does.
             m_panel->AvailableList->selectRows({0});
             m_panel->SelectedListDragDrop(m_panel->AvailableList);
         },
         true},
        {"the name emptied", [this] { m_panel->FilenameEdit->setText(QString()); }, false},
        {"a name typed", [this] { QTest::keyClicks(m_panel->FilenameEdit->lineEdit(), QStringLiteral("x")); }, true},
        {"everyone moved back", [this] { m_panel->btnMoveAllToAvailableClick(); }, false},
    };
    m_panel->MainMenuUploadClick();
    // Typing into the line edit must re-evaluate the buttons just as setText does; in every step
    // here OK and Schedule share the same state.
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(m_panel->btnOK->isEnabled(), step.ok) << step.what;
        EXPECT_EQ(m_panel->btnSchedule->isEnabled(), step.ok) << step.what;
    }
}

TEST_F(SelectionPanelTest, OkInProfileModeAsksForTheApplyInListOrder)
{
    QSignalSpy apply(m_panel, &SelectionPanel::applyRequested);
    // OK emits applyRequested with the profile's ID and the selected addresses in list order: row
    // 3 then row 0 were moved, giving Addresses[3], Addresses[0].
    m_panel->btnProfileClick();
    choose(QStringLiteral("Warehouse"));
    m_panel->AvailableList->selectRows({3});
    m_panel->btnMoveSelectedToSelectedClick();
    m_panel->AvailableList->selectRows({0});
    m_panel->btnMoveSelectedToSelectedClick();
    ASSERT_TRUE(m_panel->btnOK->isEnabled());

    m_panel->btnOK->click();
    ASSERT_EQ(apply.count(), 1);
    EXPECT_EQ(apply.first().at(0).toInt(), profileId(QStringLiteral("Warehouse")));
    EXPECT_EQ(apply.first().at(1).toStringList(), (QStringList{Addresses[3], Addresses[0]}));
    // The panel stays open for another run.
    EXPECT_FALSE(m_panel->isHidden());
    EXPECT_EQ(m_panel->mode(), SelectionPanelMode::Profile);

    // OK is the window's default button: Enter presses it.
    m_host->activateWindow();
    // The host must be the active window for focus checks and for Return to reach the default
    // button.
    QApplication::setActiveWindow(m_host.get());
    m_panel->SelectedList->setFocus();
    QTest::keyClick(m_panel->SelectedList, Qt::Key_Return);
    EXPECT_EQ(apply.count(), 2);
    // Resetting the combo disables OK, so a further Return emits nothing.
    m_panel->ProfileCombo->resetValue();
    QTest::keyClick(m_panel->SelectedList, Qt::Key_Return);
    EXPECT_EQ(apply.count(), 2);
}

TEST_F(SelectionPanelTest, OkInUploadModeChecksTheFileFirst)
{
    QSignalSpy found(m_panel, &SelectionPanel::uploadFileFound);
    QTemporaryDir files;
    // The firmware name contains a blank, so the test shows such a path is still found.
    const QString firmware = files.filePath(QStringLiteral("fw 1.bin"));
    {
        QFile file(firmware);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("firmware");
    }
    m_host->activateWindow();
    QApplication::setActiveWindow(m_host.get());
    m_panel->MainMenuUploadClick();
    m_panel->btnMoveAllToSelectedClick();

    struct Case {
        QString text;
        QString reported; // the name in "File Not Found", empty when found
        QString foundPath;
    };
    const QString missing = files.filePath(QStringLiteral("missing.bin"));
    // Looked up by its first blank-separated item, but named whole in the box.
    const QString missingWithBlanks = files.filePath(QStringLiteral("new fw 2.bin"));
    // A quoted name followed by an option; when it is missing, the whole text, quotes and option
    // included, appears in the message.
    const QString quotedMissing = QStringLiteral("\"") + missing + QStringLiteral("\" -x");
    const QList<Case> cases = {
        {missing, missing, QString()},
        {missingWithBlanks, missingWithBlanks, QString()},
        {quotedMissing, quotedMissing, QString()},
        {firmware, QString(), firmware},
        {QStringLiteral("\"") + firmware + QStringLiteral("\" later"), QString(), firmware},
        {files.path(), QString(), files.path()}, // a directory passes the check
    };
    // For each text OK is clicked. A missing file shows one error prompt reading File Not Found
    // followed by the text, returns focus to the name edit and emits nothing. An existing file or
    // a directory emits uploadFileFound with its QFileInfo, which uploadFileInfo then returns.
    for (const Case &c : cases) {
        m_prompter.clear();
        found.clear();
        // Focus starts on OK so that focus moving back to the name edit after an error can be
        // seen.
        m_panel->btnOK->setFocus();
        m_panel->FilenameEdit->setText(c.text);
        m_panel->btnOK->click();
        if (!c.reported.isEmpty()) {
            ASSERT_EQ(m_prompter.shown().size(), 1) << c.text.toStdString();
            EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
            EXPECT_EQ(m_prompter.lastText(), QStringLiteral("File Not Found\n\n\r") + c.reported);
            EXPECT_EQ(found.count(), 0);
            EXPECT_TRUE(m_panel->FilenameEdit->lineEdit()->hasFocus()) << c.text.toStdString();
        } else {
            EXPECT_TRUE(m_prompter.shown().isEmpty()) << c.text.toStdString();
            ASSERT_EQ(found.count(), 1);
            const QFileInfo info = found.first().first().value<QFileInfo>();
            EXPECT_EQ(info.absoluteFilePath(), QFileInfo(c.foundPath).absoluteFilePath());
            EXPECT_EQ(m_panel->uploadFileInfo().absoluteFilePath(), info.absoluteFilePath());
        }
    }
}

TEST_F(SelectionPanelTest, TheBrowseDialogLeavesTheWorkingDirectoryAtTheProgramFolder)
{
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("fw.bin"));
    m_panel->MainMenuUploadClick();

    // The first pass answers the dialog with a file and the second gives no answer. In both, the
    // working directory ends at the program folder, and the name keeps the value the first pass
    // set.
    for (bool choose : {true, false}) {
        ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
        if (choose)
            m_prompter.answerFile(chosen);
        m_panel->FilenameEdit->browseButton()->click();
        EXPECT_EQ(QDir(QDir::currentPath()).canonicalPath(), QDir(m_appDir.path()).canonicalPath()) << choose;
        EXPECT_EQ(m_panel->FilenameEdit->text(), chosen) << choose;
    }
    // The dialog starts in the root folder.
    ASSERT_EQ(m_prompter.fileDialogs().size(), 2);
    EXPECT_EQ(m_prompter.fileDialogs().first().directory, QDir::rootPath());
}

TEST_F(SelectionPanelTest, OpeningEmptiesTheListsButClosingKeepsThem)
{
    m_panel->btnProfileClick();
    m_panel->AvailableList->selectRows({0});
    m_panel->btnMoveSelectedToSelectedClick();
    // Closing leaves both lists as they were; only the next opening refills AvailableList with
    // every printer and clears SelectedList.
    m_panel->btnCloseClick();
    EXPECT_EQ(selected(), (QStringList{Addresses[0]}));
    EXPECT_EQ(available().size(), 3);

    m_panel->MainMenuUploadClick();
    EXPECT_EQ(available(), Addresses);
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(SelectionPanelTest, FillAvailableListFollowsTheGridsFilterOrderAndRow)
{
    Dataset *printers = m_dmod->PrinterInfo;
    ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), QStringLiteral("SN3")));
    m_panel->btnProfileClick();
    choose(QStringLiteral("Warehouse"));
    m_panel->btnMoveAllToSelectedClick();
    ASSERT_TRUE(m_panel->btnOK->isEnabled());

    // The grid narrowed to names beginning with "Lab", sorted by name descending.
    printers->setFilter([](const Dataset::Record &row) {
        return row.value(QStringLiteral("PrinterName")).toString().startsWith(QStringLiteral("Lab"));
    });
    printers->setFiltered(true);
    printers->setSort([](const Dataset::Record &a, const Dataset::Record &b) {
        return a.value(QStringLiteral("PrinterName")).toString() > b.value(QStringLiteral("PrinterName")).toString();
    });
    // The current row is moved to SN1 before filling and must still be there afterwards, so
    // filling leaves the grid's cursor where it was.
    ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), QStringLiteral("SN1")));
    // Worked example: the filter keeps Lab 1 (SN1, Addresses[0]) and Laboratory (SN3,
    // Addresses[2]), and the descending name sort puts Laboratory first. The fill also empties
    // SelectedList, which turns OK off.
    m_panel->FillAvailableList();

    EXPECT_EQ(available(), (QStringList{Addresses[2], Addresses[0]}));
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_FALSE(m_panel->btnOK->isEnabled());
    EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), QStringLiteral("SN1"));
}

TEST_F(SelectionPanelTest, AnEmptyPrinterListOpensEmpty)
{
    m_db.execute(QStringLiteral("DELETE FROM tblPrinterInfo"));
    // Requery makes the dataset see the emptied table before the panel opens.
    m_dmod->PrinterInfo->requery();
    m_panel->btnProfileClick();
    choose(QStringLiteral("Warehouse"));
    EXPECT_TRUE(available().isEmpty());
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_FALSE(m_panel->btnOK->isEnabled());
}

// A scheduled run may take the panel over while it shows Profile mode: it
// sets the mode to Upload, puts its file in, runs OK and leaves the mode
// None. The operator's OK afterwards still acts as the panel shows.
TEST_F(SelectionPanelTest, OperatorOkActsInTheModeThePanelShows)
{
    QSignalSpy apply(m_panel, &SelectionPanel::applyRequested);
    QSignalSpy found(m_panel, &SelectionPanel::uploadFileFound);
    m_panel->btnProfileClick();
    choose(QStringLiteral("Warehouse"));
    m_panel->btnMoveAllToSelectedClick();

    // The scheduled run.
    m_panel->setMode(SelectionPanelMode::Upload);
    m_panel->FilenameEdit->setText(QStringLiteral("no-such-firmware.bin"));
    // The scheduled run calls btnOKClick directly in Upload mode; the file does not exist, so one
    // error prompt is shown and no apply is requested.
    m_panel->btnOKClick();
    m_panel->setMode(SelectionPanelMode::None);
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(apply.count(), 0);

    // With mode None the click still acts as Profile, because the combo is what the panel shows:
    // Warehouse is applied to all four printers and no further prompt appears.
    m_panel->btnOK->click();
    EXPECT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(found.count(), 0);
    ASSERT_EQ(apply.count(), 1);
    EXPECT_EQ(apply.first().at(1).toStringList(), Addresses);

    // Without a profile chosen the operator's OK does nothing at all.
    m_panel->setMode(SelectionPanelMode::Upload);
    // Resetting the combo while Upload is set leaves OK disabled once the mode returns to None, so
    // the click neither applies nor prompts.
    m_panel->ProfileCombo->resetValue();
    m_panel->FilenameEdit->setText(QStringLiteral("other.bin"));
    m_panel->setMode(SelectionPanelMode::None);
    m_panel->btnOK->click();
    EXPECT_EQ(apply.count(), 1);
    EXPECT_EQ(m_prompter.shown().size(), 1);
    EXPECT_FALSE(m_panel->btnOK->isEnabled());

    // Closing hides both targets, so the next opening shows only its own.
    m_panel->btnCloseClick();
    m_panel->MainMenuUploadClick();
    EXPECT_TRUE(m_panel->ProfileCombo->isHidden());
    EXPECT_FALSE(m_panel->FilenameEdit->isHidden());
}

TEST_F(SelectionPanelTest, TheComboFollowsTheProfiles)
{
    m_panel->btnProfileClick();
    choose(QStringLiteral("Warehouse"));
    EXPECT_EQ(m_panel->ProfileCombo->displayText(), QStringLiteral("Warehouse"));
    EXPECT_EQ(m_panel->ProfileCombo->keyValue().toInt(), profileId(QStringLiteral("Warehouse")));
    m_panel->btnMoveAllToSelectedClick();
    ASSERT_TRUE(m_panel->btnOK->isEnabled());

    // A profile added elsewhere shows up; the chosen one going away leaves nothing chosen.
    m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('Office', '')"));
    // After requery the new profile appears in the list while the chosen one stays shown.
    m_dmod->Profiles->requery();
    EXPECT_GE(m_panel->ProfileCombo->findText(QStringLiteral("Office")), 0);
    EXPECT_EQ(m_panel->ProfileCombo->displayText(), QStringLiteral("Warehouse"));

    ASSERT_TRUE(m_dmod->Profiles->locate(QStringLiteral("ProfileName"), QStringLiteral("Warehouse")));
    // Removing the chosen profile's row clears the combo's key, shows (none) and turns OK off.
    m_dmod->Profiles->remove();
    EXPECT_EQ(m_panel->ProfileCombo->findText(QStringLiteral("Warehouse")), -1);
    EXPECT_TRUE(m_panel->ProfileCombo->keyValue().isNull());
    EXPECT_EQ(m_panel->ProfileCombo->displayText(), QStringLiteral("(none)"));
    EXPECT_FALSE(m_panel->btnOK->isEnabled());
}
