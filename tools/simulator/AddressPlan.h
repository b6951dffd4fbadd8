#pragma once

#include <QString>

#include <optional>

// Loopback addresses of the fleet: printer i sits at the i-th address from
// the first one, skipping host octets 0 and 255 (127.0.1.254 is followed by
// 127.0.2.1). Addresses are host-order IPv4 numbers.
class AddressPlan
{
public:
    // Parses dotted IPv4 text; nullopt for anything else.
    static std::optional<quint32> parse(const QString &text);
    static QString format(quint32 address);
    static bool isLoopback(quint32 address) { return (address >> 24) == 127; }
    static bool usableHost(quint32 address);

    // The index-th address counted from `first` (which must be usable);
    // nullopt when it would leave 127.0.0.0/8.
    static std::optional<quint32> nth(quint32 first, int index);
};
