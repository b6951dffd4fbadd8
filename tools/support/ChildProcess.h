#pragma once

class QProcess;

// Ends a server a test started: SIGTERM to that child's pid only, then
// SIGKILL when it has not gone within 5 s.
void stopChildProcess(QProcess &process);
