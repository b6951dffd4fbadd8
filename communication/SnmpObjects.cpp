#include "SnmpObjects.h"

namespace {
constexpr int IntegerType = 2;
}

SnmpTextObject SnmpObjects::saveCommand()
{
    return {QString::fromLatin1(SaveOID), IntegerType, QStringLiteral("1")};
}

SnmpTextObject SnmpObjects::restartCommand()
{
    return {QString::fromLatin1(RestartOID), IntegerType, QStringLiteral("1")};
}
