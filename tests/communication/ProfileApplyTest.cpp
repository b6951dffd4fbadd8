/*
 * These tests drive ProfileService::ApplyProfile against a fleet of simulated printers and check
 * what each printer receives, how the window looks during and after the run, and which
 * tblPrinterInfo rows end up linked to the profile. Sets go out one per printer on the service's
 * timer beat, and applyFinished fires after the last beat. Links are written only when the
 * printers' answers come back, which may be after that signal, so every test waits for the signal
 * first and then polls the database. ProfileApplyTrapTest reruns the apply with ten printers whose
 * cold-start traps send identity reads through the same manager between the beats.
 */
#include "ProfileFixture.h"

#include "SnmpTrap.h"
#include "SnmpTrapListener.h"
#include "TrapHandler.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Every profile set must end with these two objects, save first and then restart, each of type 2
// with value "1".
const QString SaveOID = QStringLiteral("1.3.6.1.4.1.5927.2.3.1.31.0");
const QString RestartOID = QStringLiteral("1.3.6.1.4.1.5927.2.2.1.0");
// The first object of the identity get that a taken trap sends to the printer.
const QString SysObjectID = QStringLiteral("1.3.6.1.2.1.1.2.0");

// Five settings of the catalogue with values unlike the printers' defaults.
const QList<std::pair<int, QString>> FiveDetails = {
    {17, QStringLiteral("12")}, {18, QStringLiteral("3")}, {19, QStringLiteral("40")},
    {20, QStringLiteral("1")},  {21, QStringLiteral("5")},
};

} // namespace

// Adds the two checks the tests below repeat, on top of the three-printer fleet and service from
// ProfileFixture.
class ProfileApplyTest : public ProfileFixture
{
protected:
    // The set request a printer must receive for a profile with `details`.
    void expectProfileSet(const RequestRecord &set, const QList<std::pair<int, QString>> &details)
    {
        // Sets carry the write community, while reads in ProfileReadTest use "public".
        EXPECT_EQ(set.community, QStringLiteral("private"));
        // The details come first, followed by exactly two more objects, so FiveDetails gives
        // seven. The ASSERT keeps the indexing below in range.
        ASSERT_EQ(set.varBinds.size(), details.size() + 2);
        for (int i = 0; i < details.size(); ++i) {
            // Each detail's OIDID is resolved through tblOID, and the request must keep the
            // profile's own order.
            EXPECT_EQ(set.varBinds[i].oid, oidOf(details[i].first)) << "object " << i;
            EXPECT_EQ(set.varBinds[i].type, 2) << "object " << i;
            EXPECT_EQ(set.varBinds[i].value, details[i].second) << "object " << i;
        }
        // With five details, the save object sits at index 5 and the restart object at index 6.
        const SnmpTextObject &save = set.varBinds[details.size()];
        const SnmpTextObject &restart = set.varBinds[details.size() + 1];
        EXPECT_EQ(save.oid, SaveOID);
        EXPECT_EQ(save.type, 2);
        EXPECT_EQ(save.value, QStringLiteral("1"));
        EXPECT_EQ(restart.oid, RestartOID);
        EXPECT_EQ(restart.type, 2);
        EXPECT_EQ(restart.value, QStringLiteral("1"));
    }

    // True only when every listed printer's stored ProfileID equals profileId. It is written to be
    // polled inside qWaitFor, because links arrive with the answers.
    bool allLinked(const QList<int> &indexes, int profileId) const
    {
        for (int index : indexes) {
            // The null check comes first because a null QVariant converts to 0 and could match a
            // profile id of 0.
            if (profileOf(index).isNull() || profileOf(index).toInt() != profileId)
                return false;
        }
        return true;
    }
};

TEST_F(ProfileApplyTest, WritesEachPrinterInListOrderOnTheBeat)
{
    const int id = addProfile(QStringLiteral("Five"), FiveDetails);
    // The order is deliberately not index order, so the timing check below proves the service
    // follows the list order.
    const QList<int> order = {2, 0, 1};
    QStringList addresses;
    for (int index : order)
        addresses << address(index);

    // The spy is made before the call so a quick finish cannot be missed.
    QSignalSpy finished(m_service, &ProfileService::applyFinished);
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    m_service->ApplyProfile(id, addresses);
    // Right after ApplyProfile returns, the window is already disabled and shows the applying
    // state.
    EXPECT_FALSE(m_window.enabled());
    EXPECT_EQ(m_window.state(), QStringLiteral("Applying Profiles"));
    EXPECT_TRUE(m_service->applying());

    ASSERT_TRUE(finished.wait(3000));
    EXPECT_TRUE(m_window.enabled());
    EXPECT_EQ(m_window.state(), QStringLiteral("Idle"));
    // With three printers, each beat reports a third of the run: 33, then 66, then 100. The bar is
    // reset to 0 when the run is over.
    EXPECT_EQ(m_window.progress, (QList<int>{33, 66, 100, 0}));
    EXPECT_FALSE(m_service->applying());
    EXPECT_FALSE(m_timerList->isActive());

    // Waiting for applyFinished is not enough, because links are written when the answers arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return allLinked(order, id); }, 3000));

    // One set per printer, about 250, 500 and 750 ms after the start, in list order.
    for (int k = 0; k < order.size(); ++k) {
        const QList<RequestRecord> sets = received(order[k], SetTag);
        ASSERT_EQ(sets.size(), 1) << "printer " << order[k];
        expectProfileSet(sets[0], FiveDetails);
        // Printer k in list order is due ApplyIntervalMs * (k + 1) after start. For example, a set
        // taken 510 ms after start on tick 2 with a 250 ms interval is 10 ms late. The check
        // allows 5 ms early and 200 ms late.
        const qint64 lateness = sets[0].receivedAtMs - start - ProfileService::ApplyIntervalMs * (k + 1);
        EXPECT_GE(lateness, -5) << "tick " << k + 1;
        EXPECT_LE(lateness, 200) << "tick " << k + 1;
    }
    // A clean run raises no prompt and writes no log line.
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_TRUE(m_log.lines().isEmpty());
}

TEST_F(ProfileApplyTest, AnErrorAnswerLeavesThatPrinterUnlinkedAndTheOthersLinked)
{
    const int id = addProfile(QStringLiteral("Five"), FiveDetails);
    // The middle printer no longer takes the console's write community.
    m_fleet->printer(1)->setCommunities("public", "changed", "public");

    QSignalSpy finished(m_service, &ProfileService::applyFinished);
    m_service->ApplyProfile(id, {address(0), address(1), address(2)});
    ASSERT_TRUE(finished.wait(3000));
    // The failing printer's log line may come after the others are linked, so it gets a wait of
    // its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return allLinked({0, 2}, id); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_log.lines().isEmpty(); }, 2000));

    EXPECT_TRUE(profileOf(1).isNull());
    // Only one log line is written, and it names the refused printer's address.
    ASSERT_EQ(m_log.lines().size(), 1);
    EXPECT_TRUE(m_log.lines().first().contains(QStringLiteral("Unable to perform profile 'SET'")))
        << m_log.lines().first().toStdString();
    EXPECT_TRUE(m_log.lines().first().contains(address(1)));
    // The refused printer was still sent the same set, so the failure lies in its answer and not
    // in what was sent.
    for (int index : {0, 1, 2}) {
        const QList<RequestRecord> sets = received(index, SetTag);
        ASSERT_EQ(sets.size(), 1);
        expectProfileSet(sets[0], FiveDetails);
    }
}

TEST_F(ProfileApplyTest, LateAnswersLinkToTheProfileTheApplyStartedWith)
{
    const int first = addProfile(QStringLiteral("First"), FiveDetails);
    const int second = addProfile(QStringLiteral("Second"), {{17, QStringLiteral("2")}});
    // Each answer comes about 700 ms after its set, so the third answer comes well after the run's
    // last beat.
    for (int index : {0, 1, 2})
        m_fleet->printer(index)->slowMs = 700;

    QSignalSpy finished(m_service, &ProfileService::applyFinished);
    m_service->ApplyProfile(first, {address(0), address(1), address(2)});
    ASSERT_TRUE(finished.wait(3000));
    // The apply is over before the printers answer.
    EXPECT_TRUE(profileOf(1).isNull());
    EXPECT_TRUE(profileOf(2).isNull());

    // Another profile is written to the first printer meanwhile (as the
    // operator may do once the window is back); the answers still under way
    // keep to the profile their printers were sent.
    m_fleet->printer(0)->slowMs = 0;
    // applyProfileId switches to the second profile at once, while printers 1 and 2 still owe
    // answers to the first apply. The checks below therefore show that a link follows the request
    // that was answered, not the current apply.
    m_service->ApplyProfile(second, {address(0)});
    EXPECT_EQ(m_service->applyProfileId(), second);
    ASSERT_TRUE(finished.wait(3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !profileOf(2).isNull() && !profileOf(1).isNull(); }, 3000));
    // Printer 0 ends on the second profile even though its slow answer to the first apply may land
    // in between.
    ASSERT_TRUE(QTest::qWaitFor([&] { return profileOf(0).toInt() == second; }, 3000));

    EXPECT_EQ(profileOf(1).toInt(), first);
    EXPECT_EQ(profileOf(2).toInt(), first);
}

TEST_F(ProfileApplyTest, AnEmptySelectionSendsNothing)
{
    const int id = addProfile(QStringLiteral("Five"), FiveDetails);
    QSignalSpy finished(m_service, &ProfileService::applyFinished);
    // An empty list starts no run: nothing is sent, the window stays enabled and the main window's
    // enabled state is never touched.
    m_service->ApplyProfile(id, {});
    EXPECT_FALSE(m_service->applying());
    EXPECT_TRUE(m_window.enabled());
    EXPECT_TRUE(m_window.mainEnabled.isEmpty());
    // The 400 ms wait proves that no applyFinished is emitted for an empty selection.
    EXPECT_FALSE(finished.wait(400));
    for (int index : {0, 1, 2})
        EXPECT_TRUE(m_fleet->requests(index).isEmpty());
}

TEST_F(ProfileApplyTest, AnswersFromPrintersSentNothingLinkNothing)
{
    const int id = addProfile(QStringLiteral("Five"), FiveDetails);
    QSignalSpy finished(m_service, &ProfileService::applyFinished);
    m_service->ApplyProfile(id, {address(0)});
    ASSERT_TRUE(finished.wait(3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return allLinked({0}, id); }, 3000));

    // A printer outside the selection, and one that has answered already.
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = NULL"));
    // Printer 2 was never sent a set, and printer 0's only set has already been answered. Neither
    // answer may link a row.
    m_service->ProfileWriteAnswer(answerFrom(address(2)));
    m_service->ProfileWriteAnswer(answerFrom(address(0)));
    EXPECT_TRUE(profileOf(2).isNull());
    EXPECT_TRUE(profileOf(0).isNull());
}

TEST_F(ProfileApplyTest, AssignProfileLinksOnlyTheRowAtThatAddress)
{
    const int id = addProfile(QStringLiteral("Five"), FiveDetails);
    const QString second = address(1);
    // Addresses that name no printer or are no addresses at all link nothing.
    for (const QString &bad : {QString(), QStringLiteral("127.0.1"), QStringLiteral("a.b.c.d"),
                               second + QStringLiteral(".9"), QStringLiteral("127.0.200.1")}) {
        m_service->AssignProfile(bad, id);
        for (int index : {0, 1, 2})
            EXPECT_TRUE(profileOf(index).isNull()) << bad.toStdString();
    }
    // Empty pieces are dropped, as in the answer's source address.
    m_service->AssignProfile(second + QStringLiteral("."), id);
    EXPECT_TRUE(profileOf(0).isNull());
    EXPECT_EQ(profileOf(1).toInt(), id);
    EXPECT_TRUE(profileOf(2).isNull());
}

// Ten printers, each restarting after its set and sending a cold-start
// trap, which puts an identity request through the same manager between
// the beats.
class ProfileApplyTrapTest : public ProfileApplyTest
{
protected:
    // Ten printers give ten beats, so the traps have plenty of gaps between sets to arrive in.
    int printerCount() const override { return 10; }

    void SetUp() override
    {
        ProfileApplyTest::SetUp();
        // If the base SetUp failed an ASSERT, members such as m_dmod may be unset, so nothing more
        // is built.
        if (HasFatalFailure())
            return;
        m_listener = std::make_unique<SnmpTrapListener>();
        m_listener->setLocalHost(QStringLiteral("127.0.0.1"));
        // Port 0 lets the system pick a free port. It is read back through localPort() once the
        // listener is active.
        m_listener->setLocalPort(0);
        m_listener->activate();
        m_handler = std::make_unique<TrapHandler>(*m_dmod, m_window, m_errors, m_network);
        QObject::connect(m_listener.get(), &SnmpTrapListener::trap, m_handler.get(), &TrapHandler::TrapsSnmpTrap);
        // Identity requests raised by the handler go out through the test's conversation, so they
        // share the manager with the profile sets.
        QObject::connect(m_handler.get(), &TrapHandler::identityRequested, m_conversation,
                         [this](const QString &agent) { m_conversation->SendIdentityRequest(agent); });
        // The printers send their traps to the listener's real port, which is known only after
        // activate().
        m_fleet->setTrapTarget(QStringLiteral("127.0.0.1"), m_listener->localPort());
    }

    void TearDown() override
    {
        // The handler and listener are destroyed before the base fixture tears down the objects
        // they were built on.
        m_handler.reset();
        m_listener.reset();
        ProfileApplyTest::TearDown();
    }

    std::unique_ptr<SnmpTrapListener> m_listener;
    std::unique_ptr<TrapHandler> m_handler;
};

TEST_F(ProfileApplyTrapTest, ColdStartTrapsBetweenTheBeatsLeaveTheProfileIntact)
{
    const int id = addProfile(QStringLiteral("Five"), FiveDetails);
    QStringList addresses;
    QList<int> all;
    for (int i = 0; i < printerCount(); ++i) {
        addresses << address(i);
        all << i;
    }

    QSignalSpy finished(m_service, &ProfileService::applyFinished);
    m_service->ApplyProfile(id, addresses);
    // Ten beats need a longer wait than the three-printer tests.
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return allLinked(all, id); }, 3000));

    // The first printer's restart trap was taken and its identity read
    // again before the second printer's set went out.
    const QList<RequestRecord> gets = received(0, GetTag);
    const QList<RequestRecord> secondSet = received(1, SetTag);
    ASSERT_FALSE(gets.isEmpty());
    ASSERT_EQ(secondSet.size(), 1);
    EXPECT_EQ(gets.first().varBinds.first().oid, SysObjectID);
    // elapsedMs stamps from the simulator order printer 0's identity get before printer 1's set.
    EXPECT_LT(gets.first().elapsedMs, secondSet.first().elapsedMs);
    // One trap, such as the last printer's, may still be under way when this is checked.
    EXPECT_GE(m_handler->acceptedCount(), quint64(printerCount() - 1));

    // Every printer got exactly the profile, with the write community.
    for (int i = 0; i < printerCount(); ++i) {
        const QList<RequestRecord> sets = received(i, SetTag);
        ASSERT_EQ(sets.size(), 1) << "printer " << i;
        expectProfileSet(sets[0], FiveDetails);
    }
    EXPECT_TRUE(m_log.lines().isEmpty());
}
