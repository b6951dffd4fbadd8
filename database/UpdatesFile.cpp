/*
 * Turns the schema update file into named sections of statements: read loads it as Latin-1 text
 * for parse, which gathers raw sections line by line, then checks the size limits and builds the
 * section list and its name index. recordName gives the case-folded key shared by parse's
 * duplicate checks and by statements(), so look-ups ignore letter case.
 */
#include "UpdatesFile.h"

#include "DbError.h"

#include <QFile>
#include <QSet>

namespace {

struct RawSection {
    QString name;
    QList<QPair<QString, QString>> entries; // name, statement
};

} // namespace

UpdatesFile UpdatesFile::read(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return UpdatesFile();
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString()));
    // The file is 8-bit text: every byte is one character.
    return parse(QString::fromLatin1(file.readAll()));
}

UpdatesFile UpdatesFile::parse(const QString &text)
{
    QList<RawSection> raw;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // A trailing CR is dropped so CRLF files read the same; blank lines and lines starting with
    // ';' are skipped.
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            const int close = int(trimmed.indexOf(QLatin1Char(']')));
            // Without a ']' the line falls through and may be read as an entry; text after ']' is
            // ignored and '[]' gives an empty name.
            if (close > 0) {
                raw.append({trimmed.mid(1, close - 1).trimmed(), {}});
                continue;
            }
        }
        // Only the first '=' splits, so 'a=b=c' gives the statement 'b=c'; entries before any
        // header are dropped.
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq < 0 || raw.isEmpty())
            continue;
        raw.last().entries.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }

    // Each name counts its UTF-8 bytes plus one, on top of one: sections 'A1' and 'B22' give 1 + 3
    // + 4 = 8.
    int nameBytes = 1;
    for (const RawSection &s : raw)
        nameBytes += int(s.name.toUtf8().size()) + 1;
    if (nameBytes > MaxNameListBytes)
        throw DbError(QStringLiteral("The update file's section names exceed %1 bytes.").arg(MaxNameListBytes));

    UpdatesFile file;
    for (const RawSection &s : std::as_const(raw)) {
        if (s.name.size() > MaxNameLength)
            throw DbError(
                QStringLiteral("Update name '%1' is longer than %2 characters.").arg(s.name).arg(MaxNameLength));
        int entryBytes = 1;
        Section section{s.name, {}};
        QSet<QString> seen;
        for (const auto &entry : s.entries) {
            entryBytes += int(entry.first.toUtf8().size()) + 1;
            // Entry-name bytes count duplicates too; a skipped duplicate's statement is not
            // length-checked.
            const QString key = recordName(entry.first);
            if (seen.contains(key))
                continue; // the first of equal entry names counts
            seen.insert(key);
            if (entry.second.size() > MaxStatementLength)
                throw DbError(QStringLiteral("A statement of update '%1' is longer than %2 characters.")
                                  .arg(s.name)
                                  .arg(MaxStatementLength));
            // An empty statement still claims its name, so a later entry of that name is skipped.
            if (!entry.second.isEmpty())
                section.statements << entry.second;
        }
        if (entryBytes > MaxNameListBytes)
            throw DbError(
                QStringLiteral("The entry names of update '%1' exceed %2 bytes.").arg(s.name).arg(MaxNameListBytes));
        const QString key = recordName(section.name);
        if (!file.m_byName.contains(key)) // the first section of a name counts
            file.m_byName.insert(key, file.m_sections.size());
        file.m_sections.append(section);
    }
    return file;
}

QString UpdatesFile::recordName(const QString &name)
{
    QString out = name;
    // Only ASCII a to z are folded; QString::toUpper would also change accented letters.
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QStringList UpdatesFile::sectionNames() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

QStringList UpdatesFile::statements(const QString &sectionName) const
{
    const auto it = m_byName.constFind(recordName(sectionName));
    return it == m_byName.constEnd() ? QStringList() : m_sections.at(*it).statements;
}
