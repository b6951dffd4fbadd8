#pragma once

#include "PreparedStatements.h"
#include "PrinterStore.h"

#include <QString>

class TDMod;

// The inventory writes of identity answers, their statements prepared once
// per connection: a locate brings thousands of answers in a few seconds, and
// parsing the same statements for each of them cost more than storing it.
// Each call passes a database error to the caller; none re-reads the printer
// list.
class PrinterIdentityStore
{
public:
    struct Identity {
        QString printerId;
        QString name;
        QString location;
        QString type;
        QString firmware;
        PrinterStore::IpBytes address = {0, 0, 0, 0};
    };

    explicit PrinterIdentityStore(TDMod &dataModule);

    // Whether a printer of this key is stored, whatever the grid's filter shows.
    bool isStored(const QString &printerId);
    // A printer seen for the first time: stored with status "Ready", marked new.
    void insertNew(const Identity &identity);
    // What an identity answer says of a stored printer; status, profile and
    // the New mark stay.
    void updateIdentity(const Identity &identity);

private:
    PreparedStatements m_statements;
};
