#pragma once

#include "SnmpObject.h"

#include <QMetaType>
#include <QString>
#include <QVector>

// One SNMP v1 trap as the listener received it.
struct SnmpTrap {
    QString community;
    QString enterprise; // dotted
    QString agentAddress; // dotted, the address carried inside the trap
    int genericType = 0;
    int specificType = 0;
    quint32 timeStamp = 0; // TimeTicks, hundredths of a second
    QString sourceAddress; // the datagram's sender
    quint16 sourcePort = 0;
    QVector<SnmpObject> objects; // the variable bindings, in order
};

Q_DECLARE_METATYPE(SnmpTrap)
