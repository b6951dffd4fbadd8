/*
 * Runs a QThread from construction, with a context object living on it. start() and stop() post
 * lambdas to that object and block until they finish, so the fleet is built, started and deleted
 * only on its own thread. Both must be called from another thread.
 */
#include "FleetThread.h"

#include <cstdio>

FleetThread::FleetThread()
{
    m_thread.start();
    m_context.moveToThread(&m_thread);
}

FleetThread::~FleetThread()
{
    stop();
}

bool FleetThread::start(const FleetSimulator::Options &options, const std::function<void(FleetSimulator &)> &onStarted)
{
    QString error;
    bool started = false;
    QMetaObject::invokeMethod(
        &m_context,
        [&] {
            m_fleet = new FleetSimulator(options);
            started = m_fleet->start(&error);
            // This runs on the fleet thread, and whatever it writes is visible to the caller once
            // the blocking call returns.
            if (started && onStarted)
                onStarted(*m_fleet);
        },
        Qt::BlockingQueuedConnection);
    if (!started)
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
    return started;
}

void FleetThread::stop()
{
    // A second stop, such as the destructor's after an explicit one, finds the thread ended and
    // returns.
    if (!m_thread.isRunning())
        return;
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            delete m_fleet;
            m_fleet = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}
