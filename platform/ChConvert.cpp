/*
 * Unpacks each octet into eight bits, high bit first: octet 0x80 gives a 1 followed by seven 0s.
 */
#include "ChConvert.h"

void StringToBits(const QByteArray &s, QBitArray &bits)
{
    bits.resize(int(s.size()) * 8);
    int k = 0;
    for (const char c : s) {
        const auto octet = static_cast<unsigned char>(c);
        for (int bit = 7; bit >= 0; --bit)
            bits.setBit(k++, (octet >> bit) & 1);
    }
}
