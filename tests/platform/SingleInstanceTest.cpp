/*
 * Checks the guard that lets only one process own a name. The first test claims the name and then
 * starts this same test binary again, with an environment variable that carries the name. The
 * child only claims, so its exit code and the parent's raiseRequested signal show how the claim
 * was handed over. Other tests check that a name is free once its owner is destroyed, and that a
 * socket file nobody listens on does not block a claim. The last test checks that the default name
 * carries the user id.
 */
#include "SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Set only in the child, where its value is the name to claim.
const char ChildKey[] = "VANTREL_TEST_SECOND_INSTANCE";

// In the child process this test binary plays a second start of the console:
// the same claim the program entry makes, its result as the exit code.
int runAsSecondStart(const QString &name)
{
    SingleInstance instance(name);
    // The codes tell the three results apart in the parent: only HandedOver gives 0, and 5 catches
    // a value outside the enum.
    switch (instance.claim()) {
    case SingleInstance::Result::HandedOver:
        return 0;
    case SingleInstance::Result::First:
        return 3;
    case SingleInstance::Result::Failed:
        return 4;
    }
    return 5;
}

QString uniqueName()
{
    // Id128 is 32 hex digits without braces, so each test gets a name no other run or test shares.
    return QStringLiteral("TarvethVantrelTest-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
}

// Starts this binary again as a second start under `name`.
void startSecond(QProcess &process, const QString &name)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child keeps the whole environment plus the key, and ForwardedErrorChannel sends its
    // stderr to the parent's output.
    env.insert(QString::fromLatin1(ChildKey), name);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The filter runs only the test whose first lines find the key and exit, so the child never
    // reaches the other tests.
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=SingleInstance.SecondStartHandsOverAndEndsWithZero")});
}

} // namespace

TEST(SingleInstance, SecondStartHandsOverAndEndsWithZero)
{
    // With the key set, _Exit ends the process at once, skipping gtest's report and static
    // destructors, so the exit code is the claim's result alone.
    const QString childName = qEnvironmentVariable(ChildKey);
    if (!childName.isEmpty())
        std::_Exit(runAsSecondStart(childName));

    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_EQ(first.claim(), SingleInstance::Result::First) << qPrintable(first.errorString());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    QProcess second;
    startSecond(second, name);
    ASSERT_TRUE(second.waitForStarted(10000));
    // The first instance answers from its event loop, so wait on the signal.
    ASSERT_TRUE(raised.wait(20000));
    // QTRY keeps processing events while it polls, so the first instance can still answer the
    // child.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(raised.count(), 1);
}

TEST(SingleInstance, FirstStartAfterTheFirstEndedOwnsTheNameAgain)
{
    const QString name = uniqueName();
    {
        // The inner scope destroys the owner before the name is claimed again.
        SingleInstance first(name);
        ASSERT_EQ(first.claim(), SingleInstance::Result::First);
    }
    SingleInstance again(name);
    EXPECT_EQ(again.claim(), SingleInstance::Result::First) << qPrintable(again.errorString());
}

TEST(SingleInstance, StaleSocketOfADeadConsoleIsReplaced)
{
    const QString name = uniqueName();
    SingleInstance probe(name);
    const QByteArray path = QFile::encodeName(probe.serverPath());

    // A socket file nobody listens on, as a console killed mid-run leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed, so a path shorter than sun_path stays zero-terminated.
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // bind creates the socket file, and close without unlink leaves it with nobody listening.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(probe.serverPath()));

    ASSERT_EQ(probe.claim(), SingleInstance::Result::First) << qPrintable(probe.errorString());
    QSignalSpy raised(&probe, &SingleInstance::raiseRequested);

    QProcess second;
    startSecond(second, name);
    ASSERT_TRUE(raised.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST(SingleInstance, DefaultNameIsPerUser)
{
    EXPECT_EQ(SingleInstance::defaultName(), QStringLiteral("TarvethVantrel-%1").arg(::getuid()));
}
