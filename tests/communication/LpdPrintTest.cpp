/*
 * Drives LpdPrint against an in-process LpdSink on loopback. It checks the exact bytes each job
 * puts on the wire, the sink's parsed view of them, and the signals LpdPrint emits. Each test
 * writes the file into a temporary folder, calls print(), then polls the sink until enough jobs
 * have closed. A missing file is reported inside print(), while a file removed after print() is
 * noticed only once connected.
 */
#include "LpdPrint.h"

#include "ClosedPort.h"
#include "FileBytes.h"
#include "LpdSink.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");

// The simulator's line printer daemon on loopback, and a folder for the file
// to print.
class LpdPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed temporary folder or listen stops the test here, so no test runs without a sink
        // to print to.
        ASSERT_TRUE(m_dir.isValid());
        QString error;
        ASSERT_TRUE(m_sink.listen(QHostAddress(Loopback), 0, &error)) << error.toStdString();
    }

    QString filePath() const { return QDir(m_dir.path()).filePath(QStringLiteral("toftest.txt")); }

    // The jobs the daemon has seen once `count` of them have ended.
    QList<LpdJob> endedJobs(int count) const
    {
        // The wait is a non-fatal check, so on timeout the caller still gets whatever jobs exist
        // and its own size assertion reports the shortfall.
        EXPECT_TRUE(waitUntil([&] {
            const QList<LpdJob> jobs = m_sink.jobs();
            // A job counts only once closed, so callers never compare bytes the sink is still
            // receiving.
            return jobs.size() >= count
                   && std::all_of(jobs.cbegin(), jobs.cend(), [](const LpdJob &j) { return j.closed; });
        }));
        return m_sink.jobs();
    }

    QTemporaryDir m_dir;
    LpdSink m_sink;
};

} // namespace

TEST_F(LpdPrintTest, SendsTheJobAndTheFileByteForByteAndCloses)
{
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"ten bytes", QByteArray("0123456789")},
        {"any byte values", QByteArray("\x00\x01\n\xff\x00tail\x03", 10)},
        // No data file, and the connection is closed all the same.
        {"empty", QByteArray()},
    };
    LpdPrint print;
    QSignalSpy connected(&print, &LpdPrint::connected);
    QSignalSpy errors(&print, &LpdPrint::error);
    QSignalSpy missing(&print, &LpdPrint::fileMissing);
    int printed = 0;
    for (const auto &test : cases) {
        // One file path and one LpdPrint serve every case, so each case overwrites the content and
        // adds exactly one job at the sink.
        writeFileBytes(filePath(), test.content);
        print.print(Loopback, m_sink.port(), filePath());
        const QList<LpdJob> jobs = endedJobs(++printed);
        ASSERT_EQ(jobs.size(), printed) << test.name;
        const LpdJob &job = jobs.last();
        // Every job starts with the header for queue "raw"; with content, a data-file line, the
        // bytes and a trailing NUL follow. For "ten bytes" that line reads "10 dfa001Bogus.txt",
        // whatever the local file is called.
        QByteArray expected("\x02raw\n");
        if (!test.content.isEmpty())
            expected += "\x03" + QByteArray::number(test.content.size()) + " dfa001Bogus.txt\n" + test.content
                        + QByteArray(1, '\0');
        EXPECT_EQ(job.received, expected) << test.name;
        EXPECT_EQ(job.queue, QByteArray("raw")) << test.name;
        ASSERT_EQ(job.files.size(), test.content.isEmpty() ? 0 : 1) << test.name;
        if (!test.content.isEmpty()) {
            EXPECT_EQ(job.files[0].kind, LpdFile::Data);
            EXPECT_EQ(job.files[0].content, test.content) << test.name;
            EXPECT_TRUE(job.files[0].complete) << test.name;
        }
        ASSERT_EQ(connected.size(), printed) << test.name;
        // A successful connection is reported through connected with code 0.
        EXPECT_EQ(connected.last().at(0).toInt(), 0) << test.name;
    }
    EXPECT_EQ(errors.size(), 0);
    EXPECT_EQ(missing.size(), 0);
}

TEST_F(LpdPrintTest, AMissingFileIsReportedAndNoConnectionIsMade)
{
    LpdPrint print;
    QSignalSpy connected(&print, &LpdPrint::connected);
    QSignalSpy missing(&print, &LpdPrint::fileMissing);
    print.print(Loopback, m_sink.port(), filePath());
    // Checked right after print() without waiting, so the missing file is reported inside the call
    // itself.
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing[0].at(0).toString(), filePath());

    // The next print is the daemon's first job: the missing file opened none.
    writeFileBytes(filePath(), "label");
    print.print(Loopback, m_sink.port(), filePath());
    const QList<LpdJob> jobs = endedJobs(1);
    ASSERT_EQ(jobs.size(), 1);
    // value(0) yields a default file when the job has none, so this fails on content instead of
    // indexing past the end.
    EXPECT_EQ(jobs[0].files.value(0).content, QByteArray("label"));
    EXPECT_EQ(connected.size(), 1);
    EXPECT_EQ(missing.size(), 1);
}

TEST_F(LpdPrintTest, AFileGoneOnceConnectedLeavesTheJobWithoutDataAndClosesIt)
{
    LpdPrint print;
    QSignalSpy missing(&print, &LpdPrint::fileMissing);
    writeFileBytes(filePath(), "label");
    print.print(Loopback, m_sink.port(), filePath());
    // The connection is made later, in the event loop.
    ASSERT_TRUE(QFile::remove(filePath()));
    const QList<LpdJob> jobs = endedJobs(1);
    ASSERT_EQ(jobs.size(), 1);
    // Removing the file before control returns to the event loop leaves only the job header on the
    // wire, so LpdPrint opens the file after connecting and still closes the job.
    EXPECT_EQ(jobs[0].received, QByteArray("\x02raw\n"));
    EXPECT_TRUE(jobs[0].files.isEmpty());
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing[0].at(0).toString(), filePath());
}

TEST_F(LpdPrintTest, EachFailedConnectionIsReportedAndSendsNothing)
{
    const quint16 refusing = closedPort();
    const struct {
        const char *name;
        QString host;
        int port;
        bool asConnectOutcome; // refused by the peer, or not even started
        int code;
    } cases[] = {
        {"refused", Loopback, refusing, true, 10061},
        {"no address", QStringLiteral("printer.invalid"), 515, false, 11001},
        {"port zero", Loopback, 0, false, 116},
    };
    writeFileBytes(filePath(), "label");
    LpdPrint print;
    QSignalSpy connected(&print, &LpdPrint::connected);
    QSignalSpy errors(&print, &LpdPrint::error);
    for (const auto &test : cases) {
        // A stream of the same failure: each press gives its own report.
        for (int press = 1; press <= 2; ++press) {
            // Clearing both spies before each press lets the size check prove that this print
            // alone gave exactly one report.
            connected.clear();
            errors.clear();
            print.print(test.host, test.port, filePath());
            // A refused connection arrives through connected with its code, while the reserved
            // .invalid host and port 0 never start connecting and arrive through error instead.
            QSignalSpy &outcome = test.asConnectOutcome ? connected : errors;
            ASSERT_TRUE(waitUntil([&] { return !outcome.isEmpty(); })) << test.name << " press " << press;
            ASSERT_EQ(outcome.size(), 1) << test.name;
            EXPECT_EQ(outcome[0].at(0).toInt(), test.code) << test.name;
            EXPECT_FALSE(outcome[0].at(1).toString().isEmpty()) << test.name;
            EXPECT_TRUE((test.asConnectOutcome ? errors : connected).isEmpty()) << test.name;
        }
    }
    EXPECT_TRUE(m_sink.jobs().isEmpty());
}
