#include "RoadFixture.h"

#include "Database.h"
#include "FleetSimulator.h"
#include "PrinterStatus.h"
#include "PrinterWriteBatch.h"
#include "TempDatabase.h"
#include "WaitUntil.h"
#include "frmDMod.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using road::Conversation;

namespace {

// Another connection that reads inside a transaction holds the file's shared
// lock, so a commit cannot get the file until it ends.
struct Reader {
    explicit Reader(const QString &file)
        : db(QStringLiteral("LockHolder"))
    {
        db.open(file);
        db.beginTransaction();
        db.select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo"));
    }
    void release() { db.rollback(); }

    Database db;
};

QStringList storedKeys(const Conversation &c)
{
    QStringList keys;
    for (const QSqlRecord &row : c.db.select(QStringLiteral("SELECT PrinterID FROM tblPrinterInfo ORDER BY PrinterID")))
        keys << row.value(0).toString();
    return keys;
}

} // namespace

TEST(PrinterWriteBatch, AFailedCommitIsRolledBackReportedOnceAndTheNextBatchStarts)
{
    Conversation c;
    c.start();
    // Give up on the lock quickly rather than after the usual five seconds.
    DMod->PrintersDB->execute(QStringLiteral("PRAGMA busy_timeout = 200"));

    Reader reader(c.db.printersFile());
    c.identity(QStringLiteral("127.0.9.1"), QStringLiteral("First"), QString(), QStringLiteral("T, D, 1, K1"));
    ASSERT_TRUE(c.conversation->writeBatch().active());
    // The batch commits at the end of the turn and fails on the lock.
    ASSERT_TRUE(waitUntil([&] { return !c.prompter.shown().isEmpty(); }, 5000));
    EXPECT_FALSE(c.conversation->writeBatch().active());
    EXPECT_FALSE(DMod->PrintersDB->inTransaction());
    ASSERT_EQ(c.prompter.shown().size(), 1);
    EXPECT_EQ(c.prompter.shown().first().kind, Prompter::Kind::Error);
    EXPECT_TRUE(c.prompter.shown().first().text.contains(QLatin1String("locked")))
        << c.prompter.lastText().toStdString();
    // It is the conversation's failure: logged with the answer it cost, and
    // offered at the end of a locate.
    EXPECT_EQ(c.log->lines().filter(QStringLiteral("Database Error - ")).filter(QStringLiteral("locked")).size(), 1)
        << c.log->lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(c.answersNotStored(), 1);
    EXPECT_TRUE(c.window.errorsLogged());
    reader.release();

    // The next answer opens a batch of its own, and it is stored.
    c.identity(QStringLiteral("127.0.9.2"), QStringLiteral("Second"), QString(), QStringLiteral("T, D, 1, K2"));
    EXPECT_TRUE(c.conversation->writeBatch().active());
    c.flush();
    EXPECT_FALSE(DMod->PrintersDB->inTransaction());
    EXPECT_EQ(storedKeys(c), QStringList{QStringLiteral("K2")});
    EXPECT_EQ(c.prompter.shown().size(), 1);

    // Nothing is left open that a later transaction of the connection would trip over.
    DMod->PrintersDB->beginTransaction();
    DMod->PrintersDB->execute(QStringLiteral("UPDATE tblPrinterInfo SET New = 0"));
    DMod->PrintersDB->commit();
    EXPECT_EQ(c.db.select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo WHERE New = 0")).first().value(0).toInt(),
              1);
}

// Answers that keep coming are committed a few times, each write waiting at
// most about the batch's longest age; once they pause, the rest is
// committed without anything else happening.
TEST(PrinterWriteBatch, StreamingWritesCommitAtMostEveryMaxAgeAndAPauseCommitsTheRest)
{
    TempDatabase db;
    db.addPrinter(QStringLiteral("SN1"), QStringLiteral("127.0.1.1"));
    std::unique_ptr<TDMod> dmod = db.createDMod();
    // The waits measured are the batch's own: a commit's disk flush on a
    // busy machine can take longer than the batch waits.
    dmod->PrintersDB->execute(QStringLiteral("PRAGMA synchronous = OFF"));
    PrinterWriteBatch batch(*dmod);
    // How long the lateness of a loaded test machine's timers may add.
    constexpr qint64 Slack = 150;

    struct Case {
        const char *name;
        qint64 streamMs; // writes back to back, a turn of the event loop between them
        int fewestCommits; // while the stream lasts
    };
    const Case cases[] = {
        {"a single write", 0, 0},
        {"a short burst", PrinterWriteBatch::MaxAgeMs / 2, 0},
        {"a long stream", PrinterWriteBatch::MaxAgeMs * 4, 2},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        int writes = 0;
        int commits = 0;
        int early = 0; // commits with neither a pause before them nor their age reached
        qint64 oldestWrite = -1; // the first write of the open batch
        qint64 lastWrite = -1;
        qint64 longestWait = 0;
        QElapsedTimer clock;
        clock.start();
        // A commit happened between the last write and now. A loaded machine
        // may stall the writes long enough to count as a pause, which only
        // ever excuses a commit; without one it must have come of age.
        auto noteCommit = [&] {
            if (oldestWrite < 0 || batch.active())
                return;
            const qint64 now = clock.elapsed();
            ++commits;
            longestWait = qMax(longestWait, now - oldestWrite);
            // The batch keeps time in whole milliseconds.
            constexpr qint64 Rounding = 1;
            if (now - lastWrite < PrinterWriteBatch::PauseMs - Rounding
                && now - oldestWrite < PrinterWriteBatch::MaxAgeMs - Rounding)
                ++early;
            oldestWrite = -1;
        };
        do {
            noteCommit();
            // The batch counts a write from its begin(), as it must: a write
            // the machine stalls is a pause to it.
            lastWrite = clock.elapsed();
            batch.begin();
            if (oldestWrite < 0)
                oldestWrite = lastWrite;
            dmod->PrintersDB->execute(
                QStringLiteral("UPDATE tblPrinterInfo SET PrinterName = ? WHERE PrinterID = 'SN1'"),
                {QString::number(++writes)});
            ASSERT_TRUE(batch.active());
            QCoreApplication::processEvents();
        } while (clock.elapsed() < test.streamMs);
        const int duringStream = commits;

        ASSERT_TRUE(waitUntil([&] { return !batch.active(); }, 2000));
        noteCommit();
        EXPECT_FALSE(dmod->PrintersDB->inTransaction());
        // Another connection sees the last write.
        EXPECT_EQ(db.select(QStringLiteral("SELECT PrinterName FROM tblPrinterInfo")).first().value(0).toInt(), writes);
        EXPECT_GE(duringStream, test.fewestCommits);
        // One commit per turn would be one per write.
        EXPECT_EQ(early, 0) << commits << " commits of " << writes << " writes";
        EXPECT_LE(longestWait, PrinterWriteBatch::MaxAgeMs + Slack);
    }
}

// A disk that fills during a locate: the engine rolls the whole batch back
// with the write that did not fit. The console says so once, in the engine's
// words, logs every answer it could not store, keeps what was committed
// before, and stores again once there is room.
TEST(PrinterWriteBatch, AFullDiskIsReportedOnceInTheEnginesWordsAndKeepsWhatWasCommitted)
{
    const QString full = QStringLiteral("database or disk is full");
    for (const bool window : {true, false}) {
        SCOPED_TRACE(window ? "within a locate's window" : "outside it");
        Conversation c;
        c.start();
        c.conversation->setLocateWindow(window);
        const QString longName(200, QLatin1Char('n'));
        const auto answer = [&](int i) {
            c.identity(QStringLiteral("127.0.%1.%2").arg(10 + i / 200).arg(1 + i % 200), longName,
                       QStringLiteral("Hall"), QStringLiteral("T, D, 1, K%1").arg(i));
        };
        for (int i = 0; i < 50; ++i)
            answer(i);
        c.flush();
        ASSERT_EQ(storedKeys(c).size(), 50);

        // The file may not grow by a page: the disk is full.
        const int pages = DMod->PrintersDB->select(QStringLiteral("PRAGMA page_count")).first().value(0).toInt();
        DMod->PrintersDB->execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
        for (int i = 50; i < 300; ++i)
            answer(i);
        c.flush();

        EXPECT_EQ(c.prompter.texts(), QStringList{full});
        const QStringList stored = storedKeys(c);
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(stored.contains(QStringLiteral("K%1").arg(i))) << i;
        EXPECT_LT(stored.size(), 300);
        EXPECT_FALSE(DMod->PrintersDB->inTransaction());
        const QStringList failures = c.log->lines().filter(full);
        EXPECT_GE(failures.size(), 2);
        EXPECT_EQ(failures.filter(QStringLiteral("Database Error - 127.0.")).size(), failures.size());
        EXPECT_TRUE(c.log->lines().filter(QStringLiteral("answers of its batch not stored")).size() >= 1);
        EXPECT_TRUE(c.log->lines().filter(QStringLiteral("no transaction")).isEmpty());
        EXPECT_TRUE(c.window.errorsLogged());
        if (!window) {
            // The list shows what is stored, not what the engine rolled back.
            c.dmod->PrinterInfo->setFiltered(false);
            EXPECT_EQ(c.dmod->PrinterInfo->recordCount(), stored.size());
        }

        // Room again: the next answer is stored, and the next failure is a box again.
        DMod->PrintersDB->execute(QStringLiteral("PRAGMA max_page_count = 1000000"));
        answer(400);
        c.flush();
        EXPECT_TRUE(storedKeys(c).contains(QStringLiteral("K400")));
        EXPECT_EQ(c.prompter.texts().size(), 1);
    }
}

// A status write that makes the engine roll its whole batch back (a full
// disk does so; a trigger stands in for it), in an update of a fleet: every
// answer is stored or counted in the log, none is lost without a trace.
TEST(PrinterWriteBatch, AStatusWriteThatLosesItsBatchCountsEveryAnswerOfIt)
{
    constexpr int Printers = 60;
    Conversation c;
    FleetSimulator::Options options;
    options.count = Printers;
    QString error;
    FleetSimulator *fleet = c.startFleet(options, &error);
    ASSERT_NE(fleet, nullptr) << error.toStdString();
    c.sendTo(fleet->port());
    c.storeFleet(QString());
    for (int i = 0; i < Printers; ++i)
        fleet->printer(i)->setStatus(QByteArray::fromHex("000004"));
    c.start();
    PrinterStatus status(*c.conversation, *c.dmod, c.errors);
    c.db.execute(QStringLiteral("CREATE TRIGGER LoseBatch BEFORE UPDATE OF PrinterStatus ON tblPrinterInfo "
                                "WHEN NEW.PrinterID = '%1' AND NEW.PrinterStatus = 'Out of Paper' "
                                "BEGIN SELECT RAISE(ROLLBACK, 'status refused'); END")
                     .arg(fleet->printer(Printers / 2)->identity().serial));
    status.UpdateStatus1Click();

    const auto changed = [&] {
        c.flush();
        return c.db.select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo WHERE PrinterStatus = 'Out of Paper'"))
            .first()
            .value(0)
            .toInt();
    };
    EXPECT_TRUE(waitUntil([&] { return changed() + c.answersNotStored() == Printers; }, 10000))
        << changed() << " stored\n"
        << c.log->lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(changed(), Printers);
    EXPECT_EQ(c.prompter.texts(), QStringList{QStringLiteral("status refused")});
    EXPECT_FALSE(DMod->PrintersDB->inTransaction());
}
