/*
 * Builds the printer object identifiers and command values that the header declares, as a new
 * value on each call.
 */
#include "SnmpObjects.h"

QString SnmpObjects::settingOid(int number)
{
    return QStringLiteral("1.3.6.1.4.1.5927.2.3.1.%1.0").arg(number);
}

SnmpTextObject SnmpObjects::saveCommand()
{
    return {QString::fromLatin1(SaveOID), IntegerType, QStringLiteral("1")};
}

SnmpTextObject SnmpObjects::restartCommand()
{
    return {QString::fromLatin1(RestartOID), IntegerType, QStringLiteral("1")};
}
