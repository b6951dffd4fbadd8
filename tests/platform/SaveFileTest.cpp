#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "SaveFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

} // namespace

// On a full disk neither way of saving reports success: the old file stays
// whole, the reason comes back, and no temporary file is left behind.
TEST(SaveFile, FullDiskIsRefusedAndTheOldFileKept)
{
    const struct {
        const char *name;
        bool byHand; // opened and written by the caller, committed through commit()
        qsizetype size;
    } cases[] = {
        {"write, short", false, 105},
        {"write, larger than a buffer", false, 70000},
        {"commit, short", true, 105},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.txt"));
        const QByteArray old("the old content\r\n");
        writeFileBytes(path, old);
        const QByteArray bytes(c.size, 'x');
        const std::optional<QByteArray> report = runWithFileSizeLimit(16, [&] {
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
        EXPECT_TRUE(report->startsWith("failed|")) << report->constData();
        EXPECT_GT(report->size(), qsizetype(strlen("failed|"))) << "no reason given";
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
