#pragma once

#include <QString>

// The specific number of the maker's traps. The generic type is never looked
// at, so a generic trap of the maker's enterprise (specific 0) is a cold start.
enum PrinterTrapType : int {
    ColdStart = 0,
    HeadUp = 2,
    NoPaper = 3,
    Recalibrating = 4,
    RecalFailed = 5,
    RecalSucc = 6,
    Online = 7,
    RibbonOut = 8,
};

// The maker's enterprise: traps of any other enterprise are not ours.
inline constexpr const char EnterpriseOID[] = "1.3.6.1.4.1.5927";

// The notification text of a trap type and the tblEMailOptions column that
// switches its mail on; both empty for numbers that are not trap types.
QString trapMailText(int trapType);
QString trapOptionColumn(int trapType);
