/*
 * Sends a dialog's get and set requests through its own SnmpManager and keeps a send-ordered list
 * of the requests still unanswered. Each send fills the one reused m_request and hands it to the
 * manager, and only then records a Pending entry, so a refused send leaves nothing to watch. An
 * answer removes the oldest entry of its kind. A single-shot timer aimed at the oldest entry moves
 * overdue entries out and reports each one once, while deactivate() drops them all without
 * reporting.
 */
#include "PrinterDialogSnmp.h"

#include "Dataset.h"
#include "SnmpManager.h"

#include <QTimer>

#include <algorithm>
#include <limits>

PrinterDialogSnmp::PrinterDialogSnmp(Dataset &printers, Dataset &communityNames, quint16 agentPort, QObject *parent)
    : QObject(parent)
    , m_printers(printers)
    , m_communityNames(communityNames)
    , m_manager(new SnmpManager(this))
    , m_noAnswerTimer(new QTimer(this))
{
    m_clock.start();
    m_noAnswerTimer->setSingleShot(true);
    connect(m_noAnswerTimer, &QTimer::timeout, this, &PrinterDialogSnmp::checkPending);
    // Bookkeeping first, so that the dialog's own slot sees the request settled.
    connect(m_manager, &SnmpManager::answered, this, [this](const SnmpAnswer &answer) { settle(answer.requestId); });
    m_manager->setAgentPort(agentPort);
    // A dialog waits for an answer as long as it is open: a request is never
    // forgotten while the manager is active.
    m_manager->setRequestLifetime(std::numeric_limits<int>::max());
    connect(m_manager, &SnmpManager::answered, this, &PrinterDialogSnmp::answered);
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
    case DialogRequestKind::Read:
        m_readName = name;
        break;
    case DialogRequestKind::Write:
        m_writeName = name;
        break;
    case DialogRequestKind::Calibrate:
        m_calibrateName = name;
        break;
    }
}

PrinterDialogSnmp::CommunityName PrinterDialogSnmp::communityName(DialogRequestKind kind) const
{
    switch (kind) {
    case DialogRequestKind::Read:
        return m_readName;
    case DialogRequestKind::Write:
        return m_writeName;
    case DialogRequestKind::Calibrate:
        return m_calibrateName;
    }
    // Reached only for a value outside the three kinds, which then falls back to the read
    // community.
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

void PrinterDialogSnmp::prepare(DialogRequestKind kind, const QString &target)
{
    m_request.target = target;
    m_request.community = community(kind);
    m_request.requestId = int(kind);
    // Every send reuses m_request, so the previous request's objects must go before new ones are
    // added.
    m_request.objects.clear();
}

void PrinterDialogSnmp::send(DialogRequestKind kind)
{
    m_manager->send(m_request);
    watch(kind, m_request.target);
}

QString PrinterDialogSnmp::sendGet(DialogRequestKind kind, const QStringList &oids, const QString &target)
{
    prepare(kind, target.isEmpty() ? currentAddress() : target);
    m_request.action = SnmpRequest::Get;
    for (const QString &oid : oids)
        m_request.addObject(oid);
    send(kind);
    return m_request.target;
}

QString PrinterDialogSnmp::sendSet(DialogRequestKind kind, const QList<SnmpTextObject> &objects, const QString &target)
{
    prepare(kind, target.isEmpty() ? currentAddress() : target);
    m_request.action = SnmpRequest::Set;
    for (const SnmpTextObject &object : objects)
        m_request.addObject(object);
    send(kind);
    return m_request.target;
}

void PrinterDialogSnmp::activate()
{
    m_manager->activate();
}

void PrinterDialogSnmp::deactivate()
{
    m_manager->deactivate();
    m_pending.clear();
    m_noAnswerTimer->stop();
}

bool PrinterDialogSnmp::isActive() const
{
    return m_manager->isActive();
}

void PrinterDialogSnmp::setNoAnswerInterval(int milliseconds)
{
    m_noAnswerMs = milliseconds;
    // The new interval also applies to the requests already pending, so the timer is aimed again
    // now.
    scheduleCheck();
}

void PrinterDialogSnmp::watch(DialogRequestKind kind, const QString &target)
{
    m_pending.append(Pending{int(kind), target, m_clock.elapsed()});
    scheduleCheck();
}

void PrinterDialogSnmp::settle(int requestId)
{
    // Answers of one kind come back in the order their requests went out.
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        // An identifier with no pending entry, such as a request already reported by noAnswer(),
        // removes nothing.
        if (m_pending.at(i).requestId == requestId) {
            m_pending.removeAt(i);
            break;
        }
    }
    scheduleCheck();
}

void PrinterDialogSnmp::scheduleCheck()
{
    if (m_pending.isEmpty()) {
        m_noAnswerTimer->stop();
        return;
    }
    // Entries are in send order and share one interval, so the oldest is due first. For example, a
    // request sent at 1000 ms with a 5000 ms interval, checked at 3000 ms, gives a 3000 ms wait.
    // An overdue entry gives a negative value, which is clamped to 0 so the timer fires at the
    // next turn.
    const qint64 due = m_pending.first().sentMs + m_noAnswerMs - m_clock.elapsed();
    m_noAnswerTimer->start(int(std::clamp<qint64>(due, 0, std::numeric_limits<int>::max())));
}

void PrinterDialogSnmp::checkPending()
{
    const qint64 now = m_clock.elapsed();
    QList<Pending> overdue;
    // The loop stops at the first entry still inside the interval, since every later entry was
    // sent after it.
    while (!m_pending.isEmpty() && now - m_pending.first().sentMs >= m_noAnswerMs)
        overdue.append(m_pending.takeFirst());
    // The list is settled and the timer aimed again before any signal goes out. A slot that sends
    // or deactivates then finds a consistent list and cannot change the one being walked.
    scheduleCheck();
    for (const Pending &request : std::as_const(overdue))
        emit noAnswer(request.requestId, request.target);
}
