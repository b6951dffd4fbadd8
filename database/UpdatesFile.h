#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The schema update file: sections of "name=statement" lines. Each section is
// one named update; its statements run in file order.
class UpdatesFile
{
public:
    struct Section {
        QString name;
        QStringList statements;
    };

    // The widest update name the record of applied updates holds.
    static constexpr int MaxNameLength = 11;
    static constexpr int MaxStatementLength = 2047;
    static constexpr int MaxNameListBytes = 16384;

    // A missing file reads as a file without sections. A file beyond the
    // limits (a name wider than 11 characters, a statement over 2047
    // characters, name lists over 16384 bytes) is refused with DbError rather
    // than cut, because a cut statement or a skipped update could silently
    // change what the update does.
    static UpdatesFile read(const QString &path);
    static UpdatesFile parse(const QString &text);

    // The name under which an update is recorded: letters a to z in upper
    // case, every other character kept.
    static QString recordName(const QString &name);

    // Section names in file order, duplicates (without regard to case) kept.
    QStringList sectionNames() const;
    // The entries of the first section of that name (without regard to case):
    // one statement per distinct entry name, empty statements left out.
    QStringList statements(const QString &sectionName) const;

private:
    QList<Section> m_sections;
    // Record name to the first section of that name: a file of thousands of
    // updates is looked up once per section.
    QHash<QString, qsizetype> m_byName;
};
