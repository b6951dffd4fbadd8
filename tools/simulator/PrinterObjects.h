#pragma once

// Object identifiers the simulated printers give a meaning to, beyond plain
// stored values.
namespace PrinterObjects {
inline constexpr const char *SysDescr = "1.3.6.1.2.1.1.1.0";
inline constexpr const char *SysObjectId = "1.3.6.1.2.1.1.2.0";
inline constexpr const char *SysUpTime = "1.3.6.1.2.1.1.3.0";
inline constexpr const char *SysContact = "1.3.6.1.2.1.1.4.0";
inline constexpr const char *SysName = "1.3.6.1.2.1.1.5.0";
inline constexpr const char *SysLocation = "1.3.6.1.2.1.1.6.0";

inline constexpr const char *Enterprise = "1.3.6.1.4.1.5927";
inline constexpr const char *PrinterSysObjectId = "1.3.6.1.4.1.5927.1.1";
inline constexpr const char *Status = "1.3.6.1.4.1.5927.2.1.1.0";
inline constexpr const char *Restart = "1.3.6.1.4.1.5927.2.2.1.0";
inline constexpr const char *Calibrate = "1.3.6.1.4.1.5927.2.2.5.0";
inline constexpr const char *Save = "1.3.6.1.4.1.5927.2.3.1.31.0";
// The text every trap of the printers carries as its one variable binding,
// also readable as the printer's last event.
inline constexpr const char *EventText = "1.3.6.1.4.1.5927.2.6.1.0";
// Settings objects: "1.3.6.1.4.1.5927.2.3.1.<n>.0".
inline constexpr const char *SettingsPrefix = "1.3.6.1.4.1.5927.2.3.1.";

// Catalogue keys (tblOID.OIDID) whose objects the printers act on.
enum CatalogueKey {
    KeyDescription = 1,
    KeyContact = 2,
    KeyName = 3,
    KeyLocation = 4,
    KeyReadCommunity = 45,
    KeyWriteCommunity = 46,
    KeyTrapCommunity = 47,
    KeyTrapAddress = 48,
    KeyTrapsEnabled = 50,
    KeyIpAddress = 51,
};

// The printers' trap numbers (specific type under the maker's enterprise).
enum TrapType {
    TrapColdStart = 0,
    TrapHeadUp = 2,
    TrapNoPaper = 3,
    TrapRecalibrating = 4,
    TrapRecalFailed = 5,
    TrapRecalSucc = 6,
    TrapOnline = 7,
    TrapRibbonOut = 8,
};
} // namespace PrinterObjects
