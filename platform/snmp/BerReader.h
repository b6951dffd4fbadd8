#pragma once

#include "BerTypes.h"
#include "BerValue.h"

#include <cstdint>
#include <string_view>

namespace ber {

// A cursor over a bounded byte range. Every read checks the bytes left
// first, so nested elements can never reach past their container: an
// element's content is handed out as a new reader over exactly its bytes.
// The reads are defined inline below: they are the decoder's inner loop.
class BerReader
{
public:
    BerReader() = default;
    BerReader(const std::uint8_t *data, std::size_t size)
        : m_pos(data)
        , m_end(data + size)
    {
    }
    explicit BerReader(std::string_view bytes)
        : BerReader(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size())
    {
    }

    bool atEnd() const { return m_pos == m_end; }
    std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_pos); }

    // Reads the next tag and length and hands out the content, moving past it.
    Error next(std::uint8_t &tag, std::string_view &content);
    // Like next(), but the element must carry `tag`; MissingField at the end.
    Error expect(std::uint8_t tag, std::string_view &content);
    Error expect(std::uint8_t tag, BerReader &content);

    // Typed reads of the next element.
    Error readInteger(std::int32_t &value);
    Error readUnsigned(std::uint8_t tag, std::uint32_t &value);
    Error readOctetString(std::string_view &value);
    Error readOid(std::string_view &content);

private:
    const std::uint8_t *m_pos = nullptr;
    const std::uint8_t *m_end = nullptr;
};

inline Error BerReader::next(std::uint8_t &tag, std::string_view &content)
{
    if (m_pos == m_end)
        return Error::MissingField;
    const std::uint8_t t = *m_pos;
    if ((t & 0x1F) == 0x1F)
        return Error::MultiByteTag;
    const std::uint8_t *p = m_pos + 1;
    if (p == m_end)
        return Error::Truncated;

    std::size_t length = *p++;
    if (length & 0x80) {
        const std::size_t octets = length & 0x7F;
        if (octets == 0)
            return Error::IndefiniteLength;
        if (octets > 4)
            return Error::LengthTooLong;
        if (static_cast<std::size_t>(m_end - p) < octets)
            return Error::Truncated;
        length = 0;
        for (std::size_t i = 0; i < octets; ++i)
            length = (length << 8) | *p++;
    }
    if (length > static_cast<std::size_t>(m_end - p))
        return Error::LengthBeyondInput;

    tag = t;
    content = std::string_view(reinterpret_cast<const char *>(p), length);
    m_pos = p + length;
    return Error::None;
}

inline Error BerReader::expect(std::uint8_t tag, std::string_view &content)
{
    std::uint8_t actual = 0;
    std::string_view bytes;
    if (const Error e = next(actual, bytes); e != Error::None)
        return e;
    if (actual != tag)
        return Error::UnexpectedTag;
    content = bytes;
    return Error::None;
}

inline Error BerReader::expect(std::uint8_t tag, BerReader &content)
{
    std::string_view bytes;
    if (const Error e = expect(tag, bytes); e != Error::None)
        return e;
    content = BerReader(bytes);
    return Error::None;
}

inline Error BerReader::readInteger(std::int32_t &value)
{
    std::string_view content;
    if (const Error e = expect(TagInteger, content); e != Error::None)
        return e;
    if (const Error e = validateValue(TagInteger, content); e != Error::None)
        return e;
    value = integerValue(content);
    return Error::None;
}

inline Error BerReader::readUnsigned(std::uint8_t tag, std::uint32_t &value)
{
    std::string_view content;
    if (const Error e = expect(tag, content); e != Error::None)
        return e;
    if (const Error e = validateValue(tag, content); e != Error::None)
        return e;
    value = unsignedValue(content);
    return Error::None;
}

inline Error BerReader::readOctetString(std::string_view &value)
{
    return expect(TagOctetString, value);
}

inline Error BerReader::readOid(std::string_view &content)
{
    std::string_view bytes;
    if (const Error e = expect(TagObjectId, bytes); e != Error::None)
        return e;
    if (const Error e = validateOid(bytes); e != Error::None)
        return e;
    content = bytes;
    return Error::None;
}

} // namespace ber
