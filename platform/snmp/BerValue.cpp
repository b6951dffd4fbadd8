/*
 * Converts SNMP v1 value contents between BER content octets and text, and checks them. OIDs stay
 * in encoded form. validateOid checks the 7-bit sub-identifier groups, oidFromText and encodeOid
 * build them, decodeOid and appendOidText read them back, and compareOids and oidHasPrefix order
 * and match them without decoding. Integers are written in the fewest octets, and unsigned types
 * get a leading zero octet when their top bit is set. The readers (readSubId, appendOidText,
 * integerValue, appendValueText) assume content that validateOid or validateValue has already
 * accepted.
 */
#include "BerValue.h"

#include <charconv>

namespace ber {

namespace {

// Appends the decimal digits of `value` without going through iostreams.
void appendDecimal(std::uint64_t value, std::string &out)
{
    // 24 characters hold the 20 digits of any uint64, so to_chars cannot run out of room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void appendSigned(std::int64_t value, std::string &out)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// Reads an unsigned decimal number (digits only, no sign, no blanks) of at most `max`.
bool parseDecimal(std::string_view text, std::uint64_t max, std::uint64_t &value)
{
    // Every caller passes max at most 0xFFFFFFFF, and the check after each digit keeps v below
    // max*10+10, well inside 64 bits. Example: "4294967296" with max 0xFFFFFFFF fails on its last
    // digit. Leading zeros are accepted.
    if (text.empty() || text.size() > 20)
        return false;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > max)
            return false;
    }
    value = v;
    return true;
}

// Next sub-identifier of valid OID content; returns octets used.
std::size_t readSubId(const std::uint8_t *p, std::uint32_t &value)
{
    // No bounds check: validated content always ends on an octet below 0x80, so the loop stops
    // inside it. Example: 0x86 0x48 gives 6*128+72 = 840.
    std::uint32_t v = 0;
    std::size_t n = 0;
    for (;;) {
        const std::uint8_t b = p[n++];
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    value = v;
    return n;
}

// Writes one sub-identifier at `out`; returns the octets written (1 to 5).
std::size_t writeSubId(std::uint32_t value, char *out)
{
    // n counts 7-bit groups, at least 2 here and at most 5 for 32 bits; all but the last get the
    // 0x80 continuation bit. Example: 840 gives n=2, groups 6 and 72, octets 0x86 0x48.
    if (value < 0x80) {
        *out = static_cast<char>(value);
        return 1;
    }
    std::size_t n = 2;
    while (n < 5 && (value >> (7 * n)))
        ++n;
    for (std::size_t i = 0; i < n; ++i) {
        const auto group = static_cast<char>((value >> (7 * (n - 1 - i))) & 0x7F);
        out[i] = static_cast<char>(i + 1 < n ? (group | 0x80) : group);
    }
    return n;
}

const std::uint8_t *bytesOf(std::string_view s)
{
    return reinterpret_cast<const std::uint8_t *>(s.data());
}

} // namespace

Error validateOid(std::string_view content)
{
    if (content.empty())
        return Error::OidEmpty;
    const std::uint8_t *p = bytesOf(content);
    const std::size_t size = content.size();
    // With the last octet ending a sub-identifier, readSubId can never run past the content.
    if (p[size - 1] & 0x80)
        return Error::OidUnterminated;

    // The first encoded number carries two arcs.
    std::size_t arcs = 1;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Checked before the shift: if v already uses more than 25 bits, the next 7 bits would
        // carry it past 32.
        if (v > (0xFFFFFFFFu >> 7))
            return Error::OidSubIdTooLarge;
        v = (v << 7) | (p[i] & 0x7F);
        if (!(p[i] & 0x80)) {
            // Counting starts at 1, so this limit applies to arcs, not encoded sub-identifiers.
            if (++arcs > MaxSubIds)
                return Error::OidTooManySubIds;
            v = 0;
        }
    }
    return Error::None;
}

// One leading dot is allowed. An empty piece, as in "1..3" or a trailing dot, fails parseDecimal.
Error oidFromText(std::string_view text, std::string &content)
{
    if (!text.empty() && text.front() == '.')
        text.remove_prefix(1);
    std::uint32_t arcs[MaxSubIds];
    std::size_t count = 0;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view piece = text.substr(0, dot);
        std::uint64_t v = 0;
        // The count check comes before the store, so a 129th piece is refused instead of written
        // past arcs.
        if (count == MaxSubIds || !parseDecimal(piece, 0xFFFFFFFFu, v))
            return Error::BadText;
        arcs[count++] = static_cast<std::uint32_t>(v);
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    if (count < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40) || (arcs[0] == 2 && arcs[1] > 0xFFFFFFFFu - 80))
        return Error::BadText;
    encodeOid(arcs, count, content);
    return Error::None;
}

// arcs[0]*40+arcs[1] is 32-bit arithmetic; oidFromText's checks keep it in range, and other
// callers must too. With count 1 only arcs[0]*40 is written.
void encodeOid(const std::uint32_t *arcs, std::size_t count, std::string &content)
{
    char bytes[MaxSubIds * 5];
    std::size_t size = 0;
    if (count > 0) {
        size += writeSubId(count >= 2 ? arcs[0] * 40 + arcs[1] : arcs[0] * 40, bytes);
        // Arcs past the limit are not encodable; the limit keeps the buffer safe.
        for (std::size_t i = 2; i < count && i < MaxSubIds; ++i)
            size += writeSubId(arcs[i], bytes + size);
    }
    content.assign(bytes, size);
}

Error decodeOid(std::string_view content, std::vector<std::uint32_t> &arcs)
{
    // Validation runs first, so readSubId stays inside the content and a refused OID leaves arcs
    // untouched.
    if (const Error e = validateOid(content); e != Error::None)
        return e;
    arcs.clear();
    const std::uint8_t *p = bytesOf(content);
    const std::uint8_t *end = p + content.size();
    std::uint32_t v = 0;
    p += readSubId(p, v);
    // The first sub-identifier holds two arcs: below 40 the first arc is 0, below 80 it is 1, and
    // otherwise 2 with the rest as the second arc. Example: 43 gives 1 and 3; 100 gives 2 and 20.
    if (v < 40) {
        arcs.push_back(0);
        arcs.push_back(v);
    } else if (v < 80) {
        arcs.push_back(1);
        arcs.push_back(v - 40);
    } else {
        arcs.push_back(2);
        arcs.push_back(v - 80);
    }
    while (p < end) {
        p += readSubId(p, v);
        arcs.push_back(v);
    }
    return Error::None;
}

// Does not validate; empty content appends nothing.
void appendOidText(std::string_view content, std::string &out)
{
    const std::uint8_t *p = bytesOf(content);
    const std::uint8_t *end = p + content.size();
    if (p == end)
        return;
    std::uint32_t v = 0;
    p += readSubId(p, v);
    const std::uint32_t first = v < 40 ? 0 : v < 80 ? 1 : 2;
    appendDecimal(first, out);
    out.push_back('.');
    appendDecimal(v - first * 40, out);
    while (p < end) {
        p += readSubId(p, v);
        out.push_back('.');
        appendDecimal(v, out);
    }
}

std::string oidToText(std::string_view content)
{
    std::string text;
    // Reserves about three characters per content octet up front.
    text.reserve(content.size() * 3);
    appendOidText(content, text);
    return text;
}

// Returns -1, 0 or 1, and an OID sorts before any OID it is a proper prefix of. la and lb count
// the continuation octets before the octet that ends a sub-identifier. Example: 0x7F (127) against
// 0x81 0x00 (128) gives la 0 and lb 1, so -1.
int compareOids(std::string_view a, std::string_view b)
{
    // Within one sub-identifier a longer encoding is the larger number, so
    // compare sub-identifier by sub-identifier: first by length, then bytes.
    const std::uint8_t *pa = bytesOf(a);
    const std::uint8_t *ea = pa + a.size();
    const std::uint8_t *pb = bytesOf(b);
    const std::uint8_t *eb = pb + b.size();
    while (pa < ea && pb < eb) {
        std::size_t la = 0;
        while (pa + la < ea && (pa[la] & 0x80))
            ++la;
        std::size_t lb = 0;
        while (pb + lb < eb && (pb[lb] & 0x80))
            ++lb;
        // An unterminated last sub-identifier (invalid input) ends at the last octet.
        if (pa + la == ea)
            --la;
        if (pb + lb == eb)
            --lb;
        // Leading 0x80 octets add nothing to the number; skip them.
        while (la > 0 && *pa == 0x80) {
            ++pa;
            --la;
        }
        while (lb > 0 && *pb == 0x80) {
            ++pb;
            --lb;
        }
        if (la != lb)
            return la < lb ? -1 : 1;
        // la+1 octets, from the highest group down, so equal-length encodings compare byte by byte
        // like the numbers they encode.
        for (std::size_t i = 0; i <= la; ++i) {
            if (pa[i] != pb[i])
                return pa[i] < pb[i] ? -1 : 1;
        }
        pa += la + 1;
        pb += lb + 1;
    }
    // All shared sub-identifiers are equal, so whichever side has more left is the larger.
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

// An empty prefix matches every oid, and an oid is its own prefix.
bool oidHasPrefix(std::string_view oid, std::string_view prefix)
{
    // Every sub-identifier ends with an octet below 0x80, so a byte prefix
    // that ends on such an octet is a prefix of whole arcs.
    return oid.size() >= prefix.size() && oid.substr(0, prefix.size()) == prefix;
}

// Two's-complement in the fewest octets: a leading octet is dropped while it and the next octet's
// top bit are all zeros or all ones. Example: -200 = 0xFFFFFF38 shrinks to FF 38, and 128 stays 00
// 80. 0 gives one octet 00.
void encodeInteger(std::int32_t value, std::string &content)
{
    content.clear();
    auto v = static_cast<std::uint32_t>(value);
    std::size_t size = 4;
    while (size > 1) {
        const std::uint32_t top9 = (v >> ((size - 1) * 8 - 1)) & 0x1FF;
        if (top9 != 0 && top9 != 0x1FF)
            break;
        --size;
    }
    for (std::size_t i = size; i > 0; --i)
        content.push_back(static_cast<char>(v >> ((i - 1) * 8)));
}

void encodeUnsigned(std::uint32_t value, std::string &content)
{
    content.clear();
    // The thresholds keep the top bit of the first octet clear. From 0x80000000 on, that takes a
    // 0x00 octet before the four value octets. Example: 200 gives 00 C8.
    std::size_t size = value < 0x80u ? 1 : value < 0x8000u ? 2 : value < 0x800000u ? 3 : value < 0x80000000u ? 4 : 5;
    if (size == 5) {
        content.push_back('\0');
        size = 4;
    }
    for (std::size_t i = size; i > 0; --i)
        content.push_back(static_cast<char>(value >> ((i - 1) * 8)));
}

std::int32_t integerValue(std::string_view content)
{
    const std::uint8_t *p = bytesOf(content);
    // Sign-extends from the first octet, and empty content reads as 0. Only the last four octets
    // survive the shifts, so 00 FF FF FF FF reads as 0xFFFFFFFF.
    std::uint32_t v = (!content.empty() && (p[0] & 0x80)) ? 0xFFFFFFFFu : 0;
    for (std::size_t i = 0; i < content.size(); ++i)
        v = (v << 8) | p[i];
    return static_cast<std::int32_t>(v);
}

std::uint32_t unsignedValue(std::string_view content)
{
    // The 5-octet unsigned form works because its leading zero is shifted out.
    return static_cast<std::uint32_t>(integerValue(content));
}

Error validateValue(std::uint8_t type, std::string_view content)
{
    switch (type) {
    case TagInteger:
        if (content.empty())
            return Error::IntegerEmpty;
        return content.size() > 4 ? Error::IntegerTooLong : Error::None;
    case TagCounter:
    case TagGauge:
    case TagTimeTicks:
        if (content.empty())
            return Error::IntegerEmpty;
        // 5 octets only with the leading zero that encodeUnsigned writes.
        if (content.size() == 5 && content[0] == '\0')
            return Error::None;
        return content.size() > 4 ? Error::IntegerTooLong : Error::None;
    case TagOctetString:
    // Any length, including empty.
    case TagOpaque:
        return Error::None;
    case TagNull:
        return content.empty() ? Error::None : Error::NullNotEmpty;
    case TagObjectId:
        return validateOid(content);
    case TagIpAddress:
        return content.size() == 4 ? Error::None : Error::BadIpAddress;
    default:
        return Error::UnsupportedValueType;
    }
}

Error valueFromText(std::uint8_t type, std::string_view text, std::string &content)
{
    switch (type) {
    case TagInteger: {
        bool negative = false;
        std::string_view digits = text;
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        std::uint64_t v = 0;
        // A negative magnitude may reach 0x80000000, so "-2147483648" fits. The unsigned
        // subtraction below then gives its two's-complement bits. "+" or "-" alone leaves empty
        // digits and fails.
        if (!parseDecimal(digits, negative ? 0x80000000u : 0xFFFFFFFFu, v))
            return Error::BadText;
        const std::uint32_t bits = negative ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(v))
                                            : static_cast<std::uint32_t>(v);
        encodeInteger(static_cast<std::int32_t>(bits), content);
        return Error::None;
    }
    case TagCounter:
    case TagGauge:
    case TagTimeTicks: {
        std::uint64_t v = 0;
        // No sign is accepted for unsigned types.
        if (!parseDecimal(text, 0xFFFFFFFFu, v))
            return Error::BadText;
        encodeUnsigned(static_cast<std::uint32_t>(v), content);
        return Error::None;
    }
    case TagOctetString:
    case TagOpaque:
        // Taken byte for byte, with no escaping.
        content.assign(text);
        return Error::None;
    case TagNull:
        if (!text.empty())
            return Error::BadText;
        content.clear();
        return Error::None;
    case TagObjectId:
        return oidFromText(text, content);
    case TagIpAddress: {
        std::uint8_t octets[4];
        std::size_t count = 0;
        while (true) {
            const std::size_t dot = text.find('.');
            std::uint64_t v = 0;
            // Each octet must be 0 to 255 in at most 3 characters, so "0001" fails. A fifth piece
            // hits count==4; fewer than four fail below.
            if (count == 4 || !parseDecimal(text.substr(0, dot), 255, v) || text.substr(0, dot).size() > 3)
                return Error::BadText;
            octets[count++] = static_cast<std::uint8_t>(v);
            if (dot == std::string_view::npos)
                break;
            text.remove_prefix(dot + 1);
        }
        if (count != 4)
            return Error::BadText;
        content.assign(reinterpret_cast<const char *>(octets), 4);
        return Error::None;
    }
    default:
        return Error::UnsupportedValueType;
    }
}

// Does not validate. Octet strings, Opaque and unknown tags append their raw bytes, and NULL
// appends nothing. IpAddress dots together however many octets it has.
void appendValueText(std::uint8_t type, std::string_view content, std::string &out)
{
    switch (type) {
    case TagInteger:
        appendSigned(integerValue(content), out);
        break;
    case TagCounter:
    case TagGauge:
    case TagTimeTicks:
        appendDecimal(unsignedValue(content), out);
        break;
    case TagObjectId:
        appendOidText(content, out);
        break;
    case TagIpAddress:
        for (std::size_t i = 0; i < content.size(); ++i) {
            if (i)
                out.push_back('.');
            appendDecimal(static_cast<std::uint8_t>(content[i]), out);
        }
        break;
    case TagNull:
        break;
    default:
        out.append(content);
        break;
    }
}

std::string valueToText(std::uint8_t type, std::string_view content)
{
    std::string text;
    appendValueText(type, content, text);
    return text;
}

// Display name of a value tag; any tag not listed gives "unknown".
const char *typeName(std::uint8_t type)
{
    switch (type) {
    case TagInteger:
        return "INTEGER";
    case TagOctetString:
        return "OCTET STRING";
    case TagNull:
        return "NULL";
    case TagObjectId:
        return "OBJECT IDENTIFIER";
    case TagIpAddress:
        return "IpAddress";
    case TagCounter:
        return "Counter";
    case TagGauge:
        return "Gauge";
    case TagTimeTicks:
        return "TimeTicks";
    case TagOpaque:
        return "Opaque";
    default:
        return "unknown";
    }
}

} // namespace ber
