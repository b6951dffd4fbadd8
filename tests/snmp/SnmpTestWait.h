#pragma once

#include <functional>

namespace snmptest
{

// Runs the event loop until `condition` holds or `timeoutMs` have passed;
// returns the condition. (QTRY_* report to QTest's log, which gtest never reads.)
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

} // namespace snmptest
