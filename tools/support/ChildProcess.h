#pragma once

#include <QStringList>

#include <functional>

class QProcess;
class QString;

// Starts a server script under Debian's python3 (which sees the distribution's
// python3-* modules) and runs until `ready` holds, which the caller's output
// handler makes true once the server told its port. False, with the reason
// in `error` and the child ended, when it does not start, ends or has not
// said so within 15 s.
bool startPythonServer(QProcess &process, const QStringList &arguments, const std::function<bool()> &ready,
                       QString &error);

// Ends a server a test started: SIGTERM to that child's pid only, then
// SIGKILL when it has not gone within 5 s.
void stopChildProcess(QProcess &process);
