/*
 * Drives the selection panel as the main window wires it. Set-up starts a simulated fleet of two
 * printers, adds a Warehouse profile, builds the main form before the data module and then hands
 * the module to it, and takes the panel from the form. The tests check which commands are live at
 * rest, and that opening the panel in Profile mode switches off the commands panelCommands names
 * while closing restores them. They also check that OK applies the chosen profile through the
 * form's ProfileService, greying the window until applyFinished and changing only the printer
 * moved to the selected list.
 */
#include "StackFixture.h"
#include "PrinterListBox.h"
#include "ProfileLookupCombo.h"
#include "ProfileService.h"
#include "SelectionPanel.h"
#include "StatusPanels.h"
#include "frmMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

// The panel and the profile commands as the main window wires them.
class SelectionPanelMainFormTest : public StackFixture
{
protected:
    void SetUp() override
    {
        QString error;
        // Two printers, which is why the available list later holds exactly two entries; a null
        // fleet stops the test with the fixture's error text.
        m_fleet = m_stack.startFleet(2, &error);
        ASSERT_TRUE(m_fleet) << error.toStdString();
        m_stack.sendTo(m_fleet->port());
        m_stack.storeFleet(QString());
        // Warehouse is the profile the apply test picks by name and later compares against
        // tblPrinterInfo.
        m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('Warehouse', '')"));
        // Built before the data module and handed it afterwards, as the start-up does.
        m_form = &m_stack.openMainForm();
        m_dmod = &m_stack.openDataModule();
        m_form->setDataModule(*m_dmod);
        m_form->bindPrinterGrid();
        m_panel = m_form->selectionPanel();
        ASSERT_NE(m_panel, nullptr);
    }

    // The commands the open panel switches off, as the operator sees them.
    QList<QAction *> panelCommands() const
    {
        // SpeedItem1 and btnFilter are absent here because the tests expect them to stay enabled
        // while the panel is open.
        return {m_form->btnLocatePrinter,
                m_form->btnSetup,
                m_form->btnProfile,
                m_form->btnDiagnostics,
                m_form->MainMenuPrinter->menuAction(),
                m_form->MainMenuAdvanced->menuAction(),
                m_form->MainMenuProfile->menuAction(),
                m_form->MainMenuDatabase->menuAction()};
    }

    TMainForm *m_form = nullptr;
    SelectionPanel *m_panel = nullptr;
};

TEST_F(SelectionPanelMainFormTest, ProfileAndUploadCommandsAreLive)
{
    for (QAction *command :
         {m_form->Apply1, m_form->btnProfile, m_form->MenuCreateProfile, m_form->Delete1, m_form->MainMenuUpload})
        EXPECT_TRUE(command->isEnabled()) << command->objectName().toStdString();
    // selectionPanel() returns the same widget the form exposes as its SelectionPanel member.
    EXPECT_EQ(static_cast<QWidget *>(m_panel), m_form->SelectionPanel);
    EXPECT_TRUE(m_panel->isHidden());
}

TEST_F(SelectionPanelMainFormTest, TheOpenPanelSwitchesOffTheCommandsItNames)
{
    // Locate and Setup may already be off before opening, so their state is recorded and expected
    // back after closing, rather than expected on.
    const bool locateBefore = m_form->btnLocatePrinter->isEnabled();
    const bool setupBefore = m_form->btnSetup->isEnabled();
    m_form->btnProfile->trigger();

    EXPECT_FALSE(m_panel->isHidden());
    EXPECT_EQ(m_panel->mode(), SelectionPanelMode::Profile);
    // The form mirrors the panel's help context in its helpContext property: HelpProfile while
    // open, HelpClosed after.
    EXPECT_EQ(m_form->property("helpContext").toInt(), SelectionPanel::HelpProfile);
    EXPECT_EQ(m_panel->AvailableList->count(), 2);
    for (QAction *command : panelCommands())
        EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString() << command->text().toStdString();
    // The status button and the filter stay usable.
    EXPECT_TRUE(m_form->SpeedItem1->isEnabled());
    EXPECT_TRUE(m_form->btnFilter->isEnabled());

    m_panel->btnClose->click();
    EXPECT_TRUE(m_panel->isHidden());
    EXPECT_EQ(m_form->property("helpContext").toInt(), SelectionPanel::HelpClosed);
    EXPECT_TRUE(m_form->btnProfile->isEnabled());
    EXPECT_TRUE(m_form->MainMenuProfile->menuAction()->isEnabled());
    EXPECT_EQ(m_form->btnLocatePrinter->isEnabled(), locateBefore);
    EXPECT_EQ(m_form->btnSetup->isEnabled(), setupBefore);
    EXPECT_TRUE(m_form->MainMenuUpload->isEnabled());
}

TEST_F(SelectionPanelMainFormTest, OkAppliesTheChosenProfileThroughTheMainWindow)
{
    m_form->Apply1->trigger();
    const int index = m_panel->ProfileCombo->findText(QStringLiteral("Warehouse"));
    ASSERT_GE(index, 0);
    // The profile is chosen by its key, taken from the row's item data, rather than by the shown
    // text.
    m_panel->ProfileCombo->setKeyValue(m_panel->ProfileCombo->itemData(index));
    // Row 1 is the fleet's second printer, the one whose serial and requests are checked below.
    m_panel->AvailableList->selectRows({1});
    m_panel->btnMoveSelectedToSelected->click();
    ASSERT_TRUE(m_panel->btnOK->isEnabled());

    QSignalSpy finished(m_form->profileService(), &ProfileService::applyFinished);
    m_panel->btnOK->click();
    // While the apply runs the form is disabled and the first status panel reads Applying
    // Profiles; both return to normal only once applyFinished arrives.
    EXPECT_FALSE(m_form->isEnabled());
    EXPECT_EQ(m_form->MainStatusBar->panelText(0), QStringLiteral("Applying Profiles"));
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_TRUE(m_form->isEnabled());
    EXPECT_EQ(m_form->MainStatusBar->panelText(0), QStringLiteral("Idle"));
    EXPECT_EQ(m_form->MainStatusBar->gauge(1), 0);
    // The window is back, but what the open panel switched off stays off.
    for (QAction *command : panelCommands())
        EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString() << command->text().toStdString();
    for (QMenu *menu :
         {m_form->MainMenuPrinter, m_form->MainMenuAdvanced, m_form->MainMenuProfile, m_form->MainMenuDatabase})
        EXPECT_FALSE(menu->isEnabled()) << menu->title().toStdString();

    const QString serial = m_fleet->printer(1)->identity().serial;
    const QVariant warehouse = m_db.select(QStringLiteral(
                                               "SELECT ProfileID FROM tblProfiles WHERE ProfileName = 'Warehouse'"))
                                   .first()
                                   .value(0);
    // Polled for up to three seconds because the stored ProfileID may be written after
    // applyFinished has been seen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return m_db.select(QStringLiteral("SELECT ProfileID FROM tblPrinterInfo WHERE PrinterID = ?"), {serial})
                       .first()
                       .value(0)
                   == warehouse;
        },
        3000));
    // Exactly one request with pdu 0xA3 reaches printer 1, and none reaches printer 0, which was
    // left in the available list.
    int sets = 0;
    for (const RequestRecord &record : m_fleet->requests(1))
        sets += record.pdu == 0xA3 ? 1 : 0;
    EXPECT_EQ(sets, 1);
    for (const RequestRecord &record : m_fleet->requests(0))
        EXPECT_NE(record.pdu, 0xA3);
    // The panel stays open for another run.
    EXPECT_FALSE(m_panel->isHidden());

    // Closing re-enables both each menu and its menu action.
    m_panel->btnClose->click();
    for (QMenu *menu :
         {m_form->MainMenuPrinter, m_form->MainMenuAdvanced, m_form->MainMenuProfile, m_form->MainMenuDatabase}) {
        EXPECT_TRUE(menu->isEnabled()) << menu->title().toStdString();
        EXPECT_TRUE(menu->menuAction()->isEnabled()) << menu->title().toStdString();
    }
}
