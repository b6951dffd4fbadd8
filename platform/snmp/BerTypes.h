#pragma once

#include <cstddef>
#include <cstdint>

// Plain C++ (no Qt) so the fuzzer and the printer simulator can take the codec alone.
namespace ber {

// Identifier octets of SNMP v1. The value type codes that the console hands
// to the manager (tblOID.ObjectType) are these same numbers.
enum Tag : std::uint8_t {
    TagInteger = 0x02,
    TagOctetString = 0x04,
    TagNull = 0x05,
    TagObjectId = 0x06,
    TagSequence = 0x30,
    TagIpAddress = 0x40,
    TagCounter = 0x41,
    TagGauge = 0x42,
    TagTimeTicks = 0x43,
    TagOpaque = 0x44,
    TagGetRequest = 0xA0,
    TagGetNextRequest = 0xA1,
    TagGetResponse = 0xA2,
    TagSetRequest = 0xA3,
    TagTrap = 0xA4,
};

// The manager's buffers hold 8192 bytes; nothing larger is read or written.
constexpr std::size_t MaxDatagram = 8192;
constexpr std::size_t MaxSubIds = 128;
constexpr std::int32_t Version1 = 0;

// SNMP error-status values of a GetResponse.
enum ErrorStatus : std::int32_t {
    NoError = 0,
    TooBig = 1,
    NoSuchName = 2,
    BadValue = 3,
    ReadOnly = 4,
    GenErr = 5,
};

// Generic trap numbers of a Trap-PDU.
enum GenericTrap : std::int32_t {
    ColdStart = 0,
    WarmStart = 1,
    LinkDown = 2,
    LinkUp = 3,
    AuthenticationFailure = 4,
    EgpNeighborLoss = 5,
    EnterpriseSpecific = 6,
};

// Why input was refused. Every failure of the decoder and of the text
// conversions is one of these; the decoder never reads past its input.
enum class Error : std::uint8_t {
    None = 0,
    Truncated, // input ends inside a tag or a length field
    LengthBeyondInput, // a length runs past the bytes left in its container
    LengthTooLong, // more than 4 length octets
    IndefiniteLength, // length octet 0x80
    MultiByteTag, // tag number 31 (high-tag-number form)
    UnexpectedTag, // an element of the wrong type where the message needs another
    MissingField, // a container ends before a field it must hold
    IntegerEmpty, // INTEGER (or Counter/Gauge/TimeTicks) of 0 octets
    IntegerTooLong, // over 4 octets (5 only for unsigned types with a leading 0x00)
    OidEmpty, // OBJECT IDENTIFIER of 0 octets
    OidUnterminated, // last sub-identifier has its continuation bit set
    OidTooManySubIds, // more than 128 sub-identifiers
    OidSubIdTooLarge, // a sub-identifier over 32 bits
    NullNotEmpty, // NULL with content
    BadIpAddress, // IpAddress not of 4 octets
    UnsupportedValueType, // a value tag that SNMP v1 does not define
    TrapMissingField, // a Trap-PDU without one of its fields
    UnknownPduType, // PDU tag outside 0xA0..0xA4
    BadVersion, // version other than 0 (SNMP v1)
    DatagramTooLarge, // over MaxDatagram bytes
    TrailingGarbage, // bytes after the end of an element that must end there
    BadText, // text that is not valid for the value type
};

// Short stable name of an error ("LengthBeyondInput"), for logs and tests.
const char *errorName(Error error);

// True for the value types an SNMP v1 variable binding may carry.
constexpr bool isValueType(int type)
{
    switch (type) {
    case TagInteger:
    case TagOctetString:
    case TagNull:
    case TagObjectId:
    case TagIpAddress:
    case TagCounter:
    case TagGauge:
    case TagTimeTicks:
    case TagOpaque:
        return true;
    default:
        return false;
    }
}

// True for the PDU tags of SNMP v1.
constexpr bool isPduType(int tag)
{
    return tag >= TagGetRequest && tag <= TagTrap;
}

} // namespace ber
