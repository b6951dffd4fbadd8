/*
 * Drives the main window's printer filter through MainWindowRig. Pressing the filter toggle runs
 * TFilterForm; afterwards the tests check the grid's rows, the status bar's third panel and the
 * toggle's caption and checked state. pressFilter swaps the filter's runDialog hook for one that
 * shows the form and hands it to the test, so no modal loop is involved. addFleet builds seven
 * printers whose names, profiles and firmware cover prefix matches, a quote, and empty and NULL
 * values. Pressing the toggle again lifts the filter and restores all seven rows.
 */
#include "GridFixture.h"

#include "Dataset.h"
#include "PrinterFilter.h"
#include "SelectionPanel.h"
#include "PrinterListBox.h"
#include "StatusPanels.h"
#include "frmFilter.h"

#include <QAction>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using grid::MainWindowRig;

namespace {

// A main window with named printers: two with a profile, one with the empty
// name, one without a name and one without a firmware version.
void addFleet(MainWindowRig &rig)
{
    rig.db.addPrinter(QStringLiteral("P1"), QStringLiteral("127.0.1.1"), QStringLiteral("Lab 1"));
    rig.db.addPrinter(QStringLiteral("P2"), QStringLiteral("127.0.1.2"), QStringLiteral("Laboratory"));
    rig.db.addPrinter(QStringLiteral("P3"), QStringLiteral("127.0.1.3"), QStringLiteral("Main Lab"));
    // The apostrophe case below expects "O'Neil" to match P4 alone.
    rig.db.addPrinter(QStringLiteral("P4"), QStringLiteral("127.0.1.4"), QStringLiteral("O'Neil's desk"));
    // Stored with an empty name, so the empty-name filter below matches P5.
    rig.db.addPrinter(QStringLiteral("P5"), QStringLiteral("127.0.1.5"), QString());
    rig.db.addPrinter(QStringLiteral("P6"), QStringLiteral("127.0.1.6"), QStringLiteral("lab basement"));
    rig.db.addPrinter(QStringLiteral("P7"), QStringLiteral("127.0.1.7"), QStringLiteral("nameless"));
    // P6 gets NULL firmware and P7 a NULL name; P5's name is set to '' explicitly.
    rig.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET FirmwareVersion = NULL WHERE PrinterID = 'P6'"));
    rig.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterName = NULL WHERE PrinterID = 'P7'"));
    rig.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterName = '' WHERE PrinterID = 'P5'"));
    rig.db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('Office', '')"));
    // Gives the new profile to P1 and P3 through the largest ProfileID, so the link does not
    // depend on the id the insert gets.
    rig.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = (SELECT MAX(ProfileID) FROM tblProfiles) "
                                  "WHERE PrinterID IN ('P1', 'P3')"));
}

// Presses the filter toggle and lets `fill` work the dialog.
void pressFilter(MainWindowRig &rig, std::function<void(TFilterForm &)> fill)
{
    // Captures fill by value because the hook outlives this call.
    rig.form->printerFilter()->runDialog = [fill](TFilterForm &form) {
        form.show();
        fill(form);
    };
    rig.form->btnFilter->trigger();
}

} // namespace

TEST(PrinterFilter, DialogStartsEmptyOnNameWithItsChoices)
{
    MainWindowRig rig;
    rig.start(false);
    bool seen = false;
    pressFilter(rig, [&](TFilterForm &form) {
        seen = true;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Filter"));
        EXPECT_TRUE(form.FilterEdit->text().isEmpty());
        EXPECT_EQ(form.filterIndex(), int(TFilterForm::Name));
        QStringList captions;
        for (QAbstractButton *button : form.FilterChoice->buttons())
            captions << button->text();
        EXPECT_EQ(captions, (QStringList{"Name", "Type", "Location", "Profile", "Firmware"}));
        EXPECT_TRUE(form.btnOK->isDefault());
        // While the dialog is open, the toggle already reads Show All.
        EXPECT_EQ(rig.form->btnFilter->text(), QStringLiteral("Show All"));
        form.btnCancel->click();
    });
    EXPECT_TRUE(seen);
}

TEST(PrinterFilter, TextsFilterByPrefixAndEmptyTextsByEmptyOrMissingValues)
{
    struct Case {
        int choice;
        const char *text;
        QStringList keys;
        const char *panel;
    };
    // Each case gives the expected rows. "Lab" matches P1, P2 and P6 but not "Main Lab", so it is
    // a prefix match that ignores case. "" on Name matches P5, and "" on Profile matches the five
    // printers without one. "TH" on Type keeps all seven. "Lab%" matches nothing, so % is taken
    // literally.
    const Case cases[] = {
        {TFilterForm::Name, "Lab", {"P1", "P2", "P6"}, "Filtered: Printer Name - \"Lab\""},
        {TFilterForm::Name, "O'Neil", {"P4"}, "Filtered: Printer Name - \"O'Neil\""},
        {TFilterForm::Name, "", {"P5"}, "Filtered: Printer Name - \"\""},
        {TFilterForm::Profile, "", {"P2", "P4", "P5", "P6", "P7"}, "Filtered: Profile - \"\""},
        {TFilterForm::Profile, "off", {"P1", "P3"}, "Filtered: Profile - \"off\""},
        {TFilterForm::Firmware, "", {"P6"}, "Filtered: Firmware - \"\""},
        {TFilterForm::Type, "TH", {"P1", "P2", "P3", "P4", "P5", "P6", "P7"}, "Filtered: Printer Type - \"TH\""},
        {TFilterForm::Location, "", {}, "Filtered: Location - \"\""},
        {TFilterForm::Name, "Lab%", {}, "Filtered: Printer Name - \"Lab%\""},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(QStringLiteral("%1 '%2'").arg(test.choice).arg(QString::fromLatin1(test.text)).toStdString());
        MainWindowRig rig;
        addFleet(rig);
        // Every printer gets a location, so the empty Location filter finds none.
        rig.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterLocation = 'Hall'"));
        rig.start(false);
        pressFilter(rig, [&](TFilterForm &form) {
            QTest::keyClicks(form.FilterEdit, QString::fromLatin1(test.text));
            // The text is typed before the choice is clicked; the filter uses both as they stand
            // when OK is pressed.
            form.FilterChoice->button(test.choice)->click();
            form.btnOK->click();
        });
        QStringList keys = rig.shown(QStringLiteral("PrinterID"));
        keys.sort();
        EXPECT_EQ(keys, test.keys);
        // Panel 2 names the field and quotes the typed text.
        EXPECT_EQ(rig.form->MainStatusBar->panelText(2), QString::fromLatin1(test.panel));
        EXPECT_TRUE(rig.form->btnFilter->isChecked());
        EXPECT_EQ(rig.form->btnFilter->text(), QStringLiteral("Show All"));
        EXPECT_TRUE(rig.prompter.shown().isEmpty());
        // When any row is shown, the first one is current.
        if (!test.keys.isEmpty()) {
            EXPECT_EQ(rig.printers()->recNo(), 0);
        }

        // Up again: every printer, "No Filter".
        rig.form->btnFilter->trigger();
        EXPECT_EQ(rig.printers()->recordCount(), 7);
        EXPECT_EQ(rig.form->MainStatusBar->panelText(2), QStringLiteral("No Filter"));
        EXPECT_EQ(rig.form->btnFilter->text(), QStringLiteral("Filter"));
    }
}

TEST(PrinterFilter, CancelAndEscapeLeaveTheGridUnfilteredAndTheToggleUp)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        MainWindowRig rig;
        addFleet(rig);
        rig.start(false);
        pressFilter(rig, [&](TFilterForm &form) {
            QTest::keyClicks(form.FilterEdit, QStringLiteral("Lab"));
            if (escape)
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                form.btnCancel->click();
        });
        EXPECT_FALSE(rig.printers()->filtered());
        EXPECT_EQ(rig.printers()->recordCount(), 7);
        EXPECT_FALSE(rig.form->btnFilter->isChecked());
        EXPECT_EQ(rig.form->btnFilter->text(), QStringLiteral("Filter"));
        EXPECT_EQ(rig.form->MainStatusBar->panelText(2), QStringLiteral("No Filter"));
    }
}

TEST(PrinterFilter, OpenSelectionPanelIsRefilledFromTheFilteredGrid)
{
    MainWindowRig rig;
    addFleet(rig);
    rig.start(false);
    SelectionPanel panel;
    panel.setPrinterInfo(rig.printers());
    panel.setMode(SelectionPanelMode::Profile);
    // Refills the panel's available list on every refilter while a mode is set.
    QObject::connect(rig.form->printerFilter(), &PrinterFilter::printersRefiltered, &panel, [&panel] {
        if (panel.mode() != SelectionPanelMode::None)
            panel.FillAvailableList();
    });
    panel.FillAvailableList();
    // Selects all seven first, so the counts below show that a refilter also empties the selected
    // list.
    panel.btnMoveAllToSelectedClick();
    ASSERT_EQ(panel.SelectedList->count(), 7);

    pressFilter(rig, [](TFilterForm &form) {
        QTest::keyClicks(form.FilterEdit, QStringLiteral("Lab"));
        form.btnOK->click();
    });
    // The three printers whose names start with "Lab".
    EXPECT_EQ(panel.AvailableList->count(), 3);
    EXPECT_EQ(panel.SelectedList->count(), 0);

    panel.btnMoveAllToSelectedClick();
    rig.form->btnFilter->trigger(); // up: all printers again
    EXPECT_EQ(panel.AvailableList->count(), 7);
    EXPECT_EQ(panel.SelectedList->count(), 0);

    panel.btnMoveAllToSelectedClick();
    // A cancelled dialog still ends in a refill: available goes back to seven and selected to
    // none.
    pressFilter(rig, [](TFilterForm &form) { form.btnCancel->click(); });
    EXPECT_EQ(panel.AvailableList->count(), 7);
    EXPECT_EQ(panel.SelectedList->count(), 0);
}
