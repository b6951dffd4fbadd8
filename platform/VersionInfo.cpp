#include "VersionInfo.h"

#include <QLibrary>

namespace {
int g_preReleaseOverride = -1;
}

namespace VersionInfo {

QString programVersion()
{
    return QStringLiteral(VANTREL_VERSION);
}

QString legalCopyright()
{
    return QStringLiteral("Copyright \u00a9 2026 Tarveth. All rights reserved.");
}

bool isPreRelease()
{
    if (g_preReleaseOverride >= 0)
        return g_preReleaseOverride != 0;
    return VANTREL_PRERELEASE != 0;
}

void overridePreRelease(int preRelease)
{
    // Any negative value clears the override; any other value becomes 0 or 1.
    g_preReleaseOverride = preRelease < 0 ? -1 : (preRelease != 0);
}

QString libraryVersion(const QString &libraryPath)
{
    QLibrary library(libraryPath);
    using VersionFunction = const char *(*)();
    // The library is loaded by path, and the version comes from its exported ReportsVersion
    // function; if that symbol or its text is missing, the result is empty.
    auto version = reinterpret_cast<VersionFunction>(library.resolve("ReportsVersion"));
    if (!version)
        return QString();
    const char *text = version();
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace VersionInfo
