#pragma once

#include <QString>
#include <QStringList>

// net-snmp's snmptrap, a peer nobody here wrote, sending one v1 trap of the
// enterprise-specific kind to 127.0.0.1:`port`; `varBinds` are snmptrap's
// "OID type value" triples. A failure to send fails the test.
void sendNetSnmpTrap(quint16 port, const QString &community, const QString &enterprise, const QString &agent,
                     int specific, const QStringList &varBinds = {});
