#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>

class QTimer;
class RepeatTimerList;

// One timed event of a RepeatTimerList. Each tick raises the count by one; an
// event that is not cycled switches itself off when the count reaches its
// repeat count (below 1 counts as 1) and only then runs its handler, so the
// handler sees the counts 1 to n. Switching a disabled event on resets the
// count to 0.
//
// The ticks keep a beat: the n-th is due n intervals after the clock started,
// so a late tick does not move the ones after it. Ticks missed by a hiccup of
// up to MaxCatchUpTicks intervals follow at once; after a longer pause (the
// machine suspended) the beat starts again from that moment.
class RepeatTimerEvent : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxCatchUpTicks = 4;

    explicit RepeatTimerEvent(RepeatTimerList *list);
    ~RepeatTimerEvent() override;

    RepeatTimerList *list() const { return m_list; }

    int interval() const { return m_interval; }
    void setInterval(int milliseconds);
    bool cycled() const { return m_cycled; }
    void setCycled(bool cycled);
    int repeatCount() const { return m_repeatCount; }
    void setRepeatCount(int count);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int count() const { return m_count; }

    // One tick as the list's clock delivers it.
    void tick();

signals:
    // The handler; it reads count() for the tick number.
    void timer();

private:
    friend class RepeatTimerList;
    void updateClock();
    void clockDue();

    RepeatTimerList *m_list;
    QTimer *m_clock;
    QElapsedTimer m_started; // the beat's origin
    qint64 m_dueMs = 0; // the next tick, from the origin
    int m_interval = 1000;
    bool m_cycled = true;
    int m_repeatCount = 0;
    bool m_enabled = true;
    int m_count = 0;
};

// A set of timed events that tick only while the list is active.
class RepeatTimerList : public QObject
{
    Q_OBJECT
public:
    explicit RepeatTimerList(QObject *parent = nullptr);
    ~RepeatTimerList() override;

    // A new event, owned by the list; enabled, cycled, 1000 ms.
    RepeatTimerEvent *addEvent();
    QList<RepeatTimerEvent *> events() const { return m_events; }

    bool isActive() const { return m_active; }
    void setActive(bool active);

private:
    friend class RepeatTimerEvent;
    void removeEvent(RepeatTimerEvent *event);

    QList<RepeatTimerEvent *> m_events;
    bool m_active = false;
};
