/*
 * Fits an identity answer's texts to the inventory's column widths, and stores it with three
 * prepared statements kept in member pointers. Widths are counted in characters, a UTF-16
 * surrogate pair counting as one. fitted cuts name, location, type and firmware and reports each
 * field it cut. keyFits only checks the key, which is never cut. isStored, insertNew and
 * updateIdentity each run one statement through PrinterStore::database, and any DbError reaches
 * the caller.
 */
#include "PrinterIdentityStore.h"

#include "Database.h"
#include "SqlTexts.h"

namespace {

// The characters of `text`, a surrogate pair counting as one; `end`, when
// given, gets where the first `width` of them end.
int characters(const QString &text, int width, qsizetype *end = nullptr)
{
    // By default end covers the whole text, so a text of width characters or fewer is left whole.
    if (end)
        *end = text.size();
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
            continue;
        // end marks where character width+1 begins. Width 2 on "a😀b" (units a, high, low, b): at
        // i=3 the count is 2, so end is 3, and the truncation keeps "a😀".
        if (count == width && end)
            *end = i;
        ++count;
    }
    return count;
}

// Cuts `text` to `width` characters.
void cutTo(QString &text, int width, const char *field, QStringList *cut)
{
    // No text has more characters than UTF-16 units: the usual answer ends here.
    if (text.size() <= width)
        return;
    qsizetype end = 0;
    const int count = characters(text, width, &end);
    // The text may be longer in units but not in characters; with width 2, "😀😀" has 4 units but 2
    // characters and stays.
    if (count <= width)
        return;
    // The length reported is the full character count before cutting.
    if (cut)
        *cut << QStringLiteral("%1 (%2)").arg(QLatin1String(field)).arg(count);
    text.truncate(end);
}

} // namespace

bool PrinterIdentityStore::keyFits(const QString &printerId)
{
    // The unit-length test answers most keys without scanning them.
    return printerId.size() <= KeyWidth || characters(printerId, KeyWidth) <= KeyWidth;
}

PrinterIdentityStore::Identity PrinterIdentityStore::fitted(Identity identity, QStringList *cut)
{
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
