#pragma once

#include "ConversionError.h"

#include <QAbstractSocket>
#include <QString>

// Decimal text as a 64-bit number. Anything but an optional sign and decimal
// digits that fit throws ConversionError("'%s' is not a valid integer value").
qint64 DecimalValue(const QString &s);

// Decimal text read through a 64-bit integer, keeping the low 32 bits as a
// signed number: "4294967096" -> "-200". Anything but an optional sign and
// decimal digits throws ConversionError("'%s' is not a valid integer value").
QString SignedIntegerText(const QString &s);

// The network components whose error codes have texts of their own.
enum class ComponentKind { TcpClient, Snmp, Ftp, Other };

// Codes from 10000 on are Winsock codes ("[10061] Connection refused.") for
// every kind; below that each kind has its own table and fallback text.
QString ComponentErrorText(int code, ComponentKind kind);

// The Winsock code of a socket error of our TCP clients (ConnectionRefused ->
// 10061, timeouts -> 10060, host not found -> 11001); 0 when none fits.
int winsockCodeFor(QAbstractSocket::SocketError error);
// The same for an errno value (ECONNREFUSED -> 10061); 0 when none fits.
int winsockCodeForErrno(int errnoValue);
