#pragma once

#include "BerTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Values and object identifiers travel as their BER content octets (the
// bytes after tag and length), so status octets stay binary and a value
// read from one agent can be written back unchanged. The text form is what
// the console shows and types:
//   INTEGER                     signed decimal            "-200"
//   Counter, Gauge, TimeTicks   unsigned decimal          "4294967295"
//   OCTET STRING, Opaque        the bytes themselves
//   NULL                        empty text
//   OBJECT IDENTIFIER           dotted                    "1.3.6.1.4.1.5927"
//   IpAddress                   dotted                    "127.0.0.1"
namespace ber {

// --- object identifiers -------------------------------------------------

// Checks OID content octets: not empty, last sub-identifier terminated,
// at most MaxSubIds sub-identifiers, none over 32 bits.
Error validateOid(std::string_view content);

// Dotted text to content octets. At least two arcs, the first 0..2, the
// second below 40 unless the first is 2, every arc a decimal number of
// 32 bits; one leading dot is allowed (".1.3.6"). Writes `content` only on
// success.
Error oidFromText(std::string_view text, std::string &content);

// Content octets (valid) to dotted text.
std::string oidToText(std::string_view content);
void appendOidText(std::string_view content, std::string &out);

// Content octets to arcs and back.
Error decodeOid(std::string_view content, std::vector<std::uint32_t> &arcs);
void encodeOid(const std::uint32_t *arcs, std::size_t count, std::string &content);

// Orders valid OIDs arc by arc (1.3.6.1.2 < 1.3.6.1.10 < 1.3.6.1.10.0), as GetNext walks them.
int compareOids(std::string_view a, std::string_view b);

// True when `oid` lies in the subtree `prefix` or equals it (both valid).
bool oidHasPrefix(std::string_view oid, std::string_view prefix);

// --- numbers ------------------------------------------------------------

// Minimal two's-complement content of a signed 32-bit INTEGER.
void encodeInteger(std::int32_t value, std::string &content);
// Content of an unsigned 32-bit Counter, Gauge or TimeTicks (a leading
// 0x00 where the top bit is set, so at most 5 octets).
void encodeUnsigned(std::uint32_t value, std::string &content);

// Readings of valid content octets. integerValue sign-extends; unsignedValue
// keeps the low 32 bits of the two's-complement reading.
std::int32_t integerValue(std::string_view content);
std::uint32_t unsignedValue(std::string_view content);

// --- values of any type -------------------------------------------------

// Checks content octets against their type (integer sizes, OID rules,
// 4-octet addresses, empty NULL). An unknown type is UnsupportedValueType.
Error validateValue(std::uint8_t type, std::string_view content);

// The value of `type` written as `text` (see the table above). INTEGER
// takes an optional sign and decimal digits from -2147483648 to 4294967295
// (above 2147483647 the 32-bit pattern is kept, as the console's unsigned
// readings give them back); the unsigned types 0 to 4294967295; NULL only
// the empty text. Anything else is BadText (UnsupportedValueType for an
// unknown type). Writes `content` only on success.
Error valueFromText(std::uint8_t type, std::string_view text, std::string &content);

// The text form of valid content octets.
std::string valueToText(std::uint8_t type, std::string_view content);
void appendValueText(std::uint8_t type, std::string_view content, std::string &out);

// Name of a value type for messages ("INTEGER", "IpAddress"); "unknown" otherwise.
const char *typeName(std::uint8_t type);

} // namespace ber
