#pragma once

#include <QBitArray>
#include <QByteArray>

// 8 bits per octet, most significant bit of the first octet at index 0:
// bit k is bit 7 - (k mod 8) of octet k / 8.
void StringToBits(const QByteArray &s, QBitArray &bits);
