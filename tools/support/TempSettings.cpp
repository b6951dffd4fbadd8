#include "TempSettings.h"

#include <QFile>
#include <QSettings>

TempSettings::TempSettings()
    : m_previous(qgetenv("VANTREL_SETTINGS"))
    , m_hadPrevious(qEnvironmentVariableIsSet("VANTREL_SETTINGS"))
{
    qputenv("VANTREL_SETTINGS", filePath().toLocal8Bit());
    setValue(QStringLiteral("Network"), QStringLiteral("TrapPort"), 0);
}

TempSettings::~TempSettings()
{
    if (m_hadPrevious)
        qputenv("VANTREL_SETTINGS", m_previous);
    else
        qunsetenv("VANTREL_SETTINGS");
}

QString TempSettings::filePath() const
{
    return m_dir.filePath(QStringLiteral("Vantrel.ini"));
}

void TempSettings::setValue(const QString &group, const QString &name, const QVariant &value) const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.beginGroup(group);
    settings.setValue(name, value);
    settings.endGroup();
    settings.sync();
}

QVariant TempSettings::value(const QString &group, const QString &name) const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.sync();
    settings.beginGroup(group);
    return settings.value(name);
}

bool TempSettings::contains(const QString &group, const QString &name) const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.sync();
    settings.beginGroup(group);
    return settings.contains(name);
}

void TempSettings::writeRaw(const QByteArray &text) const
{
    QByteArray content = text;
    if (!content.contains("TrapPort"))
        content += "\n[Network]\nTrapPort=0\n";
    QFile file(filePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    file.close();
    // Other QSettings on this path notice the new file by its time stamp;
    // make sure a rewrite within the same second is seen as well.
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.sync();
}
