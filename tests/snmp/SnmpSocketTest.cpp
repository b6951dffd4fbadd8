/*
 * Checks that SnmpSocket::Sender reports its peer address as text and its port, for IPv4 and IPv6
 * senders. Two helpers fill the v4 or v6 member of the sender's address in network byte order, and
 * one table-driven test compares text() and port() with expected values, including IPv4-mapped
 * IPv6 addresses shown in dotted IPv4 form.
 */
#include "SnmpSocket.h"

#include <QString>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>

namespace {

// The address is a host-order integer, so 0x7F000001 is stored big-endian by htonl and reads back
// as 127.0.0.1.
SnmpSocket::Sender ipv4(quint32 address, quint16 port)
{
    SnmpSocket::Sender sender;
    sender.address.v4.sin_family = AF_INET;
    sender.address.v4.sin_addr.s_addr = htonl(address);
    sender.address.v4.sin_port = htons(port);
    return sender;
}

SnmpSocket::Sender ipv6(const char *text, quint16 port)
{
    SnmpSocket::Sender sender;
    sender.address.v6.sin6_family = AF_INET6;
    // A parse failure only records a test failure; the sender is still returned and its case is
    // still checked.
    EXPECT_EQ(inet_pton(AF_INET6, text, &sender.address.v6.sin6_addr), 1) << text;
    sender.address.v6.sin6_port = htons(port);
    return sender;
}

} // namespace

TEST(SnmpSocketSender, TellsItsAddressAsTextAndItsPort)
{
    struct Case {
        SnmpSocket::Sender sender;
        QString text;
        quint16 port;
    };
    const Case cases[] = {
        {ipv4(0x7F000001, 161), QStringLiteral("127.0.0.1"), 161},
        {ipv4(0x00000000, 1025), QStringLiteral("0.0.0.0"), 1025},
        {ipv4(0xFFFFFFFF, 65535), QStringLiteral("255.255.255.255"), 65535},
        {ipv4(0x0A64090A, 40000), QStringLiteral("10.100.9.10"), 40000},
        {ipv4(0x0114C8FA, 1), QStringLiteral("1.20.200.250"), 1},
        {ipv4(0x7F6B6965, 5000), QStringLiteral("127.107.105.101"), 5000},
        {ipv6("::ffff:127.0.0.9", 162), QStringLiteral("127.0.0.9"), 162},
        {ipv6("::ffff:10.0.100.255", 2000), QStringLiteral("10.0.100.255"), 2000},
        {ipv6("::1", 1162), QStringLiteral("::1"), 1162},
        {ipv6("fd00::12:34", 3000), QStringLiteral("fd00::12:34"), 3000},
    };
    for (const Case &c : cases) {
        // Tags any failure with the expected text so the failing case can be told apart.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.sender.text(), c.text);
        EXPECT_EQ(c.sender.port(), c.port);
    }
}
