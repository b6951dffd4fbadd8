/*
 * Checks how MailMessage turns sender, recipients, subject and body lines into a CRLF-terminated
 * mail message, and the helpers that clean those parts. A fixed UTC date and a given message ID
 * keep the output byte-exact. The cases cover display-name quoting and encoded words, and line
 * breaks and control characters turned into blanks so values add no header or line. They also
 * cover splitting recipient entries into single addresses and folding a long To header.
 */
#include "MailMessage.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace {
QDateTime fixedDate()
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
}

MailMessage sample()
{
    MailMessage m;
    m.setFrom(QStringLiteral("Printer Watch"), QStringLiteral("127.0.1.7@localhost"));
    m.setRecipients({QStringLiteral("a@example.org"), QStringLiteral("b@example.org")});
    m.setSubject(QStringLiteral("Printer Notification"));
    m.setBodyLines({QStringLiteral("Printer Name: P1"), QStringLiteral("Message: Head Is Up")});
    return m;
}

// Header lines of a wire message, without the body.
QList<QByteArray> headerLines(const QByteArray &wire)
{
    // Splitting on LF alone leaves the CR on each line, which is why callers append '\r' to the
    // header they look for.
    return wire.left(wire.indexOf("\r\n\r\n")).split('\n');
}
} // namespace

TEST(MailMessage, WireFormatHasStandardHeadersAndCrLfBody)
{
    const QByteArray wire = sample().toWireFormat(fixedDate(), QStringLiteral("abc@localhost"));
    // Eight headers come in this fixed order, then a blank line and each body line ended by CRLF,
    // the last one included.
    const QByteArray expected = "Date: 05 Mar 2024 14:07:09 +0000\r\n"
                                "From: \"Printer Watch\" <127.0.1.7@localhost>\r\n"
                                "To: a@example.org,b@example.org\r\n"
                                "Subject: Printer Notification\r\n"
                                "Message-ID: <abc@localhost>\r\n"
                                "MIME-Version: 1.0\r\n"
                                "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: 8bit\r\n"
                                "\r\n"
                                "Printer Name: P1\r\n"
                                "Message: Head Is Up\r\n";
    EXPECT_EQ(wire, expected);
}

TEST(MailMessage, DisplayNameIsQuotedOrEncoded)
{
    const struct {
        const char *name;
        QByteArray fromHeader;
    } cases[] = {
        {"", "From: \"\" <x@localhost>"},
        {"Plain Name", "From: \"Plain Name\" <x@localhost>"},
        {"Say \"hi\"", "From: \"Say \\\"hi\\\"\" <x@localhost>"},
        {"back\\slash", "From: \"back\\\\slash\" <x@localhost>"},
        {"Dr\xc3\xbc"
         "cker",
         "From: =?UTF-8?B?RHLDvGNrZXI=?= <x@localhost>"},
    };
    for (const auto &c : cases) {
        MailMessage m;
        m.setFrom(QString::fromUtf8(c.name), QStringLiteral("x@localhost"));
        m.setRecipients({QStringLiteral("r@example.org")});
        const QList<QByteArray> lines = headerLines(m.toWireFormat(fixedDate(), QStringLiteral("id")));
        // ASCII names are quoted with a backslash before each quote and backslash, while a
        // non-ASCII name is sent unquoted as a UTF-8 base64 encoded word.
        EXPECT_TRUE(lines.contains(c.fromHeader + '\r')) << c.name;
    }
}

TEST(MailMessage, LineBreaksInValuesAddNoHeadersOrLines)
{
    MailMessage m;
    // Each value carries a line break followed by would-be header text, in the sender name,
    // address, recipient, subject, message ID and body.
    m.setFrom(QStringLiteral("Evil\r\nBcc: hidden@example.org"), QStringLiteral("1.2.3.4@localhost\nX-A: 1"));
    m.setRecipients({QStringLiteral("a@example.org\r\nCc: other@example.org")});
    m.setSubject(QStringLiteral("Printer Notification\nX-B: 2"));
    m.setBodyLines({QStringLiteral("Printer Name: two\r\nlines\n.\r\n"), QStringLiteral("Message: x")});
    const QByteArray wire = m.toWireFormat(fixedDate(), QStringLiteral("id\r\nX-C: 3"));

    const QList<QByteArray> headers = headerLines(wire);
    // Eight is the header count of the standard message, so injected text that had started its own
    // line would raise it.
    ASSERT_EQ(headers.size(), 8); // exactly the eight headers we write
    for (const QByteArray &line : headers) {
        EXPECT_FALSE(line.startsWith("Bcc")) << line.constData();
        EXPECT_FALSE(line.startsWith("Cc")) << line.constData();
        EXPECT_FALSE(line.startsWith("X-")) << line.constData();
    }
    const QByteArray body = wire.mid(wire.indexOf("\r\n\r\n") + 4);
    // CR LF and lone LF each become one blank, so the lone dot never stands alone on a line and
    // the trailing break leaves a trailing blank.
    EXPECT_EQ(body, QByteArray("Printer Name: two lines . \r\nMessage: x\r\n"));
    EXPECT_FALSE(wire.contains("\n\n"));
    // Equal counts mean every LF on the wire comes right after a CR.
    EXPECT_EQ(wire.count('\n'), wire.count("\r\n"));
}

TEST(MailMessage, BareAddressOfRecipientTexts)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"a@b.c", "a@b.c"},       {"  a@b.c  ", "a@b.c"}, {"Some One <one@b.c>", "one@b.c"},
        {"<two@b.c>", "two@b.c"}, {"x@y\r\n", "x@y"},
    };
    // bareAddress trims blanks and a trailing line break, and when the address sits in angle
    // brackets keeps only what is inside them.
    for (const auto &c : cases)
        EXPECT_EQ(MailMessage::bareAddress(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(MailMessage, RecipientTextJoinsWithCommaOnly)
{
    MailMessage m;
    m.setRecipients({QStringLiteral("one@x"), QStringLiteral("two@x"), QStringLiteral("three@x")});
    EXPECT_EQ(m.recipientText(), QStringLiteral("one@x,two@x,three@x"));
}

TEST(MailMessage, AnEntryHoldingAnAddressListGivesOneRecipientPerAddress)
{
    const struct {
        QStringList entries;
        QStringList recipients;
    } cases[] = {
        {{"a@x, b@y"}, {"a@x", "b@y"}},
        {{"one@x", "a@x,b@y; c@z", "two@x"}, {"one@x", "a@x", "b@y", "c@z", "two@x"}},
        {{" , a@x ,, "}, {"a@x"}},
        {{"\"Doe, John\" <j@x>, Ann <a;n@y>"}, {"\"Doe, John\" <j@x>", "Ann <a;n@y>"}},
        {{"\"Say \\\"hi, there\\\"\" <h@x>,k@x"}, {"\"Say \\\"hi, there\\\"\" <h@x>", "k@x"}},
        {{"a@x,\r\nb@y"}, {"a@x", "b@y"}},
    };
    for (const auto &c : cases) {
        MailMessage m;
        // Commas and semicolons both separate addresses, but not inside double quotes, escaped
        // quotes included, or inside angle brackets; blank pieces and line breaks are dropped.
        m.setRecipients(c.entries);
        EXPECT_EQ(m.recipients(), c.recipients) << c.entries.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(m.recipientText(), c.recipients.join(QLatin1Char(',')));
    }
}

TEST(MailMessage, VeryLongRecipientListIsFoldedAtCommas)
{
    QStringList many;
    // Each address is 24 characters, so 80 of them joined by commas make a 1999-character To
    // value, too long for one line.
    for (int i = 0; i < 80; ++i)
        many << QStringLiteral("recipient%1@example.org").arg(i, 3, 10, QLatin1Char('0'));
    MailMessage m;
    m.setRecipients(many);
    const QList<QByteArray> lines = headerLines(m.toWireFormat(fixedDate(), QStringLiteral("id")));
    QByteArray unfolded;
    bool inTo = false;
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        // 998 is the mail standard's line-length limit, checked on every header line without its
        // CR.
        EXPECT_LE(line.size(), 998);
        if (line.startsWith("To: ")) {
            inTo = true;
            unfolded = line.mid(4);
        } else if (inTo && line.startsWith(' ')) {
            // A continuation line starts with one blank; dropping only that blank and joining must
            // give the exact comma list, so folding adds nothing but a line break and a blank.
            unfolded += line.mid(1);
        } else {
            inTo = false;
        }
    }
    EXPECT_EQ(QString::fromLatin1(unfolded), many.join(QLatin1Char(',')));
}

TEST(MailMessage, ControlCharactersBecomeBlanksTabStays)
{
    const struct {
        const char *name;
        QString in;
        QString out;
    } cases[] = {
        {"NUL", QStringLiteral("Line") + QChar(0) + QStringLiteral("A"), QStringLiteral("Line A")},
        {"ESC sequence", QStringLiteral("\x1b[2JDock"), QStringLiteral(" [2JDock")},
        {"BEL and BS", QStringLiteral("a\x07\x08z"), QStringLiteral("a  z")},
        {"DEL", QStringLiteral("a\x7fz"), QStringLiteral("a z")},
        {"C1 NEL and CSI", QStringLiteral("a") + QChar(0x85) + QChar(0x9b) + QStringLiteral("z"),
         QStringLiteral("a  z")},
        {"form feed and vertical tab", QStringLiteral("a\x0c\x0bz"), QStringLiteral("a  z")},
        {"CR LF is one blank", QStringLiteral("a\r\nz"), QStringLiteral("a z")},
        {"lone CR and LF", QStringLiteral("a\rb\nz"), QStringLiteral("a b z")},
        {"tab kept", QStringLiteral("a\tz"), QStringLiteral("a\tz")},
        {"printable text kept", QStringLiteral("Dr\u00fccker \u2013 Halle 3"),
         QStringLiteral("Dr\u00fccker \u2013 Halle 3")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each control character becomes one blank, except that a CR LF pair becomes a single
        // blank; tab and printable text, non-ASCII included, stay.
        EXPECT_EQ(MailMessage::withoutControlCharacters(c.in), c.out);

        // The same cleaning is expected on the sender name, subject and body lines as soon as they
        // are set, not only on the wire.
        MailMessage m;
        m.setFrom(c.in, QStringLiteral("127.0.1.7@localhost"));
        m.setRecipients({QStringLiteral("ops@example.org")});
        m.setSubject(c.in);
        m.setBodyLines({QStringLiteral("Printer Name: ") + c.in, QStringLiteral("Printer Location: ") + c.in});
        EXPECT_EQ(m.fromName(), c.out);
        EXPECT_EQ(m.subject(), c.out);
        EXPECT_EQ(m.bodyLines(), (QStringList{QStringLiteral("Printer Name: ") + c.out,
                                              QStringLiteral("Printer Location: ") + c.out}));

        // On the wire only the line ends and tab are below the blank.
        const QByteArray wire = m.toWireFormat(fixedDate(), QStringLiteral("id@localhost"));
        for (qsizetype i = 0; i < wire.size(); ++i) {
            const uchar b = uchar(wire.at(i));
            const bool lineEnd = (b == '\r' && i + 1 < wire.size() && wire.at(i + 1) == '\n')
                                 || (b == '\n' && i > 0 && wire.at(i - 1) == '\r');
            // Non-ASCII text is UTF-8 on the wire, whose bytes are all 0x80 or above and pass this
            // check.
            EXPECT_TRUE((b >= 0x20 && b != 0x7f) || b == '\t' || lineEnd) << "byte " << int(b) << " at " << i;
        }
        const QString decoded = QString::fromUtf8(wire);
        // U+0085 and U+009B encode to bytes that pass the byte check, so they are looked for in
        // the decoded text.
        EXPECT_FALSE(decoded.contains(QChar(0x85)));
        EXPECT_FALSE(decoded.contains(QChar(0x9b)));
    }
}
