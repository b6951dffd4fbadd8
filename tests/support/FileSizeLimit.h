#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

// A full disk for one piece of work: `work` runs in a forked child whose
// files cannot grow beyond `limitBytes` (RLIMIT_FSIZE, with SIGXFSZ
// ignored, so that a write past it fails as on a full file system). What
// `work` returns comes back to the parent; nothing when the child crashed
// or did not end within `timeoutMs` (it is killed then). The child runs no
// test assertions: it only reports.
std::optional<QByteArray> runWithFileSizeLimit(long long limitBytes, const std::function<QByteArray()> &work,
                                               int timeoutMs = 20000);
