#include "PrinterDialogSnmp.h"

#include "Dataset.h"
#include "Settings.h"
#include "SnmpManager.h"

#include <limits>

PrinterDialogSnmp::PrinterDialogSnmp(Dataset &printers, Dataset &communityNames, QObject *parent)
    : QObject(parent)
    , m_printers(printers)
    , m_communityNames(communityNames)
    , m_manager(new SnmpManager(this))
{
    m_manager->setAgentPort(Settings::snmpPort());
    // A dialog waits for an answer as long as it is open: a request is never
    // forgotten while the manager is active.
    m_manager->setRequestLifetime(std::numeric_limits<int>::max());
    connect(m_manager, &SnmpManager::response, this, &PrinterDialogSnmp::response);
    connect(m_manager, &SnmpManager::error, this, &PrinterDialogSnmp::error);
}

PrinterDialogSnmp::~PrinterDialogSnmp()
{
    m_manager->deactivate();
}

SnmpManager &PrinterDialogSnmp::manager()
{
    return *m_manager;
}

void PrinterDialogSnmp::setCommunityName(DialogRequestKind kind, CommunityName name)
{
    switch (kind) {
    case DialogRequestKind::Read: m_readName = name; break;
    case DialogRequestKind::Write: m_writeName = name; break;
    case DialogRequestKind::Calibrate: m_calibrateName = name; break;
    }
}

PrinterDialogSnmp::CommunityName PrinterDialogSnmp::communityName(DialogRequestKind kind) const
{
    switch (kind) {
    case DialogRequestKind::Read: return m_readName;
    case DialogRequestKind::Write: return m_writeName;
    case DialogRequestKind::Calibrate: return m_calibrateName;
    }
    return CommunityName::Read;
}

QString PrinterDialogSnmp::community(DialogRequestKind kind) const
{
    if (!m_communityNames.isOpen())
        return QString();
    const QString field = communityName(kind) == CommunityName::Write ? QStringLiteral("WriteName")
                                                                      : QStringLiteral("ReadName");
    return m_communityNames.value(field).toString();
}

QString PrinterDialogSnmp::currentAddress() const
{
    if (!m_printers.isOpen() || m_printers.isEmpty())
        return QString();
    return m_printers.value(QStringLiteral("IPAddr")).toString();
}

void PrinterDialogSnmp::prepare(DialogRequestKind kind, const QString &target, int count)
{
    // Every setting is made for every request: the manager keeps what it was
    // last given, and a dialog's requests differ in all of them.
    m_manager->setRemoteHost(target);
    m_manager->setCommunity(community(kind));
    m_manager->setRequestId(int(kind));
    m_manager->setObjCount(count);
}

QString PrinterDialogSnmp::sendGet(DialogRequestKind kind, const QStringList &oids, const QString &target)
{
    const QString host = target.isEmpty() ? currentAddress() : target;
    prepare(kind, host, int(oids.size()));
    for (int i = 0; i < oids.size(); ++i)
        m_manager->setObjId(i + 1, oids.at(i));
    m_manager->setAction(SnmpManager::ActGet);
    return host;
}

QString PrinterDialogSnmp::sendSet(DialogRequestKind kind, const QList<SetObject> &objects, const QString &target)
{
    const QString host = target.isEmpty() ? currentAddress() : target;
    prepare(kind, host, int(objects.size()));
    for (int i = 0; i < objects.size(); ++i) {
        m_manager->setObjId(i + 1, objects.at(i).oid);
        m_manager->setObjType(i + 1, objects.at(i).type);
        m_manager->setObjValue(i + 1, objects.at(i).value);
    }
    m_manager->setAction(SnmpManager::ActSet);
    return host;
}

void PrinterDialogSnmp::activate()
{
    m_manager->activate();
}

void PrinterDialogSnmp::deactivate()
{
    m_manager->deactivate();
}

bool PrinterDialogSnmp::isActive() const
{
    return m_manager->isActive();
}
