/*
 * Tests the data module's startup step that applies database updates from an update file of
 * bracketed sections, each with named SQL entries. Creating the data module runs every section not
 * yet named in tblDBUpdates, runs its entries in file order, and records the name upper-cased, so
 * a recorded section is skipped even if its text changes. A failing statement undoes the whole
 * run, even the record table's creation, shows one error with an OK button, and sets
 * terminateRequested, and startup then stops before datasets open. The next creation therefore
 * retries every pending section. ScriptedPrompter collects the messages shown, and TempDatabase
 * supplies the database, the update file and direct queries.
 */
#include "ScriptedPrompter.h"
#include "TempDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Sorted by name so the comparisons do not depend on the order the updates were recorded.
QStringList recorded(const TempDatabase &db)
{
    QStringList names;
    for (const QSqlRecord &r : db.select(QStringLiteral("SELECT UpdateName FROM tblDBUpdates ORDER BY UpdateName")))
        names << r.value(0).toString();
    return names;
}

// Looks the name up in sqlite_master, so any schema object with that name counts.
bool hasTable(const TempDatabase &db, const QString &name)
{
    return !db.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"), {name}).isEmpty();
}

TEST(ApplyDBUpdates, WithoutAnUpdateFileCreatesTheRecordTableAndSucceeds)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    // The result is not checked; either way no update file is left.
    QFile::remove(db.updatesFile());
    ASSERT_FALSE(hasTable(db, QStringLiteral("tblDBUpdates")));
    auto dmod = db.createDMod();
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_FALSE(dmod->terminateRequested());
    EXPECT_TRUE(hasTable(db, QStringLiteral("tblDBUpdates")));
    EXPECT_TRUE(recorded(db).isEmpty());
    EXPECT_TRUE(dmod->PrinterInfo->isOpen());
    // Run again on the same database: the table is found, not created twice.
    EXPECT_TRUE(dmod->ApplyDBUpdates());
    EXPECT_TRUE(prompter.shown().isEmpty());
}

TEST(ApplyDBUpdates, RunsEachSectionOnceAndRecordsItsNameInUpperCase)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    db.writeUpdates(QStringLiteral("[AddNotes]\n"
                                   "1=CREATE TABLE tblNotes (Note VARCHAR(50))\n"
                                   "2=INSERT INTO tblNotes (Note) VALUES ('first')\n"
                                   "[more]\n"
                                   "a=INSERT INTO tblNotes (Note) SELECT Note || '+' FROM tblNotes\n"
                                   "[NoEntries]\n"));
    {
        auto dmod = db.createDMod();
        EXPECT_TRUE(prompter.shown().isEmpty());
    }
    // A section with no entries is recorded too; the "more" section's INSERT copies the one
    // existing row, giving 2.
    EXPECT_EQ(recorded(db), (QStringList{"ADDNOTES", "MORE", "NOENTRIES"}));
    EXPECT_EQ(db.select(QStringLiteral("SELECT count(*) FROM tblNotes")).first().value(0).toInt(), 2);

    // Recorded sections run no statement, even when their text has changed since.
    db.writeUpdates(QStringLiteral("[AddNotes]\n1=DROP TABLE tblNotes\n"
                                   "[MORE]\n1=this is not SQL\n"
                                   "[Later]\n1=INSERT INTO tblNotes (Note) VALUES ('later')\n"));
    {
        auto dmod = db.createDMod();
        EXPECT_TRUE(prompter.shown().isEmpty()) << prompter.lastText().toStdString();
        EXPECT_FALSE(dmod->terminateRequested());
    }
    EXPECT_EQ(recorded(db), (QStringList{"ADDNOTES", "LATER", "MORE", "NOENTRIES"}));
    // Only the new Later section ran, adding one row to make 3, even though the file now spells
    // the recorded MORE section in capitals.
    EXPECT_EQ(db.select(QStringLiteral("SELECT count(*) FROM tblNotes")).first().value(0).toInt(), 3);
}

TEST(ApplyDBUpdates, SectionNamesThatDifferOnlyInCaseAreOneUpdate)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    db.writeUpdates(QStringLiteral("[Tags]\n1=CREATE TABLE tblTags (Tag VARCHAR(20))\n"
                                   "[TAGS]\n1=INSERT INTO tblTags VALUES ('second section ran')\n"));
    auto dmod = db.createDMod();
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_EQ(recorded(db), QStringList{"TAGS"});
    // The table exists but has no rows, so the CREATE from the first spelling ran and the INSERT
    // under the second spelling did not.
    EXPECT_EQ(db.select(QStringLiteral("SELECT count(*) FROM tblTags")).first().value(0).toInt(), 0);
}

TEST(ApplyDBUpdates, AFailureRollsBackEverySectionOfTheRunAndTheNextStartTriesAgain)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    // The printer's status is read back after the failure to show that the later startup step that
    // resets statuses never ran.
    db.addPrinter(QStringLiteral("SN1"), QStringLiteral("127.0.9.1"), QStringLiteral("One"));
    const QString good = QStringLiteral("[One]\n1=CREATE TABLE tblA (x INTEGER)\n"
                                        "[Two]\n1=INSERT INTO tblA VALUES (1)\n2=INSERT INTO tblA VALUES (2)\n");
    db.writeUpdates(good
                    + QStringLiteral("[Three]\n1=INSERT INTO tblA VALUES (3)\n2=INSERT INTO tblMissing VALUES (1)\n"));

    auto dmod = db.createDMod();
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown().first().kind, Prompter::Kind::Error);
    EXPECT_EQ(prompter.shown().first().buttons, int(Prompter::Ok));
    // The fixed prefix and the database's own error text are joined by "\n\r".
    EXPECT_EQ(prompter.lastText(),
              QStringLiteral("Error Appling Metadata Changes:\n\rCannot find the input table or query 'tblMissing'. "
                             "Make sure it exists and that its name is spelled correctly."));
    EXPECT_TRUE(dmod->terminateRequested());
    // Nothing of the run stays: not the first two sections, not even the record table.
    EXPECT_FALSE(hasTable(db, QStringLiteral("tblA")));
    EXPECT_FALSE(hasTable(db, QStringLiteral("tblDBUpdates")));
    // Creation stopped there: no status reset, no dataset opened.
    EXPECT_EQ(db.select(QStringLiteral("SELECT PrinterStatus FROM tblPrinterInfo")).first().value(0).toString(),
              QStringLiteral("Ready"));
    EXPECT_FALSE(dmod->PrinterInfo->isOpen());
    EXPECT_FALSE(dmod->CmtyNamesTable->isOpen());
    dmod.reset();

    // Still failing: the same three run again and fail again.
    prompter.clear();
    dmod = db.createDMod();
    EXPECT_EQ(prompter.shown().size(), 1);
    EXPECT_TRUE(dmod->terminateRequested());
    dmod.reset();

    // Mended: all three run and are recorded.
    prompter.clear();
    // With Three mended, the three sections add rows 1, 2 and 3, so the count is 3.
    db.writeUpdates(good + QStringLiteral("[Three]\n1=INSERT INTO tblA VALUES (3)\n"));
    dmod = db.createDMod();
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_FALSE(dmod->terminateRequested());
    EXPECT_EQ(recorded(db), (QStringList{"ONE", "THREE", "TWO"}));
    EXPECT_EQ(db.select(QStringLiteral("SELECT count(*) FROM tblA")).first().value(0).toInt(), 3);
}

TEST(ApplyDBUpdates, AnOverlongUpdateNameIsRefusedBeforeAnythingRuns)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    // Fine comes first in the file, yet its table is never created, because the overlong name is
    // rejected before any statement runs.
    db.writeUpdates(QStringLiteral("[Fine]\n1=CREATE TABLE tblB (x INTEGER)\n[TwelveChars1]\n1=SELECT 1\n"));
    auto dmod = db.createDMod();
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_TRUE(prompter.lastText().startsWith(QStringLiteral("Error Appling Metadata Changes:\n\r")));
    EXPECT_TRUE(prompter.lastText().contains(QStringLiteral("TwelveChars1")));
    EXPECT_TRUE(dmod->terminateRequested());
    EXPECT_FALSE(hasTable(db, QStringLiteral("tblB")));
}

TEST(ApplyDBUpdates, AnEntryWithTwoStatementsIsRefusedNotHalfRun)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    // Two statements in one entry are refused as a whole: tblC is not created and tblOID is not
    // dropped.
    db.writeUpdates(QStringLiteral("[Two]\n1=CREATE TABLE tblC (x INTEGER); DROP TABLE tblOID\n"));
    auto dmod = db.createDMod();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Error Appling Metadata Changes:\n\r"
                                                           "Characters found after end of SQL statement.")});
    EXPECT_TRUE(dmod->terminateRequested());
    EXPECT_FALSE(hasTable(db, QStringLiteral("tblC")));
    EXPECT_TRUE(hasTable(db, QStringLiteral("tblOID")));
}

TEST(ApplyDBUpdates, TerminationEndsTheEventLoopOnceItRuns)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    db.writeUpdates(QStringLiteral("[Bad]\n1=not sql at all\n"));
    // Built by hand rather than through createDMod so that quitOnTerminate can be set.
    TDMod::Options options;
    options.printersFile = db.printersFile();
    options.reportsFile = db.reportsFile();
    options.appDir = db.dir();
    options.user = QStringLiteral("Tarveth");
    options.password = QString();
    options.quitOnTerminate = true;
    TDMod dmod(options, prompter);
    ASSERT_TRUE(dmod.terminateRequested());
    // A guard in case the queued quit never comes.
    QTimer guard;
    guard.setSingleShot(true);
    // Exit code 7 from the guard would fail the check below, telling a timeout apart from the quit
    // that termination requests.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(10000);
    QElapsedTimer elapsed;
    elapsed.start();
    // The quit requested during construction takes effect only once the event loop runs, and it
    // returns 0 well before the guard fires.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_LT(elapsed.elapsed(), 5000);
}

} // namespace
