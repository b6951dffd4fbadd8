#pragma once

#include "FleetSimulator.h"

#include <QTemporaryDir>

#include <memory>

// A small catalogue of known rows, written to a temporary file, and a fleet
// started on it. Tests that need the shipped catalogue load that instead.
class FleetFixture
{
public:
    static const char *catalogueSql();

    FleetFixture();
    QString cataloguePath() const;
    // Starts a fleet with `options` on the fixture catalogue (unless the
    // options name one); fails the test when it cannot start.
    std::unique_ptr<FleetSimulator> start(FleetSimulator::Options options);

    // Catalogue rows of the fixture.
    static constexpr const char *DarknessOid = "1.3.6.1.4.1.5927.2.3.1.3.0"; // key 17, INTEGER
    static constexpr const char *TrapAddressOid = "1.3.6.1.4.1.5927.2.3.1.40.0"; // key 48, OCTET STRING
    static constexpr const char *ReadCommunityOid = "1.3.6.1.4.1.5927.2.3.1.41.0"; // key 45
    static constexpr const char *WriteCommunityOid = "1.3.6.1.4.1.5927.2.3.1.42.0"; // key 46
    static constexpr const char *TrapCommunityOid = "1.3.6.1.4.1.5927.2.3.1.43.0"; // key 47
    static constexpr const char *TrapsOnOid = "1.3.6.1.4.1.5927.2.3.1.44.0"; // key 50, INTEGER
    static constexpr const char *IpAddressOid = "1.3.6.1.4.1.5927.2.3.1.45.0"; // key 51, OCTET STRING
    static constexpr const char *ReportLevelOid = "1.3.6.1.4.1.5927.2.3.1.10.0"; // key 39, INTEGER
    static constexpr const char *GatewayOid = "1.3.6.1.4.1.5927.2.3.1.46.0"; // key 53, IpAddress

private:
    QTemporaryDir m_dir;
};
