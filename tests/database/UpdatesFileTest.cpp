#include "UpdatesFile.h"

#include "DbError.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <ctime>

namespace {

TEST(UpdatesFile, ReadsSectionsEntriesAndSkipsWhatRunsNothing)
{
    const UpdatesFile file = UpdatesFile::parse(
        QStringLiteral("; comment\r\n"
                       "[First]\r\n"
                       "  b =  CREATE TABLE t (a INTEGER)  \r\n"
                       "a=INSERT INTO t VALUES (1)\r\n"
                       "B=DROP TABLE t\r\n" // same entry name as b: the first counts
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

TEST(UpdatesFile, ReadsTheFileAsEightBitText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("DBUpdates.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "Caf\xe9" and "\xc3\xa9" in 8-bit text: four and two characters, not UTF-8.
    file.write("[Accents]\r\n1=UPDATE tblProfiles SET \"Desc\" = 'Caf\xe9 \xc3\xa9'\r\n");
    file.close();
    const UpdatesFile updates = UpdatesFile::read(path);
    EXPECT_EQ(updates.statements(QStringLiteral("Accents")),
              QStringList{QStringLiteral("UPDATE tblProfiles SET \"Desc\" = 'Caf\u00e9 \u00c3\u00a9'")});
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

// CPU time of this thread: the machine's load does not count against it.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

TEST(UpdatesFile, ThousandsOfSectionsAreLookedUpWithoutRescanningThem)
{
    // As many three-character updates as the name list holds, and a later
    // section whose name repeats the first in another case.
    const int count = 4000;
    auto nameOf = [](int n) {
        const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        return QString(QLatin1Char(digits[n / 1296])) + QLatin1Char(digits[n / 36 % 36]) + QLatin1Char(digits[n % 36]);
    };
    QString text;
    for (int n = 0; n < count; ++n)
        text += QStringLiteral("[%1]\n1=UPDATE t SET a = %2\n").arg(nameOf(n)).arg(n);
    text += QStringLiteral("[%1]\n1=DROP TABLE t\n").arg(nameOf(0).toUpper());
    const UpdatesFile file = UpdatesFile::parse(text);
    const QStringList names = file.sectionNames();
    ASSERT_EQ(names.size(), count + 1);

    const double start = threadCpuMs();
    int wrong = 0;
    for (int n = 0; n < count; ++n)
        if (file.statements(names.at(n)) != QStringList{QStringLiteral("UPDATE t SET a = %1").arg(n)})
            ++wrong;
    // The repeated name reads the first section of that name.
    if (file.statements(names.last()) != QStringList{QStringLiteral("UPDATE t SET a = 0")})
        ++wrong;
    const double spent = threadCpuMs() - start;
    EXPECT_EQ(wrong, 0);
    // A rescan per section costs millions of name comparisons here (about a
    // second); an index costs a few thousand look-ups.
    EXPECT_LT(spent, 150.0);
}

} // namespace
