/*
 * Checks DiagnosticsExchange against the fixture's simulated printer fleet: reading the report
 * level, sending commands and the level write, keys absent from the OID catalogue, and a printer
 * that is silent or refuses. Each round clears the fleet's records and the signal spies, acts,
 * then waits for answered. onlyRequest then checks the single request that went out: its PDU tag,
 * community, OIDs and values.
 */
#include "PrinterDialogFixture.h"

#include "DiagnosticsExchange.h"

#include <gtest/gtest.h>

namespace {

// These match request.pdu and are the SNMP GetRequest and SetRequest PDU tags.
constexpr int GetTag = 0xA0;
constexpr int SetTag = 0xA3;
// The level case expects this OID to be set to 1 in the same request as the level itself.
const QString SaveOid = QStringLiteral("1.3.6.1.4.1.5927.2.3.1.31.0");

class DiagnosticsExchangeTest : public PrinterDialogFixture
{ };

} // namespace

TEST_F(DiagnosticsExchangeTest, TheReportLevelIsReadWithTheWriteCommunityAndGivenAsAChoice)
{
    // The printer's stored value and the choice the exchange reports for it: 0 to 2 come back
    // unchanged, 7 comes back as 2 and -1 stays -1.
    const struct {
        int printerLevel;
        int choice;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, -1}};
    // An empty OID means the catalogue lacks the key, so the round could not reach the printer;
    // the third test relies on that.
    const QString levelOid = catalogueOid(DiagnosticsExchange::ReportLevelKey);
    ASSERT_FALSE(levelOid.isEmpty());
    DiagnosticsExchange exchange(*m_snmp, *m_dmod->OIDTable);
    QSignalSpy answered(&exchange, &DiagnosticsExchange::answered);
    QSignalSpy levels(&exchange, &DiagnosticsExchange::reportLevelRead);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.printerLevel);
        ASSERT_TRUE(m_fleet->setValue(0, levelOid, 2, QString::number(c.printerLevel)));
        // Without this reset, onlyRequest and the spy counts would also see the previous round's
        // traffic.
        m_fleet->clearRecords();
        answered.clear();
        levels.clear();
        ASSERT_TRUE(exchange.readReportLevel());
        // The wait is on answered rather than on reportLevelRead, so a round that reports no level
        // fails on the count below instead of timing out.
        ASSERT_TRUE(answered.wait(3000));
        ASSERT_EQ(levels.count(), 1);
        EXPECT_EQ(levels.first().at(0).toInt(), c.choice);
        const RequestRecord request = onlyRequest();
        EXPECT_EQ(request.pdu, GetTag);
        // Even a plain read goes out with the write community.
        EXPECT_EQ(request.community, QStringLiteral("private"));
        EXPECT_EQ(request.oids(), QStringList{levelOid});
    }
}

TEST_F(DiagnosticsExchangeTest, CommandsAndTheLevelAreWrittenAsTheCatalogueSays)
{
    DiagnosticsExchange exchange(*m_snmp, *m_dmod->OIDTable);
    QSignalSpy answered(&exchange, &DiagnosticsExchange::answered);
    const QString levelOid = catalogueOid(DiagnosticsExchange::ReportLevelKey);
    struct Case {
        const char *name;
        std::function<bool()> send;
        QStringList oids;
        QStringList values;
    };
    // Each case wraps its call in a lambda so one loop checks them all. The commands set their own
    // OID to 1, and the level write sends the level and SaveOid together.
    const Case cases[] = {
        {"test print",
         [&] { return exchange.sendCommand(DiagnosticsExchange::TestPrintKey); },
         {catalogueOid(DiagnosticsExchange::TestPrintKey)},
         {QStringLiteral("1")}},
        {"form feed",
         [&] { return exchange.sendCommand(DiagnosticsExchange::FormFeedKey); },
         {catalogueOid(DiagnosticsExchange::FormFeedKey)},
         {QStringLiteral("1")}},
        {"reset",
         [&] { return exchange.sendCommand(DiagnosticsExchange::PrinterResetKey); },
         {catalogueOid(DiagnosticsExchange::PrinterResetKey)},
         {QStringLiteral("1")}},
        {"level",
         [&] { return exchange.writeReportLevel(1); },
         {levelOid, SaveOid},
         {QStringLiteral("1"), QStringLiteral("1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.oids.first().isEmpty());
        m_fleet->clearRecords();
        answered.clear();
        ASSERT_TRUE(c.send());
        ASSERT_TRUE(answered.wait(3000));
        const RequestRecord request = onlyRequest();
        EXPECT_EQ(request.pdu, SetTag);
        EXPECT_EQ(request.community, QStringLiteral("private"));
        EXPECT_EQ(request.oids(), c.oids);
        EXPECT_EQ(request.values(), c.values);
    }
    // After the loop the fleet holds the written level, so the set was applied, not just sent.
    EXPECT_EQ(m_fleet->valueText(0, levelOid), QStringLiteral("1"));
}

TEST_F(DiagnosticsExchangeTest, AKeyMissingFromTheCatalogueSendsNothing)
{
    // Two catalogue rows are deleted and the table is requeried so the exchange sees the change.
    // The expectations below show that these rows held the test-print and report-level entries.
    m_db.execute(QStringLiteral("DELETE FROM tblOID WHERE OIDID IN (10, 39)"));
    m_dmod->OIDTable->requery();
    DiagnosticsExchange exchange(*m_snmp, *m_dmod->OIDTable);
    EXPECT_FALSE(exchange.sendCommand(DiagnosticsExchange::TestPrintKey));
    EXPECT_FALSE(exchange.readReportLevel());
    EXPECT_FALSE(exchange.writeReportLevel(2));
    // A key still there is sent.
    EXPECT_TRUE(exchange.sendCommand(DiagnosticsExchange::FormFeedKey));
    EXPECT_EQ(onlyRequest().oids(), QStringList{catalogueOid(DiagnosticsExchange::FormFeedKey)});
}

TEST_F(DiagnosticsExchangeTest, ASilentPrinterIsNamedAndAnErrorAnswerShowsNoLevel)
{
    DiagnosticsExchange exchange(*m_snmp, *m_dmod->OIDTable);
    QSignalSpy silent(&exchange, &DiagnosticsExchange::noAnswer);
    QSignalSpy answered(&exchange, &DiagnosticsExchange::answered);
    QSignalSpy levels(&exchange, &DiagnosticsExchange::reportLevelRead);
    // Shortens the no-answer wait to 100 ms, so the silent round ends well inside the 3 s wait.
    m_snmp->setNoAnswerInterval(100);
    m_fleet->printer(0)->silent = true;
    ASSERT_TRUE(exchange.readReportLevel());
    ASSERT_TRUE(silent.wait(3000));
    // noAnswer names the printer by its address.
    EXPECT_EQ(silent.first().at(0).toString(), m_fleet->address(0));

    m_fleet->printer(0)->silent = false;
    // A refusing printer still ends in answered, but no level is reported for it.
    m_fleet->printer(0)->refuse = true;
    ASSERT_TRUE(exchange.readReportLevel());
    ASSERT_TRUE(answered.wait(3000));
    EXPECT_EQ(levels.count(), 0);
}
