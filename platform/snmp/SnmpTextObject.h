#pragma once

#include <QString>

// One object with its value as text: its identifier in dotted text, its value
// type (the BER tag: 2 INTEGER, 4 OCTET STRING, ...) and the value in the
// text form that a manager converts by the type when it sends. An object of
// a set request, or a binding as a printer received it.
struct SnmpTextObject {
    QString oid;
    int type = 0;
    QString value;
};
