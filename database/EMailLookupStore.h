#pragma once

#include "PrinterStore.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class Statement;
class TDMod;

// The notification mail's two look-ups, as EMailLookup and RecipList read
// them, on statements kept prepared while the connection stays open: a power-restore storm
// brings a trap from every printer within a second, and opening the two
// datasets for each of them parsed the same queries thousands of times.
// Each call passes a database error to the caller.
class EMailLookupStore
{
public:
    // The first row of the lookup for a printer address.
    struct Target {
        QVariant optionsId;
        QString printerName;
        QString printerLocation;
        bool enabled = false;
        bool optionOn = false; // the option column asked for
    };

    explicit EMailLookupStore(TDMod &dataModule);

    // The e-mail options of the printer at `address`; none when it has none.
    std::optional<Target> lookup(const PrinterStore::IpBytes &address, const QString &optionColumn);
    // The recipients linked to these options, in the order RecipList lists them.
    QStringList recipients(const QVariant &optionsId);

private:
    TDMod &m_dataModule;
    std::shared_ptr<Statement> m_lookup;
    std::shared_ptr<Statement> m_recipients;
};
