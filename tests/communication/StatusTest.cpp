/*
 * Tests PrinterStatus, which turns an answer's status bits into text, stores it against the key in
 * the printer's description and sends status requests to every printer in the grid. It also tests
 * PrinterGridRefresh, which brings the stored answers of a turn into the grid. Most tests open a
 * road::Conversation over a temporary database and feed answers either by calling answer directly
 * or through a FleetSimulator or WireAgent over UDP. Database checks go through column, which
 * commits the conversation's write batch first. Grid tests wait for the refresh's flushed signal,
 * then compare the grid with a full re-read through shownRows and RefreshPrinterGrid.
 */
#include "RoadFixture.h"

#include "Dataset.h"
#include "DatasetModel.h"
#include "FleetSimulator.h"
#include "PrinterGridRefresh.h"
#include "PrinterList.h"
#include "PrinterStatus.h"
#include "ShownRows.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

// Positions count from the lowest bit of the last octet, eight per octet, so in "001004" the 04 is
// position 2 and the 10 is position 12. In the cases, the lowest set position decides: 0 Ready, 2
// Out of Paper, 3 Out of Ribbon, 8 Printhead Hot, 12 Head Up, 16 Parsing Error. Positions 1, 4 and
// 39 give the unknown text, and no bit set gives no text at all.
TEST(PrinterStatusText, LowestSetBitDecides)
{
    struct Case {
        QByteArray octets;
        const char *text; // nullptr: no text
    };
    const Case cases[] = {
        {QByteArray::fromHex("001004"), "Out of Paper"}, // positions 12 and 2
        {QByteArray::fromHex("09"), "Ready"}, // positions 0 and 3
        {QByteArray::fromHex("000001"), "Ready"},
        {QByteArray::fromHex("02"), "Printer Status: Unknown"},
        {QByteArray::fromHex("08"), "Out of Ribbon"},
        {QByteArray::fromHex("0100"), "Printhead Hot"},
        {QByteArray::fromHex("001000"), "Head Up"},
        {QByteArray::fromHex("010000"), "Parsing Error"}, // lowest bit of the third octet from the end
        {QByteArray::fromHex("8000000000"), "Printer Status: Unknown"},
        {QByteArray::fromHex("f0"), "Printer Status: Unknown"},
        {QByteArray::fromHex("0000"), nullptr},
        {QByteArray(), nullptr},
    };
    for (const Case &test : cases) {
        // The hex of each case names it in any failure.
        SCOPED_TRACE(test.octets.toHex().toStdString());
        const std::optional<QString> text = PrinterStatus::statusText(test.octets);
        // A case without text must give no value, not an empty string.
        if (!test.text) {
            EXPECT_FALSE(text.has_value());
            continue;
        }
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, QString::fromLatin1(test.text));
    }
}

TEST(PrinterStatusStore, AnswersStoreOnlyWithFourFieldsAndAKnownKey)
{
    // The default port has no agent behind it; answers here are handed to the conversation
    // directly.
    road::Conversation c;
    c.db.addPrinter(QStringLiteral("K1"), QStringLiteral("127.0.9.1"));
    c.start();
    PrinterStatus status(*c.conversation, *c.dmod, c.errors);
    QSignalSpy stored(&status, &PrinterStatus::statusStored);
    // Fires true when a store begins and false when it ends, so each answer that is tried adds a
    // pair.
    QSignalSpy storing(&status, &PrinterStatus::storingChanged);
    // answer() turns each value back with toLatin1, and Latin-1 maps every byte 0–255 to one
    // character, so the raw octets survive the round trip.
    const QString octets = QString::fromLatin1(QByteArray::fromHex("001004"));
    const QString statusOid = QString::fromLatin1(SnmpObjects::StatusOID);
    const QString descrOid = QString::fromLatin1(SnmpObjects::SysDescr);

    // Three fields: nothing stored.
    c.answer(4, {octets, QStringLiteral("T, D, K1")}, 0, 0, QStringLiteral("127.0.9.1"), {statusOid, descrOid});
    // Only three pieces means no key is found, so the row keeps the "Unknown" the data module set
    // at start.
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Unknown"));
    // No bit set: the text stays.
    c.answer(4, {QString::fromLatin1(QByteArray::fromHex("0000")), QStringLiteral("T, D, 1, K1")}, 0, 0,
             QStringLiteral("127.0.9.1"), {statusOid, descrOid});
    // With no bit set, statusText has no value and the stored text is left as it was.
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Unknown"));
    // Blanks around the key.
    c.answer(4, {octets, QStringLiteral("T, D, 1,  K1 ")}, 0, 0, QStringLiteral("127.0.9.1"), {statusOid, descrOid});
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterStatus")).toString(),
              QStringLiteral("Out of Paper"));
    // An unknown key changes no row.
    c.answer(4, {QString::fromLatin1(QByteArray::fromHex("01")), QStringLiteral("T, D, 1, K2")}, 0, 0,
             QStringLiteral("127.0.9.2"), {statusOid, descrOid});
    // K2 has no row: the answer is not stored under another key.
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterStatus")).toString(),
              QStringLiteral("Out of Paper"));
    // The unknown key also adds no row.
    EXPECT_EQ(c.printerCount(), 1);
    // An error answer stores nothing.
    c.answer(4, {QString::fromLatin1(QByteArray::fromHex("01")), QStringLiteral("T, D, 1, K1")}, 2, 1,
             QStringLiteral("127.0.9.1"), {statusOid, descrOid});
    // Error status 2 at index 1: the answer is dropped before any store.
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterStatus")).toString(),
              QStringLiteral("Out of Paper"));

    EXPECT_EQ(stored.size(), 2);
    // The grid shows the stored text once the turn is over.
    QTRY_COMPARE(c.dmod->PrinterInfo->value(QStringLiteral("PrinterStatus")).toString(),
                 QStringLiteral("Out of Paper"));
    // Each of the four error-free answers began a store and ended it, the
    // one that ended early too: the window's hourglass goes again each time.
    ASSERT_EQ(storing.size(), 8);
    // Even entries are begins (true) and odd entries are ends (false), so no store ever overlaps
    // another.
    for (int i = 0; i < storing.size(); ++i)
        EXPECT_EQ(storing.at(i).at(0).toBool(), i % 2 == 0) << i;
}

// The key is the fourth of exactly four comma-separated pieces, empty
// pieces not counted.
TEST(PrinterStatusStore, TheKeyIsTheLastOfFourPiecesEmptyOnesLeftOut)
{
    road::Conversation c;
    c.db.addPrinter(QStringLiteral("K1"), QStringLiteral("127.0.9.1"));
    c.start();
    PrinterStatus status(*c.conversation, *c.dmod, c.errors);
    const QString statusOid = QString::fromLatin1(SnmpObjects::StatusOID);
    const QString descrOid = QString::fromLatin1(SnmpObjects::SysDescr);
    struct Case {
        const char *descr;
        bool stored;
    };
    const Case cases[] = {
        {"T, D, 1, K1", true}, {"T,,D, 1, K1", true},      {",T, D, 1, K1,,", true}, {"T, D, 1, K1, X", false},
        {"T, D, K1", false},   {"T, D, 1, \tK1 \r", true}, {"T, D, 1, , K1", false}, // a blank piece is not empty
        {"", false},
    };
    // Each case stores a status the row does not hold yet.
    const QByteArray octets[] = {QByteArray::fromHex("01"), QByteArray::fromHex("04")};
    // Starts from the status the data module gives every row.
    QString expected = QStringLiteral("Unknown");
    int next = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.descr);
        // next moves on only after a stored case. Each case therefore sends a pattern the row does
        // not hold yet, so a case that stores by mistake changes the column and fails the check.
        const QByteArray sent = octets[next % 2];
        c.answer(4, {QString::fromLatin1(sent), QString::fromLatin1(test.descr)}, 0, 0, QStringLiteral("127.0.9.1"),
                 {statusOid, descrOid});
        if (test.stored) {
            // The pattern that was sent decides the text only when the case is meant to store.
            expected = *PrinterStatus::statusText(sent);
            ++next;
        }
        EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterStatus")).toString(), expected);
    }
}

TEST(PrinterStatusUpdate, EveryPrinterIsAskedAndSilentOnesStayUnknown)
{
    FleetSimulator::Options options;
    options.count = 3;
    FleetSimulator fleet(options);
    QString error;
    ASSERT_TRUE(fleet.start(&error)) << error.toStdString();
    fleet.printer(0)->setStatus(QByteArray::fromHex("001004"));
    // A silent printer gets its request but never answers.
    fleet.printer(1)->silent = true;
    fleet.printer(2)->setStatus(QByteArray::fromHex("001000"));

    road::Conversation c(fleet.port());
    for (int i = 0; i < 3; ++i)
        c.db.addPrinter(fleet.printer(i)->identity().serial, fleet.address(i));
    // Set before start; as the later comment says, the data module then resets every status to
    // "Unknown".
    c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Ready'"));
    c.start();
    PrinterStatus status(*c.conversation, *c.dmod, c.errors);
    QSignalSpy stored(&status, &PrinterStatus::statusStored);
    Dataset *printers = c.dmod->PrinterInfo;
    const QString third = fleet.printer(2)->identity().serial;
    // Makes the third printer current, so the test can check the refresh keeps it current.
    ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), third));
    // The data module set every status to "Unknown"; make the grid show "Ready".
    c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Ready'"));
    // Re-reads only the silent printer's row, so the grid shows "Ready" there. That lets the test
    // see the update's "Unknown" replace it.
    printers->refreshRow(QStringLiteral("PrinterID"), fleet.printer(1)->identity().serial);

    status.UpdateStatus1Click();

    // Two answers stored; the silent printer adds none.
    QTRY_COMPARE(stored.size(), 2);
    EXPECT_EQ(c.column(fleet.printer(0)->identity().serial, QStringLiteral("PrinterStatus")).toString(),
              QStringLiteral("Out of Paper"));
    EXPECT_EQ(c.column(fleet.printer(1)->identity().serial, QStringLiteral("PrinterStatus")).toString(),
              QStringLiteral("Unknown"));
    EXPECT_EQ(c.column(third, QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Head Up"));
    // Every printer, the silent one too, was sent exactly one request.
    for (int i = 0; i < 3; ++i) {
        const QList<RequestRecord> requests = fleet.requests(i);
        ASSERT_EQ(requests.size(), 1) << i;
    }

    // Every stored status shows, the silent printer's "Unknown" too, and
    // the current printer is kept.
    QTRY_VERIFY(!c.conversation->gridRefresh().pending());
    EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), third);
    // A linear search by key, which leaves the current row alone, unlike locate.
    const auto shown = [printers](const QString &key) {
        for (int row = 0; row < printers->recordCount(); ++row)
            if (printers->value(row, QStringLiteral("PrinterID")).toString() == key)
                return printers->value(row, QStringLiteral("PrinterStatus")).toString();
        return QString();
    };
    EXPECT_EQ(shown(fleet.printer(0)->identity().serial), QStringLiteral("Out of Paper"));
    EXPECT_EQ(shown(fleet.printer(1)->identity().serial), QStringLiteral("Unknown"));
    EXPECT_EQ(shown(third), QStringLiteral("Head Up"));
    // A normal update opens no box.
    EXPECT_TRUE(c.prompter.shown().isEmpty());
}

TEST(PrinterStatusUpdate, ABoxRaisedByOneRefusedRowLeavesEveryOtherAnswerStoredAndShownWhileItIsOpen)
{
    // The first printer asked answers first and its row is refused, so its
    // answer's handling opens a box while the other answers are already
    // read and waiting behind it.
    const int count = 150;
    FleetSimulator::Options options;
    options.count = count;
    FleetSimulator fleet(options);
    QString error;
    ASSERT_TRUE(fleet.start(&error)) << error.toStdString();
    road::Conversation c(fleet.port());
    for (int i = 0; i < count; ++i) {
        fleet.printer(i)->setStatus(QByteArray::fromHex("001000"));
        c.db.addPrinter(fleet.printer(i)->identity().serial, fleet.address(i));
    }
    const QString refused = fleet.printer(0)->identity().serial;
    // The trigger lets the update write "Unknown" to the refused printer but aborts any other
    // status for it. Its first answer then fails with "row refused", which raises the box.
    c.db.execute(QStringLiteral("CREATE TRIGGER RefuseOne BEFORE UPDATE OF PrinterStatus ON tblPrinterInfo "
                                "WHEN NEW.PrinterID = '%1' AND NEW.PrinterStatus <> 'Unknown' "
                                "BEGIN SELECT RAISE(ABORT, 'row refused'); END")
                     .arg(refused));
    c.start();
    PrinterStatus status(*c.conversation, *c.dmod, c.errors);
    Dataset *printers = c.dmod->PrinterInfo;
    ASSERT_EQ(printers->recordCount(), count);

    // What the list shows for every printer but the refused one.
    const auto othersShown = [&] {
        int shown = 0;
        for (int row = 0; row < printers->recordCount(); ++row) {
            if (printers->value(row, QStringLiteral("PrinterID")).toString() != refused
                && printers->value(row, QStringLiteral("PrinterStatus")).toString() == QLatin1String("Head Up"))
                ++shown;
        }
        return shown;
    };
    // Stays −1 unless the hold runs, that is, unless the box opens.
    int shownWhileOpen = -1;
    // Gives the hold a way to end even if the other rows never all show.
    const QDeadlineTimer giveUp(5000);
    // Samples the list while the box is open; it ends once all 149 other printers show "Head Up",
    // or when the deadline has passed.
    c.prompter.holds << [&] {
        shownWhileOpen = othersShown();
        return shownWhileOpen == count - 1 || giveUp.hasExpired();
    };

    status.UpdateStatus1Click();

    // Waits for a box to have been shown and for none to be open any more.
    ASSERT_TRUE(waitUntil([&] { return !c.prompter.shown().isEmpty() && c.prompter.openNow() == 0; }, 8000));
    EXPECT_TRUE(c.prompter.shown().first().text.contains(QStringLiteral("row refused")))
        << c.prompter.shown().first().text.toStdString();
    // Every other answer was stored and shown while the box was still open.
    EXPECT_EQ(shownWhileOpen, count - 1);
    // The refused printer keeps the "Unknown" of the update.
    c.flush();
    // The aborted store leaves the update's "Unknown" in place.
    EXPECT_EQ(c.column(refused, QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Unknown"));
    EXPECT_EQ(c.column(fleet.printer(count - 1)->identity().serial, QStringLiteral("PrinterStatus")).toString(),
              QStringLiteral("Head Up"));
}

TEST(PrinterStatusUpdate, EmptyGridShowsTheGuardAndSendsNothing)
{
    FleetSimulator::Options options;
    options.count = 2;
    FleetSimulator fleet(options);
    ASSERT_TRUE(fleet.start());
    road::Conversation c(fleet.port());
    c.db.addPrinter(fleet.printer(0)->identity().serial, fleet.address(0));
    c.start();
    PrinterStatus status(*c.conversation, *c.dmod, c.errors);
    // Written after start, so only the database holds "Head Up". The unchanged value below shows
    // that the guard stopped the command before it reset any status.
    c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Head Up'"));
    // A filter that hides every printer counts as an empty grid.
    c.dmod->PrinterInfo->setFilter([](const Dataset::Record &) { return false; });
    c.dmod->PrinterInfo->setFiltered(true);

    status.UpdateStatus1Click();

    ASSERT_EQ(c.prompter.shown().size(), 1);
    EXPECT_EQ(c.prompter.lastText(), QStringLiteral("No printers available to perform this action!"));
    EXPECT_EQ(c.column(fleet.printer(0)->identity().serial, QStringLiteral("PrinterStatus")).toString(),
              QStringLiteral("Head Up"));
    // A request sent after the command arrives after any the command sent.
    status.SendStatusRequest(fleet.address(1));
    QTRY_COMPARE(fleet.requests(1).size(), 1);
    EXPECT_TRUE(fleet.requests(0).isEmpty());
}

TEST(PrinterStatusUpdate, StatusRequestNamesTheStatusAndDescriptionAndComesBackAsAStatusAnswer)
{
    road::WireAgent agent;
    ASSERT_TRUE(agent.bind());
    road::Conversation c(agent.port());
    c.start();
    PrinterStatus status(*c.conversation, *c.dmod, c.errors);
    // The conversation sends to the agent's port, so the request reaches this agent.
    status.SendStatusRequest(QStringLiteral("127.0.0.1"));

    ber::Message request;
    ASSERT_TRUE(agent.receive(request));
    // A get request under "public" with two bindings: the status object first, then sysDescr.
    EXPECT_EQ(request.pdu, ber::TagGetRequest);
    EXPECT_EQ(request.community, "public");
    ASSERT_EQ(request.varBinds.size(), 2u);
    EXPECT_EQ(ber::oidToText(request.varBinds[0].oid), "1.3.6.1.4.1.5927.2.1.1.0");
    EXPECT_EQ(ber::oidToText(request.varBinds[1].oid), "1.3.6.1.2.1.1.1.0");

    QSignalSpy answers(c.conversation, &SnmpConversation::statusAnswer);
    // Reusing the request keeps its request id and community, so the conversation can match the
    // reply to what it sent.
    request.pdu = ber::TagGetResponse;
    request.varBinds[0].type = ber::TagOctetString;
    // Two bytes with an embedded zero; the explicit length keeps the zero.
    request.varBinds[0].value = std::string("\x00\x10", 2);
    request.varBinds[1].type = ber::TagOctetString;
    request.varBinds[1].value = "TX200, DT, 1.07, S0000001";
    ASSERT_TRUE(agent.reply(request));
    ASSERT_TRUE(answers.wait(2000));
    // The signal carries the description first and the status octets second.
    EXPECT_EQ(answers.first().at(0).toString(), QStringLiteral("TX200, DT, 1.07, S0000001"));
    EXPECT_EQ(answers.first().at(1).toByteArray(), QByteArray("\x00\x10", 2));
}

TEST(PrinterGridRefresh, AGridSortedByStatusTakesItsNewOrderWithTheAnswers)
{
    road::Conversation c;
    for (int i = 1; i <= 3; ++i)
        c.db.addPrinter(QStringLiteral("K%1").arg(i), QStringLiteral("127.0.9.%1").arg(i));
    c.start();
    PrinterStatus status(*c.conversation, *c.dmod, c.errors);
    Dataset *printers = c.dmod->PrinterInfo;
    // All statuses start as "Unknown", so the key decides the first order.
    printers->setSortFields({QStringLiteral("PrinterStatus"), QStringLiteral("PrinterID")});
    ASSERT_EQ(shownKeys(printers), (QStringList{"K1", "K2", "K3"}));
    // K2 is current and stays current through the reorder.
    ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), QStringLiteral("K2")));

    const QStringList oids = {QString::fromLatin1(SnmpObjects::StatusOID), QString::fromLatin1(SnmpObjects::SysDescr)};
    c.answer(4, {QString::fromLatin1(QByteArray::fromHex("001000")), QStringLiteral("T, D, 1, K3")}, 0, 0,
             QStringLiteral("127.0.9.3"), oids); // Head Up
    c.answer(4, {QString::fromLatin1(QByteArray::fromHex("000004")), QStringLiteral("T, D, 1, K1")}, 0, 0,
             QStringLiteral("127.0.9.1"), oids); // Out of Paper
    // The answers are stored, but the grid has not been updated yet.
    ASSERT_TRUE(c.conversation->gridRefresh().pending());
    QSignalSpy flushed(&c.conversation->gridRefresh(), &PrinterGridRefresh::flushed);
    ASSERT_TRUE(flushed.wait(3000));

    // Sorted by text, "Head Up" comes before "Out of Paper", which comes before "Unknown": K3, K1,
    // then K2.
    EXPECT_EQ(shownKeys(printers), (QStringList{"K3", "K1", "K2"}));
    // The current printer is kept.
    EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), QStringLiteral("K2"));
    EXPECT_EQ(printers->value(0, QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Head Up"));
}

TEST(PrinterGridRefresh, AGridFilteredByNameTakesRenamedPrintersInAndOut)
{
    road::Conversation c;
    c.db.addPrinter(QStringLiteral("K1"), QStringLiteral("127.0.9.1"), QStringLiteral("Line 1"));
    c.db.addPrinter(QStringLiteral("K2"), QStringLiteral("127.0.9.2"), QStringLiteral("Office"));
    c.db.addPrinter(QStringLiteral("K3"), QStringLiteral("127.0.9.3"), QStringLiteral("Line 3"));
    c.start();
    Dataset *printers = c.dmod->PrinterInfo;
    printers->setFilter([](const Dataset::Record &record) {
        return record.value(QStringLiteral("PrinterName")).toString().startsWith(QLatin1String("Line"));
    });
    printers->setFiltered(true);
    ASSERT_EQ(shownKeys(printers), (QStringList{"K1", "K3"}));

    QSignalSpy flushed(&c.conversation->gridRefresh(), &PrinterGridRefresh::flushed);
    c.identity(QStringLiteral("127.0.9.1"), QStringLiteral("Spare"), QString(), QStringLiteral("T, D, 1, K1"));
    c.identity(QStringLiteral("127.0.9.2"), QStringLiteral("Line 2"), QString(), QStringLiteral("T, D, 1, K2"));
    ASSERT_TRUE(flushed.wait(3000));

    EXPECT_EQ(shownKeys(printers), (QStringList{"K2", "K3"}));
}

TEST(PrinterGridRefresh, ChangedRowsAreReReadOneByOneUnlessTheyAreALargeShare)
{
    struct Case {
        int printers;
        int changed; // P00001.. renamed in the database
        int gridResets; // 0: the changed rows were re-read one by one
    };
    // From these cases, 40% and 20% of the rows are re-read one by one, while 50% resets the grid.
    const Case cases[] = {
        {100, 40, 0},
        {1000, 200, 0},
        {400, 200, 1},
    };
    // Pads to five digits (P00001), so the text comparison in the UPDATE below follows the
    // numbers.
    const auto keyOf = [](int n) { return QStringLiteral("P%1").arg(n, 5, 10, QLatin1Char('0')); };
    for (const Case &test : cases) {
        SCOPED_TRACE(QStringLiteral("%1 of %2").arg(test.changed).arg(test.printers).toStdString());
        road::Conversation c;
        c.db.addPrinters(test.printers);
        c.start();
        Dataset *printers = c.dmod->PrinterInfo;
        // A current row near the end, to check that neither path loses it.
        const QString current = keyOf(test.printers - 3);
        ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), current));
        QSignalSpy resets(printers->model(), &QAbstractItemModel::modelReset);
        c.db.execute(
            QStringLiteral("UPDATE tblPrinterInfo SET PrinterName = 'Renamed ' || PrinterID WHERE PrinterID <= ?"),
            {keyOf(test.changed)});

        PrinterGridRefresh &refresh = c.conversation->gridRefresh();
        // Each changed key is queued; the refresh decides at flush time whether to re-read rows
        // one by one or reset the grid.
        for (int n = 1; n <= test.changed; ++n)
            refresh.requestRow(keyOf(n));
        QSignalSpy flushed(&refresh, &PrinterGridRefresh::flushed);
        ASSERT_TRUE(flushed.wait(3000));

        EXPECT_EQ(resets.size(), test.gridResets);
        EXPECT_EQ(printers->recordCount(), test.printers);
        EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), current);
        int mismatches = 0;
        for (int row = 0; row < printers->recordCount(); ++row) {
            const QString key = printers->value(row, QStringLiteral("PrinterID")).toString();
            const int n = key.mid(1).toInt();
            // Unchanged rows keep the name addPrinters gave them, "Printer n".
            const QString want = n <= test.changed ? QStringLiteral("Renamed ") + key
                                                   : QStringLiteral("Printer %1").arg(n);
            const QString shown = printers->value(row, QStringLiteral("PrinterName")).toString();
            // Only the first three mismatches are reported, so a large failure stays readable.
            if (shown != want && ++mismatches <= 3)
                ADD_FAILURE() << key.toStdString() << " shows " << shown.toStdString() << ", not "
                              << want.toStdString();
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(PrinterGridRefresh, ABurstOfStatusAnswersShowsEveryStatusWithoutResettingTheGrid)
{
    struct Case {
        int printers;
        int answered; // P00001.. answer in one turn
    };
    const Case cases[] = {
        {100, 40},
        {1000, 200},
        {400, 400},
    };
    const QStringList oids = {QString::fromLatin1(SnmpObjects::StatusOID), QString::fromLatin1(SnmpObjects::SysDescr)};
    const QByteArray octets[] = {QByteArray::fromHex("000001"), QByteArray::fromHex("000004"),
                                 QByteArray::fromHex("001000")};
    const QString texts[] = {QStringLiteral("Ready"), QStringLiteral("Out of Paper"), QStringLiteral("Head Up")};
    const auto keyOf = [](int n) { return QStringLiteral("P%1").arg(n, 5, 10, QLatin1Char('0')); };

    for (const Case &test : cases) {
        SCOPED_TRACE(QStringLiteral("%1 of %2").arg(test.answered).arg(test.printers).toStdString());
        road::Conversation c;
        c.db.addPrinters(test.printers);
        c.start();
        PrinterStatus status(*c.conversation, *c.dmod, c.errors);
        QSignalSpy stored(&status, &PrinterStatus::statusStored);
        Dataset *printers = c.dmod->PrinterInfo;
        ASSERT_EQ(printers->recordCount(), test.printers);
        const QString current = keyOf(7);
        ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), current));
        QSignalSpy resets(printers->model(), &QAbstractItemModel::modelReset);

        QHash<QString, QString> expected;
        // An answer in the middle of the burst fails; for 40 answers that is P00020.
        const int failing = test.answered / 2;
        for (int n = 1; n <= test.answered; ++n) {
            const QString key = keyOf(n);
            // n % 3 cycles Ready, Out of Paper and Head Up, so neighbouring rows get different
            // texts.
            const QString answer = QString::fromLatin1(octets[n % 3]);
            if (n == failing) {
                // An error answer in the middle of the burst stores nothing.
                c.answer(4, {answer, QStringLiteral("T, D, 1, %1").arg(key)}, 2, 1,
                         QStringLiteral("127.0.9.%1").arg(n % 256), oids);
                continue;
            }
            c.answer(4, {answer, QStringLiteral("T, D, 1, %1").arg(key)}, 0, 0,
                     QStringLiteral("127.0.9.%1").arg(n % 256), oids);
            expected.insert(key, texts[n % 3]);
        }
        // A late second answer of the first printer: the last word counts.
        c.answer(4, {QString::fromLatin1(QByteArray::fromHex("08")), QStringLiteral("T, D, 1, %1").arg(keyOf(1))}, 0, 0,
                 QStringLiteral("127.0.9.1"), oids);
        expected.insert(keyOf(1), QStringLiteral("Out of Ribbon"));
        // answered − 1 stores in the loop plus the late one: for 40 answers, 39 + 1 = 40.
        EXPECT_EQ(stored.size(), test.answered);

        ASSERT_TRUE(c.conversation->gridRefresh().pending());
        QSignalSpy flushed(&c.conversation->gridRefresh(), &PrinterGridRefresh::flushed);
        ASSERT_TRUE(flushed.wait(3000));

        // Even 400 answers out of 400 rows reach the grid without a reset.
        EXPECT_EQ(resets.size(), 0);
        EXPECT_EQ(printers->recordCount(), test.printers);
        EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), current);
        int mismatches = 0;
        for (int row = 0; row < printers->recordCount(); ++row) {
            const QString key = printers->value(row, QStringLiteral("PrinterID")).toString();
            // Rows that got no answer, or got the failing one, keep "Unknown".
            const QString want = expected.value(key, QStringLiteral("Unknown"));
            const QString shown = printers->value(row, QStringLiteral("PrinterStatus")).toString();
            if (shown != want && ++mismatches <= 3)
                ADD_FAILURE() << key.toStdString() << " shows " << shown.toStdString() << ", not "
                              << want.toStdString();
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(c.column(keyOf(1), QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Out of Ribbon"));
        EXPECT_EQ(c.column(keyOf(failing), QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Unknown"));
        // The last answer's text comes from the same cycle: texts[answered % 3].
        EXPECT_EQ(c.column(keyOf(test.answered), QStringLiteral("PrinterStatus")).toString(), texts[test.answered % 3]);
    }
}

namespace {

// The printer list as a case shows it: as read, sorted by status, or only the
// rows `keep` accepts.
enum class View { Plain, SortedByStatus, Filtered };

// keep is used only for the filtered view and is moved into the dataset; a plain view leaves the
// list as read.
void showList(Dataset &printers, View view, Dataset::RowFilter keep)
{
    if (view == View::SortedByStatus)
        printers.setSortFields({QStringLiteral("PrinterStatus"), QStringLiteral("PrinterID")});
    if (view == View::Filtered) {
        printers.setFilter(std::move(keep));
        printers.setFiltered(true);
    }
}

} // namespace

TEST(PrinterGridRefresh, StatusAnswersLeaveTheGridAsAFullReReadWould)
{
    enum class Rename { None, BeforeTheStatus, AfterTheStatus }; // K2 answers its identity in the same turn
    struct Case {
        const char *name;
        View view;
        bool k4AddedAfterTheRead; // stored after the list was read, then answers
        Rename rename;
        QStringList shown; // after the turn
        const char *current; // an identity answer makes its printer current
    };
    // Sorted by status, K2's "Out of Paper" comes before the two "Ready" rows. Filtered on
    // "Ready", K2 drops out and K3, which was "Head Up", comes in. K4 is added after the list was
    // read and shows once it answers, last by key.
    const Case cases[] = {
        {"plain", View::Plain, false, Rename::None, {"K1", "K2", "K3"}, "K1"},
        {"sorted by status", View::SortedByStatus, false, Rename::None, {"K2", "K1", "K3"}, "K1"},
        {"filtered on status", View::Filtered, false, Rename::None, {"K1", "K3"}, "K1"},
        {"a printer the list does not hold", View::Plain, true, Rename::None, {"K1", "K2", "K3", "K4"}, "K1"},
        {"... sorted by status", View::SortedByStatus, true, Rename::None, {"K2", "K1", "K3", "K4"}, "K1"},
        {"... filtered on status", View::Filtered, true, Rename::None, {"K1", "K3", "K4"}, "K1"},
        {"renamed before its status", View::SortedByStatus, false, Rename::BeforeTheStatus, {"K2", "K1", "K3"}, "K2"},
        {"renamed after its status",
         View::Filtered,
         false,
         Rename::AfterTheStatus,
         {"K1", "K3"},
         "K1"}, // K2 is not shown
    };
    const QStringList oids = {QString::fromLatin1(SnmpObjects::StatusOID), QString::fromLatin1(SnmpObjects::SysDescr)};
    const QHash<QString, QString> answers = {
        {"K1", QString::fromLatin1(QByteArray::fromHex("000001"))}, // Ready, as before
        {"K2", QString::fromLatin1(QByteArray::fromHex("000004"))}, // Out of Paper
        {"K3", QString::fromLatin1(QByteArray::fromHex("000001"))}, // Ready
        {"K4", QString::fromLatin1(QByteArray::fromHex("000001"))}, // Ready
    };
    const QHash<QString, QString> statuses = {
        {"K1", "Ready"}, {"K2", "Out of Paper"}, {"K3", "Ready"}, {"K4", "Ready"}};

    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        road::Conversation c;
        c.db.addPrinter(QStringLiteral("K1"), QStringLiteral("127.0.1.1"), QStringLiteral("One"));
        c.db.addPrinter(QStringLiteral("K2"), QStringLiteral("127.0.1.2"), QStringLiteral("Two"));
        c.db.addPrinter(QStringLiteral("K3"), QStringLiteral("127.0.1.3"), QStringLiteral("Three"));
        c.start();
        // The console starts with every status Unknown; these are from an earlier update.
        c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Ready' WHERE PrinterID = 'K1'"));
        c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Head Up' WHERE PrinterID = 'K3'"));
        // Reads these statuses into the grid before any view is applied.
        RefreshPrinterGrid(*c.dmod);
        PrinterStatus status(*c.conversation, *c.dmod, c.errors);
        Dataset *printers = c.dmod->PrinterInfo;
        showList(*printers, test.view, [](const Dataset::Record &record) {
            return record.value(QStringLiteral("PrinterStatus")).toString() == QLatin1String("Ready");
        });
        ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), QStringLiteral("K1")));
        if (test.k4AddedAfterTheRead)
            c.db.addPrinter(QStringLiteral("K4"), QStringLiteral("127.0.1.4"), QStringLiteral("Four"), QString(),
                            QStringLiteral("Unknown"));
        // K4 is in the database but not in the list read before it was added.
        ASSERT_FALSE(printers->locate(QStringLiteral("PrinterID"), QStringLiteral("K4")));
        // Makes K1 current again after the failed search, before the turn begins.
        ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), QStringLiteral("K1")));

        const auto renameK2 = [&] {
            // An identity answer renames K2 and, as the case table notes, makes it current unless
            // the view does not show it.
            c.identity(QStringLiteral("127.0.1.2"), QStringLiteral("Renamed"), QString(),
                       QStringLiteral("T, D, 1, K2"));
        };
        QStringList answering = {"K1", "K2", "K3"};
        if (test.k4AddedAfterTheRead)
            answering << "K4";
        for (const QString &key : std::as_const(answering)) {
            if (key == QLatin1String("K2") && test.rename == Rename::BeforeTheStatus)
                renameK2();
            // The source address ends in the key's number: K3 answers from 127.0.1.3.
            c.answer(4, {answers.value(key), QStringLiteral("T, D, 1, %1").arg(key)}, 0, 0,
                     QStringLiteral("127.0.1.%1").arg(key.mid(1)), oids);
            if (key == QLatin1String("K2") && test.rename == Rename::AfterTheStatus)
                renameK2();
        }
        QSignalSpy flushed(&c.conversation->gridRefresh(), &PrinterGridRefresh::flushed);
        ASSERT_TRUE(flushed.wait(3000));

        EXPECT_EQ(shownKeys(printers), test.shown);
        EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), QString::fromLatin1(test.current));
        for (int row = 0; row < printers->recordCount(); ++row) {
            const QString key = printers->value(row, QStringLiteral("PrinterID")).toString();
            EXPECT_EQ(printers->value(row, QStringLiteral("PrinterStatus")).toString(), statuses.value(key))
                << key.toStdString();
        }
        if (test.rename != Rename::None) {
            EXPECT_EQ(c.column(QStringLiteral("K2"), QStringLiteral("PrinterName")).toString(),
                      QStringLiteral("Renamed"));
        }

        // Every value, of the type a read gives it, where a read of the whole list puts it.
        const QStringList afterTheTurn = shownRows(printers);
        // A full re-read must change neither the rows nor the current printer.
        RefreshPrinterGrid(*c.dmod);
        EXPECT_EQ(afterTheTurn, shownRows(printers));
        EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), QString::fromLatin1(test.current));
    }
}

TEST(PrinterStatusUpdate, EveryUnknownShowsAsAFullReReadWouldWhateverElseChanged)
{
    enum class Before {
        Nothing,
        RenamedByAnotherProgram,
        AddedByAnotherProgram,
        RenamedHereNotReRead,
        AnAnswerNotYetShown
    };
    struct Case {
        const char *name;
        Before before; // in the turn of the click, before it
        View view;
        // True only when the click's reset can show at once. The other cases need changes the grid
        // has not seen, so the re-read has to come first.
        bool shownAtOnce; // the list took the reset without waiting for a re-read
        QStringList shown; // after the turn
        const char *current;
    };
    const Case cases[] = {
        {"nothing else", Before::Nothing, View::Plain, true, {"K1", "K2", "K3"}, "K2"},
        {"sorted by status", Before::Nothing, View::SortedByStatus, true, {"K1", "K2", "K3"}, "K2"},
        {"filtered on status", Before::Nothing, View::Filtered, true, {"K1", "K2", "K3"}, "K2"},
        {"renamed by another program", Before::RenamedByAnotherProgram, View::Plain, false, {"K1", "K2", "K3"}, "K2"},
        {"added by another program",
         Before::AddedByAnotherProgram,
         View::SortedByStatus,
         false,
         {"K1", "K2", "K3", "K4"},
         "K2"},
        {"renamed here, not re-read", Before::RenamedHereNotReRead, View::Plain, false, {"K1", "K2", "K3"}, "K2"},
        {"an answer not yet shown", Before::AnAnswerNotYetShown, View::Filtered, false, {"K1", "K2", "K3"}, "K2"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        FleetSimulator::Options options;
        options.count = 3;
        FleetSimulator fleet(options);
        QString error;
        ASSERT_TRUE(fleet.start(&error)) << error.toStdString();
        for (int i = 0; i < 3; ++i)
            fleet.printer(i)->silent = true;
        road::Conversation c(fleet.port());
        for (int i = 0; i < 3; ++i)
            c.db.addPrinter(QStringLiteral("K%1").arg(i + 1), fleet.address(i),
                            QStringLiteral("Printer %1").arg(i + 1));
        c.start();
        // Statuses of an earlier update (the console starts with every one Unknown).
        c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Ready' WHERE PrinterID <> 'K3'"));
        c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Head Up' WHERE PrinterID = 'K3'"));
        RefreshPrinterGrid(*c.dmod);
        PrinterStatus status(*c.conversation, *c.dmod, c.errors);
        Dataset *printers = c.dmod->PrinterInfo;
        // K3 starts hidden. Once every status is "Unknown" it passes the filter, which is why
        // every case ends with K1, K2 and K3.
        showList(*printers, test.view, [](const Dataset::Record &record) {
            return record.value(QStringLiteral("PrinterStatus")).toString() != QLatin1String("Head Up");
        });
        ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), QStringLiteral("K2")));

        switch (test.before) {
        case Before::Nothing:
            break;
        case Before::RenamedByAnotherProgram:
            // Written through the fixture's own connection, so the grid does not know about it.
            c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterName = 'Elsewhere' WHERE PrinterID = 'K1'"));
            break;
        case Before::AddedByAnotherProgram:
            c.db.addPrinter(QStringLiteral("K4"), QStringLiteral("127.0.1.4"), QStringLiteral("Printer 4"));
            break;
        case Before::RenamedHereNotReRead:
            // Written through the data module's own connection, but no row is re-read.
            c.dmod->PrintersDB->execute(
                QStringLiteral("UPDATE tblPrinterInfo SET PrinterName = 'Here' WHERE PrinterID = 'K1'"));
            break;
        case Before::AnAnswerNotYetShown:
            // K3 answers "Ready" in the turn before the click: the click's reset overwrites it.
            c.answer(4, {QString::fromLatin1(QByteArray::fromHex("000001")), QStringLiteral("T, D, 1, K3")}, 0, 0,
                     fleet.address(2),
                     {QString::fromLatin1(SnmpObjects::StatusOID), QString::fromLatin1(SnmpObjects::SysDescr)});
            break;
        }
        QSignalSpy flushed(&c.conversation->gridRefresh(), &PrinterGridRefresh::flushed);
        status.UpdateStatus1Click();

        // Sampled straight after the click, before the event loop runs; an empty grid never counts
        // as all "Unknown".
        bool allUnknown = printers->recordCount() > 0;
        for (int row = 0; row < printers->recordCount(); ++row)
            allUnknown = allUnknown
                         && printers->value(row, QStringLiteral("PrinterStatus")).toString()
                                == QLatin1String("Unknown");
        EXPECT_EQ(allUnknown, test.shownAtOnce);
        ASSERT_TRUE(flushed.wait(3000));

        EXPECT_EQ(shownKeys(printers), test.shown);
        EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), QString::fromLatin1(test.current));
        for (int row = 0; row < printers->recordCount(); ++row)
            EXPECT_EQ(printers->value(row, QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Unknown"))
                << row;
        const QStringList afterTheTurn = shownRows(printers);
        RefreshPrinterGrid(*c.dmod);
        EXPECT_EQ(afterTheTurn, shownRows(printers));
        // Each silent printer was still asked exactly once.
        for (int i = 0; i < 3; ++i)
            QTRY_COMPARE(fleet.requests(i).size(), 1);
    }
}
