#pragma once

#include <QString>

// Version facts of the program and of its report library.
namespace VersionInfo {

// The program's version text, e.g. "1.0.0".
QString programVersion();
// The program's legal copyright text.
QString legalCopyright();
// True for a build marked pre-release.
bool isPreRelease();
// Lets a test run the program's pre-release paths; -1 returns to the build's flag.
void overridePreRelease(int preRelease);

// The version text the report library reports about itself; empty when the
// file cannot be loaded or does not tell.
QString libraryVersion(const QString &libraryPath);

} // namespace VersionInfo
