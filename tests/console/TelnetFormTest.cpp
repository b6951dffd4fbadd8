/*
 * Tests the telnet window TTelnetForm. TelnetRig sets up settings, a temporary database with at
 * most one loopback printer, and a data module; open() builds the window, which starts connecting
 * to the configured telnet port, and waits for connectFinished. Some tests feed text straight to
 * PrimaryTelnetDataAvailable. Others point the window at a refused port, a scripted telnet
 * service, a real telnet daemon, or a raw TCP peer that hangs up or resets. The scripted prompter
 * records each error box.
 */
#include "frmTelnet.h"

#include "ClosedPort.h"
#include "ScriptedPrompter.h"
#include "TelnetService.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "WaitUntil.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <memory>

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");

struct TelnetRig {
    // port 0: a port that refuses; printer false: an empty printer list.
    explicit TelnetRig(quint16 port, bool printer = true)
    {
        // Port 0 is replaced by closedPort(), a port on which nothing listens, so the connect is
        // refused.
        settings.setValue(QStringLiteral("Network"), QStringLiteral("TelnetPort"), port ? port : closedPort());
        if (printer)
            db.addPrinter(QStringLiteral("T1"), Loopback, QStringLiteral("Lab printer"));
        dmod = db.createDMod();
    }

    // Builds the window and waits for the end of its connect.
    bool open()
    {
        form = std::make_unique<TTelnetForm>(*dmod->PrinterInfo, prompter);
        QSignalSpy finished(form.get(), &TTelnetForm::connectFinished);
        // False if connectFinished does not arrive within five seconds.
        return finished.wait(5000) && !finished.isEmpty();
    }

    QStringList memoLines() const
    {
        const QString text = form->TelnetMemo->toPlainText();
        // An empty memo gives an empty list rather than one empty line.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    void typeLine(const QString &text) const
    {
        form->TelnetEdit->setFocus();
        QTest::keyClicks(form->TelnetEdit, text);
        QTest::keyClick(form->TelnetEdit, Qt::Key_Return);
    }

    TempSettings settings;
    ScriptedPrompter prompter;
    TempDatabase db;
    std::unique_ptr<TDMod> dmod;
    std::unique_ptr<TTelnetForm> form;
};

TEST(TelnetForm, EachChunkIsSplitAtLineEndsByItself)
{
    struct Case {
        const char *name;
        QStringList chunks;
        QStringList lines;
    };
    // Each chunk is split on its own: text split across chunks stays split ("ab" then "c"). Runs
    // of line ends give no empty lines, and trailing text with no line end still becomes a line.
    const Case cases[] = {
        {"two lines in one chunk", {QStringLiteral("abc\r\ndef\r\n")}, {QStringLiteral("abc"), QStringLiteral("def")}},
        {"only line ends", {QStringLiteral("\r\n\r\r\n\n")}, {}},
        {"a line in two chunks",
         {QStringLiteral("ab"), QStringLiteral("c\r\n")},
         {QStringLiteral("ab"), QStringLiteral("c")}},
        {"a prompt without line end", {QStringLiteral("OK\r\n> ")}, {QStringLiteral("OK"), QStringLiteral("> ")}},
        {"lone CR and lone LF",
         {QStringLiteral("x\ry\nz")},
         {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}},
        {"empty chunk", {QString()}, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh rig for each case, with no printer, so the memo starts empty.
        TelnetRig rig(0, false);
        ASSERT_TRUE(rig.open());
        for (const QString &chunk : test.chunks)
            rig.form->PrimaryTelnetDataAvailable(chunk);
        EXPECT_EQ(rig.memoLines(), test.lines);
    }
}

TEST(TelnetForm, AFailedConnectShowsItsErrorAndLeavesTheWindowUnconnected)
{
    struct Case {
        const char *name;
        bool printer; // false: empty printer list, empty host
        // For the empty host, any non-empty error text is accepted.
        const char *text; // nullptr: any non-empty text
    };
    for (const Case test : {Case{"refused port", true, "Connection refused"}, Case{"empty host", false, nullptr}}) {
        SCOPED_TRACE(test.name);
        TelnetRig rig(0, test.printer);
        // The rig builds no window until open().
        EXPECT_EQ(rig.form, nullptr);
        ASSERT_TRUE(rig.open());
        EXPECT_EQ(rig.form->host(), test.printer ? Loopback : QString());
        ASSERT_EQ(rig.prompter.shown().size(), 1);
        EXPECT_EQ(rig.prompter.shown().first().kind, Prompter::Kind::Error);
        if (test.text)
            EXPECT_EQ(rig.prompter.lastText(), QString::fromLatin1(test.text));
        else
            EXPECT_FALSE(rig.prompter.lastText().isEmpty());
        EXPECT_FALSE(rig.form->isConnected());

        // Enter sends nothing and keeps the typed text.
        QSignalSpy closed(rig.form.get(), &QDialog::finished);
        // With no connection, Enter sends nothing and does not clear the edit.
        rig.typeLine(QStringLiteral("typed"));
        EXPECT_EQ(rig.form->TelnetEdit->text(), QStringLiteral("typed"));
        // Escape is no way out either.
        QTest::keyClick(rig.form->TelnetEdit, Qt::Key_Escape);
        // Gives a queued close time to run before checking that none happened.
        QTest::qWait(50);
        EXPECT_TRUE(closed.isEmpty());
        EXPECT_EQ(rig.prompter.shown().size(), 1);
    }
}

TEST(TelnetForm, TalksToThePrinterTelnetServiceAndClosesWhenItHangsUp)
{
    TelnetService service(QStringLiteral("Simulated printer"));
    ASSERT_TRUE(service.listen(QHostAddress(Loopback), 0));
    QSignalSpy received(&service, &TelnetService::lineReceived);
    TelnetRig rig(service.port());
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.form->isConnected());
    EXPECT_EQ(rig.form->windowTitle(), QStringLiteral("Telnet"));

    // The banner arrives with the protocol's commands stripped.
    ASSERT_TRUE(waitUntil([&] { return rig.memoLines().contains(QStringLiteral("Simulated printer")); }));
    // The service learns the terminal type through telnet negotiation; "dumb" shows the window
    // answered it.
    ASSERT_TRUE(waitUntil([&] { return service.terminalType() == "dumb"; }));
    for (const QString &line : rig.memoLines())
        EXPECT_FALSE(line.contains(QChar(0xff))) << line.toStdString();

    rig.typeLine(QStringLiteral("print status"));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.last().at(0).toByteArray(), QByteArray("print status"));
    // Enter clears the edit once the line is sent.
    EXPECT_TRUE(rig.form->TelnetEdit->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return rig.memoLines().contains(QStringLiteral("OK")); }));
    // The window does not echo the line itself.
    EXPECT_FALSE(rig.memoLines().contains(QStringLiteral("print status")));

    // An empty line is a line end alone.
    rig.typeLine(QString());
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    // An empty line arrives at the service as an empty line.
    EXPECT_EQ(received.last().at(0).toByteArray(), QByteArray());

    QSignalSpy closed(rig.form.get(), &QDialog::finished);
    // The service hangs up on "quit"; the window closes with no error box.
    rig.typeLine(QStringLiteral("quit"));
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
    EXPECT_FALSE(rig.form->isConnected());
}

// busybox's telnetd runs /bin/cat behind a terminal: each line comes back.
TEST(TelnetForm, WorksWithARealTelnetDaemon)
{
    const QString busybox = QStringLiteral("/usr/bin/busybox");
    QProcess list;
    list.start(busybox, {QStringLiteral("--list")});
    // Skipped when busybox does not list telnetd.
    if (!list.waitForFinished(5000) || !list.readAllStandardOutput().split('\n').contains("telnetd"))
        GTEST_SKIP() << "busybox-static with telnetd is not installed";
    // A port with no listener, free for the daemon to bind.
    const quint16 port = closedPort();
    QProcess daemon;
    // -F keeps the daemon in the foreground so this QProcess owns it and can stop it; -l runs
    // /bin/cat, which echoes each line.
    daemon.start(busybox,
                 {QStringLiteral("telnetd"), QStringLiteral("-F"), QStringLiteral("-b"),
                  QStringLiteral("%1:%2").arg(Loopback).arg(port), QStringLiteral("-l"), QStringLiteral("/bin/cat")});
    ASSERT_TRUE(daemon.waitForStarted(5000));
    // Stops the daemon however the test ends: terminate first, kill if it is still running after
    // three seconds.
    const auto stop = qScopeGuard([&] {
        daemon.terminate();
        if (!daemon.waitForFinished(3000)) {
            daemon.kill();
            daemon.waitForFinished(3000);
        }
    });
    // Retries until the daemon accepts connections, since the start of the process does not mean
    // it is listening yet.
    ASSERT_TRUE(waitUntil([&] {
        QTcpSocket probe;
        probe.connectToHost(Loopback, port);
        return probe.waitForConnected(200);
    }));

    TelnetRig rig(port);
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.form->isConnected());
    rig.typeLine(QStringLiteral("hello printer"));
    // The line comes back through cat, showing it was sent and read.
    ASSERT_TRUE(waitUntil([&] { return rig.memoLines().contains(QStringLiteral("hello printer")); }));
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
    for (const QString &line : rig.memoLines())
        EXPECT_FALSE(line.contains(QChar(0xff))) << line.toStdString();
}

// A peer that drops the connection on the first line it reads: in order
// (the printer hanging up) or with a reset (a connection that broke).
TEST(TelnetForm, ABrokenConnectionShowsItsErrorAndAHangUpDoesNot)
{
    struct Case {
        const char *name;
        bool reset;
        QStringList boxes;
    };
    // A reset must show the system's error text in one box; an orderly hang-up shows none.
    const Case cases[] = {
        {"reset", true, {QStringLiteral("Connection reset by peer")}},
        {"hang-up", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer peer;
        ASSERT_TRUE(peer.listen(QHostAddress(Loopback), 0));
        QByteArray got;
        QObject::connect(&peer, &QTcpServer::newConnection, [&] {
            QTcpSocket *socket = peer.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                got += socket->readAll();
                // Waits until a whole line has arrived before dropping the connection.
                if (!got.contains("\r\n"))
                    return;
                if (c.reset) {
                    // SO_LINGER on with a zero timeout makes abort send a reset instead of an
                    // orderly close.
                    const linger hard{1, 0};
                    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                    socket->abort();
                } else {
                    socket->disconnectFromHost();
                }
                socket->deleteLater();
            });
        });
        TelnetRig rig(peer.serverPort());
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(rig.form->isConnected());
        QSignalSpy closed(rig.form.get(), &QDialog::finished);
        rig.typeLine(QStringLiteral("status"));
        ASSERT_TRUE(closed.wait(5000));
        // The window sends the typed line with a CRLF line end.
        EXPECT_EQ(got, QByteArray("status\r\n"));
        EXPECT_EQ(rig.prompter.texts(), c.boxes);
        for (const ScriptedPrompter::Shown &box : rig.prompter.shown())
            EXPECT_EQ(box.kind, Prompter::Kind::Error);
        EXPECT_FALSE(rig.form->isConnected());
    }
}

} // namespace
