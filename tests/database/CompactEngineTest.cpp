/*
 * Checks that CompactEngine::CompactDatabase writes a compacted copy of a printer database to a
 * new path with the surviving rows intact, and that it throws DbError instead of overwriting an
 * existing destination or reading a missing source. One engine is reused through three cases in
 * turn, and the destination is removed between them.
 */
#include "CompactEngine.h"

#include "Database.h"
#include "TempDatabase.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(CompactEngine, WritesACopyAndNeverOverwrites)
{
    TempDatabase db;
    db.addPrinters(50);
    // Of the 50 printers only those with a last address byte of 10 or less remain, so the copy
    // must hold exactly 10 rows.
    db.execute(QStringLiteral("DELETE FROM tblPrinterInfo WHERE IPByte4 > 10"));
    const QString dest = QDir(db.dir()).filePath(QStringLiteral("new.mdb"));

    CompactEngine engine;
    engine.CompactDatabase(db.printersFile(), dest);
    ASSERT_TRUE(QFile::exists(dest));
    Database copy(QStringLiteral("copy"));
    copy.open(dest);
    EXPECT_EQ(copy.select(QStringLiteral("SELECT count(*) FROM tblPrinterInfo")).first().value(0).toInt(), 10);
    EXPECT_EQ(copy.select(QStringLiteral("SELECT count(*) FROM tblOID")).first().value(0).toInt(),
              db.select(QStringLiteral("SELECT count(*) FROM tblOID")).first().value(0).toInt());
    copy.close();

    // A copy left from an earlier run is refused and left as it is.
    const qint64 size = QFileInfo(dest).size();
    QFile::remove(dest);
    QFile leftover(dest);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("old");
    leftover.close();
    EXPECT_THROW(engine.CompactDatabase(db.printersFile(), dest), DbError);
    EXPECT_EQ(QFileInfo(dest).size(), 3);
    EXPECT_GT(size, 3);

    // A missing source names the file and creates nothing.
    QFile::remove(dest);
    const QString missing = QDir(db.dir()).filePath(QStringLiteral("gone.mdb"));
    try {
        engine.CompactDatabase(missing, dest);
        FAIL() << "compacted a missing file";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(missing));
    }
    EXPECT_FALSE(QFile::exists(dest));
    // The failed call must not create the source path either.
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
