#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

// A headless run of the console: the offscreen platform unless one is set,
// and a private runtime folder when the session has none. Made before the
// application object and kept for as long as it lives.
class BenchEnvironment
{
public:
    BenchEnvironment();

private:
    QTemporaryDir m_runtime;
};

// Runs the event loop until `sender` emits `signal` or the time is up;
// whether it came.
template<typename Sender, typename Signal>
bool waitFor(Sender *sender, Signal signal, int timeoutMs)
{
    QEventLoop loop;
    bool arrived = false;
    QObject::connect(sender, signal, &loop, [&] {
        arrived = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return arrived;
}
