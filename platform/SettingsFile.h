#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

// The settings file as text, read line by line: a value never runs on past
// the end of its line, whatever it holds. Group and value names are matched
// without regard to case, as in the INI files of the registry's time. Values
// read the way Qt's INI format reads them, so that files written by earlier
// versions keep their meaning; a change replaces the text of that one value
// only, so that comments, lines that are not "name=value", other groups and
// the order stay as the administrator left them.
class SettingsFile
{
public:
    // How the text after "=" is read.
    enum class Kind {
        // Qt's INI way within the line: outer blanks dropped, double quotes
        // around text, backslash escapes, a list at unquoted commas,
        // "@ByteArray(...)" and the like for other types, ";" outside quotes
        // begins a comment. A quote left open at the end of the line makes
        // the value unreadable (see hasUnclosedQuote()).
        Ini,
        // Text to the end of the line without its outer blanks: commas,
        // semicolons, quotes and runs of blanks are part of it. A value that
        // is one double-quoted string as a whole loses its quotes and has its
        // backslash escapes read (\" \\ \t ...). A leading "@" is read as the
        // console has always written it: "@@" for "@", "@ByteArray(...)" and
        // "@Variant(...)" for a value of another type.
        Text,
        // As Text, but "@" is a character like any other (passwords).
        AsTyped,
    };
    // By "group/name", matched without regard to case; values not named are Ini.
    using Kinds = QHash<QString, Kind>;

    SettingsFile() = default;
    explicit SettingsFile(const QByteArray &text, const Kinds &kinds = {});

    // The whole file into `file` (keeping its kinds); a missing file is an
    // empty one. False, with the reason, when the file is there but cannot
    // be read.
    static bool load(const QString &path, SettingsFile *file, QString *error = nullptr);

    const QByteArray &text() const { return m_text; }

    bool contains(const QString &group, const QString &name) const;
    // Missing, "@Invalid()" and an unclosed quote read as an invalid variant.
    // Text is a QString, text with unquoted commas a QStringList,
    // "@ByteArray(...)" a QByteArray; anything else another type.
    QVariant value(const QString &group, const QString &name) const;
    // The value is there but a quote in it does not close on its line.
    bool hasUnclosedQuote(const QString &group, const QString &name) const;
    // The value as it stands in the file, without the blanks around it and
    // an Ini value's comment; for naming it in a message.
    QString writtenValue(const QString &group, const QString &name) const;

    // Stores a text, integer or binary value, in the group that is there when
    // there is one. False when the file already held that value (the text is
    // then left as it is, byte for byte).
    bool setValue(const QString &group, const QString &name, const QVariant &value);

    // One Ini value as it goes after "=", and back.
    static QByteArray encodeValue(const QVariant &value);
    static QVariant decodeValue(QByteArrayView raw);

private:
    struct Entry {
        QString key; // "group/name", case-folded
        Kind kind;
        qsizetype valueStart;
        qsizetype valueEnd;
        bool unclosedQuote;
    };
    struct Section {
        QString name; // case-folded
        qsizetype lastLineEnd; // where the section's last line that is not a comment ends
    };

    void parse();
    void parseLine(qsizetype start, qsizetype end, QString &section);
    Kind kindOf(const QString &key) const;
    const Entry *find(const QString &group, const QString &name) const;
    QVariant read(const Entry &entry) const;
    static QVariant decode(QByteArrayView raw, Kind kind);
    void insertLine(const QString &group, const QByteArray &line);

    QByteArray m_text;
    Kinds m_kinds; // keys case-folded
    QList<Entry> m_entries;
    QList<Section> m_sections;
};
