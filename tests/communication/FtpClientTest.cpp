#include "FtpClient.h"
#include "FtpServer.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Served = QStringLiteral("127.0.5.1");
const QString Refusing = QStringLiteral("127.0.5.2");
const QString NoDirectory = QStringLiteral("127.0.5.3");
const QString Stalling = QStringLiteral("127.0.5.4");
const QString Slow = QStringLiteral("127.0.5.5");
const QString QuitStalling = QStringLiteral("127.0.5.6");
const QString Silent = QStringLiteral("127.0.5.9"); // nothing listens here
const QString Password = QStringLiteral("FirmwareAccount");

} // namespace

// The FTP client against a real pyftpdlib on loopback.
class FtpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FtpServer::Options options;
        options.addresses = {Served, Refusing, NoDirectory, Stalling, Slow, QuitStalling};
        options.refuse = {Refusing};
        options.noDir = {NoDirectory};
        options.stall = {Stalling};
        options.slow = {Slow};
        options.quitStall = {QuitStalling};
        options.password = Password;
        ASSERT_TRUE(m_ftp.start(options)) << m_ftp.errorText().toStdString();
        ASSERT_TRUE(m_dir.isValid());
    }

    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    void prepare(FtpClient &client, const QString &host, const QString &localFile, const QString &remoteFile)
    {
        client.setUser(QStringLiteral("Tarveth"));
        client.setPassword(Password);
        client.setRemoteHost(host);
        client.setRemotePort(m_ftp.port());
        client.setLocalFile(localFile);
        client.setRemotePath(QStringLiteral("/TarvethFirmware/NewFirmware"));
        client.setRemoteFile(remoteFile);
    }

    FtpServer m_ftp;
    QTemporaryDir m_dir;
};

TEST_F(FtpClientTest, StoresTheFileByteForByteWithProgressAndTrail)
{
    const QByteArray content = FtpServer::randomContent(700001);
    const QString path = writeFile(QStringLiteral("fw.bin"), content);
    FtpClient client;
    prepare(client, Served, path, QStringLiteral("fw.bin"));
    QSignalSpy logon(&client, &FtpClient::loggedOn);
    QSignalSpy progress(&client, &FtpClient::transfer);
    QSignalSpy trail(&client, &FtpClient::piTrail);
    QSignalSpy ended(&client, &FtpClient::endTransfer);
    QSignalSpy finished(&client, &FtpClient::finished);

    client.upload();
    EXPECT_TRUE(client.isBusy());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.at(0).at(0).value<FtpClient::Outcome>(), FtpClient::Outcome::Stored);
    EXPECT_EQ(logon.count(), 1);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(client.isBusy());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().at(0).toLongLong(), content.size());
    qint64 previous = -1;
    for (const auto &call : progress) {
        EXPECT_GT(call.at(0).toLongLong(), previous);
        previous = call.at(0).toLongLong();
    }
    EXPECT_TRUE(m_ftp.storedFile(Served, QStringLiteral("fw.bin")) == content);

    // The server's replies come as direction 2, the password never at all.
    QStringList replies;
    for (const auto &call : trail) {
        const QString message = call.at(1).toString();
        EXPECT_FALSE(message.contains(Password)) << message.toStdString();
        if (call.at(0).value<FtpClient::TrailDirection>() == FtpClient::TrailDirection::Reply)
            replies << message;
    }
    EXPECT_EQ(int(FtpClient::TrailDirection::Reply), 2);
    EXPECT_TRUE(replies.filter(QRegularExpression(QStringLiteral("^230 "))).size() == 1)
        << replies.join('|').toStdString();
    EXPECT_TRUE(replies.filter(QRegularExpression(QStringLiteral("^226 "))).size() == 1)
        << replies.join('|').toStdString();
}

TEST_F(FtpClientTest, NamesThatNeedEscapingArriveUnchanged)
{
    const QByteArray content("firmware");
    for (const QString &name : {QStringLiteral("fw #1?.bin"), QStringLiteral("v2 100%;x.bin")}) {
        const QString path = writeFile(QStringLiteral("local.bin"), content);
        FtpClient client;
        prepare(client, Served, path, name);
        QSignalSpy finished(&client, &FtpClient::finished);
        client.upload();
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_EQ(finished.at(0).at(0).value<FtpClient::Outcome>(), FtpClient::Outcome::Stored) << name.toStdString();
        EXPECT_TRUE(m_ftp.storedFile(Served, name) == content) << name.toStdString();
    }
}

TEST_F(FtpClientTest, FailuresCarryTheReason)
{
    const QString path = writeFile(QStringLiteral("fw.bin"), QByteArray(1000, 'x'));
    struct Case {
        QString host;
        QString remoteFile;
        QString textStart; // what the error text starts with
        bool contacts; // whether the server saw a connection
    };
    // The cases that must not reach the server come first: a server that was
    // reached may still be logging its session when the next case starts.
    const Case cases[] = {
        {Silent, QStringLiteral("fw.bin"), QString(), false},
        {QStringLiteral("127.0.5.1/../x"), QStringLiteral("fw.bin"), QStringLiteral("Invalid remote host"), false},
        {QStringLiteral("printer.example"), QStringLiteral("fw.bin"), QStringLiteral("Invalid remote host"), false},
        {Served, QStringLiteral("fw.bin\r\nDELE x"), QStringLiteral("Invalid remote file name"), false},
        {Refusing, QStringLiteral("fw.bin"), QStringLiteral("530 "), true},
        {NoDirectory, QStringLiteral("fw.bin"), QStringLiteral("550 "), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.toStdString() + " " + c.remoteFile.toStdString());
        FtpClient client;
        prepare(client, c.host, path, c.remoteFile);
        QSignalSpy finished(&client, &FtpClient::finished);
        QSignalSpy ended(&client, &FtpClient::endTransfer);
        const int eventsBefore = int(m_ftp.events().size());
        client.upload();
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_EQ(finished.at(0).at(0).value<FtpClient::Outcome>(), FtpClient::Outcome::Failed);
        const QString text = finished.at(0).at(1).toString();
        EXPECT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.startsWith(c.textStart)) << text.toStdString();
        EXPECT_FALSE(text.contains(Password));
        EXPECT_EQ(ended.count(), 0);
        if (!c.contacts) {
            EXPECT_EQ(m_ftp.events().size(), eventsBefore);
        }
    }
    EXPECT_FALSE(m_ftp.events().filter(QStringLiteral("received")).size() > 0);
}

TEST_F(FtpClientTest, AbortEndsAStalledTransferAtOnce)
{
    const QString path = writeFile(QStringLiteral("fw.bin"), FtpServer::randomContent(300000));
    FtpClient client;
    prepare(client, Stalling, path, QStringLiteral("fw.bin"));
    QSignalSpy finished(&client, &FtpClient::finished);
    client.upload();
    ASSERT_TRUE(m_ftp.waitForEvent(QStringLiteral("stall ") + Stalling));
    EXPECT_TRUE(client.isLoggedOn());
    QTest::qWait(200);
    EXPECT_TRUE(finished.isEmpty());

    client.abort();
    // The server's answers to the abort and the removal end the session, not
    // the drain time-out of one stuck in the stall.
    ASSERT_TRUE(finished.wait(FtpClient::DefaultDrainTimeoutMs / 2));
    EXPECT_EQ(finished.at(0).at(0).value<FtpClient::Outcome>(), FtpClient::Outcome::Aborted);
    EXPECT_EQ(finished.at(0).at(1).toString(), QString());
    EXPECT_FALSE(client.isBusy());
    // Nothing of the dropped session follows, and the server never got the whole file.
    QSignalSpy later(&client, &FtpClient::finished);
    QSignalSpy progress(&client, &FtpClient::transfer);
    QTest::qWait(1500);
    EXPECT_TRUE(later.isEmpty());
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_TRUE(m_ftp.events().filter(QStringLiteral("received")).isEmpty());

    // The client serves the next session as usual.
    const QString other = writeFile(QStringLiteral("next.bin"), QByteArray("next"));
    prepare(client, Served, other, QStringLiteral("next.bin"));
    client.upload();
    ASSERT_TRUE(later.wait(20000));
    EXPECT_EQ(later.at(0).at(0).value<FtpClient::Outcome>(), FtpClient::Outcome::Stored);
    EXPECT_EQ(m_ftp.storedFile(Served, QStringLiteral("next.bin")), QByteArray("next"));
}

TEST_F(FtpClientTest, DestroyingTheClientMidTransferDoesNotWaitForTheServer)
{
    const QString path = writeFile(QStringLiteral("fw.bin"), FtpServer::randomContent(300000));
    QElapsedTimer clock;
    {
        FtpClient client;
        prepare(client, Stalling, path, QStringLiteral("fw.bin"));
        client.upload();
        ASSERT_TRUE(m_ftp.waitForEvent(QStringLiteral("stall ") + Stalling));
        // Held still, the server answers nothing: a destructor that waited
        // for the worker would sit out its drain time-out.
        m_ftp.pause();
        clock.start();
    }
    const qint64 destroying = clock.elapsed();
    m_ftp.resume();
    EXPECT_LT(destroying, FtpClient::DefaultDrainTimeoutMs / 4);
    QTest::qWait(1200); // the worker winds down meanwhile, touching nothing of the client
    EXPECT_TRUE(m_ftp.events().filter(QStringLiteral("received")).isEmpty());
}

// Aborts the session with the server held still and says whether abort()
// came back without its answer: the session, whose end waits for the
// server's verdict on the removal, must not be over yet.
static bool abortsBeforeTheServerAnswers(FtpClient &client, FtpServer &server, const QSignalSpy &finished)
{
    server.pause();
    const FtpClient::Outcome outcome = client.abort();
    QCoreApplication::processEvents();
    const bool waiting = finished.isEmpty();
    server.resume();
    EXPECT_EQ(outcome, FtpClient::Outcome::Aborted);
    return waiting;
}

// The commands a server received, from the first ABOR on.
static QStringList fromAbort(const QStringList &commands)
{
    const qsizetype at = commands.indexOf(QStringLiteral("ABOR"));
    return at < 0 ? QStringList() : commands.mid(at);
}

TEST_F(FtpClientTest, AbortMidTransferAbortsRemovesTheFileAndLogsOff)
{
    struct Case {
        const char *name;
        QString host;
        int size;
        bool allOut; // abort once curl has handed every byte over, while the server still reads
    };
    const Case cases[] = {
        {"stalled server", Stalling, 4 * 1024 * 1024, false},
        {"slow server, data flowing", Slow, 4 * 1024 * 1024, false},
        {"slow server, every byte out", Slow, 1024 * 1024, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_ftp.firmwareDir(c.host) + QStringLiteral("/fw.bin"));
        const QString path = writeFile(QStringLiteral("fw.bin"), FtpServer::randomContent(c.size));
        FtpClient client;
        prepare(client, c.host, path, QStringLiteral("fw.bin"));
        QSignalSpy finished(&client, &FtpClient::finished);
        qint64 sent = 0;
        QObject::connect(&client, &FtpClient::transfer, [&](qint64 bytes) { sent = bytes; });
        const int commandsBefore = int(m_ftp.commands(c.host).size());
        client.upload();
        // The server reads 1 MB at 256 KB/s; curl hands it over in a moment.
        ASSERT_TRUE(waitUntil(
            [&] { return c.allOut ? m_ftp.storedSize(c.host, QStringLiteral("fw.bin")) >= c.size / 2 : sent > 0; },
            15000));
        ASSERT_TRUE(finished.isEmpty());

        EXPECT_TRUE(abortsBeforeTheServerAnswers(client, m_ftp, finished));
        ASSERT_TRUE(finished.wait(FtpClient::DefaultDrainTimeoutMs));
        EXPECT_EQ(finished.at(0).at(0).value<FtpClient::Outcome>(), FtpClient::Outcome::Aborted);
        EXPECT_EQ(finished.at(0).at(1).toString(), QString());

        // The worker goes on without the client: abort on the control
        // connection, remove the partial file, log off.
        const QStringList expected{QStringLiteral("ABOR"), QStringLiteral("DELE fw.bin"), QStringLiteral("QUIT")};
        auto commands = [&] { return m_ftp.commands(c.host).mid(commandsBefore); };
        EXPECT_TRUE(waitUntil([&] { return fromAbort(commands()) == expected; }, 10000))
            << commands().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(m_ftp.events().contains(QStringLiteral("received %1 fw.bin").arg(c.host)));
        EXPECT_FALSE(QFile::exists(m_ftp.firmwareDir(c.host) + QStringLiteral("/fw.bin")));
    }
}

// A server like vsftpd serves one command at a time: while an upload's data
// flows it reads neither ABOR nor anything else, so only the data connection
// can tell it of the abort, and only a reset tells it the file is cut.
TEST_F(FtpClientTest, AbortAgainstAServerThatReadsTheDataFirstResetsTheDataAndWaitsForTheRemoval)
{
    const QString Removes = QStringLiteral("127.0.5.11");
    const QString Keeps = QStringLiteral("127.0.5.12");
    const QString Mute = QStringLiteral("127.0.5.13");
    FtpServer serial;
    FtpServer::Options options;
    options.serial = true;
    options.rate = 512 * 1024;
    options.addresses = {Removes, Keeps, Mute};
    options.keep = {Keeps};
    options.mute = {Mute};
    options.password = Password;
    ASSERT_TRUE(serial.start(options)) << serial.errorText().toStdString();

    struct Case {
        const char *name;
        QString host;
        int size;
        bool removed;
    };
    const Case cases[] = {
        {"data still flowing", Removes, 4 * 1024 * 1024, true},
        // The whole file fits in the socket buffers: curl has handed all of
        // it over long before the server has read it.
        {"every byte handed to the socket", Removes, 1024 * 1024, true},
        {"removal refused", Keeps, 4 * 1024 * 1024, false},
        {"server silent after the data", Mute, 4 * 1024 * 1024, false},
    };
    const int drainMs = 1500;
    const QString name = QStringLiteral("fw.bin");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(serial.firmwareDir(c.host) + QLatin1Char('/') + name);
        const QString reset = QStringLiteral("reset %1 %2").arg(c.host, name);
        const qsizetype resetsBefore = serial.events().count(reset);
        const QString path = writeFile(name, FtpServer::randomContent(c.size));
        FtpClient client;
        prepare(client, c.host, path, name);
        client.setRemotePort(serial.port());
        client.setDrainTimeout(drainMs);
        QSignalSpy finished(&client, &FtpClient::finished);
        client.upload();
        ASSERT_TRUE(waitUntil([&] { return serial.storedSize(c.host, name) >= 256 * 1024; }, 15000));
        ASSERT_TRUE(finished.isEmpty());

        EXPECT_TRUE(abortsBeforeTheServerAnswers(client, serial, finished));
        ASSERT_TRUE(finished.wait(drainMs + 5000));
        EXPECT_EQ(finished.at(0).at(0).value<FtpClient::Outcome>(), FtpClient::Outcome::Aborted);
        EXPECT_EQ(finished.at(0).at(1).toString(),
                  c.removed ? QString() : QStringLiteral("Canceled: a partial file may remain"));

        EXPECT_TRUE(waitUntil([&] { return serial.events().count(reset) > resetsBefore; }, 10000));
        EXPECT_FALSE(serial.events().contains(QStringLiteral("received %1 %2").arg(c.host, name)));
        const qint64 left = serial.storedSize(c.host, name);
        if (c.removed) {
            EXPECT_EQ(left, -1);
        } else {
            EXPECT_GT(left, 0);
            EXPECT_LT(left, c.size);
        }
    }
}

TEST_F(FtpClientTest, AServerThatNeverAnswersQuitHoldsNeitherTheCallerNorTheSession)
{
    const QByteArray content = FtpServer::randomContent(200000);
    const QString path = writeFile(QStringLiteral("fw.bin"), content);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        FtpClient client;
        prepare(client, QuitStalling, path, QStringLiteral("fw.bin"));
        QSignalSpy finished(&client, &FtpClient::finished);
        QSignalSpy ended(&client, &FtpClient::endTransfer);
        const int stallsBefore = int(m_ftp.events().count(QStringLiteral("quit-stall ") + QuitStalling));
        const QString closed = QStringLiteral("disconnect ") + QuitStalling;
        const qsizetype closedBefore = m_ftp.events().count(closed);
        const auto closedNow = [&] { return m_ftp.events().count(closed) > closedBefore; };
        QElapsedTimer clock;
        qint64 finishedAt = -1;
        QObject::connect(&client, &FtpClient::finished, &client, [&] { finishedAt = clock.elapsed(); });
        clock.start();
        client.upload();
        // The stored file is told before logging off.
        ASSERT_TRUE(ended.wait(20000));
        EXPECT_TRUE(finished.isEmpty());
        ASSERT_TRUE(waitUntil(
            [&] { return m_ftp.events().count(QStringLiteral("quit-stall ") + QuitStalling) > stallsBefore; }));
        if (cancel) {
            // Already stored: Cancel leaves it, and does not wait for the server.
            EXPECT_EQ(client.abort(), FtpClient::Outcome::Stored);
            ASSERT_TRUE(finished.wait(5000));
        } else {
            // The worker's own time-out ends the logoff, long before curl's two minutes.
            ASSERT_TRUE(finished.wait(15000));
            EXPECT_LT(clock.elapsed(), 15000);
        }
        ASSERT_TRUE(waitUntil(closedNow, 10000));
        if (cancel) {
            // The worker gives up on QUIT, closing the session's connection,
            // seconds after it was sent; a Cancel or a finished() that waited
            // for it would come within moments of the close.
            EXPECT_GT(clock.elapsed() - finishedAt, 1000);
        }
        EXPECT_EQ(finished.at(0).at(0).value<FtpClient::Outcome>(), FtpClient::Outcome::Stored);
        EXPECT_EQ(ended.count(), 1);
        EXPECT_TRUE(m_ftp.storedFile(QuitStalling, QStringLiteral("fw.bin")) == content);
        EXPECT_FALSE(m_ftp.commands(QuitStalling).contains(QStringLiteral("DELE fw.bin")));
        EXPECT_FALSE(m_ftp.commands(QuitStalling).contains(QStringLiteral("ABOR")));
    }
}
