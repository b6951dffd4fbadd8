/*
 * Drives the printer grid's menu commands through MainWindowRig and checks their effects in three
 * places: the rows of the temporary database, the boxes recorded by the rig's scripted prompter,
 * and the requests a simulated fleet receives. Each test adds printers, then calls start. Passing
 * true runs the first show, which sends a status request to every stored printer. Answers for
 * boxes and input boxes are queued on the prompter before the action is triggered, because the
 * command shows its box while it runs. Requests and their stored results arrive asynchronously, so
 * those checks wait with QTRY_COMPARE.
 */
#include "GridFixture.h"

#include "Dataset.h"
#include "FleetSimulator.h"
#include "HelpRouter.h"
#include "PrinterCommands.h"
#include "SnmpConversation.h"
#include "SnmpManager.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using grid::MainWindowRig;

namespace {

// The texts of the message boxes shown (input boxes are recorded too).
QStringList boxes(const ScriptedPrompter &prompter)
{
    QStringList texts;
    // Keeps only entries whose kind is not Plain. The tests below expect just the error text after
    // an answered input box, so the input box itself is left out here.
    for (const ScriptedPrompter::Shown &shown : prompter.shown())
        if (shown.kind != Prompter::Kind::Plain)
            texts << shown.text;
    return texts;
}

} // namespace

TEST(PrinterGridCommands, RemoveDeletesTheCurrentPrinterWithoutAQuestion)
{
    MainWindowRig rig;
    for (int i = 1; i <= 3; ++i)
        rig.db.addPrinter(QStringLiteral("P%1").arg(i), QStringLiteral("127.0.1.%1").arg(i));
    // A second table names P2 as well, so the test can tell that Remove deletes the tblPrinterInfo
    // row alone and leaves this row in place.
    rig.db.execute(QStringLiteral("INSERT INTO tblEMailOptions (PrinterID, EMailEnabled) VALUES ('P2', 1)"));
    // With false the grid is bound without the first show, so no status requests go out and the
    // prompter starts with nothing recorded.
    rig.start(false);
    // Makes P2 the current record, the one Remove acts on; the test stops here if no row has that
    // ID.
    ASSERT_TRUE(rig.printers()->locate(QStringLiteral("PrinterID"), QStringLiteral("P2")));

    rig.form->Remove1->trigger();

    EXPECT_TRUE(rig.prompter.shown().isEmpty());
    // Three stored minus the current one leaves 2, and the dataset drops the row as well, as the
    // record count shows.
    EXPECT_EQ(rig.stored(), 2);
    EXPECT_FALSE(rig.shown(QStringLiteral("PrinterID")).contains(QStringLiteral("P2")));
    EXPECT_EQ(rig.printers()->recordCount(), 2);
    // Only the printer row goes.
    EXPECT_EQ(rig.db.select(QStringLiteral("SELECT COUNT(*) FROM tblEMailOptions")).first().value(0).toInt(), 1);
}

TEST(PrinterGridCommands, RemoveAllAsksAndEmptiesTheInventoryAlsoWhileFiltered)
{
    struct Case {
        int answer;
        int left;
    };
    // Cancel keeps all three rows. Ok deletes all three, including P2 and P3, which the filter
    // hides from the grid.
    for (const Case test : {Case{Prompter::Cancel, 3}, Case{Prompter::Ok, 0}}) {
        SCOPED_TRACE(test.answer);
        MainWindowRig rig;
        for (int i = 1; i <= 3; ++i)
            rig.db.addPrinter(QStringLiteral("P%1").arg(i), QStringLiteral("127.0.1.%1").arg(i),
                              QStringLiteral("Name %1").arg(i));
        rig.start(false);
        // Only P1 passes the filter, so the grid shows one row while three are stored.
        rig.printers()->setFilter([](const Dataset::Record &record) {
            return record.value(QStringLiteral("PrinterID")).toString() == QLatin1String("P1");
        });
        rig.printers()->setFiltered(true);
        rig.prompter.answer(test.answer);

        rig.form->RemoveAll1->trigger();

        ASSERT_EQ(rig.prompter.shown().size(), 1);
        EXPECT_EQ(rig.prompter.shown().first().kind, Prompter::Kind::Warning);
        EXPECT_EQ(rig.prompter.lastText(), QStringLiteral("You are about to delete all printers from Vantrel!"));
        // A single warning with Ok and Cancel buttons is asked, whatever the answer.
        EXPECT_EQ(rig.prompter.shown().first().buttons, Prompter::Ok | Prompter::Cancel);
        EXPECT_EQ(rig.stored(), test.left);
    }
}

TEST(PrinterGridCommands, RemoveCommandsOnAnEmptyGridShowTheGuardOnly)
{
    for (const char *name : {"Remove1", "RemoveAll1"}) {
        SCOPED_TRACE(name);
        MainWindowRig rig;
        rig.db.addPrinter(QStringLiteral("P1"), QStringLiteral("127.0.1.1"));
        rig.start(false);
        // Rejects every record: the grid is empty although one printer is stored. The guard text
        // appears and nothing is deleted, so the guard goes by the filtered rows.
        rig.printers()->setFilter([](const Dataset::Record &) { return false; });
        rig.printers()->setFiltered(true);

        // Looks the action up by the name in the list; both names must give the same guard text.
        rig.form->command(QString::fromLatin1(name))->trigger();

        EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("No printers available to perform this action!")});
        EXPECT_EQ(rig.stored(), 1);
    }
}

TEST(PrinterGridCommands, RefreshAndFindPrinterSendIdentityRequests)
{
    FleetSimulator::Options options;
    options.count = 3;
    FleetSimulator fleet(options);
    ASSERT_TRUE(fleet.start());
    MainWindowRig rig(fleet.port());
    // Printer 0 is stored under its serial with the name "Old", so the name read back from an
    // identity answer is visible in the table.
    rig.db.addPrinter(fleet.printer(0)->identity().serial, fleet.address(0), QStringLiteral("Old"));
    rig.start(true);
    // The first show asks printer 0 once. Clearing the records afterwards makes the counts below
    // start from zero.
    QTRY_COMPARE(fleet.requests(0).size(), 1);
    fleet.clearRecords();

    // Refresh: a status and an identity request to the current printer.
    rig.form->Refresh1->trigger();
    QTRY_COMPARE(fleet.requests(0).size(), 2);
    EXPECT_EQ(fleet.requests(0).at(0).varBinds.size(), 2);
    // The first request carries 2 variable bindings and the second 4: the status request, then the
    // identity request.
    EXPECT_EQ(fleet.requests(0).at(1).varBinds.size(), 4);
    QTRY_COMPARE(rig.db.select(QStringLiteral("SELECT PrinterName FROM tblPrinterInfo")).first().value(0).toString(),
                 fleet.printer(0)->identity().name);

    // Find Printer: an input box; the address as typed gets an identity request.
    rig.prompter.answerInput(fleet.address(2));
    rig.form->FindPrinter1->trigger();
    EXPECT_EQ(rig.prompter.inputPrompts(), QStringList{QStringLiteral("Enter the IP Address of the printer.")});
    EXPECT_EQ(rig.prompter.shown().last().caption, QStringLiteral("Find Printer"));
    // Printer 2 is added by its identity answer, under its own serial, as the count query below
    // shows.
    QTRY_COMPARE(rig.stored(), 2);
    EXPECT_EQ(rig.db
                  .select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo WHERE PrinterID = ?"),
                          {fleet.printer(2)->identity().serial})
                  .first()
                  .value(0)
                  .toInt(),
              1);

    // Cancel sends nothing.
    rig.prompter.answerCancelInput();
    rig.form->FindPrinter1->trigger();
    // Printer 0 becomes the current record again, so Refresh asks it and not printer 2.
    ASSERT_TRUE(rig.printers()->locate(QStringLiteral("IPAddr"), fleet.address(0)));
    rig.form->Refresh1->trigger(); // a request that does arrive, after any the cancel had sent
    // Two requests from the earlier Refresh plus two from this one. Once they have arrived, any
    // request the cancelled Find had sent would have been counted for printer 2 below.
    QTRY_COMPARE(fleet.requests(0).size(), 4);
    EXPECT_EQ(fleet.requests(1).size(), 0);
    EXPECT_EQ(fleet.requests(2).size(), 1);
    EXPECT_TRUE(boxes(rig.prompter).isEmpty());
}

TEST(PrinterGridCommands, FindPrinterLooksANameUpWithoutHoldingTheWindow)
{
    // The printer is at the address "localhost" stands for; only it may answer.
    FleetSimulator::Options options;
    options.count = 1;
    options.firstAddress = QStringLiteral("127.0.0.1");
    options.locateAddress = QStringLiteral("127.0.0.2");
    FleetSimulator fleet(options);
    ASSERT_TRUE(fleet.start());
    MainWindowRig rig(fleet.port());
    rig.start(true);

    rig.prompter.answerInput(QStringLiteral("localhost"));
    // The name must be resolved first, and the command returns before that completes, so the check
    // right after finds no request yet.
    rig.form->FindPrinter1->trigger();
    // The command has returned before any look-up result: nothing is sent yet.
    EXPECT_TRUE(fleet.requests(0).isEmpty());

    QTRY_COMPARE(rig.stored(), 1);
    // The request went to the address the name stands for, the printer's own.
    ASSERT_FALSE(fleet.requests(0).isEmpty());
    // Reached the printer at its own address, not by way of the fleet's locate address.
    EXPECT_FALSE(fleet.requests(0).last().viaLocate);
    EXPECT_EQ(rig.db.select(QStringLiteral("SELECT PrinterID FROM tblPrinterInfo")).first().value(0).toString(),
              fleet.printer(0)->identity().serial);
    EXPECT_TRUE(boxes(rig.prompter).isEmpty());
}

TEST(PrinterGridCommands, AddressesThatAreNoAddressesAreRefusedWithAnErrorBox)
{
    MainWindowRig rig;
    rig.start(true);
    // Only digits and dots: a name would be looked up in the DNS.
    for (const char *typed : {"", "10.0.0", "127.0.0.300", "127..0.1"}) {
        SCOPED_TRACE(typed);
        // Clears what the previous address left, so the box list holds only this case's entries.
        rig.prompter.clear();
        rig.prompter.answerInput(QString::fromLatin1(typed));
        rig.form->FindPrinter1->trigger();
        EXPECT_EQ(boxes(rig.prompter),
                  QStringList{QStringLiteral("The value must be an IP address in dotted format.")});
        EXPECT_EQ(rig.prompter.shown().last().kind, Prompter::Kind::Error);
    }
    // Refresh with an empty grid passes the empty address on: refused the same way.
    rig.prompter.clear();
    // No printer is stored, so the current address is empty and gets the same error; nothing is
    // added.
    rig.form->Refresh1->trigger();
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("The value must be an IP address in dotted format.")});
    EXPECT_EQ(rig.stored(), 0);
}

TEST(PrinterGridCommands, HelpIsRefusedWithTheBoxUnlessItsPagesAreInstalled)
{
    const QString missing = QStringLiteral(
        "Vantrel Help requires HTML Help v1.2 and\n\rInternet Exporer 4.0, or greater\n\n\r"
        "You are currently using no Internet Explorer, and HTML Help is not installed.\n\n\r"
        "Required applications can be found in\n\rthe Vantrel\\HTMLHelp directory, on the\n\r"
        "Vantrel installation CD.");
    MainWindowRig rig;
    rig.start(false);
    HelpRouter *help = rig.form->helpRouter();
    QList<QUrl> opened;
    // The pageOpened connection below records which page each request opens; until the pages exist
    // that list must stay empty.
    help->setShowsWindow(false);
    QObject::connect(help, &HelpRouter::pageOpened, [&](const QUrl &page) { opened << page; });
    QTemporaryDir pages;
    // Points help at a file in a fresh, empty directory, so no page exists yet.
    help->setHelpFile(QDir(pages.path()).filePath(QStringLiteral("index.html")));

    for (QAction *command : {rig.form->Contents1, rig.form->SearchforHelpOn1}) {
        rig.prompter.clear();
        command->trigger();
        ASSERT_EQ(rig.prompter.shown().size(), 1);
        EXPECT_EQ(rig.prompter.shown().first().kind, Prompter::Kind::Information);
        EXPECT_EQ(rig.prompter.lastText(), missing);
    }
    rig.prompter.clear();
    help->showContext(25);
    help->closeAll();
    // showContext and closeAll each show the same box once while the pages are missing.
    EXPECT_EQ(rig.prompter.texts(), (QStringList{missing, missing}));
    EXPECT_TRUE(opened.isEmpty());

    for (const char *name : {"index.html", "keywords.html", "topic25.html"}) {
        QFile page(QDir(pages.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body>help</body></html>");
    }
    rig.prompter.clear();
    rig.form->Contents1->trigger();
    rig.form->SearchforHelpOn1->trigger();
    help->showContext(25);
    help->showContext(3);
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
    // Contents opens the index, Search opens the keywords page, and context 25 opens its topic
    // page. Context 3 has no topic page written, so it opens the index.
    ASSERT_EQ(opened.size(), 4);
    EXPECT_EQ(opened.at(0).fileName(), QStringLiteral("index.html"));
    EXPECT_EQ(opened.at(1).fileName(), QStringLiteral("keywords.html"));
    EXPECT_EQ(opened.at(2).fileName(), QStringLiteral("topic25.html"));
    EXPECT_EQ(opened.at(3).fileName(), QStringLiteral("index.html"));
}
