/*
 * Loads the shipped catalogue and checks it against a live two-printer fleet. Each catalogue row
 * is asked for with a GET, and the reply must succeed with a value of the row's type. The rows the
 * printers act on must map to the matching schema role, and the own-address row must read back as
 * the printer's address.
 */
#include "Catalogue.h"
#include "FleetSimulator.h"
#include "SnmpProbe.h"

#include "snmp/BerValue.h"

#include <gtest/gtest.h>

// The fleet runs on the console's own seed file: every catalogue row is an
// object of every printer, answered with the catalogue's type.
TEST(ShippedCatalogue, EveryRowIsAnsweredWithItsType)
{
    Catalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.load(Catalogue::defaultPath(), &error)) << error.toStdString();
    ASSERT_FALSE(catalogue.entries().isEmpty());

    FleetSimulator::Options options;
    options.count = 2;
    FleetSimulator fleet(options);
    ASSERT_TRUE(fleet.start(&error)) << error.toStdString();
    // Any warning raised by the fleet at start-up fails the test, and every warning is printed.
    EXPECT_TRUE(fleet.warnings().isEmpty()) << fleet.warnings().join(QLatin1Char('\n')).toStdString();
    SnmpProbe probe;
    for (const CatalogueEntry &entry : catalogue.entries()) {
        const QByteArray oid = entry.oid.toLatin1();
        const auto got = probe.ask(fleet.address(1), fleet.port(), ber::TagGetRequest, "public",
                                   {SnmpProbe::nullBind(oid.constData())}, entry.oidId);
        ASSERT_TRUE(got) << entry.oidId;
        EXPECT_EQ(got->message.errorStatus, 0) << entry.oidId << " " << oid.constData();
        ASSERT_EQ(got->message.varBinds.size(), 1u);
        EXPECT_EQ(got->message.varBinds[0].type, entry.objectType) << entry.oidId << " " << oid.constData();
    }

    // The rows the printers act on carry their meaning.
    using Role = ObjectSchema::Role;
    // Maps catalogue row ids to the schema role each must carry; an id absent from the catalogue
    // is skipped.
    const QList<QPair<int, Role>> roles = {
        {1, Role::Description},    {2, Role::Contact},         {3, Role::Name},           {4, Role::Location},
        {45, Role::ReadCommunity}, {46, Role::WriteCommunity}, {47, Role::TrapCommunity}, {48, Role::TrapAddress},
        {50, Role::TrapsEnabled},  {51, Role::OwnAddress}};
    for (const auto &[key, role] : roles) {
        const CatalogueEntry *entry = catalogue.findById(key);
        if (!entry)
            continue;
        const int index = fleet.schema().find(entry->oid);
        ASSERT_GE(index, 0) << key;
        EXPECT_EQ(fleet.schema().at(index).role, role) << key;
    }
    // Row 51 must read back as printer 1's own address; if the catalogue has no row 51, both sides
    // are an empty string.
    EXPECT_EQ(fleet.valueText(1, catalogue.findById(51) ? catalogue.findById(51)->oid : QString()),
              catalogue.findById(51) ? fleet.address(1) : QString());
}
