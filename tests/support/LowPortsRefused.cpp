/*
 * Switches CAP_NET_BIND_SERVICE on and off in the calling thread's effective set using raw capget
 * and capset system calls. The constructor clears it when it is set, the destructor restores it
 * only if this object cleared it, and refuses() checks the current state.
 */
#include "LowPortsRefused.h"

#include <QFile>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr unsigned Capability = CAP_NET_BIND_SERVICE;

struct Capabilities {
    // Version 3 capabilities span _LINUX_CAPABILITY_U32S_3 32-bit words. Capability / 32 picks the
    // word and Capability % 32 the bit within it.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0}; // pid 0: this thread
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};

    bool read() { return ::syscall(SYS_capget, &header, data) == 0; }
    bool write() { return ::syscall(SYS_capset, &header, data) == 0; }
    __u32 &effective() { return data[Capability / 32].effective; }
    bool permitted() const { return data[Capability / 32].permitted & (1u << (Capability % 32)); }
    bool effectiveSet() const { return data[Capability / 32].effective & (1u << (Capability % 32)); }
};

// The first port every user may bind; 1024 where the kernel does not say.
int firstUnprivilegedPort()
{
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_unprivileged_port_start"));
    bool ok = false;
    // If the file cannot be read or does not hold a number, ok stays false and 1024 is used.
    const int port = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt(&ok) : 0;
    return ok ? port : 1024;
}

} // namespace

LowPortsRefused::LowPortsRefused()
{
    Capabilities caps;
    // If the capability is not currently effective, nothing is changed and m_dropped stays false.
    if (!caps.read() || !caps.effectiveSet())
        return;
    caps.effective() &= ~(1u << (Capability % 32));
    m_dropped = caps.write();
}

LowPortsRefused::~LowPortsRefused()
{
    Capabilities caps;
    // The capability is restored only if this object cleared it and it is still in the permitted
    // set.
    if (!m_dropped || !caps.read() || !caps.permitted())
        return;
    caps.effective() |= 1u << (Capability % 32);
    caps.write();
}

bool LowPortsRefused::refuses(quint16 port) const
{
    Capabilities caps;
    // A bind is reported as refused only when the capability is off and the port lies below the
    // kernel's first unprivileged port.
    return caps.read() && !caps.effectiveSet() && port < firstUnprivilegedPort();
}
