/*
 * Tests PrinterStatusStore, which writes a printer's status text by key and reads the printers'
 * addresses through the data module's printers connection. The results are checked against what
 * TempDatabase reads over its own connection. Only the keyed row may change, store() returns the
 * number of rows changed, and addresses() must match the data module's IPList dataset. A closed
 * connection must raise DbError with Database::closedDatabaseText() and a reopened one must be
 * used again. A refusal from the database must reach the caller with the database's own text and
 * leave later calls working.
 */
#include "Database.h"
#include "DbError.h"
#include "PrinterStatusStore.h"
#include "SqlTexts.h"
#include "TempDatabase.h"
#include "frmDMod.h"

#include <gtest/gtest.h>

namespace {

// Reads one status over the test's own connection; a key with no row yields a null text.
QString storedStatus(const TempDatabase &db, const QString &printerId)
{
    const QList<QSqlRecord> rows = db.select(
        QStringLiteral("SELECT PrinterStatus FROM tblPrinterInfo WHERE PrinterID = ?"), {printerId});
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

} // namespace

TEST(PrinterStatusStore, StoresTheTextOfTheKeyOnlyAndCountsTheRowChanged)
{
    TempDatabase db;
    db.addPrinter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"));
    // SN2 starts as "Head Up", yet the first case expects "Unknown" for it, because opening the
    // data module overwrote every status.
    db.addPrinter(QStringLiteral("SN2"), QStringLiteral("10.0.0.2"), QString(), QString(), QStringLiteral("Head Up"));
    std::unique_ptr<TDMod> dmod = db.createDMod();
    PrinterStatusStore store(*dmod);

    struct Case {
        const char *key;
        const char *status;
        int changed;
        const char *sn1; // what the rows hold afterwards
        const char *sn2;
    };
    // The data module marked every printer "Unknown" when it opened.
    const Case cases[] = {
        {"SN1", "Out of Paper", 1, "Out of Paper", "Unknown"},
        {"SN2", "Ready", 1, "Out of Paper", "Ready"},
        {"SN1", "Head Up", 1, "Head Up", "Ready"},
        {"nobody", "Ready", 0, "Head Up", "Ready"},
        {"SN2", "Printer Status: Unknown", 1, "Head Up", "Printer Status: Unknown"},
    };
    // Cases run in order on the same two rows, so each expected pair is the state left by all
    // earlier cases. The "nobody" key changes zero rows and leaves both statuses as they were. The
    // last case shows the text is stored as given, prefix and all.
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.key) + " " + test.status);
        EXPECT_EQ(store.store(QString::fromLatin1(test.key), QString::fromLatin1(test.status)), test.changed);
        EXPECT_EQ(storedStatus(db, QStringLiteral("SN1")), QString::fromLatin1(test.sn1));
        EXPECT_EQ(storedStatus(db, QStringLiteral("SN2")), QString::fromLatin1(test.sn2));
    }
}

TEST(PrinterStatusStore, AClosedDatabaseIsAnErrorAndAReopenedOneIsWrittenAgain)
{
    TempDatabase db;
    db.addPrinter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"));
    std::unique_ptr<TDMod> dmod = db.createDMod();
    PrinterStatusStore store(*dmod);
    ASSERT_EQ(store.store(QStringLiteral("SN1"), QStringLiteral("Head Up")), 1);

    // The prepared statement must not keep the connection from closing.
    dmod->PrintersDB->close();
    EXPECT_FALSE(dmod->PrintersDB->isOpen());
    try {
        store.store(QStringLiteral("SN1"), QStringLiteral("Ready"));
        ADD_FAILURE() << "a closed database was written";
    } catch (const DbError &error) {
        EXPECT_EQ(error.text(), Database::closedDatabaseText());
    }
    // The failed call left the row holding the status the earlier successful store wrote.
    EXPECT_EQ(storedStatus(db, QStringLiteral("SN1")), QStringLiteral("Head Up"));

    dmod->PrintersDB->open(db.printersFile());
    EXPECT_EQ(store.store(QStringLiteral("SN1"), QStringLiteral("Out of Ribbon")), 1);
    EXPECT_EQ(storedStatus(db, QStringLiteral("SN1")), QStringLiteral("Out of Ribbon"));
}

TEST(PrinterStatusStore, ARefusedTextFailsAsTheDatabaseReportsItAndLeavesTheStoreUsable)
{
    TempDatabase db;
    db.addPrinter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"));
    std::unique_ptr<TDMod> dmod = db.createDMod();
    PrinterStatusStore store(*dmod);
    // This is one character past the width, and the Schema tests show the database refuses such
    // text.
    const QString tooLong(51, QLatin1Char('x')); // past the column's 50 characters

    QString reported;
    try {
        // Runs the store's own statement text directly, with the status bound before the key. This
        // learns the exact error text the database reports, which the store's error must then
        // equal.
        dmod->PrintersDB->execute(QString::fromLatin1(SqlTexts::qryStatusUpdate), {tooLong, QStringLiteral("SN1")});
        ADD_FAILURE() << "the database took a text past the column's length";
    } catch (const DbError &error) {
        reported = error.text();
    }
    ASSERT_FALSE(reported.isEmpty());
    try {
        store.store(QStringLiteral("SN1"), tooLong);
        ADD_FAILURE() << "the store took a text past the column's length";
    } catch (const DbError &error) {
        EXPECT_EQ(error.text(), reported);
    }
    // The status is still "Unknown" from the data module's opening, so the refused write changed
    // nothing.
    EXPECT_EQ(storedStatus(db, QStringLiteral("SN1")), QStringLiteral("Unknown"));
    EXPECT_EQ(store.store(QStringLiteral("SN1"), QStringLiteral("Ready")), 1);
    EXPECT_EQ(storedStatus(db, QStringLiteral("SN1")), QStringLiteral("Ready"));
}

TEST(PrinterStatusStore, AddressesComeAsTheAddressListReadsThemAndHoldNoRead)
{
    struct Case {
        const char *name;
        QStringList keys; // added in this order
        QStringList addresses;
        QStringList removed; // deleted afterwards, leaving gaps in the table
        QStringList altered; // an address byte changed afterwards: to no value, or to text
    };
    const Case cases[] = {
        {"one", {"SN1"}, {"10.0.0.1"}, {}, {}},
        {"keys not in address order", {"SN9", "SN1", "SN5"}, {"127.0.3.9", "192.168.10.1", "10.0.0.255"}, {}, {}},
        {"gaps after deletes",
         {"A", "B", "C", "D", "E"},
         {"10.1.1.1", "10.1.1.2", "10.1.1.3", "10.1.1.4", "10.1.1.5"},
         {"B", "D"},
         {}},
        {"a byte missing or not a number",
         {"SN1", "SN2", "SN3", "SN4"},
         {"127.0.0.4", "127.0.0.3", "127.0.0.2", "127.0.0.1"},
         {"SN1"},
         {"SN2", "SN4"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempDatabase db;
        for (int i = 0; i < test.keys.size(); ++i)
            db.addPrinter(test.keys.at(i), test.addresses.at(i));
        for (const QString &key : test.removed)
            db.execute(QStringLiteral("DELETE FROM tblPrinterInfo WHERE PrinterID = ?"), {key});
        // When used, altered holds exactly two keys: the first loses its third byte and the second
        // gets a non-numeric fourth byte.
        if (test.altered.size() == 2) {
            db.execute(QStringLiteral("UPDATE tblPrinterInfo SET IPByte3 = NULL WHERE PrinterID = ?"),
                       {test.altered.at(0)});
            db.execute(QStringLiteral("UPDATE tblPrinterInfo SET IPByte4 = 'x1' WHERE PrinterID = ?"),
                       {test.altered.at(1)});
        }
        std::unique_ptr<TDMod> dmod = db.createDMod();

        QStringList listed;
        dmod->IPList->open();
        for (int i = 0; i < dmod->IPList->recordCount(); ++i)
            listed << dmod->IPList->value(i, QStringLiteral("IPAddr")).toString();
        dmod->IPList->close();
        // Every remaining row yields one entry, even a row with a missing or non-numeric byte.
        ASSERT_EQ(listed.size(), test.keys.size() - test.removed.size());

        PrinterStatusStore store(*dmod);
        EXPECT_EQ(store.addresses(), listed);
        if (!test.altered.isEmpty()) {
            // With SN1 deleted, SN2 to SN4 remain. SN2's null third byte makes its whole address
            // null. SN3 reads as usual. SN4's text byte is joined as it stands, giving
            // "127.0.0.x1".
            EXPECT_EQ(listed, QStringList({QString(), QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.x1")}));
        }
        // Read twice from the one prepared statement: it was finished.
        EXPECT_EQ(store.addresses(), listed);
        // No read left open: another connection still writes.
        EXPECT_EQ(db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Head Up'")), listed.size());
        // Closing the connection must make addresses() fail with the same closed-database text
        // that store() gives.
        dmod->PrintersDB->close();
        EXPECT_FALSE(dmod->PrintersDB->isOpen());
        try {
            store.addresses();
            ADD_FAILURE() << "a closed database was read";
        } catch (const DbError &error) {
            EXPECT_EQ(error.text(), Database::closedDatabaseText());
        }
    }
}
