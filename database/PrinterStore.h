#pragma once

#include <QString>

#include <array>

class Database;
class TDMod;

// The writes and look-ups of the printer inventory that go past the printer
// query, on the data module's printer database. Each passes a database
// error to the caller; none re-reads the printer list.
namespace PrinterStore {

using IpBytes = std::array<int, 4>;

// The data module's printer database; none is thrown as a closed one.
Database &database(TDMod &dmod);

// Sets or clears the New mark of every stored printer.
void markAllNew(TDMod &dmod, bool isNew);

// Resets every printer's status to "Unknown"; returns the printers changed.
int resetAllStatus(TDMod &dmod);

// Links the printer at this address to the profile.
void assignProfile(TDMod &dmod, const IpBytes &address, int profileId);

void remove(TDMod &dmod, const QString &printerId);
void removeAll(TDMod &dmod);

} // namespace PrinterStore
