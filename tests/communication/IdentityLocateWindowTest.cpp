#include "RoadFixture.h"

#include "Dataset.h"
#include "LogStamp.h"
#include "PrinterGridRefresh.h"

#include <gtest/gtest.h>

#include <QSqlField>

using road::Conversation;

namespace {

struct Answer {
    const char *source;
    const char *name;
    const char *location;
    const char *description;
};

// Every stored printer, every column, in key order: what both ways of
// storing an answer must leave alike.
QStringList inventory(const Conversation &c)
{
    c.flush();
    QStringList rows;
    for (const QSqlRecord &record : c.db.select(QStringLiteral("SELECT * FROM tblPrinterInfo ORDER BY PrinterID"))) {
        QStringList fields;
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = record.value(i);
            fields << record.fieldName(i) + QLatin1Char('=')
                          + (value.isNull() ? QStringLiteral("NULL") : value.toString());
        }
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

void prepare(Conversation &c)
{
    c.db.addPrinter(QStringLiteral("K1"), QStringLiteral("127.0.0.9"), QStringLiteral("Old"),
                    QStringLiteral("Old place"), QStringLiteral("Head Up"), QStringLiteral("TX1"),
                    QStringLiteral("0.9"));
    c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET New = 0"));
    c.start();
}

struct Outcome {
    QStringList rows;
    QStringList boxes;
    QStringList logLines;
    int listed = 0; // rows of the printer list once it is re-read
};

// One fresh inventory given the answers with the locate window open or not.
// One conversation at a time: the boxes go to the prompter made last.
Outcome storeAnswers(const std::vector<Answer> &answers, bool window)
{
    Conversation c;
    prepare(c);
    c.conversation->setLocateWindow(window);
    const QDateTime start = QDateTime::currentDateTime();
    for (const Answer &a : answers)
        c.identity(QLatin1String(a.source), QLatin1String(a.name), QLatin1String(a.location),
                   QLatin1String(a.description));
    // The two runs may log in different seconds.
    QStringList lines;
    for (const QString &line : c.log->lines())
        lines << unstamped(line, start, QDateTime::currentDateTime());
    Outcome outcome{inventory(c), c.prompter.texts(), lines};
    // The window's end re-reads the list.
    c.conversation->setLocateWindow(false);
    c.dmod->PrinterInfo->requery();
    outcome.listed = c.dmod->PrinterInfo->recordCount();
    return outcome;
}

} // namespace

// Within a locate's window answers are stored without going through the
// printer list; the rows, the boxes and the log must be those of the list's
// own way, answer for answer.
TEST(IdentityLocateWindow, AnswersStoreTheSameRowsAsOutsideTheWindow)
{
    struct Case {
        const char *what;
        std::vector<Answer> answers;
    };
    const Case cases[] = {
        {"a new printer", {{"127.0.0.1", "Lab", "Floor 1", "TX200, DT, 1.07, K2"}}},
        {"one blank name and location", {{"127.0.0.1", " ", " ", " TX3 ,, DT,  3.00 ,  K2 "}}},
        {"a known printer moved and renamed", {{"127.0.0.10", "New name", "New place", "TX2, DT, 2.0, K1"}}},
        {"a printer answering twice",
         {{"127.0.0.2", "Twice", "", "TX2, DT, 2.0, K3"}, {"127.0.0.2", "Twice", "", "TX2, DT, 2.0, K3"}}},
        {"a new key at a stored address",
         {{"127.0.0.9", "Intruder", "", "T, D, 1, K4"}, {"127.0.0.11", "After", "", "T, D, 1, K5"}}},
        {"answers that are not a printer's identity",
         {{"127.0.0.3", "x", "y", "TX500, DT, K6"}, {"127.0.0.4", "x", "y", "TX600, DT, 1.0, K7, extra"}}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        const Outcome outside = storeAnswers(test.answers, false);
        const Outcome within = storeAnswers(test.answers, true);
        EXPECT_EQ(within.rows, outside.rows);
        EXPECT_EQ(within.boxes, outside.boxes);
        EXPECT_EQ(within.logLines, outside.logLines);
        EXPECT_EQ(within.listed, int(outside.rows.size()));
        EXPECT_EQ(outside.listed, int(outside.rows.size()));
    }
    // The duplicate address is the one case with a box, and a line of the log.
    const Outcome duplicate = storeAnswers(cases[4].answers, true);
    EXPECT_EQ(duplicate.boxes,
              QStringList{QStringLiteral("Attempt To Add Printer With\n\rDuplicate IP Address Failed.")});
    ASSERT_EQ(duplicate.logLines.size(), 1);
    EXPECT_TRUE(duplicate.logLines.first().startsWith(QStringLiteral("Database Error - 127.0.0.9 : ")))
        << duplicate.logLines.first().toStdString();
}

TEST(IdentityLocateWindow, DuplicateAddressWithinTheWindowShowsTheBoxAndLeavesTheListBrowsing)
{
    Conversation c;
    prepare(c);
    c.conversation->setLocateWindow(true);

    c.identity(QStringLiteral("127.0.0.9"), QStringLiteral("Intruder"), QString(), QStringLiteral("T, D, 1, K2"));

    EXPECT_EQ(c.prompter.texts(),
              QStringList{QStringLiteral("Attempt To Add Printer With\n\rDuplicate IP Address Failed.")});
    EXPECT_EQ(c.printerCount(), 1);
    EXPECT_EQ(c.dmod->PrinterInfo->state(), Dataset::State::Browse);
    // The box committed what the turn had written: nothing stays pending
    // while it is open.
    EXPECT_FALSE(c.conversation->writeBatch().active());
}

TEST(IdentityLocateWindow, AnswersWithinTheWindowLeaveTheListToItsEndAndLateOnesReachIt)
{
    Conversation c;
    prepare(c);
    Dataset *printers = c.dmod->PrinterInfo;
    ASSERT_EQ(printers->recordCount(), 1);

    c.conversation->setLocateWindow(true);
    c.identity(QStringLiteral("127.0.0.1"), QStringLiteral("Lab"), QString(), QStringLiteral("TX200, DT, 1.07, K2"));
    c.identity(QStringLiteral("127.0.0.10"), QStringLiteral("Moved"), QString(), QStringLiteral("TX2, DT, 2.0, K1"));
    EXPECT_EQ(c.printerCount(), 2);
    EXPECT_EQ(printers->recordCount(), 1);
    EXPECT_FALSE(c.conversation->gridRefresh().pending());

    // After the window an answer is a late one: it is in the list at once.
    c.conversation->setLocateWindow(false);
    c.identity(QStringLiteral("127.0.0.3"), QStringLiteral("Late"), QString(), QStringLiteral("TX200, DT, 1.07, K3"));
    EXPECT_EQ(printers->recordCount(), 2);
    EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), QStringLiteral("K3"));
    EXPECT_EQ(c.printerCount(), 3);
}
