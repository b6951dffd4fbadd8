/*
 * Polls a condition with QTest::qWait(5), which keeps the event loop running, until it holds or
 * the deadline passes.
 */
#include "SnmpTestWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

namespace snmptest
{

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // The condition is checked once more after expiry, so a condition met during the last wait
        // still counts as success.
        if (deadline.hasExpired())
            return condition();
        QTest::qWait(5);
    }
    return true;
}

} // namespace snmptest
