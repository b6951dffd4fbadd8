#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "SaveFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// What the system says when a file may grow no further (the stand-in for a full disk).
QByteArray fileTooLarge()
{
    return QByteArray(strerror(EFBIG));
}

} // namespace

// On a full disk no way of saving reports success: the old file stays whole,
// the system's reason comes back (never "Unknown error", also when the disk
// fills part-way through the save), and no temporary file is left behind.
TEST(SaveFile, FullDiskIsRefusedWithTheSystemsReasonAndTheOldFileKept)
{
    const struct {
        const char *name;
        bool byHand; // opened and written by the caller, committed through commit()
        long long limit; // bytes the file may hold
        qsizetype size;
    } cases[] = {
        {"write, short, no room at all", false, 0, 105},
        {"write, short, fills part-way", false, 16, 105},
        {"write, larger than a buffer, fills part-way", false, 16, 70000},
        {"write, much larger, fills after several buffers", false, 40000, 200000},
        {"commit, short, fills part-way", true, 16, 105},
        {"commit, no room at all", true, 0, 105},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.txt"));
        const QByteArray old("the old content\r\n");
        writeFileBytes(path, old);
        const QByteArray bytes(c.size, 'x');
        const std::optional<QByteArray> report = runWithFileSizeLimit(c.limit, [&] {
            QString error;
            bool ok = false;
            if (c.byHand) {
                QSaveFile file(path);
                // The short write is taken in whole by the buffer; only the flush fails.
                ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
                     && SaveFile::commit(file, &error);
            } else {
                ok = SaveFile::write(path, bytes, &error);
            }
            return (ok ? QByteArray("saved|") : QByteArray("failed|")) + error.toUtf8();
        });
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(*report, "failed|" + fileTooLarge());
        EXPECT_EQ(readFileBytes(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("saved.txt")});
    }
}

TEST(SaveFile, ReplacesTheWholeFileAndKeepsItsMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("private.ini"));
    writeFileBytes(path, QByteArray(500, 'o'));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QString error;
    ASSERT_TRUE(SaveFile::write(path, "short\n", &error)) << qPrintable(error);
    EXPECT_EQ(readFileBytes(path), QByteArray("short\n"));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & others, QFile::Permissions());
    EXPECT_TRUE(QFile::permissions(path) & QFile::ReadOwner);

    const QString nowhere = dir.filePath(QStringLiteral("missing/folder/x.txt"));
    EXPECT_FALSE(SaveFile::write(nowhere, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere));
}

// The text of a failed save says which step failed: "Cannot create" only
// when the file could not be created, "Cannot write" when it was and the
// writing failed; both with the path and the system's reason.
TEST(SaveFile, TheFailureTextNamesTheStepThatFailed)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("a folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString inFolder = QDir(folder).filePath(QStringLiteral("out.txt"));
    const QString missing = dir.filePath(QStringLiteral("missing/out.txt"));
    const struct {
        const char *name;
        QString path;
        long long limit; // -1: none
        QByteArray expected; // before the system's reason
        QByteArray reason; // empty: any, but not "Unknown error"
    } cases[] = {
        {"folder missing", missing, -1, "Cannot create file \"" + QDir::toNativeSeparators(missing).toUtf8() + "\". ",
         QByteArray(strerror(ENOENT))},
        {"path is a folder", folder, -1, "Cannot create file \"" + QDir::toNativeSeparators(folder).toUtf8() + "\". ",
         ""},
        {"disk fills part-way", inFolder, 16,
         "Cannot write file \"" + QDir::toNativeSeparators(inFolder).toUtf8() + "\". ", fileTooLarge()},
        {"no room at all", inFolder, 0, "Cannot write file \"" + QDir::toNativeSeparators(inFolder).toUtf8() + "\". ",
         fileTooLarge()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto work = [&] {
            try {
                SaveFile::writeOrThrow(c.path, QByteArray(5000, 'y'));
                return QByteArray("saved");
            } catch (const std::runtime_error &error) {
                return QByteArray(error.what());
            }
        };
        const std::optional<QByteArray> report = c.limit < 0 ? work() : runWithFileSizeLimit(c.limit, work);
        ASSERT_TRUE(report.has_value());
        ASSERT_TRUE(report->startsWith(c.expected)) << report->constData();
        const QByteArray reason = report->mid(c.expected.size());
        if (c.reason.isEmpty()) {
            EXPECT_FALSE(reason.isEmpty());
            EXPECT_NE(reason, "Unknown error");
        } else {
            EXPECT_EQ(reason, c.reason);
        }
        EXPECT_FALSE(QFile::exists(inFolder));
    }
}
