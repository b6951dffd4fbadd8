/*
 * Checks the BER value helpers against fixed hex content. For each SNMP value type, text becomes
 * content or is refused, and content reads back as text. Object identifiers are ordered,
 * prefix-tested and converted to and from arc arrays, and integers are encoded in the fewest
 * octets. Each table row runs under SCOPED_TRACE so that a failure names its type and input, and
 * hex is compared through toHex so that mismatches print readable bytes.
 */
#include "BerValue.h"
#include "SnmpTestData.h"

#include <gtest/gtest.h>

using namespace snmptest;
using ber::Error;

namespace {

// One row of the text table: the value type tag, the input text and the expected content in hex,
// where a null pointer means valueFromText must answer BadText.
struct TextCase {
    std::uint8_t type;
    std::string text;
    const char *contentHex; // nullptr: refused
};

std::string arcs(int count)
{
    std::string text = "1.3";
    for (int i = 2; i < count; ++i)
        text += ".1";
    return text;
}

} // namespace

// Each row either yields content that validateValue also accepts, or is refused with BadText and
// leaves the output as it was. IP addresses need four decimal parts up to 255, where 010 reads as
// ten but 0001 is refused. OIDs need at least two arcs, each fitting in 32 bits.
TEST(BerValue, TextBecomesContentOrIsRefused)
{
    // Integers are two's complement: 128 needs a leading 00 so its top bit does not read as
    // negative. Text above INT32_MAX up to 4294967295 wraps to 32 bits, so 4294967096 (2^32 minus
    // 200) gives the same ff 38 as -200. Counters add a leading 00 when the top bit is set. An
    // OID's first two arcs share one subidentifier, 40 times the first plus the second, so 2.100
    // gives 180, written base 128 as 81 34. A second arc of 40 under a first of 1 is refused.
    const std::vector<TextCase> cases = {
        {ber::TagInteger, "0", "00"},
        {ber::TagInteger, "127", "7f"},
        {ber::TagInteger, "128", "00 80"},
        {ber::TagInteger, "300", "01 2c"},
        {ber::TagInteger, "-1", "ff"},
        {ber::TagInteger, "-128", "80"},
        {ber::TagInteger, "-129", "ff 7f"},
        {ber::TagInteger, "-200", "ff 38"},
        {ber::TagInteger, "+5", "05"},
        {ber::TagInteger, "2147483647", "7f ff ff ff"},
        {ber::TagInteger, "-2147483648", "80 00 00 00"},
        {ber::TagInteger, "4294967096", "ff 38"},
        {ber::TagInteger, "4294967295", "ff"},
        {ber::TagInteger, "4294967296", nullptr},
        {ber::TagInteger, "-2147483649", nullptr},
        {ber::TagInteger, "", nullptr},
        {ber::TagInteger, "-", nullptr},
        {ber::TagInteger, "12a", nullptr},
        {ber::TagInteger, " 1", nullptr},
        {ber::TagInteger, "1.5", nullptr},
        {ber::TagCounter, "0", "00"},
        {ber::TagCounter, "128", "00 80"},
        {ber::TagCounter, "4294967295", "00 ff ff ff ff"},
        {ber::TagCounter, "-1", nullptr},
        {ber::TagCounter, "4294967296", nullptr},
        {ber::TagGauge, "2147483648", "00 80 00 00 00"},
        {ber::TagTimeTicks, "5920", "17 20"},
        {ber::TagTimeTicks, "x", nullptr},
        {ber::TagIpAddress, "127.0.0.1", "7f 00 00 01"},
        {ber::TagIpAddress, "255.255.255.255", "ff ff ff ff"},
        {ber::TagIpAddress, "010.0.0.1", "0a 00 00 01"},
        {ber::TagIpAddress, "256.0.0.1", nullptr},
        {ber::TagIpAddress, "1.2.3", nullptr},
        {ber::TagIpAddress, "1.2.3.4.5", nullptr},
        {ber::TagIpAddress, "1..3.4", nullptr},
        {ber::TagIpAddress, "a.b.c.d", nullptr},
        {ber::TagIpAddress, "0001.2.3.4", nullptr},
        {ber::TagIpAddress, "", nullptr},
        {ber::TagObjectId, "1.3.6.1.4.1.5927", "2b 06 01 04 01 ae 27"},
        {ber::TagObjectId, ".1.3.6", "2b 06"},
        {ber::TagObjectId, "0.0", "00"},
        {ber::TagObjectId, "2.100", "81 34"},
        {ber::TagObjectId, "1.3.4294967295", "2b 8f ff ff ff 7f"},
        {ber::TagObjectId, "1.3.4294967296", nullptr},
        {ber::TagObjectId, "1", nullptr},
        {ber::TagObjectId, "1.3.", nullptr},
        {ber::TagObjectId, "1..3", nullptr},
        {ber::TagObjectId, "3.1", nullptr},
        {ber::TagObjectId, "1.40", nullptr},
        {ber::TagObjectId, "", nullptr},
        {ber::TagObjectId, "1.3.six", nullptr},
        {ber::TagObjectId, arcs(129), nullptr},
        {ber::TagNull, "", ""},
        {ber::TagNull, "x", nullptr},
        {ber::TagOctetString, "hello", "68 65 6c 6c 6f"},
        {ber::TagOctetString, "", ""},
        {ber::TagOpaque, "ab", "61 62"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(std::string(ber::typeName(c.type)) + " '" + c.text + "'");
        // Seeded with a marker so that a refused conversion can be shown to write no partial
        // output.
        std::string content = "untouched";
        const Error e = ber::valueFromText(c.type, c.text, content);
        if (c.contentHex) {
            // errorName makes a failure print the error by name, and ASSERT stops the row before
            // content that was never produced is compared.
            ASSERT_EQ(ber::errorName(e), std::string("None"));
            EXPECT_EQ(toHex(content), toHex(hex(c.contentHex)));
            EXPECT_EQ(ber::validateValue(c.type, content), Error::None);
        } else {
            EXPECT_EQ(ber::errorName(e), std::string("BadText"));
            EXPECT_EQ(content, "untouched");
        }
    }
    std::string content;
    // Tag 7 is not a handled value type, so the answer is UnsupportedValueType rather than
    // BadText.
    EXPECT_EQ(ber::valueFromText(7, "1", content), Error::UnsupportedValueType);
    // 128 arcs are accepted, while arcs(129) in the table is refused.
    EXPECT_EQ(ber::valueFromText(ber::TagObjectId, arcs(128), content), Error::None);
}

// Integer content is sign-extended, so 80 00 00 00 is -2147483648 and redundant leading 00 octets
// are tolerated. Counter content 80 reads as -128 taken modulo 2^32, which is 4294967168. OID
// content 4f is 79, split as 1 times 40 plus 39. Octet strings come back byte for byte, NUL
// included.
TEST(BerValue, ContentReadsAsText)
{
    struct Case {
        std::uint8_t type;
        const char *contentHex;
        std::string text;
    };
    const std::vector<Case> cases = {
        {ber::TagInteger, "ff", "-1"},
        {ber::TagInteger, "01 2c", "300"},
        {ber::TagInteger, "80 00 00 00", "-2147483648"},
        {ber::TagInteger, "00 80", "128"},
        {ber::TagInteger, "00 00 01", "1"},
        {ber::TagCounter, "00 ff ff ff ff", "4294967295"},
        {ber::TagCounter, "80", "4294967168"},
        {ber::TagGauge, "7f ff ff ff", "2147483647"},
        {ber::TagTimeTicks, "00 b9 40", "47424"},
        {ber::TagIpAddress, "7f 00 00 01", "127.0.0.1"},
        {ber::TagObjectId, "2b 06 01 04 01 ae 27 01 01", "1.3.6.1.4.1.5927.1.1"},
        {ber::TagObjectId, "81 34", "2.100"},
        {ber::TagObjectId, "00", "0.0"},
        {ber::TagObjectId, "4f", "1.39"},
        {ber::TagOctetString, "00 10 04", std::string("\x00\x10\x04", 3)},
        {ber::TagNull, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(ber::typeName(c.type)) + " " + c.contentHex);
        EXPECT_EQ(ber::valueToText(c.type, hex(c.contentHex)), c.text);
    }
}

// compareOids works arc by arc on the decoded numbers. 16383 encodes as ff 7f and 16384 as 81 80
// 00, so raw bytes alone would order them the wrong way. A proper prefix sorts first, and swapping
// the operands must negate the result.
TEST(BerValue, OidsOrderArcByArc)
{
    struct Case {
        const char *a;
        const char *b;
        int order;
    };
    const std::vector<Case> cases = {
        {"1.3.6.1.2", "1.3.6.1.10", -1},
        {"1.3.6.1.10", "1.3.6.1.10.0", -1},
        {"1.3.6.1.127", "1.3.6.1.128", -1},
        {"1.3.6.1.16383", "1.3.6.1.16384", -1},
        {"1.3.255", "1.3.256", -1},
        {"1.3.6.1.4.1.5927", "1.3.6.1.4.1.5927.1", -1},
        {"1.3.6.1.4.1.5927.2.3.1.31.0", "1.3.6.1.4.1.5927.2.3.1.31.0", 0},
        {"2.100", "1.39.5", 1},
        {"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.10", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        std::string a, b;
        ASSERT_EQ(ber::oidFromText(c.a, a), Error::None);
        ASSERT_EQ(ber::oidFromText(c.b, b), Error::None);
        EXPECT_EQ(ber::compareOids(a, b), c.order);
        EXPECT_EQ(ber::compareOids(b, a), -c.order);
    }
}

// oidHasPrefix matches whole arcs, so 59270 does not lie under 5927. An OID counts as inside its
// own subtree, but a subtree root is not inside a deeper OID.
TEST(BerValue, SubtreesAreWholeArcPrefixes)
{
    std::string tree, inside, beside, longer;
    ASSERT_EQ(ber::oidFromText("1.3.6.1.4.1.5927", tree), Error::None);
    ASSERT_EQ(ber::oidFromText("1.3.6.1.4.1.5927.2.1.1.0", inside), Error::None);
    ASSERT_EQ(ber::oidFromText("1.3.6.1.4.1.59270", beside), Error::None);
    ASSERT_EQ(ber::oidFromText("1.3.6.1.4.1.5927", longer), Error::None);
    EXPECT_TRUE(ber::oidHasPrefix(inside, tree));
    EXPECT_TRUE(ber::oidHasPrefix(longer, tree));
    EXPECT_FALSE(ber::oidHasPrefix(beside, tree));
    EXPECT_FALSE(ber::oidHasPrefix(tree, inside));
}

// The arcs straddle each base-128 length boundary, 127/128 and 16383/16384, up to the 32-bit
// maximum, and must round-trip unchanged.
TEST(BerValue, ArcsConvertBothWays)
{
    const std::vector<std::uint32_t> arcs = {1, 3, 6, 1, 4, 1, 5927, 0, 127, 128, 16383, 16384, 4294967295u};
    std::string content;
    ber::encodeOid(arcs.data(), arcs.size(), content);
    std::vector<std::uint32_t> back;
    ASSERT_EQ(ber::decodeOid(content, back), Error::None);
    EXPECT_EQ(back, arcs);
    EXPECT_EQ(ber::oidToText(content), "1.3.6.1.4.1.5927.0.127.128.16383.16384.4294967295");
    // 86 has its continuation bit set and nothing follows it, so the last arc never ends.
    EXPECT_EQ(ber::decodeOid(hex("2b 86"), back), Error::OidUnterminated);
}

// A leading octet is kept only where it carries the sign. 32768 is 0x8000, whose top bit would
// read as negative, so it becomes 00 80 00. -129 needs ff 7f, because 7f alone would read as 127.
TEST(BerValue, IntegersUseTheFewestOctets)
{
    struct Case {
        std::int32_t value;
        const char *contentHex;
    };
    for (const Case &c : std::vector<Case>{{0, "00"},
                                           {-1, "ff"},
                                           {127, "7f"},
                                           {128, "00 80"},
                                           {-128, "80"},
                                           {-129, "ff 7f"},
                                           {32767, "7f ff"},
                                           {32768, "00 80 00"},
                                           {8388608, "00 80 00 00"},
                                           {-8388609, "ff 7f ff ff"},
                                           {INT32_MAX, "7f ff ff ff"},
                                           {INT32_MIN, "80 00 00 00"}}) {
        std::string content;
        ber::encodeInteger(c.value, content);
        EXPECT_EQ(toHex(content), toHex(hex(c.contentHex))) << c.value;
        EXPECT_EQ(ber::integerValue(content), c.value);
    }
    // Only values from 0x80000000 up need a fifth, leading 00 octet, and every encoding must read
    // back unchanged as counter content.
    for (const std::uint32_t v : {0u, 127u, 128u, 32767u, 32768u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        std::string content;
        ber::encodeUnsigned(v, content);
        EXPECT_EQ(ber::validateValue(ber::TagCounter, content), Error::None) << v;
        EXPECT_EQ(ber::unsignedValue(content), v);
        EXPECT_EQ(content.size() == 5, v >= 0x80000000u) << v;
    }
}
