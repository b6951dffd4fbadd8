/*
 * Tests how the conversation turns SNMP answers into inventory rows, log lines, boxes and signals.
 * Identity answers are split from their description into type, firmware and key, then stored as a
 * new printer or as an update of a known one; duplicate addresses and over-long keys are refused
 * with an error box. Error answers give one log line each, and profile answers reach their
 * handlers only without error. Each test builds a road::Conversation, seeds its database before
 * start(), feeds answers through identity() or answer(), then reads rows through column() and
 * printerCount(). The grid's re-read waits for the event loop, so tests poll it with QTRY_COMPARE.
 */
#include "RoadFixture.h"

#include "DateTime.h"
#include "Dataset.h"
#include "PrinterGridRefresh.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using road::Conversation;

namespace {

// Sent as the first value of an answer, this marks the sender as a printer; dispatch tests send a
// different identifier to get the non-printer path.
const QString PrinterOid = QString::fromLatin1(SnmpObjects::PrinterSysObjectID);

// The PrinterID of the printer list's current row, which is the row the grid shows as selected.
QString currentKey(const Conversation &c)
{
    return c.dmod->PrinterInfo->value(QStringLiteral("PrinterID")).toString();
}

} // namespace

// Only a description of exactly four comma-separated pieces, once empty pieces are dropped, is
// stored: type is the first piece, firmware the third and key the fourth.
TEST(IdentityAnswer, DescriptionsAreSplitIntoTypeFirmwareAndKey)
{
    struct Case {
        const char *description;
        bool stored;
        const char *type;
        const char *firmware;
        const char *key;
    };
    // Worked case: "TX300,, TT, 2.01, K2" loses its empty piece and becomes TX300 | TT | 2.01 |
    // K2, so it is stored. "TX500, DT, K4" has three pieces and the fifth case has five, so
    // neither is stored.
    const Case cases[] = {
        {"TX200, DT, 1.07, K1", true, "TX200", "1.07", "K1"},
        // The empty piece between two commas is dropped.
        {"TX300,, TT, 2.01, K2", true, "TX300", "2.01", "K2"},
        // Blanks around key and firmware go, a leading blank of the type stays.
        {" TX400, DT,  3.00 ,  K3 ", true, " TX400", "3.00", "K3"},
        {"TX500, DT, K4", false, "", "", "K4"},
        {"TX600, DT, 1.0, K5, extra", false, "", "", "K5"},
        {"", false, "", "", ""},
    };
    Conversation c;
    c.start();
    // Each case answers from its own address 127.0.9.N, so no case trips the duplicate-address
    // check. host is incremented after use, which is why IPByte4 is compared with host - 1.
    int host = 1;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.description);
        const int before = c.printerCount();
        c.identity(QStringLiteral("127.0.9.%1").arg(host++), QStringLiteral("Name"), QStringLiteral("Loc"),
                   QString::fromLatin1(test.description));
        // A refused description adds no row; the checks after the loop show it also adds no log
        // line and no box.
        if (!test.stored) {
            EXPECT_EQ(c.printerCount(), before);
            continue;
        }
        const QString key = QString::fromLatin1(test.key);
        EXPECT_EQ(c.printerCount(), before + 1);
        EXPECT_EQ(c.column(key, QStringLiteral("PrinterType")).toString(), QString::fromLatin1(test.type));
        EXPECT_EQ(c.column(key, QStringLiteral("FirmwareVersion")).toString(), QString::fromLatin1(test.firmware));
        // A new printer starts as Ready and New, with a NULL profile.
        EXPECT_EQ(c.column(key, QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Ready"));
        EXPECT_TRUE(c.column(key, QStringLiteral("New")).toBool());
        EXPECT_TRUE(c.column(key, QStringLiteral("ProfileID")).isNull());
        EXPECT_EQ(c.column(key, QStringLiteral("IPByte4")).toInt(), host - 1);
        // The new printer is the grid's current row.
        EXPECT_EQ(currentKey(c), key);
    }
    // No case, stored or refused, writes to the log or shows a box.
    EXPECT_TRUE(c.log->lines().isEmpty());
    EXPECT_TRUE(c.prompter.shown().isEmpty());
}

TEST(IdentityAnswer, OneBlankNameIsEmptyForNewAndKeptForKnownPrinters)
{
    Conversation c;
    c.start();
    // The first answer creates K1, so a lone blank name and location are stored as empty text
    // rather than as NULL.
    c.identity(QStringLiteral("127.0.9.1"), QStringLiteral(" "), QStringLiteral(" "),
               QStringLiteral("TX200, DT, 1.07, K1"));
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterName")).toString(), QString());
    EXPECT_FALSE(c.column(QStringLiteral("K1"), QStringLiteral("PrinterName")).isNull());
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterLocation")).toString(), QString());

    // The same answer again now updates a known printer, and this time the single blank is kept as
    // it came.
    c.identity(QStringLiteral("127.0.9.1"), QStringLiteral(" "), QStringLiteral(" "),
               QStringLiteral("TX200, DT, 1.07, K1"));
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterName")).toString(), QStringLiteral(" "));
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterLocation")).toString(), QStringLiteral(" "));
}

TEST(IdentityAnswer, KnownPrinterIsUpdatedAndKeepsNewProfileAndStatus)
{
    Conversation c;
    // K0 exists so that the cursor can be parked on another row at 257.
    c.db.addPrinter(QStringLiteral("K0"), QStringLiteral("127.0.9.5"), QStringLiteral("Zero"));
    c.db.addPrinter(QStringLiteral("K1"), QStringLiteral("127.0.9.9"), QStringLiteral("Old"),
                    QStringLiteral("Old place"), QStringLiteral("Ready"), QStringLiteral("TX1"), QStringLiteral("0.9"));
    // K1 gets a profile and loses New, so the test can check that an update leaves both alone.
    c.db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('Office', '')"));
    c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = (SELECT MAX(ProfileID) FROM tblProfiles), "
                                "New = 0 WHERE PrinterID = 'K1'"));
    c.start();
    // The status is changed after start() to a value a new printer never gets; the update must
    // keep 'Head Up'.
    c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Head Up' WHERE PrinterID = 'K1'"));
    // With the cursor on K0, the later check that the grid stands on K1 proves the answer moved
    // it.
    ASSERT_TRUE(c.dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), QStringLiteral("K0")));
    const QVariant profile = c.column(QStringLiteral("K1"), QStringLiteral("ProfileID"));

    // Known key K1 answers from a new address. The description's blanks survive in the type (" TX2
    // ") but are trimmed from the firmware ("2.0").
    c.identity(QStringLiteral("127.0.9.10"), QStringLiteral("New name"), QStringLiteral("New place"),
               QStringLiteral(" TX2 , DT, 2.0 , K1"));

    EXPECT_EQ(c.printerCount(), 2);
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterName")).toString(), QStringLiteral("New name"));
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterLocation")).toString(),
              QStringLiteral("New place"));
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterType")).toString(), QStringLiteral(" TX2 "));
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("FirmwareVersion")).toString(), QStringLiteral("2.0"));
    // IPByte4 follows the new address, 10, rather than keeping the stored 9.
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("IPByte4")).toInt(), 10);
    EXPECT_FALSE(c.column(QStringLiteral("K1"), QStringLiteral("New")).toBool());
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Head Up"));
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("ProfileID")), profile);

    // The grid re-reads once the turn is over and keeps the answering printer.
    QTRY_COMPARE(c.conversation->gridRefresh().pending(), false);
    EXPECT_EQ(currentKey(c), QStringLiteral("K1"));
    EXPECT_EQ(c.dmod->PrinterInfo->value(QStringLiteral("IPAddr")).toString(), QStringLiteral("127.0.9.10"));
    EXPECT_EQ(c.dmod->PrinterInfo->value(QStringLiteral("PrinterName")).toString(), QStringLiteral("New name"));
}

TEST(IdentityAnswer, KnownPrinterHiddenByTheFilterIsUpdatedNotInsertedAgain)
{
    Conversation c;
    c.db.addPrinter(QStringLiteral("K1"), QStringLiteral("127.0.9.9"), QStringLiteral("Old"));
    c.start();
    Dataset *printers = c.dmod->PrinterInfo;
    // A filter that rejects every record empties the list. A lookup made only through the list
    // would miss K1; the stored row must still be found and updated.
    printers->setFilter([](const Dataset::Record &) { return false; });
    printers->setFiltered(true);
    ASSERT_TRUE(printers->isEmpty());

    c.identity(QStringLiteral("127.0.9.9"), QStringLiteral("Renamed"), QString(), QStringLiteral("T, D, 1, K1"));

    EXPECT_EQ(c.printerCount(), 1);
    EXPECT_EQ(c.column(QStringLiteral("K1"), QStringLiteral("PrinterName")).toString(), QStringLiteral("Renamed"));
    EXPECT_TRUE(c.prompter.shown().isEmpty());
}

TEST(IdentityAnswer, NewKeyAtAStoredAddressShowsTheDuplicateBoxAndStoresNothing)
{
    Conversation c;
    c.db.addPrinter(QStringLiteral("K1"), QStringLiteral("127.0.9.9"), QStringLiteral("First"));
    c.start();

    // K2 is a new key at K1's stored address, so it is refused: one error box, no row.
    c.identity(QStringLiteral("127.0.9.9"), QStringLiteral("Intruder"), QString(), QStringLiteral("T, D, 1, K2"));

    ASSERT_EQ(c.prompter.shown().size(), 1);
    EXPECT_EQ(c.prompter.shown().first().kind, Prompter::Kind::Error);
    EXPECT_EQ(c.prompter.lastText(), QStringLiteral("Attempt To Add Printer With\n\rDuplicate IP Address Failed."));
    EXPECT_EQ(c.printerCount(), 1);
    // column() gives NULL because K2 has no row at all.
    EXPECT_TRUE(c.column(QStringLiteral("K2"), QStringLiteral("PrinterID")).isNull());
    // The list is left browsing and still holds only K1, not an unfinished insert.
    EXPECT_EQ(c.dmod->PrinterInfo->state(), Dataset::State::Browse);
    EXPECT_EQ(c.dmod->PrinterInfo->recordCount(), 1);

    // The next answer is handled normally.
    c.identity(QStringLiteral("127.0.9.10"), QStringLiteral("Second"), QString(), QStringLiteral("T, D, 1, K3"));
    // The second answer shows no further box: the refusal leaves nothing behind that affects the
    // next store.
    EXPECT_EQ(c.printerCount(), 2);
    EXPECT_EQ(c.prompter.shown().size(), 1);
    EXPECT_EQ(c.dmod->PrinterInfo->recordCount(), 2);
}

TEST(IdentityAnswer, AKeyLongerThanItsColumnIsRefusedWholeAndLeavesThePrinterOfItsBeginning)
{
    Conversation c;
    // The stored key is ten characters. Both answered keys are eleven characters and begin with
    // it, so a key cut to the column would land on the stored printer's row.
    c.db.addPrinter(QStringLiteral("ABCDEFGHIJ"), QStringLiteral("127.0.9.9"), QStringLiteral("First"),
                    QStringLiteral("Hall"));
    c.start();
    const QString tooSmall = QStringLiteral("The field is too small to accept the amount of data you attempted to "
                                            "add. Try inserting or pasting less data.");

    // Both over-long keys answer from the same address, 127.0.9.20.
    for (const char *key : {"ABCDEFGHIJK", "ABCDEFGHIJL"})
        c.identity(QStringLiteral("127.0.9.20"), QStringLiteral("Long"), QStringLiteral("Dock"),
                   QStringLiteral("T, D, 1, ") + QLatin1String(key));

    // At least one box is shown, and every box shown is the too-small message.
    ASSERT_FALSE(c.prompter.shown().isEmpty());
    for (const ScriptedPrompter::Shown &box : c.prompter.shown()) {
        EXPECT_EQ(box.kind, Prompter::Kind::Error);
        EXPECT_EQ(box.text, tooSmall);
    }
    EXPECT_EQ(c.printerCount(), 1);
    // The stored printer keeps its name, location and address byte 9, so neither refused answer
    // changed its row.
    EXPECT_EQ(c.column(QStringLiteral("ABCDEFGHIJ"), QStringLiteral("PrinterName")).toString(),
              QStringLiteral("First"));
    EXPECT_EQ(c.column(QStringLiteral("ABCDEFGHIJ"), QStringLiteral("PrinterLocation")).toString(),
              QStringLiteral("Hall"));
    EXPECT_EQ(c.column(QStringLiteral("ABCDEFGHIJ"), QStringLiteral("IPByte4")).toInt(), 9);
    EXPECT_EQ(c.dmod->PrinterInfo->state(), Dataset::State::Browse);
    EXPECT_EQ(c.dmod->PrinterInfo->recordCount(), 1);
    // Each of the two refused answers writes its own log line.
    EXPECT_EQ(c.log->lines().filter(QStringLiteral("Database Error - 127.0.9.20 : ") + tooSmall).size(), 2);
}

TEST(IdentityAnswer, OtherDevicesAndEmptyAnswersChangeNothing)
{
    Conversation c;
    c.start();
    // A request-1 answer whose first value is not the printer identifier, plus two answers with no
    // values, store nothing, log nothing and leave the window's error flag unset.
    c.answer(1, {QStringLiteral("1.3.6.1.4.1.8072.3.2.10"), QStringLiteral("gw"), QStringLiteral("rack"),
                 QStringLiteral("Linux, gw, 5.10, K9")});
    c.answer(1, {});
    c.answer(4, {});
    EXPECT_EQ(c.printerCount(), 0);
    EXPECT_TRUE(c.log->lines().isEmpty());
    EXPECT_FALSE(c.window.errorsLogged());
}

TEST(SnmpDispatch, ErrorAnswersGiveExactlyTheirLines)
{
    const QString foreign = QStringLiteral("1.3.6.1.4.1.8072.3.2.10");
    // An object in the catalogue is logged by its catalogue name; one outside it is logged by its
    // dotted text.
    const QString inCatalogue = QStringLiteral("1.3.6.1.2.1.1.5.0"); // "Printer Name"
    const QString notInCatalogue = QStringLiteral("1.3.6.1.4.1.5927.9.9.9.0");
    struct Case {
        int requestId;
        int errorStatus;
        int errorIndex;
        bool printer;
        // The request id picks the wording of the line, the error status its bracketed name, and
        // the error index which of the three bound objects is named, counting from 1.
        const char *line; // expected line without its date and time; empty: no line
    };
    // Worked case {3, 3, 2, true}: request 3 gives "Set error during Profile Application", status
    // 3 gives "(badValue)", and index 2 names inCatalogue as "Printer Name". With index 0, status
    // 5 gives a community-name line that depends on the request, while statuses 1 and 3 give
    // nothing. A request-1 error from a non-printer gives nothing either.
    const Case cases[] = {
        {3, 3, 2, true, "SNMP Error - 127.0.1.7 : Set error during Profile Application - (badValue) : Printer Name"},
        {3, 3, 2, false, "SNMP Error - 127.0.1.7 : Set error during Profile Application - (badValue) : Printer Name"},
        {1, 2, 3, true,
         "SNMP Error - 127.0.1.7 : Get error during Loacate or Update - (noSuchName) : 1.3.6.1.4.1.5927.9.9.9.0"},
        {1, 2, 3, false, ""},
        {2, 1, 1, false,
         "SNMP Error - 127.0.1.7 : Get erorr during Profile Retrival - (tooBig) : 1.3.6.1.4.1.8072.3.2.10"},
        {4, 4, 2, true, "SNMP Error - 127.0.1.7 : Get error during Status Update - (readOnly) : Printer Name"},
        {2, 5, 2, true, "SNMP Error - 127.0.1.7 : Get erorr during Profile Retrival - (GeneralError) : Printer Name"},
        {3, 9, 2, false, "SNMP Error - 127.0.1.7 : Set error during Profile Application - (Unkown) : Printer Name"},
        {4, 5, 0, false, "SNMP Error - 127.0.1.7: Unable to 'GET' status. Please check read commnunity name"},
        {1, 5, 0, true, "SNMP Error - 127.0.1.7: Unable to perform 'GET'. Please check read commnunity name"},
        {2, 5, 0, true, "SNMP Error - 127.0.1.7: Unable to 'GET' profile data. Please check read commnunity name"},
        {3, 5, 0, false, "SNMP Error - 127.0.1.7: Unable to perform profile 'SET'. Please check write commnunity name"},
        {1, 1, 0, true, ""},
        {4, 3, 0, false, ""},
        // An index the answer does not hold names no object, and raises nothing.
        {4, 2, 7, false, "SNMP Error - 127.0.1.7 : Get error during Status Update - (noSuchName) : "},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(QStringLiteral("request %1 status %2 index %3 printer %4")
                         .arg(test.requestId)
                         .arg(test.errorStatus)
                         .arg(test.errorIndex)
                         .arg(test.printer)
                         .toStdString());
        Conversation c;
        c.start();
        // The answer's first value and its first bound object together decide whether the sender
        // counts as a printer.
        const QString first = test.printer ? PrinterOid : foreign;
        c.answer(test.requestId, {first, QStringLiteral("x"), QStringLiteral("y")}, test.errorStatus, test.errorIndex,
                 QStringLiteral("127.0.1.7"),
                 {test.printer ? QString::fromLatin1(SnmpObjects::SysObjectID) : foreign, inCatalogue, notInCatalogue});
        const QString expected = QString::fromLatin1(test.line);
        if (expected.isEmpty()) {
            EXPECT_TRUE(c.log->lines().isEmpty()) << c.log->lines().join('|').toStdString();
            EXPECT_FALSE(c.window.errorsLogged());
            continue;
        }
        ASSERT_EQ(c.log->lines().size(), 1);
        const QString line = c.log->lines().first();
        // "Unable" lines put ": " before the stamp and the others a single blank; the expected
        // texts leave that separator out.
        const QString separator = line.contains(QLatin1String(": Unable")) ? QStringLiteral(": ") : QStringLiteral(" ");
        EXPECT_TRUE(line.startsWith(expected + separator)) << line.toStdString();
        // The rest is the date and time of the line.
        const QString stamp = line.mid(expected.size() + separator.size());
        EXPECT_FALSE(stamp.isEmpty());
        // Only the stamp's leading six characters are compared, so its later part may differ from
        // the time read here.
        EXPECT_EQ(stamp.left(6), dateTimeText(QDateTime::currentDateTime()).left(6));
        EXPECT_TRUE(c.window.errorsLogged());
    }
}

TEST(SnmpDispatch, ProfileAnswersReachTheirHandlersOnlyWithoutError)
{
    Conversation c;
    c.start();
    QStringList reads;
    QStringList writes;
    QStringList valuesSeen;
    // valueAt counts from 1: for the values {"5", "value two"}, valueAt(2) is "value two".
    QObject::connect(c.conversation, &SnmpConversation::profileReadAnswer, [&](const SnmpAnswer &answer) {
        reads << answer.sourceAddress;
        valuesSeen << answer.valueAt(2);
    });
    QObject::connect(c.conversation, &SnmpConversation::profileWriteAnswer,
                     [&](const SnmpAnswer &answer) { writes << answer.sourceAddress; });

    c.answer(2, {QStringLiteral("5"), QStringLiteral("value two")}, 0, 0, QStringLiteral("127.0.1.3"));
    c.answer(3, {QStringLiteral("1")}, 0, 0, QStringLiteral("127.0.1.4"));
    // Request 2 is a profile read and request 3 a profile write. These two carry an error status,
    // so neither reaches its handler, but each logs one line, giving the two lines checked below.
    c.answer(2, {QStringLiteral("5")}, 2, 1, QStringLiteral("127.0.1.5"));
    c.answer(3, {QStringLiteral("5")}, 3, 1, QStringLiteral("127.0.1.6"));

    EXPECT_EQ(reads, QStringList{QStringLiteral("127.0.1.3")});
    EXPECT_EQ(valuesSeen, QStringList{QStringLiteral("value two")});
    EXPECT_EQ(writes, QStringList{QStringLiteral("127.0.1.4")});
    EXPECT_EQ(c.log->lines().size(), 2);
}

TEST(SnmpDispatch, IdentityRequestNamesTheFourObjectsAndGoesToTheAgentPort)
{
    // A local agent binds its own port, and the conversation is built to send to that port.
    road::WireAgent agent;
    ASSERT_TRUE(agent.bind());
    Conversation c(agent.port());
    c.start();
    c.db.execute(QStringLiteral("UPDATE tblCommunityNames SET ReadName = 'secret'"));
    // The community name is read from the cached table, so it must be requeried for the request to
    // carry 'secret'.
    c.dmod->CmtyNamesTable->requery();
    c.conversation->SendIdentityRequest(QStringLiteral("127.0.0.1"));

    ber::Message request;
    ASSERT_TRUE(agent.receive(request));
    EXPECT_EQ(request.pdu, ber::TagGetRequest);
    EXPECT_EQ(request.community, "secret");
    ASSERT_EQ(request.varBinds.size(), 4u);
    // The four objects, in order, are the system group's object identifier, name, location and
    // description.
    EXPECT_EQ(ber::oidToText(request.varBinds[0].oid), "1.3.6.1.2.1.1.2.0");
    EXPECT_EQ(ber::oidToText(request.varBinds[1].oid), "1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(ber::oidToText(request.varBinds[2].oid), "1.3.6.1.2.1.1.6.0");
    EXPECT_EQ(ber::oidToText(request.varBinds[3].oid), "1.3.6.1.2.1.1.1.0");

    // Its answer comes back as an identity answer.
    QSignalSpy answers(&c.conversation->manager(), &SnmpManager::answered);
    // The request is echoed back as a response with its request id unchanged, so it is dispatched
    // as an identity answer.
    request.pdu = ber::TagGetResponse;
    ASSERT_TRUE(agent.reply(request));
    ASSERT_TRUE(answers.wait(2000));
    EXPECT_EQ(answers.first().at(0).value<SnmpAnswer>().requestId, int(SnmpRequestKind::Identity));
}

TEST(IdentityAnswer, AnswersOfOneTurnMoveTheCursorAtOnceAndTheGridFollowsOnce)
{
    struct Case {
        const char *name;
        QStringList keys; // answered in this order, all within one turn
    };
    // K9 has no stored printer, so answering as K9 creates a new row within the turn.
    const Case cases[] = {
        {"one known printer", {QStringLiteral("K2")}},
        {"three known printers", {QStringLiteral("K1"), QStringLiteral("K3"), QStringLiteral("K2")}},
        {"back to the first", {QStringLiteral("K3"), QStringLiteral("K1")}},
        {"a new printer last", {QStringLiteral("K3"), QStringLiteral("K9")}},
        {"a new printer first", {QStringLiteral("K9"), QStringLiteral("K2")}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        Conversation c;
        for (int i = 1; i <= 3; ++i)
            c.db.addPrinter(QStringLiteral("K%1").arg(i), QStringLiteral("127.0.2.%1").arg(i),
                            QStringLiteral("Old %1").arg(i));
        c.start();
        Dataset *printers = c.dmod->PrinterInfo;
        // currentChanged is what the grid follows, so its count shows how often the grid moved.
        QSignalSpy followed(printers, &Dataset::currentChanged);
        for (const QString &key : test.keys) {
            const QString address = QStringLiteral("127.0.2.%1").arg(key.mid(1));
            c.identity(address, QStringLiteral("Name ") + key, QStringLiteral("Loc"),
                       QStringLiteral("TX200, DT, 1.07, ") + key);
            // Whoever reads the current row meanwhile finds the answered printer.
            EXPECT_EQ(currentKey(c), key);
        }
        // Inside the turn the cursor moves without emitting, however many answers came in.
        EXPECT_EQ(followed.count(), 0);

        // Once the turn is over the grid follows, once, to the last of them.
        QTRY_COMPARE(followed.count(), 1);
        QTRY_COMPARE(c.conversation->gridRefresh().pending(), false);
        EXPECT_EQ(followed.count(), 1);
        EXPECT_EQ(followed.at(0).at(0).toInt(), printers->recNo());
        EXPECT_EQ(currentKey(c), test.keys.last());
        EXPECT_EQ(printers->value(QStringLiteral("PrinterName")).toString(),
                  QStringLiteral("Name ") + test.keys.last());
        EXPECT_TRUE(c.prompter.shown().isEmpty());
    }
}
