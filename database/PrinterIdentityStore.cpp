#include "PrinterIdentityStore.h"

#include "SqlTexts.h"

#include <QSqlQuery>

namespace {

// The statements' indexes in the order they are given below.
enum Statement : std::size_t { Stored, Insert, Update };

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
    : m_statements(dataModule, {SqlTexts::PrinterStored, SqlTexts::InsertNewPrinter, SqlTexts::UpdatePrinterIdentity})
{
}

bool PrinterIdentityStore::isStored(const QString &printerId)
{
    QSqlQuery &query = m_statements.run(Stored, {printerId});
    const bool found = query.next();
    query.finish();
    return found;
}

void PrinterIdentityStore::insertNew(const Identity &identity)
{
    const PrinterStore::IpBytes &ip = identity.address;
    m_statements.change(Insert, {identity.printerId, QStringLiteral("Ready"), ip[0], ip[1], ip[2], ip[3], identity.name,
                                 identity.location, identity.type, identity.firmware, true});
}

void PrinterIdentityStore::updateIdentity(const Identity &identity)
{
    const PrinterStore::IpBytes &ip = identity.address;
    m_statements.change(Update, {identity.name, identity.location, identity.type, identity.firmware, ip[0], ip[1],
                                 ip[2], ip[3], identity.printerId});
}
