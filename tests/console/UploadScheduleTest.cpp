#include "DateTime.h"
#include "DialogChrome.h"
#include "FileNameEdit.h"
#include "FtpServer.h"
#include "PrinterListBox.h"
#include "SelectionPanel.h"
#include "Settings.h"
#include "StackFixture.h"
#include "UploadScheduler.h"
#include "WaitUntil.h"
#include "frmMain.h"
#include "frmSchedule.h"
#include "frmUpload.h"
#include "frmViewSch.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QTimer>
#include <QUdpSocket>

#include <array>
#include <memory>

namespace {

// Final messages the prompter shows when a run ends; the tests compare the prompter's texts
// against them.
const QString CompleteMessage = QStringLiteral("Uploads Complete!");
const QString CanceledMessage = QStringLiteral("Uploads Canceled!");
// The same password goes into the Upload settings and to the FTP servers, so the scheduled
// upload's login is accepted.
const QString Password = QStringLiteral("SecretFirmware");
// Schedule moments are day counts with the time of day as the fraction, so a minute is 1/1440 of a
// day (24 × 60); for example, m_clock.value - OneMinute is a moment already due.
constexpr double OneMinute = 1.0 / 1440.0;

QString address(int n)
{
    return QStringLiteral("127.0.7.%1").arg(n);
}

// A file that cannot be opened reads as an empty array, so a missing file and an empty one compare
// the same here.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stands in for the time source the scheduler reads; tests change value to move time forward, in
// the same day-count form as ScheduleDate.
class TestClock : public ScheduleClock
{
public:
    double now() const override { return value; }
    double value = 46000.5;
};

} // namespace

// Each address is followed by CR LF, the last one included; writing again replaces the whole file,
// and an empty list leaves an empty file.
TEST(UploadListTest, WrittenWithCrLfAfterEveryLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(UploadScheduler::listFileName());
    UploadScheduler::writeList(path, {QStringLiteral("127.0.7.1"), QStringLiteral("127.1.2.3")});
    EXPECT_EQ(readAll(path), QByteArray("127.0.7.1\r\n127.1.2.3\r\n"));
    UploadScheduler::writeList(path, {QStringLiteral("127.9.9.9")});
    EXPECT_EQ(readAll(path), QByteArray("127.9.9.9\r\n"));
    UploadScheduler::writeList(path, {});
    EXPECT_EQ(readAll(path), QByteArray());
}

// CR, LF and CR LF each end a line, but LF followed by CR counts as two ends and yields an empty
// line; a final terminator adds no empty line, so "\r\n" gives one empty line and "" gives none.
TEST(UploadListTest, LinesEndAtCrLfOrBoth)
{
    const std::pair<QByteArray, QStringList> cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
        {"127.0.9.1", {"127.0.9.1"}},
    };
    for (const auto &[content, lines] : cases)
        EXPECT_EQ(UploadScheduler::splitLines(content), lines) << content.toStdString();
}

// The schedule through the main window, its dialogs and the upload dialog,
// against pyftpdlib servers on loopback.
class UploadScheduleTest : public StackFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        // The list file name is relative, so the current directory is switched to the temporary
        // folder before anything writes the list, and restored in TearDown.
        m_previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_work.path()));
        m_settings.setValue(QStringLiteral("Upload"), QStringLiteral("FtpPassword"), Password);
        // Status requests at the first show go to a port nobody answers.
        QUdpSocket probe;
        // Port 0 lets the system pick a free port; its number is what the settings keep.
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("SnmpPort"), probe.localPort());
        for (int i = 1; i <= 3; ++i)
            m_db.addPrinter(QStringLiteral("SN%1").arg(i), address(i));
        m_dmod = &m_stack.openDataModule();
        m_firmware = m_work.filePath(QStringLiteral("fw.bin"));
        QFile file(m_firmware);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The servers' stored copies are compared with this content to show the whole file went
        // through.
        m_content = QByteArray(150000, 'f');
        file.write(m_content);
        file.close();
        // The form is built last so it starts with the password, ports, printers and data module
        // already in place.
        makeForm();
    }

    void TearDown() override
    {
        // The form was given the stack's data module, so it is destroyed before the stack's own
        // teardown; the directory is restored last.
        m_form.reset();
        StackFixture::TearDown();
        QDir::setCurrent(m_previousDir);
    }

    // Also called mid-test after m_form.reset() to act as a restart; each new form's scheduler
    // gets the test clock again, and the 10 ms interval keeps checks quick.
    void makeForm()
    {
        m_form = std::make_unique<TMainForm>();
        m_form->setDataModule(*m_dmod);
        m_form->bindPrinterGrid();
        m_form->SchTimer->setInterval(10);
        m_form->uploadScheduler()->setClock(&m_clock);
    }

    void startServers(FtpServer::Options options = FtpServer::Options())
    {
        // All three printers are served even when fewer are scheduled, so contacted() can show
        // that an unscheduled address was never reached.
        options.addresses = {address(1), address(2), address(3)};
        options.password = Password;
        ASSERT_TRUE(m_ftp.start(options)) << m_ftp.errorText().toStdString();
        // The port is known only once the servers have started, so it is written to the settings
        // afterwards.
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("FtpPort"), m_ftp.port());
    }

    UploadScheduler &scheduler() { return *m_form->uploadScheduler(); }

    // Ticks of the check seen from now on.
    bool waitForTicks(int ticks)
    {
        // The spy starts counting at this call, so earlier timeouts do not count; at 10 ms per
        // tick three ticks take about 30 ms.
        QSignalSpy spy(m_form->SchTimer, &QTimer::timeout);
        return waitUntil([&] { return spy.count() >= ticks; });
    }

    QTemporaryDir m_work;
    QString m_previousDir;
    std::unique_ptr<TMainForm> m_form;
    TestClock m_clock;
    FtpServer m_ftp;
    QString m_firmware;
    QByteArray m_content;
};

TEST_F(UploadScheduleTest, TheCommandsAreLive)
{
    for (QAction *command : {m_form->MainMenuUpload, m_form->mmSchEnabled, m_form->mmViewSch})
        EXPECT_TRUE(command->isEnabled()) << command->objectName().toStdString();
    m_form->mmViewSch->trigger();
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("Nothing Scheduled.")});
    EXPECT_EQ(m_prompter.shown().at(0).kind, Prompter::Kind::Information);
}

TEST_F(UploadScheduleTest, TheDialogTakesTheDayFromTheCalendarAndTheTimeFromThePicker)
{
    // The addresses are passed in the order 2 then 1, and the list file keeps that order.
    TScheduleForm form(scheduler(), {address(2), address(1)}, m_firmware, m_form.get());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Schedule Upload"));
    EXPECT_EQ(DialogChrome::helpContext(&form), 21);
    EXPECT_EQ(form.MonthCalendar1->selectedDate(), doubleToDateTime(m_clock.value).date());
    form.MonthCalendar1->setSelectedDate(QDate(2027, 3, 5));
    form.DateTimePicker1->setDate(QDate(2030, 1, 1)); // the picker's own date plays no part
    form.DateTimePicker1->setTime(QTime(14, 30, 0));
    form.btnOK->click();

    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Days from 1899-12-30 to the chosen day plus 14.5 hours as a fraction of 24: the calendar
    // gives the day, the picker only the time.
    EXPECT_EQ(m_form->ScheduleDate, double(QDate(1899, 12, 30).daysTo(QDate(2027, 3, 5))) + 14.5 / 24.0);
    EXPECT_EQ(doubleToDateTime(m_form->ScheduleDate), QDateTime(QDate(2027, 3, 5), QTime(14, 30)));
    EXPECT_EQ(m_form->ScheduleFileName, m_firmware);
    EXPECT_TRUE(m_form->mmSchEnabled->isChecked());
    EXPECT_TRUE(m_form->SchTimer->isActive());
    EXPECT_EQ(readAll(UploadScheduler::listFileName()), QByteArray("127.0.7.2\r\n127.0.7.1\r\n"));

    // A new schedule replaces the old one and its list.
    TScheduleForm again(scheduler(), {address(3)}, QStringLiteral("/other/fw2.bin"), m_form.get());
    again.MonthCalendar1->setSelectedDate(QDate(2027, 4, 1));
    again.DateTimePicker1->setTime(QTime(0, 0, 0));
    again.btnOK->click();
    EXPECT_EQ(doubleToDateTime(m_form->ScheduleDate), QDateTime(QDate(2027, 4, 1), QTime(0, 0)));
    EXPECT_EQ(m_form->ScheduleFileName, QStringLiteral("/other/fw2.bin"));
    EXPECT_EQ(readAll(UploadScheduler::listFileName()), QByteArray("127.0.7.3\r\n"));
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(UploadScheduleTest, CancelChangesNothingAndAListThatCannotBeWrittenKeepsTheOldSchedule)
{
    // An existing schedule that both the cancel and the failed write must leave untouched.
    scheduler().schedule(46001.25, {address(1)}, m_firmware);
    {
        TScheduleForm form(scheduler(), {address(2)}, QStringLiteral("/x/new.bin"), m_form.get());
        form.btnCancel->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    EXPECT_EQ(m_form->ScheduleDate, 46001.25);
    EXPECT_EQ(readAll(UploadScheduler::listFileName()), QByteArray("127.0.7.1\r\n"));

    m_form->mmSchEnabled->trigger(); // disarmed
    ASSERT_TRUE(QFile::remove(UploadScheduler::listFileName()));
    // With a folder in the file's place, writing the list fails: the dialog still finishes once,
    // an error naming the file is shown, and the old date, file name, cleared mark and stopped
    // timer all stay as they were.
    ASSERT_TRUE(QDir().mkdir(UploadScheduler::listFileName())); // a folder in the file's place
    TScheduleForm form(scheduler(), {address(2)}, QStringLiteral("/x/new.bin"), m_form.get());
    QSignalSpy finished(&form, &QDialog::finished);
    form.btnOK->click();
    EXPECT_EQ(finished.count(), 1);
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown().at(0).kind, Prompter::Kind::Error);
    EXPECT_TRUE(m_prompter.lastText().contains(UploadScheduler::listFileName())) << m_prompter.lastText().toStdString();
    EXPECT_EQ(m_form->ScheduleDate, 46001.25);
    EXPECT_EQ(m_form->ScheduleFileName, m_firmware);
    EXPECT_FALSE(m_form->mmSchEnabled->isChecked());
    EXPECT_FALSE(m_form->SchTimer->isActive());
}

TEST_F(UploadScheduleTest, ADueScheduleRunsOnceThroughThePanelAndIsThenGone)
{
    startServers();
    // One minute before the clock, so the schedule is already due at the first timer tick.
    scheduler().schedule(m_clock.value - OneMinute, {address(1), address(3)}, m_firmware);
    ASSERT_TRUE(waitUntil([&] { return !m_prompter.shown().isEmpty(); }, 30000));
    EXPECT_EQ(m_prompter.texts(), QStringList{CompleteMessage});
    EXPECT_TRUE(m_ftp.storedFile(address(1), QStringLiteral("fw.bin")) == m_content);
    EXPECT_TRUE(m_ftp.storedFile(address(3), QStringLiteral("fw.bin")) == m_content);
    EXPECT_FALSE(m_ftp.contacted(address(2)));
    // After the run the schedule is emptied: date zero, no file name, mark cleared, timer stopped,
    // and the panel back to no mode.
    EXPECT_EQ(m_form->ScheduleDate, 0);
    EXPECT_TRUE(m_form->ScheduleFileName.isEmpty());
    EXPECT_FALSE(m_form->mmSchEnabled->isChecked());
    EXPECT_FALSE(m_form->SchTimer->isActive());
    EXPECT_EQ(m_form->selectionPanel()->mode(), SelectionPanelMode::None);
    EXPECT_EQ(m_form->UploadFileInfo.absoluteFilePath(), QFileInfo(m_firmware).absoluteFilePath());
    // The list stays on disk.
    EXPECT_EQ(readAll(UploadScheduler::listFileName()), QByteArray("127.0.7.1\r\n127.0.7.3\r\n"));

    m_prompter.clear();
    m_form->mmViewSch->trigger();
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("Nothing Scheduled.")});
}

TEST_F(UploadScheduleTest, TheCheckWaitsUntilTheMomentHasPassed)
{
    startServers();
    const double moment = m_clock.value + OneMinute;
    scheduler().schedule(moment, {address(2)}, m_firmware);
    // At the clock's start and at the moment exactly, three ticks each pass without a run, so the
    // check needs the clock strictly past the moment.
    for (const double now : {m_clock.value, moment}) { // not later than the moment
        m_clock.value = now;
        ASSERT_TRUE(waitForTicks(3));
        EXPECT_EQ(m_form->ScheduleDate, moment);
        EXPECT_TRUE(m_form->SchTimer->isActive());
    }
    EXPECT_TRUE(m_ftp.events().isEmpty());
    // OneMinute / 60 is 1/86400 of a day, one second past the moment, which is enough to start the
    // run.
    m_clock.value = moment + OneMinute / 60; // a second later
    ASSERT_TRUE(waitUntil([&] { return !m_prompter.shown().isEmpty(); }, 30000));
    EXPECT_EQ(m_prompter.texts(), QStringList{CompleteMessage});
    EXPECT_TRUE(m_ftp.storedFile(address(2), QStringLiteral("fw.bin")) == m_content);
    EXPECT_EQ(m_form->ScheduleDate, 0);
}

TEST_F(UploadScheduleTest, UncheckingEnabledKeepsTheScheduleAndNothingRuns)
{
    startServers();
    scheduler().schedule(m_clock.value - OneMinute, {address(1)}, m_firmware);
    const double moment = m_form->ScheduleDate;
    m_form->mmSchEnabled->trigger();
    EXPECT_FALSE(m_form->mmSchEnabled->isChecked());
    EXPECT_FALSE(m_form->SchTimer->isActive());
    // At the 10 ms interval this spans about twenty checks in which a due schedule would have
    // started.
    QTest::qWait(200); // twenty check intervals
    EXPECT_TRUE(m_ftp.events().isEmpty());
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_EQ(m_form->ScheduleDate, moment);
    {
        TViewSchForm view(scheduler(), m_prompter, m_form.get());
        EXPECT_EQ(view.DateLabel->text(), QStringLiteral("Time: ") + dateTimeText(moment));
    }

    // Checking the mark again restarts the timer, and since the moment has passed the kept
    // schedule runs.
    m_form->mmSchEnabled->trigger();
    EXPECT_TRUE(m_form->SchTimer->isActive());
    ASSERT_TRUE(waitUntil([&] { return !m_prompter.shown().isEmpty(); }, 30000));
    EXPECT_EQ(m_prompter.texts(), QStringList{CompleteMessage});
    EXPECT_TRUE(m_ftp.storedFile(address(1), QStringLiteral("fw.bin")) == m_content);
}

TEST_F(UploadScheduleTest, EnabledWithNothingScheduledOnlySetsTheMark)
{
    m_form->mmSchEnabled->trigger();
    EXPECT_TRUE(m_form->mmSchEnabled->isChecked());
    EXPECT_FALSE(m_form->SchTimer->isActive());
}

TEST_F(UploadScheduleTest, AMissingListClearsTheScheduleWithoutAnUpload)
{
    startServers();
    scheduler().schedule(m_clock.value - OneMinute, {address(1)}, m_firmware);
    // With the list gone when the due schedule is checked, the run ends with the schedule cleared,
    // no message and no FTP traffic.
    ASSERT_TRUE(QFile::remove(UploadScheduler::listFileName()));
    QSignalSpy ended(&scheduler(), &UploadScheduler::runEnded);
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(m_form->ScheduleDate, 0);
    EXPECT_FALSE(m_form->mmSchEnabled->isChecked());
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_TRUE(m_ftp.events().isEmpty());
}

TEST_F(UploadScheduleTest, AMissingFirmwareFileShowsThePanelsErrorAndClears)
{
    const QString missing = m_work.filePath(QStringLiteral("gone.bin"));
    scheduler().schedule(m_clock.value - OneMinute, {address(1)}, missing);
    QSignalSpy ended(&scheduler(), &UploadScheduler::runEnded);
    ASSERT_TRUE(ended.wait(5000));
    // The panel's own not-found message, with "\n\n\r" before the path, is what reaches the
    // prompter.
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("File Not Found\n\n\r") + missing});
    EXPECT_EQ(m_form->ScheduleDate, 0);
}

TEST_F(UploadScheduleTest, AScheduleDueDuringAnUploadWaitsForItsEndThenRunsOnce)
{
    FtpServer::Options options;
    // The server for address 1 stalls, so the operator's upload stays running while the schedule
    // falls due.
    options.stall = {address(1)};
    startServers(options);
    SelectionPanel *panel = m_form->selectionPanel();
    m_form->MainMenuUpload->trigger();
    panel->FilenameEdit->setText(m_firmware);
    panel->AvailableList->selectRows({0});
    panel->btnMoveSelectedToSelected->click();
    ASSERT_TRUE(panel->btnOK->isEnabled());

    // Due at once; it falls due while the operator's upload is stalled.
    scheduler().schedule(m_clock.value - OneMinute, {address(3)}, m_firmware);
    int uploadDialogsAtOnce = 0;
    bool checked = false;
    // -1 means the stall has not been seen yet; from 0 it counts check-timer ticks after the
    // stall.
    int ticksSinceStall = -1;
    // The upload runs inside its dialog's wait: look in from a timer.
    QTimer watch;
    QObject::connect(m_form->SchTimer, &QTimer::timeout, [&] {
        if (ticksSinceStall >= 0)
            ++ticksSinceStall;
    });
    // btnOK->click() below blocks inside the modal upload dialog, so this 5 ms timer is what
    // inspects state while the upload is in progress.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ticksSinceStall < 0 && m_ftp.events().contains(QStringLiteral("stall ") + address(1)))
            ticksSinceStall = 0;
        // Five check ticks after the stall give the scheduler time to find the schedule due; it
        // must still be pending, with only one upload dialog open.
        if (ticksSinceStall < 5)
            return;
        watch.stop();
        uploadDialogsAtOnce = int(m_form->findChildren<TUploadForm *>().size());
        EXPECT_NE(m_form->ScheduleDate, 0);
        EXPECT_TRUE(scheduler().isUploadRunning());
        checked = true;
        // Cancelling the operator's upload ends the modal wait, letting the click return and the
        // held schedule run.
        if (TUploadForm *upload = m_form->findChild<TUploadForm *>())
            upload->BitBtn1->click();
    });
    watch.start(5);
    panel->btnOK->click(); // the operator's upload, modal
    ASSERT_TRUE(checked);
    EXPECT_EQ(uploadDialogsAtOnce, 1);
    ASSERT_TRUE(waitUntil([&] { return m_prompter.shown().size() >= 2; }, 30000));
    // The operator's upload reports its cancel first; the scheduled one runs only after it and
    // completes.
    EXPECT_EQ(m_prompter.texts(), (QStringList{CanceledMessage, CompleteMessage}));
    EXPECT_TRUE(m_ftp.storedFile(address(3), QStringLiteral("fw.bin")) == m_content);
    // Only one file arrives at any server, the scheduled one for address 3, so the schedule ran
    // once.
    EXPECT_EQ(m_ftp.events().filter(QStringLiteral("received ")).size(), 1);
    EXPECT_EQ(m_form->ScheduleDate, 0);
    EXPECT_FALSE(m_form->SchTimer->isActive());
}

TEST_F(UploadScheduleTest, ViewShowsTheScheduleAndDeleteAsksFirst)
{
    scheduler().schedule(46100.75, {address(1), address(2)}, QStringLiteral("/srv/firmware/tx2-5.bin"));
    {
        TViewSchForm view(scheduler(), m_prompter, m_form.get());
        EXPECT_EQ(view.windowTitle(), QStringLiteral("Schedule"));
        EXPECT_EQ(view.DateLabel->text(), QStringLiteral("Time: ") + dateTimeText(46100.75));
        // Only the file's name is shown, not its folder.
        EXPECT_EQ(view.FileLabel->text(), QStringLiteral("File Name: tx2-5.bin"));
        EXPECT_TRUE(view.DateLabel->font().bold());
        // The list's lines are joined with LF and no trailing line break.
        EXPECT_EQ(view.Memo1->toPlainText(), QStringLiteral("127.0.7.1\n127.0.7.2"));
        EXPECT_TRUE(view.Memo1->isReadOnly());
        EXPECT_EQ(view.Label1->text(), QStringLiteral("Printers"));
        EXPECT_TRUE(m_prompter.shown().isEmpty());
    }
    struct Case {
        int answer;
        bool deleted;
    };
    // Delete always asks first and closes the dialog as rejected; only a Yes clears the schedule,
    // mark and timer, and the list file stays on disk either way.
    for (const Case c : {Case{Prompter::No, false}, Case{Prompter::Yes, true}}) {
        m_prompter.clear();
        m_prompter.answer(c.answer);
        TViewSchForm view(scheduler(), m_prompter, m_form.get());
        QSignalSpy finished(&view, &QDialog::finished);
        view.btnDelete->click();
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(view.result(), QDialog::Rejected);
        EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("Delete Scheduled Upload?")});
        EXPECT_EQ(m_prompter.shown().at(0).buttons, Prompter::Yes | Prompter::No);
        EXPECT_EQ(m_form->ScheduleDate == 0, c.deleted);
        EXPECT_EQ(m_form->ScheduleFileName.isEmpty(), c.deleted);
        EXPECT_EQ(m_form->mmSchEnabled->isChecked(), !c.deleted);
        EXPECT_EQ(m_form->SchTimer->isActive(), !c.deleted);
        EXPECT_TRUE(QFile::exists(UploadScheduler::listFileName()));
    }
}

TEST_F(UploadScheduleTest, ViewWithoutTheListSaysSoAndOpensEmpty)
{
    scheduler().schedule(46100.0, {address(1)}, m_firmware);
    ASSERT_TRUE(QFile::remove(UploadScheduler::listFileName()));
    TViewSchForm view(scheduler(), m_prompter, m_form.get());
    // A missing list gives an error prompt naming the file, yet the dialog still opens, with an
    // empty memo.
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("File Not Found: UploadList.txt")});
    EXPECT_EQ(m_prompter.shown().at(0).kind, Prompter::Kind::Error);
    EXPECT_TRUE(view.Memo1->toPlainText().isEmpty());
    // Midnight shows the date alone.
    EXPECT_EQ(view.DateLabel->text(),
              QStringLiteral("Time: ")
                  + QLocale::system().toString(doubleToDateTime(46100.0).date(), QLocale::ShortFormat));
}

// The stored "Date" is the moment's 8-byte double, low byte first, whatever
// the machine's own byte order.
TEST_F(UploadScheduleTest, TheStoredDateIsTheMomentAsADoubleLowByteFirst)
{
    struct Case {
        QDate day;
        QTime time;
        std::array<unsigned char, 8> bytes;
    };
    // Each case sets a moment through the dialog, destroys the form so the schedule is written
    // back, compares the raw bytes in the settings, then rebuilds the form and checks the same
    // moment comes back.
    const Case cases[] = {
        {QDate(2027, 3, 5), QTime(14, 30), {0x55, 0x55, 0x55, 0x55, 0x73, 0xae, 0xe6, 0x40}}, // 46451.6041666...
        {QDate(2027, 4, 1), QTime(0, 0), {0x00, 0x00, 0x00, 0x00, 0xc0, 0xb1, 0xe6, 0x40}}, // 46478.0
        {QDate(2026, 12, 31), QTime(6, 0), {0x00, 0x00, 0x00, 0x00, 0x68, 0xa6, 0xe6, 0x40}}, // 46387.25
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        if (!m_form)
            makeForm();
        {
            TScheduleForm form(scheduler(), {address(1)}, m_firmware, m_form.get());
            form.MonthCalendar1->setSelectedDate(c.day);
            form.DateTimePicker1->setTime(c.time);
            form.btnOK->click();
        }
        m_form.reset(); // the end of the run writes the schedule back
        // Read straight from the settings as bytes, not through the form, so the stored format
        // itself is checked.
        const QByteArray stored = Settings(QStringLiteral("Schedule")).readBinary(QStringLiteral("Date"));
        EXPECT_EQ(stored, QByteArray(reinterpret_cast<const char *>(c.bytes.data()), 8));
        makeForm();
        EXPECT_EQ(doubleToDateTime(m_form->ScheduleDate), QDateTime(c.day, c.time));
    }
}

TEST_F(UploadScheduleTest, TheScheduleOutlivesARestart)
{
    startServers();
    {
        TScheduleForm form(scheduler(), {address(2)}, m_firmware, m_form.get());
        // One minute ahead of the clock, so the schedule is not yet due while this form lives.
        const QDateTime moment = doubleToDateTime(m_clock.value + OneMinute);
        form.MonthCalendar1->setSelectedDate(moment.date());
        form.DateTimePicker1->setTime(moment.time());
        form.btnOK->click();
    }
    const double moment = m_form->ScheduleDate;
    ASSERT_NE(moment, 0);
    m_form.reset(); // the end of the run writes the schedule back
    EXPECT_EQ(m_settings.value(QStringLiteral("Schedule"), QStringLiteral("Date")).toByteArray().size(), 8);

    // After the clock moves two minutes the moment is past; the rebuilt form restores the schedule
    // and mark, but its timer starts only once the form has been shown.
    m_clock.value += 2 * OneMinute; // it fell due while the console was not running
    makeForm();
    EXPECT_EQ(m_form->ScheduleDate, moment);
    EXPECT_EQ(m_form->ScheduleFileName, m_firmware);
    EXPECT_TRUE(m_form->mmSchEnabled->isChecked());
    EXPECT_FALSE(m_form->SchTimer->isActive());
    QSignalSpy shown(m_form.get(), &TMainForm::formShown);
    m_form->show();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_TRUE(m_form->SchTimer->isActive());
    ASSERT_TRUE(waitUntil([&] { return m_prompter.texts().contains(CompleteMessage); }, 30000));
    EXPECT_TRUE(m_ftp.storedFile(address(2), QStringLiteral("fw.bin")) == m_content);
}
