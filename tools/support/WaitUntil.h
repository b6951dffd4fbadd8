#pragma once

#include <QDeadlineTimer>
#include <QTest>

// Runs the event loop until `condition` holds or `timeoutMs` have passed and
// returns whether it holds. QtTest's QTRY_* macros report to QtTest, which a
// GoogleTest run never reads (a failing QTRY_COMPARE just returns from the
// test), so tests assert on this instead; benchmarks wait with it too:
//
//   ASSERT_TRUE(waitUntil([&] { return spy.count() == 2; }));
template<typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QTest::qWait(5);
    }
    return true;
}
