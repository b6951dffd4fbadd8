#include "TempSettings.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QUdpSocket>

TempSettings::TempSettings()
    : m_previous(qgetenv("VANTREL_SETTINGS"))
    , m_hadPrevious(qEnvironmentVariableIsSet("VANTREL_SETTINGS"))
{
    qputenv("VANTREL_SETTINGS", filePath().toLocal8Bit());
    reserveTrapPort();
    setValue(QStringLiteral("Network"), QStringLiteral("TrapPort"), m_trapPort);
}

void TempSettings::reserveTrapPort()
{
    // Below the system's ephemeral range, so that no socket bound to port 0
    // takes it meanwhile; the lock keeps two tests of a run off the same port.
    const QString locks = QDir::temp().filePath(QStringLiteral("vantrel-trap-ports"));
    QDir().mkpath(locks);
    for (int attempt = 0; attempt < 500; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(20000, 32000));
        auto lock = std::make_unique<QLockFile>(QStringLiteral("%1/%2.lock").arg(locks).arg(port));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        // On loopback only; it still meets a socket that holds the port on every address.
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::LocalHost, port, QUdpSocket::DontShareAddress))
            continue;
        m_portLock = std::move(lock);
        m_trapPort = port;
        return;
    }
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
        content += "\n[Network]\nTrapPort=" + QByteArray::number(m_trapPort) + "\n";
    QFile file(filePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    file.close();
    // Other QSettings on this path notice the new file by its time stamp;
    // make sure a rewrite within the same second is seen as well.
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.sync();
}
