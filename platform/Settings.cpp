#include <limits>
#include <stdexcept>

#include "Settings.h"

#include <QDir>
#include <QMetaType>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace {

QString invalidTypeText(const QString &name)
{
    return QStringLiteral("Invalid data type for '%1'").arg(name);
}

QString failedWriteText(const QString &name)
{
    return QStringLiteral("Failed to set data for '%1'").arg(name);
}

quint16 portValue(const QString &name, quint16 fallback)
{
    bool ok = false;
    const uint port = Settings::value(QStringLiteral("Network"), name, fallback).toUInt(&ok);
    return ok && port <= 65535 ? quint16(port) : fallback;
}

} // namespace

QString Settings::filePath()
{
    const QString fromEnvironment = qEnvironmentVariable("VANTREL_SETTINGS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tarveth/Vantrel.ini");
}

Settings::Settings(const QString &group)
    : m_settings(new QSettings(filePath(), QSettings::IniFormat))
    , m_group(group)
{
    m_settings->beginGroup(group);
}

Settings::~Settings()
{
    m_settings->endGroup();
    delete m_settings;
}

bool Settings::contains(const QString &name) const
{
    return m_settings->contains(name);
}

QString Settings::readString(const QString &name) const
{
    const QVariant value = m_settings->value(name);
    if (!value.isValid())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        // The INI reader splits unquoted text at commas; it was text all the same.
        return value.toStringList().join(QStringLiteral(", "));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString();
    default:
        throw TypeError(invalidTypeText(name));
    }
}

int Settings::readInteger(const QString &name, int fallback) const
{
    const QVariant value = m_settings->value(name);
    if (!value.isValid())
        return fallback;
    bool ok = false;
    int result = 0;
    switch (value.metaType().id()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // A 32-bit value: anything wider is not what the reader expects.
        const qlonglong wide = value.toLongLong(&ok);
        if (!ok || wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<uint>::max())
            throw TypeError(invalidTypeText(name));
        return int(quint32(wide));
    }
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        result = text.toInt(&ok);
        if (!ok) {
            const uint unsignedValue = text.toUInt(&ok);
            result = int(unsignedValue);
        }
        if (!ok)
            throw TypeError(invalidTypeText(name));
        return result;
    }
    default:
        throw TypeError(invalidTypeText(name));
    }
}

QByteArray Settings::readBinary(const QString &name) const
{
    const QVariant value = m_settings->value(name);
    if (!value.isValid())
        return QByteArray();
    if (value.metaType().id() != QMetaType::QByteArray)
        throw TypeError(invalidTypeText(name));
    return value.toByteArray();
}

void Settings::writeString(const QString &name, const QString &value)
{
    if (!m_settings->isWritable())
        throw std::runtime_error(failedWriteText(name).toStdString());
    m_settings->setValue(name, value);
}

void Settings::writeInteger(const QString &name, int value)
{
    if (!m_settings->isWritable())
        throw std::runtime_error(failedWriteText(name).toStdString());
    m_settings->setValue(name, value);
}

void Settings::writeBinary(const QString &name, const QByteArray &value)
{
    if (!m_settings->isWritable())
        throw std::runtime_error(failedWriteText(name).toStdString());
    m_settings->setValue(name, value);
}

void Settings::sync()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw std::runtime_error(failedWriteText(m_group).toStdString());
}

QVariant Settings::value(const QString &group, const QString &name, const QVariant &fallback)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.beginGroup(group);
    return settings.value(name, fallback);
}

quint16 Settings::snmpPort()
{
    return portValue(QStringLiteral("SnmpPort"), 161);
}

quint16 Settings::trapPort()
{
    return portValue(QStringLiteral("TrapPort"), 162);
}

QString Settings::broadcastAddress()
{
    return value(QStringLiteral("Network"), QStringLiteral("BroadcastAddress"),
                 QStringLiteral("255.255.255.255")).toString();
}

quint16 Settings::smtpPort()
{
    return portValue(QStringLiteral("SmtpPort"), 25);
}

quint16 Settings::ftpPort()
{
    return portValue(QStringLiteral("FtpPort"), 21);
}

quint16 Settings::telnetPort()
{
    return portValue(QStringLiteral("TelnetPort"), 23);
}

quint16 Settings::rawPort()
{
    return portValue(QStringLiteral("RawPort"), 9100);
}

quint16 Settings::lpdPort()
{
    return portValue(QStringLiteral("LpdPort"), 515);
}

QString Settings::databaseUser()
{
    return value(QStringLiteral("Database"), QStringLiteral("User"), QStringLiteral("Tarveth")).toString();
}

QString Settings::databasePassword()
{
    // No password ships in the program; the site sets it.
    return value(QStringLiteral("Database"), QStringLiteral("Password"), QString()).toString();
}

QString Settings::ftpUser()
{
    return value(QStringLiteral("Upload"), QStringLiteral("FtpUser"), QStringLiteral("Tarveth")).toString();
}

QString Settings::ftpPassword()
{
    return value(QStringLiteral("Upload"), QStringLiteral("FtpPassword"), QString()).toString();
}
