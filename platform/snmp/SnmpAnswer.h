#pragma once

#include "SnmpObjectList.h"

#include <QString>

// One answer as the manager delivers it: the kind of the request it answers,
// the community and error fields of the wire, where it came from and its
// objects (1-based, in the order the agent sent them).
struct SnmpAnswer {
    int requestId = 0;
    QString community;
    int errorStatus = 0;
    int errorIndex = 0;
    QString sourceAddress;
    quint16 sourcePort = 0;
    SnmpObjectList objects;

    int objectCount() const { return objects.count(); }
    // The identifier and value text of object `index`, empty where the answer
    // holds no such object (an error answer may name one it does not hold).
    QString oidAt(int index) const { return has(index) ? objects.oid(index) : QString(); }
    QString valueAt(int index) const { return has(index) ? objects.value(index) : QString(); }
    QByteArray bytesAt(int index) const { return has(index) ? objects.valueBytes(index) : QByteArray(); }
    bool has(int index) const { return index >= 1 && index <= objects.count(); }
};

Q_DECLARE_METATYPE(SnmpAnswer)
