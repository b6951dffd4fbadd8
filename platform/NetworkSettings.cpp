/*
 * Gives the network values through Settings, which rereads the settings file on each call.
 */
#include "NetworkSettings.h"

#include "Settings.h"

quint16 NetworkSettings::smtpPort() const
{
    return Settings::smtpPort();
}

QString NetworkSettings::broadcastAddress() const
{
    return Settings::broadcastAddress();
}

int NetworkSettings::relayConnectTimeout() const
{
    bool ok = false;
    const int timeout = Settings::value(QStringLiteral("Network"), QStringLiteral("RelayConnectTimeout"),
                                        DefaultRelayConnectTimeout)
                            .toInt(&ok);
    // A missing, unreadable, non-numeric or negative value, such as "-5", gives 8000, while "0"
    // stays 0.
    return ok && timeout >= 0 ? timeout : DefaultRelayConnectTimeout;
}
