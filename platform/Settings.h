#pragma once

#include "SettingsFile.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

// The console's settings, in place of the registry: one INI file with the
// groups "Main", "Schedule" and "About" named like the registry keys, plus the
// groups below for what the registry never held (ports, accounts). The file is
// $VANTREL_SETTINGS when set, else "Vantrel.ini" in the user's config folder
// under "Tarveth". Group and value names are matched without regard to case.
// The registry's text values (caption, sender, file name, about links) are
// read to the end of their line, as typed (see SettingsFile::Kind::Text).
// Only the values written are changed in the file; the rest of it, comments
// and lines it cannot read included, stays as it was.
class Settings
{
public:
    // A value stored with another type than the reader expects, or one that
    // cannot be read at all (a quote that does not close on its line); the
    // text names the value, its group and what the file holds:
    // Invalid data type for 'Enabled' in [Schedule]: "yes"
    class TypeError : public std::runtime_error
    {
    public:
        explicit TypeError(const QString &text)
            : std::runtime_error(text.toStdString())
        {
        }
    };

    static QString filePath();

    // A group handle, the stand-in for an opened registry key (created when missing).
    explicit Settings(const QString &group);
    ~Settings();

    bool contains(const QString &name) const;
    // Text value; missing reads as empty. A non-text value raises TypeError.
    QString readString(const QString &name) const;
    // 32-bit integer written as digits; missing gives `fallback`; anything
    // else raises TypeError.
    int readInteger(const QString &name, int fallback = 0) const;
    // Binary value; a non-binary value, or one of another size than `size`
    // when that is given, raises TypeError.
    QByteArray readBinary(const QString &name, qsizetype size = -1) const;
    void writeString(const QString &name, const QString &value);
    void writeInteger(const QString &name, int value);
    void writeBinary(const QString &name, const QByteArray &value);
    // Saves what was written (merged into the file as it is now on disk);
    // std::runtime_error naming the settings file and the reason
    // ("Cannot save the settings file "<path>". No space left on device").
    // The destructor saves what sync() did not, silently.
    void sync();

    // What keeps the settings file from being used at all (its path is a
    // folder), for the start; empty when nothing does.
    static QString fileProblem();

    // Ports, addresses and accounts that the console fixes by default but that
    // tests and unprivileged users move. Group "Network" unless noted. A port
    // that is not a number from 1 to 65535 gives the default.
    static quint16 snmpPort(); // "SnmpPort", 161
    static quint16 trapPort(); // "TrapPort", 162
    static QString broadcastAddress(); // "BroadcastAddress", "255.255.255.255"
    static quint16 smtpPort(); // "SmtpPort", 25
    static quint16 ftpPort(); // "FtpPort", 21
    static quint16 telnetPort(); // "TelnetPort", 23
    static quint16 rawPort(); // "RawPort", 9100
    static quint16 lpdPort(); // "LpdPort", 515
    // Group "Database": "User" ("Tarveth") and "Password" (six characters).
    static QString databaseUser();
    static QString databasePassword();
    // Group "Upload": "FtpUser", "FtpPassword". The password is read as
    // typed (SettingsFile::Kind::AsTyped): ",", ";", quotes, backslashes
    // and "@" are part of it.
    static QString ftpUser();
    static QString ftpPassword();

    // One text for each port setting above that holds something other than
    // a number from 1 to 65535 or cannot be read, naming the setting, its
    // value and the port used instead; empty when all are good.
    static QStringList portProblems();

    // Any value of any group, with a default for one that is missing or
    // cannot be read; for the static readers above.
    static QVariant value(const QString &group, const QString &name, const QVariant &fallback);

private:
    static SettingsFile readFile();
    QVariant readValue(const QString &name) const;
    void write(const QString &name, const QVariant &value);
    void save();

    QString m_group;
    SettingsFile m_file;
    QList<QPair<QString, QVariant>> m_written; // not saved yet
};
