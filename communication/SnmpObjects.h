#pragma once

#include "SnmpTextObject.h"

// The printer objects the console names itself, outside the object
// catalogue: the maker's objects and those of the MIB-II system group.
namespace SnmpObjects {
inline constexpr const char EnterpriseOID[] = "1.3.6.1.4.1.5927";
inline constexpr const char PrinterSysObjectID[] = "1.3.6.1.4.1.5927.1.1";
inline constexpr const char StatusOID[] = "1.3.6.1.4.1.5927.2.1.1.0";
inline constexpr const char SaveOID[] = "1.3.6.1.4.1.5927.2.3.1.31.0";
inline constexpr const char RestartOID[] = "1.3.6.1.4.1.5927.2.2.1.0";

inline constexpr const char SysDescr[] = "1.3.6.1.2.1.1.1.0";
inline constexpr const char SysObjectID[] = "1.3.6.1.2.1.1.2.0";
inline constexpr const char SysName[] = "1.3.6.1.2.1.1.5.0";
inline constexpr const char SysLocation[] = "1.3.6.1.2.1.1.6.0";

// The type code of an INTEGER value in a set.
inline constexpr int IntegerType = 2;

// A settings object by its number N: "1.3.6.1.4.1.5927.2.3.1.N.0".
QString settingOid(int number);

// The printer's save and restart commands: INTEGER 1 to SaveOID, to RestartOID.
SnmpTextObject saveCommand();
SnmpTextObject restartCommand();
} // namespace SnmpObjects
