#pragma once

#include "snmp/SnmpTextObject.h"

#include <QList>
#include <QString>
#include <QStringList>

// One request as a printer received it.
struct RequestRecord {
    qint64 receivedAtMs = 0; // wall clock, ms since the epoch
    qint64 elapsedMs = 0; // monotonic ms since the fleet started
    int pdu = 0; // BER tag: 0xA0 get, 0xA1 get-next, 0xA3 set
    QString community;
    qint32 requestId = 0;
    // The bindings as received, OCTET STRING values as Latin-1 text.
    QList<SnmpTextObject> varBinds;
    QString peerAddress;
    quint16 peerPort = 0;
    bool viaLocate = false; // arrived through the locate endpoint

    // The bindings' identifiers and values, in the request's order.
    QStringList oids() const;
    QStringList values() const;

    static QString pduName(int pdu);
};
