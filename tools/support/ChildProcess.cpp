/*
 * Starts a python3 child and waits until the caller's ready test passes, the 15 s deadline ends or
 * the child stops. If it is still not ready, the child is ended.
 */
#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

bool startPythonServer(QProcess &process, const QStringList &arguments, const std::function<bool()> &ready,
                       QString &error)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process.waitForStarted(10000)) {
        error = process.errorString();
        return false;
    }
    QDeadlineTimer deadline(15000);
    // Each wait returns on new output or at the deadline, giving the caller's output handler a
    // chance to make ready true; the timeout never drops below 1 ms.
    while (!ready() && !deadline.hasExpired() && process.state() == QProcess::Running)
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    if (!ready()) {
        error = QString::fromLocal8Bit(process.readAllStandardError());
        stopChildProcess(process);
        return false;
    }
    return true;
}

void stopChildProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
