#pragma once

#include <QtGlobal>

// While it lives, the calling thread binds no port below 1024, root or not:
// it drops the capability that lets root do so from the thread's effective
// set, and gives it back at the end. A console under test then meets a
// privileged default port (traps on 162) as an ordinary user does, and no
// test has to take that port from a console running beside it.
class LowPortsRefused
{
public:
    LowPortsRefused();
    ~LowPortsRefused();
    LowPortsRefused(const LowPortsRefused &) = delete;
    LowPortsRefused &operator=(const LowPortsRefused &) = delete;

    // Whether a bind to this port is now refused. Not where the system lets
    // every user bind it (net.ipv4.ip_unprivileged_port_start at or below it).
    bool refuses(quint16 port) const;

private:
    bool m_dropped = false;
};
