/*
 * Tests a whole locate run against a FleetSimulator of loopback printers, some of them reported by
 * relay agents. LocateRig starts the fleet and builds a Conversation pointed at its port and
 * locate address; start() then adds RelayAgents, a RepeatTimerList whose single event ticks every
 * TestTickMs, and the Locate itself. run() clicks the locate button and waits for locateFinished.
 * Tests check the stored rows, the progress and enable sequences, log lines, boxes and the final
 * filter to new printers, including refused stores, cut fields, late answers and a full disk.
 */
#include "RoadFixture.h"

#include "Dataset.h"
#include "FleetSimulator.h"
#include "Locate.h"
#include "PrinterStatus.h"
#include "RelayAgents.h"
#include "RepeatTimer.h"
#include "SilentListener.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

// One tick of the locate window in milliseconds; a window is Locate::WindowTicks ticks.
constexpr int TestTickMs = 150;

// A fleet on loopback, a conversation pointed at its locate endpoint, the
// relay agents of the database and a locate over a fast window.
struct LocateRig {
    // The fleet starts at once and a failure is kept in started for each test to assert. The
    // conversation is built afterwards because it needs the fleet's port.
    explicit LocateRig(const FleetSimulator::Options &options)
        : fleet(options)
    {
        QString error;
        started = fleet.start(&error);
        EXPECT_TRUE(started) << error.toStdString();
        c = std::make_unique<road::Conversation>(fleet.port(), fleet.locateAddress());
    }

    void addAgentRow(quint16 port)
    {
        c->db.execute(QStringLiteral("INSERT INTO tblRelayAgents (Byte1, Byte2, Byte3, Byte4, Port, Description) "
                                     "VALUES (127, 0, 0, 1, ?, 'segment B')"),
                      {port});
    }

    // The conversation is started first, and everything else is built on its data module and
    // window. The event's interval is set after Locate has received the event.
    void start()
    {
        c->start();
        relays = std::make_unique<RelayAgents>(*c->dmod, c->window, c->network.relayConnectTimeout());
        timerList = std::make_unique<RepeatTimerList>();
        RepeatTimerEvent *event = timerList->addEvent();
        locate = std::make_unique<Locate>(*c->conversation, *c->dmod, c->window, c->errors, relays.get(), *timerList,
                                          *event, c->prompter, c->network);
        event->setInterval(TestTickMs);
        // Grid enabling and filter-button requests are recorded so tests can check their order and
        // count.
        QObject::connect(locate.get(), &Locate::gridEnabledChanged, [this](bool enabled) { gridEnabled << enabled; });
        QObject::connect(locate.get(), &Locate::filterButtonDownRequested, [this] { ++filterButtonDowns; });
    }

    bool run()
    {
        // The spy exists before the click, so a finish is caught whenever it is emitted. The wait
        // allows twenty times one window's length.
        QSignalSpy finished(locate.get(), &Locate::locateFinished);
        locate->btnLocatePrinterClick();
        return finished.wait(20 * TestTickMs * Locate::WindowTicks);
    }

    // A printer's serial is the key its row is stored under.
    QString serial(int index) const { return fleet.printer(index)->identity().serial; }

    FleetSimulator fleet;
    bool started = false;
    std::unique_ptr<road::Conversation> c;
    std::unique_ptr<RelayAgents> relays;
    std::unique_ptr<RepeatTimerList> timerList;
    std::unique_ptr<Locate> locate;
    QList<bool> gridEnabled;
    int filterButtonDowns = 0;
    int logShown() const { return c->window.errorLogShows; }
};

// remoteCount sets how many printers sit behind a relay agent. In the first test these are
// printers 3 and 4, whose addresses the agent reports.
FleetSimulator::Options fleetOf(int count, int remote = 0)
{
    FleetSimulator::Options options;
    options.count = count;
    options.remoteCount = remote;
    return options;
}

} // namespace

TEST(Locate, FindsPrintersOnTheSegmentAndBehindARelayAgentButNoOtherDevice)
{
    LocateRig rig(fleetOf(5, 2));
    ASSERT_TRUE(rig.started);
    // An SNMP device of another maker, which the agent reports too.
    road::ForeignDevice foreign;
    // A device that is not a printer, on the fleet's port, is reported by the agent alongside two
    // printers.
    ASSERT_TRUE(foreign.bind(QStringLiteral("127.0.3.77"), rig.fleet.port()));
    RelayAgentConfig agentConfig;
    agentConfig.reports = {{RelayReport::Printer, rig.fleet.address(3)},
                           {RelayReport::Printer, rig.fleet.address(4)},
                           {RelayReport::Printer, QStringLiteral("127.0.3.77")}};
    // Every frame arrives in two TCP segments.
    agentConfig.splitFrames = true;
    agentConfig.splitDelayMs = 20;
    RelayAgentServer *agent = rig.fleet.addRelayAgent(agentConfig);
    ASSERT_NE(agent, nullptr);
    rig.addAgentRow(agent->port());
    rig.start();

    ASSERT_TRUE(rig.run());

    // All five printers are stored as new and Ready, both those reached directly and those behind
    // the agent.
    EXPECT_EQ(rig.c->printerCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QString key = rig.serial(i);
        EXPECT_TRUE(rig.c->column(key, QStringLiteral("New")).toBool());
        EXPECT_EQ(rig.c->column(key, QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Ready"));
        const QStringList bytes = rig.fleet.address(i).split(QLatin1Char('.'));
        EXPECT_EQ(rig.c->column(key, QStringLiteral("IPByte3")).toInt(), bytes.at(2).toInt());
        EXPECT_EQ(rig.c->column(key, QStringLiteral("IPByte4")).toInt(), bytes.at(3).toInt());
    }
    // The remote printers never saw the locate endpoint's request, only their own.
    EXPECT_EQ(rig.fleet.requests(3).size(), 1);
    EXPECT_GE(foreign.requests(), 1);
    // The foreign device answered but was not stored.
    EXPECT_TRUE(rig.c->column(QStringLiteral("FOREIGN1"), QStringLiteral("PrinterID")).isNull());
    ASSERT_EQ(agent->requests().size(), 1);
    EXPECT_EQ(agent->requests().first(), QByteArray("public"));

    // The window's progress and its end.
    EXPECT_EQ(rig.c->window.progress, (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0}));
    EXPECT_EQ(rig.c->window.stateTexts, (QStringList{QStringLiteral("Locating Printers"), QStringLiteral("Idle")}));
    // The main window and the grid are disabled for the window and enabled again at its end.
    EXPECT_EQ(rig.c->window.mainEnabled, (QList<bool>{false, true}));
    EXPECT_EQ(rig.gridEnabled, (QList<bool>{false, true}));
    EXPECT_EQ(rig.c->window.filterText, QStringLiteral("Filtered: New Printers"));
    EXPECT_EQ(rig.filterButtonDowns, 1);
    // At the end the relay connections are gone and the timer list has stopped.
    EXPECT_TRUE(rig.relays->RelayPorts().isEmpty());
    EXPECT_FALSE(rig.timerList->isActive());
    EXPECT_TRUE(rig.c->prompter.shown().isEmpty());
    EXPECT_TRUE(rig.c->log->lines().isEmpty());

    Dataset *printers = rig.c->dmod->PrinterInfo;
    EXPECT_TRUE(printers->filtered());
    EXPECT_EQ(printers->recordCount(), 5);
    EXPECT_FALSE(printers->controlsDisabled());
}

TEST(Locate, KnownPrinterFoundAgainStaysNotNewWithItsProfileAndStatus)
{
    LocateRig rig(fleetOf(3));
    ASSERT_TRUE(rig.started);
    road::Conversation &c = *rig.c;
    // Printer 0 is stored before the locate with a profile and New set; its status is changed
    // after start().
    c.db.addPrinter(rig.serial(0), rig.fleet.address(0), QStringLiteral("Old name"));
    c.db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('Office', '')"));
    c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = (SELECT MAX(ProfileID) FROM tblProfiles), "
                                "New = 1"));
    rig.start();
    c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Head Up'"));
    const QVariant profile = c.column(rig.serial(0), QStringLiteral("ProfileID"));
    ASSERT_FALSE(profile.isNull());

    ASSERT_TRUE(rig.run());

    EXPECT_EQ(c.printerCount(), 3);
    // Found again, printer 0 has New cleared while its profile and status are kept and its name is
    // refreshed.
    EXPECT_FALSE(c.column(rig.serial(0), QStringLiteral("New")).toBool());
    EXPECT_EQ(c.column(rig.serial(0), QStringLiteral("ProfileID")), profile);
    EXPECT_EQ(c.column(rig.serial(0), QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Head Up"));
    EXPECT_EQ(c.column(rig.serial(0), QStringLiteral("PrinterName")).toString(), rig.fleet.printer(0)->identity().name);
    EXPECT_TRUE(c.column(rig.serial(1), QStringLiteral("New")).toBool());
    // Only the printers seen for the first time are shown.
    Dataset *printers = c.dmod->PrinterInfo;
    // The list is filtered to new printers, so only printers 1 and 2 are shown.
    ASSERT_EQ(printers->recordCount(), 2);
    EXPECT_FALSE(printers->locate(QStringLiteral("PrinterID"), rig.serial(0)));
    EXPECT_TRUE(c.prompter.shown().isEmpty());
}

TEST(Locate, EndPromptOffersTheLogWhenErrorsWereLogged)
{
    struct Case {
        int answer;
        int logShown;
    };
    for (const Case test : {Case{Prompter::Yes, 1}, Case{Prompter::No, 0}}) {
        SCOPED_TRACE(test.answer);
        LocateRig rig(fleetOf(1));
        ASSERT_TRUE(rig.started);
        rig.start();
        // An error from before the locate is offered as well.
        rig.c->window.setErrorsLogged(true);
        // Queues the answer the prompter gives to the end prompt: Yes shows the log once, No does
        // not.
        rig.c->prompter.answer(test.answer);

        ASSERT_TRUE(rig.run());

        ASSERT_EQ(rig.c->prompter.shown().size(), 1);
        const ScriptedPrompter::Shown &box = rig.c->prompter.shown().first();
        EXPECT_EQ(box.kind, Prompter::Kind::Error);
        EXPECT_EQ(box.text, QStringLiteral("Errors occured during Locate.\n\n\rView errors Now?"));
        EXPECT_EQ(box.buttons, Prompter::Yes | Prompter::No);
        EXPECT_EQ(rig.logShown(), test.logShown);
        // Either answer clears the flag.
        EXPECT_FALSE(rig.c->window.errorsLogged());
        EXPECT_EQ(rig.c->window.filterText, QStringLiteral("Filtered: New Printers"));

        // A second locate without new errors ends without the prompt, after
        // a full window again.
        rig.c->window.progress.clear();
        ASSERT_TRUE(rig.run());
        EXPECT_EQ(rig.c->prompter.shown().size(), 1);
        EXPECT_EQ(rig.c->window.progress.size(), Locate::WindowTicks + 1);
    }
}

TEST(Locate, RefusingAgentIsLoggedAndOfferedSilentAgentIsNot)
{
    struct Case {
        RelayAgentConfig::Behaviour behaviour;
        bool logged;
    };
    for (const Case test : {Case{RelayAgentConfig::Refuse, true}, Case{RelayAgentConfig::Silent, false}}) {
        SCOPED_TRACE(int(test.behaviour));
        LocateRig rig(fleetOf(1));
        ASSERT_TRUE(rig.started);
        RelayAgentConfig config;
        config.behaviour = test.behaviour;
        // The agent reports an address where no printer listens, so the only printer stored is the
        // fleet's own.
        config.reports = {{RelayReport::Printer, QStringLiteral("127.0.9.9")}};
        RelayAgentServer *agent = rig.fleet.addRelayAgent(config);
        ASSERT_NE(agent, nullptr);
        rig.addAgentRow(agent->port());
        rig.start();
        // Declines the end prompt, which appears only when the refusing agent has logged a line.
        rig.c->prompter.answer(Prompter::No);

        ASSERT_TRUE(rig.run());

        EXPECT_EQ(rig.c->printerCount(), 1);
        EXPECT_EQ(rig.c->log->lines().size(), test.logged ? 1 : 0);
        if (test.logged) {
            EXPECT_TRUE(rig.c->log->lines().first().startsWith(QStringLiteral("Relay Agent Error - 127.0.0.1 : ")));
        }
        EXPECT_EQ(rig.c->prompter.shown().size(), test.logged ? 1 : 0);
        // The relay connections are closed whichever way the agent behaved.
        EXPECT_TRUE(rig.relays->RelayPorts().isEmpty());
    }
}

TEST(Locate, AConnectStillPendingAtTheEndIsOfferedWithThisLocate)
{
    LocateRig rig(fleetOf(1));
    ASSERT_TRUE(rig.started);
    SilentListener listener;
    // The listener's port becomes an agent row, so the connect made to it is left waiting.
    rig.addAgentRow(quint16(listener.port()));
    // No time-out of its own: the connect is still pending when the window ends.
    rig.c->settings.setValue(QStringLiteral("Network"), QStringLiteral("RelayConnectTimeout"), 0);
    rig.start();
    rig.c->prompter.answer(Prompter::No);

    ASSERT_TRUE(rig.run());

    ASSERT_EQ(rig.c->log->lines().size(), 1);
    EXPECT_TRUE(rig.c->log->lines().first().startsWith(QStringLiteral("Relay Agent Error - 127.0.0.1 : ")))
        << rig.c->log->lines().first().toStdString();
    ASSERT_EQ(rig.c->prompter.shown().size(), 1);
    EXPECT_EQ(rig.c->prompter.shown().first().text,
              QStringLiteral("Errors occured during Locate.\n\n\rView errors Now?"));
    EXPECT_FALSE(rig.c->window.errorsLogged());
    EXPECT_TRUE(rig.relays->RelayPorts().isEmpty());
}

TEST(Locate, LateAnswersAreStillStored)
{
    LocateRig rig(fleetOf(2));
    ASSERT_TRUE(rig.started);
    // Printer 1 answers 300 ms after the window has ended.
    rig.fleet.printer(1)->slowMs = TestTickMs * Locate::WindowTicks + 300;
    rig.start();

    ASSERT_TRUE(rig.run());
    EXPECT_EQ(rig.c->printerCount(), 1);

    // The late printer joins the new-printer list when its answer comes.
    QTRY_COMPARE_WITH_TIMEOUT(rig.c->printerCount(), 2, 5000);
    EXPECT_TRUE(rig.c->column(rig.serial(1), QStringLiteral("New")).toBool());
    QTRY_COMPARE(rig.c->dmod->PrinterInfo->recordCount(), 2);
}

TEST(Locate, ABoxRaisedByAnAnswerLeavesTheConsoleListeningForEveryLaterAnswer)
{
    // The first printer answers at once and its row is refused, so the
    // identity handler shows a box; the others answer while it is open.
    const int printers = 12;
    FleetSimulator::Options options = fleetOf(printers);
    LocateRig rig(options);
    ASSERT_TRUE(rig.started);
    // The trigger aborts the insert of the printer named 'refused', so the first answer raises a
    // box.
    rig.fleet.printer(0)->setName(QStringLiteral("refused"));
    for (int i = 1; i < printers; ++i)
        rig.fleet.printer(i)->slowMs = 100;
    rig.c->db.execute(QStringLiteral("CREATE TRIGGER RefuseOne BEFORE INSERT ON tblPrinterInfo "
                                     "WHEN NEW.PrinterName = 'refused' BEGIN SELECT RAISE(ABORT, 'row refused'); END"));
    // The box stays open while the others answer.
    const QDeadlineTimer boxOpen(600);
    // The prompter keeps a box open until this holds, i.e. for 600 ms.
    rig.c->prompter.holds << [boxOpen] { return boxOpen.hasExpired(); };
    rig.start();

    ASSERT_TRUE(rig.run());

    ASSERT_FALSE(rig.c->prompter.shown().isEmpty());
    EXPECT_TRUE(rig.c->prompter.shown().first().text.contains(QStringLiteral("row refused")))
        << rig.c->prompter.shown().first().text.toStdString();
    // Every printer except the refused one is stored.
    EXPECT_EQ(rig.c->printerCount(), printers - 1);

    // A status update afterwards reaches and stores every printer stored.
    rig.c->prompter.clear();
    for (int i = 1; i < printers; ++i) {
        // Delays are removed and each printer is given a new status, so the update has something
        // to store.
        rig.fleet.printer(i)->slowMs = 0;
        rig.fleet.printer(i)->setStatus(QByteArray::fromHex("001004"));
    }
    PrinterStatus status(*rig.c->conversation, *rig.c->dmod, rig.c->errors);
    QSignalSpy stored(&status, &PrinterStatus::statusStored);
    status.UpdateStatus1Click();
    // Each of the eleven stored printers must report back, proving the console still hears every
    // address.
    ASSERT_TRUE(waitUntil([&] { return stored.size() >= printers - 1; }, 5000)) << stored.size();
    for (int i = 1; i < printers; ++i)
        EXPECT_EQ(rig.c->column(rig.serial(i), QStringLiteral("PrinterStatus")).toString(),
                  QStringLiteral("Out of Paper"))
            << i;
    EXPECT_TRUE(rig.c->prompter.shown().isEmpty());
}

// Another tool may have given a printer a name or location longer than the
// inventory holds: its answer is stored cut to the column's width with one
// log line, never refused as a whole, whether the printer is new or known.
TEST(Locate, AFieldLongerThanItsColumnIsStoredCutWithOneLogLine)
{
    struct Case {
        const char *name;
        int nameLength; // 0 keeps the simulator's own
        // nameLength and locationLength of 0 keep the simulator's own value; other lengths build a
        // replacement value.
        int locationLength;
        bool known; // stored before the locate
        QString cut; // what the log line names; empty: no line
    };
    const Case cases[] = {
        {"both too long", 300, 300, false, QStringLiteral("Name (300), Location (300)")},
        {"location one over", 0, 256, false, QStringLiteral("Location (256)")},
        {"name just fits", 255, 0, false, QString()},
        {"known printer", 0, 300, true, QStringLiteral("Location (300)")},
    };
    const int count = int(std::size(cases));
    LocateRig rig(fleetOf(count));
    ASSERT_TRUE(rig.started);
    road::Conversation &c = *rig.c;
    QStringList names;
    QStringList locations;
    for (int i = 0; i < count; ++i) {
        const Case &test = cases[i];
        // Values end with an upper-case marker: a 256-long location is 255 'l' and one 'L', so a
        // cut at 255 drops exactly the marker.
        const QString name = test.nameLength ? QString(test.nameLength - 1, QLatin1Char('n')) + QLatin1Char('N')
                                             : rig.fleet.printer(i)->identity().name;
        const QString location = test.locationLength
                                     ? QString(test.locationLength - 1, QLatin1Char('l')) + QLatin1Char('L')
                                     : rig.fleet.valueText(i, QLatin1String(SnmpObjects::SysLocation));
        ASSERT_TRUE(rig.fleet.setValue(i, QLatin1String(SnmpObjects::SysName), 4, name));
        ASSERT_TRUE(rig.fleet.setValue(i, QLatin1String(SnmpObjects::SysLocation), 4, location));
        names << name;
        locations << location;
        if (test.known)
            c.db.addPrinter(rig.serial(i), rig.fleet.address(i), QStringLiteral("Old"), QStringLiteral("Old place"));
    }
    rig.start();
    c.prompter.answer(Prompter::No);

    ASSERT_TRUE(rig.run());

    EXPECT_EQ(c.printerCount(), count);
    const QStringList warnings = c.log->lines().filter(QStringLiteral("Inventory Warning"));
    for (int i = 0; i < count; ++i) {
        const Case &test = cases[i];
        SCOPED_TRACE(test.name);
        // Whether cut or not, each column holds at most the value's first 255 characters.
        EXPECT_EQ(c.column(rig.serial(i), QStringLiteral("PrinterName")).toString(), names.at(i).left(255));
        EXPECT_EQ(c.column(rig.serial(i), QStringLiteral("PrinterLocation")).toString(), locations.at(i).left(255));
        const QStringList lines = warnings.filter(rig.fleet.address(i) + QLatin1String(" : "));
        if (test.cut.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        } else {
            // A cut printer has exactly one warning line, naming each cut field with its full
            // length, e.g. "Location (300)".
            ASSERT_EQ(lines.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(lines.first().contains(QStringLiteral("stored cut: ") + test.cut))
                << lines.first().toStdString();
        }
    }
    // No store was refused: the only box is the end's offer of the log.
    EXPECT_EQ(c.prompter.texts(), QStringList{Locate::EndPromptText});
    EXPECT_TRUE(c.log->lines().filter(QStringLiteral("Error")).isEmpty())
        << c.log->lines().join(QLatin1Char('\n')).toStdString();
}

// A disk that fills before a locate: the first refused answer's box stays
// open past the window. Every answer is either stored or counted in the log,
// and the end's question waits for that box.
TEST(Locate, OnAFullDiskEveryAnswerNotStoredIsCountedAndTheEndWaitsForTheBox)
{
    constexpr int Printers = 250;
    LocateRig rig(fleetOf(Printers));
    ASSERT_TRUE(rig.started);
    rig.start();
    road::Conversation &c = *rig.c;
    // Capping the page count at the current size stops the database from growing, so inserts fail
    // once its free pages are used.
    const int pages = c.dmod->PrintersDB->select(QStringLiteral("PRAGMA page_count")).first().value(0).toInt();
    c.dmod->PrintersDB->execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    // The first box is closed only once the window has had its last tick.
    c.prompter.holds << [&] { return c.window.progress.contains(100); };
    // The first answer closes the full-disk box and the second declines the end prompt.
    c.prompter.answer(Prompter::Ok);
    c.prompter.answer(Prompter::No);

    ASSERT_TRUE(rig.run());

    // Each answer is either a stored printer or counted as not stored; together they must reach
    // all 250.
    const auto accounted = [&] { return c.answersNotStored() + c.printerCount(); };
    EXPECT_TRUE(waitUntil([&] { return accounted() == Printers; }, 5000))
        << accounted() << "\n"
        << c.log->lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(c.printerCount(), Printers);
    // Only one box is ever open at once, so the end prompt waits for the full-disk box to close.
    EXPECT_EQ(c.prompter.mostOpenAtOnce(), 1) << c.prompter.texts().join(QLatin1String(" | ")).toStdString();
    ASSERT_FALSE(c.prompter.texts().isEmpty());
    EXPECT_EQ(c.prompter.texts().first(), QStringLiteral("database or disk is full"));
    EXPECT_EQ(c.prompter.texts().last(), Locate::EndPromptText);
}

// The key is never cut: a key longer than the inventory holds is refused
// like any database error of a new printer, and a stored printer whose key
// is the first ten characters of two such keys keeps its row, locate after
// locate.
TEST(Locate, AKeyLongerThanItsColumnIsRefusedAndNoOtherRowChanges)
{
    LocateRig rig(fleetOf(3));
    ASSERT_TRUE(rig.started);
    road::Conversation &c = *rig.c;
    const QString shared = QStringLiteral("LONGSERIAL");
    // Both serials are twelve characters whose first ten equal the stored key.
    rig.fleet.printer(0)->setSerial(shared + QStringLiteral("01"));
    rig.fleet.printer(1)->setSerial(shared + QStringLiteral("02"));
    c.db.addPrinter(shared, QStringLiteral("127.0.9.9"), QStringLiteral("Kept"), QStringLiteral("Kept place"),
                    QStringLiteral("Ready"), QStringLiteral("TH2"), QStringLiteral("0.99"));
    const QString rowText = QStringLiteral("SELECT PrinterID, PrinterName, PrinterLocation, PrinterType, "
                                           "FirmwareVersion, IPByte1, IPByte2, IPByte3, IPByte4, New, ProfileID "
                                           "FROM tblPrinterInfo WHERE PrinterID = ?");
    // Flushes pending writes, then returns one printer's chosen columns as text; it is empty when
    // there is no row.
    const auto row = [&](const QString &key) {
        c.flush();
        QStringList values;
        for (const QSqlRecord &r : c.db.select(rowText, {key}))
            for (int i = 0; i < r.count(); ++i)
                values << r.value(i).toString();
        return values;
    };
    const QStringList kept = row(shared);
    ASSERT_FALSE(kept.isEmpty());
    rig.start();

    const QString tooSmall = QStringLiteral("The field is too small to accept the amount of data you attempted to "
                                            "add. Try inserting or pasting less data.");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(rig.run());
        // In each round the stored row is unchanged, and only it and printer 2 are in the
        // inventory.
        EXPECT_EQ(row(shared), kept);
        EXPECT_EQ(c.printerCount(), 2);
        // Printer 2 is new in the first round and known in the second, so New is cleared then.
        EXPECT_EQ(c.column(rig.serial(2), QStringLiteral("New")).toBool(), round == 1);
        for (int i : {0, 1}) {
            EXPECT_TRUE(row(rig.serial(i)).isEmpty());
            const QStringList refused = c.log->lines().filter(
                QStringLiteral("Database Error - %1 : ").arg(rig.fleet.address(i)));
            // Each refused printer adds one too-small line per round: one after the first locate,
            // two after the second.
            ASSERT_EQ(refused.size(), round) << c.log->lines().join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(refused.first().contains(tooSmall)) << refused.first().toStdString();
        }
    }
    // Keys are never cut, so no cut warning is logged.
    EXPECT_TRUE(c.log->lines().filter(QStringLiteral("Inventory Warning")).isEmpty());
    const QStringList boxes = c.prompter.texts();
    EXPECT_TRUE(boxes.contains(tooSmall));
    for (const QString &box : boxes)
        EXPECT_TRUE(box == tooSmall || box == Locate::EndPromptText) << box.toStdString();
}

// A cut is said once: the same answer cut again at the next locate logs
// nothing and ends without the offer of the log; a printer that answers
// something else that is cut is logged again.
TEST(Locate, APrintersCutIsLoggedOncePerRunUnlessItsAnswerChanges)
{
    LocateRig rig(fleetOf(3));
    ASSERT_TRUE(rig.started);
    road::Conversation &c = *rig.c;
    // Sets a printer's location to length copies of fill.
    const auto setLocation = [&](int index, int length, QChar fill) {
        ASSERT_TRUE(rig.fleet.setValue(index, QLatin1String(SnmpObjects::SysLocation), 4, QString(length, fill)));
    };
    setLocation(0, 300, QLatin1Char('a'));
    setLocation(1, 280, QLatin1Char('b'));
    rig.start();
    // Counts the cut warnings logged for one printer's address so far.
    const auto warnings = [&](int index) {
        return int(c.log->lines()
                       .filter(QStringLiteral("Inventory Warning"))
                       .filter(rig.fleet.address(index) + QLatin1String(" : "))
                       .size());
    };

    const struct Round {
        const char *name;
        int index; // the printer whose answer changes first; -1: none
        int length;
        char fill;
        // Worked trace: round 3 gives printer 0 a different 300-character location, so it is cut
        // and logged again (2). Round 5 gives printer 1 a location that fits, so nothing is
        // logged. In round 6 printer 1's earlier cut value comes back and is logged again (2).
        QList<int> warnings; // lines per printer so far
        bool offered; // the end offers the log
    } rounds[] = {
        {"first locate", -1, 0, 0, {1, 1, 0}, true},
        {"the same answers", -1, 0, 0, {1, 1, 0}, false},
        {"a location as long but other", 0, 300, 'c', {2, 1, 0}, true},
        {"the same again", -1, 0, 0, {2, 1, 0}, false},
        {"a location that fits", 1, 255, 'd', {2, 1, 0}, false},
        {"the first cut answer back", 1, 280, 'b', {2, 2, 0}, true},
    };
    for (const Round &round : rounds) {
        SCOPED_TRACE(round.name);
        if (round.index >= 0)
            setLocation(round.index, round.length, QLatin1Char(round.fill));
        // Boxes are cleared each round, so the texts show only this run's end prompt, if any.
        c.prompter.clear();
        ASSERT_TRUE(rig.run());
        EXPECT_EQ((QList<int>{warnings(0), warnings(1), warnings(2)}), round.warnings)
            << c.log->lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(c.prompter.texts(), round.offered ? QStringList{Locate::EndPromptText} : QStringList());
        // Printer 0's location is always stored cut to 255 characters.
        EXPECT_EQ(c.column(rig.serial(0), QStringLiteral("PrinterLocation")).toString().size(), 255);
    }
}
