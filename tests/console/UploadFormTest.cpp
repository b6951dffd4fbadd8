/*
 * Runs the firmware upload dialog offscreen against a local FTP test server. The server listens on
 * one port on several loopback addresses, one per printer, and can be told to refuse logons, lack
 * the directory, stall, go slowly or keep files. The fixture stores the FTP password and port in
 * temporary settings, builds the data module over a temporary database, and writes the firmware
 * file. A form made from a printer list and that file starts its run from StartTimer once shown.
 * Tests then read the server's event and command logs, the stored files, the tblUploadErrors rows
 * and the prompts that were recorded.
 */
#include "DateTime.h"
#include "FileBytes.h"
#include "FtpServer.h"
#include "PlainText.h"
#include "ScriptedPrompter.h"
#include "StatusPanels.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "WaitUntil.h"
#include "frmUpload.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// These texts are compared exactly against what the prompter recorded.
const QString ErrorsMessage = QStringLiteral(
    "Errors Occured During Upload!\n\n\rSee \"Upload Errors\" Report for Details.");
const QString CanceledMessage = QStringLiteral("Uploads Canceled!");
const QString CompleteMessage = QStringLiteral("Uploads Complete!");
// The same password goes into the settings and the server, so logons succeed unless the server is
// told to refuse.
const QString Password = QStringLiteral("SecretFirmware");

// Printer n gets address 127.0.6.n, counting from 1, so the server can tell the printers apart by
// address.
QString address(int n)
{
    return QStringLiteral("127.0.6.%1").arg(n);
}

} // namespace

// The upload dialog offscreen against pyftpdlib servers on loopback.
class UploadFormTest : public ::testing::Test
{
protected:
    // The password is stored before the data module is created, so the form built from it later
    // logs on with that password.
    void SetUp() override
    {
        ASSERT_TRUE(m_files.isValid());
        m_settings.setValue(QStringLiteral("Upload"), QStringLiteral("FtpPassword"), Password);
        m_dmod = m_db.createDMod();
    }

    // Servers on printers 1..count; the others in `options` as given.
    void startServers(int count, FtpServer::Options options = FtpServer::Options())
    {
        // The printer addresses are appended to any already in options. All of them share the one
        // port, which is written to FtpPort only after start because the server picks it.
        for (int i = 1; i <= count; ++i)
            options.addresses << address(i);
        options.password = Password;
        ASSERT_TRUE(m_ftp.start(options)) << m_ftp.errorText().toStdString();
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("FtpPort"), m_ftp.port());
    }

    QFileInfo firmware(const QByteArray &content, const QString &name = QStringLiteral("fw.bin"))
    {
        // The file is truncated, so reusing a name replaces the earlier content.
        const QString path = m_files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        return QFileInfo(path);
    }

    // Adds a row from an earlier run. Tests that add it expect a started run to have removed it,
    // while the cancel-before-start test expects it kept.
    void addStaleRow()
    {
        m_db.execute(QStringLiteral("INSERT INTO tblUploadErrors (IPAddr, FileName, ErrorMsg, ErrorTime) "
                                    "VALUES ('10.9.9.9', 'old.bin', 'old error', 'yesterday')"));
    }

    // Ordering by rowid keeps the rows in the order they were inserted.
    QList<QSqlRecord> errorRows() const
    {
        return m_db.select(
            QStringLiteral("SELECT IPAddr, FileName, ErrorMsg, ErrorTime FROM tblUploadErrors ORDER BY rowid"));
    }

    std::unique_ptr<TUploadForm> makeForm(const QStringList &addresses, const QFileInfo &file)
    {
        return std::make_unique<TUploadForm>(*m_dmod, m_prompter, addresses, file);
    }

    // Shows the dialog and waits for it to close by itself.
    void runToEnd(TUploadForm &form)
    {
        // The dialog runs and closes by itself, and 30 s bounds the whole run.
        QSignalSpy finished(&form, &QDialog::finished);
        form.show();
        ASSERT_TRUE(finished.wait(30000));
    }

    ScriptedPrompter m_prompter;
    TempSettings m_settings;
    TempDatabase m_db;
    std::unique_ptr<TDMod> m_dmod;
    FtpServer m_ftp;
    QTemporaryDir m_files;
};

// StartTimer is stopped before any event loop turns, so the run never begins. An empty list reads
// "0 of 0", and the title bar offers neither a close button nor a system menu.
TEST_F(UploadFormTest, OpensWithItsCaptionsAndPanels)
{
    auto form = makeForm({}, firmware("x"));
    form->StartTimer->stop();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Uploading"));
    EXPECT_EQ(form->ProcLabel->text(), QStringLiteral("Uploading To Printer 0 of 0"));
    EXPECT_EQ(form->CurrentLabel->text(), QStringLiteral("Current Printer:"));
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowSystemMenuHint);
    ASSERT_EQ(form->UploadStatusBar->panelCount(), 3);
    EXPECT_TRUE(form->UploadStatusBar->isGauge(0));
    EXPECT_EQ(form->UploadStatusBar->panelWidth(0), 100);
    EXPECT_EQ(form->UploadStatusBar->panelWidth(1), 225);
    EXPECT_EQ(form->UploadStatusBar->panelWidth(2), 50);
    EXPECT_EQ(form->UploadStatusBar->panelText(2), QStringLiteral("Idle"));
    EXPECT_EQ(form->StartTimer->interval(), 500);
}

TEST_F(UploadFormTest, ARefusedLogonIsOneRowAndTheNextPrinterIsServed)
{
    // Builds the options inline so the refusal rides along with the two servers.
    startServers(2, [] {
        FtpServer::Options o;
        o.refuse = {address(1)};
        return o;
    }());
    addStaleRow();
    const QByteArray content = FtpServer::randomContent(250000);
    const QFileInfo file = firmware(content);
    auto form = makeForm({address(1), address(2)}, file);
    const QDateTime before = QDateTime::currentDateTime();
    runToEnd(*form);
    const QDateTime after = QDateTime::currentDateTime();

    const QList<QSqlRecord> rows = errorRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toString(), address(1));
    EXPECT_EQ(rows[0].value(1).toString(), file.absoluteFilePath());
    const QString error = rows[0].value(2).toString();
    // The row holds the server's reply, starting with its 530 code and cut to at most 50
    // characters.
    EXPECT_TRUE(error.startsWith(QStringLiteral("530"))) << error.toStdString();
    EXPECT_LE(error.size(), 50);
    QStringList times;
    // The row's time is only known to fall between before and after. Every formatted second from
    // one before to one after is accepted, which allows for rounding at either edge.
    for (QDateTime t = before.addSecs(-1); t <= after.addSecs(1); t = t.addSecs(1))
        times << dateTimeText(t);
    EXPECT_TRUE(times.contains(rows[0].value(3).toString())) << rows[0].value(3).toString().toStdString();

    // The second printer still receives the whole file after the first one failed.
    EXPECT_TRUE(m_ftp.storedFile(address(2), QStringLiteral("fw.bin")) == content);
    EXPECT_EQ(m_prompter.texts(), QStringList{ErrorsMessage});
    EXPECT_EQ(m_prompter.shown().at(0).kind, Prompter::Kind::Information);
    // A run with errors still shows an Information box and ends Accepted.
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(UploadFormTest, AMissingDirectoryFailsThatPrinterOnly)
{
    startServers(3, [] {
        FtpServer::Options o;
        o.noDir = {address(2)};
        return o;
    }());
    const QByteArray content = FtpServer::randomContent(120000);
    auto form = makeForm({address(1), address(2), address(3)}, firmware(content));
    runToEnd(*form);

    const QList<QSqlRecord> rows = errorRows();
    ASSERT_EQ(rows.size(), 1);
    // Only the printer with no directory fails, with a 550 reply; the printers before and after it
    // receive the file.
    EXPECT_EQ(rows[0].value(0).toString(), address(2));
    EXPECT_TRUE(rows[0].value(2).toString().startsWith(QStringLiteral("550")))
        << rows[0].value(2).toString().toStdString();
    EXPECT_TRUE(m_ftp.storedFile(address(1), QStringLiteral("fw.bin")) == content);
    EXPECT_TRUE(m_ftp.storedFile(address(3), QStringLiteral("fw.bin")) == content);
    EXPECT_EQ(m_prompter.texts(), QStringList{ErrorsMessage});
}

TEST_F(UploadFormTest, AllServedEndsCompleteWithAFullGauge)
{
    startServers(3);
    addStaleRow();
    const QByteArray content = FtpServer::randomContent(1000000);
    auto form = makeForm({address(1), address(2), address(3)}, firmware(content));
    QList<int> gauges;
    QTimer probe;
    // Samples the gauge every millisecond during the run, so every value it passed through can be
    // range-checked afterwards.
    QObject::connect(&probe, &QTimer::timeout, [&] { gauges << form->UploadStatusBar->gauge(0); });
    probe.start(1);
    runToEnd(*form);

    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(m_ftp.storedFile(address(i), QStringLiteral("fw.bin")) == content) << i;
    EXPECT_TRUE(errorRows().isEmpty());
    EXPECT_EQ(m_prompter.texts(), QStringList{CompleteMessage});
    // After three printers the gauge stands at 100, and both labels name the last printer.
    EXPECT_EQ(form->UploadStatusBar->gauge(0), 100);
    EXPECT_EQ(form->ProcLabel->text(), QStringLiteral("Uploading To Printer 3 of 3"));
    EXPECT_EQ(form->CurrentLabel->text(), QStringLiteral("Current Printer: ") + address(3));
    // The server's last reply stands in panel 2.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{3} ")).match(form->UploadStatusBar->panelText(2)).hasMatch())
        << form->UploadStatusBar->panelText(2).toStdString();
    EXPECT_FALSE(form->UploadStatusBar->panelText(1).isEmpty());
    for (int g : gauges)
        EXPECT_TRUE(g >= 0 && g <= 100);
}

// Cancels while one printer's transfer stalls, once on the first of three printers and once on the
// second of five.
TEST_F(UploadFormTest, CancelDuringATransferEndsTheRun)
{
    struct Case {
        int printers;
        int stalled; // 1-based
    };
    for (const Case c : {Case{3, 1}, Case{5, 2}}) {
        SCOPED_TRACE(c.printers);
        // The fixture is shared across cases, so the server and the recorded prompts are reset
        // before each case.
        m_ftp.stop();
        m_prompter.clear();
        FtpServer::Options options;
        options.stall = {address(c.stalled)};
        startServers(c.printers, options);
        QStringList addresses;
        for (int i = 1; i <= c.printers; ++i)
            addresses << address(i);
        const QByteArray content = FtpServer::randomContent(300000);
        auto form = makeForm(addresses, firmware(content));
        QSignalSpy finished(form.get(), &QDialog::finished);
        // The run goes on inside the dialog's own wait: look in from a timer.
        QString proc, current;
        bool loggedOn = false;
        bool closedEarly = true;
        QTimer watch;
        // The run holds the GUI thread inside the dialog, so this timer polls the server log and
        // presses Cancel once the stall begins.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!m_ftp.events().contains(QStringLiteral("stall ") + address(c.stalled)))
                return;
            watch.stop();
            proc = form->ProcLabel->text();
            current = form->CurrentLabel->text();
            loggedOn = form->LoggedOn;
            // Records whether the dialog had already finished before Cancel, so the test can be
            // sure Cancel came during the run.
            closedEarly = !finished.isEmpty();
            form->BitBtn1->click();
        });
        watch.start(5);
        form->show();
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_FALSE(watch.isActive());
        EXPECT_EQ(proc, QStringLiteral("Uploading To Printer %1 of %2").arg(c.stalled).arg(c.printers));
        EXPECT_EQ(current, QStringLiteral("Current Printer: ") + address(c.stalled));
        EXPECT_TRUE(loggedOn);
        EXPECT_FALSE(closedEarly);
        EXPECT_EQ(m_prompter.texts(), QStringList{CanceledMessage});
        EXPECT_TRUE(form->Cancelled);
        EXPECT_TRUE(errorRows().isEmpty());
        // The stalled printer never completes its upload, earlier printers hold the whole file,
        // and later printers are never contacted.
        EXPECT_FALSE(m_ftp.events().contains(QStringLiteral("received %1 fw.bin").arg(address(c.stalled))));
        for (int i = 1; i < c.stalled; ++i)
            EXPECT_TRUE(m_ftp.storedFile(address(i), QStringLiteral("fw.bin")) == content) << i;
        for (int i = c.stalled + 1; i <= c.printers; ++i)
            EXPECT_FALSE(m_ftp.contacted(address(i))) << i;
    }
}

// Cancel must never wait on the network: a 1 ms timer on the GUI thread
// measures the longest the thread was away, from Cancel to the dialog's end.
// A Cancel that waited would hold it for one of the client's time-outs: the
// slow server is held still from Cancel until the loop has turned, so its
// verdict would take the 10 s drain; the stalling one never answers QUIT,
// which the client gives up after 3 s. A loaded machine stays far below this:
constexpr qint64 LongestGapMs = 1000;

TEST_F(UploadFormTest, CancelAnswersAtOnceAndTheServerSeesTheAbort)
{
    enum class Server { Slow, QuitStall };
    struct Case {
        const char *name;
        Server server;
        int printers;
        QString cancelAfter; // the first printer's server event that triggers Cancel
        QString message;
        bool firstKeepsFile;
        QStringList tail; // the first printer's last commands
    };
    // Slow: Cancel comes once STOR is seen, and the client must send ABOR, DELE and QUIT, leaving
    // no file. QuitStall: the server holds still on QUIT after storing; with one printer nothing
    // was cut short and the run is Complete, while with two it is Canceled, and the stored file
    // stays in both cases.
    const Case cases[] = {
        {"mid-transfer",
         Server::Slow,
         2,
         QStringLiteral("command %1 STOR fw.bin"),
         CanceledMessage,
         false,
         {QStringLiteral("ABOR"), QStringLiteral("DELE fw.bin"), QStringLiteral("QUIT")}},
        // Stored, and the last printer: nothing was cut short.
        {"stored, last",
         Server::QuitStall,
         1,
         QStringLiteral("quit-stall %1"),
         CompleteMessage,
         true,
         {QStringLiteral("STOR fw.bin"), QStringLiteral("QUIT")}},
        {"stored, one more",
         Server::QuitStall,
         2,
         QStringLiteral("quit-stall %1"),
         CanceledMessage,
         true,
         {QStringLiteral("STOR fw.bin"), QStringLiteral("QUIT")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ftp.stop();
        m_prompter.clear();
        FtpServer::Options options;
        QStringList addresses;
        for (int i = 1; i <= c.printers; ++i)
            addresses << address(i);
        (c.server == Server::Slow ? options.slow : options.quitStall) = addresses;
        startServers(c.printers, options);
        // The slow server gets 2 MB so the transfer is still under way when Cancel comes.
        const QByteArray content = FtpServer::randomContent(c.server == Server::Slow ? 2000000 : 200000);
        auto form = makeForm(addresses, firmware(content));
        QSignalSpy finished(form.get(), &QDialog::finished);

        const QString trigger = c.cancelAfter.arg(address(1));
        QElapsedTimer clock;
        bool clicked = false;
        qint64 lastTick = 0;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        // Before the click, each tick polls for the trigger; at the trigger it pauses a slow
        // server, starts the clock and clicks Cancel. Every later tick resumes the server and
        // records the longest interval between ticks. The first interval is measured from the
        // click, so it includes Cancel itself.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!clicked) {
                if (!m_ftp.events().contains(trigger))
                    return;
                clicked = true;
                if (c.server == Server::Slow)
                    m_ftp.pause();
                clock.start();
                form->BitBtn1->click();
                return;
            }
            m_ftp.resume();
            longestGap = std::max(longestGap, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        // The stalling server's session closes only when the client gives up
        // on QUIT: the run must have ended before that.
        const QString closed = QStringLiteral("disconnect ") + address(1);
        bool closedAtEnd = false;
        // Samples the server log at the moment the dialog finishes, before the stalled session's
        // client gives up.
        QObject::connect(form.get(), &QDialog::finished, [&] { closedAtEnd = m_ftp.events().contains(closed); });
        ticker.start(1);
        form->show();
        ASSERT_TRUE(finished.wait(30000));
        ASSERT_TRUE(clicked);
        // The client may still be talking to the server after the dialog ends, so the test waits
        // until the tail's last command is logged.
        EXPECT_TRUE(waitUntil([&] { return m_ftp.commands(address(1)).endsWith(c.tail.last()); }, 10000));
        ticker.stop();
        m_ftp.resume();

        EXPECT_LT(longestGap, LongestGapMs);
        if (c.server == Server::QuitStall) {
            // The session had to be open when the dialog ended and must close shortly after.
            EXPECT_FALSE(closedAtEnd);
            EXPECT_TRUE(waitUntil([&] { return m_ftp.events().contains(closed); }, 10000));
        }
        EXPECT_EQ(m_prompter.texts(), QStringList{c.message});
        EXPECT_TRUE(errorRows().isEmpty());
        const QStringList commands = m_ftp.commands(address(1));
        EXPECT_EQ(commands.mid(commands.size() - c.tail.size()), c.tail)
            << commands.join(QLatin1Char('|')).toStdString();
        // Only the QuitStall cases leave the first printer with the stored file.
        EXPECT_EQ(m_ftp.storedFile(address(1), QStringLiteral("fw.bin")) == content, c.firstKeepsFile);
        EXPECT_EQ(QFile::exists(m_ftp.firmwareDir(address(1)) + QStringLiteral("/fw.bin")), c.firstKeepsFile);
        for (int i = 2; i <= c.printers; ++i)
            EXPECT_FALSE(m_ftp.contacted(address(i))) << i;
    }
}

// A server like vsftpd reads the control connection only once an upload's
// data has ended: Cancel has to end the data connection itself, with a reset,
// and the run has to wait for the server's answer to the removal.
TEST_F(UploadFormTest, CancelAgainstAServerThatReadsTheDataFirstLeavesNoCutFileUntold)
{
    struct Case {
        const char *name;
        bool keeps; // the server refuses the removal
        QString message;
    };
    const Case cases[] = {
        {"removed", false, CanceledMessage},
        {"removal refused", true, ErrorsMessage},
    };
    // At 512 KiB/s, 4 MiB takes about 8 s. Cancel fires once the server holds a quarter of the
    // file, roughly 2 s in.
    const int size = 4 * 1024 * 1024;
    const QString name = QStringLiteral("fw.bin");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ftp.stop();
        m_prompter.clear();
        FtpServer::Options options;
        options.serial = true;
        options.rate = 512 * 1024;
        if (c.keeps)
            options.keep = {address(1)};
        startServers(2, options);
        const QFileInfo file = firmware(FtpServer::randomContent(size), name);
        auto form = makeForm({address(1), address(2)}, file);
        QSignalSpy finished(form.get(), &QDialog::finished);
        // Starts at -2 so a value never set differs from -1, which the removed case expects
        // storedSize to give.
        qint64 heldAtMessage = -2;
        // Runs when the prompter opens the final box, capturing what the server held at that
        // moment.
        m_prompter.onOpen = {[&] { heldAtMessage = m_ftp.storedSize(address(1), name); }};
        qint64 heldAtCancel = -1;
        int gaugeAtCancel = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const qint64 held = m_ftp.storedSize(address(1), name);
            if (held < size / 4)
                return;
            watch.stop();
            heldAtCancel = held;
            gaugeAtCancel = form->UploadStatusBar->gauge(TUploadForm::GaugePanel);
            form->BitBtn1->click();
        });
        watch.start(5);
        form->show();
        ASSERT_TRUE(finished.wait(30000));
        m_prompter.onOpen.clear();
        ASSERT_GE(heldAtCancel, 0);

        // The gauge shows what reached the server, not what still waited in
        // our own socket; the server's receive buffer is all it may lead by.
        const int heldPercent = int(heldAtCancel * 100 / size);
        EXPECT_LE(gaugeAtCancel, heldPercent + 5) << heldPercent;
        EXPECT_GE(gaugeAtCancel, heldPercent - 5) << heldPercent;

        // The server saw an aborted upload, never a complete one.
        EXPECT_TRUE(m_ftp.waitForEvent(QStringLiteral("reset %1 %2").arg(address(1), name)));
        EXPECT_FALSE(m_ftp.events().contains(QStringLiteral("received %1 %2").arg(address(1), name)));
        EXPECT_TRUE(waitUntil([&] { return m_ftp.commands(address(1)).endsWith(QStringLiteral("QUIT")); }, 10000));
        const QStringList commands = m_ftp.commands(address(1));
        // From STOR on, the first printer's commands must be exactly STOR, ABOR, DELE and QUIT.
        EXPECT_EQ(commands.mid(commands.indexOf(QStringLiteral("STOR ") + name)),
                  (QStringList{QStringLiteral("STOR ") + name, QStringLiteral("ABOR"), QStringLiteral("DELE ") + name,
                               QStringLiteral("QUIT")}))
            << commands.join(QLatin1Char('|')).toStdString();

        EXPECT_EQ(m_prompter.texts(), QStringList{c.message});
        EXPECT_FALSE(m_ftp.contacted(address(2)));
        const QList<QSqlRecord> rows = errorRows();
        // When the server refuses the removal, the partial file was still there when the message
        // appeared, and one row records it with a fixed text.
        if (c.keeps) {
            // What the server kept of the file stays on the printer: its row says so.
            EXPECT_GT(heldAtMessage, 0);
            EXPECT_LT(heldAtMessage, size);
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows[0].value(0).toString(), address(1));
            EXPECT_EQ(rows[0].value(1).toString(), file.absoluteFilePath());
            EXPECT_EQ(rows[0].value(2).toString(), QStringLiteral("Canceled: a partial file may remain"));
        } else {
            // The run ends only after the server has removed the cut file.
            EXPECT_EQ(heldAtMessage, -1);
            EXPECT_TRUE(rows.isEmpty());
            EXPECT_EQ(m_ftp.storedSize(address(1), name), -1);
        }
    }
}

// The path is cut to the panel, but the file's name stays whole and is shown
// as it is, markup and all.
TEST_F(UploadFormTest, TheFilePanelShowsTheNameAsItIs)
{
    startServers(1);
    // The leading "<b>" would turn bold in a label that reads rich text, so it shows whether the
    // name is kept literal.
    const QString name = QStringLiteral("<b>fw-release-2.10.bin");
    const QString folder = m_files.filePath(QStringLiteral("a folder with a rather long name for firmware"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QLatin1Char('/') + name;
    writeFileBytes(path, "firmware");
    auto form = makeForm({address(1)}, QFileInfo(path));
    runToEnd(*form);
    EXPECT_EQ(m_prompter.texts(), QStringList{CompleteMessage});
    EXPECT_EQ(m_ftp.storedFile(address(1), name), QByteArray("firmware"));

    const QString shown = form->UploadStatusBar->panelText(TUploadForm::FilePanel);
    EXPECT_TRUE(shown.endsWith(QLatin1Char('/') + name)) << shown.toStdString();
    // The path is cut in the middle: the start of the temporary path stays, then an ellipsis, then
    // "/" and the whole name, all fitting the panel width.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(m_files.path().left(4))) << shown.toStdString();
    EXPECT_LE(form->UploadStatusBar->fontMetrics().horizontalAdvance(shown),
              form->UploadStatusBar->panelWidth(TUploadForm::FilePanel));
    QLabel *panel = nullptr;
    // Finds the panel's label by its text, so the plain-text check applies to the label actually
    // showing the name.
    for (QLabel *label : form->UploadStatusBar->findChildren<QLabel *>()) {
        if (label->text() == shown)
            panel = label;
    }
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(showsPlainText(*panel));
}

TEST_F(UploadFormTest, CancelBeforeTheStartClosesWithoutTraffic)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        m_ftp.stop();
        startServers(2);
        addStaleRow();
        // Each pass adds another stale row, so the count is taken inside the loop.
        const int rowsBefore = int(errorRows().size());
        auto form = makeForm({address(1), address(2)}, firmware("firmware"));
        QSignalSpy finished(form.get(), &QDialog::finished);
        form->show();
        if (escape)
            QTest::keyClick(form.get(), Qt::Key_Escape);
        else
            form->BitBtn1->click();
        // Cancel and Escape close the dialog at once, before any event loop turns.
        EXPECT_EQ(finished.count(), 1);
        EXPECT_TRUE(form->isHidden());
        EXPECT_FALSE(form->StartTimer->isActive());
        // Longer than the start delay: still nothing happens.
        QTest::qWait(TUploadForm::StartDelayMs + 200);
        EXPECT_TRUE(m_ftp.events().isEmpty()) << m_ftp.events().join('|').toStdString();
        EXPECT_TRUE(m_prompter.shown().isEmpty());
        EXPECT_EQ(errorRows().size(), rowsBefore);
    }
}

// An empty printer list still clears the stale row and reports Complete, with no server contact.
TEST_F(UploadFormTest, EmptyListOrEmptyFile)
{
    startServers(1);
    addStaleRow();
    {
        auto form = makeForm({}, firmware("firmware"));
        runToEnd(*form);
        EXPECT_TRUE(errorRows().isEmpty());
        EXPECT_TRUE(m_ftp.events().isEmpty());
        EXPECT_EQ(m_prompter.texts(), QStringList{CompleteMessage});
    }
    m_prompter.clear();
    {
        auto form = makeForm({address(1)}, firmware(QByteArray(), QStringLiteral("empty.bin")));
        QList<int> gauges;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] { gauges << form->UploadStatusBar->gauge(0); });
        probe.start(1);
        runToEnd(*form);
        EXPECT_EQ(m_prompter.texts(), QStringList{CompleteMessage});
        EXPECT_TRUE(QFileInfo::exists(m_ftp.firmwareDir(address(1)) + QStringLiteral("/empty.bin")));
        EXPECT_EQ(QFileInfo(m_ftp.firmwareDir(address(1)) + QStringLiteral("/empty.bin")).size(), 0);
        // For an empty file the gauge stays at 0 throughout, never jumping to 100.
        EXPECT_EQ(form->UploadStatusBar->gauge(0), 0);
        for (int g : gauges)
            EXPECT_EQ(g, 0);
    }
}

// The gauge is bytes × 100 / size with the fraction dropped. Examples: 999999 gives 99, not 100; 2
// of 3 gives 66; a zero size gives 0; a 4 GB size needs 64-bit arithmetic to give 50.
TEST_F(UploadFormTest, GaugeIsTheWholePercentOfTheFileSize)
{
    struct Case {
        qint64 size, bytes;
        int gauge;
    };
    const Case cases[] = {
        {1000000, 333333, 33},
        {1000000, 999999, 99},
        {1000000, 1000000, 100},
        {3, 2, 66},
        {0, 500, 0},
        {4000000000LL, 2000000000LL, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = m_files.filePath(QStringLiteral("sized.bin"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Resizing leaves the file sparse, so the 4 GB case writes no data.
        ASSERT_TRUE(file.resize(c.size)); // sparse
        file.close();
        auto form = makeForm({}, QFileInfo(path));
        form->StartTimer->stop();
        // Calls the progress slot directly with a byte count, with no transfer running.
        form->FtpTransfer(c.bytes);
        EXPECT_EQ(form->UploadStatusBar->gauge(0), c.gauge);
    }
}

// The table is dropped after the form is built, so the failure comes once the run has started. The
// error box names the table, the dialog stays open with no FTP contact, and only Cancel closes it,
// without a second box.
TEST_F(UploadFormTest, ADatabaseFailureEndsTheRunAndOnlyCancelCloses)
{
    startServers(1);
    auto form = makeForm({address(1)}, firmware("firmware"));
    m_db.execute(QStringLiteral("DROP TABLE tblUploadErrors"));
    QSignalSpy finished(form.get(), &QDialog::finished);
    QSignalSpy started(form.get(), &TUploadForm::runStarted);
    form->show();
    ASSERT_TRUE(started.wait(5000));
    ASSERT_TRUE(waitUntil([&] { return !m_prompter.shown().isEmpty(); }));
    EXPECT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown().at(0).kind, Prompter::Kind::Error);
    EXPECT_TRUE(m_prompter.lastText().contains(QStringLiteral("tblUploadErrors")))
        << m_prompter.lastText().toStdString();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(form->isHidden());
    EXPECT_FALSE(m_ftp.contacted(address(1)));

    form->BitBtn1->click();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(m_prompter.shown().size(), 1);
}
