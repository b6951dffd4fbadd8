/*
 * Checks the schema and seed data that TempDatabase builds from the SQL scripts: the tblOID
 * catalogue, column width limits, saved queries, the report catalogue and the shipped update file.
 * The catalogue test reads tblOID into a hash keyed by OIDID. It checks required ids, fixed OID
 * texts, the allowed prefixes and which ids may belong to a profile. The seed test ties each
 * catalogue row to a single line of the seed script. The width test relies on the database raising
 * DbError for text past a column's width.
 */
#include "FreshDatabase.h"
#include "TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(Schema, CatalogueHoldsEveryObjectTheDialogsAndRequestsName)
{
    TempDatabase db;
    QHash<int, QSqlRecord> rows;
    // The fixed-OID and ProfileSetable loops below use only ids the required loop has asserted.
    // Their operator[] lookups therefore find a stored record rather than adding an empty one.
    for (const QSqlRecord &r : db.select(QStringLiteral("SELECT * FROM tblOID")))
        rows.insert(r.value(QStringLiteral("OIDID")).toInt(), r);
    // Each required id must exist with a non-empty OID and description, and with an ObjectType
    // from the set {2, 4, 6, 64}. ASSERT stops the test at the first missing id.
    const int required[] = {1,  2,  3,  4,  6,  9,  10, 11, 14, 17, 18, 19, 20, 21, 24, 39,
                            45, 46, 47, 48, 50, 51, 52, 53, 54, 55, 56, 57, 60, 61, 62};
    for (int id : required) {
        ASSERT_TRUE(rows.contains(id)) << id;
        const QSqlRecord &r = rows[id];
        EXPECT_FALSE(r.value(QStringLiteral("OID")).toString().isEmpty()) << id;
        EXPECT_FALSE(r.value(QStringLiteral("OIDDesc")).toString().isEmpty()) << id;
        EXPECT_TRUE(QSet<int>({2, 4, 6, 64}).contains(r.value(QStringLiteral("ObjectType")).toInt())) << id;
    }
    const struct {
        int id;
        const char *oid;
    } fixed[] = {{1, "1.3.6.1.2.1.1.1.0"},
                 {2, "1.3.6.1.2.1.1.4.0"},
                 {3, "1.3.6.1.2.1.1.5.0"},
                 {4, "1.3.6.1.2.1.1.6.0"},
                 {60, "1.3.6.1.4.1.5927.2.3.1.35.0"},
                 {61, "1.3.6.1.4.1.5927.2.3.1.37.0"},
                 {62, "1.3.6.1.4.1.5927.2.3.1.36.0"}};
    for (const auto &f : fixed)
        EXPECT_EQ(rows[f.id].value(QStringLiteral("OID")).toString(), QString::fromLatin1(f.oid));
    // Every row in the table, not just the required ones, must start with one of the two prefixes.
    for (const QSqlRecord &r : std::as_const(rows)) {
        const QString oid = r.value(QStringLiteral("OID")).toString();
        EXPECT_TRUE(oid.startsWith(QLatin1String("1.3.6.1.2.1.1."))
                    || oid.startsWith(QLatin1String("1.3.6.1.4.1.5927.")))
            << oid.toStdString();
    }
    // Identity, addresses, communities and commands never belong to a profile.
    for (int id : {1, 2, 3, 4, 6, 9, 10, 11, 45, 46, 47, 48, 51, 52, 53, 55, 60, 61, 62})
        EXPECT_EQ(rows[id].value(QStringLiteral("ProfileSetable")).toInt(), 0) << id;
    // The saved query must return at least five ids, and each of them must be marked setable in
    // tblOID.
    const auto setable = db.select(QStringLiteral("SELECT OIDID FROM qryProfileSetable"));
    EXPECT_GE(setable.size(), 5);
    for (const QSqlRecord &r : setable)
        EXPECT_EQ(rows[r.value(0).toInt()].value(QStringLiteral("ProfileSetable")).toInt(), 1);
}

TEST(Schema, SeedCatalogueIsOneInsertPerLine)
{
    QFile seed(QDir(sqlScriptDirectory()).filePath(QStringLiteral("vantrel_seed.sql")));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    // The pattern demands one whole line per insert with the columns in this exact order. It takes
    // numeric ids and types, an OID of digits and dots, quoted texts without inner quotes, and a
    // setable flag of only 0 or 1.
    static const QRegularExpression line(
        QStringLiteral("^INSERT INTO tblOID \\(OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable\\) VALUES "
                       "\\((\\d+), '[^']*', '([0-9.]+)', (\\d+), '[^']*', ([01])\\);$"));
    int lines = 0;
    for (const QByteArray &raw : seed.readAll().split('\n')) {
        const QString text = QString::fromUtf8(raw).trimmed();
        // Any line naming tblOID is checked and counted, including a comment line. The count must
        // then equal the rows the script produced, so no row may come from a batched or multi-line
        // insert.
        if (!text.contains(QLatin1String("tblOID")))
            continue;
        EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
        ++lines;
    }
    TempDatabase db;
    EXPECT_EQ(lines, db.select(QStringLiteral("SELECT count(*) FROM tblOID")).first().value(0).toInt());
}

TEST(Schema, TextWidthsAreEnforced)
{
    TempDatabase db;
    // The UPDATEs below have no WHERE clause, so each table needs at least one row for the width
    // check to apply. These inserts supply it.
    db.addPrinter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"));
    db.execute(QStringLiteral("INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES ('a', 'b')"));
    const struct {
        const char *table;
        const char *column;
        int width;
    } cases[] = {
        {"tblPrinterInfo", "PrinterName", 255},    {"tblPrinterInfo", "PrinterType", 50},
        {"tblPrinterInfo", "FirmwareVersion", 10}, {"tblPrinterInfo", "PrinterStatus", 50},
        {"tblAddrBook", "RecipName", 50},          {"tblAddrBook", "RecipAddr", 200},
    };
    // For each column, exactly the width is accepted and one character more is refused. For
    // example, PrinterStatus takes 50 characters and fails at 51.
    for (const auto &c : cases) {
        const QString sql = QStringLiteral("UPDATE %1 SET %2 = ?").arg(QLatin1String(c.table), QLatin1String(c.column));
        EXPECT_NO_THROW(db.execute(sql, {QString(c.width, QLatin1Char('x'))})) << c.column;
        try {
            db.execute(sql, {QString(c.width + 1, QLatin1Char('x'))});
            ADD_FAILURE() << c.column << " took " << c.width + 1 << " characters";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().startsWith(QLatin1String("The field is too small"))) << e.text().toStdString();
        }
    }
    // The key is ten characters at most.
    EXPECT_THROW(db.addPrinter(QStringLiteral("ELEVENCHARS"), QStringLiteral("10.0.0.2")), DbError);
}

TEST(Schema, SavedQueriesAndTheReportCatalogue)
{
    TempDatabase db;
    db.addPrinter(QStringLiteral("SN9"), QStringLiteral("10.0.0.9"));
    db.addPrinter(QStringLiteral("SN10"), QStringLiteral("192.168.100.10"));
    db.execute(QStringLiteral(
        "INSERT INTO tblProfiles (ProfileID, ProfileName, \"Desc\") VALUES (1, 'B', 'bee'), (2, 'A', 'ay')"));
    db.execute(QStringLiteral("INSERT INTO tblProfileDetails (ProfileID, OidID, ProfileValue) "
                              "VALUES (2, 17, '1'), (1, 21, '2'), (2, 14, '0'), (1, 999, 'x')"));
    QStringList ips;
    for (const QSqlRecord &r : db.select(QStringLiteral("SELECT IPAddr FROM qryIPList ORDER BY PrinterID")))
        ips << r.value(0).toString();
    // The query joins the four byte columns into a dotted address. Ordering by PrinterID as text
    // puts "SN10" before "SN9".
    EXPECT_EQ(ips, (QStringList{"192.168.100.10", "10.0.0.9"}));

    QStringList detailed;
    for (const QSqlRecord &r :
         db.select(QStringLiteral("SELECT ProfileName, \"Desc\", OIDDesc, ProfileValue FROM qryProfileListDetailed")))
        detailed << QStringLiteral("%1|%2|%3|%4")
                        .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                             r.value(3).toString());
    // Profile B (ID 1) comes before A (ID 2), so the rows are not ordered by name. Detail OidID
    // 999 has no tblOID row, yet it still appears, with an empty description.
    EXPECT_EQ(detailed, (QStringList{"B|bee|Print Speed|2", "B|bee||x", "A|ay|Darkness|1", "A|ay|Auto Cut|0"}));

    const auto reports = db.select(QStringLiteral("SELECT ReportID, ReportName FROM tblReports ORDER BY ReportID"), {},
                                   true);
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[0].value(1).toString(), QStringLiteral("Basic Printer List"));
    EXPECT_EQ(reports[1].value(1).toString(), QStringLiteral("Detailed Profile List"));
    EXPECT_EQ(reports[2].value(1).toString(), QStringLiteral("Upload Errors"));
    // Exactly one report parameter exists: report 2, sequence 1, marked not required.
    const auto params = db.select(QStringLiteral("SELECT ReportID, ParamSeq, ParamRequired FROM tblParams"), {}, true);
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params[0].value(0).toInt(), 2);
    EXPECT_EQ(params[0].value(1).toInt(), 1);
    EXPECT_EQ(params[0].value(2).toInt(), 0);
}

TEST(Schema, ShippedUpdateFileHasNothingPending)
{
    // Every line must be blank or start with ';', so the shipped file may hold only comments.
    QFile ini(QStringLiteral(VANTREL_SOURCE_DIR "/resources/DBUpdates.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    for (const QByteArray &raw : ini.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        EXPECT_TRUE(line.isEmpty() || line.startsWith(';')) << line.toStdString();
    }
}

} // namespace
