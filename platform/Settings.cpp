/*
 * Reads and writes the console's INI settings through SettingsFile. A Settings handle loads a
 * snapshot of the file when it is built and answers its typed reads from that snapshot. Each write
 * goes both into the snapshot and into a pending list. save() rereads the file from disk, replays
 * the pending writes onto it and writes it whole through SaveFile, so values changed by others
 * meanwhile survive. The static readers reread the file on every call and fall back to defaults
 * for missing or unreadable values.
 */
#include "Settings.h"

#include "SaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QStandardPaths>

#include <stdexcept>
#include <utility>

namespace {

const QString NetworkGroup = QStringLiteral("Network");

// The registry's text values are text to the end of their line; a password
// holds any character and is read as the administrator typed it.
const SettingsFile::Kinds &valueKinds()
{
    using Kind = SettingsFile::Kind;
    // Keys are "group/name". The same kinds go to every SettingsFile built here, so a value reads
    // the same in a handle, in the static readers and when save() rewrites it.
    static const SettingsFile::Kinds kinds{
        {QStringLiteral("Main/AppCaption"), Kind::Text},    {QStringLiteral("Main/FromPrinter"), Kind::Text},
        {QStringLiteral("Schedule/FileName"), Kind::Text},  {QStringLiteral("About/WebSite"), Kind::Text},
        {QStringLiteral("About/SupportEMail"), Kind::Text}, {QStringLiteral("Upload/FtpPassword"), Kind::AsTyped},
    };
    return kinds;
}

// What makes a value unreadable, with where it is and what the file holds.
QString unreadableText(const SettingsFile &file, const QString &group, const QString &name)
{
    // The quote check comes first, so a value whose quote does not close is reported as such
    // rather than as a wrong type; writtenValue() shows the raw text from the file.
    const QString what = file.hasUnclosedQuote(group, name) ? QStringLiteral("Unclosed quote in '%1'")
                                                            : QStringLiteral("Invalid data type for '%1'");
    return (what + QStringLiteral(" in [%2]: \"%3\"")).arg(name, group, file.writtenValue(group, name));
}

struct PortSetting {
    const char *name;
    quint16 fallback;
};

// portProblems() walks this table, while each port reader repeats its name and fallback inline, so
// a changed port default belongs in both places.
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
    // An unclosed quote is reported before any conversion is tried.
    if (file.hasUnclosedQuote(NetworkGroup, name)) {
        if (problem)
            *problem = unreadableText(file, NetworkGroup, name)
                       + QStringLiteral(". Using port %1 instead.").arg(fallback);
        return fallback;
    }
    const QVariant value = file.value(NetworkGroup, name);
    // A value read as a list, such as one with commas, is joined for the message; "25, 26" then
    // fails as a number.
    const QString text = value.metaType().id() == QMetaType::QStringList
                             ? value.toStringList().join(QStringLiteral(", "))
                             : value.toString();
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    // "0", "70000" and "-1" all fail here and give the fallback.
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
    // The environment is read on every call, so changing it moves every later read and save.
    const QString fromEnvironment = qEnvironmentVariable("VANTREL_SETTINGS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tarveth/Vantrel.ini");
}

SettingsFile Settings::readFile()
{
    SettingsFile file(QByteArray(), valueKinds());
    // An unreadable file reads as empty, as a registry key that cannot be opened.
    SettingsFile::load(filePath(), &file);
    return file;
}

// The file is read once here. Later reads of this handle see that snapshot and the handle's own
// writes, not changes made on disk since.
Settings::Settings(const QString &group)
    : m_group(group)
    , m_file(readFile())
{
}

Settings::~Settings()
{
    // A destructor must not throw, so a failed save here is dropped; a caller that must know of
    // the failure calls sync() first.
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
    const QVariant value = readValue(name);
    if (!value.isValid())
        return QString();
    if (value.metaType().id() != QMetaType::QString)
        throw TypeError(unreadableText(m_file, m_group, name));
    return value.toString();
}

int Settings::readInteger(const QString &name, int fallback) const
{
    const QVariant value = readValue(name);
    if (!value.isValid())
        return fallback;
    // Integers are written as digits; "@Variant(...)" is no registry number.
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const int result = text.toInt(&ok);
        if (ok)
            return result;
        // Values above the int range are taken as unsigned and cast, so "4294967295" reads as -1.
        const uint unsignedValue = text.toUInt(&ok);
        if (ok)
            return int(unsignedValue);
    }
    throw TypeError(unreadableText(m_file, m_group, name));
}

QByteArray Settings::readBinary(const QString &name, qsizetype size) const
{
    const QVariant value = readValue(name);
    if (!value.isValid())
        return QByteArray();
    // The size is checked only when it is given: with size 16, a 12-byte value raises TypeError.
    if (value.metaType().id() != QMetaType::QByteArray || (size >= 0 && value.toByteArray().size() != size))
        throw TypeError(unreadableText(m_file, m_group, name));
    return value.toByteArray();
}

QVariant Settings::readValue(const QString &name) const
{
    // Every typed reader goes through here, so an unclosed quote raises TypeError even for
    // readString().
    if (m_file.hasUnclosedQuote(m_group, name))
        throw TypeError(unreadableText(m_file, m_group, name));
    return m_file.value(m_group, name);
}

void Settings::writeString(const QString &name, const QString &value)
{
    write(name, value);
}

void Settings::writeInteger(const QString &name, int value)
{
    write(name, value);
}

void Settings::writeBinary(const QString &name, const QByteArray &value)
{
    write(name, value);
}

// Writing one name twice adds two entries; save() replays them in order, so the last one wins.
void Settings::write(const QString &name, const QVariant &value)
{
    // A value the file holds already is no change: its line stays as written,
    // and a file that cannot be saved costs nothing when nothing changed.
    if (m_file.setValue(m_group, name, value))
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
    // The pending list is emptied before saving, so after a failed save the destructor has nothing
    // to retry, though the snapshot still holds the values.
    const QList<QPair<QString, QVariant>> written = std::exchange(m_written, {});
    // Merged into the file as it is now, so that what others changed meanwhile stays.
    const QString path = filePath();
    SettingsFile current(QByteArray(), valueKinds());
    QString reason;
    // A file that cannot be loaded is not overwritten, and the failure is raised with the load's
    // reason.
    bool saved = SettingsFile::load(path, &current, &reason);
    if (saved) {
        bool changed = false;
        for (const auto &[name, value] : written)
            changed = current.setValue(m_group, name, value) || changed;
        // When every write matches what the disk now holds, nothing is written at all.
        if (changed) {
            // Creates the settings folder on a first save, so the write can open its file.
            QDir().mkpath(QFileInfo(path).absolutePath());
            saved = SaveFile::write(path, current.text(), &reason);
        }
    }
    if (!saved) {
        throw std::runtime_error(QStringLiteral("Cannot save the settings file \"%1\". %2")
                                     .arg(QDir::toNativeSeparators(path), reason)
                                     .toStdString());
    }
    // Only after a successful save does the snapshot take the merged file, including changes made
    // by others.
    m_file = current;
}

QString Settings::fileProblem()
{
    const QString path = filePath();
    // A path that is a folder is the only problem reported; a missing file is not one.
    if (!QFileInfo(path).isDir())
        return QString();
    return QStringLiteral("The settings file \"%1\" is a folder. The defaults are used, and no setting can be saved.")
        .arg(QDir::toNativeSeparators(path));
}

QVariant Settings::value(const QString &group, const QString &name, const QVariant &fallback)
{
    // Each call rereads the file, so these readers see changes made since the start.
    const SettingsFile file = readFile();
    // A value that cannot be read counts as missing.
    return file.contains(group, name) && !file.hasUnclosedQuote(group, name) ? file.value(group, name) : fallback;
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
    // The file is read once for all seven ports. A missing port yields no text; only an unreadable
    // or out-of-range one does.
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
