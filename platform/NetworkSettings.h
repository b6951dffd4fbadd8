#pragma once

#include <QString>

// The "Network" settings that the layers below the windows use, handed to
// them by what builds them. Each read takes the settings file as it is at
// that moment, so a value changed while the console runs counts from its next
// use.
class NetworkSettings
{
public:
    static constexpr int DefaultRelayConnectTimeout = 8000;

    quint16 smtpPort() const; // "SmtpPort", 25
    QString broadcastAddress() const; // "BroadcastAddress", "255.255.255.255"
    // "RelayConnectTimeout" in ms, 0 for none; anything but a whole number
    // from 0 up gives DefaultRelayConnectTimeout.
    int relayConnectTimeout() const;
};
