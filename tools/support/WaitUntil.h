#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

// Runs the event loop until `condition` holds or `timeoutMs` have passed and
// returns whether it holds. The condition is checked after every batch of
// events; a 5 ms tick wakes the loop when nothing else does, so conditions
// that no event announces are seen too. Objects deleted with deleteLater()
// go as they would under QTest::qWait.
//
// QtTest's QTRY_* macros report to QtTest, which a GoogleTest run never reads
// (a failing QTRY_COMPARE just returns from the test), so tests assert on
// this instead; benchmarks wait with it too:
//
//   ASSERT_TRUE(waitUntil([&] { return spy.count() == 2; }));
template <typename Condition> bool waitUntil(Condition condition, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs a nested event loop, as a modal box does while it is open, until
// `condition` holds (checked every 5 ms) or `timeoutMs` have passed; whether
// it holds. Whatever the loop delivers meanwhile runs inside the caller.
template <typename Condition> bool runNestedLoopUntil(Condition condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired())
            loop.quit();
    });
    tick.start(5);
    loop.exec();
    return condition();
}

// Runs `start`, then the event loop until `sender` emits `signal` (while
// `start` runs, too) or `timeoutMs` have passed; whether it came.
//
//   waitForSignal(form, &TMainForm::formShown, 5000, [&] { form->show(); });
template <typename Sender, typename Signal, typename Start>
bool waitForSignal(Sender *sender, Signal signal, int timeoutMs, Start start)
{
    QEventLoop loop;
    bool arrived = false;
    QObject::connect(sender, signal, &loop, [&] {
        arrived = true;
        loop.quit();
    });
    start();
    if (!arrived) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return arrived;
}

// The same for a signal that comes of what already happened.
template <typename Sender, typename Signal> bool waitFor(Sender *sender, Signal signal, int timeoutMs)
{
    return waitForSignal(sender, signal, timeoutMs, [] {});
}
