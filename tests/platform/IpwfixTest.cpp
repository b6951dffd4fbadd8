/*
 * Checks the text conversions and error texts of the component layer. SignedIntegerText reads
 * decimal text of up to 64 bits and returns its low 32 bits as a signed number, or throws
 * ConversionError. ComponentErrorText looks a code up first in a shared table of socket codes,
 * then in a table for the ComponentKind, and otherwise falls back to a text for that kind.
 * winsockCodeFor and winsockCodeForErrno turn Qt socket errors and errno values into codes from
 * that shared table, with 0 where there is none.
 */
#include "ipwfix.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Only the low 32 bits count: 2147483648 has bit 31 set and comes back as -2147483648, and
// -4294967297, that is -(2^32 + 1), keeps all low bits set and gives -1, as does the largest
// 64-bit value.
TEST(SignedIntegerText, KeepsTheLowThirtyTwoBitsAsSigned)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"4294967096", "-200"}, // 2^32 - 200
        {"4294967295", "-1"},
        {"4294967296", "0"},
        {"2147483648", "-2147483648"},
        {"2147483647", "2147483647"},
        {"200", "200"},
        {"0", "0"},
        {"-200", "-200"},
        {"+7", "7"},
        {"-4294967297", "-1"},
        {"9223372036854775807", "-1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SignedIntegerText(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(SignedIntegerText, RefusesWhatIsNoIntegerWithTheConversionText)
{
    // Only an optional sign followed by digits is taken, with nothing around them; one past the
    // largest signed 64-bit value is refused as well.
    for (const char *bad : {"12a", "", " 5", "5 ", "0x10", "1.5", "abc", "9223372036854775808", "--1"}) {
        try {
            SignedIntegerText(QString::fromLatin1(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const ConversionError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(bad)));
        }
    }
}

// Codes in the socket table read the same for every kind; 10005 lies among them but has no entry
// and gets the numbered fallback. Lower codes are read from the kind's own table, an unknown one
// gives that kind's own text, and the Other kind gives an empty string.
TEST(ComponentErrorText, TablesAndFallbacks)
{
    const struct {
        int code;
        ComponentKind kind;
        const char *text;
    } cases[] = {
        {10061, ComponentKind::TcpClient, "[10061] Connection refused."},
        {10061, ComponentKind::Other, "[10061] Connection refused."},
        {10066, ComponentKind::Snmp, "[10066] Directory not empty"},
        {10004, ComponentKind::Ftp, "[10004] Interrupted system call."},
        {11004, ComponentKind::TcpClient, "[11004] Valid name, no data record (check DNS setup)."},
        {10005, ComponentKind::TcpClient, "Unknown error [10005]"},
        {20000, ComponentKind::Other, "Unknown error [20000]"},
        {103, ComponentKind::TcpClient, "Unkown IP port error"},
        {116, ComponentKind::TcpClient, "RemotePort cannot be zero. Please specify a valid service port number."},
        {109, ComponentKind::Snmp, "The the component must be Active for this operation."},
        {300, ComponentKind::Snmp, "Unknown SNMP Error"},
        {312, ComponentKind::Ftp, "Asynchronous select failed for data connection."},
        {100, ComponentKind::Ftp, "Unknown FTP Error"},
        {500, ComponentKind::Other, ""},
        {104, ComponentKind::Other, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ComponentErrorText(c.code, c.kind), QString::fromLatin1(c.text)) << c.code;
}

TEST(ComponentErrorText, EveryWinsockEntryCarriesItsCodeInBrackets)
{
    const int codes[] = {10004, 10009, 10013, 10014, 10022, 10024, 10035, 10036, 10037, 10038, 10039, 10040, 10041,
                         10042, 10043, 10044, 10045, 10046, 10047, 10048, 10049, 10050, 10051, 10052, 10053, 10054,
                         10055, 10056, 10057, 10058, 10059, 10060, 10061, 10062, 10063, 10064, 10065, 10066, 10067,
                         10068, 10069, 10070, 10071, 10091, 10092, 10093, 11001, 11002, 11003, 11004};
    ASSERT_EQ(std::size(codes), 50u);
    for (int code : codes) {
        const QString text = ComponentErrorText(code, ComponentKind::TcpClient);
        EXPECT_TRUE(text.startsWith(QStringLiteral("[%1] ").arg(code))) << text.toStdString();
        // "[10004] " alone is eight characters, so a longer text carries a message after the
        // bracket.
        EXPECT_GT(text.size(), 8);
    }
}

TEST(WinsockCodes, SocketErrorsAndErrnoMapToTheirTableCodes)
{
    const struct {
        QAbstractSocket::SocketError error;
        int code;
    } socketCases[] = {
        {QAbstractSocket::ConnectionRefusedError, 10061}, {QAbstractSocket::SocketTimeoutError, 10060},
        {QAbstractSocket::HostNotFoundError, 11001},      {QAbstractSocket::RemoteHostClosedError, 10054},
        {QAbstractSocket::NetworkError, 10050},           {QAbstractSocket::AddressInUseError, 10048},
        {QAbstractSocket::UnknownSocketError, 0},
    };
    for (const auto &c : socketCases) {
        EXPECT_EQ(winsockCodeFor(c.error), c.code) << c.error;
        // A code of 0 means no mapping, so only mapped codes must have an entry of their own
        // rather than the numbered fallback.
        if (c.code) {
            EXPECT_NE(ComponentErrorText(c.code, ComponentKind::TcpClient),
                      QStringLiteral("Unknown error [%1]").arg(c.code));
        }
    }
    const struct {
        int err;
        int code;
    } errnoCases[] = {{ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},  {EHOSTUNREACH, 10065},
                      {ENETUNREACH, 10051},  {ECONNRESET, 10054}, {ENOENT, 0}};
    for (const auto &c : errnoCases)
        EXPECT_EQ(winsockCodeForErrno(c.err), c.code) << c.err;
}

} // namespace
