/*
 * Turns a record's PDU tag into a short name, and lists the record's binding identifiers and
 * values in request order.
 */
#include "RequestRecord.h"

QString RequestRecord::pduName(int pdu)
{
    switch (pdu) {
    case 0xA0:
        return QStringLiteral("get");
    case 0xA1:
        return QStringLiteral("getnext");
    case 0xA2:
        return QStringLiteral("response");
    case 0xA3:
        return QStringLiteral("set");
    case 0xA4:
        return QStringLiteral("trap");
    default:
        // Other tags show as "pdu" plus two lowercase hex digits, so 0xA5 gives "pdua5".
        return QStringLiteral("pdu%1").arg(pdu, 2, 16, QLatin1Char('0'));
    }
}

QStringList RequestRecord::oids() const
{
    QStringList oids;
    for (const SnmpTextObject &bind : varBinds)
        oids << bind.oid;
    return oids;
}

QStringList RequestRecord::values() const
{
    QStringList values;
    for (const SnmpTextObject &bind : varBinds)
        values << bind.value;
    return values;
}
