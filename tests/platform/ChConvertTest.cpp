/*
 * Checks StringToBits, which spreads octets into a bit array, most significant bit first: bit k is
 * bit 7 - k % 8 of octet k / 8, and the array holds eight bits per octet.
 */
#include "ChConvert.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// Writes bit 0 first, so a failure shows the whole pattern.
QString bitText(const QBitArray &bits)
{
    QString s;
    for (int i = 0; i < bits.size(); ++i)
        s += bits.testBit(i) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

TEST(StringToBits, MostSignificantBitOfTheFirstOctetComesFirst)
{
    const struct {
        QByteArray octets;
        const char *bits;
    } cases[] = {
        {QByteArray(), ""},
        {QByteArray("\x80\x01", 2), "1000000000000001"},
        {QByteArray("\x00\x10\x04", 3), "000000000001000000000100"},
        {QByteArray("\xff", 1), "11111111"},
        {QByteArray("\x01", 1), "00000001"},
    };
    for (const auto &c : cases) {
        // Five set bits beforehand show that the output is resized and overwritten, not appended
        // to.
        QBitArray bits(5, true); // a stale size and content are replaced
        StringToBits(c.octets, bits);
        EXPECT_EQ(bits.size(), c.octets.size() * 8);
        EXPECT_EQ(bitText(bits), QString::fromLatin1(c.bits));
    }
}

TEST(StringToBits, BitKIsBitSevenMinusKModEightOfOctetKDivEight)
{
    QByteArray octets;
    for (int i = 0; i < 256; ++i)
        octets.append(char(i));
    QBitArray bits;
    StringToBits(octets, bits);
    // Example: k = 9 reads octet 1 (value 1) shifted right by 6, giving 0; k = 15 shifts it by 0,
    // giving 1.
    for (int k = 0; k < bits.size(); ++k)
        ASSERT_EQ(bits.testBit(k), bool((static_cast<unsigned char>(octets.at(k / 8)) >> (7 - k % 8)) & 1)) << k;
}

} // namespace
