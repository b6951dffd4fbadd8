/*
 * Tests RunReport, which opens the database in the working directory, shows a report preview and,
 * as the tests check, returns only after that preview closes. Helpers find visible preview windows
 * among the top-level widgets and count the report library's database connections by name prefix,
 * so each test can check that nothing is left open after a call returns or throws. Checks that
 * must run while a call is blocked are queued with QTimer::singleShot before the call, and a
 * watchdog closes stray previews so that a failing test ends. The fixture moves the working
 * directory to the test database's folder and restores it afterwards.
 */
#include "ReportPreview.h"
#include "ReportFixture.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSqlDatabase>
#include <QTimer>

#include <stdexcept>

namespace {

// Only visible previews count, so a closed preview that still exists as an object is not reported.
QList<ReportPreview *> openPreviews()
{
    QList<ReportPreview *> previews;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<ReportPreview *>(w); p && p->isVisible())
            previews.append(p);
    return previews;
}

// Connections of the report library (each call opens its own).
int libraryConnections()
{
    int count = 0;
    for (const QString &name : QSqlDatabase::connectionNames())
        count += name.startsWith(QStringLiteral("ReportsPritnersDB")) ? 1 : 0;
    return count;
}

// Closes every preview that is still open after a while, so that a failing
// test ends instead of waiting for a person.
class PreviewWatchdog
{
public:
    PreviewWatchdog()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            for (ReportPreview *p : openPreviews())
                p->close();
        });
        // The timer fires once after 20 seconds; when the watchdog is destroyed its QTimer member
        // goes with it, so a watchdog in a finished scope fires no more.
        m_timer.start(20000);
    }

private:
    QTimer m_timer;
};

} // namespace

// RunReport works on "Vantrel.mdb" of the working directory, as the console does.
class RunReportTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        // Saved so that TearDown can put the working directory back for the tests that follow.
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_db.dir()));
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    QString m_previous;
};

TEST_F(RunReportTest, NumbersWithoutAReportReturnAtOnceAndLeaveNothing)
{
    QTemporaryDir empty;
    ASSERT_TRUE(QDir::setCurrent(empty.path()));
    const QStringList names = QSqlDatabase::connectionNames();
    const QStringList params{QStringLiteral("kept")};
    // 0, 4 and -7 name no report, so each call must return at once without touching the parameters
    // or the database.
    for (int number : {0, 4, -7})
        RunReport(number, params);
    EXPECT_EQ(params, QStringList{QStringLiteral("kept")});
    EXPECT_EQ(QSqlDatabase::connectionNames(), names);
    EXPECT_TRUE(openPreviews().isEmpty());
    // No database was opened, so none was made either.
    EXPECT_TRUE(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(RunReportTest, MissingDatabaseFailsWithTheDriversTextAndLeavesNothing)
{
    QTemporaryDir empty;
    ASSERT_TRUE(QDir::setCurrent(empty.path()));
    const QStringList names = QSqlDatabase::connectionNames();
    // Each report number must fail with the driver's text and the full path of the missing
    // Vantrel.mdb.
    for (int number : {1, 2, 3}) {
        try {
            RunReport(number, {});
            ADD_FAILURE() << "no error for report " << number;
        } catch (const std::runtime_error &error) {
            const QString text = QString::fromUtf8(error.what());
            EXPECT_TRUE(text.contains(QStringLiteral("unable to open database file"))) << qPrintable(text);
            EXPECT_TRUE(text.contains(QDir(empty.path()).filePath(QStringLiteral("Vantrel.mdb")))) << qPrintable(text);
        }
        // Even after a throw no connection name may remain registered.
        EXPECT_EQ(QSqlDatabase::connectionNames(), names) << number;
    }
    EXPECT_TRUE(openPreviews().isEmpty());
    EXPECT_TRUE(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(RunReportTest, MissingTableFailsWithItsNameAndClosesTheConnection)
{
    // Report 3 reads tblUploadErrors, so dropping it makes that report fail after its connection
    // is open.
    m_db.execute(QStringLiteral("DROP TABLE tblUploadErrors"));
    try {
        RunReport(3, {});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("no such table: tblUploadErrors")))
            << error.what();
    }
    // The connection opened before the failing query must be closed by the time the exception
    // arrives.
    EXPECT_EQ(libraryConnections(), 0);
}

TEST_F(RunReportTest, PreviewShowsTheReportAndTheCallReturnsWhenItCloses)
{
    m_db.addPrinters(3);
    PreviewWatchdog watchdog;
    int pagesSeen = -1;
    QString caption;
    int connectionsWhileOpen = -1;
    // RunReport blocks until its preview closes, so the check is queued first and runs from the
    // event loop RunReport keeps going.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(waitUntil([] { return openPreviews().size() == 1; }));
        ReportPreview *preview = openPreviews().first();
        caption = preview->windowTitle();
        pagesSeen = preview->pageCount();
        connectionsWhileOpen = libraryConnections();
        // Closing through the preview's own action is what lets RunReport(1) return.
        preview->ClosePreview->trigger();
    });
    RunReport(1, {});
    EXPECT_EQ(caption, QStringLiteral("Print Preview"));
    EXPECT_EQ(pagesSeen, 1);
    // One preview holds exactly one library connection while open and none after it closes.
    EXPECT_EQ(connectionsWhileOpen, 1);
    EXPECT_EQ(libraryConnections(), 0);
    EXPECT_TRUE(openPreviews().isEmpty());
}

TEST_F(RunReportTest, NestedCallsEachOwnTheirPreviewAndReturnInnerFirst)
{
    m_db.addPrinters(3);
    for (const bool outerClosedFirst : {true, false}) {
        // A fresh watchdog each pass; the one from the previous pass is destroyed with its scope.
        PreviewWatchdog watchdog;
        QStringList log;
        int connectionsWithBoth = -1;
        QTimer::singleShot(0, [&] {
            if (!waitUntil([] { return openPreviews().size() == 1; })) {
                ADD_FAILURE() << "first preview not shown";
                return;
            }
            // QPointer turns null if the outer preview is deleted, which the later close checks
            // for.
            QPointer<ReportPreview> outer = openPreviews().first();
            // Queued before the inner RunReport so that it runs inside that inner call's wait,
            // when both previews are open.
            QTimer::singleShot(0, [&, outer] {
                if (!waitUntil([] { return openPreviews().size() == 2; })) {
                    ADD_FAILURE() << "second preview not shown";
                    return;
                }
                // The inner preview is whichever of the two is not the outer one, since the order
                // of top-level widgets is not relied on.
                QPointer<ReportPreview> inner = openPreviews().at(openPreviews().at(0) == outer ? 1 : 0);
                connectionsWithBoth = libraryConnections();
                // When the outer preview closes first, the outer call still returns only after the
                // inner one, because the inner call sits on top of it; the expected log shows that
                // order.
                if (outerClosedFirst) {
                    outer->close();
                    log << QStringLiteral("outer closed");
                    inner->close();
                } else {
                    inner->close();
                }
            });
            RunReport(3, {});
            log << QStringLiteral("inner returned");
            // In the other order the outer preview is closed only after the inner call has
            // returned.
            if (!outerClosedFirst && outer)
                outer->close();
        });
        RunReport(1, {});
        log << QStringLiteral("outer returned");

        const QStringList expected = outerClosedFirst
                                         ? QStringList{QStringLiteral("outer closed"), QStringLiteral("inner returned"),
                                                       QStringLiteral("outer returned")}
                                         : QStringList{QStringLiteral("inner returned"),
                                                       QStringLiteral("outer returned")};
        EXPECT_EQ(log, expected);
        // Two open previews mean two connections, one per call.
        EXPECT_EQ(connectionsWithBoth, 2);
        EXPECT_EQ(libraryConnections(), 0);
        EXPECT_TRUE(openPreviews().isEmpty());
    }
}
