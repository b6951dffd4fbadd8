/*
 * Checks that the help contexts carried by the console's windows and the shipped help pages match
 * one to one, and that F1, the Help button and the help window behave. The fixture starts a
 * main-window rig and points the main window's help router at the shipped contents page with
 * window display off. It records the file name of each page the router reports opening into
 * m_opened. Tests either ask the router directly which page a context resolves to, or drive modal
 * dialogs through whenModal and compare the recorded pages.
 */
#include "GridFixture.h"
#include "WhenModal.h"

#include "DialogChrome.h"
#include "HelpRouter.h"
#include "PrinterDialogSnmp.h"
#include "Settings.h"
#include "SelectionPanel.h"
#include "SpinEdit.h"
#include "frmAbout.h"
#include "frmAddrBook.h"
#include "frmCalibration.h"
#include "frmCmtyNames.h"
#include "frmConfigEMail.h"
#include "frmDeleteProfile.h"
#include "frmDiagnostics.h"
#include "frmFilter.h"
#include "frmLog.h"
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
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <set>

using grid::MainWindowRig;

namespace {

const QString HelpDir = QStringLiteral(VANTREL_HELP_DIR);
const QString ConsoleDir = QStringLiteral(VANTREL_CONSOLE_DIR);

QString contentsPage()
{
    return QDir(HelpDir).filePath(QStringLiteral("index.html"));
}

// Every help context a window carries: its own and those of its pages and panels.
std::set<int> contextsIn(QWidget *window)
{
    std::set<int> found;
    // findChildren returns descendants only, so the window itself is prepended to catch a context
    // set on the top-level widget.
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        const QVariant value = w->property("helpContext");
        // A widget without the property gives an invalid QVariant; zero or negative values are
        // also treated as carrying no context.
        if (value.isValid() && value.toInt() > 0)
            found.insert(value.toInt());
    }
    return found;
}

// Report callback that ignores its arguments, enough to construct TReportsForm for the walk.
void noReport(int, const QStringList &)
{
}

} // namespace

// The console's windows over a simulated fleet, with the main window's help
// router on the shipped help pages.
class HelpTopicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Setup stops here, before the rig starts, when the contents page is missing, because
        // every page path below is taken relative to it.
        ASSERT_TRUE(QFileInfo::exists(contentsPage()));
        m_rig.storeFleet(QStringLiteral("Press %1"));
        m_rig.start(false);
        m_router = m_rig.form->helpRouter();
        m_router->setHelpFile(contentsPage());
        // With window display off, help requests only emit pageOpened; the help window test turns
        // display back on.
        m_router->setShowsWindow(false);
        // Only the file name is kept, so expectations are bare names such as topic5.html.
        QObject::connect(m_router, &HelpRouter::pageOpened, [this](const QUrl &page) { m_opened << page.fileName(); });
    }

    MainWindowRig m_rig{MainWindowRig::OnFleet{2}};
    HelpRouter *m_router = nullptr;
    QStringList m_opened;
};

TEST_F(HelpTopicsTest, EveryContextTheWindowsCarryHasATopicOfItsOwn)
{
    TDMod &dmod = *m_rig.dmod;
    TMainForm &form = *m_rig.form;
    // One SNMP helper shared by every window below that takes one, built on the data module's
    // printer and community-name tables.
    PrinterDialogSnmp snmp(*dmod.PrinterInfo, *dmod.CmtyNamesTable, Settings::snmpPort());
    const QString appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    // Every window of the console, built as its command builds it.
    using Build = std::function<std::unique_ptr<QWidget>()>;
    // Keyed by header base name so the keys can be compared with the frm*.h files; each lambda
    // builds a fresh window that is destroyed at the end of its loop iteration.
    const std::map<QString, Build> windows = {
        {"frmAbout", [&] { return std::make_unique<TAboutForm>(appDir); }},
        {"frmAddrBook", [&] { return std::make_unique<TAddrBookForm>(dmod); }},
        {"frmCalibration", [&] { return std::make_unique<TCalibrationForm>(dmod, snmp, appDir); }},
        {"frmCmtyNames", [&] { return std::make_unique<TCmtyNamesForm>(); }},
        {"frmConfigEMail", [&] { return std::make_unique<TEMailConfigForm>(dmod); }},
        {"frmDeleteProfile", [&] { return std::make_unique<TDeleteProfileForm>(dmod, dmod.prompter()); }},
        {"frmDiagnostics", [&] { return std::make_unique<TDiagnosticsForm>(dmod, snmp); }},
        {"frmFilter", [&] { return std::make_unique<TFilterForm>(*dmod.PrinterInfo, form, form.btnFilter); }},
        {"frmLog", [&] { return std::make_unique<TLogForm>(dmod.prompter()); }},
        {"frmMemory", [&] { return std::make_unique<TMemoryForm>(dmod, snmp); }},
        {"frmProfile", [&] { return std::make_unique<TProfileForm>(dmod); }},
        {"frmRecipSelect", [&] { return std::make_unique<TRecipSelectForm>(dmod); }},
        {"frmRelayAgent", [&] { return std::make_unique<TRelayAgentForm>(dmod); }},
        {"frmReports", [&] { return std::make_unique<TReportsForm>(dmod, &noReport); }},
        {"frmSchedule",
         [&] { return std::make_unique<TScheduleForm>(*form.uploadScheduler(), QStringList(), QString()); }},
        {"frmSetup", [&] { return std::make_unique<TSetupForm>(dmod, snmp); }},
        {"frmTelnet", [&] { return std::make_unique<TTelnetForm>(*dmod.PrinterInfo, dmod.prompter()); }},
        {"frmTqxEditor", [&] { return std::make_unique<TTqxEditorForm>(*dmod.PrinterInfo, dmod.prompter()); }},
        {"frmUpload",
         [&] { return std::make_unique<TUploadForm>(dmod, dmod.prompter(), QStringList(), QFileInfo(appDir)); }},
        {"frmViewSch", [&] { return std::make_unique<TViewSchForm>(*form.uploadScheduler(), dmod.prompter()); }},
    };

    // A window added to the console joins the walk, or this fails.
    std::set<QString> units;
    // completeBaseName turns frmAbout.h into frmAbout; frmMain is dropped because the main window
    // already exists and is walked separately below.
    for (const QString &header : QDir(ConsoleDir).entryList({QStringLiteral("frm*.h")}, QDir::Files))
        units.insert(QFileInfo(header).completeBaseName());
    units.erase(QStringLiteral("frmMain"));
    std::set<QString> built;
    for (const auto &entry : windows)
        built.insert(entry.first);
    // A header without an entry in the map, or an entry without a header, fails this comparison.
    EXPECT_EQ(built, units);

    std::map<int, QString> contexts;
    // emplace keeps the first unit seen for a context, so a context carried by two windows is
    // recorded once, under the name that sorts first.
    for (const auto &[unit, build] : windows) {
        std::unique_ptr<QWidget> window = build();
        for (int context : contextsIn(window.get()))
            contexts.emplace(context, unit);
    }
    // The main window, with its selection panel closed and in each mode.
    SelectionPanel *panel = form.selectionPanel();
    // Three modes in turn: as started, after the Profile button, and after the panel's upload menu
    // click. The panel is closed after each so the next mode starts from the main window alone.
    for (const std::function<void()> &mode : std::initializer_list<std::function<void()>>{
             [] {}, [&] { form.btnProfile->trigger(); }, [&] { panel->MainMenuUploadClick(); }}) {
        mode();
        contexts.emplace(DialogChrome::helpContext(&form), QStringLiteral("frmMain"));
        if (panel->isVisible())
            panel->btnClose->click();
    }

    // Each context opens a page of its own, never the contents in its stead.
    std::set<QString> wanted;
    // Context N must resolve to HelpDir/topicN.html; for example context 19 must give
    // topic19.html, and resolving to index.html instead fails.
    for (const auto &[context, unit] : contexts) {
        SCOPED_TRACE(unit.toStdString() + " context " + std::to_string(context));
        const QString page = QStringLiteral("topic%1.html").arg(context);
        wanted.insert(page);
        EXPECT_EQ(m_router->pageFor(HelpRouter::Command::Context, context).toLocalFile(), QDir(HelpDir).filePath(page));
    }
    // And no page stands for a context that no window carries.
    std::set<QString> pages;
    for (const QString &page : QDir(HelpDir).entryList({QStringLiteral("topic*.html")}, QDir::Files))
        pages.insert(page);
    // Set equality fails both for a page with no carrying window and for a carried context without
    // a page.
    EXPECT_EQ(pages, wanted);
    // The walk did reach the pages of the tabbed dialogs and the panel's modes.
    for (int context : {1, 3, 4, 5, 6, 8, 13, 15, 19, 22})
        EXPECT_EQ(contexts.count(context), 1u) << context;
}

TEST_F(HelpTopicsTest, F1AndHelpInTheSetupDialogShowTheTopicOfThePageInFront)
{
    const struct {
        int page;
        const char *topic;
    } cases[] = {
        {0, "topic5.html"}, {1, "topic3.html"}, {2, "topic4.html"}, {3, "topic6.html"}, {4, "topic13.html"},
    };
    // Each topic appears twice because F1 and the Help button are both pressed on every page.
    QStringList expected;
    for (const auto &c : cases)
        expected << QLatin1String(c.topic) << QLatin1String(c.topic);
    bool seen = false;
    // Runs once the modal dialog appears; the dialog is rejected whatever its type so that
    // trigger() returns and the test can finish.
    whenModal([&](QWidget *modal) {
        auto *setup = qobject_cast<TSetupForm *>(modal);
        seen = setup != nullptr;
        if (setup) {
            for (const auto &c : cases) {
                setup->SetupPageControl->setCurrentIndex(c.page);
                QTest::keyClick(setup->SetupPageControl->currentWidget(), Qt::Key_F1);
                setup->btnHelp->click();
            }
        }
        static_cast<QDialog *>(modal)->reject();
    });
    // trigger() blocks in the dialog's modal loop until the callback rejects it.
    m_rig.form->command(QStringLiteral("MenuPrinterSetup"))->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(m_opened, expected);
}

TEST_F(HelpTopicsTest, F1InAServiceDialogShowsTheTopicOfTheControlsPage)
{
    // Each dialog opened by its menu command; F1 pressed on a control of it.
    const struct {
        const char *command;
        // Picks the widget that receives F1; returning the dialog itself presses F1 on the dialog.
        std::function<QWidget *(QWidget *)> control;
        const char *topic;
    } cases[] = {
        {"CalibrateIndex1", [](QWidget *d) -> QWidget * { return static_cast<TCalibrationForm *>(d)->IdxOnCheck; },
         "topic15.html"},
        {"CalibrateIndex1", [](QWidget *d) -> QWidget * { return static_cast<TCalibrationForm *>(d)->AlignTOFCheck; },
         "topic8.html"},
        {"MemorySettings1", [](QWidget *d) -> QWidget * { return static_cast<TMemoryForm *>(d)->ObjSpaceEdit; },
         "topic17.html"},
        {"MenuPriterDiagnostics", [](QWidget *d) -> QWidget * { return d; }, "topic2.html"},
        {"MainMenuEMail", [](QWidget *d) -> QWidget * { return d; }, "topic14.html"},
        {"mmTQXEditor", [](QWidget *d) -> QWidget * { return d; }, "topic23.html"},
        {"MainMenuRelayAgent", [](QWidget *d) -> QWidget * { return d; }, "topic25.html"},
    };
    // The two calibration cases show that different controls of one dialog can lead to different
    // topics.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        // Cleared per case so each comparison sees only the pages opened by that dialog.
        m_opened.clear();
        QString shown;
        whenModal([&](QWidget *modal) {
            // The title doubles as proof that a dialog opened and as the failure message.
            shown = modal->windowTitle();
            QTest::keyClick(c.control(modal), Qt::Key_F1);
            static_cast<QDialog *>(modal)->reject();
        });
        m_rig.form->command(QLatin1String(c.command))->trigger();
        ASSERT_FALSE(shown.isEmpty()) << "no dialog opened";
        EXPECT_EQ(m_opened, QStringList{QLatin1String(c.topic)}) << shown.toStdString();
    }
}

TEST_F(HelpTopicsTest, TheHelpWindowOpensWhollyOnItsScreenAndEscapeClosesIt)
{
    m_router->setShowsWindow(true);
    // Display is on here, so a real help window is built and shown for context 5.
    m_router->showContext(5);
    // QPointer turns null once the window is deleted, which the last check relies on.
    QPointer<HelpWindow> help = m_router->helpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_EQ(help->source().fileName(), QStringLiteral("topic5.html"));

    // In the middle of the screen, with room above it for the title bar.
    const QRect area = help->screen()->availableGeometry();
    const QRect frame = help->frameGeometry();
    // The whole frame, title bar included, must lie inside the screen's available area.
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
    // The client area's top must be strictly below the area's top, leaving room above it for the
    // title bar.
    EXPECT_GT(help->geometry().top(), area.top());
    // Centred to within 2 pixels of Manhattan distance, allowing for rounding.
    EXPECT_LE((help->geometry().center() - area.center()).manhattanLength(), 2);

    // A link leads to another topic in the same window.
    help->setSource(QUrl(QStringLiteral("topic3.html")));
    // The relative URL resolves against the current page, so it stays in the help directory.
    EXPECT_EQ(help->source().fileName(), QStringLiteral("topic3.html"));
    EXPECT_FALSE(help->toPlainText().isEmpty());

    QTest::keyClick(help, Qt::Key_Escape);
    // Escape may only hide the window at first; QTRY_VERIFY then waits until it is actually
    // deleted.
    EXPECT_TRUE(help.isNull() || !help->isVisible());
    QTRY_VERIFY(help.isNull());
}
