#pragma once

#include <QByteArray>
#include <QString>

// One object of a request, an answer or a trap: its identifier in dotted
// text, its value type (the BER tag: 2 INTEGER, 4 OCTET STRING, 5 NULL,
// 6 OBJECT IDENTIFIER, 64 IpAddress, 65 Counter, 66 Gauge, 67 TimeTicks,
// 68 Opaque) and its value as the content octets of the wire.
struct SnmpObject {
    QString oid;
    int type = 5;
    QByteArray bytes;

    // The value as text: decimal numbers (INTEGER signed, the others
    // unsigned), dotted identifiers and addresses, octet strings as their
    // bytes one character each (Latin-1, so binary status octets survive).
    QString text() const;

    bool operator==(const SnmpObject &other) const = default;
};
