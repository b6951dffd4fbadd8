#pragma once

#include "BerTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ber {

// One variable binding. `oid` and `value` are BER content octets (see
// BerValue.h for the text forms and for building them from text).
struct VarBind {
    std::string oid;
    std::uint8_t type = TagNull;
    std::string value;

    bool operator==(const VarBind &other) const = default;
};

// An SNMP v1 message. Get/GetNext/GetResponse/SetRequest use requestId,
// errorStatus and errorIndex; a Trap-PDU uses enterprise, agentAddress,
// genericTrap, specificTrap and timeStamp instead.
struct Message {
    std::int32_t version = Version1;
    std::string community;
    std::uint8_t pdu = TagGetRequest;

    std::int32_t requestId = 0;
    std::int32_t errorStatus = 0;
    std::int32_t errorIndex = 0;

    std::string enterprise; // OID content octets
    std::array<std::uint8_t, 4> agentAddress{};
    std::int32_t genericTrap = 0;
    std::int32_t specificTrap = 0;
    std::uint32_t timeStamp = 0;

    std::vector<VarBind> varBinds;

    bool operator==(const Message &other) const = default;
};

// Decodes one datagram into `out`, reusing its buffers (decoding into the
// same Message again allocates nothing once it has grown). Refuses with a
// reason anything malformed: see Error. On failure `out` holds no complete
// message and must not be used.
Error decodeMessage(const std::uint8_t *data, std::size_t size, Message &out);
Error decodeMessage(std::string_view datagram, Message &out);

// Reads a datagram no further than its PDU's type and, for any PDU but a
// trap (whose `requestId` is then 0), its request id: enough to tell whether
// it may answer a request without decoding it all. Refuses what
// decodeMessage refuses up to there; the rest is not looked at.
Error decodeRequestId(const std::uint8_t *data, std::size_t size, std::uint8_t &pdu, std::int32_t &requestId);

// Encodes `message` into `out` (replacing what it held) with minimal
// lengths and integers. Variable-binding contents are written as they are:
// build them with BerValue.h so they are valid. DatagramTooLarge when the
// result would exceed MaxDatagram (out is then cleared).
Error encodeMessage(const Message &message, std::string &out);

// Exact size encodeMessage would produce.
std::size_t encodedSize(const Message &message);

} // namespace ber
