/*
 * Tests Catalogue's reading of SQL seed text. Only tblOID INSERT rows become entries, and each can
 * be found both by id and by OID. Malformed rows and a missing file give false with an error text.
 */
#include "Catalogue.h"

#include <gtest/gtest.h>

TEST(Catalogue, ReadsEveryObjectRowAndSkipsOtherTables)
{
    // The seed mixes what the parser must cope with: a comment line, another table, lowercase
    // keywords, a doubled quote, an OID padded with blanks, several rows in one VALUES, TRUE/FALSE
    // and NULL, reordered columns, and commas and semicolons inside a quoted string.
    const QString sql = QStringLiteral(
        "-- seed\n"
        "INSERT INTO tblCommunityNames (ReadName, WriteName, TrapName) VALUES ('public', 'private', 'public');\n"
        "INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (3, 'sysName', "
        "'1.3.6.1.2.1.1.5.0', 4, 'Printer''s Name', 0);\n"
        "insert into tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) values (17, 'dark', "
        "' 1.3.6.1.4.1.5927.2.3.1.3.0 ', 2, 'Darkness', TRUE), (18, 'nomedia', '1.3.6.1.4.1.5927.2.3.1.4.0', 2, NULL, "
        "FALSE);\n"
        "INSERT INTO tblOID (ProfileSetable, OIDDesc, ObjectType, OID, OIDName, OIDID) VALUES (1, 'x, y; z', 64, "
        "'1.3.6.1.4.1.5927.2.3.1.5.0', 'gw', 53);\n");
    Catalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.parse(sql, &error)) << error.toStdString();
    ASSERT_EQ(catalogue.entries().size(), 4);

    struct Expected {
        int id;
        const char *oid;
        int type;
        const char *desc;
        bool settable;
    };
    // These show the parser's rules: '' becomes one quote, the OID is trimmed, NULL becomes an
    // empty description, and 1 or TRUE mean settable.
    const Expected expected[] = {
        {3, "1.3.6.1.2.1.1.5.0", 4, "Printer's Name", false},
        {17, "1.3.6.1.4.1.5927.2.3.1.3.0", 2, "Darkness", true},
        {18, "1.3.6.1.4.1.5927.2.3.1.4.0", 2, "", false},
        {53, "1.3.6.1.4.1.5927.2.3.1.5.0", 64, "x, y; z", true},
    };
    for (const Expected &e : expected) {
        const CatalogueEntry *entry = catalogue.findById(e.id);
        ASSERT_NE(entry, nullptr) << e.id;
        EXPECT_EQ(entry->oid.toStdString(), e.oid);
        EXPECT_EQ(entry->objectType, e.type);
        EXPECT_EQ(entry->description.toStdString(), e.desc);
        EXPECT_EQ(entry->profileSetable, e.settable);
        // findByOid must return the very entry that findById found.
        EXPECT_EQ(catalogue.findByOid(QLatin1String(e.oid)), entry);
    }
}

TEST(Catalogue, RefusesMalformedObjectRows)
{
    // Rows broken in four ways: a missing column, too few values, an unterminated quote and one
    // value too many.
    const char *const broken[] = {
        "INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc) VALUES (1, 'a', '1.3', 2, 'd');",
        "INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (1, 'a', '1.3', 2);",
        "INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (1, 'a, '1.3', 2, 'd', "
        "0);",
        "INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (1, 'a', '1.3', 2, 'd', "
        "0, 9);",
    };
    for (const char *sql : broken) {
        Catalogue catalogue;
        QString error;
        EXPECT_FALSE(catalogue.parse(QString::fromLatin1(sql), &error)) << sql;
        EXPECT_FALSE(error.isEmpty()) << sql;
    }
}

TEST(Catalogue, MissingFileIsAnError)
{
    Catalogue catalogue;
    QString error;
    EXPECT_FALSE(catalogue.load(QStringLiteral("/nonexistent/seed.sql"), &error));
    // The error text names the path that could not be read.
    EXPECT_TRUE(error.contains(QLatin1String("/nonexistent/seed.sql")));
}
