#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace ber {

// Writes BER into a buffer sized beforehand (sizes come from the static
// helpers), so encoding makes no allocation of its own. Defined inline
// below: every element of a message passes through these.
class BerWriter
{
public:
    explicit BerWriter(char *buffer)
        : m_pos(reinterpret_cast<std::uint8_t *>(buffer))
    {
    }

    // Octets a definite length field takes for `length`.
    static std::size_t lengthSize(std::size_t length);
    // Octets of a whole element with `contentLength` content octets.
    static std::size_t elementSize(std::size_t contentLength) { return 1 + lengthSize(contentLength) + contentLength; }
    // Octets of the minimal INTEGER content of `value`.
    static std::size_t integerSize(std::int32_t value);
    static std::size_t unsignedSize(std::uint32_t value);

    void header(std::uint8_t tag, std::size_t length);
    void element(std::uint8_t tag, std::string_view content);
    void integer(std::uint8_t tag, std::int32_t value);
    void unsignedInteger(std::uint8_t tag, std::uint32_t value);
    void raw(std::string_view bytes);

    char *position() const { return reinterpret_cast<char *>(m_pos); }

private:
    std::uint8_t *m_pos;
};

inline std::size_t BerWriter::lengthSize(std::size_t length)
{
    if (length < 0x80)
        return 1;
    if (length <= 0xFF)
        return 2;
    if (length <= 0xFFFF)
        return 3;
    if (length <= 0xFFFFFF)
        return 4;
    return 5;
}

inline std::size_t BerWriter::integerSize(std::int32_t value)
{
    // Drop leading octets that only repeat the sign.
    std::size_t size = 4;
    auto v = static_cast<std::uint32_t>(value);
    while (size > 1) {
        const std::uint32_t top9 = (v >> ((size - 1) * 8 - 1)) & 0x1FF;
        if (top9 != 0 && top9 != 0x1FF)
            break;
        --size;
    }
    return size;
}

inline std::size_t BerWriter::unsignedSize(std::uint32_t value)
{
    if (value < 0x80u)
        return 1;
    if (value < 0x8000u)
        return 2;
    if (value < 0x800000u)
        return 3;
    if (value < 0x80000000u)
        return 4;
    return 5;
}

inline void BerWriter::header(std::uint8_t tag, std::size_t length)
{
    *m_pos++ = tag;
    const std::size_t size = lengthSize(length);
    if (size == 1) {
        *m_pos++ = static_cast<std::uint8_t>(length);
        return;
    }
    *m_pos++ = static_cast<std::uint8_t>(0x80 | (size - 1));
    for (std::size_t i = size - 1; i > 0; --i)
        *m_pos++ = static_cast<std::uint8_t>(length >> ((i - 1) * 8));
}

inline void BerWriter::element(std::uint8_t tag, std::string_view content)
{
    header(tag, content.size());
    raw(content);
}

inline void BerWriter::integer(std::uint8_t tag, std::int32_t value)
{
    const std::size_t size = integerSize(value);
    *m_pos++ = tag;
    *m_pos++ = static_cast<std::uint8_t>(size);
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = size; i > 0; --i)
        *m_pos++ = static_cast<std::uint8_t>(v >> ((i - 1) * 8));
}

inline void BerWriter::unsignedInteger(std::uint8_t tag, std::uint32_t value)
{
    const std::size_t size = unsignedSize(value);
    *m_pos++ = tag;
    *m_pos++ = static_cast<std::uint8_t>(size);
    for (std::size_t i = size; i > 0; --i)
        *m_pos++ = i > 4 ? 0 : static_cast<std::uint8_t>(value >> ((i - 1) * 8));
}

inline void BerWriter::raw(std::string_view bytes)
{
    if (!bytes.empty())
        std::memcpy(m_pos, bytes.data(), bytes.size());
    m_pos += bytes.size();
}

} // namespace ber
