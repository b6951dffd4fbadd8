#include "RepeatTimer.h"

#include <QTimer>

RepeatTimerEvent::RepeatTimerEvent(RepeatTimerList *list)
    : QObject(list)
    , m_list(list)
    , m_clock(new QTimer(this))
{
    m_clock->setTimerType(Qt::PreciseTimer);
    m_clock->setInterval(m_interval);
    connect(m_clock, &QTimer::timeout, this, &RepeatTimerEvent::tick);
}

RepeatTimerEvent::~RepeatTimerEvent()
{
    if (m_list)
        m_list->removeEvent(this);
}

void RepeatTimerEvent::setInterval(int milliseconds)
{
    m_interval = qMax(1, milliseconds);
    m_clock->setInterval(m_interval);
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

void RepeatTimerEvent::updateClock()
{
    const bool run = m_enabled && m_list && m_list->isActive();
    if (run && !m_clock->isActive())
        m_clock->start();
    else if (!run)
        m_clock->stop();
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
