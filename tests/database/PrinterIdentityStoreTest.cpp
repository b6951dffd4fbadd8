/*
 * Checks how PrinterIdentityStore inserts, finds and revises printer rows in tblPrinterInfo
 * through the data module's printers connection. Each test builds a TempDatabase, opens the data
 * module from it, and then drives the store. Rows are read back over the test's own connection and
 * flattened to one text, so every stored column can be compared at once. The store must refuse a
 * repeated key or address with a DbError, stay usable after that refusal, and work again once its
 * connection is reopened.
 */
#include "PrinterIdentityStore.h"

#include "Database.h"
#include "DbError.h"
#include "ScriptedPrompter.h"
#include "TempDatabase.h"

#include <gtest/gtest.h>

namespace {

// Every identity shares the location, type and firmware texts; only the key, the name and the last
// address byte vary, so 127.0.3.lastByte is the address that tells two identities apart.
PrinterIdentityStore::Identity identity(const char *key, int lastByte, const char *name = "Name")
{
    return {QLatin1String(key),      QLatin1String(name),    QStringLiteral("Place"),
            QStringLiteral("TX200"), QStringLiteral("1.07"), {127, 0, 3, lastByte}};
}

// Returns the row's eleven columns joined with '|', with a null column shown as "NULL". It returns
// an empty text when no row has the key, so a missing printer compares equal to an empty expected
// row.
QString row(const TempDatabase &db, const QString &key)
{
    const QList<QSqlRecord> rows = db.select(
        QStringLiteral("SELECT PrinterStatus, IPByte1, IPByte2, IPByte3, IPByte4, PrinterName, PrinterLocation, "
                       "PrinterType, FirmwareVersion, ProfileID, New FROM tblPrinterInfo WHERE PrinterID = ?"),
        {key});
    if (rows.isEmpty())
        return QString();
    QStringList values;
    for (int i = 0; i < rows.first().count(); ++i)
        values << (rows.first().isNull(i) ? QStringLiteral("NULL") : rows.first().value(i).toString());
    return values.join(QLatin1Char('|'));
}

} // namespace

TEST(PrinterIdentityStore, InsertsLooksUpAndUpdatesByKey)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    db.addPrinter(QStringLiteral("K1"), QStringLiteral("127.0.3.9"), QStringLiteral("Old"), QStringLiteral("Hall"));
    db.execute(QStringLiteral("UPDATE tblPrinterInfo SET New = 0"));
    auto dmod = db.createDMod();
    // The data module's start made every status "Unknown".
    db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Head Up'"));
    PrinterIdentityStore store(*dmod);

    store.insertNew(identity("K2", 2, "Lab"));
    store.updateIdentity(identity("K1", 10, "Renamed"));
    // An update of a key nobody stored changes nothing.
    store.updateIdentity(identity("K9", 99));

    struct Case {
        const char *key;
        bool stored;
        const char *row;
    };
    // K1 keeps "Head Up" and New 0 but takes every identity column from the update. K2 gets
    // "Ready" and New 1 from insertNew. The lower-case "k2" is not found, so the key lookup is
    // case-sensitive.
    const Case cases[] = {
        {"K1", true, "Head Up|127|0|3|10|Renamed|Place|TX200|1.07|NULL|0"},
        {"K2", true, "Ready|127|0|3|2|Lab|Place|TX200|1.07|NULL|1"},
        {"K9", false, ""},
        {"k2", false, ""},
        {"", false, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(store.isStored(QLatin1String(c.key)), c.stored) << c.key;
        EXPECT_EQ(row(db, QLatin1String(c.key)), QLatin1String(c.row)) << c.key;
    }
}

TEST(PrinterIdentityStore, RefusesAStoredAddressOrKeyWithTheDuplicateError)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    db.addPrinter(QStringLiteral("K1"), QStringLiteral("127.0.3.9"), QStringLiteral("First"));
    auto dmod = db.createDMod();
    PrinterIdentityStore store(*dmod);

    for (const auto &duplicate : {identity("K2", 9), identity("K1", 20)}) {
        try {
            store.insertNew(duplicate);
            ADD_FAILURE() << "stored " << duplicate.printerId.toStdString();
        } catch (const DbError &error) {
            EXPECT_TRUE(error.text().contains(QLatin1String("duplicate values"))) << error.text().toStdString();
        }
    }
    EXPECT_EQ(db.select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo")).first().value(0).toInt(), 1);
    // A refusal leaves the statement usable.
    store.insertNew(identity("K3", 3));
    EXPECT_TRUE(store.isStored(QStringLiteral("K3")));
}

TEST(PrinterIdentityStore, PreparesAgainAfterItsConnectionClosedAndRefusesAClosedOne)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    auto dmod = db.createDMod();
    PrinterIdentityStore store(*dmod);
    store.insertNew(identity("K1", 1));

    Database *printers = dmod->PrintersDB;
    // Once the connection is closed under the store, both calls must throw. After open() the same
    // store object works again without being rebuilt.
    printers->close();
    EXPECT_THROW(store.isStored(QStringLiteral("K1")), DbError);
    EXPECT_THROW(store.insertNew(identity("K2", 2)), DbError);

    printers->open(db.printersFile());
    EXPECT_TRUE(store.isStored(QStringLiteral("K1")));
    store.insertNew(identity("K2", 2));
    EXPECT_TRUE(store.isStored(QStringLiteral("K2")));
    EXPECT_EQ(db.select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo")).first().value(0).toInt(), 2);
}
