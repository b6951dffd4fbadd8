/*
 * Maps the component's own error codes and socket failures to the code and text that the SNMP
 * classes throw. One shared table holds the standard text of each component code and of each
 * socket code in Winsock numbering. fromCode looks the text up there. fromSocketError and
 * fromErrno first turn a Qt socket error or an errno value into a Winsock number, so each of them
 * ends in the same lookup. what() carries the same text as text().
 */
#include "SnmpError.h"

#include <QHash>

#include <cerrno>

namespace {

const QHash<int, QString> &texts()
{
    // Built on the first call and shared by every later lookup. The socket texts carry their own
    // number in brackets; the component texts do not.
    static const QHash<int, QString> table = {
        {SnmpError::AlreadyActive, QStringLiteral("The component is already Active.")},
        {SnmpError::LocalPortWhileActive,
         QStringLiteral("You cannot change the LocalPort while the component is Active.")},
        {SnmpError::LocalHostWhileActive,
         QStringLiteral("You cannot change the LocalHost at this time. A connection is in progress.")},
        {SnmpError::NotActive, QStringLiteral("The the component must be Active for this operation.")},
        {SnmpError::BadObjectIndex, QStringLiteral("Bad Object Index.")},
        {SnmpError::TooManyObjects, QStringLiteral("Value exceeds maximum number of objects allowed.")},
        {SnmpError::NotAnIpAddress, QStringLiteral("The value must be an IP address in dotted format.")},
        {SnmpError::InvalidAction, QStringLiteral("Invalid Action code.")},
        {SnmpError::UnsupportedVersion, QStringLiteral("Unsupported SNMP version.")},
        {SnmpError::UnknownPduType, QStringLiteral("Unknown PDU type.")},
        {SnmpError::InvalidValue, QStringLiteral("The value is not valid for the object type.")},
        {SnmpError::InvalidObjectId, QStringLiteral("The object identifier must be in dotted format.")},
        {SnmpError::UnknownObjectType, QStringLiteral("Unknown object type.")},
        {SnmpError::RequestTooLarge, QStringLiteral("The request exceeds the maximum packet size.")},
        {10013, QStringLiteral("[10013] Access denied.")},
        {10022, QStringLiteral("[10022] Invalid argument.")},
        {10024, QStringLiteral("[10024] Too many open files.")},
        {10040, QStringLiteral("[10040] Message too long.")},
        {10048, QStringLiteral("[10048] Address already in use.")},
        {10049, QStringLiteral("[10049] Can't assign requested address.")},
        {10050, QStringLiteral("[10050] Network is down.")},
        {10051, QStringLiteral("[10051] Network is unreachable.")},
        {10054, QStringLiteral("[10054] Connection reset by peer.")},
        {10055, QStringLiteral("[10055] No buffer space available.")},
        {10060, QStringLiteral("[10060] Connection timed out.")},
        {10061, QStringLiteral("[10061] Connection refused.")},
        {10065, QStringLiteral("[10065] No route to host.")},
        {11001, QStringLiteral("[11001] Host not found.")},
    };
    return table;
}

} // namespace

// The base class gets the text as a std::string, so what() reports the same message that text()
// returns.
SnmpError::SnmpError(int code, const QString &text)
    : std::runtime_error(text.toStdString())
    , m_code(code)
    , m_text(text)
{
}

QString SnmpError::standardText(int code)
{
    // QHash::value gives a default-constructed QString for a missing key, so a code outside the
    // table, such as 999, yields empty text.
    return texts().value(code);
}

SnmpError SnmpError::fromCode(int code)
{
    // An unknown code still makes an error: it keeps the code and has an empty text.
    return SnmpError(code, standardText(code));
}

// Each listed Qt socket error maps to one Winsock number, for example AddressInUseError to 10048,
// "[10048] Address already in use.". Every other Qt error becomes 10022.
SnmpError SnmpError::fromSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return fromCode(10048);
    case QAbstractSocket::SocketAccessError:
        return fromCode(10013);
    case QAbstractSocket::SocketAddressNotAvailableError:
        return fromCode(10049);
    case QAbstractSocket::SocketResourceError:
        return fromCode(10055);
    case QAbstractSocket::DatagramTooLargeError:
        return fromCode(10040);
    case QAbstractSocket::ConnectionRefusedError:
        return fromCode(10061);
    case QAbstractSocket::HostNotFoundError:
        return fromCode(11001);
    case QAbstractSocket::NetworkError:
        return fromCode(10050);
    case QAbstractSocket::SocketTimeoutError:
        return fromCode(10060);
    default:
        return fromCode(10022);
    }
}

// Several errno values share one number: EACCES and EPERM both give 10013. ENOBUFS, ENOMEM and
// EAGAIN all give 10055, so an EAGAIN that the manager's send wait gives up on reads as no buffer
// space.
SnmpError SnmpError::fromErrno(int error)
{
    switch (error) {
    case EADDRINUSE:
        return fromCode(10048);
    case EACCES:
    case EPERM:
        return fromCode(10013);
    case EADDRNOTAVAIL:
        return fromCode(10049);
    case EMFILE:
    case ENFILE:
        return fromCode(10024);
    case EMSGSIZE:
        return fromCode(10040);
    case ENETDOWN:
        return fromCode(10050);
    case ENETUNREACH:
        return fromCode(10051);
    case ECONNRESET:
        return fromCode(10054);
    case ENOBUFS:
    case ENOMEM:
    case EAGAIN:
        return fromCode(10055);
    case ECONNREFUSED:
        return fromCode(10061);
    case EHOSTUNREACH:
        return fromCode(10065);
    // An errno not listed above falls back to 10022, "Invalid argument.".
    default:
        return fromCode(10022);
    }
}
