#pragma once

#include "PrinterStore.h"

#include <QString>
#include <QStringList>

#include <memory>

class Statement;
class TDMod;

// The inventory writes of identity answers, their statements kept prepared
// while the connection stays open: a locate brings thousands of answers in a few seconds, and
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

    // The widths of the inventory's columns an identity answer fills.
    static constexpr int KeyWidth = 10;
    static constexpr int NameWidth = 255;
    static constexpr int LocationWidth = 255;
    static constexpr int TypeWidth = 50;
    static constexpr int FirmwareWidth = 10;

    // Whether the key fits its column, counted in characters as the
    // inventory counts them. A key is never cut: two printers whose keys
    // begin alike would become one; the inventory refuses a longer one.
    static bool keyFits(const QString &printerId);
    // `identity` with name, location, type and firmware cut to their
    // columns' widths, in characters; `cut` names each field that was cut,
    // with the length it had ("Location (300)"). The key stays as it is.
    static Identity fitted(Identity identity, QStringList *cut);

    explicit PrinterIdentityStore(TDMod &dataModule);

    // Whether a printer of this key is stored, whatever the grid's filter shows.
    bool isStored(const QString &printerId);
    // A printer seen for the first time: stored with status "Ready", marked new.
    void insertNew(const Identity &identity);
    // What an identity answer says of a stored printer; status, profile and
    // the New mark stay.
    void updateIdentity(const Identity &identity);

private:
    TDMod &m_dataModule;
    std::shared_ptr<Statement> m_stored;
    std::shared_ptr<Statement> m_insert;
    std::shared_ptr<Statement> m_update;
};
