/*
 * Gives tests a fleet running on a known catalogue. The constructor writes a fixed SQL seed into
 * the fixture's temporary folder. start points the fleet's options at that file unless they
 * already name one, then starts the fleet and reports any failure through GoogleTest.
 */
#include "FleetFixture.h"

#include <gtest/gtest.h>

#include <QFile>

const char *FleetFixture::catalogueSql()
{
    // Thirteen rows whose ids and OIDs match the constants in FleetFixture.h. Object types 4, 2
    // and 64 give text, integer and gateway objects. Their numeric OID order differs from text
    // order (.3 before .10 before .40).
    return R"sql(-- fixture catalogue
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (1, 'sysDescr', '1.3.6.1.2.1.1.1.0', 4, 'Description', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (2, 'sysContact', '1.3.6.1.2.1.1.4.0', 4, 'Contact', 1);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (3, 'sysName', '1.3.6.1.2.1.1.5.0', 4, 'Printer Name', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (4, 'sysLocation', '1.3.6.1.2.1.1.6.0', 4, 'Location', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (17, 'darkness', '1.3.6.1.4.1.5927.2.3.1.3.0', 2, 'Darkness', 1);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (39, 'reportLevel', '1.3.6.1.4.1.5927.2.3.1.10.0', 2, 'Report Level', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (48, 'trapAddr', '1.3.6.1.4.1.5927.2.3.1.40.0', 4, 'Trap Address', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (45, 'readCmty', '1.3.6.1.4.1.5927.2.3.1.41.0', 4, 'Read Community', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (46, 'writeCmty', '1.3.6.1.4.1.5927.2.3.1.42.0', 4, 'Write Community', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (47, 'trapCmty', '1.3.6.1.4.1.5927.2.3.1.43.0', 4, 'Trap Community', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (50, 'trapsOn', '1.3.6.1.4.1.5927.2.3.1.44.0', 2, 'Printer Traps', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (51, 'ipAddr', '1.3.6.1.4.1.5927.2.3.1.45.0', 4, 'IP Address', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (53, 'gateway', '1.3.6.1.4.1.5927.2.3.1.46.0', 64, 'Gateway', 0);
)sql";
}

FleetFixture::FleetFixture()
{
    QFile file(cataloguePath());
    // A failed open is not reported here and leaves no catalogue written.
    if (file.open(QIODevice::WriteOnly))
        file.write(catalogueSql());
}

QString FleetFixture::cataloguePath() const
{
    return m_dir.filePath(QStringLiteral("catalogue.sql"));
}

std::unique_ptr<FleetSimulator> FleetFixture::start(FleetSimulator::Options options)
{
    // An explicit cataloguePath, such as the shipped seed, wins over the fixture's own file.
    if (options.cataloguePath.isEmpty())
        options.cataloguePath = cataloguePath();
    auto fleet = std::make_unique<FleetSimulator>(options);
    QString error;
    const bool started = fleet->start(&error);
    // EXPECT rather than ASSERT, since GoogleTest's ASSERT only works in functions returning void.
    // The null result then lets the caller's ASSERT_TRUE(fleet) stop the test.
    EXPECT_TRUE(started) << error.toStdString();
    if (!started)
        return nullptr;
    return fleet;
}
