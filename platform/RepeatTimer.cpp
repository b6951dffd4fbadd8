#include "RepeatTimer.h"

#include <QTimer>

RepeatTimerEvent::RepeatTimerEvent(RepeatTimerList *list)
    : QObject(list)
    , m_list(list)
    , m_clock(new QTimer(this))
{
    m_clock->setTimerType(Qt::PreciseTimer);
    m_clock->setSingleShot(true);
    connect(m_clock, &QTimer::timeout, this, &RepeatTimerEvent::clockDue);
}

RepeatTimerEvent::~RepeatTimerEvent()
{
    if (m_list)
        m_list->removeEvent(this);
}

void RepeatTimerEvent::setInterval(int milliseconds)
{
    // A running clock takes the new interval from its next tick on.
    m_interval = qMax(1, milliseconds);
}

void RepeatTimerEvent::setCycled(bool cycled)
{
    m_cycled = cycled;
}

void RepeatTimerEvent::setRepeatCount(int count)
{
    m_repeatCount = count;
}

void RepeatTimerEvent::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (m_enabled)
        m_count = 0;
    updateClock();
}

void RepeatTimerEvent::tick()
{
    if (!m_enabled || !m_list || !m_list->isActive())
        return;
    ++m_count;
    if (!m_cycled && m_count >= qMax(1, m_repeatCount))
        setEnabled(false);
    emit timer();
}

void RepeatTimerEvent::clockDue()
{
    tick();
    // Set after the handler, so that no tick runs inside it (a box it shows);
    // a handler that stopped or restarted the clock has its way.
    if (m_clock->isActive() || !(m_enabled && m_list && m_list->isActive()))
        return;
    const qint64 now = m_started.elapsed();
    m_dueMs += m_interval;
    if (now - m_dueMs > qint64(MaxCatchUpTicks) * m_interval) {
        m_started.start();
        m_dueMs = m_interval;
    }
    m_clock->start(int(qMax<qint64>(0, m_dueMs - m_started.elapsed())));
}

void RepeatTimerEvent::updateClock()
{
    const bool run = m_enabled && m_list && m_list->isActive();
    if (run && !m_clock->isActive()) {
        m_started.start();
        m_dueMs = m_interval;
        m_clock->start(m_interval);
    } else if (!run) {
        m_clock->stop();
    }
}

RepeatTimerList::RepeatTimerList(QObject *parent)
    : QObject(parent)
{
}

RepeatTimerList::~RepeatTimerList()
{
    // The events are children; they must not call back into a list being torn down.
    for (RepeatTimerEvent *event : std::as_const(m_events))
        event->m_list = nullptr;
}

RepeatTimerEvent *RepeatTimerList::addEvent()
{
    auto *event = new RepeatTimerEvent(this);
    m_events.append(event);
    event->updateClock();
    return event;
}

void RepeatTimerList::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    for (RepeatTimerEvent *event : std::as_const(m_events))
        event->updateClock();
}

void RepeatTimerList::removeEvent(RepeatTimerEvent *event)
{
    m_events.removeAll(event);
}
