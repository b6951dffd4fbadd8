/*
 * Extracts tblOID rows from SQL seed text. parse scans for each INSERT keyword and uses SqlCursor
 * to read the table name, the column list and one or more parenthesised value tuples. Each tuple
 * becomes a CatalogueEntry, with values looked up by lowercased column name. load only reads the
 * file as UTF-8 and hands the text to parse, and lookups walk the resulting list in order.
 */
#include "Catalogue.h"

#include <QFile>
#include <QHash>
#include <QVariant>

#include <optional>

namespace {
// A reader for the literal lists of INSERT statements: numbers, 'quoted'
// texts with '' as the quote, TRUE/FALSE and NULL.
class SqlCursor
{
public:
    explicit SqlCursor(const QString &text, qsizetype pos = 0)
        : m_text(text)
        , m_pos(pos)
    {
    }

    qsizetype pos() const { return m_pos; }

    // Repeats until neither whitespace nor a "--" comment (which runs to the end of its line) is
    // next; other SQL comment forms are not skipped.
    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            if (m_text.at(m_pos).isSpace()) {
                ++m_pos;
            } else if (m_text.mid(m_pos, 2) == QLatin1String("--")) {
                while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char('\n'))
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    bool take(QChar c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Matches case-insensitively and only as a whole word: "INTO" is rejected in "INTOX" or
    // "INTO_1" because a letter, digit or underscore follows. On no match the position stays just
    // after the skipped space.
    bool takeWord(const QString &word)
    {
        skipSpace();
        if (m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = m_pos + word.size();
        if (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == QLatin1Char('_')))
            return false;
        m_pos = end;
        return true;
    }

    // Reads a name quoted with "..." or [...], where the first closing character ends it and
    // nothing is escaped, or a bare run of letters, digits and underscores; nullopt for an
    // unterminated quote or an empty name.
    std::optional<QString> identifier()
    {
        skipSpace();
        const qsizetype start = m_pos;
        if (m_pos < m_text.size() && (m_text.at(m_pos) == QLatin1Char('"') || m_text.at(m_pos) == QLatin1Char('['))) {
            const QChar close = m_text.at(m_pos) == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            const qsizetype end = m_text.indexOf(close, m_pos + 1);
            if (end < 0)
                return std::nullopt;
            m_pos = end + 1;
            return m_text.mid(start + 1, end - start - 1);
        }
        while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_')))
            ++m_pos;
        if (m_pos == start)
            return std::nullopt;
        return m_text.mid(start, m_pos - start);
    }

    // One literal; nullopt when the text is no literal.
    std::optional<QVariant> literal()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            return std::nullopt;
        const QChar c = m_text.at(m_pos);
        // Inside quotes two quotes in a row stand for one, so 'it''s' yields it's; running out of
        // text before the closing quote gives nullopt.
        if (c == QLatin1Char('\'')) {
            QString value;
            ++m_pos;
            while (m_pos < m_text.size()) {
                const QChar d = m_text.at(m_pos++);
                if (d == QLatin1Char('\'')) {
                    if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\'')) {
                        value += d;
                        ++m_pos;
                        continue;
                    }
                    return QVariant(value);
                }
                value += d;
            }
            return std::nullopt;
        }
        // TRUE and FALSE become the integers 1 and 0, and NULL an invalid QVariant that later
        // converts to 0 or an empty string.
        if (takeWord(QStringLiteral("NULL")))
            return QVariant();
        if (takeWord(QStringLiteral("TRUE")))
            return QVariant(1);
        if (takeWord(QStringLiteral("FALSE")))
            return QVariant(0);
        // Numbers are an optional sign and digits only; when toLongLong fails, as for a lone "-"
        // or no digits at all, the position is restored so the caller sees no progress.
        const qsizetype start = m_pos;
        if (c == QLatin1Char('-') || c == QLatin1Char('+'))
            ++m_pos;
        while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
            ++m_pos;
        bool ok = false;
        const qlonglong number = m_text.mid(start, m_pos - start).toLongLong(&ok);
        if (!ok) {
            m_pos = start;
            return std::nullopt;
        }
        return QVariant(number);
    }

private:
    // Only a reference to the text is kept, so the cursor must not outlive the string it reads.
    const QString &m_text;
    qsizetype m_pos;
};

// Stores the message only when error is non-null and returns false so callers can return it
// directly.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

bool Catalogue::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return parse(QString::fromUtf8(file.readAll()), error);
}

bool Catalogue::parse(const QString &sql, QString *error)
{
    // Entries are cleared first, so after a false return m_entries holds every row read before the
    // malformed statement, including earlier tuples of that same statement.
    m_entries.clear();
    static const QStringList required = {QStringLiteral("oidid"),   QStringLiteral("oidname"),
                                         QStringLiteral("oid"),     QStringLiteral("objecttype"),
                                         QStringLiteral("oiddesc"), QStringLiteral("profilesetable")};
    qsizetype from = 0;
    while (true) {
        const qsizetype at = sql.indexOf(QLatin1String("INSERT"), from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        SqlCursor cur(sql, at);
        cur.takeWord(QStringLiteral("INSERT"));
        // from moves past the keyword before any continue, so a match that is not a tblOID
        // statement is not found again.
        from = at + 6;
        if (!cur.takeWord(QStringLiteral("INTO")))
            continue;
        const auto table = cur.identifier();
        if (!table || table->compare(QLatin1String("tblOID"), Qt::CaseInsensitive) != 0)
            continue;
        // The line of the INSERT, counted from the newlines before it, only labels error messages.
        const int line = sql.left(at).count(QLatin1Char('\n')) + 1;
        const QString where = QStringLiteral("tblOID statement at line %1").arg(line);

        QStringList columns;
        if (!cur.take(QLatin1Char('(')))
            return fail(error, where + QStringLiteral(": column list expected"));
        // Names are lowercased, so the required-column check ignores case; extra columns are
        // allowed and kept in each row.
        do {
            const auto column = cur.identifier();
            if (!column)
                return fail(error, where + QStringLiteral(": column name expected"));
            columns << column->toLower();
        } while (cur.take(QLatin1Char(',')));
        if (!cur.take(QLatin1Char(')')) || !cur.takeWord(QStringLiteral("VALUES")))
            return fail(error, where + QStringLiteral(": VALUES expected"));
        for (const QString &name : required) {
            if (!columns.contains(name))
                return fail(error, where + QStringLiteral(": column %1 missing").arg(name));
        }
        // One statement may carry several rows.
        do {
            if (!cur.take(QLatin1Char('(')))
                return fail(error, where + QStringLiteral(": value list expected"));
            QHash<QString, QVariant> row;
            // A tuple must hold exactly as many literals as there are columns: a missing comma
            // reports too few values, and a leftover literal leaves no ')' next and reports too
            // many.
            for (qsizetype i = 0; i < columns.size(); ++i) {
                if (i > 0 && !cur.take(QLatin1Char(',')))
                    return fail(error, where + QStringLiteral(": too few values"));
                const auto value = cur.literal();
                if (!value)
                    return fail(error, where + QStringLiteral(": literal expected"));
                row.insert(columns.at(i), *value);
            }
            if (!cur.take(QLatin1Char(')')))
                return fail(error, where + QStringLiteral(": too many values"));
            // A NULL value converts to 0, false or an empty string; the oid is trimmed, so
            // findByOid matches the text without surrounding spaces.
            CatalogueEntry entry;
            entry.oidId = row.value(QStringLiteral("oidid")).toInt();
            entry.name = row.value(QStringLiteral("oidname")).toString();
            entry.oid = row.value(QStringLiteral("oid")).toString().trimmed();
            entry.objectType = row.value(QStringLiteral("objecttype")).toInt();
            entry.description = row.value(QStringLiteral("oiddesc")).toString();
            entry.profileSetable = row.value(QStringLiteral("profilesetable")).toInt() != 0;
            m_entries.append(entry);
        } while (cur.take(QLatin1Char(',')));
        // Scanning resumes after the statement's last tuple, so INSERT text inside literals
        // already parsed is not revisited.
        from = cur.pos();
    }
    return true;
}

// Linear search in which the first of several equal ids wins; the pointer refers into m_entries,
// so the next load or parse invalidates it.
const CatalogueEntry *Catalogue::findById(int oidId) const
{
    for (const CatalogueEntry &entry : m_entries) {
        if (entry.oidId == oidId)
            return &entry;
    }
    return nullptr;
}

// Compares the exact oid text; with duplicates the first entry wins.
const CatalogueEntry *Catalogue::findByOid(const QString &oid) const
{
    for (const CatalogueEntry &entry : m_entries) {
        if (entry.oid == oid)
            return &entry;
    }
    return nullptr;
}

QString Catalogue::defaultPath()
{
    // Returns the VANTREL_DEFAULT_CATALOGUE macro string, fixed at compile time.
    return QStringLiteral(VANTREL_DEFAULT_CATALOGUE);
}
