#include "BackgroundErrors.h"

#include "DbError.h"
#include "ErrorLog.h"
#include "FakeMainWindow.h"
#include "LogStamp.h"
#include "ScriptedPrompter.h"

#include <QDateTime>
#include <QList>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString Mail = QStringLiteral("Printer EMail Notification Failed.\n\r");
const QString Kept = QStringLiteral(
    " while the previous message was open. Each was added to the error log, which keeps "
    "its 150 newest lines; the last error: ");

// Two kinds of work reporting through one BackgroundErrors; a step may run
// while a given box is open, as the work of a box's event loop does.
struct Rig {
    Rig()
        : errors(window, prompter)
        , mail(errors, BackgroundErrors::NotificationMail)
        , store(errors, BackgroundErrors::PrinterWork, BackgroundWork::Repeats::LogOnly)
        , traps(errors, BackgroundErrors::PrinterWork)
    {
        window.log = &log;
    }

    ErrorLog log;
    FakeMainWindow window;
    ScriptedPrompter prompter;
    BackgroundErrors errors;
    BackgroundWork mail;
    BackgroundWork store;
    BackgroundWork traps;
};

} // namespace

// Whatever fails while one of the boxes is open, none opens on top of it;
// each kind's failures meanwhile make one box after it, in the order the
// kinds first failed, and each failure is a log line with its time.
TEST(BackgroundErrors, OneBoxAtATimeAndOneFollowUpPerKind)
{
    using Steps = std::function<void(Rig &)>;
    struct Case {
        const char *name;
        Steps first; // with no box open
        QList<Steps> whileOpen; // [n] runs as box n opens
        QStringList boxes;
        int lines;
    };
    const Case cases[] = {
        {"one failure",
         [](Rig &r) { r.store.failed(QStringLiteral("disk full"), QStringLiteral("L")); },
         {},
         {QStringLiteral("disk full")},
         1},
        {"mail and store errors while the first box is open",
         [](Rig &r) { r.store.failed(QStringLiteral("locked"), QStringLiteral("L")); },
         {[](Rig &r) {
             r.mail.failed(QStringLiteral("refused"), QStringLiteral("L"));
             r.traps.failed(QStringLiteral("malformed"), QStringLiteral("L"));
             r.mail.failed(QStringLiteral("timed out"), QStringLiteral("L"));
             r.store.failed(QStringLiteral("locked"), QStringLiteral("L"));
         }},
         {QStringLiteral("locked"),
          Mail + QStringLiteral("2 more notification mails failed") + Kept + QStringLiteral("timed out"),
          QStringLiteral("2 more errors occurred in the background") + Kept + QStringLiteral("locked")},
         5},
        {"a failure while the follow-up is open makes one more",
         [](Rig &r) { r.mail.failed(QStringLiteral("refused"), QStringLiteral("L")); },
         {[](Rig &r) { r.mail.failed(QStringLiteral("refused"), QStringLiteral("L")); },
          [](Rig &r) { r.traps.failed(QStringLiteral("malformed"), QStringLiteral("L")); }},
         {Mail + QStringLiteral("refused"),
          Mail + QStringLiteral("1 more notification mail failed") + Kept + QStringLiteral("refused"),
          QStringLiteral("1 more error occurred in the background") + Kept + QStringLiteral("malformed")},
         3},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        Rig rig;
        QSignalSpy closed(&rig.errors, &BackgroundErrors::boxesClosed);
        QSignalSpy lines(&rig.log, &ErrorLog::lineAdded);
        for (const Steps &steps : test.whileOpen)
            rig.prompter.onOpen << [&rig, steps] { steps(rig); };
        const QDateTime start = QDateTime::currentDateTime();
        test.first(rig);
        const QDateTime end = QDateTime::currentDateTime();

        EXPECT_EQ(rig.prompter.texts(), test.boxes);
        EXPECT_EQ(rig.prompter.mostOpenAtOnce(), 1);
        EXPECT_FALSE(rig.errors.boxOpen());
        EXPECT_EQ(closed.count(), 1);
        for (const ScriptedPrompter::Shown &box : rig.prompter.shown()) {
            EXPECT_EQ(box.kind, Prompter::Kind::Error);
            EXPECT_EQ(box.buttons, Prompter::Ok);
        }
        ASSERT_EQ(lines.count(), test.lines);
        // Each line ends in the time, as the other lines of the log do.
        for (const QList<QVariant> &line : lines)
            EXPECT_TRUE(stampedBetween(line.at(0).toString(), QStringLiteral("L"), start, end))
                << line.at(0).toString().toStdString();
    }
}

// Where the work says so (the answers' store), an error the operator was
// shown is only logged when it comes again with no box open, until its work
// succeeds; another error, or the same one of another work, is news.
TEST(BackgroundErrors, AnErrorShownIsOnlyLoggedAgainUntilItsWorkSucceeds)
{
    Rig rig;
    QSignalSpy lines(&rig.log, &ErrorLog::lineAdded);
    const QString locked = QStringLiteral("database is locked");
    for (int i = 0; i < 3; ++i)
        rig.store.failed(locked, QStringLiteral("Database Error - %1").arg(locked));
    EXPECT_EQ(rig.prompter.texts(), QStringList{locked});

    rig.traps.failed(locked, QStringLiteral("L"));
    rig.store.failed(QStringLiteral("disk full"), QStringLiteral("L"));
    rig.store.failed(QStringLiteral("disk full"), QStringLiteral("L"));
    EXPECT_EQ(rig.prompter.texts(), (QStringList{locked, locked, QStringLiteral("disk full")}));

    rig.store.succeeded();
    rig.store.failed(QStringLiteral("disk full"), QStringLiteral("L"));
    EXPECT_EQ(rig.prompter.texts().size(), 4);
    EXPECT_EQ(lines.count(), 7);
}

// Other work (mail, trap look-ups) shows each failure that comes with no box
// open in a box of its own, however often the same error came before.
TEST(BackgroundErrors, TheSameErrorAgainAfterItsBoxClosedOpensABoxAgain)
{
    Rig rig;
    QSignalSpy lines(&rig.log, &ErrorLog::lineAdded);
    const QString refused = QStringLiteral("Connection refused");
    for (int i = 0; i < 3; ++i)
        rig.mail.failed(refused, QStringLiteral("L"));
    rig.traps.failed(refused, QStringLiteral("L"));
    rig.traps.failed(refused, QStringLiteral("L"));
    EXPECT_EQ(rig.prompter.texts(), (QStringList{Mail + refused, Mail + refused, Mail + refused, refused, refused}));
    EXPECT_EQ(rig.prompter.mostOpenAtOnce(), 1);
    EXPECT_EQ(lines.count(), 5);
}

// A thrown error is a failure of the work that ran: its line names the
// error's kind and the address concerned.
TEST(BackgroundErrors, WhatAGuardedStepThrowsIsLoggedByKindAndAddress)
{
    struct Case {
        const char *name;
        std::function<void()> step;
        QString about;
        QString line;
        QString box;
    };
    const Case cases[] = {
        {"database", [] { throw DbError(QStringLiteral("disk I/O error")); }, QStringLiteral("127.0.1.4"),
         QStringLiteral("Database Error - 127.0.1.4 : disk I/O error"), QStringLiteral("disk I/O error")},
        {"without address", [] { throw DbError(QStringLiteral("disk I/O error")); }, QString(),
         QStringLiteral("Database Error - disk I/O error"), QStringLiteral("disk I/O error")},
        {"other", [] { throw std::runtime_error("bad value"); }, QStringLiteral("127.0.1.4"),
         QStringLiteral("Error - 127.0.1.4 : bad value"), QStringLiteral("bad value")},
        {"unknown", [] { throw 7; }, QString(), QStringLiteral("Error - Unknown error"),
         QStringLiteral("Unknown error")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        Rig rig;
        EXPECT_FALSE(rig.store.guarded(test.about, test.step));
        EXPECT_EQ(rig.prompter.texts(), QStringList{test.box});
        ASSERT_EQ(rig.log.lines().size(), 1);
        EXPECT_TRUE(rig.log.lines().first().startsWith(test.line + QLatin1Char(' ')))
            << rig.log.lines().first().toStdString();
    }
    Rig rig;
    EXPECT_TRUE(rig.store.guarded(QString(), [] {}));
    EXPECT_TRUE(rig.prompter.texts().isEmpty());
}
