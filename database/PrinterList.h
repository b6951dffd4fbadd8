#pragma once

class QString;
class TDMod;

// Re-reads the printer list and keeps the current printer (by PrinterID) when
// it is still there; the grid does not follow the intermediate positions.
// A database error passes to the caller.
void RefreshPrinterGrid(TDMod &dmod);

// True, after the error box "No printers available to perform this action!"
// (through the data module's prompter),
// when the printer list as shown (filter included) has no row; false
// otherwise. A list that is closed (its read failed) is read again first;
// when that fails too, its error is the box.
bool NoPrintersGuard(TDMod &dmod);

// Unlinks one printer (by PrinterID) from its profile: its settings no longer
// match it. A database error passes to the caller.
void ClearPrinterProfile(TDMod &dmod, const QString &printerId);
