// libFuzzer entry for the BER decoder: no input may crash it, read past its
// end or hang it, and whatever it accepts must survive encode and decode.
#include "snmp/BerMessage.h"
#include "snmp/BerValue.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static ber::Message message;
    static ber::Message again;
    static std::string encoded;

    if (ber::decodeMessage(data, size, message) == ber::Error::None) {
        require(ber::encodeMessage(message, encoded) == ber::Error::None);
        require(encoded.size() == ber::encodedSize(message));
        require(ber::decodeMessage(encoded, again) == ber::Error::None);
        require(again == message);
        for (const ber::VarBind &bind : message.varBinds) {
            require(ber::compareOids(bind.oid, bind.oid) == 0);
            // Every accepted value reads as text that converts back to the same reading.
            const std::string text = ber::valueToText(bind.type, bind.value);
            std::string content;
            require(ber::valueFromText(bind.type, text, content) == ber::Error::None);
            require(ber::valueToText(bind.type, content) == text);
            const std::string oidText = ber::oidToText(bind.oid);
            require(ber::oidFromText(oidText, content) == ber::Error::None);
            require(ber::compareOids(content, bind.oid) == 0);
        }
    }

    // The same bytes as text for every value type: the parsers take any input.
    const std::string_view text(reinterpret_cast<const char *>(data), size < 256 ? size : 256);
    std::string content;
    for (const std::uint8_t type :
         {ber::TagInteger, ber::TagObjectId, ber::TagIpAddress, ber::TagCounter, ber::TagNull}) {
        if (ber::valueFromText(type, text, content) == ber::Error::None)
            require(ber::validateValue(type, content) == ber::Error::None);
    }
    return 0;
}
