/*
 * Composes one plain-text mail. Every setter passes its values through withoutControlCharacters.
 * toWireFormat() then assembles the headers, the blank line and the CRLF-ended body lines. Header
 * text is written as quoted or raw ASCII when it is printable ASCII; any other header text becomes
 * an encoded word. Recipients are split per address on input and rejoined with commas for the To
 * header.
 */
#include "MailMessage.h"

#include <QUuid>

namespace {
const QByteArray Crlf = QByteArrayLiteral("\r\n");
constexpr int MaxLineLength = 998;

bool isAscii(const QString &text)
{
    // Only printable ASCII from 0x20 to 0x7e passes, so a tab or any non-ASCII character sends the
    // text through encodedWord.
    for (QChar c : text)
        if (c.unicode() > 0x7e || c.unicode() < 0x20)
            return false;
    return true;
}

// RFC 2047 encoded word for header text that is not plain ASCII.
QByteArray encodedWord(const QString &text)
{
    // The result has the shape =?UTF-8?B?<base64 of the UTF-8 bytes>?=, which mail readers decode
    // back to the original text.
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QByteArray displayName(const QString &name)
{
    if (!isAscii(name))
        return encodedWord(name);
    QByteArray quoted = "\"";
    for (QChar c : name) {
        // Inside the quotes, a double quote or backslash gets a backslash before it, so the name
        // cannot close the quoted string early.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += '\\';
        quoted += char(c.unicode());
    }
    return quoted + '"';
}

QByteArray headerLine(const QByteArray &name, const QByteArray &value)
{
    return name + ": " + value + Crlf;
}

// Long address lists are folded after a comma; short ones stay on one line.
QByteArray foldedList(const QByteArray &name, const QByteArray &list)
{
    QByteArray line = name + ": ";
    // 998 is the hard line limit. A list that fits stays on one line; a longer one is re-broken
    // near 78 characters.
    if (line.size() + list.size() <= MaxLineLength)
        return line + list + Crlf;
    QByteArray out;
    const QList<QByteArray> items = list.split(',');
    for (int i = 0; i < items.size(); ++i) {
        QByteArray item = items[i] + (i + 1 < items.size() ? "," : "");
        // A break is made only once the current line holds an item beyond "To:", so the first line
        // is never emitted with the name alone. Continuation lines start with a space, which marks
        // them as folded.
        if (line.size() + item.size() > 78 && line.trimmed().size() > name.size() + 1) {
            out += line + Crlf;
            line = " ";
        }
        line += item;
    }
    return out + line + Crlf;
}
} // namespace

QString MailMessage::withoutControlCharacters(const QString &value)
{
    // SMTP refuses NUL and a terminal shows ESC sequences; a printer's name
    // may hold either. CR LF counts as one break, so it becomes one blank.
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // For CR followed by LF, the index skips the LF; the CR itself then falls into the control
        // branch below and becomes the single blank.
        if (c == QLatin1Char('\r') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n'))
            ++i;
        if (c != QLatin1Char('\t') && c.category() == QChar::Other_Control)
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

QString MailMessage::bareAddress(const QString &address)
{
    const QString clean = withoutControlCharacters(address).trimmed();
    // The last angle-bracket pair wins: "Doe <a@x>" gives "a@x". Text without a closing bracket
    // after the opening one is returned cleaned and trimmed as it is.
    const int open = clean.lastIndexOf(QLatin1Char('<'));
    const int close = clean.lastIndexOf(QLatin1Char('>'));
    if (open >= 0 && close > open)
        return clean.mid(open + 1, close - open - 1).trimmed();
    return clean;
}

void MailMessage::setFrom(const QString &displayName, const QString &address)
{
    m_fromName = withoutControlCharacters(displayName);
    m_fromAddress = bareAddress(address);
}

QStringList MailMessage::splitAddressList(const QString &list)
{
    // Separators inside a quoted display name or an angle-bracketed address
    // belong to it ("Doe, John" <j@x>).
    QStringList out;
    QString current;
    bool quoted = false;
    int angle = 0;
    auto flush = [&] {
        const QString piece = current.trimmed();
        if (!piece.isEmpty())
            out << piece;
        current.clear();
    };
    const QString text = withoutControlCharacters(list);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes, a backslash and the character after it are copied together, so an escaped
        // quote does not end the quoted part.
        if (quoted && c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += c;
            current += text.at(++i);
            continue;
        }
        // Quote characters and brackets are kept in the piece. Example: "\"Doe, John\" <j@x>; b@y"
        // splits only at the semicolon, into two addresses.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('<'))
            ++angle;
        else if (!quoted && c == QLatin1Char('>') && angle > 0)
            --angle;
        else if (!quoted && angle == 0 && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return out;
}

void MailMessage::setRecipients(const QStringList &addresses)
{
    // An address-book entry may hold an address list of its own: each
    // address in it is a recipient of its own.
    m_recipients.clear();
    for (const QString &address : addresses)
        m_recipients << splitAddressList(address);
}

QString MailMessage::recipientText() const
{
    return m_recipients.join(QLatin1Char(','));
}

void MailMessage::setSubject(const QString &subject)
{
    m_subject = withoutControlCharacters(subject);
}

void MailMessage::setBodyLines(const QStringList &lines)
{
    m_bodyLines.clear();
    for (const QString &line : lines)
        m_bodyLines << withoutControlCharacters(line);
}

QByteArray MailMessage::toWireFormat(const QDateTime &date, const QString &messageId) const
{
    QByteArray out;
    // The RFC 2822 date string is plain ASCII, so the Latin-1 conversion loses nothing.
    out += headerLine("Date", date.toString(Qt::RFC2822Date).toLatin1());
    out += headerLine("From", displayName(m_fromName) + " <" + m_fromAddress.toUtf8() + ">");
    out += foldedList("To", recipientText().toUtf8());
    out += headerLine("Subject", isAscii(m_subject) ? m_subject.toLatin1() : encodedWord(m_subject));
    out += headerLine("Message-ID", "<" + withoutControlCharacters(messageId).toUtf8() + ">");
    out += headerLine("MIME-Version", "1.0");
    out += headerLine("Content-Type", "text/plain; charset=UTF-8");
    out += headerLine("Content-Transfer-Encoding", "8bit");
    // The empty line separates the headers from the body, as the message format requires.
    out += Crlf;
    for (const QString &line : m_bodyLines)
        out += line.toUtf8() + Crlf;
    return out;
}

QByteArray MailMessage::toWireFormat() const
{
    // Each call makes a new UUID-based id and takes the current time, so two calls never produce
    // the same bytes.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@localhost");
    return toWireFormat(QDateTime::currentDateTime(), id);
}
