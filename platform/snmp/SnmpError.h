#pragma once

#include <QAbstractSocket>
#include <QString>

#include <stdexcept>

// What the SNMP manager and the trap listener raise when they refuse a
// property value or an action, and what their error signals carry. Codes
// below 10000 are the component's own; 10000 and up are socket errors in
// the Winsock numbering the console's error texts use.
class SnmpError : public std::runtime_error
{
public:
    enum Code {
        AlreadyActive = 104,
        LocalPortWhileActive = 106,
        LocalHostWhileActive = 107,
        NotActive = 109,
        BadObjectIndex = 301,
        TooManyObjects = 302,
        NotAnIpAddress = 303,
        InvalidAction = 304,
        UnsupportedVersion = 305,
        UnknownPduType = 306,
        InvalidValue = 307,
        InvalidObjectId = 308,
        UnknownObjectType = 309,
        RequestTooLarge = 310,
    };

    SnmpError(int code, const QString &text);

    // The error with the standard text of `code`.
    static SnmpError fromCode(int code);
    // A socket failure, as its Winsock code and text ("[10048] Address already in use.").
    static SnmpError fromSocketError(QAbstractSocket::SocketError error);
    static SnmpError fromErrno(int error);

    // Standard text of one of the codes above or of a Winsock code; empty when unknown.
    static QString standardText(int code);

    int code() const { return m_code; }
    QString text() const { return m_text; }

private:
    int m_code;
    QString m_text;
};
