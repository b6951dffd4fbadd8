#include "PrinterIdentityStore.h"

#include "Database.h"
#include "SqlTexts.h"

namespace {

// Cuts `text` to `width` characters, a surrogate pair counting as one.
void cutTo(QString &text, int width, const char *field, QStringList *cut)
{
    // No text has more characters than UTF-16 units: the usual answer ends here.
    if (text.size() <= width)
        return;
    qsizetype end = text.size();
    int characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
            continue;
        if (characters == width)
            end = i;
        ++characters;
    }
    if (characters <= width)
        return;
    if (cut)
        *cut << QStringLiteral("%1 (%2)").arg(QLatin1String(field)).arg(characters);
    text.truncate(end);
}

} // namespace

PrinterIdentityStore::Identity PrinterIdentityStore::fitted(Identity identity, QStringList *cut)
{
    cutTo(identity.printerId, KeyWidth, "PrinterID", cut);
    cutTo(identity.name, NameWidth, "Name", cut);
    cutTo(identity.location, LocationWidth, "Location", cut);
    cutTo(identity.type, TypeWidth, "Type", cut);
    cutTo(identity.firmware, FirmwareWidth, "Firmware", cut);
    return identity;
}

PrinterIdentityStore::PrinterIdentityStore(TDMod &dataModule)
    : m_dataModule(dataModule)
{
}

bool PrinterIdentityStore::isStored(const QString &printerId)
{
    return PrinterStore::database(m_dataModule)
        .statement(m_stored, SqlTexts::PrinterStored)
        .first({printerId})
        .has_value();
}

void PrinterIdentityStore::insertNew(const Identity &identity)
{
    const PrinterStore::IpBytes &ip = identity.address;
    PrinterStore::database(m_dataModule)
        .statement(m_insert, SqlTexts::InsertNewPrinter)
        .run({identity.printerId, QStringLiteral("Ready"), ip[0], ip[1], ip[2], ip[3], identity.name, identity.location,
              identity.type, identity.firmware, true});
}

void PrinterIdentityStore::updateIdentity(const Identity &identity)
{
    const PrinterStore::IpBytes &ip = identity.address;
    PrinterStore::database(m_dataModule)
        .statement(m_update, SqlTexts::UpdatePrinterIdentity)
        .run({identity.name, identity.location, identity.type, identity.firmware, ip[0], ip[1], ip[2], ip[3],
              identity.printerId});
}
