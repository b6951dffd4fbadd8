/*
 * Converts between dotted IPv4 text and host-order 32-bit numbers and lays out consecutive
 * loopback hosts; nth counts only host octets 1 to 254, so each /24 block holds 254 addresses and
 * the count carries into the next block.
 */
#include "AddressPlan.h"

#include <QStringList>

std::optional<quint32> AddressPlan::parse(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok);
        // The size limit rejects forms like "0001", and the empty check rejects parts such as the
        // middle of "127..0.1".
        if (!ok || octet > 255 || part.isEmpty() || part.size() > 3)
            return std::nullopt;
        address = (address << 8) | octet;
    }
    return address;
}

QString AddressPlan::format(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

bool AddressPlan::usableHost(quint32 address)
{
    const quint32 host = address & 0xff;
    return isLoopback(address) && host != 0 && host != 255;
}

std::optional<quint32> AddressPlan::nth(quint32 first, int index)
{
    if (!usableHost(first) || index < 0)
        return std::nullopt;
    const quint64 offset = (first & 0xff) - 1 + quint64(index);
    const quint64 upper = quint64(first >> 8) + offset / 254;
    const quint64 address = (upper << 8) | (offset % 254 + 1);
    if (address > 0xffffffffULL || !isLoopback(quint32(address)))
        return std::nullopt;
    return quint32(address);
}
