/*
 * Turns decimal text into numbers and component error codes into message texts for the network
 * components. DecimalValue checks text against a sign-and-digits pattern before converting it, and
 * SignedIntegerText builds on it to keep only the low 32 bits. ComponentErrorText looks a code up
 * in fixed per-kind tables through the linear find helper, and codes from 10000 on go to one
 * shared Winsock table. winsockCodeFor and winsockCodeForErrno turn Qt socket errors and errno
 * values into codes in that 10000-and-up range, or 0 when nothing fits.
 */
#include "ipwfix.h"

#include <QHash>
#include <QRegularExpression>

#include <cerrno>

namespace {

// A code paired with its message; text points at a string literal, so returned pointers stay valid
// for the whole program.
struct CodeText {
    int code;
    const char *text;
};

// Codes overlap between the per-kind tables (101, 102 and 104 appear in more than one), so the
// ComponentKind passed in decides which text a code gets.
const CodeText TcpClientTexts[] = {
    {100, "You cannot change the RemotePort at this time. A connection is in progress."},
    {101, "You cannot change the RemoteHost at this time. A connection is in progress."},
    {102, "The RemoteHost address is invalid (0.0.0.0)."},
    {104, "Already connected. If you want to reconnect, close the current connection first."},
    {106, "You cannot change the LocalPort at this time. A connection is in progress."},
    {112, "You cannot change MaxLineLength at this time. A connection is in progress."},
    {116, "RemotePort cannot be zero. Please specify a valid service port number."},
};

const CodeText SnmpTexts[] = {
    {104, "The component is already Active."},
    {106, "You cannot change the LocalPort while the component is Active."},
    {107, "You cannot change the LocalHost at this time. A connection is in progress."},
    {109, "The the component must be Active for this operation."},
    {301, "Bad Object Index."},
    {302, "Value exceeds maximum number of objects allowed."},
    {303, "The value must be an IP address in dotted format."},
    {304, "Invalid Action code."},
    {305, "Unsupported SNMP version."},
    {306, "Unknown PDU type."},
};

const CodeText FtpTexts[] = {
    {101, "You cannot change the RemoteHost at this time. A connection is in progress."},
    {102, "The RemoteHost address is invalid (0.0.0.0)."},
    {118, "Firewall error. Error description contains detailed information."},
    {141, "FTP protocol error. The error message contains the server reply."},
    {142, "Communication error. The error message contains the description."},
    {143, "Busy performing current action."},
    {144, "Local file error. Error description contains detailed information."},
    {145, "Can't open LocalFile for reading."},
    {146, "No RemoteFile specified while uploading."},
    {147, "Data interface error. Error description contains detailed information."},
    {301, "Operation interrupted."},
    {302, "Can't open local file."},
    {311, "Accept failed for data connection."},
    {312, "Asynchronous select failed for data connection."},
};

// Each text starts with its own code in brackets, so callers get the number without formatting it
// in.
const CodeText WinsockTexts[] = {
    {10004, "[10004] Interrupted system call."},
    {10009, "[10009] Bad file number."},
    {10013, "[10013] Access denied."},
    {10014, "[10014] Bad address."},
    {10022, "[10022] Invalid argument."},
    {10024, "[10024] Too many open files."},
    {10035, "[10035] Operation would block."},
    {10036, "[10036] Operation now in progress."},
    {10037, "[10037] Operation already in progress."},
    {10038, "[10038] Socket operation on non-socket."},
    {10039, "[10039] Destination address required."},
    {10040, "[10040] Message too long."},
    {10041, "[10041] Protocol wrong type for socket."},
    {10042, "[10042] Bad protocol option."},
    {10043, "[10043] Protocol not supported."},
    {10044, "[10044] Socket type not supported."},
    {10045, "[10045] Operation not supported on socket."},
    {10046, "[10046] Protocol family not supported."},
    {10047, "[10047] Address family not supported by protocol family."},
    {10048, "[10048] Address already in use."},
    {10049, "[10049] Can't assign requested address."},
    {10050, "[10050] Network is down."},
    {10051, "[10051] Network is unreachable."},
    {10052, "[10052] Net dropped connection or reset."},
    {10053, "[10053] Software caused connection abort."},
    {10054, "[10054] Connection reset by peer."},
    {10055, "[10055] No buffer space available."},
    {10056, "[10056] Socket is already connected."},
    {10057, "[10057] Socket is not connected."},
    {10058, "[10058] Can't send after socket shutdown."},
    {10059, "[10059] Too many references, can't splice."},
    {10060, "[10060] Connection timed out."},
    {10061, "[10061] Connection refused."},
    {10062, "[10062] Too many levels of symbolic links."},
    {10063, "[10063] File name too long."},
    {10064, "[10064] Host is down."},
    {10065, "[10065] No route to host."},
    {10066, "[10066] Directory not empty"},
    {10067, "[10067] Too many processes."},
    {10068, "[10068] Too many users."},
    {10069, "[10069] Disc Quota Exceeded."},
    {10070, "[10070] Stale NFS file handle."},
    {10071, "[10071] Too many levels of remote in path."},
    {10091, "[10091] Network subsystem is unavailable."},
    {10092, "[10092] WINSOCK DLL Version out of range."},
    {10093, "[10093] Winsock not loaded yet."},
    {11001, "[11001] Host not found."},
    {11002, "[11002] Non-authoritative 'Host not found' (try again or check DNS setup)."},
    {11003, "[11003] Non-recoverable errors: FORMERR, REFUSED, NOTIMP."},
    {11004, "[11004] Valid name, no data record (check DNS setup)."},
};

// N is deduced from the array reference, so only real arrays are accepted, not pointers. The
// search is linear; the first entry with the code wins, and nullptr means the code is not in the
// table.
template <std::size_t N> const char *find(const CodeText (&table)[N], int code)
{
    for (const CodeText &entry : table)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

} // namespace

qint64 DecimalValue(const QString &s)
{
    // Static, so the pattern is compiled once. It is anchored at both ends: one optional sign,
    // then at least one ASCII digit and nothing else, so an empty string or embedded blanks fail
    // before any conversion.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = number.match(s).hasMatch();
    qint64 value = 0;
    // ok is reused: a matching pattern sets it true, then toLongLong sets it false when the digits
    // overflow qint64 (e.g. "9223372036854775808"), and that case throws the same error.
    if (ok)
        value = s.toLongLong(&ok, 10);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return value;
}

QString SignedIntegerText(const QString &s)
{
    const qint64 value = DecimalValue(s);
    // Going through quint64 keeps the bit pattern of negative values. Example: "4294967096" is
    // 0xFFFFFF38; its low 32 bits read as signed give "-200". "-200" itself also comes back as
    // "-200".
    return QString::number(static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(value) & 0xFFFFFFFFu)));
}

QString ComponentErrorText(int code, ComponentKind kind)
{
    // From 10000 on the kind is ignored, including Other. An unlisted code keeps its number in the
    // fallback, e.g. 10099 gives "Unknown error [10099]".
    if (code >= 10000) {
        if (const char *text = find(WinsockTexts, code))
            return QString::fromLatin1(text);
        return QStringLiteral("Unknown error [%1]").arg(code);
    }
    const char *text = nullptr;
    // Below 10000 each kind has its own table and its own fallback text when the code is absent;
    // code 0 is in no table, so it always gets the fallback.
    switch (kind) {
    case ComponentKind::TcpClient:
        text = find(TcpClientTexts, code);
        return QString::fromLatin1(text ? text : "Unkown IP port error");
    case ComponentKind::Snmp:
        text = find(SnmpTexts, code);
        return QString::fromLatin1(text ? text : "Unknown SNMP Error");
    case ComponentKind::Ftp:
        text = find(FtpTexts, code);
        return QString::fromLatin1(text ? text : "Unknown FTP Error");
    case ComponentKind::Other:
        break;
    }
    // Reached for ComponentKind::Other: below 10000 that kind gets an empty string, not a fallback
    // text.
    return QString();
}

// Each proxy error shares the code of its direct counterpart. Any error not listed, such as
// UnknownSocketError, yields 0.
int winsockCodeFor(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
        return 10061;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError:
        return 10054;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
        return 11001;
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return 10060;
    case QAbstractSocket::DatagramTooLargeError:
        return 10040;
    case QAbstractSocket::NetworkError:
        return 10050;
    case QAbstractSocket::AddressInUseError:
        return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10045;
    case QAbstractSocket::UnfinishedSocketOperationError:
        return 10036;
    case QAbstractSocket::OperationError:
        return 10022;
    case QAbstractSocket::TemporaryError:
        return 10035;
    default:
        return 0;
    }
}

// The map is a function-local static, built once on the first call. 10067 and the codes from 10091
// on have no errno entry, so they are never produced here.
int winsockCodeForErrno(int errnoValue)
{
    // Winsock numbers its codes after the BSD errno values.
    static const QHash<int, int> map = {
        {EINTR, 10004},         {EBADF, 10009},        {EACCES, 10013},          {EFAULT, 10014},
        {EINVAL, 10022},        {EMFILE, 10024},       {EWOULDBLOCK, 10035},     {EINPROGRESS, 10036},
        {EALREADY, 10037},      {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},
        {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044},
        {EOPNOTSUPP, 10045},    {EPFNOSUPPORT, 10046}, {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},     {ENETUNREACH, 10051},     {ENETRESET, 10052},
        {ECONNABORTED, 10053},  {ECONNRESET, 10054},   {ENOBUFS, 10055},         {EISCONN, 10056},
        {ENOTCONN, 10057},      {ESHUTDOWN, 10058},    {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},  {ELOOP, 10062},        {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065},  {ENOTEMPTY, 10066},    {EUSERS, 10068},          {EDQUOT, 10069},
        {ESTALE, 10070},        {EREMOTE, 10071},
    };
    // value() with a default returns 0 for an unmapped errno without inserting anything into the
    // map.
    return map.value(errnoValue, 0);
}
