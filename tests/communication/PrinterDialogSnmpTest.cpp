/*
 * Tests PrinterDialogSnmp against two simulated printers listed in a temporary database. Each
 * sender is built on the data module's PrinterInfo and community table. A send goes to the printer
 * PrinterInfo is positioned on unless a target is given, and the community it uses is chosen per
 * request kind. Answers come back through answered carrying the kind as requestId. The tests also
 * check that answers reach only the sender that asked, that a request is sent once and its answer
 * taken however late, that deactivation drops answers, and that nothing is sent without a current
 * printer.
 */
#include "FakeMainWindow.h"
#include "FakeMainWindow.h"
#include "FleetSimulator.h"
#include "PrinterDialogSnmp.h"
#include "ScriptedPrompter.h"
#include "SnmpConversation.h"
#include "SnmpManager.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "WaitUntil.h"
#include "frmDMod.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

namespace {

// PDU tags as recorded by the simulator, used to tell a get from a set.
constexpr int GetTag = 0xA0;
constexpr int SetTag = 0xA3;
const QString NameOid = QString::fromLatin1(SnmpObjects::SysName);
const QString LocationOid = QString::fromLatin1(SnmpObjects::SysLocation);

// Two simulated printers stored at their loopback addresses, the console's
// community names changed from the simulator's so that a wrong choice shows.
class PrinterDialogSnmpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FleetSimulator::Options options;
        options.count = 2;
        options.readCommunity = "reader";
        options.writeCommunity = "writer";
        m_fleet = std::make_unique<FleetSimulator>(options);
        QString error;
        ASSERT_TRUE(m_fleet->start(&error)) << error.toStdString();
        // Points the console's SNMP port at the simulator.
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("SnmpPort"), m_fleet->port());
        m_db.execute(QStringLiteral("UPDATE tblCommunityNames SET ReadName = 'reader', WriteName = 'writer'"));
        // Serials are padded to seven digits: i = 0 gives S0000001.
        for (int i = 0; i < 2; ++i)
            m_db.addPrinter(QStringLiteral("S%1").arg(i + 1, 7, 10, QLatin1Char('0')), m_fleet->address(i),
                            QStringLiteral("Printer %1").arg(i + 1));
        m_dmod = m_db.createDMod();
        // Positions PrinterInfo on printer 0, which makes it the target of sends that name no
        // target.
        ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("IPAddr"), m_fleet->address(0)));
    }

    std::unique_ptr<PrinterDialogSnmp> makeSnmp() const
    {
        // Each call builds a separate sender sharing PrinterInfo and the community table, so
        // m_dmod must already exist.
        return std::make_unique<PrinterDialogSnmp>(*m_dmod->PrinterInfo, *m_dmod->CmtyNamesTable, m_fleet->port());
    }

    TempSettings m_settings;
    ScriptedPrompter m_prompter;
    TempDatabase m_db;
    std::unique_ptr<FleetSimulator> m_fleet;
    // Declared last, so it is destroyed first, before the fleet, database and settings it was
    // built on.
    std::unique_ptr<TDMod> m_dmod;
};

TEST_F(PrinterDialogSnmpTest, EachKindCarriesItsIdAndCommunityToTheCurrentPrinter)
{
    const QString calibrateOid = QStringLiteral("1.3.6.1.4.1.5927.2.2.5.0");
    struct Case {
        DialogRequestKind kind;
        bool set;
        QString oid;
        int type;
        QString value;
        const char *community;
    };
    // The calibrate case sends a set with the read community, so picking the community by PDU type
    // alone would fail this case.
    const Case cases[] = {
        {DialogRequestKind::Read, false, NameOid, 0, QString(), "reader"},
        {DialogRequestKind::Write, true, LocationOid, 4, QStringLiteral("Dock 4"), "writer"},
        // The calibrate command is a set-request that goes with the read community.
        {DialogRequestKind::Calibrate, true, calibrateOid, 2, QStringLiteral("1"), "reader"},
    };
    auto snmp = makeSnmp();
    QSignalSpy answers(snmp.get(), &PrinterDialogSnmp::answered);
    for (const Case &test : cases) {
        SCOPED_TRACE(int(test.kind));
        // Records and the spy are cleared for each case, so each case's counts are its own.
        m_fleet->clearRecords();
        answers.clear();
        const QString target = test.set ? snmp->sendSet(test.kind, {{test.oid, test.type, test.value}})
                                        : snmp->sendGet(test.kind, {test.oid});
        EXPECT_EQ(target, m_fleet->address(0));
        ASSERT_TRUE(waitUntil([&] { return answers.count() == 1; }));
        const QList<RequestRecord> record = m_fleet->requests(0);
        ASSERT_EQ(record.size(), 1);
        EXPECT_EQ(record.first().pdu, test.set ? SetTag : GetTag);
        EXPECT_EQ(record.first().community, QString::fromLatin1(test.community));
        ASSERT_EQ(record.first().varBinds.size(), 1);
        EXPECT_EQ(record.first().varBinds.first().oid, test.oid);
        if (test.set) {
            EXPECT_EQ(record.first().varBinds.first().type, test.type);
            EXPECT_EQ(record.first().varBinds.first().value, test.value);
        }
        // Printer 1 is never addressed when no target is given.
        EXPECT_TRUE(m_fleet->requests(1).isEmpty());
        // The answer carries the kind back; the printer took the request.
        const auto answer = answers.first().at(0).value<SnmpAnswer>();
        EXPECT_EQ(answer.requestId, int(test.kind));
        EXPECT_EQ(answer.errorStatus, 0);
        EXPECT_EQ(answer.sourceAddress, m_fleet->address(0));
    }
    // The write and calibrate cases both took effect on the printer.
    EXPECT_EQ(m_fleet->printer(0)->identity().location, QStringLiteral("Dock 4"));
    EXPECT_EQ(m_fleet->printer(0)->calibrateCount(), 1);
}

TEST_F(PrinterDialogSnmpTest, AnAnswerHoldsTheObjectsInRequestOrder)
{
    auto snmp = makeSnmp();
    QStringList values;
    // Values are read from indices 1 to objectCount, because objects are numbered from 1.
    QObject::connect(snmp.get(), &PrinterDialogSnmp::answered, snmp.get(), [&](const SnmpAnswer &answer) {
        EXPECT_EQ(answer.errorStatus, 0);
        for (int i = 1; i <= answer.objectCount(); ++i)
            values << answer.oidAt(i) + QLatin1Char('=') + answer.valueAt(i);
    });
    // Moving PrinterInfo changes the target without building a new sender, so the current row is
    // read at send time.
    m_dmod->PrinterInfo->locate(QStringLiteral("IPAddr"), m_fleet->address(1));
    snmp->sendGet(DialogRequestKind::Read, {LocationOid, NameOid});
    ASSERT_TRUE(waitUntil([&] { return !values.isEmpty(); }));
    const SimulatedPrinter::Identity &identity = m_fleet->printer(1)->identity();
    // Objects come back in request order, location first, not sorted by OID.
    EXPECT_EQ(values, QStringList({LocationOid + QLatin1Char('=') + identity.location,
                                   NameOid + QLatin1Char('=') + identity.name}));
}

TEST_F(PrinterDialogSnmpTest, ADialogMayReadWithTheWriteCommunity)
{
    auto snmp = makeSnmp();
    // Overrides the community for one kind only.
    snmp->setCommunityName(DialogRequestKind::Read, PrinterDialogSnmp::CommunityName::Write);
    QSignalSpy answers(snmp.get(), &PrinterDialogSnmp::answered);
    snmp->sendGet(DialogRequestKind::Read, {NameOid});
    ASSERT_TRUE(waitUntil([&] { return answers.count() == 1; }));
    EXPECT_EQ(m_fleet->requests(0).first().community, QStringLiteral("writer"));
    // An explicit target wins over the current printer.
    snmp->sendGet(DialogRequestKind::Read, {NameOid}, m_fleet->address(1));
    ASSERT_TRUE(waitUntil([&] { return answers.count() == 2; }));
    EXPECT_EQ(m_fleet->requests(1).size(), 1);
}

TEST_F(PrinterDialogSnmpTest, AnswersReachOnlyTheDialogThatAsked)
{
    auto first = makeSnmp();
    auto second = makeSnmp();
    // The main window's manager, on the same printers.
    FakeMainWindow window;
    BackgroundErrors errors(window, m_prompter);
    // The main window's conversation shares the printers and port, so its answer must not reach
    // either dialog sender.
    SnmpConversation main(*m_dmod, window, errors, m_fleet->port());
    QSignalSpy firstAnswers(first.get(), &PrinterDialogSnmp::answered);
    QSignalSpy secondAnswers(second.get(), &PrinterDialogSnmp::answered);
    QSignalSpy mainAnswers(&main.manager(), &SnmpManager::answered);

    first->sendGet(DialogRequestKind::Read, {NameOid});
    main.SendIdentityRequest(m_fleet->address(0));
    ASSERT_TRUE(waitUntil([&] { return firstAnswers.count() == 1 && mainAnswers.count() == 1; }));
    // Both answers are in; give a stray one time to show.
    QTest::qWait(50);
    EXPECT_EQ(firstAnswers.count(), 1);
    EXPECT_EQ(secondAnswers.count(), 0);
    EXPECT_EQ(mainAnswers.count(), 1);
    // The main answer carries its own kind, Identity.
    EXPECT_EQ(mainAnswers.first().at(0).value<SnmpAnswer>().requestId, int(SnmpRequestKind::Identity));
}

TEST_F(PrinterDialogSnmpTest, ARequestGoesOnceAndItsAnswerIsTakenHoweverLate)
{
    auto snmp = makeSnmp();
    qint64 clock = 0;
    // Replaces the manager's time source; moving it forward an hour before the answer arrives must
    // not drop the request or make it resend.
    snmp->manager().setClock([&clock] { return clock; });
    QSignalSpy answers(snmp.get(), &PrinterDialogSnmp::answered);
    // Delays the answer so the clock jump happens while the request is pending.
    m_fleet->printer(0)->slowMs = 200;
    snmp->sendGet(DialogRequestKind::Read, {NameOid});
    // An hour passes for the manager before the answer comes.
    clock += 3600 * 1000;
    ASSERT_TRUE(waitUntil([&] { return answers.count() == 1; }));
    EXPECT_EQ(m_fleet->requests(0).size(), 1);

    // A printer that never answers is asked once.
    m_fleet->printer(0)->silent = true;
    m_fleet->clearRecords();
    snmp->sendGet(DialogRequestKind::Read, {NameOid});
    ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() == 1; }));
    // Leaves time for a resend, which must not happen.
    QTest::qWait(300);
    EXPECT_EQ(m_fleet->requests(0).size(), 1);
    EXPECT_EQ(answers.count(), 1);
}

TEST_F(PrinterDialogSnmpTest, NoAnswerIsHandledAfterDeactivation)
{
    auto snmp = makeSnmp();
    QSignalSpy answers(snmp.get(), &PrinterDialogSnmp::answered);
    m_fleet->printer(0)->slowMs = 100;
    // Baseline for the printer's answer count, so the wait below proves the answer was actually
    // sent.
    const quint64 sent = m_fleet->answersSent();
    snmp->sendGet(DialogRequestKind::Read, {NameOid});
    // Deactivates right after sending, before the delayed answer can arrive.
    snmp->deactivate();
    EXPECT_FALSE(snmp->isActive());
    ASSERT_TRUE(waitUntil([&] { return m_fleet->answersSent() == sent + 1; }));
    QTest::qWait(50);
    EXPECT_EQ(answers.count(), 0);
}

TEST_F(PrinterDialogSnmpTest, ARefusedRequestIsNotSent)
{
    auto snmp = makeSnmp();
    // A filter rejecting every record leaves PrinterInfo with no current printer.
    m_dmod->PrinterInfo->setFilter([](const Dataset::Record &) { return false; });
    m_dmod->PrinterInfo->setFiltered(true);
    // No current printer: no target.
    EXPECT_TRUE(snmp->currentAddress().isEmpty());
    // sendGet throws rather than sending without a target.
    EXPECT_ANY_THROW(snmp->sendGet(DialogRequestKind::Read, {NameOid}));
    QTest::qWait(50);
    EXPECT_TRUE(m_fleet->requests(0).isEmpty());
    EXPECT_TRUE(m_fleet->requests(1).isEmpty());
}

} // namespace
