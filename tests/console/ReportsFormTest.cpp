/*
 * Tests the report selection dialog against a temporary database, with the function that runs a
 * report passed into the dialog's constructor. Three run functions are defined here: one records
 * the report number and parameter values, one also spins a nested event loop as an open preview
 * would and calls a scenario hook inside it, and one throws. Tests drive the dialog by choosing
 * list rows, clicking buttons and sending focus-out events, then check the recorded runs, the
 * stored parameter values, the prompts and how long the global dialog pointer and tables live. One
 * test binds the real report library and clicks its preview windows through the window system
 * while the modal dialog stays open behind them.
 */
#include "Dataset.h"
#include "ScriptedPrompter.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "WaitUntil.h"
#include "frmDMod.h"
#include "frmMain.h"
#include "ReportsLibrary.h"
#include "frmReports.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFocusEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <functional>
#include <stdexcept>

namespace {

// One recorded call: the report number and its parameter values in the order received.
struct Run {
    int report;
    QStringList params;
};
// Cleared in SetUp, so each test sees only its own runs.
QList<Run> g_runs;

// Stands in for the report library's RunReport: records what it was handed.
void recordRun(int reportNumber, const QStringList &params)
{
    g_runs.append({reportNumber, params});
}

// Stands in for a run whose preview stays open while the scenario runs in
// the preview's event loop; the scenario learns how deep the runs nest.
std::function<void(int depth)> g_whilePreviewOpen;
// Nesting depth of previewRun calls: 1 in the outermost preview, 2 when the scenario starts a
// second run from inside it.
int g_depth = 0;
void previewRun(int reportNumber, const QStringList &params)
{
    g_runs.append({reportNumber, params});
    ++g_depth;
    // The zero-delay timer fires inside this loop, so the scenario runs before the run call
    // returns; quitting the loop then lets the run return.
    QEventLoop preview;
    QTimer::singleShot(0, &preview, [&preview] {
        if (g_whilePreviewOpen)
            g_whilePreviewOpen(g_depth);
        preview.quit();
    });
    preview.exec();
    --g_depth;
}

// Stands in for a run whose database cannot be opened.
void failingRun(int, const QStringList &)
{
    // The thrown message is what the dialog must show in its error box.
    throw std::runtime_error("Could not open file '/x/Vantrel.mdb': unable to open database file");
}

class ReportsFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_runs.clear();
        m_dmod = m_db.createDMod();
    }
    void TearDown() override
    {
        // Cleared so that no scenario capturing a finished test's locals is called later.
        g_whilePreviewOpen = nullptr;
        m_dmod.reset();
    }

    // ParamNameUsr gets the same text as ParamName and the mask is left empty; required is stored
    // as 1 or 0.
    void addParam(int id, int report, int seq, const QString &name, const QString &value, bool required = false,
                  const QString &hint = QString())
    {
        m_db.execute(
            QStringLiteral("INSERT INTO tblParams (ParamID, ReportID, ParamSeq, ParamName, ParamNameUsr, "
                           "ParamValue, ParamMask, ParamRequired, ParamHint) VALUES (?, ?, ?, ?, ?, ?, '', ?, ?)"),
            {id, report, seq, name, name, value, required ? 1 : 0, hint}, true);
    }

    // Reads the stored value straight from the table; with no such row the default QSqlRecord
    // yields an empty string.
    QString storedValue(int paramId) const
    {
        return m_db.select(QStringLiteral("SELECT ParamValue FROM tblParams WHERE ParamID = ?"), {paramId}, true)
            .value(0)
            .value(0)
            .toString();
    }

    // Makes current the row whose text in the list's shown column equals name, and fails the test
    // when none does.
    static void choose(TReportsForm &form, const QString &name)
    {
        QAbstractItemModel *model = form.ReportsList->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, form.ReportsList->modelColumn());
            if (index.data().toString() == name) {
                form.ReportsList->setCurrentIndex(index);
                return;
            }
        }
        ADD_FAILURE() << "no report " << qPrintable(name);
    }

    // Sends a focus-out event straight to the edit, so its leave handling runs without focus
    // actually moving.
    static void leave(QLineEdit *edit)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }

    ScriptedPrompter m_prompter;
    TempSettings m_settings;
    TempDatabase m_db;
    std::unique_ptr<TDMod> m_dmod;
};

} // namespace

TEST_F(ReportsFormTest, ListsTheCatalogueByNameAndShowsTheChosenReportsNotesAndParameters)
{
    TReportsForm form(*m_dmod, recordRun);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Report Selection"));
    EXPECT_EQ(form.btnRunReport->text(), QStringLiteral("&Run Report"));
    QStringList names;
    for (int row = 0; row < form.ReportsList->model()->rowCount(); ++row)
        names << form.ReportsList->model()->index(row, form.ReportsList->modelColumn()).data().toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Basic Printer List"), QStringLiteral("Detailed Profile List"),
                                  QStringLiteral("Upload Errors")}));
    // The first report has no parameters: the grid is hidden, the hint bar stays.
    EXPECT_TRUE(form.DescMemo->toPlainText().startsWith(QStringLiteral("Every printer of the inventory")));
    EXPECT_TRUE(form.ParamCtrlGrid->isHidden());
    EXPECT_FALSE(form.ParamStatusBar->isHidden());

    choose(form, QStringLiteral("Detailed Profile List"));
    // Choosing a list row moves ReportsTable to that report.
    EXPECT_EQ(m_dmod->ReportsTable->value(QStringLiteral("ReportID")).toInt(), 2);
    EXPECT_TRUE(form.DescMemo->toPlainText().startsWith(QStringLiteral("The settings stored in each profile")));
    EXPECT_FALSE(form.ParamCtrlGrid->isHidden());
    ASSERT_EQ(form.paramLabels().size(), 1);
    EXPECT_EQ(form.paramLabels().first()->text(), QStringLiteral("Profile Name Starts With"));
    // The hint bar shows "Hint: " followed by the current parameter's hint.
    EXPECT_EQ(form.hintText(), QStringLiteral("Hint: Leave empty to list every profile"));

    choose(form, QStringLiteral("Upload Errors"));
    EXPECT_TRUE(form.ParamCtrlGrid->isHidden());
    EXPECT_TRUE(form.paramEdits().isEmpty());
}

TEST_F(ReportsFormTest, HintFollowsTheChosenReport)
{
    TReportsForm form(*m_dmod, recordRun);
    // Before any report with parameters is chosen, the bar holds the bare prefix.
    EXPECT_EQ(form.hintText(), QStringLiteral("Hint:"));
    // A report without parameters leaves no hint of the one chosen before.
    const struct {
        const char *report;
        const char *hint;
    } steps[] = {
        {"Detailed Profile List", "Hint: Leave empty to list every profile"},
        {"Upload Errors", "Hint:"},
        {"Detailed Profile List", "Hint: Leave empty to list every profile"},
        {"Basic Printer List", "Hint:"},
    };
    for (const auto &step : steps) {
        choose(form, QLatin1String(step.report));
        EXPECT_EQ(form.hintText(), QLatin1String(step.hint)) << step.report;
    }
}

TEST_F(ReportsFormTest, RunHandsTheValuesOnInParamSeqOrder)
{
    // Report 3 gets ParamSeq 2, 1 and 3 under ids 10, 11 and 12, so sequence order differs from id
    // and insertion order; the third has no value.
    addParam(10, 3, 2, QStringLiteral("Second"), QStringLiteral("B value"), false, QStringLiteral("second hint"));
    addParam(11, 3, 1, QStringLiteral("First"), QStringLiteral("A value"), false, QStringLiteral("first hint"));
    addParam(12, 3, 3, QStringLiteral("Third"), QString());
    TReportsForm form(*m_dmod, recordRun);

    // Runs the report current when the dialog opens, the first in the list, with no values.
    form.btnRunReport->click();
    choose(form, QStringLiteral("Upload Errors"));
    EXPECT_EQ(form.paramLabels().size(), 3);
    // The second panel is made current, as clicking into it does.
    m_dmod->ParamsTable->moveTo(1);
    form.btnRunReport->click();

    ASSERT_EQ(g_runs.size(), 2);
    EXPECT_EQ(g_runs.at(0).report, 1);
    EXPECT_TRUE(g_runs.at(0).params.isEmpty());
    EXPECT_EQ(g_runs.at(1).report, 3);
    // Values arrive in ParamSeq order, A, B, then the empty third, whatever panel was current.
    EXPECT_EQ(g_runs.at(1).params, (QStringList{QStringLiteral("A value"), QStringLiteral("B value"), QString()}));
    // After a run the first parameter is current again, with its hint.
    EXPECT_EQ(m_dmod->ParamsTable->recNo(), 0);
    EXPECT_EQ(form.hintText(), QStringLiteral("Hint: first hint"));
}

TEST_F(ReportsFormTest, TypedValueIsStoredBeforeTheRunAndOfferedNextTime)
{
    {
        TReportsForm form(*m_dmod, recordRun);
        choose(form, QStringLiteral("Detailed Profile List"));
        ASSERT_EQ(form.paramEdits().size(), 1);
        // The apostrophe checks that the value is passed on and stored unchanged.
        QTest::keyClicks(form.paramEdits().first(), QStringLiteral("Lab'1"));
        form.btnRunReport->click();
        ASSERT_EQ(g_runs.size(), 1);
        EXPECT_EQ(g_runs.first().report, 2);
        EXPECT_EQ(g_runs.first().params, QStringList{QStringLiteral("Lab'1")});
        // The typed value reached tblParams as well as the run.
        EXPECT_EQ(storedValue(1), QStringLiteral("Lab'1"));
    }
    TReportsForm again(*m_dmod, recordRun);
    choose(again, QStringLiteral("Detailed Profile List"));
    ASSERT_EQ(again.paramEdits().size(), 1);
    // A new dialog offers the stored value.
    EXPECT_EQ(again.paramEdits().first()->text(), QStringLiteral("Lab'1"));
}

TEST_F(ReportsFormTest, LeavingARequiredValueEmptyIsRefusedWithItsOwnBox)
{
    m_db.execute(QStringLiteral("UPDATE tblParams SET ParamRequired = 1, ParamValue = 'old' WHERE ParamID = 1"), {},
                 true);
    TReportsForm form(*m_dmod, recordRun);
    choose(form, QStringLiteral("Detailed Profile List"));
    QLineEdit *edit = form.paramEdits().value(0);
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Focus-out with an empty required value brings one error box and keeps the parameter in Edit,
    // with 'old' still stored.
    leave(edit);

    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
    EXPECT_EQ(m_prompter.lastText(), QStringLiteral("This parameter is required, Please enter a value!"));
    EXPECT_EQ(m_dmod->ParamsTable->state(), Dataset::State::Edit);
    EXPECT_EQ(storedValue(1), QStringLiteral("old"));

    // Corrected, it is stored without another box.
    QTest::keyClicks(edit, QStringLiteral("new"));
    leave(edit);
    // The corrected value posts on focus-out with no further box.
    EXPECT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_dmod->ParamsTable->state(), Dataset::State::Browse);
    EXPECT_EQ(storedValue(1), QStringLiteral("new"));
}

TEST_F(ReportsFormTest, RunErrorReachesTheStandardErrorBoxAndTheDialogStays)
{
    TReportsForm form(*m_dmod, failingRun);
    form.show();
    form.btnRunReport->click();
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
    EXPECT_EQ(m_prompter.lastText(),
              QStringLiteral("Could not open file '/x/Vantrel.mdb': unable to open database file"));
    // The exception text reaches an error box, and the dialog and its tables stay open.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(m_dmod->ReportsTable->isOpen());
}

TEST_F(ReportsFormTest, EmptyCatalogueRunsReportZero)
{
    m_db.execute(QStringLiteral("DELETE FROM tblReports"), {}, true);
    TReportsForm form(*m_dmod, recordRun);
    // With no reports the run is made with number 0 and no values.
    form.btnRunReport->click();
    ASSERT_EQ(g_runs.size(), 1);
    EXPECT_EQ(g_runs.first().report, 0);
    EXPECT_TRUE(g_runs.first().params.isEmpty());
}

TEST_F(ReportsFormTest, TablesAndTheGlobalLiveExactlyAsLongAsTheDialog)
{
    // The global is null before the dialog exists and points at it while it lives.
    EXPECT_EQ(ReportsForm, nullptr);
    {
        TReportsForm form(*m_dmod, recordRun);
        EXPECT_EQ(ReportsForm, &form);
        EXPECT_TRUE(m_dmod->ReportsTable->isOpen());
        EXPECT_TRUE(m_dmod->ParamsTable->isOpen());
    }
    EXPECT_EQ(ReportsForm, nullptr);
    // Destroying the dialog clears the global and closes both tables.
    EXPECT_FALSE(m_dmod->ReportsTable->isOpen());
    EXPECT_FALSE(m_dmod->ParamsTable->isOpen());
}

TEST_F(ReportsFormTest, DatabaseMenuOpensTheDialogModallyAndFreesIt)
{
    TMainForm main;
    ASSERT_TRUE(main.MainMenuReports->isEnabled());
    EXPECT_EQ(main.MainMenuReports->text(), QStringLiteral("&Reports"));
    bool seen = false;
    // Runs in the modal loop the menu action starts: waits for the dialog, checks that it is modal
    // with the main window as parent, then closes it with BitBtn1 so that trigger returns.
    QTimer::singleShot(0, [&] {
        seen = waitUntil([] { return ReportsForm && ReportsForm->isVisible(); });
        if (ReportsForm) {
            EXPECT_TRUE(ReportsForm->isModal());
            EXPECT_EQ(ReportsForm->parentWidget(), &main);
            ReportsForm->BitBtn1->click();
        }
    });
    main.MainMenuReports->trigger();
    EXPECT_TRUE(seen);
    // Once trigger returns the dialog has been freed and its tables closed.
    EXPECT_EQ(ReportsForm, nullptr);
    EXPECT_FALSE(m_dmod->ReportsTable->isOpen());
}

namespace {

// Visible top-level windows whose class inherits ReportPreview, matched by class name.
QList<QWidget *> openPreviews()
{
    QList<QWidget *> previews;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("ReportPreview") && w->isVisible())
            previews.append(w);
    return previews;
}

// A mouse click as the window system delivers it, so a window that a modal
// dialog blocks does not get it.
void clickAction(QWidget *preview, const char *actionName)
{
    // Finds the action by object name and its button on PreviewToolBar; a missing or hidden button
    // fails the test.
    auto *action = preview->findChild<QAction *>(QString::fromLatin1(actionName));
    auto *tools = preview->findChild<QToolBar *>(QStringLiteral("PreviewToolBar"));
    QWidget *button = action && tools ? tools->widgetForAction(action) : nullptr;
    if (!button || !button->isVisible() || !preview->windowHandle()) {
        ADD_FAILURE() << "no button " << actionName;
        return;
    }
    // The point is mapped into the preview's coordinates because the click is sent to its QWindow.
    const QPoint at = button->mapTo(preview, button->rect().center());
    QTest::mouseClick(preview->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

QString pageLabel(QWidget *preview)
{
    // Empty text when the preview has no PageLabel.
    auto *label = preview->findChild<QLabel *>(QStringLiteral("PageLabel"));
    return label ? label->text() : QString();
}

} // namespace

// The real report library, as the console binds it: its preview must take
// input while the modal dialog that ran it stays open and usable behind it.
TEST_F(ReportsFormTest, PreviewOfTheLibraryTakesInputInFrontOfTheOpenDialog)
{
    QString error;
    ASSERT_TRUE(ReportsLibrary::bind(QCoreApplication::applicationDirPath(), &error)) << qPrintable(error);
    // Unbinds the library on every exit from the test.
    const auto unbind = qScopeGuard([] { ReportsLibrary::unbind(); });
    // 120 printers make the report long enough for at least three pages.
    m_db.addPrinters(120);
    const QString previousDir = QDir::currentPath();
    // The run uses the database directory as the working directory, and the previous one is
    // restored on exit.
    ASSERT_TRUE(QDir::setCurrent(m_db.dir()));
    const auto restoreDir = qScopeGuard([&] { QDir::setCurrent(previousDir); });

    TReportsForm form(*m_dmod, ReportsLibrary::runReport());
    // Whatever happens, the test ends instead of waiting for a person.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << "watchdog closed the windows";
        for (QWidget *p : openPreviews())
            p->close();
        // Rejecting ends form.exec, so the test finishes and reports the failure.
        form.reject();
    });
    watchdog.start(30000);

    QStringList seen;
    QString pages;
    // Queued onto the dialog's modal loop; each nested timer below runs inside the loop of the
    // preview opened by the click that follows it.
    QTimer::singleShot(0, &form, [&] {
        if (!waitUntil([&] { return form.isVisible(); }))
            return;
        QTimer::singleShot(0, [&] {
            // Runs inside the first preview's loop, opened by the dialog's Run click below.
            if (!waitUntil([] { return openPreviews().size() == 1; })) {
                ADD_FAILURE() << "no preview";
                return;
            }
            QWidget *first = openPreviews().first();
            // Wide enough for every button of the tool bar on the small test screen.
            first->resize(1600, first->height());
            // In front of the dialog: a window of its own that belongs to the dialog.
            EXPECT_TRUE(first->isWindow());
            EXPECT_EQ(first->windowHandle()->transientParent(), form.windowHandle());
            EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == first; }));
            // Takes the fourth space-separated word of the label, so "Page 1 of 5" gives "5", the
            // page count.
            pages = pageLabel(first).section(QLatin1Char(' '), 3);
            seen << pageLabel(first);
            clickAction(first, "NextPage");
            seen << pageLabel(first);
            clickAction(first, "LastPage");
            seen << pageLabel(first);
            auto *paper = first->findChild<QWidget *>(QStringLiteral("PreviewPage"));
            const int width = paper ? paper->width() : -1;
            // Zoom to width is confirmed by a change in the page widget's width.
            clickAction(first, "ZoomToWidth");
            seen << (paper && paper->width() != width ? QStringLiteral("zoomed") : QStringLiteral("not zoomed"));

            // The dialog stays usable: a second run opens a second live preview.
            QTimer::singleShot(0, [&, first] {
                if (!waitUntil([] { return openPreviews().size() == 2; })) {
                    ADD_FAILURE() << "no second preview";
                    return;
                }
                // Takes whichever open preview is not the first.
                QWidget *second = openPreviews().at(openPreviews().at(0) == first ? 1 : 0);
                second->resize(1600, second->height());
                clickAction(second, "NextPage");
                seen << pageLabel(second);
                clickAction(second, "ClosePreview");
            });
            // This click blocks in the second preview's loop until that preview is closed, so
            // "second returned" is recorded only afterwards.
            QTest::mouseClick(form.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              form.btnRunReport->mapTo(&form, form.btnRunReport->rect().center()));
            seen << QStringLiteral("second returned");
            clickAction(first, "ClosePreview");
        });
        // Likewise this click blocks until the first preview closes.
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          form.btnRunReport->mapTo(&form, form.btnRunReport->rect().center()));
        seen << QStringLiteral("first returned");
        // Closes the dialog once both runs have returned, ending form.exec.
        form.BitBtn1->click();
    });
    form.exec();
    watchdog.stop();

    const QString of = QStringLiteral(" of ") + pages;
    // At least three pages keeps "Page 2" and the last page label distinct.
    EXPECT_GE(pages.toInt(), 3);
    // Both previews share one page count, as they run the same report on the same data.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Page 1") + of, QStringLiteral("Page 2") + of,
                                 QStringLiteral("Page ") + pages + of, QStringLiteral("zoomed"),
                                 QStringLiteral("Page 2") + of, QStringLiteral("second returned"),
                                 QStringLiteral("first returned")}));
    EXPECT_TRUE(openPreviews().isEmpty());
}

TEST_F(ReportsFormTest, DialogHasAFixedBorder)
{
    TReportsForm form(*m_dmod, recordRun);
    form.show();
    ASSERT_TRUE(waitUntil([&] { return form.isVisible(); }));
    // Neither a larger nor a smaller window is taken, whichever report is chosen.
    QSize first;
    for (const QString &report : {QStringLiteral("Basic Printer List"), QStringLiteral("Detailed Profile List"),
                                  QStringLiteral("Upload Errors")}) {
        choose(form, report);
        form.layout()->activate();
        QCoreApplication::processEvents();
        const QSize shown = form.size();
        if (first.isEmpty())
            first = shown;
        EXPECT_EQ(shown, first) << qPrintable(report);
        // Minimum and maximum both equal the shown size, so the window cannot be resized.
        EXPECT_EQ(form.minimumSize(), shown) << qPrintable(report);
        EXPECT_EQ(form.maximumSize(), shown) << qPrintable(report);
        // A request 120 by 90 larger and one 60 by 40 smaller must both leave the size unchanged.
        for (const QSize &asked : {shown + QSize(120, 90), shown - QSize(60, 40)}) {
            form.resize(asked);
            QCoreApplication::processEvents();
            EXPECT_EQ(form.size(), shown) << qPrintable(report);
        }
    }
}

// Closing the dialog while a preview is open takes effect once the run has
// returned: until then the dialog, its tables and its hold on the main
// window stay, so no second dialog or Compact can start over them.
TEST_F(ReportsFormTest, ClosingWhileAPreviewIsOpenWaitsForTheRun)
{
    // Each way to close, plus a nested case in which a second run starts from inside the first
    // preview.
    const struct {
        const char *way;
        std::function<void(TReportsForm &)> close;
        bool nested;
    } cases[] = {
        {"Close button", [](TReportsForm &f) { f.BitBtn1->click(); }, false},
        {"Escape", [](TReportsForm &f) { QTest::keyClick(&f, Qt::Key_Escape); }, false},
        {"close box", [](TReportsForm &f) { f.close(); }, false},
        {"Close button in a nested run", [](TReportsForm &f) { f.BitBtn1->click(); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.way);
        g_runs.clear();
        TReportsForm form(*m_dmod, previewRun);
        QStringList seen;
        // Sums up visibility, modality and whether the global still points at this dialog with
        // ReportsTable open, for example "shown modal open".
        const auto state = [&] {
            return QStringLiteral("%1 %2 %3")
                .arg(form.isVisible() ? "shown" : "hidden",
                     QApplication::activeModalWidget() == &form ? "modal" : "not modal",
                     ReportsForm == &form && m_dmod->ReportsTable->isOpen() ? "open" : "closed");
        };
        // Called inside each preview's loop: in the nested case the first call starts a second
        // run, and the call at depth 2 closes the dialog.
        g_whilePreviewOpen = [&](int depth) {
            if (c.nested && depth == 1) {
                form.btnRunReport->click();
                seen << QStringLiteral("outer: ") + state();
                return;
            }
            c.close(form);
            seen << QStringLiteral("closed: ") + state();
        };
        QTimer::singleShot(0, &form, [&] {
            if (!waitUntil([&] { return form.isVisible(); }))
                return;
            form.btnRunReport->click();
            seen << QStringLiteral("returned: ") + state();
        });
        const int result = form.exec();
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(g_runs.size(), c.nested ? 2 : 1);
        // While any run is still open the close leaves the dialog shown, modal and open; once the
        // outermost run returns it is hidden and no longer modal, while the global and tables
        // remain until the dialog is destroyed.
        QStringList expected{QStringLiteral("closed: shown modal open")};
        if (c.nested)
            expected << QStringLiteral("outer: shown modal open");
        expected << QStringLiteral("returned: hidden not modal open");
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(ReportsFormTest, FitsOnA1024By768Screen)
{
    // The screen less a 40-pixel panel, and the window's title bar.
    const QSize available(1024, 768 - 40);
    // Height added to the client size for the window's title bar.
    constexpr int TitleBar = 32;
    TReportsForm form(*m_dmod, recordRun);
    form.show();
    ASSERT_TRUE(waitUntil([&] { return form.isVisible(); }));
    for (const QString &report : {QStringLiteral("Basic Printer List"), QStringLiteral("Detailed Profile List")}) {
        choose(form, report);
        form.layout()->activate();
        const QSize framed = form.size() + QSize(0, TitleBar);
        EXPECT_LE(framed.width(), available.width()) << qPrintable(report);
        EXPECT_LE(framed.height(), available.height()) << qPrintable(report);
        // Still room for the three parameter panels and the description.
        EXPECT_GE(form.ParamCtrlGrid->height(), 3 * form.fontMetrics().height() * 2) << qPrintable(report);
        EXPECT_GE(form.DescMemo->height(), 3 * form.fontMetrics().height()) << qPrintable(report);
    }
}
