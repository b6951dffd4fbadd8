#include "NetSnmpTrap.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

void sendNetSnmpTrap(quint16 port, const QString &community, const QString &enterprise, const QString &agent,
                     int specific, const QStringList &varBinds)
{
    // A state folder of its own: snmptrap writes there, not into the home folder.
    QTemporaryDir state;
    QProcess snmptrap;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), state.path());
    // This replaces any MIBS setting from the user's environment with an empty one.
    env.insert(QStringLiteral("MIBS"), QString());
    snmptrap.setProcessEnvironment(env);
    // The positional arguments are enterprise, agent, generic type 6, specific type and uptime 0.
    // varBinds are appended after them unchanged.
    snmptrap.start(QStringLiteral("snmptrap"),
                   QStringList{QStringLiteral("-v"), QStringLiteral("1"), QStringLiteral("-c"), community,
                               QStringLiteral("127.0.0.1:%1").arg(port), enterprise, agent, QStringLiteral("6"),
                               QString::number(specific), QStringLiteral("0")}
                       + varBinds);
    ASSERT_TRUE(snmptrap.waitForFinished(10000));
    // On a nonzero exit code, the tool's standard error is shown in the failure message.
    ASSERT_EQ(snmptrap.exitCode(), 0) << snmptrap.readAllStandardError().toStdString();
}
