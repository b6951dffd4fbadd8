#pragma once

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

// A handler that shows a box runs a nested event loop inside the signal that
// called it. Datagrams read with the first and still waiting behind it,
// those arriving while the box is open, and those after it closed, must all
// be handled, in arrival order, the first two kinds while the box is open.
struct NestedLoopCase {
    const char *name;
    int queued; // datagrams sent right behind the first, before it is handled
    int whileOpen; // datagrams sent while the box is open
    int afterwards; // and after it closed
};

inline constexpr NestedLoopCase NestedLoopCases[] = {
    {"one more while the box is open", 0, 1, 1},
    {"a burst while the box is open", 0, 300, 5},
    {"nothing while the box is open", 0, 0, 3},
    {"already queued when the box opens", 40, 0, 2},
};

// One case: send(i) sends datagram i, handled() counts the datagrams handled
// so far. The test's handler calls insideBox(), which opens the box for the
// first datagram only.
class NestedLoopRun
{
public:
    NestedLoopRun(const NestedLoopCase &test, std::function<void(int)> send, std::function<std::size_t()> handled)
        : m_test(test)
        , m_send(std::move(send))
        , m_handled(std::move(handled))
    {
    }

    // True for the first datagram, once its box has closed again.
    bool insideBox()
    {
        if (m_opened)
            return false;
        m_opened = true;
        for (int i = 1; i <= m_test.whileOpen; ++i)
            m_send(m_test.queued + i);
        runNestedLoopUntil([&] { return m_handled() >= std::size_t(1 + m_test.queued + m_test.whileOpen); }, 3000);
        m_handledWhileOpen = m_handled() - 1;
        return true;
    }

    // Sends the first datagram and those queued behind it, the rest after
    // its box closed, and waits for all.
    void run()
    {
        for (int i = 0; i <= m_test.queued; ++i)
            m_send(i);
        const std::size_t whileOpen = std::size_t(m_test.queued + m_test.whileOpen);
        ASSERT_TRUE(waitUntil([&] { return m_opened && m_handledWhileOpen == whileOpen; }, 5000)) << m_handledWhileOpen;
        for (int i = 1; i <= m_test.afterwards; ++i)
            m_send(m_test.queued + m_test.whileOpen + i);
        ASSERT_TRUE(waitUntil([&] { return m_handled() >= total(); }, 5000)) << m_handled();
    }

    std::size_t total() const { return std::size_t(1 + m_test.queued + m_test.whileOpen + m_test.afterwards); }

private:
    const NestedLoopCase &m_test;
    std::function<void(int)> m_send;
    std::function<std::size_t()> m_handled;
    bool m_opened = false;
    std::size_t m_handledWhileOpen = 0;
};
