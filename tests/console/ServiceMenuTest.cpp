/*
 * Drives the console's service commands (calibration, memory allocation, diagnostics) end to end
 * against two simulated printers on loopback, with a temporary database and settings. Each test
 * calls start, which launches the fleet, points the settings at its SNMP and LPD ports, optionally
 * stores both printers and creates the program objects, then aims the fleet's traps at the
 * console's trap listener. Modal dialogs are handled from inside their own event loop through
 * whenModal or a zero-delay timer, so the checks after each trigger read what those callbacks
 * recorded. Message boxes never appear; the scripted prompter records them.
 */
#include "frmCalibration.h"
#include "frmDiagnostics.h"
#include "frmMemory.h"
#include "WhenModal.h"

#include "FleetSimulator.h"
#include "LpdSink.h"
#include "ProgramObjects.h"
#include "RepeatTimer.h"
#include "ScriptedPrompter.h"
#include "SmtpServer.h"
#include "SnmpTrapListener.h"
#include "StatusPanels.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "TrapHandler.h"
#include "WaitUntil.h"
#include "frmDMod.h"
#include "frmMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QSqlRecord>
#include <QTimer>

#include <functional>
#include <memory>

// Members are built in declaration order and destroyed in reverse, so the program objects go
// first, before the fleet, database, prompter and settings they were set up against.
class ServiceMenuTest : public ::testing::Test
{
protected:
    // prepare runs on the database before the console opens it.
    void start(bool withPrinters, const std::function<void()> &prepare = {})
    {
        // Two printers, each with a 20 ms calibration step and TCP services enabled; the LPD sink
        // used by the last test needs these.
        FleetSimulator::Options options;
        options.count = 2;
        options.calibrationStepMs = 20;
        options.tcpServices = true;
        m_fleet = std::make_unique<FleetSimulator>(options);
        QString error;
        ASSERT_TRUE(m_fleet->start(&error)) << error.toStdString();
        // Both ports go into the settings before m_objects.create runs further down.
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("SnmpPort"), m_fleet->port());
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("LpdPort"), m_fleet->lpdPort());
        if (withPrinters) {
            // Keyed by the printers' own serial numbers, as a locate would store them.
            for (int i = 0; i < 2; ++i)
                m_db.addPrinter(serial(i), m_fleet->address(i), QStringLiteral("Press %1").arg(i + 1));
        }
        // The database file exists and holds the printers by now, but the console has not opened
        // it yet, so rows written here are present at startup.
        if (prepare)
            prepare();
        TDMod::Options data;
        data.printersFile = m_db.printersFile();
        data.reportsFile = m_db.reportsFile();
        data.appDir = m_db.dir();
        // Keeps the test process alive when the console's data module terminates.
        data.quitOnTerminate = false;
        ASSERT_TRUE(m_objects.create(data, m_prompter));
        ASSERT_TRUE(MainForm->TrapsSnmp->isActive());
        // Traps from the fleet only reach the console once they are aimed at the listener's actual
        // local port.
        m_fleet->setTrapTarget(QStringLiteral("127.0.0.1"), MainForm->TrapsSnmp->localPort());
    }

    QString serial(int printer) const { return m_fleet->printer(printer)->identity().serial; }

    TempSettings m_settings;
    ScriptedPrompter m_prompter;
    TempDatabase m_db;
    std::unique_ptr<FleetSimulator> m_fleet;
    ProgramObjects m_objects;
};

namespace {
// Five command names; the last three are expected to open the same diagnostics dialog.
const char *const ServiceCommands[] = {"CalibrateIndex1", "MemorySettings1", "MenuPriterDiagnostics", "btnDiagnostics",
                                       "Diagnostics1"};
}

TEST_F(ServiceMenuTest, WithNoPrintersEachCommandRefusesAndOpensNothing)
{
    start(false);
    for (const char *name : ServiceCommands) {
        QAction *action = MainForm->command(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        // The command stays enabled with an empty printer list; the refusal comes from its
        // handler, not from a disabled action.
        EXPECT_TRUE(action->isEnabled()) << name;
        m_prompter.clear();
        bool opened = false;
        // A zero-delay timer fires inside any modal loop the trigger starts. If no dialog opens,
        // the qWait below runs it instead, and opened stays false.
        QTimer::singleShot(0, [&] { opened = QApplication::activeModalWidget() != nullptr; });
        action->trigger();
        QTest::qWait(10);
        EXPECT_FALSE(opened) << name;
        ASSERT_EQ(m_prompter.shown().size(), 1) << name;
        EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Error);
        EXPECT_EQ(m_prompter.lastText(), QStringLiteral("No printers available to perform this action!")) << name;
    }
}

TEST_F(ServiceMenuTest, EachCommandOpensItsDialogForTheCurrentPrinter)
{
    start(true);
    const struct {
        const char *command;
        const char *caption;
        int help;
    } cases[] = {
        {"CalibrateIndex1", "Calibration - 127.0.1.1 (Press 1)", 15},
        {"MemorySettings1", "Memory Allocation - 127.0.1.1 (Press 1)", 17},
        {"MenuPriterDiagnostics", "Diagnostics", 2},
        {"btnDiagnostics", "Diagnostics", 2},
        {"Diagnostics1", "Diagnostics", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        QString caption;
        QWidget *owner = nullptr;
        QVariant help;
        whenModal([&](QWidget *dialog) {
            caption = dialog->windowTitle();
            owner = dialog->parentWidget();
            help = dialog->property("helpContext");
            static_cast<QDialog *>(dialog)->reject();
        });
        MainForm->command(QString::fromLatin1(c.command))->trigger();
        EXPECT_EQ(caption, QLatin1String(c.caption));
        EXPECT_EQ(owner, MainForm);
        EXPECT_EQ(help.toInt(), c.help);
        // Once rejected, the calibration dialog must have cleared its global pointer, and no
        // diagnostics form may remain parented to the main window.
        EXPECT_EQ(CalibrationForm, nullptr);
        EXPECT_TRUE(MainForm->findChildren<TDiagnosticsForm *>().isEmpty());
    }
    // No prompt at all across the five commands.
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
}

TEST_F(ServiceMenuTest, ConsoleKeepsWorkingWhileACalibrationWaits)
{
    SmtpServer smtp;
    ASSERT_TRUE(smtp.start());
    m_settings.setValue(QStringLiteral("Network"), QStringLiteral("SmtpPort"), smtp.port());
    // Enables head-up mail for the second printer only, through the mail server pointed at the
    // loopback SMTP sink.
    start(true, [this] {
        m_db.execute(QStringLiteral("UPDATE tblSMTPSevers SET MailServer = '127.0.0.1'"));
        m_db.execute(QStringLiteral("INSERT INTO tblEMailOptions (PrinterID, EMailEnabled, HeadUp) VALUES (?, 1, 1)"),
                     {serial(1)});
        m_db.execute(
            QStringLiteral("INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES ('Line', 'line@example.org')"));
        // Links every mail option row to the address book's only entry; the inner select relies on
        // there being just one.
        m_db.execute(QStringLiteral("INSERT INTO tblBookEOpts (EMailOptID, AddrID) "
                                    "SELECT EMailOptID, (SELECT AddrID FROM tblAddrBook) FROM tblEMailOptions"));
    });

    bool statusSeen = false;
    bool trapSeen = false;
    bool mailSeen = false;
    QString finalText;
    whenModal([&](QWidget *modal) {
        TCalibrationForm *form = CalibrationForm;
        if (form != modal) {
            ADD_FAILURE() << "the calibration dialog is not the one shown";
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        // A printer that never reports its result, once it has answered the
        // dialog's read: the wait runs its 40 ticks.
        waitUntil([&] { return !form->OffsetValLabel->text().isEmpty(); });
        // The first printer goes quiet only after it has answered the dialog's read. With a 100 ms
        // check interval, the 40 ticks take about 4 s, which lies inside the 8000 ms wait below.
        m_fleet->printer(0)->silent = true;
        form->StatusCheckEvent->setInterval(100);
        form->btnCalibrate->click();
        EXPECT_TRUE(form->isWaiting());

        // Meanwhile: a status answer, a trap to the dialog and a mail.
        m_fleet->printer(1)->setStatus(QByteArray::fromHex("001000"));
        // Polls status while the calibration waits; success means the second printer's status text
        // reached tblPrinterInfo.
        MainForm->UpdateStatus1Click();
        statusSeen = waitUntil([this] {
            const QList<QSqlRecord> rows = m_db.select(
                QStringLiteral("SELECT PrinterStatus FROM tblPrinterInfo WHERE PrinterID = ?"), {serial(1)});
            return rows.size() == 1 && rows[0].value(0).toString() == QStringLiteral("Head Up");
        });
        // A trap from the calibrating printer must update the open dialog's status bar.
        m_fleet->sendTrap(0, 4, 6, QStringLiteral("Recalibrating"));
        trapSeen = waitUntil([&] { return form->CalStatusBar->panelText(0) == QStringLiteral("Recalibrating"); });
        // A trap from the other printer, which has head-up mail enabled, must produce one mail at
        // the SMTP sink.
        m_fleet->sendTrap(1, 2, 6, QStringLiteral("Head Is Up"));
        mailSeen = smtp.waitForMessages(1);
        EXPECT_TRUE(form->isWaiting()) << "all of it while the wait still ran";

        waitUntil([&] { return !form->isWaiting(); }, 8000);
        finalText = form->CalStatusBar->panelText(0);
        form->reject();
    });
    MainForm->CalibrateIndex1->trigger();
    EXPECT_TRUE(statusSeen);
    EXPECT_TRUE(trapSeen);
    EXPECT_TRUE(mailSeen);
    EXPECT_EQ(finalText, QStringLiteral("Operation Timed Out: Printer Not Responding"));
    EXPECT_EQ(CalibrationForm, nullptr);
}

TEST_F(ServiceMenuTest, CalibrationEndsOnThePrintersTrapAndTheShippedSampleReachesItsLpdPort)
{
    start(true);
    // The program's folder with the sample label the console ships.
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    // The path comes from the build's VANTREL_SOURCE_DIR definition.
    const QString shipped = QStringLiteral(VANTREL_SOURCE_DIR "/resources/toftest.txt");
    ASSERT_TRUE(QFile::copy(shipped, programDir.filePath(QStringLiteral("toftest.txt"))));
    QFile sample(shipped);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray label = sample.readAll();
    ASSERT_FALSE(label.isEmpty());
    // The trailing slash is kept so the console can append the file name directly.
    MainForm->AppDir = programDir.path() + QLatin1Char('/');

    QStringList texts;
    QByteArray printed;
    whenModal([&](QWidget *modal) {
        TCalibrationForm *form = CalibrationForm;
        if (form != modal) {
            ADD_FAILURE() << "the calibration dialog is not the one shown";
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        waitUntil([&] { return !form->OffsetValLabel->text().isEmpty(); });
        // The printer's traps come a few milliseconds apart: the status text
        // is noted after each trap the console handled, not polled.
        const auto note = [&] {
            const QString text = form->CalStatusBar->panelText(0);
            if (texts.isEmpty() || texts.last() != text)
                texts << text;
        };
        form->btnCalibrate->click();
        note();
        // After the console's own handler, which was connected first.
        const QMetaObject::Connection afterEachTrap = QObject::connect(MainForm->TrapsSnmp, &SnmpTrapListener::trap,
                                                                       form, note);
        waitUntil([&] { return !form->isWaiting(); });
        QObject::disconnect(afterEachTrap);
        note();

        // The sample print is sent from the TOF page; the printed file must match the shipped
        // label byte for byte.
        form->CalibPageControl->setCurrentWidget(form->TOFSheet);
        form->Button2->click();
        LpdSink *sink = m_fleet->lpdSink(0);
        if (waitUntil([&] { return !sink->jobs().isEmpty() && sink->jobs().last().closed; })
            && !sink->jobs().last().files.isEmpty())
            printed = sink->jobs().last().files.first().content;
        form->reject();
    });
    MainForm->CalibrateIndex1->trigger();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Calibrating"), QStringLiteral("Recalibrating"),
                                  QStringLiteral("Recalibration Successful")}));
    EXPECT_EQ(printed, label);
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
}
