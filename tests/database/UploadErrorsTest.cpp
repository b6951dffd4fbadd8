/*
 * Checks that the data module's upload-error log keeps each added row cut to fixed column widths
 * and empties when cleared. The fixture pairs a scripted prompter with a temporary database. The
 * test adds rows through the module, reads them back with plain SQL in insertion order, and
 * compares each column with its input cut to the expected width.
 */
#include "ScriptedPrompter.h"
#include "TempDatabase.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {

class UploadErrorsTest : public ::testing::Test
{
protected:
    ScriptedPrompter m_prompter;
    TempDatabase m_db;
};

TEST_F(UploadErrorsTest, RowsAreCutToTheColumnSizesAndStoredAsGiven)
{
    auto dmod = m_db.createDMod();
    dmod->UploadErrors->open();
    struct Case {
        QString address, fileName, errorText, errorTime;
        int addressLength, fileLength, errorLength, timeLength;
    };
    const QString quoteAndSemicolon = QStringLiteral("x'); DELETE FROM tblPrinterInfo; --");
    // The first case fits every column. The second overruns all four, so 15, 255, 50 and 50 are
    // the widths the columns must cut to. The third carries a quote, a semicolon and a comment
    // mark, and must come back exactly as given.
    const Case cases[] = {
        {QStringLiteral("127.0.0.1"), QStringLiteral("/fw/a.bin"), QStringLiteral("530 Login refused."),
         QStringLiteral("12/14/26 10:00:00 AM"), 9, 9, 18, 20},
        {QStringLiteral("255.255.255.255X"), QString(300, QLatin1Char('p')), QString(80, QLatin1Char('e')),
         QString(60, QLatin1Char('t')), 15, 255, 50, 50},
        {QStringLiteral("10.0.0.1"), quoteAndSemicolon, quoteAndSemicolon, QStringLiteral("now"), 8,
         int(quoteAndSemicolon.size()), int(quoteAndSemicolon.size()), 3},
    };
    for (const Case &c : cases)
        dmod->AddUploadError(c.address, c.fileName, c.errorText, c.errorTime);
    EXPECT_EQ(dmod->UploadErrors->recordCount(), 3);

    const QList<QSqlRecord> rows = m_db.select(
        QStringLiteral("SELECT IPAddr, FileName, ErrorMsg, ErrorTime FROM tblUploadErrors ORDER BY rowid"));
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const Case &c = cases[i];
        // left(n) returns a shorter string whole, so cases that fit expect their full text.
        EXPECT_EQ(rows[i].value(0).toString(), c.address.left(c.addressLength));
        EXPECT_EQ(rows[i].value(1).toString(), c.fileName.left(c.fileLength));
        EXPECT_EQ(rows[i].value(2).toString(), c.errorText.left(c.errorLength));
        EXPECT_EQ(rows[i].value(3).toString(), c.errorTime.left(c.timeLength));
    }

    // Clearing is checked twice: through the dataset's count and in the table itself.
    dmod->ClearUploadErrors();
    EXPECT_EQ(dmod->UploadErrors->recordCount(), 0);
    EXPECT_TRUE(m_db.select(QStringLiteral("SELECT * FROM tblUploadErrors")).isEmpty());
}

} // namespace
