#include "RoadFixture.h"

#include "Database.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

using road::Conversation;

namespace {

// Another connection that reads inside a transaction holds the file's shared
// lock, so a commit cannot get the file until it ends.
struct Reader
{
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
    EXPECT_TRUE(c.prompter.shown().first().text.contains(QLatin1String("locked"))) << c.prompter.lastText().toStdString();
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
    EXPECT_EQ(c.db.select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo WHERE New = 0")).first().value(0).toInt(), 1);
}
