#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The settings file as text. Values read the way Qt's INI format reads
// them, so that files written by earlier versions keep their meaning; a
// change replaces the text of that one value only, so that comments, lines
// that are not "name=value", other groups and the order stay as the
// administrator left them.
class SettingsFile
{
public:
    // `literalKeys` ("group/name"): values taken as typed rather than the
    // INI way, for values that may hold any character (passwords): the
    // text after "=" up to the end of its line, without its outer blanks;
    // within double quotes, the quotes go and backslash escapes are read
    // (\" \\ \t ...).
    SettingsFile() = default;
    explicit SettingsFile(const QByteArray &text, const QStringList &literalKeys = {});

    // The whole file into `file` (keeping its literal keys); a missing file
    // is an empty one. False, with the reason, when the file is there but
    // cannot be read.
    static bool load(const QString &path, SettingsFile *file, QString *error = nullptr);

    const QByteArray &text() const { return m_text; }

    bool contains(const QString &group, const QString &name) const;
    // Missing and "@Invalid()" read as an invalid variant. Text is a
    // QString, text with unquoted commas a QStringList, "@ByteArray(...)"
    // a QByteArray; anything else another type. A literal key is always text.
    QVariant value(const QString &group, const QString &name) const;

    // Stores a text, integer or binary value. False when the file already
    // held that value (the text is then left as it is).
    bool setValue(const QString &group, const QString &name, const QVariant &value);

    // One value as it goes after "=", and back.
    static QByteArray encodeValue(const QVariant &value);
    static QVariant decodeValue(QByteArrayView raw);

private:
    struct Entry {
        QString key; // "group/name"
        qsizetype valueStart;
        qsizetype valueEnd;
        bool literal;
    };
    struct Section {
        QString name;
        qsizetype lastLineEnd; // where the section's last line ends
    };

    void parse();
    const Entry *find(const QString &group, const QString &name) const;
    void insertLine(const QString &group, const QByteArray &line);

    QByteArray m_text;
    QStringList m_literalKeys;
    QList<Entry> m_entries;
    QList<Section> m_sections;
};
