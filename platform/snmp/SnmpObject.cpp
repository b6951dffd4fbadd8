/*
 * Renders an object's wire octets as text, decoded by their BER tag when valid.
 */
#include "SnmpObject.h"

#include "BerValue.h"

QString SnmpObject::text() const
{
    const std::string_view content(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const auto tag = static_cast<std::uint8_t>(type);
    // Octet strings, Opaque, unknown types and content that fails validation come back raw, one
    // octet per character.
    if (type == ber::TagOctetString || type == ber::TagOpaque || !ber::isValueType(type)
        || ber::validateValue(tag, content) != ber::Error::None)
        return QString::fromLatin1(bytes);
    return QString::fromLatin1(ber::valueToText(tag, content));
}
