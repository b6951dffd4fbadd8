/*
 * Checks ProgramObjects, which creates the main form, community names form, data module, relay
 * agent form and log form in that order, mirrors each in a global pointer, and destroys them in
 * reverse, clearing the globals. Each test builds its own scripted prompter, temporary settings
 * and temporary database, so create runs against fresh files. The tests cover a normal start and
 * shutdown, a missing printer database that stops the start partway, schema-update failures mapped
 * to an exit status, and the main window's printer grid and its empty-grid guard.
 */
#include "PrinterGridModel.h"
#include "ProgramObjects.h"
#include "ScriptedPrompter.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "frmCmtyNames.h"
#include "frmLog.h"
#include "frmMain.h"
#include "frmRelayAgent.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>

TEST(ProgramObjects, CreatesInStartUpOrderAndDestroysInReverse)
{
    ScriptedPrompter prompter;
    TempSettings settings;
    TempDatabase db;
    QStringList destroyed;
    {
        ProgramObjects objects;
        ASSERT_TRUE(objects.create(db.dmodOptions(), prompter));
        EXPECT_EQ(MainForm, objects.mainForm());
        EXPECT_EQ(CmtyNamesForm, objects.cmtyNamesForm());
        EXPECT_EQ(DMod, objects.dataModule());
        EXPECT_EQ(RelayAgentForm, objects.relayAgentForm());
        EXPECT_EQ(LogForm, objects.logForm());
        EXPECT_TRUE(DMod->PrinterInfo->isOpen());
        const std::pair<QObject *, QString> watched[] = {
            {objects.mainForm(), QStringLiteral("MainForm")},
            {objects.cmtyNamesForm(), QStringLiteral("CmtyNamesForm")},
            {objects.dataModule(), QStringLiteral("DMod")},
            {objects.relayAgentForm(), QStringLiteral("RelayAgentForm")},
            {objects.logForm(), QStringLiteral("LogForm")},
        };
        for (const auto &[object, name] : watched)
            QObject::connect(object, &QObject::destroyed, [&destroyed, name = name]() { destroyed << name; });
    }
    EXPECT_EQ(destroyed,
              (QStringList{QStringLiteral("LogForm"), QStringLiteral("RelayAgentForm"), QStringLiteral("DMod"),
                           QStringLiteral("CmtyNamesForm"), QStringLiteral("MainForm")}));
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(DMod, nullptr);
    EXPECT_EQ(LogForm, nullptr);
    // The main window went last and wrote the schedule back on its way out.
    EXPECT_TRUE(settings.contains(QStringLiteral("Schedule"), QStringLiteral("Enabled")));
    // The joined texts name any unexpected message box if the check fails.
    EXPECT_TRUE(prompter.shown().isEmpty()) << qPrintable(prompter.texts().join(QLatin1Char('|')));
}

TEST(ProgramObjects, MissingPrinterDatabaseStopsTheStartWithTheErrorNamingTheFile)
{
    ScriptedPrompter prompter;
    TempSettings settings;
    TempDatabase db;
    // Removing the printer database file makes the data module, the third object, fail to open.
    ASSERT_TRUE(QFile::remove(db.printersFile()));
    ProgramObjects objects;
    QString error;
    EXPECT_FALSE(objects.create(db.dmodOptions(), prompter, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Vantrel.mdb"))) << qPrintable(error);
    // The two made before the data module exist; nothing after it was made.
    EXPECT_NE(objects.mainForm(), nullptr);
    EXPECT_NE(objects.cmtyNamesForm(), nullptr);
    EXPECT_EQ(objects.dataModule(), nullptr);
    EXPECT_EQ(objects.relayAgentForm(), nullptr);
    EXPECT_EQ(objects.logForm(), nullptr);
    EXPECT_EQ(DMod, nullptr);
    // destroy also works after a partial create and clears the globals of the objects that were
    // made.
    objects.destroy();
    EXPECT_EQ(MainForm, nullptr);
}

TEST(ProgramObjects, AFailedSchemaUpdateEndsTheRunWithAFailureStatus)
{
    // updates is the update script text written to the temporary database, refused is the expected
    // terminateRequested, and loopResult is the value passed to exitCode.
    struct Case {
        const char *name;
        QString updates;
        bool refused;
        int loopResult;
        int expected;
    };
    // The table shows the rule: a nonzero loop result passes through (3 stays 3, and 2 stays 2
    // even after a refusal), while a 0 loop result becomes 1 only when an update was refused.
    const Case cases[] = {
        {"updates applied", QStringLiteral("[AddThing]\nA=CREATE TABLE tblThing (ID INTEGER)\n"), false, 0, 0},
        {"no updates, loop failed", QString(), false, 3, 3},
        {"update refused", QStringLiteral("[Broken]\nA=ALTER TABLE tblNowhere ADD COLUMN X INTEGER\n"), true, 0, 1},
        {"update refused, loop failed", QStringLiteral("[Broken]\nA=CREATE TABLE tblPrinterInfo (X)\n"), true, 2, 2},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedPrompter prompter;
        TempSettings settings;
        TempDatabase db;
        db.writeUpdates(test.updates);
        ProgramObjects objects;
        // create still succeeds when an update is refused; the refusal shows up as a single prompt
        // and a termination request.
        ASSERT_TRUE(objects.create(db.dmodOptions(), prompter));
        EXPECT_EQ(objects.dataModule()->terminateRequested(), test.refused);
        EXPECT_EQ(prompter.shown().size(), test.refused ? 1 : 0);
        EXPECT_EQ(objects.exitCode(test.loopResult), test.expected);
    }
}

TEST(ProgramObjects, PrinterGridShowsItsColumnsUnderTheirTitles)
{
    ScriptedPrompter prompter;
    TempSettings settings;
    TempDatabase db;
    db.addPrinter(QStringLiteral("SN100"), QStringLiteral("127.0.1.7"), QStringLiteral("Dock 7"),
                  QStringLiteral("Bay 2"));
    // The second printer is added without a location.
    db.addPrinter(QStringLiteral("SN200"), QStringLiteral("127.0.1.8"), QStringLiteral("Dock 8"));
    ProgramObjects objects;
    ASSERT_TRUE(objects.create(db.dmodOptions(), prompter));
    TMainForm *form = objects.mainForm();
    QSignalSpy shown(form, &TMainForm::formShown);
    form->show();
    // Waits up to 5000 ms for formShown before reading the grid's layout.
    ASSERT_TRUE(shown.wait(5000));

    QTableView *grid = form->PrinterInfoGrid;
    QAbstractItemModel *model = grid->model();
    QHeaderView *header = grid->horizontalHeader();
    QStringList titles;
    // Walking visual positions through logicalIndex and skipping hidden sections lists the titles
    // in on-screen order.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (!header->isSectionHidden(section))
            titles << model->headerData(section, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Status"), QStringLiteral("IP Address"), QStringLiteral("Name"),
                                   QStringLiteral("Type"), QStringLiteral("Location"), QStringLiteral("Profile"),
                                   QStringLiteral("Firmware")}));
    // Sections are found by field name, and the IP address and name columns are expected to be 102
    // and 127 pixels wide.
    EXPECT_EQ(header->sectionSize(form->printerGridModel()->sectionOf(QStringLiteral("IPAddr"))), 102);
    EXPECT_EQ(header->sectionSize(form->printerGridModel()->sectionOf(QStringLiteral("PrinterName"))), 127);
    ASSERT_EQ(model->rowCount(), 2);

    // The grid's current row is the data module's current printer, both ways.
    const int nameColumn = form->printerGridModel()->sectionOf(QStringLiteral("PrinterName"));
    // Setting the grid row moves the dataset, and moving the dataset with first() moves the grid
    // back.
    grid->setCurrentIndex(model->index(1, nameColumn));
    EXPECT_EQ(DMod->PrinterInfo->recNo(), 1);
    const QString second = DMod->PrinterInfo->value(QStringLiteral("PrinterID")).toString();
    DMod->PrinterInfo->first();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_NE(DMod->PrinterInfo->value(QStringLiteral("PrinterID")).toString(), second);

    // Re-reading keeps the layout.
    form->RefreshPrinterGrid();
    EXPECT_FALSE(header->isSectionHidden(nameColumn));
    // PrinterID stays hidden after the refresh, and the name column stays visible.
    EXPECT_TRUE(header->isSectionHidden(form->printerGridModel()->sectionOf(QStringLiteral("PrinterID"))));
}

TEST(ProgramObjects, NoPrintersGuardRefusesAnEmptyGrid)
{
    ScriptedPrompter prompter;
    TempSettings settings;
    TempDatabase db;
    ProgramObjects objects;
    ASSERT_TRUE(objects.create(db.dmodOptions(), prompter));
    // With no printers in the fresh database, the guard returns true and shows exactly one
    // message.
    EXPECT_TRUE(objects.mainForm()->NoPrintersGuard());
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("No printers available to perform this action!")});
}
