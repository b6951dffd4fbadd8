#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// One plain-text notification mail, composed on the GUI thread and handed to
// the mail thread whole. Every value that ends up in a header or the body is
// cleaned of line breaks and other control characters (tab stays), so a name
// or address read from the database or a trap cannot add header lines of its
// own nor put NUL or ESC on the wire.
class MailMessage
{
public:
    // The sender as a display name and an address ("name" <address>).
    void setFrom(const QString &displayName, const QString &address);
    QString fromName() const { return m_fromName; }
    QString fromAddress() const { return m_fromAddress; }

    // Recipients in order; recipientText() joins them with "," and no blank.
    // Each text may be an address list ("a@x, b@y"): one recipient per address.
    void setRecipients(const QStringList &addresses);
    QStringList recipients() const { return m_recipients; }
    QString recipientText() const;

    void setSubject(const QString &subject);
    QString subject() const { return m_subject; }

    // Body lines; each ends with CR LF on the wire. A line break or another
    // control character inside a value becomes a blank so the body keeps its
    // lines.
    void setBodyLines(const QStringList &lines);
    QStringList bodyLines() const { return m_bodyLines; }

    // The whole message as it goes after SMTP DATA, headers included.
    QByteArray toWireFormat(const QDateTime &date, const QString &messageId) const;
    QByteArray toWireFormat() const;

    // The bare address of a recipient text ("Name <a@b>" gives "a@b").
    static QString bareAddress(const QString &address);
    // Each control character but tab as a blank; CR LF as one blank.
    static QString withoutControlCharacters(const QString &value);
    // The addresses of an address list, split at "," and ";" outside quotes
    // and angle brackets, trimmed, empty pieces left out.
    static QStringList splitAddressList(const QString &list);

private:
    QString m_fromName;
    QString m_fromAddress;
    QStringList m_recipients;
    QString m_subject;
    QStringList m_bodyLines;
};
