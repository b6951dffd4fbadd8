/*
 * Tests CompactRepair, which compacts the module's printer database into a copy named new.mdb
 * beside it, puts the copy in the old file's place and opens the module's datasets again,
 * reporting through an Outcome, two signals and prompter boxes. CompactRig seeds a database with
 * deleted padding rows and 300 printers, snapshots its rows, then builds the data module.
 * FolderLock and HookedPrompter make the folder unwritable at chosen moments, driven from the
 * progress or stateText signals or from a box being shown. Inode numbers tell whether the file on
 * disk was replaced or left as it was.
 */
#include "CompactRepair.h"

#include "ScriptedPrompter.h"
#include "TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns 0 when stat fails, so a missing file compares as inode 0 and does not stop the test.
ino_t inodeOf(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The texts are compared exactly, including the "\n\n\r" sequence before the second sentence.
const QString RenameFailed = QStringLiteral("Unable to rename files.\n\n\rCompact/Repair process failed!");
const QString RemoveFailed = QStringLiteral("Unable to remove necessary files.\n\n\rCompact/Repair process failed!");

// A folder in which no entry can be made, removed or renamed. Permissions do
// not bind root, the immutable attribute does.
class FolderLock
{
public:
    explicit FolderLock(QString dir)
        : m_dir(std::move(dir))
    {
    }
    ~FolderLock() { unlock(); }

    bool lock()
    {
        // As root the lock counts only if chattr +i exits with 0; otherwise the folder mode
        // becomes 0555, which takes write permission from everyone.
        m_locked = ::geteuid() == 0 ? QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_dir}) == 0
                                    : ::chmod(QFile::encodeName(m_dir).constData(), 0555) == 0;
        return m_locked;
    }
    void unlock()
    {
        // Only a lock that took is undone, so an explicit unlock followed by the destructor
        // restores the folder once.
        if (!m_locked)
            return;
        if (::geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_dir});
        else
            ::chmod(QFile::encodeName(m_dir).constData(), 0755);
        m_locked = false;
    }

private:
    QString m_dir;
    bool m_locked = false;
};

// Answers the boxes like ScriptedPrompter and first runs a hook, for
// changing the world while the operator reads a box.
class HookedPrompter : public ScriptedPrompter
{
public:
    // Left empty, message behaves exactly like ScriptedPrompter's.
    std::function<void()> onMessage;
    int message(Kind kind, const QString &text, int buttons, const QString &caption,
                Button defaultButton = NoButton) override
    {
        // The hook runs before the scripted answer is returned, that is, while the box counts as
        // open.
        if (onMessage)
            onMessage();
        return ScriptedPrompter::message(kind, text, buttons, caption, defaultButton);
    }
};

struct CompactRig {
    CompactRig()
    {
        // Loose rows to compact away, and rows that must survive.
        db.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
            "INSERT INTO tblUploadErrors (IPAddr, FileName) SELECT '127.0.0.1', printf('%0250d', i) FROM n"));
        db.execute(QStringLiteral("DELETE FROM tblUploadErrors"));
        db.addPrinters(300);
        db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName) VALUES ('Lab'), ('Dock')"));
        // The snapshot is taken before the module exists; dump leaves out PrinterStatus, which
        // module creation resets, so the snapshot stays comparable after every reopen.
        before = dump();
        dmod = db.createDMod();
    }

    // Path of the intermediate copy, in the database's own folder.
    QString copy() const { return QDir(db.dir()).filePath(QStringLiteral("new.mdb")); }

    QStringList dump() const
    {
        // Printer rows without their status, all profiles, and only a row count of the catalogue
        // table.
        return db.rowTexts({QStringLiteral("SELECT PrinterID, IPByte1, IPByte2, IPByte3, IPByte4, PrinterName "
                                           "FROM tblPrinterInfo ORDER BY PrinterID"),
                            QStringLiteral("SELECT ProfileID, ProfileName FROM tblProfiles ORDER BY ProfileID"),
                            QStringLiteral("SELECT count(*) FROM tblOID")});
    }

    // The module is open again on the database and shows every printer.
    void expectOpenAndIntact() const
    {
        EXPECT_TRUE(dmod->PrintersDB->isOpen());
        ASSERT_TRUE(dmod->PrinterInfo->isOpen());
        EXPECT_EQ(dmod->PrinterInfo->recordCount(), 300);
        EXPECT_TRUE(dmod->Profiles->isOpen());
        EXPECT_EQ(dump(), before);
    }

    // Members are destroyed in reverse order, so dmod goes first and the prompter outlives both
    // the database and the module.
    HookedPrompter prompter;
    TempDatabase db;
    QStringList before;
    std::unique_ptr<TDMod> dmod;
};

TEST(CompactRepair, ReplacesTheDatabaseWithACompactedCopyAndReopens)
{
    CompactRig rig;
    const qint64 sizeBefore = QFileInfo(rig.db.printersFile()).size();
    CompactRepair compact(*rig.dmod, rig.prompter);
    QSignalSpy states(&compact, &CompactRepair::stateText);
    QSignalSpy gauge(&compact, &CompactRepair::progress);

    // A clean run: no box, no error, and the module is open again afterwards.
    const CompactRepair::Outcome outcome = compact.run();

    EXPECT_TRUE(outcome.reopened);
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
    // Exactly one state text and two progress steps of 50 each are emitted.
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states.at(0).at(0).toString(), QStringLiteral("Compact & Repair"));
    ASSERT_EQ(gauge.size(), 2);
    EXPECT_EQ(gauge.at(0).at(0).toInt(), 50);
    EXPECT_EQ(gauge.at(1).at(0).toInt(), 50);
    // The intermediate copy does not remain after success.
    EXPECT_FALSE(QFile::exists(rig.copy()));
    // With the padding reclaimed, the file must end up smaller than half its former size.
    EXPECT_LT(QFileInfo(rig.db.printersFile()).size(), sizeBefore / 2);
    rig.expectOpenAndIntact();
    // Reopening runs module creation again, which resets every printer's status to "Unknown".
    for (int row = 0; row < rig.dmod->PrinterInfo->recordCount(); ++row)
        ASSERT_EQ(rig.dmod->PrinterInfo->value(row, QStringLiteral("PrinterStatus")).toString(),
                  QStringLiteral("Unknown"));
}

TEST(CompactRepair, ACopyLeftByAnEarlierRunIsRemovedFirst)
{
    struct Case {
        const char *name;
        bool directory; // a leftover that cannot be removed
    };
    // In the folder case new.mdb is a non-empty directory, which cannot be removed like a file, so
    // the run stops before the old database is closed.
    for (const Case test : {Case{"stale file", false}, Case{"undeletable folder", true}}) {
        SCOPED_TRACE(test.name);
        CompactRig rig;
        if (test.directory) {
            ASSERT_TRUE(QDir().mkpath(rig.copy() + QStringLiteral("/inside")));
        } else {
            QFile stale(rig.copy());
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write("left from a crash");
        }
        // Taken before the run; a different inode afterwards means the file was replaced.
        const ino_t inode = inodeOf(rig.db.printersFile());

        // aboutToClose tells whether the old database was closed at all.
        QSignalSpy closing(rig.dmod->PrintersDB, &Database::aboutToClose);
        const CompactRepair::Outcome outcome = CompactRepair(*rig.dmod, rig.prompter).run();

        // Without a copy the old database is never closed, so not set up again.
        EXPECT_EQ(outcome.reopened, !test.directory);
        EXPECT_EQ(closing.size(), test.directory ? 0 : 1);
        EXPECT_TRUE(outcome.error.isEmpty());
        if (test.directory) {
            // Only the remove-failure box is shown, and the old file keeps its inode.
            EXPECT_EQ(rig.prompter.texts(), QStringList{RemoveFailed});
            EXPECT_EQ(inodeOf(rig.db.printersFile()), inode);
        } else {
            EXPECT_TRUE(rig.prompter.shown().isEmpty());
            EXPECT_FALSE(QFile::exists(rig.copy()));
            // A new inode shows that the compacted copy took the old file's place.
            EXPECT_NE(inodeOf(rig.db.printersFile()), inode);
        }
        rig.expectOpenAndIntact();
    }
}

TEST(CompactRepair, ADatabaseThatCannotBeReplacedStaysAndIsOpenAgain)
{
    CompactRig rig;
    const ino_t inode = inodeOf(rig.db.printersFile());
    // The destructor unlocks the folder even if an assertion ends the test early.
    FolderLock folder(rig.db.dir());
    CompactRepair compact(*rig.dmod, rig.prompter);
    // The folder turns read-only once the copy is written, and writable
    // again while the operator reads the box.
    bool locked = false;
    // Only the first progress emission tries to lock; locked records whether that lock took.
    QObject::connect(&compact, &CompactRepair::progress, [&] {
        if (!locked)
            locked = folder.lock();
    });
    // Unlocking from the box hook means the reopen that follows the box runs with a writable
    // folder.
    rig.prompter.onMessage = [&] { folder.unlock(); };

    const CompactRepair::Outcome outcome = compact.run();

    ASSERT_TRUE(locked);
    EXPECT_EQ(rig.prompter.texts(), QStringList{RenameFailed});
    EXPECT_EQ(rig.prompter.shown().first().kind, Prompter::Kind::Error);
    EXPECT_TRUE(outcome.reopened);
    EXPECT_TRUE(outcome.error.isEmpty());
    // The rename failed, so the old file is still in place under the same inode.
    EXPECT_EQ(inodeOf(rig.db.printersFile()), inode);
    rig.expectOpenAndIntact();

    // The copy the locked folder kept is cleared by the next compact.
    rig.prompter.clear();
    // The second run succeeds, so the copy left by the first run was removed before compaction
    // began.
    EXPECT_TRUE(CompactRepair(*rig.dmod, rig.prompter).run().reopened);
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
    EXPECT_FALSE(QFile::exists(rig.copy()));
    EXPECT_NE(inodeOf(rig.db.printersFile()), inode);
    rig.expectOpenAndIntact();
}

TEST(CompactRepair, AFailedCompactLeavesTheOldDatabaseOpen)
{
    CompactRig rig;
    // The folder is read-only from the start: no copy can be written.
    FolderLock folder(rig.db.dir());
    CompactRepair compact(*rig.dmod, rig.prompter);
    QSignalSpy gauge(&compact, &CompactRepair::progress);
    QSignalSpy closing(rig.dmod->PrintersDB, &Database::aboutToClose);
    // stateText comes before any copy is written, so locking here keeps compaction from creating
    // new.mdb; ASSERT_TRUE in the lambda returns only from the lambda.
    QObject::connect(&compact, &CompactRepair::stateText, [&] { ASSERT_TRUE(folder.lock()); });
    const ino_t inode = inodeOf(rig.db.printersFile());

    const CompactRepair::Outcome outcome = compact.run();
    // Unlocked before the checks so the folder can be written and cleaned up again.
    folder.unlock();

    EXPECT_FALSE(outcome.error.isEmpty());
    // No progress step is emitted: the failure comes before the first one.
    EXPECT_TRUE(gauge.isEmpty());
    // A compaction failure is returned in outcome.error and shown in no box.
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
    EXPECT_FALSE(QFile::exists(rig.copy()));
    EXPECT_EQ(inodeOf(rig.db.printersFile()), inode);
    // The old database stayed open throughout, its lists as they were.
    EXPECT_FALSE(outcome.reopened);
    EXPECT_TRUE(closing.isEmpty());
    rig.expectOpenAndIntact();
}

TEST(CompactRepair, ADatabaseLockedByAnotherProgramIsReportedAsLockedAndStaysOpen)
{
    CompactRig rig;
    // A printer's status that a fresh read would reset: the list must not be read again.
    rig.dmod->PrintersDB->execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Ready'"));
    rig.dmod->PrinterInfo->requery();
    // The cursor position is checked afterwards, so the dataset must not be rewound either.
    rig.dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), QStringLiteral("P00007"));
    QSignalSpy closing(rig.dmod->PrintersDB, &Database::aboutToClose);
    // rowsReset counts rereads of the list; none may happen.
    QSignalSpy reads(rig.dmod->PrinterInfo, &Dataset::rowsReset);
    const ino_t inode = inodeOf(rig.db.printersFile());

    Database holder(QStringLiteral("holder"));
    holder.open(rig.db.printersFile());
    // An exclusive transaction on a second connection holds the file locked for the whole run; the
    // ROLLBACK afterwards releases it.
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    const CompactRepair::Outcome outcome = CompactRepair(*rig.dmod, rig.prompter).run();
    holder.execute(QStringLiteral("ROLLBACK"));
    holder.close();

    // The error is SQLite's lock message, returned unchanged.
    EXPECT_EQ(outcome.error, QStringLiteral("database is locked"));
    EXPECT_FALSE(outcome.reopened);
    EXPECT_TRUE(closing.isEmpty());
    EXPECT_TRUE(reads.isEmpty());
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
    EXPECT_FALSE(QFile::exists(rig.copy()));
    EXPECT_EQ(inodeOf(rig.db.printersFile()), inode);
    ASSERT_TRUE(rig.dmod->PrinterInfo->isOpen());
    EXPECT_EQ(rig.dmod->PrinterInfo->recordCount(), 300);
    EXPECT_EQ(rig.dmod->PrinterInfo->value(QStringLiteral("PrinterID")).toString(), QStringLiteral("P00007"));
    EXPECT_EQ(rig.dmod->PrinterInfo->value(QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Ready"));
    EXPECT_EQ(rig.dump(), rig.before);
}

TEST(CompactRepair, TheCompactedDatabaseKeepsTheModeOwnerAndGroupOfTheOld)
{
    struct Case {
        const char *name;
        mode_t mode;
        bool newOwner; // given to another user and group first (root only)
    };
    // 0660 is wider than the umask lets a new file be, 0600 narrower than the default.
    for (const Case test : {Case{"private", 0600, false}, Case{"group read", 0640, false},
                            Case{"group write", 0660, false}, Case{"other owner", 0600, true}}) {
        SCOPED_TRACE(test.name);
        // Changing a file's owner needs root, so that case is skipped for other users.
        if (test.newOwner && ::geteuid() != 0)
            continue;
        CompactRig rig;
        const QByteArray path = QFile::encodeName(rig.db.printersFile());
        ASSERT_EQ(::chmod(path.constData(), test.mode), 0);
        if (test.newOwner) {
            ASSERT_EQ(::chown(path.constData(), 4321, 5432), 0);
        }
        struct stat before { };
        ASSERT_EQ(::stat(path.constData(), &before), 0);
        // The umask is fixed at 022 for the run and restored right after, so the mode check does
        // not depend on the caller's umask.
        const mode_t umaskBefore = ::umask(022);

        const CompactRepair::Outcome outcome = CompactRepair(*rig.dmod, rig.prompter).run();
        ::umask(umaskBefore);

        EXPECT_TRUE(outcome.reopened);
        EXPECT_TRUE(outcome.error.isEmpty());
        struct stat after { };
        ASSERT_EQ(::stat(path.constData(), &after), 0);
        // A new inode proves the file was replaced, so matching mode, owner and group were carried
        // over to the new file, not merely kept on the old one.
        EXPECT_NE(after.st_ino, before.st_ino);
        // File type bits are masked off; permission, setuid, setgid and sticky bits are compared.
        EXPECT_EQ(after.st_mode & 07777, test.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        rig.expectOpenAndIntact();
    }
}

} // namespace
