/*
 * Checks AddressPlan's parsing, formatting and nth stepping through loopback host addresses,
 * driven by tables of cases.
 */
#include "AddressPlan.h"

#include <gtest/gtest.h>

TEST(AddressPlan, CountsLoopbackHostsSkippingZeroAndBroadcastOctets)
{
    struct Case {
        const char *first;
        int index;
        const char *expected;
    };
    const Case cases[] = {
        {"127.0.1.1", 0, "127.0.1.1"},     {"127.0.1.1", 253, "127.0.1.254"},    {"127.0.1.1", 254, "127.0.2.1"},
        {"127.0.1.1", 508, "127.0.3.1"},   {"127.0.1.1", 19999, "127.0.79.188"}, {"127.0.1.200", 60, "127.0.2.6"},
        {"127.0.255.254", 1, "127.1.0.1"},
    };
    for (const Case &c : cases) {
        const auto first = AddressPlan::parse(QLatin1String(c.first));
        ASSERT_TRUE(first.has_value());
        const auto address = AddressPlan::nth(*first, c.index);
        ASSERT_TRUE(address.has_value()) << c.first << " + " << c.index;
        EXPECT_EQ(AddressPlan::format(*address).toStdString(), c.expected) << c.first << " + " << c.index;
    }
}

TEST(AddressPlan, StaysInsideLoopbackAndRefusesBadText)
{
    EXPECT_FALSE(AddressPlan::nth(*AddressPlan::parse(QStringLiteral("127.255.255.254")), 1).has_value());
    EXPECT_FALSE(AddressPlan::nth(*AddressPlan::parse(QStringLiteral("127.0.1.0")), 0).has_value());
    EXPECT_FALSE(AddressPlan::nth(*AddressPlan::parse(QStringLiteral("10.0.0.1")), 0).has_value());
    for (const char *text : {"127.0.1", "127.0.1.256", "127.0.1.x", "", "127..1.1", "1.2.3.4.5"})
        EXPECT_FALSE(AddressPlan::parse(QLatin1String(text)).has_value()) << text;
}
