#pragma once

#include "SnmpObjectList.h"
#include "SnmpTextObject.h"

#include <QString>

// One SNMP v1 request as a value: where it goes, with which community, the
// kind the answer brings back (requestId) and its objects. A caller that
// sends the same objects again and again keeps one request and changes only
// what differs, so that the identifiers it parsed are parsed once.
struct SnmpRequest {
    enum Action { Get = 1, GetNext = 2, Set = 3 };

    // A dotted IPv4 address (broadcast included) or a name that resolves to one.
    QString target;
    QString community = QStringLiteral("public");
    // The kind of the request, not its wire id: every answer carries it back.
    int requestId = 0;
    int action = Get;
    // Answered by every agent that hears it (the target is a broadcast
    // address, or stands in for one): answers are taken from any address,
    // once each, instead of only once from the target.
    bool broadcast = false;
    // The objects, 1-based like a trap's; values and types count for Set only.
    SnmpObjectList objects;

    // Replaces the objects with `oids` (NULL values), in order.
    void setOids(std::initializer_list<QString> oids)
    {
        objects.setCount(int(oids.size()));
        int index = 0;
        for (const QString &oid : oids)
            objects.setOid(++index, oid);
    }
    // Appends one object (NULL value).
    void addObject(const QString &oid)
    {
        const int index = objects.count() + 1;
        objects.setCount(index);
        objects.setOid(index, oid);
    }
    // Appends one object of a set-request: its type code and its value as
    // text, converted for the type when sent.
    void addObject(const SnmpTextObject &object)
    {
        addObject(object.oid);
        objects.setType(objects.count(), object.type);
        objects.setValue(objects.count(), object.value);
    }
};
