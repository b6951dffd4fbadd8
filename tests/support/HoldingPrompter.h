#pragma once

#include "ScriptedPrompter.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <functional>

// A scripted prompter whose message boxes can stay open the way a real one
// does: box n runs a nested event loop until holds[n] says it may close (or
// HoldLimitMs pass). It records how many boxes were open at once at most.
//
//   HoldingPrompter prompter;
//   prompter.holds << [&] { return spy.count() == 5; };   // the first box
class HoldingPrompter : public ScriptedPrompter
{
public:
    static constexpr int HoldLimitMs = 20000;

    // One per box, in the order the boxes open; boxes past the list close at once.
    QList<std::function<bool()>> holds;
    // Runs once as box n opens, before its hold is checked.
    QList<std::function<void()>> onOpen;

    int mostOpenAtOnce() const { return m_mostOpen; }
    int openNow() const { return m_open; }

    int message(Kind kind, const QString &text, int buttons, const QString &caption,
                Button defaultButton = NoButton) override
    {
        const int box = int(shown().size());
        const int answer = ScriptedPrompter::message(kind, text, buttons, caption, defaultButton);
        ++m_open;
        m_mostOpen = std::max(m_mostOpen, m_open);
        if (box < onOpen.size() && onOpen[box])
            onOpen[box]();
        if (box < holds.size() && holds[box]) {
            const std::function<bool()> hold = holds[box];
            const QDeadlineTimer deadline(HoldLimitMs);
            QEventLoop loop;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
                if (hold() || deadline.hasExpired())
                    loop.quit();
            });
            tick.start(5);
            loop.exec();
        }
        --m_open;
        return answer;
    }

private:
    int m_open = 0;
    int m_mostOpen = 0;
};
