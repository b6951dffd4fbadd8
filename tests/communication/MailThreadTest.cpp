/*
 * Drives SMTPThread end to end: each test queues notification mails with SendMail, waits on the
 * mailFinished signal, and checks either what a local SmtpServer received or the boxes the
 * ScriptedPrompter recorded through BackgroundErrors. Successful sends are checked header by
 * header and in queue order. The failure tests cover a refused port, empty or malformed server
 * names, a server that never greets, destroying the sender during a hanging send, and failures
 * that arrive while an earlier box is still open. In mailFinished, argument 0 is read as a running
 * send number and argument 1 as the error text.
 */
#include "ClosedPort.h"
#include "ErrorLog.h"
#include "FakeMainWindow.h"
#include "LogStamp.h"
#include "MailThread.h"
#include "ScriptedPrompter.h"
#include "SmtpServer.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {
// Builds the mail every test sends, varying only the printer name line and the recipients; the two
// body lines reach the server joined and ended by CRLF.
MailMessage notification(const QString &name, const QStringList &recipients)
{
    MailMessage m;
    m.setFrom(QStringLiteral("Fleet Console"), QStringLiteral("127.0.1.9@localhost"));
    m.setRecipients(recipients);
    m.setSubject(QStringLiteral("Printer Notification"));
    m.setBodyLines({QStringLiteral("Printer Name: ") + name, QStringLiteral("Message: Head Is Up")});
    return m;
}

// Every failure box starts with this text, including the \n\r pair in that order, so each exact
// comparison below depends on it.
const QString FailurePrefix = QStringLiteral("Printer EMail Notification Failed.\n\r");
} // namespace

TEST(MailThread, DeliversToEveryRecipientOverRealSmtp)
{
    SmtpServer smtp;
    ASSERT_TRUE(smtp.start()) << smtp.errorText().toStdString();
    ScriptedPrompter prompter;
    FakeMainWindow window;
    BackgroundErrors errors(window, prompter);
    SMTPThread sender(errors);
    // The spy is connected before SendMail so that a send finishing quickly is still counted.
    QSignalSpy finished(&sender, &SMTPThread::mailFinished);

    // One recipient carries a display name: the envelope must get only the bare address, while the
    // To header keeps each entry as given, joined by commas without spaces.
    sender.SendMail(
        notification(QStringLiteral("P1"), {QStringLiteral("one@example.org"), QStringLiteral("Two <two@example.org>"),
                                            QStringLiteral("three@example.org")}),
        QStringLiteral("127.0.0.1"), smtp.port());
    ASSERT_TRUE(finished.wait(20000));
    // An empty error text in argument 1 marks success.
    EXPECT_EQ(finished.at(0).at(1).toString(), QString());
    // mailFinished can come before the server has stored the message, so the server is waited on
    // separately.
    ASSERT_TRUE(smtp.waitForMessages(1));

    const SmtpServer::Message m = smtp.messages().at(0);
    EXPECT_EQ(m.mailFrom, QStringLiteral("127.0.1.9@localhost"));
    EXPECT_EQ(m.rcptTos, (QStringList{QStringLiteral("one@example.org"), QStringLiteral("two@example.org"),
                                      QStringLiteral("three@example.org")}));
    EXPECT_EQ(m.header("To"), QByteArray("one@example.org,Two <two@example.org>,three@example.org"));
    EXPECT_EQ(m.header("From"), QByteArray("\"Fleet Console\" <127.0.1.9@localhost>"));
    EXPECT_EQ(m.header("Subject"), QByteArray("Printer Notification"));
    EXPECT_FALSE(m.header("Date").isEmpty());
    EXPECT_TRUE(m.header("Message-ID").endsWith("@localhost>"));
    EXPECT_EQ(m.body(), QByteArray("Printer Name: P1\r\nMessage: Head Is Up\r\n"));
    // A successful send opens no box.
    EXPECT_TRUE(prompter.shown().isEmpty());
}

TEST(MailThread, SendsQueuedMailsOneAfterAnotherInOrder)
{
    SmtpServer smtp;
    ASSERT_TRUE(smtp.start()) << smtp.errorText().toStdString();
    ScriptedPrompter prompter;
    FakeMainWindow window;
    BackgroundErrors errors(window, prompter);
    SMTPThread sender(errors);
    QSignalSpy finished(&sender, &SMTPThread::mailFinished);

    const QStringList names = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    // All three mails are queued without waiting, so the sender itself must keep them queued and
    // send them in call order.
    for (const QString &name : names)
        sender.SendMail(notification(name, {QStringLiteral("ops@example.org")}), QStringLiteral("127.0.0.1"),
                        smtp.port());
    // Both the server and the three finishes are waited on, since either can lag behind the other.
    ASSERT_TRUE(smtp.waitForMessages(3));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 10000);

    const QList<SmtpServer::Message> got = smtp.messages();
    ASSERT_EQ(got.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(got[i].body().startsWith(("Printer Name: " + names[i] + "\r\n").toUtf8())) << i;
        // Argument 0 numbers the sends of this sender from 1, so the finish at index i carries i +
        // 1.
        EXPECT_EQ(finished.at(i).at(0).toULongLong(), quint64(i + 1));
    }
}

TEST(MailThread, RefusedConnectionShowsTheFailureBoxOnce)
{
    ScriptedPrompter prompter;
    FakeMainWindow window;
    BackgroundErrors errors(window, prompter);
    SMTPThread sender(errors);
    QSignalSpy finished(&sender, &SMTPThread::mailFinished);
    // Nothing listens on this port, so the connect is refused at once instead of timing out.
    const quint16 port = closedPort();

    sender.SendMail(notification(QStringLiteral("P1"), {QStringLiteral("a@example.org")}), QStringLiteral("127.0.0.1"),
                    port);
    ASSERT_TRUE(finished.wait(20000));
    QTRY_COMPARE(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].kind, Prompter::Kind::Error);
    EXPECT_EQ(prompter.shown()[0].buttons, int(Prompter::Ok));
    // After the prefix, the box names host:port and then the system's reason for the refusal.
    EXPECT_EQ(prompter.shown()[0].text,
              FailurePrefix
                  + QStringLiteral("Couldn't connect to server (127.0.0.1:%1): Connection refused").arg(port));
    // Nothing is retried.
    EXPECT_FALSE(finished.wait(300));
    EXPECT_EQ(prompter.shown().size(), 1);
}

TEST(MailThread, EmptyOrOddServerNameFailsWithTheBox)
{
    // The null name and the whitespace-only name both count as no server configured, while a name
    // with / and ? is rejected as invalid, so port 2525 is never contacted in any case.
    const struct {
        QString server;
        QString error;
    } cases[] = {
        {QString(), QStringLiteral("Couldn't resolve host name: no mail server is configured")},
        {QStringLiteral("   "), QStringLiteral("Couldn't resolve host name: no mail server is configured")},
        {QStringLiteral("mail/x?y"), QStringLiteral("Invalid mail server name 'mail/x?y'")},
    };
    // Each case gets its own prompter, window and sender, so each box count starts at zero.
    for (const auto &c : cases) {
        ScriptedPrompter prompter;
        FakeMainWindow window;
        BackgroundErrors errors(window, prompter);
        SMTPThread sender(errors);
        QSignalSpy finished(&sender, &SMTPThread::mailFinished);
        sender.SendMail(notification(QStringLiteral("P1"), {QStringLiteral("a@example.org")}), c.server, 2525);
        ASSERT_TRUE(finished.wait(10000));
        QTRY_COMPARE(prompter.shown().size(), 1);
        EXPECT_EQ(prompter.shown()[0].text, FailurePrefix + c.error) << c.server.toStdString();
    }
}

TEST(MailThread, SilentServerEndsWithTimeoutWhileGuiStaysResponsive)
{
    // A server that accepts and never greets.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held;
    // Accepted sockets are kept in held so the connection stays open without a greeting; they are
    // deleted at the end of the test.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });

    ScriptedPrompter prompter;
    FakeMainWindow window;
    BackgroundErrors errors(window, prompter);
    SMTPThread sender(errors);
    // Shortens the time-outs so the silent server ends the send well inside the 10 s wait below.
    sender.setTimeouts(1000, 1500);
    QSignalSpy finished(&sender, &SMTPThread::mailFinished);
    sender.SendMail(notification(QStringLiteral("P1"), {QStringLiteral("a@example.org")}), QStringLiteral("127.0.0.1"),
                    silent.serverPort());

    // The GUI thread keeps running events (here: accepting the connection) while the send waits.
    QTRY_COMPARE_WITH_TIMEOUT(held.size(), 1, 5000);
    // The connection is already accepted but the send is not finished yet, so the wait neither
    // blocks the test thread's events nor ends early.
    EXPECT_EQ(finished.count(), 0);
    ASSERT_TRUE(finished.wait(10000));
    QTRY_COMPARE(prompter.shown().size(), 1);
    // A time-out box names host:port but gives no further reason.
    EXPECT_EQ(prompter.shown()[0].text,
              FailurePrefix + QStringLiteral("Timeout was reached (127.0.0.1:%1)").arg(silent.serverPort()));
    qDeleteAll(held);
}

TEST(MailThread, DestroyingTheSenderAbortsAHangingSend)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    ScriptedPrompter prompter;
    QElapsedTimer clock;
    {
        FakeMainWindow window;
        BackgroundErrors errors(window, prompter);
        // The first mail hangs on the silent server and the second waits behind it, which is why
        // only one connection is expected.
        SMTPThread sender(errors); // default 60 s total time-out
        sender.SendMail(notification(QStringLiteral("P1"), {QStringLiteral("a@example.org")}),
                        QStringLiteral("127.0.0.1"), silent.serverPort());
        sender.SendMail(notification(QStringLiteral("P2"), {QStringLiteral("a@example.org")}),
                        QStringLiteral("127.0.0.1"), silent.serverPort());
        QTRY_COMPARE_WITH_TIMEOUT(held.size(), 1, 5000);
        // The clock starts just before the scope ends, so elapsed time mostly measures the
        // destructors aborting the send.
        clock.start();
    }
    // Ten seconds is far below the 60 s default, so passing shows the send was cut short and not
    // waited out.
    EXPECT_LT(clock.elapsed(), 10000);
    // Neither the aborted mail nor the one still queued is reported.
    EXPECT_TRUE(prompter.shown().isEmpty());
    qDeleteAll(held);
}

TEST(MailThread, FailuresWhileTheBoxIsOpenAreLoggedAndCountedInTheNextBox)
{
    // Each case sends batches of mails to a refusing server: the first batch
    // before any box, each later one while the box before it is open (the
    // box holds until that batch has failed). The last mail of a batch goes
    // to a malformed server name, so "the last error" can be told apart.
    const quint16 port = closedPort();
    // Expected error text for every mail of a batch except its last.
    const QString refused = QStringLiteral("Couldn't connect to server (127.0.0.1:%1): Connection refused").arg(port);
    const QString malformed = QStringLiteral("Invalid mail server name 'mail/x?y'");
    // Worked example for a burst while open {2, 40}: P1 is refused and opens the first box; P2
    // fails while that box is open; opening the box also sends 40 more, all failing while it
    // holds. The second box therefore counts 1 + 40 = 41, and its last error is the malformed name
    // of mail 42.
    const struct {
        const char *name;
        QList<int> batches;
        QStringList boxes;
    } cases[] = {
        {"one failure", {1}, {FailurePrefix + malformed}},
        {"one more while open",
         {1, 1},
         {FailurePrefix + malformed,
          FailurePrefix
              + QStringLiteral("1 more notification mail failed while the previous message was open. "
                               "Each was added to the error log, which keeps its 150 newest lines; the last error: ")
              + malformed}},
        // The second mail of the first batch fails while the first box is open.
        {"a burst while open",
         {2, 40},
         {FailurePrefix + refused,
          FailurePrefix
              + QStringLiteral("41 more notification mails failed while the previous message was open. "
                               "Each was added to the error log, which keeps its 150 newest lines; the last error: ")
              + malformed}},
        {"more while the second box is open",
         {1, 3, 2},
         {FailurePrefix + malformed,
          FailurePrefix
              + QStringLiteral("3 more notification mails failed while the previous message was open. "
                               "Each was added to the error log, which keeps its 150 newest lines; the last error: ")
              + malformed,
          FailurePrefix
              + QStringLiteral("2 more notification mails failed while the previous message was open. "
                               "Each was added to the error log, which keeps its 150 newest lines; the last error: ")
              + malformed}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ErrorLog log;
        FakeMainWindow window;
        // Gives the window this log so that every logged failure can be counted through lineAdded.
        window.log = &log;
        QSignalSpy logged(&log, &ErrorLog::lineAdded);
        ScriptedPrompter prompter;
        BackgroundErrors errors(window, prompter);
        SMTPThread sender(errors);
        QSignalSpy finished(&sender, &SMTPThread::mailFinished);

        int sent = 0;
        // Mails are numbered across batches through sent, so each log line can be matched to its
        // mail; the fourth argument is the label the log line carries.
        auto sendBatch = [&](int count) {
            for (int i = 0; i < count; ++i) {
                ++sent;
                const bool last = i + 1 == count;
                sender.SendMail(notification(QStringLiteral("P%1").arg(sent), {QStringLiteral("a@example.org")}),
                                last ? QStringLiteral("mail/x?y") : QStringLiteral("127.0.0.1"), port,
                                QStringLiteral("127.0.1.%1 (Head Is Up)").arg(sent));
            }
        };
        // expectedLines is the running total of mails sent; each box after the first batch holds
        // until that many lines are logged, that is, until all of its own batch has failed.
        int expectedLines = c.batches[0];
        for (int b = 1; b < c.batches.size(); ++b) {
            expectedLines += c.batches[b];
            const int batch = c.batches[b];
            const int untilLines = expectedLines;
            // Entries are used one per box in opening order. batch and untilLines are captured by
            // value because the loop variables end, while sendBatch and logged live for the whole
            // case.
            prompter.onOpen << [&sendBatch, batch] { sendBatch(batch); };
            prompter.holds << [&logged, untilLines] { return logged.count() >= untilLines; };
        }
        // Lower bound for the time stamps checked on the log lines.
        const QDateTime start = QDateTime::currentDateTime();
        sendBatch(c.batches[0]);

        ASSERT_TRUE(waitUntil(
            [&] {
                // The case is done only when every mail has finished, no box is open and the
                // expected number of boxes has been shown.
                return finished.count() == sent && prompter.openNow() == 0 && prompter.shown().size() == c.boxes.size();
            },
            30000))
            << finished.count() << " of " << sent << " ended, " << prompter.shown().size() << " boxes";
        // Nothing more comes later.
        EXPECT_FALSE(waitUntil([&] { return prompter.shown().size() > c.boxes.size(); }, 200));
        // Boxes never overlap: at most one is open at any moment.
        EXPECT_EQ(prompter.mostOpenAtOnce(), 1);
        EXPECT_EQ(prompter.texts(), c.boxes);
        for (const ScriptedPrompter::Shown &box : prompter.shown()) {
            EXPECT_EQ(box.kind, Prompter::Kind::Error);
            EXPECT_EQ(box.buttons, int(Prompter::Ok));
        }

        // Every failure is a line of the log with its time, in the order the
        // mails were sent.
        const QDateTime end = QDateTime::currentDateTime();
        // Every failure is logged, including those that were only counted in a box.
        ASSERT_EQ(logged.count(), sent);
        ASSERT_EQ(log.lines().size(), sent);
        int first = 1;
        for (int batch : c.batches) {
            for (int i = 0; i < batch; ++i) {
                const int n = first + i;
                const QString error = i + 1 == batch ? malformed : refused;
                // The log lists its newest line first, so mail n in send order sits at index sent
                // - n; with 3 mails sent, mail 1 is at index 2.
                EXPECT_TRUE(stampedBetween(
                    log.lines().at(sent - n),
                    QStringLiteral("Printer EMail Notification Failed - 127.0.1.%1 (Head Is Up) : ").arg(n) + error,
                    start, end))
                    << log.lines().at(sent - n).toStdString();
            }
            first += batch;
        }
    }
}
