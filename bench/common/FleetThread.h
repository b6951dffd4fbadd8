#pragma once

#include "FleetSimulator.h"

#include <QObject>
#include <QThread>

#include <functional>

// The simulated fleet on a thread of its own, so that it competes with the
// console only for the machine, not for the event loop.
class FleetThread
{
public:
    FleetThread();
    ~FleetThread();

    // Builds and starts the fleet on its thread; `onStarted` runs there once
    // it is up. False, said on stderr, when it does not start.
    bool start(const FleetSimulator::Options &options, const std::function<void(FleetSimulator &)> &onStarted = {});
    FleetSimulator *fleet() const { return m_fleet; }
    // Deletes the fleet on its thread and ends the thread.
    void stop();

private:
    QThread m_thread;
    QObject m_context;
    FleetSimulator *m_fleet = nullptr;
};
