/*
 * Tests the TDMod data module that TempDatabase::createDMod builds over three seeded printers:
 * which datasets creation opens, how a repeat creation resets statuses and rewinds, how missing or
 * foreign files are refused, and how the datasets behave on inserts, deletes, duplicate keys,
 * composed address fields, parameter masks and saved parameter queries. The fixture's prompter
 * records every box the module shows, and start() fails the test if creation showed any. DMod is
 * expected to point at the live module and to be null once it is destroyed or its construction
 * throws.
 */
#include "DatasetModel.h"
#include "ScriptedPrompter.h"
#include "TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class DataModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three printers whose addresses differ only in the last byte; later tests find SN1 and
        // SN2 by those four bytes.
        m_db.addPrinter(QStringLiteral("SN1"), QStringLiteral("127.0.3.1"), QStringLiteral("One"),
                        QStringLiteral("Lab"));
        m_db.addPrinter(QStringLiteral("SN2"), QStringLiteral("127.0.3.2"), QStringLiteral("Two"),
                        QStringLiteral("Lab"));
        m_db.addPrinter(QStringLiteral("SN3"), QStringLiteral("127.0.3.3"), QStringLiteral("Three"),
                        QStringLiteral("Hall"));
    }

    std::unique_ptr<TDMod> start()
    {
        auto dmod = m_db.createDMod();
        // The last box text is streamed so a failure shows which box appeared.
        EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
        return dmod;
    }

    ScriptedPrompter m_prompter;
    TempDatabase m_db;
};

TEST_F(DataModuleTest, CreationResetsStatusesAndOpensTheListedDatasetsOnly)
{
    auto dmod = start();
    // Creation registers the module in DMod; destroying it clears DMod again.
    EXPECT_EQ(DMod, dmod.get());
    EXPECT_EQ(dmod->PrinterInfo->recordCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dmod->PrinterInfo->value(i, QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Unknown"));
    // Eleven datasets are open after creation; the nine below stay closed until a caller opens
    // them.
    for (Dataset *ds : {dmod->PrinterInfo, dmod->Profiles, dmod->CmtyNamesTable, dmod->OIDTable, dmod->ProfileSetables,
                        dmod->ProfileDetails, dmod->SMTPServers, dmod->AddrBook, dmod->EMailOptions, dmod->BookEOpts,
                        dmod->RelayAgentQuery})
        EXPECT_TRUE(ds->isOpen()) << ds->name().toStdString();
    for (Dataset *ds : {dmod->ProfileSetList, dmod->EMailLookup, dmod->RecipList, dmod->UploadErrors,
                        dmod->StatusUpdate, dmod->IPList, dmod->DBUpdatesTable, dmod->ReportsTable, dmod->ParamsTable})
        EXPECT_FALSE(ds->isOpen()) << ds->name().toStdString();
    EXPECT_TRUE(dmod->ReportsDB->isOpen());
    // The seeded community table is open on its first row.
    EXPECT_EQ(dmod->CmtyNamesTable->value(QStringLiteral("ReadName")).toString(), QStringLiteral("public"));
    // The printer list's field order is fixed, and besides the table's columns it includes
    // ProfileName and IPAddr, which later tests read as a looked-up name and a composed address.
    EXPECT_EQ(dmod->PrinterInfo->fieldNames(),
              (QStringList{"PrinterID", "IPByte1", "IPByte2", "IPByte3", "IPByte4", "PrinterName", "PrinterLocation",
                           "PrinterType", "FirmwareVersion", "ProfileName", "New", "IPAddr", "PrinterStatus"}));
    dmod.reset();
    EXPECT_EQ(DMod, nullptr);
}

TEST_F(DataModuleTest, RunningCreationAgainResetsStatusesAndRewindsTheDatasets)
{
    auto dmod = start();
    // The status and two profiles are changed behind the module; Profiles is requeried and moved
    // to its last row, and the printer list to its third.
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Head Up'"));
    m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName) VALUES ('A'), ('B')"));
    dmod->Profiles->requery();
    dmod->Profiles->last();
    dmod->PrinterInfo->moveTo(2);
    // A second creation on a live module must rewind both lists to row 0 and reset every status
    // again.
    dmod->DataModuleCreate();
    EXPECT_EQ(dmod->PrinterInfo->recNo(), 0);
    EXPECT_EQ(dmod->Profiles->recNo(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dmod->PrinterInfo->value(i, QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Unknown"));
    // A repeat creation does not ask the program to terminate.
    EXPECT_FALSE(dmod->terminateRequested());

    // As after a compact: the printer database closed, then created again.
    dmod->PrintersDB->close();
    EXPECT_FALSE(dmod->PrinterInfo->isOpen());
    EXPECT_TRUE(dmod->ReportsDB->isOpen());
    // Creation then reopens the lists on current data, so both new profiles are counted.
    dmod->DataModuleCreate();
    EXPECT_TRUE(dmod->PrinterInfo->isOpen());
    EXPECT_EQ(dmod->Profiles->recordCount(), 2);
}

TEST_F(DataModuleTest, MissingReportCatalogueLeavesEveryDatasetClosed)
{
    // Without the report file creation shows one error box naming the file, leaves the datasets
    // closed and does not recreate the file.
    QFile::remove(m_db.reportsFile());
    // Set to 'Ready' before creation; finding it unchanged afterwards shows the status reset did
    // not run either.
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Ready'"));
    auto dmod = m_db.createDMod();
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
    EXPECT_TRUE(m_prompter.lastText().contains(m_db.reportsFile())) << m_prompter.lastText().toStdString();
    EXPECT_FALSE(QFile::exists(m_db.reportsFile()));
    // The module is still built and registered, and termination is not requested.
    EXPECT_EQ(DMod, dmod.get());
    EXPECT_TRUE(dmod->PrintersDB->isOpen());
    EXPECT_FALSE(dmod->PrinterInfo->isOpen());
    EXPECT_FALSE(dmod->CmtyNamesTable->isOpen());
    EXPECT_FALSE(dmod->RelayAgentQuery->isOpen());
    EXPECT_FALSE(dmod->terminateRequested());
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT PrinterStatus FROM tblPrinterInfo")).first().value(0).toString(),
              QStringLiteral("Ready"));
}

TEST_F(DataModuleTest, MissingPrinterDatabaseFailsNamingTheFile)
{
    // A missing printer database throws instead of showing a box; DMod stays null and the file is
    // not created.
    QFile::remove(m_db.printersFile());
    try {
        auto dmod = m_db.createDMod();
        FAIL() << "built without a printer database";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(m_db.printersFile())) << e.text().toStdString();
    }
    EXPECT_EQ(DMod, nullptr);
    EXPECT_FALSE(QFile::exists(m_db.printersFile()));
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(DataModuleTest, AFileWithoutThePrinterTableIsRefusedAndLeftByteForByte)
{
    struct Case {
        const char *name;
        QString sql; // run on a fresh SQLite file; empty leaves it at 0 bytes
    };
    const Case cases[] = {
        {"empty file", QString()},
        {"another program's database", QStringLiteral("CREATE TABLE Orders (ID INTEGER PRIMARY KEY, Item TEXT)")},
        {"only the update record",
         QStringLiteral("CREATE TABLE tblDBUpdates (UpdateName VARCHAR(11) CONSTRAINT PK_UpdateName PRIMARY KEY)")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedPrompter prompter;
        TempDatabase db;
        // An update is pending, yet the file's bytes must still come out unchanged.
        db.writeUpdates(QStringLiteral("[AddThing]\nA=CREATE TABLE tblThing (ID INTEGER)\n"));
        // The database's own file is replaced by an empty one, which a separate connection then
        // gives the case's schema, if any.
        ASSERT_TRUE(QFile::remove(db.printersFile()));
        {
            QFile empty(db.printersFile());
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        if (!test.sql.isEmpty()) {
            Database other(QStringLiteral("other"));
            other.open(db.printersFile());
            other.execute(test.sql);
            other.close();
        }
        QFile file(db.printersFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // Only the empty case may yield a zero-byte file; creating a table writes the file.
        ASSERT_EQ(before.isEmpty(), test.sql.isEmpty());

        try {
            auto dmod = db.createDMod();
            FAIL() << "opened a file without the printer table";
        } catch (const DbError &e) {
            // The message names the file and states it was left unchanged, and no box is shown.
            EXPECT_EQ(e.text(), QStringLiteral("'%1' is not a printer database: it has no table 'tblPrinterInfo'. "
                                               "The file was left unchanged.")
                                    .arg(db.printersFile()));
        }
        EXPECT_EQ(DMod, nullptr);
        EXPECT_TRUE(prompter.shown().isEmpty()) << prompter.lastText().toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file is compared byte for byte with its state before creation.
        EXPECT_EQ(file.readAll(), before);
        file.close();
        // No side files named after the database with a '-' suffix, such as SQLite journal or WAL
        // files, may be left beside it.
        const QStringList leftovers = QDir(db.dir()).entryList({QStringLiteral("Vantrel.mdb-*")}, QDir::Files);
        EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(DataModuleTest, UniqueKeysAreRefusedWithTheDuplicateTextsAndCode)
{
    auto dmod = start();
    // One profile, one address book entry, one options row for SN1 and their pairing; the cases
    // below repeat each of them.
    m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName) VALUES ('Office')"));
    m_db.execute(QStringLiteral("INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES ('Ann', 'ann@localhost')"));
    m_db.execute(QStringLiteral("INSERT INTO tblEMailOptions (PrinterID) VALUES ('SN1')"));
    m_db.execute(QStringLiteral("INSERT INTO tblBookEOpts (EMailOptID, AddrID) VALUES (1, 1)"));

    // Every case collides with a unique key and must throw a DbError whose text mentions both
    // duplicate values and duplicate data and whose native code is DuplicateKeyCode.
    const struct {
        const char *what;
        std::function<void()> store;
    } cases[] = {
        {"printer address",
         [&] {
             Dataset *p = dmod->PrinterInfo;
             p->append();
             p->setValue(QStringLiteral("PrinterID"), QStringLiteral("SN9"));
             // SN2's address is reused under the new key SN9, so only the address collides.
             const int address[] = {127, 0, 3, 2}; // SN2's
             for (int i = 1; i <= 4; ++i)
                 p->setValue(QStringLiteral("IPByte%1").arg(i), address[i - 1]);
             p->setValue(QStringLiteral("PrinterStatus"), QStringLiteral("Ready"));
             p->setValue(QStringLiteral("New"), true);
             p->post();
         }},
        {"printer key", [&] { m_db.addPrinter(QStringLiteral("SN1"), QStringLiteral("127.0.3.99")); }},
        {"profile name",
         [&] {
             // Requeried first so the dataset sees 'Office', which was inserted behind it.
             dmod->Profiles->requery();
             dmod->Profiles->append();
             dmod->Profiles->setValue(QStringLiteral("ProfileName"), QStringLiteral("Office"));
             dmod->Profiles->post();
         }},
        {"recipient pair",
         [&] { m_db.execute(QStringLiteral("INSERT INTO tblBookEOpts (EMailOptID, AddrID) VALUES (1, 1)")); }},
        {"options per printer",
         [&] { m_db.execute(QStringLiteral("INSERT INTO tblEMailOptions (PrinterID) VALUES ('SN1')")); }},
        {"catalogue object",
         [&] {
             // Only the OIDID is new; the row is expected to clash with the seeded catalogue on a
             // unique column.
             m_db.execute(
                 QStringLiteral("INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) "
                                "VALUES (900, 'x', '1.3.6.1.2.1.1.5.0', 4, 'x', 0)"));
         }},
    };
    for (const auto &c : cases) {
        try {
            c.store();
            ADD_FAILURE() << c.what << " stored twice";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().contains(QLatin1String("duplicate values"))) << c.what;
            EXPECT_TRUE(e.text().contains(QLatin1String("duplicate data"))) << c.what;
            EXPECT_EQ(e.nativeCode(), DbError::DuplicateKeyCode) << c.what;
        }
    }
    // The refused new printer stays pending until its caller cancels it.
    EXPECT_EQ(dmod->PrinterInfo->state(), Dataset::State::Insert);
    dmod->PrinterInfo->cancel();
    EXPECT_EQ(dmod->PrinterInfo->recordCount(), 3);
}

TEST_F(DataModuleTest, NewPrinterIsInsertedThroughThePrinterList)
{
    auto dmod = start();
    Dataset *p = dmod->PrinterInfo;
    // The insert goes through the dataset; after post IPAddr is composed from the four bytes, and
    // ProfileName is null because no ProfileID was set.
    p->append();
    p->setValue(QStringLiteral("PrinterID"), QStringLiteral("SN7"));
    const int bytes[] = {192, 168, 1, 7};
    for (int i = 0; i < 4; ++i)
        p->setValue(QStringLiteral("IPByte%1").arg(i + 1), bytes[i]);
    p->setValue(QStringLiteral("PrinterName"), QStringLiteral("Seven"));
    p->setValue(QStringLiteral("PrinterStatus"), QStringLiteral("Ready"));
    p->setValue(QStringLiteral("New"), true);
    p->post();
    EXPECT_EQ(p->value(QStringLiteral("IPAddr")).toString(), QStringLiteral("192.168.1.7"));
    EXPECT_TRUE(p->value(QStringLiteral("ProfileName")).isNull());
    const auto row = m_db.select(
        QStringLiteral("SELECT New, ProfileID, PrinterStatus FROM tblPrinterInfo WHERE PrinterID = 'SN7'"));
    ASSERT_EQ(row.size(), 1);
    // New is stored as 1, ProfileID as NULL, and the status as written.
    EXPECT_EQ(row.first().value(0).toInt(), 1);
    EXPECT_TRUE(row.first().value(1).isNull());
    EXPECT_EQ(row.first().value(2).toString(), QStringLiteral("Ready"));
}

// Profile name shown for each printer, by key (the list's own order is the database's).
QMap<QString, QString> profileNames(Dataset *printers)
{
    // Keyed by PrinterID so comparisons ignore list order; a null name becomes "<null>" so it is
    // not confused with an empty one.
    QMap<QString, QString> names;
    for (int i = 0; i < printers->recordCount(); ++i)
        names.insert(printers->value(i, QStringLiteral("PrinterID")).toString(),
                     printers->value(i, QStringLiteral("ProfileName")).isNull()
                         ? QStringLiteral("<null>")
                         : printers->value(i, QStringLiteral("ProfileName")).toString());
    return names;
}

TEST_F(DataModuleTest, DeletingAProfileClearsItFromItsPrintersAndKeepsItsDetails)
{
    m_db.execute(QStringLiteral(
        "INSERT INTO tblProfiles (ProfileID, ProfileName) VALUES (1, 'Office'), (2, 'Dock'), (3, 'Unused')"));
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = 1 WHERE PrinterID IN ('SN1', 'SN2')"));
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = 2 WHERE PrinterID = 'SN3'"));
    // One detail row for profile 1, which must survive the profile's deletion.
    m_db.execute(QStringLiteral("INSERT INTO tblProfileDetails (ProfileID, OidID, ProfileValue) VALUES (1, 17, '5')"));
    auto dmod = start();
    using Names = QMap<QString, QString>;
    EXPECT_EQ(profileNames(dmod->PrinterInfo), (Names{{"SN1", "Office"}, {"SN2", "Office"}, {"SN3", "Dock"}}));

    // modelReset counts rereads of the printer list.
    QSignalSpy rereads(dmod->PrinterInfo->model(), &QAbstractItemModel::modelReset);
    ASSERT_TRUE(dmod->Profiles->locate(QStringLiteral("ProfileName"), QStringLiteral("Office")));
    // Deleting a profile sets ProfileID to null on its printers and rereads the printer list once.
    dmod->Profiles->remove();
    EXPECT_EQ(rereads.count(), 1);
    EXPECT_EQ(profileNames(dmod->PrinterInfo), (Names{{"SN1", "<null>"}, {"SN2", "<null>"}, {"SN3", "Dock"}}));
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT count(*) FROM tblPrinterInfo WHERE ProfileID IS NULL"))
                  .first()
                  .value(0)
                  .toInt(),
              2);
    // The detail row is still there, and the profile list holds the remaining two.
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT count(*) FROM tblProfileDetails")).first().value(0).toInt(), 1);
    EXPECT_EQ(dmod->Profiles->recordCount(), 2);

    // A profile nobody uses: nothing changes, the list is re-read all the same.
    ASSERT_TRUE(dmod->Profiles->locate(QStringLiteral("ProfileName"), QStringLiteral("Unused")));
    dmod->Profiles->remove();
    EXPECT_EQ(rereads.count(), 2);
    EXPECT_EQ(profileNames(dmod->PrinterInfo), (Names{{"SN1", "<null>"}, {"SN2", "<null>"}, {"SN3", "Dock"}}));

    // A printer whose profile no longer exists is still listed.
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = 77 WHERE PrinterID = 'SN3'"));
    dmod->PrinterInfo->requery();
    EXPECT_EQ(profileNames(dmod->PrinterInfo), (Names{{"SN1", "<null>"}, {"SN2", "<null>"}, {"SN3", "<null>"}}));
}

TEST_F(DataModuleTest, RepeatedRecipientShowsOneBoxAndIsDropped)
{
    m_db.execute(QStringLiteral(
        "INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES ('Ann', 'ann@localhost'), ('Bo', 'bo@localhost')"));
    // One options row, for SN1, paired with Ann.
    m_db.execute(QStringLiteral("INSERT INTO tblEMailOptions (PrinterID, EMailEnabled) VALUES ('SN1', 1)"));
    m_db.execute(QStringLiteral("INSERT INTO tblBookEOpts (EMailOptID, AddrID) VALUES (1, 1)"));
    auto dmod = start();
    // EMailOptions shows the options row of the current printer, and BookEOpts that row's
    // recipients joined with their names.
    ASSERT_EQ(dmod->EMailOptions->recordCount(), 1); // detail of printer SN1
    ASSERT_EQ(dmod->BookEOpts->recordCount(), 1);
    EXPECT_EQ(dmod->BookEOpts->value(QStringLiteral("RecipName")).toString(), QStringLiteral("Ann"));

    // append fills EMailOptID from the current options row; AddrID 1 repeats Ann.
    dmod->BookEOpts->append();
    EXPECT_EQ(dmod->BookEOpts->value(QStringLiteral("EMailOptID")).toInt(), 1);
    dmod->BookEOpts->setValue(QStringLiteral("AddrID"), 1);
    // The duplicate post does not throw: it shows one error box, returns to browse and drops the
    // row, so the table still holds one pairing.
    EXPECT_NO_THROW(dmod->BookEOpts->post());
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.lastText(), QStringLiteral("Recipient Already Added!"));
    EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
    EXPECT_EQ(dmod->BookEOpts->state(), Dataset::State::Browse);
    EXPECT_EQ(dmod->BookEOpts->recordCount(), 1);
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT count(*) FROM tblBookEOpts")).first().value(0).toInt(), 1);

    // Another recipient is stored and shows with its name.
    dmod->BookEOpts->append();
    dmod->BookEOpts->setValue(QStringLiteral("AddrID"), 2);
    dmod->BookEOpts->post();
    EXPECT_EQ(dmod->BookEOpts->recordCount(), 2);
    EXPECT_EQ(dmod->BookEOpts->value(QStringLiteral("RecipName")).toString(), QStringLiteral("Bo"));

    // Any other error: the row is dropped all the same, no box, the error goes on.
    m_prompter.clear();
    // Without an AddrID the post throws a DbError that is not the duplicate text, shows no box and
    // still drops the row.
    dmod->BookEOpts->append();
    try {
        dmod->BookEOpts->post(); // AddrID missing
        FAIL() << "stored a recipient without an address";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.text().contains(QLatin1String("duplicate data")));
    }
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_EQ(dmod->BookEOpts->state(), Dataset::State::Browse);
    EXPECT_EQ(dmod->BookEOpts->recordCount(), 2);
}

TEST_F(DataModuleTest, AddressPiecesOfNullBytesAreEmpty)
{
    // NOIP has no address bytes at all; HALF has only the first and third.
    m_db.execute(QStringLiteral("INSERT INTO tblPrinterInfo (PrinterID, PrinterStatus) VALUES ('NOIP', 'Ready')"));
    m_db.execute(QStringLiteral("INSERT INTO tblPrinterInfo (PrinterID, IPByte1, IPByte3) VALUES ('HALF', 10, 0)"));
    m_db.execute(QStringLiteral("INSERT INTO tblRelayAgents (Byte1, Byte2, Byte3, Byte4, Port, Description) "
                                "VALUES (127, 0, 0, 9, 4000, 'a'), (NULL, NULL, NULL, NULL, 1, 'b')"));
    auto dmod = start();
    EXPECT_TRUE(dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), QStringLiteral("NOIP")));
    // Null bytes become empty pieces while the dots stay, giving "..." and "10..0.".
    EXPECT_EQ(dmod->PrinterInfo->value(QStringLiteral("IPAddr")).toString(), QStringLiteral("..."));
    EXPECT_TRUE(dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), QStringLiteral("HALF")));
    EXPECT_EQ(dmod->PrinterInfo->value(QStringLiteral("IPAddr")).toString(), QStringLiteral("10..0."));
    EXPECT_TRUE(dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), QStringLiteral("SN1")));
    EXPECT_EQ(dmod->PrinterInfo->value(QStringLiteral("IPAddr")).toString(), QStringLiteral("127.0.3.1"));
    // Rows come ordered by their bytes, with the all-null agent first.
    ASSERT_EQ(dmod->RelayAgentQuery->recordCount(), 2);
    EXPECT_EQ(dmod->RelayAgentQuery->value(0, QStringLiteral("IpAddr")).toString(), QStringLiteral("..."));
    EXPECT_EQ(dmod->RelayAgentQuery->value(1, QStringLiteral("IpAddr")).toString(), QStringLiteral("127.0.0.9"));
}

TEST_F(DataModuleTest, RelayAgentsAreEditedThroughTheirQuery)
{
    auto dmod = start();
    Dataset *agents = dmod->RelayAgentQuery;
    const int first[] = {127, 0, 0, 20};
    const int second[] = {127, 0, 0, 3};
    // Two agents are added through the query, the second with the lower last byte.
    for (const int *bytes : {first, second}) {
        agents->append();
        for (int i = 0; i < 4; ++i)
            agents->setValue(QStringLiteral("Byte%1").arg(i + 1), bytes[i]);
        agents->setValue(QStringLiteral("Port"), 7000);
        agents->post();
    }
    agents->requery();
    EXPECT_EQ(agents->value(0, QStringLiteral("IpAddr")).toString(), QStringLiteral("127.0.0.3")); // ordered by bytes
    agents->setValue(QStringLiteral("Description"), QStringLiteral("east"));
    agents->post();
    agents->last();
    agents->remove();
    // Only the agent with last byte 3 remains, with its description stored.
    const auto rows = m_db.select(QStringLiteral("SELECT Byte4, Description FROM tblRelayAgents"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(0).toInt(), 3);
    EXPECT_EQ(rows.first().value(1).toString(), QStringLiteral("east"));
}

TEST_F(DataModuleTest, ParameterRowsSetMaskRequiredFlagAndHint)
{
    // A required second parameter for report 2, with mask 999 and hint Digits; report 2's first
    // parameter, with sequence 1, is expected to be in the seeded catalogue.
    m_db.execute(
        QStringLiteral("INSERT INTO tblParams (ParamID, ReportID, ParamSeq, ParamNameUsr, ParamValue, ParamMask, "
                       "ParamRequired, ParamHint) VALUES (2, 2, 2, 'Second', 'x', '999', 1, 'Digits')"),
        {}, true);
    auto dmod = start();
    QStringList hints;
    Dataset *params = dmod->ParamsTable;

    // No report dialog: the hint goes nowhere, the field still gets mask and flag.
    dmod->ReportsTable->open();
    params->open();
    ASSERT_TRUE(dmod->ReportsTable->locate(QStringLiteral("ReportID"), 2));
    ASSERT_EQ(params->recordCount(), 2);
    // The first parameter has no mask and is not required.
    EXPECT_EQ(params->value(QStringLiteral("ParamSeq")).toInt(), 1);
    EXPECT_FALSE(params->fieldRequired(QStringLiteral("ParamValue")));
    EXPECT_EQ(params->fieldEditMask(QStringLiteral("ParamValue")), QString());

    // With a listener (the report dialog), each scroll writes the hint.
    QObject dialog;
    // paramHint is emitted as the parameter list scrolls, with the text prefixed by "Hint: "; with
    // no listener connected, no hint is collected.
    QObject::connect(dmod.get(), &TDMod::paramHint, &dialog, [&hints](const QString &h) { hints << h; });
    params->next();
    // Moving to the second parameter gives ParamValue that row's mask and required flag.
    EXPECT_EQ(params->fieldEditMask(QStringLiteral("ParamValue")), QStringLiteral("999"));
    EXPECT_TRUE(params->fieldRequired(QStringLiteral("ParamValue")));
    EXPECT_EQ(hints, QStringList{"Hint: Digits"});

    // An empty value in the required field makes post throw; cancel then discards the edit.
    params->setValue(QStringLiteral("ParamValue"), QString());
    try {
        params->post();
        FAIL() << "stored an empty required value";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(QLatin1String("must have a value")));
        EXPECT_EQ(e.text(), QStringLiteral("Field 'ParamValue' must have a value"));
    }
    params->cancel();
    params->first();
    // Going back to the first parameter emits its hint and clears the required flag.
    EXPECT_EQ(hints.last(), QStringLiteral("Hint: Leave empty to list every profile"));
    EXPECT_FALSE(params->fieldRequired(QStringLiteral("ParamValue")));

    // Reports are listed by name; a report without parameters shows none.
    dmod->ReportsTable->first();
    EXPECT_EQ(dmod->ReportsTable->value(QStringLiteral("ReportName")).toString(), QStringLiteral("Basic Printer List"));
    EXPECT_EQ(params->recordCount(), 0);
}

TEST_F(DataModuleTest, SavedQueriesWithParametersAnswerForOnePrinterOrProfile)
{
    m_db.execute(QStringLiteral(
        "INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES ('Ann', 'ann@x'), ('Bo', 'bo@x'), ('Cy', 'cy@x')"));
    m_db.execute(QStringLiteral(
        "INSERT INTO tblEMailOptions (PrinterID, EMailEnabled, HeadUp) VALUES ('SN2', 1, 1), ('SN3', 1, 0)"));
    // Options row 1 belongs to SN2, with Bo and Cy as recipients; row 2 belongs to SN3, with Ann.
    m_db.execute(QStringLiteral("INSERT INTO tblBookEOpts (EMailOptID, AddrID) VALUES (1, 2), (1, 3), (2, 1)"));
    m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileID, ProfileName) VALUES (4, 'P')"));
    // Profile 4 has two details; the detail of profile 5 must not appear.
    m_db.execute(QStringLiteral("INSERT INTO tblProfileDetails (ProfileID, OidID, ProfileValue) VALUES (4, 21, '2'), "
                                "(4, 17, '-5'), (5, 14, '1')"));
    auto dmod = start();

    Dataset *lookup = dmod->EMailLookup;
    const int bytes[] = {127, 0, 3, 2};
    for (int i = 0; i < 4; ++i)
        lookup->setParameter(QStringLiteral("IPByte%1").arg(i + 1), bytes[i]);
    lookup->open();
    ASSERT_EQ(lookup->recordCount(), 1);
    EXPECT_EQ(lookup->value(QStringLiteral("PrinterName")).toString(), QStringLiteral("Two"));
    EXPECT_TRUE(lookup->value(QStringLiteral("HeadUp")).toBool());
    EXPECT_FALSE(lookup->value(QStringLiteral("NoPaper")).toBool());
    // RecipList, opened while the lookup is open, lists SN2's two recipient addresses in order.
    dmod->RecipList->open();
    QStringList addresses;
    for (int i = 0; i < dmod->RecipList->recordCount(); ++i)
        addresses << dmod->RecipList->value(i, QStringLiteral("RecipAddr")).toString();
    EXPECT_EQ(addresses, (QStringList{"bo@x", "cy@x"}));
    dmod->RecipList->close();
    lookup->close();
    // Only the last byte changes, so the lookup now targets SN1's address.
    lookup->setParameter(QStringLiteral("IPByte4"), 1); // SN1 has no options row
    lookup->open();
    EXPECT_EQ(lookup->recordCount(), 0);
    lookup->close();

    // ProID selects profile 4: two rows of OID, ObjectType and ProfileValue.
    dmod->ProfileSetList->setParameter(QStringLiteral("ProID"), 4);
    dmod->ProfileSetList->open();
    ASSERT_EQ(dmod->ProfileSetList->recordCount(), 2);
    EXPECT_EQ(dmod->ProfileSetList->fieldNames(), (QStringList{"OID", "ObjectType", "ProfileValue"}));
    EXPECT_EQ(dmod->ProfileSetList->value(0, QStringLiteral("OID")).toString(),
              QStringLiteral("1.3.6.1.4.1.5927.2.3.1.5.0"));
    EXPECT_EQ(dmod->ProfileSetList->value(1, QStringLiteral("ProfileValue")).toString(), QStringLiteral("-5"));
    EXPECT_EQ(dmod->ProfileSetList->value(1, QStringLiteral("ObjectType")).toInt(), 2);
    dmod->ProfileSetList->close();

    dmod->StatusUpdate->setParameter(QStringLiteral("UpdValue"), QStringLiteral("Out of Paper"));
    dmod->StatusUpdate->setParameter(QStringLiteral("PrinterID"), QStringLiteral("SN3"));
    // StatusUpdate returns the number of rows changed: 1 for SN3, 0 for a key that matches no
    // printer.
    EXPECT_EQ(dmod->StatusUpdate->execute(), 1);
    dmod->StatusUpdate->setParameter(QStringLiteral("PrinterID"), QStringLiteral("nobody"));
    EXPECT_EQ(dmod->StatusUpdate->execute(), 0);
    // refreshRow rereads only SN3's row, and the list then shows the new status.
    EXPECT_TRUE(dmod->PrinterInfo->refreshRow(QStringLiteral("PrinterID"), QStringLiteral("SN3")));
    EXPECT_TRUE(dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), QStringLiteral("SN3")));
    EXPECT_EQ(dmod->PrinterInfo->value(QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Out of Paper"));

    // IPList gives each printer's composed address, in the order the test expects.
    dmod->IPList->open();
    QStringList ips;
    for (int i = 0; i < dmod->IPList->recordCount(); ++i)
        ips << dmod->IPList->value(i, QStringLiteral("IPAddr")).toString();
    EXPECT_EQ(ips, (QStringList{"127.0.3.1", "127.0.3.2", "127.0.3.3"}));
}

} // namespace
