// Writes a picture of the main window and of every dialog and window (the
// print preview included), filled from a simulated fleet on loopback, into a
// folder for reviewers to look at:
//
//   vantrel-screenshots [folder]      (default: ./screenshots)
//   vantrel-screenshots --help        (the usage; an unknown option exits 2)
//
// Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise,
// in a temporary folder laid out as a staged console's, with fresh databases,
// the sample files and settings of its own. Every box the console would show
// is answered with its most cautious button and its text printed on stderr.

#include "ConsoleApplication.h"
#include "Dataset.h"
#include "FleetSimulator.h"
#include "Locate.h"
#include "PrinterDialogSnmp.h"
#include "PrinterStatus.h"
#include "RepeatTimer.h"
#include "ProgramObjects.h"
#include "Prompter.h"
#include "Settings.h"
#include "SelectionPanel.h"
#include "RadioGroup.h"
#include "ReportsLibrary.h"
#include "UploadScheduler.h"
#include "frmAbout.h"
#include "frmAddrBook.h"
#include "frmCalibration.h"
#include "frmCmtyNames.h"
#include "frmConfigEMail.h"
#include "frmDeleteProfile.h"
#include "frmDiagnostics.h"
#include "frmFilter.h"
#include "frmLog.h"
#include "frmMain.h"
#include "frmMemory.h"
#include "frmProfile.h"
#include "frmRecipSelect.h"
#include "frmRelayAgent.h"
#include "frmReports.h"
#include "frmSchedule.h"
#include "frmSetup.h"
#include "frmTelnet.h"
#include "frmTqxEditor.h"
#include "frmUpload.h"
#include "frmViewSch.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTabWidget>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QToolBar>
#include <QUdpSocket>

#include <algorithm>
#include <functional>

namespace {

// One stream on stderr is shared by every message. It is function-static, so it is created on
// first use.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Answers every box without a person: No, Cancel or OK, in that order of
// preference, so nothing is deleted and no further window opens.
class CautiousPrompter : public Prompter
{
public:
    int message(Kind, const QString &text, int buttons, const QString &, Button) override
    {
        // Line breaks become spaces and carriage returns are removed, so each box prints as a
        // single stderr line.
        err() << "box: " << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'))
              << Qt::endl;
        for (int button : {No, Cancel, Ok})
            if (buttons & button)
                return button;
        // Reached only when the box offers none of No, Cancel or Ok.
        return Ok;
    }
    // Text queries are declined, and file dialogs return an empty name, meaning nothing was
    // chosen.
    bool inputQuery(const QString &, const QString &, QString &) override { return false; }
    QString openFileName(const FileDialog &) override { return QString(); }
    QString saveFileName(const FileDialog &) override { return QString(); }
};

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // A condition that already holds returns true without processing any events. Otherwise events
    // are handled for up to 10 ms per round, with a 2 ms sleep between rounds.
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void settle()
{
    // Layouts, polish and paint requests of a window just shown.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// What a staged console folder holds beside the program besides its
// databases (see scripts/stage.sh): the about window's picture and text and
// the calibration's sample label.
bool stageSampleFiles(const QDir &folder)
{
    for (const char *name : {"about.bmp", "about.txt", "toftest.txt"}) {
        const QString file = QLatin1String(name);
        // Copies from the resources folder into the staged folder and stops at the first failure.
        // QFile::copy does not overwrite, which is not an issue in a fresh folder.
        if (!QFile::copy(QDir(QStringLiteral(VANTREL_RESOURCES_DIR)).filePath(file), folder.filePath(file)))
            return false;
    }
    return true;
}

bool makeDatabase(const QString &file, const QStringList &scripts)
{
    QProcess sqlite;
    // Starts the sqlite3 shell on the database file and feeds the scripts through its standard
    // input.
    sqlite.start(QStringLiteral("sqlite3"), {file});
    if (!sqlite.waitForStarted())
        return false;
    for (const QString &script : scripts) {
        QFile sql(QDir(QStringLiteral(VANTREL_SQL_DIR)).filePath(script));
        if (!sql.open(QIODevice::ReadOnly))
            return false;
        // Scripts are fed in the given order, schema before seed, each followed by a newline so
        // the next does not run into it.
        sqlite.write(sql.readAll());
        sqlite.write("\n");
    }
    // Closing standard input ends the shell's input, so it runs to the end and exits. Only exit
    // code 0 counts as success.
    sqlite.closeWriteChannel();
    return sqlite.waitForFinished() && sqlite.exitCode() == 0;
}

// A loopback port nothing listens on: the relay agent there fails, which
// gives the error log real lines.
quint16 closedTcpPort()
{
    QTcpServer server;
    // Port 0 lets the system choose. The server closes when the function returns, so nothing
    // listens on the port it reports.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

quint16 freeUdpPort()
{
    QUdpSocket socket;
    // The same approach for UDP: the port is released on return and is used for the console's trap
    // port.
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

// The print preview opens at a share of the screen, which the offscreen one
// makes too narrow for its tool bar (the rest goes into a "»" menu) and for
// the page at its zoom: it is widened to both.
class PreviewWidth
{
public:
    // Looks up the tool bar and scroll area by object name. Either may be missing, and both widen
    // and showsAll check for that.
    explicit PreviewWidth(QWidget *preview)
        : m_preview(preview)
        , m_tools(preview->findChild<QToolBar *>(QStringLiteral("PreviewToolBar")))
        , m_scroll(preview->findChild<QScrollArea *>(QStringLiteral("PreviewScroll")))
    {
    }

    void widen()
    {
        // Width becomes the largest of the current width, the tool bar's size hint, and the page's
        // width plus a vertical scroll bar and the frame on both sides. Example: a 800 page, 15
        // scroll bar and 1 frame give 817. Height is kept.
        int width = m_preview->width();
        if (m_tools)
            width = std::max(width, m_tools->sizeHint().width());
        if (m_scroll && m_scroll->widget())
            width = std::max(width, m_scroll->widget()->width() + m_scroll->verticalScrollBar()->sizeHint().width()
                                        + 2 * m_scroll->frameWidth());
        m_preview->resize(width, m_preview->height());
    }

    // Whether the whole tool bar and the page's width are in view, as laid out.
    bool showsAll() const
    {
        // False when any of the three widgets is missing; otherwise both must fit as actually laid
        // out.
        return m_tools && m_scroll && m_scroll->widget() && m_tools->width() >= m_tools->sizeHint().width()
               && m_scroll->viewport()->width() >= m_scroll->widget()->width();
    }

private:
    QWidget *m_preview;
    QToolBar *m_tools;
    QScrollArea *m_scroll;
};

class Camera
{
public:
    explicit Camera(const QString &folder)
        : m_folder(folder)
    {
    }

    bool take(QWidget *widget, const QString &name)
    {
        // Pending layout and paint events run before the grab, so the picture shows the settled
        // window.
        settle();
        const QString path = m_folder.filePath(name + QStringLiteral(".png"));
        const bool saved = widget->grab().save(path);
        err() << (saved ? "wrote " : "could not write ") << path << Qt::endl;
        // m_failed stays set once any picture failed, and it decides the exit code.
        m_failed = m_failed || !saved;
        return saved;
    }

    // Shows a dialog without its modal loop, takes it and puts it away.
    void takeDialog(QDialog *dialog, const QString &name)
    {
        // show() is used instead of exec(), so the run does not stop in a modal loop. reject()
        // then takes the dialog's cancel path, and hide() puts it away.
        dialog->show();
        take(dialog, name);
        dialog->reject();
        dialog->hide();
    }

    bool failed() const { return m_failed; }

private:
    QDir m_folder;
    bool m_failed = false;
};

} // namespace

int main(int argc, char **argv)
{
    // The platform must be chosen before the application object is created; a value the caller set
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ConsoleApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a picture of every window of the console."));
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("Where the pictures go (default: ./screenshots)."),
                                 QStringLiteral("[folder]"));
    // Not addHelpOption(): its --help-all is one more option to take for a folder.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this text."));
    parser.addOption(help);
    // A parse error, or more than one folder, prints the problem and the help on stderr and exits
    // with 2. Example: two folder arguments give "Only one folder may be given."
    if (!parser.parse(QCoreApplication::arguments()) || parser.positionalArguments().size() > 1) {
        const QString problem = parser.errorText().isEmpty() ? QStringLiteral("Only one folder may be given.")
                                                             : parser.errorText();
        err() << problem << Qt::endl << parser.helpText();
        return 2;
    }
    if (parser.isSet(help)) {
        // Help goes to stdout and exits with 0.
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    QApplication::setApplicationName(QStringLiteral("vantrel"));
    // Made absolute now, because the current folder moves into the temporary one below and a
    // relative path would end up there.
    const QString folder = QDir(parser.positionalArguments().value(0, QStringLiteral("screenshots"))).absolutePath();
    if (!QDir().mkpath(folder)) {
        err() << "cannot create " << folder << Qt::endl;
        return 1;
    }

    // QTemporaryDir removes the folder and everything in it when main returns.
    QTemporaryDir work;
    // Each database is made from its schema script followed by its seed script; any failure ends
    // the run with 1.
    if (!work.isValid()
        || !makeDatabase(work.filePath(QStringLiteral("Vantrel.mdb")),
                         {QStringLiteral("vantrel_schema.sql"), QStringLiteral("vantrel_seed.sql")})
        || !makeDatabase(work.filePath(QStringLiteral("Reports.mdb")),
                         {QStringLiteral("reports_schema.sql"), QStringLiteral("reports_seed.sql")})) {
        err() << "cannot make the databases (is sqlite3 installed?)" << Qt::endl;
        return 1;
    }
    if (!stageSampleFiles(QDir(work.path()))) {
        err() << "cannot copy the sample files from " << VANTREL_RESOURCES_DIR << Qt::endl;
        return 1;
    }
    // From here on, relative paths resolve inside the staged folder.
    QDir::setCurrent(work.path());

    // The demo fleet: mostly ready, one printer for every other status.
    FleetSimulator::Options options;
    // Twenty-five simulated printers. The six indices 2, 6, 10, 14, 18 and 22 (every fourth from
    // 2) get their own status bytes; the rest keep the default.
    options.count = 25;
    FleetSimulator fleet(options);
    QString error;
    if (!fleet.start(&error)) {
        err() << "simulator: " << error << Qt::endl;
        return 1;
    }
    const QList<QPair<int, const char *>> statuses = {
        {2, "000004"}, {6, "000008"}, {10, "000100"}, {14, "001000"}, {18, "010000"}, {22, "100000"},
    };
    for (const auto &[index, octets] : statuses)
        fleet.printer(index)->setStatus(QByteArray::fromHex(octets));

    const QString settingsFile = work.filePath(QStringLiteral("vantrel.ini"));
    {
        // The file is closed at the end of this scope, so it is complete before the console reads
        // the settings.
        QFile ini(settingsFile);
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        // Points the console's SNMP at the simulator's port, its traps at an unused port, and its
        // broadcast at the fleet's locate address.
        QTextStream(&ini) << "[Network]\nSnmpPort=" << fleet.port() << "\nTrapPort=" << freeUdpPort()
                          << "\nBroadcastAddress=" << fleet.locateAddress() << "\n[Main]\nAppCaption=vantrel\n";
    }
    // Set before the program objects are created, which is when the console reads its settings.
    qputenv("VANTREL_SETTINGS", settingsFile.toLocal8Bit());
    // Adds a loopback relay agent on the closed port, so the agent fails and the log gets real
    // entries.
    QProcess::execute(QStringLiteral("sqlite3"),
                      {work.filePath(QStringLiteral("Vantrel.mdb")),
                       QStringLiteral("INSERT INTO tblRelayAgents (Byte1, Byte2, Byte3, Byte4, Port, Description) "
                                      "VALUES (127, 0, 0, 1, %1, 'Agent that is down');")
                           .arg(closedTcpPort())});

    CautiousPrompter prompter;
    // Installed before the program objects are created, so every box from then on goes to the
    // cautious prompter. It is uninstalled before the prompter goes out of scope.
    Prompter::install(&prompter);
    ProgramObjects objects;
    TDMod::Options dataOptions;
    dataOptions.quitOnTerminate = false;
    if (!objects.create(dataOptions, prompter, &error)) {
        err() << error << Qt::endl;
        return 1;
    }
    TMainForm *form = objects.mainForm();
    // The staged folder stands in for the program's.
    form->AppDir = work.path() + QLatin1Char('/');
    bool shown = false;
    // Connected before show(), so formShown cannot be missed; a timeout is not reported.
    QObject::connect(form, &TMainForm::formShown, [&shown] { shown = true; });
    form->show();
    waitFor([&] { return shown; }, 5000);

    // A locate fills the inventory; a short window is enough on loopback.
    bool located = false;
    // The locateFinished handler is connected before the locate is triggered. The 100 ms timer
    // interval shortens the locate on loopback.
    QObject::connect(form->locate(), &Locate::locateFinished, [&located] { located = true; });
    form->LocateTimerEvent->setInterval(100);
    form->Locate1->trigger();
    if (!waitFor([&] { return located; }, 10000))
        err() << "the locate did not end" << Qt::endl;
    // If the filter is on, triggering the button toggles it off, so the grid lists every printer.
    if (form->btnFilter->isChecked())
        form->btnFilter->trigger();
    int answered = 0;
    // Counts stored status answers until there is one per printer (25), or until 5 s have passed.
    QObject::connect(form->printerStatus(), &PrinterStatus::statusStored, [&answered] { ++answered; });
    form->UpdateStatus1->trigger();
    waitFor([&] { return answered >= options.count; }, 5000);
    // A current row past the first ten shows the indicator column at work.
    if (Dataset *printers = objects.dataModule()->PrinterInfo; printers && printers->recordCount() > 12)
        printers->moveTo(12);

    Camera camera(folder);
    camera.take(form, QStringLiteral("main"));
    form->btnProfile->trigger();
    camera.take(form, QStringLiteral("main-profile-panel"));
    // Each panel is closed before the next opens, so each picture shows one panel only.
    form->selectionPanel()->btnClose->click();
    form->selectionPanel()->MainMenuUploadClick();
    camera.take(form, QStringLiteral("main-upload-panel"));
    form->selectionPanel()->btnClose->click();
    // The popup opens at a point inside the grid and is hidden again after the shot.
    form->GridPopupMenu->popup(form->PrinterInfoGrid->mapToGlobal(QPoint(40, 60)));
    camera.take(form->GridPopupMenu, QStringLiteral("grid-popup"));
    form->GridPopupMenu->hide();

    TDMod &dataModule = *objects.dataModule();
    // The community names form belongs to the program objects. The dialogs in the blocks below are
    // destroyed at each closing brace, before the next one is made.
    camera.takeDialog(objects.cmtyNamesForm(), QStringLiteral("community-names"));
    {
        TProfileForm profile(dataModule, form);
        camera.takeDialog(&profile, QStringLiteral("profile"));
    }
    {
        TDeleteProfileForm deleteProfile(dataModule, prompter, form);
        camera.takeDialog(&deleteProfile, QStringLiteral("delete-profile"));
    }
    {
        TEMailConfigForm mail(dataModule, form);
        camera.takeDialog(&mail, QStringLiteral("email-configuration"));
    }
    {
        TAddrBookForm book(dataModule, form);
        camera.takeDialog(&book, QStringLiteral("address-book"));
    }
    {
        TRecipSelectForm recipients(dataModule, form);
        camera.takeDialog(&recipients, QStringLiteral("recipient-selection"));
    }
    {
        TFilterForm filter(*dataModule.PrinterInfo, *form, form->btnFilter, form);
        camera.takeDialog(&filter, QStringLiteral("filter"));
        // The filter dialog can leave the filter on, and it is switched off again for the shots
        // that follow.
        if (form->btnFilter->isChecked())
            form->btnFilter->trigger();
    }
    {
        // The current printer's setup, each page once the printer's answer is in.
        PrinterDialogSnmp snmp(*dataModule.PrinterInfo, *dataModule.CmtyNamesTable, Settings::snmpPort());
        TSetupForm setup(dataModule, snmp, form);
        setup.show();
        // Waits up to 5 s for InchCountLabel's text to stop ending in "xxxx"; unlike the dialogs
        // below, a timeout is not reported.
        waitFor([&setup] { return !setup.InchCountLabel->text().endsWith(QLatin1String("xxxx")); }, 5000);
        const char *const pages[] = {"setup-general", "setup-tcpip", "setup-snmp", "setup-printer", "setup-email"};
        // Walks the first five tab pages in order; the names array must list them in the same
        // order.
        for (int page = 0; page < 5; ++page) {
            setup.SetupPageControl->setCurrentIndex(page);
            camera.take(&setup, QLatin1String(pages[page]));
        }
        setup.reject();
        setup.hide();
    }
    {
        // Calibration, both pages, once the printer's answer is in.
        PrinterDialogSnmp snmp(*dataModule.PrinterInfo, *dataModule.CmtyNamesTable, Settings::snmpPort());
        TCalibrationForm calibration(dataModule, snmp, form->AppDir, form);
        calibration.show();
        if (!waitFor([&calibration] { return calibration.isFilled(); }, 5000))
            err() << "calibration: no answer from the printer" << Qt::endl;
        // The first shot shows whichever page opens first; the second switches to the top-of-form
        // sheet.
        camera.take(&calibration, QStringLiteral("calibration-indexing"));
        calibration.CalibPageControl->setCurrentWidget(calibration.TOFSheet);
        camera.take(&calibration, QStringLiteral("calibration-top-of-form"));
        calibration.reject();
        calibration.hide();
    }
    {
        PrinterDialogSnmp snmp(*dataModule.PrinterInfo, *dataModule.CmtyNamesTable, Settings::snmpPort());
        TMemoryForm memory(dataModule, snmp, form);
        memory.show();
        if (!waitFor([&memory] { return memory.isFilled(); }, 5000))
            err() << "memory: no answer from the printer" << Qt::endl;
        camera.takeDialog(&memory, QStringLiteral("memory"));
    }
    {
        PrinterDialogSnmp snmp(*dataModule.PrinterInfo, *dataModule.CmtyNamesTable, Settings::snmpPort());
        TDiagnosticsForm diagnostics(dataModule, snmp, form);
        diagnostics.show();
        // Waits until a report level is selected in the group, meaning itemIndex is 0 or more.
        if (!waitFor([&diagnostics] { return diagnostics.ReportLevelGroup->itemIndex() >= 0; }, 5000))
            err() << "diagnostics: no answer from the printer" << Qt::endl;
        camera.takeDialog(&diagnostics, QStringLiteral("diagnostics"));
    }
    {
        // The upload as it opens, before its first transfer starts.
        QFile firmware(work.filePath(QStringLiteral("firmware.bin")));
        if (firmware.open(QIODevice::WriteOnly))
            firmware.write(QByteArray(64 * 1024, '\x5a'));
        firmware.close();
        const QStringList addresses{fleet.address(0), fleet.address(1), fleet.address(2)};
        TUploadForm upload(dataModule, prompter, addresses, QFileInfo(firmware.fileName()), form);
        upload.show();
        // Stopping StartTimer right after show() keeps the first transfer from starting before the
        // shot.
        upload.StartTimer->stop();
        camera.take(&upload, QStringLiteral("upload"));
        upload.hide();
    }
    // Without an upload scheduler, both schedule pictures are skipped.
    if (UploadScheduler *scheduler = form->uploadScheduler()) {
        const QStringList printers{fleet.address(0), fleet.address(1)};
        TScheduleForm schedule(*scheduler, printers, work.filePath(QStringLiteral("firmware.bin")), form);
        camera.takeDialog(&schedule, QStringLiteral("schedule"));
        TViewSchForm view(*scheduler, prompter, form);
        camera.takeDialog(&view, QStringLiteral("view-schedule"));
    }
    {
        // Report selection, then the preview of the first report; the run
        // waits for its preview, so a timer takes and closes it.
        QString reportsError;
        // Binds the reports library from the program's folder if it is not already bound; a
        // failure is logged, and report selection is still shot.
        if (!ReportsLibrary::isBound() && !ReportsLibrary::bind(QCoreApplication::applicationDirPath(), &reportsError))
            err() << "reports: " << reportsError << Qt::endl;
        TReportsForm reports(dataModule, ReportsLibrary::runReport(), form);
        reports.show();
        camera.take(&reports, QStringLiteral("report-selection"));
        if (ReportsLibrary::isBound()) {
            bool previewTaken = false;
            QTimer poll;
            poll.setInterval(50);
            // btnRunReportClick returns only once the preview closes. This timer fires inside that
            // wait, takes the last visible ReportPreview top-level, and closes it to let the run
            // return.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget *preview = nullptr;
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if (widget->isVisible() && widget->inherits("ReportPreview"))
                        preview = widget;
                // previewTaken makes sure the preview is taken only once, even if the timer fires
                // again before stopping.
                if (!preview || previewTaken)
                    return;
                previewTaken = true;
                poll.stop();
                PreviewWidth width(preview);
                width.widen();
                camera.take(preview, QStringLiteral("print-preview"));
                if (!width.showsAll())
                    err() << "print preview: the tool bar or the page is cut" << Qt::endl;
                preview->close();
            });
            poll.start();
            reports.btnRunReportClick();
            // Reached after the run returns; if no preview ever appeared, only a message is
            // printed.
            poll.stop();
            if (!previewTaken)
                err() << "no print preview came up" << Qt::endl;
        }
        reports.reject();
        reports.hide();
    }
    camera.takeDialog(objects.relayAgentForm(), QStringLiteral("relay-agents"));
    {
        TTqxEditorForm editor(*dataModule.PrinterInfo, prompter, form);
        editor.EditMemo->setPlainText(QStringLiteral("^XA\n^FO50,50^ADN,36,20^FDvantrel^FS\n^XZ"));
        camera.takeDialog(&editor, QStringLiteral("tqx-editor"));
    }
    {
        TTelnetForm telnet(*dataModule.PrinterInfo, prompter, form);
        camera.takeDialog(&telnet, QStringLiteral("telnet"));
    }
    {
        TAboutForm about(form->AppDir, form);
        camera.takeDialog(&about, QStringLiteral("about"));
        // The picture and text come from the about files staged earlier under AppDir; either
        // missing is only logged.
        if (about.Image1->pixmap().isNull() || about.Memo1->toPlainText().isEmpty())
            err() << "about: no picture or no text" << Qt::endl;
    }

    TLogForm *log = objects.logForm();
    log->show();
    // The log form shows what the run collected, including the failing relay agent.
    camera.take(log, QStringLiteral("log"));
    log->MemoPopupMenu->popup(log->LogMemo->mapToGlobal(QPoint(40, 40)));
    camera.take(log->MemoPopupMenu, QStringLiteral("log-popup"));
    log->MemoPopupMenu->hide();
    log->hide();

    // Teardown: the prompter is uninstalled, then the program objects are destroyed, then the
    // fleet is stopped. Only failed pictures make the exit code 1; the other problems are only
    // logged.
    Prompter::install(nullptr);
    objects.destroy();
    fleet.stop();
    return camera.failed() ? 1 : 0;
}
