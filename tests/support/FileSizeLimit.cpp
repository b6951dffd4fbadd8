/*
 * Runs `work` in a forked child under RLIMIT_FSIZE and returns the child's report through a pipe.
 * The parent reads until end of file or the timeout. It kills the child on timeout, then always
 * reaps it.
 */
#include "FileSizeLimit.h"

#include <QElapsedTimer>

#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

std::optional<QByteArray> runWithFileSizeLimit(long long limitBytes, const std::function<QByteArray()> &work,
                                               int timeoutMs)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(fds[0]);
        // With SIGXFSZ ignored, a write past the limit fails with an error the work can observe
        // instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
        QByteArray report = setrlimit(RLIMIT_FSIZE, &limit) == 0 ? work() : QByteArray("setrlimit failed");
        const char *data = report.constData();
        qsizetype left = report.size();
        while (left > 0) {
            const ssize_t n = write(fds[1], data, size_t(left));
            if (n <= 0)
                break;
            data += n;
            left -= n;
        }
        // _exit skips the exit handlers and static destructors the child inherited from the test
        // process.
        _exit(0);
    }
    close(fds[1]);
    QByteArray report;
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    while (clock.elapsed() < timeoutMs) {
        pollfd in{fds[0], POLLIN, 0};
        // The 100 ms poll bounds each wait, so the loop rechecks the timeout even when the child
        // writes nothing.
        if (poll(&in, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        // A read of 0 means every write end is closed, i.e. the child has exited. That ends the
        // loop as a success.
        if (n <= 0) {
            ended = true;
            break;
        }
        report.append(buffer, n);
    }
    close(fds[0]);
    if (!ended)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The report is returned only when end of file was seen and the child exited normally with
    // status 0. Otherwise the result is nullopt.
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return report;
}
