/*
 * Drives RepeatTimerList and its events through the Qt event loop. addEvent creates an event held
 * by the list, and the list's active flag gates both timer ticks and direct tick() calls. Each
 * tick raises the count before the timer signal. A non-cycled event turns itself off once the
 * count reaches its repeat count, while a cycled one goes on. Ticks keep a fixed beat from the
 * start and catch up missed ones, unless the pause exceeds MaxCatchUpTicks intervals.
 */
#include "RepeatTimer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Records, inside each handler, the count and the enabled flag as the event reports them at that
// moment.
struct Recorder {
    QList<int> counts;
    QList<bool> enabledInHandler;
    void attach(RepeatTimerEvent *event)
    {
        QObject::connect(event, &RepeatTimerEvent::timer, event, [this, event]() {
            counts << event->count();
            enabledInHandler << event->isEnabled();
        });
    }
};

} // namespace

TEST(RepeatTimer, NonCycledEventSeesCountsOneToNAndDisablesBeforeTheLastHandler)
{
    RepeatTimerList list;
    RepeatTimerEvent *event = list.addEvent();
    event->setInterval(5);
    event->setCycled(false);
    event->setRepeatCount(3);
    Recorder recorder;
    recorder.attach(event);

    list.setActive(true);
    QTRY_COMPARE(recorder.counts.size(), 3);
    EXPECT_EQ(recorder.counts, (QList<int>{1, 2, 3}));
    // The count is raised and the event turned off before the third handler runs, so that handler
    // already sees it disabled.
    EXPECT_EQ(recorder.enabledInHandler, (QList<bool>{true, true, false}));
    EXPECT_FALSE(event->isEnabled());

    QSignalSpy more(event, &RepeatTimerEvent::timer);
    EXPECT_FALSE(more.wait(60));
    EXPECT_EQ(event->count(), 3);
}

// No interval is set; tick() is called directly. With a repeat count of 0 or -4 the first tick
// gives count 1 and turns the event off, so the second tick does nothing.
TEST(RepeatTimer, RepeatCountBelowOneCountsAsOne)
{
    for (int repeat : {0, -4}) {
        SCOPED_TRACE(repeat);
        RepeatTimerList list;
        RepeatTimerEvent *event = list.addEvent();
        event->setCycled(false);
        event->setRepeatCount(repeat);
        Recorder recorder;
        recorder.attach(event);
        list.setActive(true);
        event->tick();
        event->tick();
        EXPECT_EQ(recorder.counts, QList<int>{1});
        EXPECT_FALSE(event->isEnabled());
    }
}

TEST(RepeatTimer, EnablingADisabledEventResetsItsCount)
{
    RepeatTimerList list;
    RepeatTimerEvent *event = list.addEvent();
    event->setCycled(false);
    event->setRepeatCount(2);
    list.setActive(true);
    event->tick();
    event->tick();
    ASSERT_FALSE(event->isEnabled());
    ASSERT_EQ(event->count(), 2);

    // Turning a finished event on again starts its count over at 0.
    event->setEnabled(true);
    EXPECT_EQ(event->count(), 0);
    Recorder recorder;
    recorder.attach(event);
    event->tick();
    EXPECT_EQ(recorder.counts, QList<int>{1});

    // Enabling an event that is already enabled keeps its count.
    event->setEnabled(true);
    EXPECT_EQ(event->count(), 1);
}

TEST(RepeatTimer, InactiveListDeliversNoTicks)
{
    RepeatTimerList list;
    RepeatTimerEvent *event = list.addEvent();
    event->setInterval(5);
    QSignalSpy spy(event, &RepeatTimerEvent::timer);
    // While the list is inactive, neither the timer nor a direct tick() reaches the handler or
    // changes the count.
    EXPECT_FALSE(spy.wait(60));
    event->tick();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(event->count(), 0);

    list.setActive(true);
    ASSERT_TRUE(spy.wait(1000));
    list.setActive(false);
    const int seen = spy.count();
    EXPECT_FALSE(spy.wait(60));
    EXPECT_EQ(spy.count(), seen);
}

TEST(RepeatTimer, CycledEventKeepsTickingPastItsRepeatCount)
{
    RepeatTimerList list;
    RepeatTimerEvent *event = list.addEvent();
    event->setInterval(2);
    event->setCycled(true);
    event->setRepeatCount(2);
    Recorder recorder;
    recorder.attach(event);
    list.setActive(true);
    QTRY_VERIFY(recorder.counts.size() >= 4);
    EXPECT_TRUE(event->isEnabled());
    // The count keeps rising past the repeat count of 2 rather than starting over.
    EXPECT_EQ(recorder.counts.mid(0, 4), (QList<int>{1, 2, 3, 4}));
}

TEST(RepeatTimer, HandlerThatStopsTheListEndsTheTicksOfEveryEvent)
{
    RepeatTimerList list;
    RepeatTimerEvent *once = list.addEvent();
    once->setInterval(2);
    once->setCycled(false);
    RepeatTimerEvent *stopper = list.addEvent();
    stopper->setInterval(10);
    // The stopper's handler turns the whole list off. once fires at 2 ms, before the stopper's
    // first tick at 10 ms, and the stopped list then delivers nothing more to either event.
    QObject::connect(stopper, &RepeatTimerEvent::timer, &list, [&list]() { list.setActive(false); });
    QSignalSpy onceSpy(once, &RepeatTimerEvent::timer);
    QSignalSpy stopSpy(stopper, &RepeatTimerEvent::timer);
    list.setActive(true);
    ASSERT_TRUE(stopSpy.wait(1000));
    EXPECT_FALSE(list.isActive());
    EXPECT_EQ(onceSpy.count(), 1);
    EXPECT_FALSE(stopSpy.wait(60));
    EXPECT_EQ(stopSpy.count(), 1);
}

// A hold-up of the event loop does not move the ticks after it: the n-th tick
// stays due n intervals after the start, the missed ones follow at once.
TEST(RepeatTimer, AHoldUpKeepsTheBeatOfTheTicksAfterIt)
{
    constexpr int IntervalMs = 100;
    constexpr int Ticks = 6;
    // The handler of the second tick keeps the loop busy for this long.
    for (int holdMs : {IntervalMs / 4, 2 * IntervalMs + 30, 3 * IntervalMs + 10}) {
        SCOPED_TRACE(holdMs);
        RepeatTimerList list;
        RepeatTimerEvent *event = list.addEvent();
        event->setInterval(IntervalMs);
        event->setCycled(false);
        event->setRepeatCount(Ticks);
        QElapsedTimer clock;
        QList<qint64> at;
        QObject::connect(event, &RepeatTimerEvent::timer, event, [&] {
            at << clock.elapsed();
            if (event->count() == 2)
                QTest::qSleep(holdMs);
        });
        clock.start();
        list.setActive(true);
        QTRY_COMPARE_WITH_TIMEOUT(at.size(), Ticks, 5000);
        // A beat restarted after the hold-up would end holdMs later.
        EXPECT_GE(at.last(), Ticks * IntervalMs);
        EXPECT_LT(at.last(), Ticks * IntervalMs + IntervalMs / 2);
        EXPECT_EQ(event->count(), Ticks);
    }
}

TEST(RepeatTimer, APauseLongerThanTheCatchUpStartsTheBeatAgain)
{
    constexpr int IntervalMs = 50;
    RepeatTimerList list;
    RepeatTimerEvent *event = list.addEvent();
    event->setInterval(IntervalMs);
    event->setCycled(false);
    event->setRepeatCount(4);
    QElapsedTimer clock;
    QList<qint64> at;
    // The pause outlasts the catch-up window by three intervals, so the missed ticks are dropped
    // and the beat restarts from the end of the pause; the 2 ms in the checks allow for timer
    // slack.
    const int pauseMs = (RepeatTimerEvent::MaxCatchUpTicks + 3) * IntervalMs;
    QObject::connect(event, &RepeatTimerEvent::timer, event, [&] {
        at << clock.elapsed();
        if (event->count() == 1)
            QTest::qSleep(pauseMs);
    });
    clock.start();
    list.setActive(true);
    QTRY_COMPARE_WITH_TIMEOUT(at.size(), 4, 5000);
    // No burst of the missed ticks: after the pause they come an interval apart.
    EXPECT_GE(at[1] - at[0], pauseMs + IntervalMs - 2);
    for (int i = 2; i < at.size(); ++i)
        EXPECT_GE(at[i] - at[i - 1], IntervalMs - 2) << i;
}
