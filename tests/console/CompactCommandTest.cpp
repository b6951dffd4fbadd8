/*
 * Exercises the main window's Compact command against a temporary printers database in four cases:
 * filled with many printers, empty, blocked by an undeletable leftover new.mdb, and locked by
 * another connection. Each test snapshots the printer and profile tables with tableDump before
 * triggering the command. It then checks the prompts shown, that the window ends enabled and idle,
 * that the stored rows are unchanged, and what the printer grid displays afterwards.
 */
#include "GridFixture.h"

#include "Database.h"
#include "PrinterGridModel.h"
#include "StatusPanels.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTableView>

namespace {

// Expected text of the prompt raised when the printer list is empty.
const QString NoPrinters = QStringLiteral("No printers available to perform this action!");

// count printers on loopback addresses (127.1.x.y), each third one using a
// profile, all "Ready".
void addLoopbackPrinters(const TempDatabase &db, int count)
{
    // Three profiles are inserted, but printers reference only the one with the lowest ProfileID.
    db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName) VALUES ('Lab'), ('Dock'), ('Office')"));
    db.execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO tblPrinterInfo (PrinterID, PrinterStatus, IPByte1, IPByte2, IPByte3, IPByte4, "
                       "PrinterName, PrinterLocation, PrinterType, FirmwareVersion, ProfileID, New) "
                       "SELECT printf('L%05d', i), 'Ready', 127, 1, i / 256, i % 256, 'Printer ' || i, 'Hall', 'TH2', "
                       "'1.00', CASE WHEN i % 3 = 0 THEN (SELECT min(ProfileID) FROM tblProfiles) END, 0 FROM n"),
        {count});
}

// Both queries are ordered, so two dumps compare equal only when rows and values match, whatever
// the storage order.
QStringList tableDump(const TempDatabase &db)
{
    return db.rowTexts({QStringLiteral("SELECT PrinterID, IPByte3, IPByte4, PrinterName, ProfileID "
                                       "FROM tblPrinterInfo ORDER BY PrinterID"),
                        QStringLiteral("SELECT ProfileID, ProfileName FROM tblProfiles ORDER BY ProfileID")});
}

void expectIdleAndEnabled(const TMainForm &form)
{
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(form.MainStatusBar->panelText(0), QStringLiteral("Idle"));
    // A gauge of 0 means no progress is left showing after the command.
    EXPECT_EQ(form.MainStatusBar->gauge(1), 0);
}

TEST(CompactCommand, FiveThousandPrintersKeepEveryRowAndShowUnknown)
{
    grid::MainWindowRig rig;
    addLoopbackPrinters(rig.db, 5000);
    const QStringList before = tableDump(rig.db);
    rig.start(false);
    ASSERT_TRUE(rig.form->Compact1->isEnabled());
    ASSERT_EQ(rig.form->printerGridModel()->rowCount(), 5000);

    rig.form->Compact1->trigger();

    // If the check fails, the streamed texts show which prompts appeared.
    EXPECT_TRUE(rig.prompter.shown().isEmpty()) << rig.prompter.texts().join(QLatin1Char('|')).toStdString();
    expectIdleAndEnabled(*rig.form);
    EXPECT_EQ(tableDump(rig.db), before);
    // A successful run leaves no new.mdb behind in the database folder.
    EXPECT_FALSE(QFile::exists(QDir(rig.db.dir()).filePath(QStringLiteral("new.mdb"))));
    ASSERT_EQ(rig.form->printerGridModel()->rowCount(), 5000);
    EXPECT_EQ(rig.printers()->recordCount(), 5000);
    int withProfile = 0;
    for (int row = 0; row < rig.printers()->recordCount(); ++row) {
        // Rows were stored as Ready, yet every grid row is expected to read Unknown once the
        // command finishes.
        ASSERT_EQ(rig.printers()->value(row, QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Unknown"));
        if (rig.printers()->value(row, QStringLiteral("ProfileName")).toString() == QStringLiteral("Lab"))
            ++withProfile;
    }
    // Integer division gives 5000 / 3 = 1666, the number of i values in 1..5000 divisible by 3.
    EXPECT_EQ(withProfile, 5000 / 3);
}

TEST(CompactCommand, AnEmptyPrinterListIsCompactedAndTheRefreshSaysSo)
{
    grid::MainWindowRig rig;
    rig.start(false);
    rig.form->Compact1->trigger();
    // The no-printers message is the only prompt expected, and both databases must remain open
    // afterwards.
    EXPECT_EQ(rig.prompter.texts(), QStringList{NoPrinters});
    expectIdleAndEnabled(*rig.form);
    EXPECT_TRUE(rig.dmod->PrintersDB->isOpen());
    EXPECT_TRUE(rig.printers()->isOpen());
}

TEST(CompactCommand, AFailedCompactEndsIdleWithTheOldDatabaseShown)
{
    grid::MainWindowRig rig;
    addLoopbackPrinters(rig.db, 40);
    const QStringList before = tableDump(rig.db);
    // A leftover copy that cannot be removed: a folder with something in it.
    ASSERT_TRUE(QDir().mkpath(QDir(rig.db.dir()).filePath(QStringLiteral("new.mdb/inside"))));
    rig.start(false);

    rig.form->Compact1->trigger();

    EXPECT_EQ(rig.prompter.texts(),
              QStringList{QStringLiteral("Unable to remove necessary files.\n\n\rCompact/Repair process failed!")});
    expectIdleAndEnabled(*rig.form);
    EXPECT_EQ(tableDump(rig.db), before);
    EXPECT_EQ(rig.form->printerGridModel()->rowCount(), 40);
    // Even after the failure, the grid is expected to show Unknown for the stored Ready status.
    EXPECT_EQ(rig.printers()->value(0, QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Unknown"));
}

} // namespace

namespace {

// Another program holds the database locked: the command says so in the
// engine's words, after one wait for the lock, and the window keeps showing
// the list as it was, statuses included, on the database still open.
TEST(CompactCommand, ALockedDatabaseIsReportedAsLockedAndTheGridStaysAsItWas)
{
    grid::MainWindowRig rig;
    addLoopbackPrinters(rig.db, 40);
    const QStringList before = tableDump(rig.db);
    rig.start(false);
    // Statuses are changed after start and requeried into the grid, so if they are still Head Up
    // at the end, the grid was not reloaded.
    rig.dmod->PrintersDB->execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Head Up'"));
    rig.printers()->requery();
    ASSERT_EQ(rig.form->printerGridModel()->rowCount(), 40);
    // An empty spy at the end shows that the printers database was never closed during the
    // attempt.
    QSignalSpy closing(rig.dmod->PrintersDB, &Database::aboutToClose);

    Database holder(QStringLiteral("OtherProgram"));
    holder.open(rig.db.printersFile());
    // The exclusive transaction on a separate connection holds the lock for the whole synchronous
    // trigger; ROLLBACK afterwards releases it without changing any data.
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    rig.form->Compact1->trigger();
    holder.execute(QStringLiteral("ROLLBACK"));
    holder.close();

    // The engine's message is shown unchanged as the only prompt.
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("database is locked")});
    expectIdleAndEnabled(*rig.form);
    EXPECT_TRUE(closing.isEmpty());
    EXPECT_TRUE(rig.dmod->PrintersDB->isOpen());
    EXPECT_EQ(tableDump(rig.db), before);
    ASSERT_EQ(rig.form->printerGridModel()->rowCount(), 40);
    for (int row = 0; row < rig.printers()->recordCount(); ++row)
        ASSERT_EQ(rig.printers()->value(row, QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Head Up"));
}

} // namespace
