/*
 * Gives each decoder Error value a short fixed name for logs and tests, spelled like its
 * enumerator.
 */
#include "BerTypes.h"

namespace ber {

const char *errorName(Error error)
{
    switch (error) {
    case Error::None:
        return "None";
    case Error::Truncated:
        return "Truncated";
    case Error::LengthBeyondInput:
        return "LengthBeyondInput";
    case Error::LengthTooLong:
        return "LengthTooLong";
    case Error::IndefiniteLength:
        return "IndefiniteLength";
    case Error::MultiByteTag:
        return "MultiByteTag";
    case Error::UnexpectedTag:
        return "UnexpectedTag";
    case Error::MissingField:
        return "MissingField";
    case Error::IntegerEmpty:
        return "IntegerEmpty";
    case Error::IntegerTooLong:
        return "IntegerTooLong";
    case Error::OidEmpty:
        return "OidEmpty";
    case Error::OidUnterminated:
        return "OidUnterminated";
    case Error::OidTooManySubIds:
        return "OidTooManySubIds";
    case Error::OidSubIdTooLarge:
        return "OidSubIdTooLarge";
    case Error::NullNotEmpty:
        return "NullNotEmpty";
    case Error::BadIpAddress:
        return "BadIpAddress";
    case Error::UnsupportedValueType:
        return "UnsupportedValueType";
    case Error::TrapMissingField:
        return "TrapMissingField";
    case Error::UnknownPduType:
        return "UnknownPduType";
    case Error::BadVersion:
        return "BadVersion";
    case Error::DatagramTooLarge:
        return "DatagramTooLarge";
    case Error::TrailingGarbage:
        return "TrailingGarbage";
    case Error::BadText:
        return "BadText";
    }
    // Reached only for a value outside the enumerators, such as an Error cast from an arbitrary
    // byte.
    return "Unknown";
}

} // namespace ber
