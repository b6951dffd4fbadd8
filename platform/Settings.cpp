#include "Settings.h"

#include "SaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QStandardPaths>

#include <limits>
#include <stdexcept>
#include <utility>

namespace {

const QString NetworkGroup = QStringLiteral("Network");

// Values that may hold any character, read as the administrator typed them.
QStringList literalKeys()
{
    return {QStringLiteral("Upload/FtpPassword")};
}

QString invalidTypeText(const QString &name)
{
    return QStringLiteral("Invalid data type for '%1'").arg(name);
}

QString failedWriteText(const QString &name)
{
    return QStringLiteral("Failed to set data for '%1'").arg(name);
}

struct PortSetting {
    const char *name;
    quint16 fallback;
};

const PortSetting PortSettings[] = {
    {"SnmpPort", 161},  {"TrapPort", 162}, {"SmtpPort", 25}, {"FtpPort", 21},
    {"TelnetPort", 23}, {"RawPort", 9100}, {"LpdPort", 515},
};

// The port named, or the fallback with the reason in `problem` when the file
// holds something else than 1 to 65535 (0 would bind any free port).
quint16 portValue(const SettingsFile &file, const QString &name, quint16 fallback, QString *problem = nullptr)
{
    if (!file.contains(NetworkGroup, name))
        return fallback;
    const QVariant value = file.value(NetworkGroup, name);
    const QString text = value.metaType().id() == QMetaType::QStringList
                             ? value.toStringList().join(QStringLiteral(", "))
                             : value.toString();
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    if (ok && port >= 1 && port <= 65535)
        return quint16(port);
    if (problem) {
        *problem = QStringLiteral("Invalid port \"%1\" for '%2' in [Network]; a port is a number from 1 to 65535. "
                                  "Using port %3 instead.")
                       .arg(text, name)
                       .arg(fallback);
    }
    return fallback;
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

SettingsFile Settings::readFile()
{
    SettingsFile file(QByteArray(), literalKeys());
    // An unreadable file reads as empty, as a registry key that cannot be opened.
    SettingsFile::load(filePath(), &file);
    return file;
}

Settings::Settings(const QString &group)
    : m_group(group)
    , m_file(readFile())
{
}

Settings::~Settings()
{
    try {
        save();
    } catch (const std::exception &) {
        // Nothing to report to at the end of a handle's life; sync() reports.
    }
}

bool Settings::contains(const QString &name) const
{
    return m_file.contains(m_group, name);
}

QString Settings::readString(const QString &name) const
{
    const QVariant value = m_file.value(m_group, name);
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
    const QVariant value = m_file.value(m_group, name);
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
    const QVariant value = m_file.value(m_group, name);
    if (!value.isValid())
        return QByteArray();
    if (value.metaType().id() != QMetaType::QByteArray)
        throw TypeError(invalidTypeText(name));
    return value.toByteArray();
}

void Settings::writeString(const QString &name, const QString &value)
{
    m_file.setValue(m_group, name, value);
    m_written.append({name, value});
}

void Settings::writeInteger(const QString &name, int value)
{
    m_file.setValue(m_group, name, value);
    m_written.append({name, value});
}

void Settings::writeBinary(const QString &name, const QByteArray &value)
{
    m_file.setValue(m_group, name, value);
    m_written.append({name, value});
}

void Settings::sync()
{
    save();
}

void Settings::save()
{
    if (m_written.isEmpty())
        return;
    const QList<QPair<QString, QVariant>> written = std::exchange(m_written, {});
    // Merged into the file as it is now, so that what others changed meanwhile stays.
    const QString path = filePath();
    SettingsFile current(QByteArray(), literalKeys());
    QString reason;
    bool saved = SettingsFile::load(path, &current, &reason);
    if (saved) {
        bool changed = false;
        for (const auto &[name, value] : written)
            changed = current.setValue(m_group, name, value) || changed;
        if (changed) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            saved = SaveFile::write(path, current.text(), &reason);
        }
    }
    if (!saved)
        throw std::runtime_error(
            (failedWriteText(written.first().first) + QStringLiteral(". ") + reason).toStdString());
    m_file = current;
}

QVariant Settings::value(const QString &group, const QString &name, const QVariant &fallback)
{
    const SettingsFile file = readFile();
    return file.contains(group, name) ? file.value(group, name) : fallback;
}

quint16 Settings::snmpPort()
{
    return portValue(readFile(), QStringLiteral("SnmpPort"), 161);
}

quint16 Settings::trapPort()
{
    return portValue(readFile(), QStringLiteral("TrapPort"), 162);
}

QString Settings::broadcastAddress()
{
    return value(QStringLiteral("Network"), QStringLiteral("BroadcastAddress"), QStringLiteral("255.255.255.255"))
        .toString();
}

quint16 Settings::smtpPort()
{
    return portValue(readFile(), QStringLiteral("SmtpPort"), 25);
}

quint16 Settings::ftpPort()
{
    return portValue(readFile(), QStringLiteral("FtpPort"), 21);
}

quint16 Settings::telnetPort()
{
    return portValue(readFile(), QStringLiteral("TelnetPort"), 23);
}

quint16 Settings::rawPort()
{
    return portValue(readFile(), QStringLiteral("RawPort"), 9100);
}

quint16 Settings::lpdPort()
{
    return portValue(readFile(), QStringLiteral("LpdPort"), 515);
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

QStringList Settings::portProblems()
{
    const SettingsFile file = readFile();
    QStringList problems;
    for (const PortSetting &setting : PortSettings) {
        QString problem;
        portValue(file, QString::fromLatin1(setting.name), setting.fallback, &problem);
        if (!problem.isEmpty())
            problems << problem;
    }
    return problems;
}
