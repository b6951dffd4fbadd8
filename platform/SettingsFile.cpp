/*
 * Keeps a settings file's bytes in m_text with an index over them: parse() splits the text into
 * lines, and parseLine() records each section header in m_sections and each "name=value" line as
 * an Entry holding the case-folded "group/name" key, its Kind and the byte offsets of its value.
 * Reads go through find(), which picks the last Entry with the key, and then decode(), which turns
 * the value's bytes into a QVariant by the rules of its Kind using the escape helpers in the
 * anonymous namespace. setValue() encodes the new value, splices it over the old bytes or adds a
 * line through insertLine(), and then calls parse() again because offsets after the change have
 * moved.
 */
#include "SettingsFile.h"

#include <QDataStream>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Gives the value of one hexadecimal digit in either case, or -1, so callers can tell a digit from
// any other byte.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int octValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// Maps the letter after a backslash to the character it names; the quote, question mark,
// apostrophe and backslash stand for themselves. A result of 0 means no simple escape, and callers
// test it as false, so digits and 'x' fall through to the numeric cases.
char escapedChar(char c)
{
    switch (c) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case '"':
    case '?':
    case '\'':
    case '\\':
        return c;
    default:
        return 0;
    }
}

// Group and value names: "\" stands for "/", %XX and %UXXXX for other characters.
QString unescapedKey(QByteArrayView key)
{
    const QString decoded = QString::fromUtf8(key);
    QString result;
    qsizetype i = 0;
    while (i < decoded.size()) {
        const QChar c = decoded.at(i);
        if (c == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        // A '%' as the last character cannot start an escape and is kept as it is.
        if (c != u'%' || i == decoded.size() - 1) {
            result += c;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        // After "%U" four hex digits follow, else two: "%2F" gives "/" and "%U4E2D" gives U+4E2D.
        if (decoded.at(first) == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const ushort code = first + digits <= decoded.size()
                                ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16)
                                : 0;
        // If too few characters are left or the digits do not parse, the '%' is kept and scanning
        // resumes at the next character, so "%zz" stays "%zz".
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// Reverses unescapedKey(): '/' becomes '\'; ASCII letters, digits, '_', '-' and '.' stay; other
// characters up to U+00FF become %XX and the rest %UXXXX, in upper-case hex. For example, "a b/é"
// gives "a%20b\%E9".
QByteArray escapedKey(const QString &key)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray result;
    for (const QChar qc : key) {
        const uint c = qc.unicode();
        if (c == '/') {
            result += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == '.') {
            result += char(c);
        } else if (c <= 0xff) {
            result += '%';
            result += hex[c / 16];
            result += hex[c % 16];
        } else {
            result += "%U";
            result += hex[(c >> 12) & 15];
            result += hex[(c >> 8) & 15];
            result += hex[(c >> 4) & 15];
            result += hex[c & 15];
        }
    }
    return result;
}

// Backslash escapes, quotes, and commas outside quotes that make a list.
// Returns true for a list (in `list`), else the text is in `text`.
bool unescapedValue(QByteArrayView raw, QString &text, QStringList &list)
{
    bool isList = false;
    bool inQuotes = false;
    // quoted means the current item had a quote, so its trailing blanks are kept; inQuotes means
    // the scan is between an opening and a closing quote, where commas are text.
    bool quoted = false;
    qsizetype i = 0;
    const qsizetype size = raw.size();
    QStringDecoder fromUtf8(QStringDecoder::Utf8);

    auto skipBlanks = [&] {
        while (i < size && isBlank(raw.at(i)))
            ++i;
    };
    // Drops blanks at the end of text, but never before limit, so blanks that came from an escape
    // or from inside quotes survive.
    auto chopTrailingBlanks = [&](qsizetype limit) {
        qsizetype n = text.size() - 1;
        while (n >= limit && (text.at(n) == u' ' || text.at(n) == u'\t'))
            text.truncate(n--);
    };
    // A numeric escape: digits of `base` after the first one already read.
    // False when the value ended inside it.
    auto numericEscape = [&](char16_t code, int base) {
        for (;;) {
            if (i >= size) {
                text += QChar(code);
                return false;
            }
            const int digit = base == 16 ? hexValue(raw.at(i)) : octValue(raw.at(i));
            if (digit == -1) {
                text += QChar(code);
                return true;
            }
            // The code is kept to 16 bits and every further digit shifts it: "\101" gives 1, then
            // 8, then 65 ('A').
            code = char16_t(code * base + digit);
            ++i;
        }
    };

    skipBlanks();
    // Trailing blanks are chopped only from chopLimit on; chopAtEnd turns false when the value
    // ends inside an escape.
    qsizetype chopLimit = text.size();
    bool chopAtEnd = true;
    while (i < size) {
        const char c = raw.at(i);
        if (c == '\\') {
            ++i;
            if (i >= size) {
                chopAtEnd = false;
                break;
            }
            const char e = raw.at(i++);
            if (const char plain = escapedChar(e)) {
                text += QLatin1Char(plain);
            } else if (e == 'x') {
                if (i >= size) {
                    chopAtEnd = false;
                    break;
                }
                // A "\x" followed by a byte that is not hex adds nothing; otherwise the digits are
                // read starting here.
                if (hexValue(raw.at(i)) != -1 && !numericEscape(0, 16)) {
                    chopAtEnd = false;
                    break;
                }
            } else if (octValue(e) != -1) {
                if (!numericEscape(char16_t(octValue(e)), 8)) {
                    chopAtEnd = false;
                    break;
                }
            } else if (e == '\n' || e == '\r') {
                if (i < size) {
                    const char next = raw.at(i);
                    if ((next == '\n' || next == '\r') && next != e)
                        ++i;
                }
            }
            // Text made by an escape is never chopped as trailing blanks, so "a\t" keeps its tab.
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            // After a closing quote, the blanks up to the next character are skipped, and the
            // quoted text is protected from chopping.
            if (!inQuotes) {
                skipBlanks();
                chopLimit = text.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(chopLimit);
            if (!isList) {
                isList = true;
                // The first comma clears whatever list the caller passed in.
                list.clear();
            }
            list.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            // Copies a run of ordinary bytes up to the next backslash, quote or comma through the
            // decoder in one call; a comma inside quotes starts such a run, since the branch above
            // takes only unquoted ones.
            qsizetype j = i + 1;
            while (j < size && raw.at(j) != '\\' && raw.at(j) != '"' && raw.at(j) != ',')
                ++j;
            text += fromUtf8(raw.sliced(i, j - i));
            i = j;
        }
    }
    // A value that had quotes keeps its trailing blanks, and a list gets its last item here, so
    // "a," yields ["a", ""].
    if (chopAtEnd && !quoted)
        chopTrailingBlanks(chopLimit);
    if (isList)
        list.append(text);
    return isList;
}

// A value in double quotes taken as typed: only backslash escapes are read.
QString unescapedLiteral(QByteArrayView raw)
{
    QString text;
    QByteArray plain;
    // Plain bytes are gathered and decoded from UTF-8 only at flush(), so a multi-byte character
    // is never cut apart.
    auto flush = [&] {
        text += QString::fromUtf8(plain);
        plain.clear();
    };
    qsizetype i = 0;
    while (i < raw.size()) {
        const char c = raw.at(i++);
        if (c != '\\' || i >= raw.size()) {
            plain += c;
            continue;
        }
        const char e = raw.at(i++);
        flush();
        if (const char simple = escapedChar(e)) {
            text += QLatin1Char(simple);
        } else if ((e == 'x' && i < raw.size() && hexValue(raw.at(i)) != -1) || octValue(e) != -1) {
            const int base = e == 'x' ? 16 : 8;
            char16_t code = e == 'x' ? 0 : char16_t(octValue(e));
            while (i < raw.size()) {
                const int digit = base == 16 ? hexValue(raw.at(i)) : octValue(raw.at(i));
                if (digit == -1)
                    break;
                code = char16_t(code * base + digit);
                ++i;
            }
            text += QChar(code);
        } else {
            plain += '\\';
            plain += e;
        }
    }
    flush();
    return text;
}

// Splits the text after the bracket at open at single spaces, and each ')' also adds the item so
// far: "@Size(3 4)" gives ["3", "4"]. A doubled space gives an empty item, which makes the count
// checks in typedValue() fail.
QStringList splitArguments(const QString &text, qsizetype open)
{
    QStringList result;
    QString item;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u')') {
            result.append(item);
        } else if (c == u' ') {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

QVariant typedValue(const QString &text)
{
    if (!text.startsWith(u'@'))
        return text;
    if (text.endsWith(u')')) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return QStringView(text).sliced(11).chopped(1).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return QStringView(text).sliced(8).chopped(1).toString();
        if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime("))) {
            // The rest of the text is read as a QDataStream-serialized QVariant at the stream
            // version chosen below, each character standing for one byte.
            const bool dateTime = text.at(1) == u'D';
            QByteArray bytes = QStringView(text).sliced(dateTime ? 10 : 9).toLatin1();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant result;
            stream >> result;
            return result;
        }
        if (text.startsWith(QLatin1String("@Rect("))) {
            const QStringList args = splitArguments(text, 5);
            if (args.size() == 4)
                return QRect(args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt());
        } else if (text.startsWith(QLatin1String("@Size("))) {
            const QStringList args = splitArguments(text, 5);
            if (args.size() == 2)
                return QSize(args[0].toInt(), args[1].toInt());
        } else if (text.startsWith(QLatin1String("@Point("))) {
            const QStringList args = splitArguments(text, 6);
            if (args.size() == 2)
                return QPoint(args[0].toInt(), args[1].toInt());
        } else if (text == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    // Any other text starting with "@@" loses one '@'. An unknown or ill-formed form such as
    // "@Size(1)" stays as written.
    if (text.startsWith(QLatin1String("@@")))
        return text.sliced(1);
    return text;
}

// If one item starts with a single '@', every item is typed and the result is a QVariantList.
// Otherwise it stays a QStringList with "@@" reduced to "@", so ["a", "@@b"] gives ["a", "@b"].
QVariant listValue(const QStringList &list)
{
    for (const QString &item : list) {
        if (item.startsWith(u'@') && !item.startsWith(QLatin1String("@@"))) {
            QVariantList variants;
            for (const QString &each : list)
                variants.append(typedValue(each));
            return variants;
        }
    }
    QStringList result = list;
    for (QString &item : result) {
        if (item.startsWith(QLatin1String("@@")))
            item.remove(0, 1);
    }
    return result;
}

// `text` as it goes after "="; `binary`: the characters are bytes.
QByteArray escapedValue(const QString &text, bool binary)
{
    QByteArray result;
    bool needsQuotes = false;
    // After "\0" or "\xNN", a following hex digit would be read as part of that escape, so it is
    // escaped as well: U+0001 followed by "AB" gives "\x1\x41\x42".
    bool escapeNextIfHex = false;
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QChar qc : text) {
        const uint c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        if (escapeNextIfHex && c < 0x80 && hexValue(char(c)) != -1) {
            result += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (c) {
        case '\0':
            result += "\\0";
            escapeNextIfHex = true;
            break;
        case '\a':
            result += "\\a";
            break;
        case '\b':
            result += "\\b";
            break;
        case '\f':
            result += "\\f";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\v':
            result += "\\v";
            break;
        case '"':
        case '\\':
            result += '\\';
            result += char(c);
            break;
        default:
            // Control characters always become \x escapes, and in binary mode so does every byte
            // from 0x7F up. Other binary characters go as single bytes, and text goes as UTF-8.
            if (c <= 0x1f || (c >= 0x7f && binary)) {
                result += "\\x" + QByteArray::number(c, 16);
                escapeNextIfHex = true;
            } else if (!binary) {
                result += toUtf8(QStringView(&qc, 1));
            } else {
                result += char(c);
            }
        }
    }
    // A text with escapes goes in quotes too, so that it reads the same
    // where a value is taken as typed (literal()).
    if (!binary && result.contains('\\'))
        needsQuotes = true;
    // Reading drops blanks at either end, so leading or trailing spaces force quotes too.
    if (needsQuotes || result.startsWith(' ') || result.endsWith(' '))
        result = '"' + result + '"';
    return result;
}

// One double-quoted string from its first character to its last: a quote
// inside it is written \".
bool isOneQuotedString(QByteArrayView text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return false;
    qsizetype i = 1;
    for (; i < text.size() - 1; ++i) {
        // A backslash skips the next byte, so an escaped quote does not end the string.
        if (text.at(i) == '\\')
            ++i;
        else if (text.at(i) == '"')
            return false;
    }
    // This is false when the closing quote was itself escaped: for `"\"` the loop steps past the
    // last byte and ends at 3, not 2.
    return i == text.size() - 1;
}

// Builds the lookup key; an empty group gives the name alone, so root values have no leading '/'.
QString caseFolded(const QString &group, const QString &name)
{
    return (group.isEmpty() ? name : group + u'/' + name).toCaseFolded();
}

} // namespace

SettingsFile::SettingsFile(const QByteArray &text, const Kinds &kinds)
    : m_text(text)
{
    // Keys are folded here because kindOf() looks values up by folded keys.
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        m_kinds.insert(it.key().toCaseFolded(), it.value());
    parse();
}

bool SettingsFile::load(const QString &path, SettingsFile *file, QString *error)
{
    QFile in(path);
    if (!in.exists()) {
        // A missing file leaves the text empty and re-indexes it, while the kinds stay as they
        // were.
        file->m_text.clear();
        file->parse();
        return true;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    // The text is parsed before the read error is checked, so after a failure the object holds
    // whatever was read.
    file->m_text = in.readAll();
    file->parse();
    if (in.error() != QFileDevice::NoError) {
        if (error)
            *error = in.errorString();
        return false;
    }
    return true;
}

void SettingsFile::parse()
{
    m_entries.clear();
    m_sections.clear();
    QString section;
    // A UTF-8 byte-order mark at the start is skipped by the scan but stays in m_text.
    qsizetype pos = m_text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (pos < m_text.size()) {
        // A line ends at CR, LF or both; an empty line between them is skipped.
        qsizetype end = pos;
        while (end < m_text.size() && m_text.at(end) != '\n' && m_text.at(end) != '\r')
            ++end;
        parseLine(pos, end, section);
        pos = end + 1;
    }
}

void SettingsFile::parseLine(qsizetype start, qsizetype end, QString &section)
{
    const QByteArrayView data(m_text);
    while (start < end && isBlank(data.at(start)))
        ++start;
    // Blank lines and lines whose first non-blank is ';' get no entry and do not move a section's
    // end.
    if (start == end || data.at(start) == ';')
        return;
    const QByteArrayView line = data.sliced(start, end - start);
    if (line.startsWith('[')) {
        // A header without ']' takes the rest of the line as its name.
        qsizetype close = line.indexOf(']');
        if (close < 0)
            close = line.size();
        const QByteArrayView name = line.first(close).sliced(1).trimmed();
        // "[General]" in any case is the root group, stored as an empty name; "[%General]" is the
        // group named by the text after '%'.
        if (name.compare("general", Qt::CaseInsensitive) == 0)
            section.clear();
        else if (name.compare("%general", Qt::CaseInsensitive) == 0)
            section = QString::fromLatin1(name.sliced(1));
        else
            section = unescapedKey(name);
        // Each header adds a Section, even a repeated one, and its end starts at the header's own
        // line.
        m_sections.append({section.toCaseFolded(), end});
        return;
    }
    // Any other line extends the current section, even one that turns out not to be "name=value".
    if (!m_sections.isEmpty())
        m_sections.last().lastLineEnd = end;

    // The name ends at the first "=" outside quotes; a ";" outside quotes
    // before it makes the rest a comment.
    bool inQuotes = false;
    qsizetype equals = -1;
    for (qsizetype i = 0; i < line.size() && equals < 0; ++i) {
        const char c = line.at(i);
        // A backslash hides the next byte from the scan.
        if (c == '\\')
            ++i;
        else if (c == '"')
            inQuotes = !inQuotes;
        else if (c == ';' && !inQuotes)
            return;
        else if (c == '=' && !inQuotes)
            equals = i;
    }
    if (equals < 0)
        return;
    const QString name = unescapedKey(line.first(equals).trimmed());
    const QString key = caseFolded(section, name);
    const Kind kind = kindOf(key);
    qsizetype valueEnd = line.size();
    inQuotes = false;
    // Only Ini values stop at a ';' outside quotes. For Text and AsTyped the value runs to the
    // line end, and unclosedQuote is always false because inQuotes was reset.
    if (kind == Kind::Ini) {
        for (qsizetype i = equals + 1; i < line.size(); ++i) {
            const char c = line.at(i);
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else if (c == ';' && !inQuotes) {
                valueEnd = i;
                break;
            }
        }
    }
    // The offsets point into m_text, from just after '=' to the value's end, blanks included.
    m_entries.append({key, kind, start + equals + 1, start + valueEnd, inQuotes});
}

SettingsFile::Kind SettingsFile::kindOf(const QString &key) const
{
    return m_kinds.value(key, Kind::Ini);
}

// The returned pointer points into m_entries and holds only until the next parse().
const SettingsFile::Entry *SettingsFile::find(const QString &group, const QString &name) const
{
    const QString key = caseFolded(group, name);
    // A name given twice: the last one counts.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).key == key)
            return &m_entries.at(i);
    }
    return nullptr;
}

bool SettingsFile::contains(const QString &group, const QString &name) const
{
    return find(group, name) != nullptr;
}

QVariant SettingsFile::value(const QString &group, const QString &name) const
{
    const Entry *entry = find(group, name);
    return entry ? read(*entry) : QVariant();
}

bool SettingsFile::hasUnclosedQuote(const QString &group, const QString &name) const
{
    const Entry *entry = find(group, name);
    return entry && entry->unclosedQuote;
}

QString SettingsFile::writtenValue(const QString &group, const QString &name) const
{
    const Entry *entry = find(group, name);
    if (!entry)
        return QString();
    // Gives the bytes between '=' and an Ini comment with outer whitespace trimmed; quotes and
    // escapes are left as written.
    return QString::fromUtf8(
        QByteArrayView(m_text).sliced(entry->valueStart, entry->valueEnd - entry->valueStart).trimmed());
}

QVariant SettingsFile::read(const Entry &entry) const
{
    if (entry.unclosedQuote)
        return QVariant();
    return decode(QByteArrayView(m_text).sliced(entry.valueStart, entry.valueEnd - entry.valueStart), entry.kind);
}

QVariant SettingsFile::decode(QByteArrayView raw, Kind kind)
{
    if (kind == Kind::Ini)
        return decodeValue(raw);
    // Outer whitespace is trimmed, and quotes are stripped with escapes read only when the whole
    // value is one quoted string.
    const QByteArrayView typed = raw.trimmed();
    const bool quoted = isOneQuotedString(typed);
    // Only Text reads '@' forms, also inside quotes: `@@x` gives "@x" and `"@Size(1 2)"` gives a
    // QSize. AsTyped keeps `@@x` as it is.
    if (kind == Kind::Text && typed.sliced(quoted ? 1 : 0).startsWith('@'))
        return typedValue(unescapedLiteral(quoted ? typed.sliced(1).chopped(1) : typed));
    return quoted ? unescapedLiteral(typed.sliced(1).chopped(1)) : QString::fromUtf8(typed);
}

QVariant SettingsFile::decodeValue(QByteArrayView raw)
{
    QString text;
    QStringList list;
    if (unescapedValue(raw, text, list))
        return listValue(list);
    return typedValue(text);
}

QByteArray SettingsFile::encodeValue(const QVariant &value)
{
    // Bytes are widened one to one into characters and written in binary mode, so control bytes
    // and bytes from 0x7F up become \x escapes.
    if (value.metaType().id() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return escapedValue(QStringLiteral("@ByteArray(") + QString::fromLatin1(bytes) + u')', true);
    }
    QString text = value.toString();
    // A leading '@' is doubled so the text is not read back as a typed value: "@x" is written
    // "@@x".
    if (text.startsWith(u'@'))
        text.prepend(u'@');
    return escapedValue(text, false);
}

bool SettingsFile::setValue(const QString &group, const QString &name, const QVariant &value)
{
    const Kind kind = kindOf(caseFolded(group, name));
    // AsTyped values are written without doubling '@', since they are read with no '@' rules.
    const QByteArray encoded = kind == Kind::AsTyped ? escapedValue(value.toString(), false) : encodeValue(value);
    if (const Entry *entry = find(group, name)) {
        // The new bytes are decoded with the same kind, so an integer 5 written over a stored "5"
        // reads back as the same QString, and nothing is written.
        const QVariant old = read(*entry);
        const QVariant now = decode(encoded, kind);
        if (!entry->unclosedQuote && old.metaType() == now.metaType() && old == now)
            return false;
        // Keep the blanks around the value and whatever follows it on the line.
        qsizetype start = entry->valueStart;
        qsizetype end = entry->valueEnd;
        while (start < end && isBlank(m_text.at(start)))
            ++start;
        while (end > start && isBlank(m_text.at(end - 1)))
            --end;
        m_text.replace(start, end - start, encoded);
    } else {
        // A new value goes under its group with its name escaped.
        insertLine(group, escapedKey(name) + '=' + encoded);
    }
    // parse() clears m_entries, so entry is not used past this point.
    parse();
    return true;
}

void SettingsFile::insertLine(const QString &group, const QByteArray &line)
{
    const QString folded = group.toCaseFolded();
    // The last header of the group is used, and the line goes right after that section's last
    // non-comment line, so any comments that end the section stay below it.
    for (qsizetype i = m_sections.size() - 1; i >= 0; --i) {
        if (m_sections.at(i).name != folded)
            continue;
        const qsizetype at = m_sections.at(i).lastLineEnd;
        // The line break uses CR LF if a CR follows the insertion point; at the very end of the
        // text a plain LF is used.
        const QByteArray eol = at < m_text.size() && m_text.at(at) == '\r' ? "\r\n" : "\n";
        m_text.insert(at, eol + line);
        return;
    }
    // If there is no such section, a new one is appended after a blank line, ending the text's
    // last line first if needed. An empty group gives a "[]" header, which parseLine() reads back
    // as the root group.
    if (!m_text.isEmpty()) {
        if (!m_text.endsWith('\n') && !m_text.endsWith('\r'))
            m_text += '\n';
        m_text += '\n';
    }
    m_text += '[' + escapedKey(group) + "]\n" + line + '\n';
}
