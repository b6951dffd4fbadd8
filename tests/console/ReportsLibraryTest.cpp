#include "ReportsLibrary.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

namespace {

class ReportsLibraryTest : public ::testing::Test
{
protected:
    void TearDown() override { ReportsLibrary::unbind(); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ReportsLibraryTest, MissingLibraryIsRefusedWithAMessageNamingTheFile)
{
    // The box names the file and the folder it was looked for in, not a name
    // the loader tried on its own search path.
    const struct {
        const char *what;
        bool danglingLink;
    } cases[] = {{"no file", false}, {"a link that leads nowhere", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        if (c.danglingLink) {
            ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("gone.so")),
                                    folder.filePath(QStringLiteral("libReports.so"))));
        }
        QString error;
        EXPECT_FALSE(ReportsLibrary::bind(folder.path(), &error));
        EXPECT_FALSE(ReportsLibrary::isBound());
        EXPECT_EQ(ReportsLibrary::runReport(), nullptr);
        EXPECT_EQ(error, QStringLiteral("The program can't start because libReports.so is missing from %1.")
                             .arg(QDir::toNativeSeparators(QDir(folder.path()).absolutePath())));
    }
}

TEST_F(ReportsLibraryTest, FileThatIsNoLibraryIsRefused)
{
    QFile fake(dir.filePath(QStringLiteral("libReports.so")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a shared object");
    fake.close();
    QString error;
    EXPECT_FALSE(ReportsLibrary::bind(dir.path(), &error));
    EXPECT_TRUE(error.contains(fake.fileName())) << qPrintable(error);
}

TEST_F(ReportsLibraryTest, LibraryWithoutTheEntryPointIsRefused)
{
    // A real shared library that is not the report library.
    const QString other = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
    ASSERT_TRUE(QFile::exists(other)) << qPrintable(other);
    ASSERT_TRUE(QFile::link(other, dir.filePath(QStringLiteral("libReports.so"))));
    QString error;
    EXPECT_FALSE(ReportsLibrary::bind(dir.path(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("RunReport"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(dir.filePath(QStringLiteral("libReports.so")))) << qPrintable(error);
}

TEST_F(ReportsLibraryTest, BuiltLibraryBindsAndTellsItsVersion)
{
    QString error;
    ASSERT_TRUE(ReportsLibrary::bind(QStringLiteral(VANTREL_BIN_DIR), &error)) << qPrintable(error);
    ASSERT_NE(ReportsLibrary::runReport(), nullptr);
    // A number without a report returns at once and shows nothing.
    const QStringList params{QStringLiteral("ignored")};
    ReportsLibrary::runReport()(0, params);
    ReportsLibrary::runReport()(4, {});
    EXPECT_EQ(params, QStringList{QStringLiteral("ignored")});
    // The library carries a version of its own, apart from the program's.
    EXPECT_EQ(VersionInfo::libraryVersion(ReportsLibrary::boundPath()), QStringLiteral("0.1.0.0"));
}
