#include "UpdatesFile.h"

#include "DbError.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdatesFile, ReadsSectionsEntriesAndSkipsWhatRunsNothing)
{
    const UpdatesFile file = UpdatesFile::parse(QStringLiteral(
        "; comment\r\n"
        "[First]\r\n"
        "  b =  CREATE TABLE t (a INTEGER)  \r\n"
        "a=INSERT INTO t VALUES (1)\r\n"
        "B=DROP TABLE t\r\n"          // same entry name as b: the first counts
        "empty=\r\n"
        "no equals sign here\r\n"
        "; x=DROP TABLE t\r\n"
        "[Second]\n"
        "1=UPDATE t SET a = 'x=y'\n"
        "[Empty]\n"));
    EXPECT_EQ(file.sectionNames(), (QStringList{"First", "Second", "Empty"}));
    EXPECT_EQ(file.statements(QStringLiteral("first")),
              (QStringList{"CREATE TABLE t (a INTEGER)", "INSERT INTO t VALUES (1)"}));
    EXPECT_EQ(file.statements(QStringLiteral("SECOND")), (QStringList{"UPDATE t SET a = 'x=y'"}));
    EXPECT_TRUE(file.statements(QStringLiteral("Empty")).isEmpty());
    EXPECT_TRUE(file.statements(QStringLiteral("Missing")).isEmpty());
}

TEST(UpdatesFile, RecordNameUpperCasesOnlyAsciiLetters)
{
    EXPECT_EQ(UpdatesFile::recordName(QStringLiteral("abc_1-z")), QStringLiteral("ABC_1-Z"));
    EXPECT_EQ(UpdatesFile::recordName(QStringLiteral("\u00e4x")), QStringLiteral("\u00e4X"));
}

TEST(UpdatesFile, MissingFileHasNoSections)
{
    EXPECT_TRUE(UpdatesFile::read(QStringLiteral("/nonexistent/DBUpdates.ini")).sectionNames().isEmpty());
}

TEST(UpdatesFile, RefusesWhatItWouldHaveToCut)
{
    const QString longStatement = QStringLiteral("SELECT '") + QString(2040, QLatin1Char('x')) + QStringLiteral("'");
    ASSERT_GT(longStatement.size(), UpdatesFile::MaxStatementLength);
    const QString cases[] = {
        QStringLiteral("[TwelveChars1]\n1=SELECT 1\n"),
        QStringLiteral("[Long]\n1=") + longStatement + QStringLiteral("\n"),
    };
    for (const QString &text : cases)
        EXPECT_THROW(UpdatesFile::parse(text), DbError);
    // Exactly at the limits is fine.
    const QString exact = QStringLiteral("SELECT '") + QString(UpdatesFile::MaxStatementLength - 9, QLatin1Char('x'))
        + QStringLiteral("'");
    ASSERT_EQ(exact.size(), UpdatesFile::MaxStatementLength);
    const UpdatesFile file = UpdatesFile::parse(QStringLiteral("[Eleven_Chr]\n1=") + exact + QStringLiteral("\n"));
    EXPECT_EQ(file.statements(QStringLiteral("ELEVEN_CHR")), QStringList{exact});
}

} // namespace
