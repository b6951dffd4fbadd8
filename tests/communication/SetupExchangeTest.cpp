#include "PrinterDialogFixture.h"

#include "SetupExchange.h"
#include "SimulatedPrinter.h"

#include <gtest/gtest.h>

#include <QSqlRecord>

namespace {

constexpr int SetTag = 0xA3;

class SetupExchangeTest : public PrinterDialogFixture
{
protected:
    // What the exchange gave of its answers.
    struct Seen {
        QStringList values; // "key=value"
        int readsTaken = 0;
        int writesConfirmed = 0;
        QStringList refused; // "requestId:box text"
        int answers = 0;
    };

    void listen(SetupExchange &exchange, Seen &seen)
    {
        QObject::connect(&exchange, &SetupExchange::answered, [&seen] { ++seen.answers; });
        QObject::connect(&exchange, &SetupExchange::valueRead, [&seen](int key, const QString &value) {
            seen.values << QStringLiteral("%1=%2").arg(key).arg(value);
        });
        QObject::connect(&exchange, &SetupExchange::readTaken, [&seen] { ++seen.readsTaken; });
        QObject::connect(&exchange, &SetupExchange::writeConfirmed, [&seen] { ++seen.writesConfirmed; });
        QObject::connect(&exchange, &SetupExchange::refused, [&seen](int requestId, const QString &text) {
            seen.refused << QStringLiteral("%1:%2").arg(requestId).arg(text);
        });
    }

    QVariant profileOf(int index) const
    {
        return m_db
            .select(QStringLiteral("SELECT ProfileID FROM tblPrinterInfo WHERE IPByte4 = ?"),
                    {m_fleet->address(index).section(QLatin1Char('.'), 3).toInt()})
            .first()
            .value(0);
    }
};

} // namespace

TEST_F(SetupExchangeTest, TheModelAndTheReadAreMappedToCatalogueKeys)
{
    SetupExchange exchange(*m_dmod, *m_snmp);
    Seen seen;
    listen(exchange, seen);
    const auto value = [&](const char *oid) { return m_fleet->valueText(0, QLatin1String(oid)); };

    exchange.readModel();
    ASSERT_TRUE(waitUntil([&] { return seen.readsTaken == 1; }));
    EXPECT_EQ(seen.values, (QStringList{QStringLiteral("60=") + value("1.3.6.1.4.1.5927.2.3.1.35.0"),
                                        QStringLiteral("61=") + value("1.3.6.1.4.1.5927.2.3.1.37.0"),
                                        QStringLiteral("62=") + value("1.3.6.1.4.1.5927.2.3.1.36.0"),
                                        QStringLiteral("1=") + value("1.3.6.1.2.1.1.1.0")}));

    // Objects the catalogue does not list are left out; the rest keep the answer's order.
    seen.values.clear();
    const SimulatedPrinter::Identity &identity = m_fleet->printer(0)->identity();
    exchange.read({exchange.oidOf(4), QStringLiteral("1.3.6.1.2.1.1.3.0"), exchange.oidOf(3)});
    ASSERT_TRUE(waitUntil([&] { return seen.readsTaken == 2; }));
    EXPECT_EQ(seen.values,
              (QStringList{QStringLiteral("4=") + identity.location, QStringLiteral("3=") + identity.name}));
    EXPECT_TRUE(seen.refused.isEmpty());
    EXPECT_EQ(seen.writesConfirmed, 0);
}

TEST_F(SetupExchangeTest, AConfirmedWriteUnlinksThePrinterFromItsProfile)
{
    m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('Kept', '')"));
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = (SELECT MAX(ProfileID) FROM tblProfiles)"));
    ASSERT_FALSE(profileOf(0).isNull());
    SetupExchange exchange(*m_dmod, *m_snmp);
    Seen seen;
    listen(exchange, seen);

    exchange.write({{3, QStringLiteral("Dock printer")}, {4, QStringLiteral("Bay 7")}});
    ASSERT_TRUE(waitUntil([&] { return seen.writesConfirmed == 1; }));
    const RequestRecord request = onlyRequest();
    EXPECT_EQ(request.pdu, SetTag);
    EXPECT_EQ(request.community, QStringLiteral("private"));
    EXPECT_EQ(request.oids(), (QStringList{exchange.oidOf(3), exchange.oidOf(4)}));
    EXPECT_EQ(request.values(), (QStringList{QStringLiteral("Dock printer"), QStringLiteral("Bay 7")}));
    EXPECT_EQ(m_fleet->printer(0)->identity().name, QStringLiteral("Dock printer"));
    EXPECT_TRUE(profileOf(0).isNull());
    EXPECT_FALSE(profileOf(1).isNull()) << "only the printer that answered";
    EXPECT_EQ(exchange.lastTarget(), m_fleet->address(0));
}

TEST_F(SetupExchangeTest, ARefusedWriteNamesTheObjectFromTheCatalogue)
{
    SetupExchange exchange(*m_dmod, *m_snmp);
    Seen seen;
    listen(exchange, seen);
    // The image buffer is a reading the printer will not take; the name before it is fine.
    exchange.write({{3, QStringLiteral("Dock printer")}, {121, QStringLiteral("4")}});
    ASSERT_TRUE(waitUntil([&] { return seen.answers == 1; }));
    ASSERT_EQ(seen.refused.size(), 1);
    EXPECT_TRUE(seen.refused.first().startsWith(QStringLiteral("2:[ERROR: ")));
    EXPECT_TRUE(seen.refused.first().endsWith(QStringLiteral(")]\n\rImage Buffer")))
        << seen.refused.first().toStdString();
    EXPECT_EQ(seen.writesConfirmed, 0);

    // An error answer naming no object has no box text.
    seen.refused.clear();
    m_fleet->printer(0)->refuse = true;
    exchange.read({exchange.oidOf(3)});
    ASSERT_TRUE(waitUntil([&] { return seen.answers == 2; }));
    EXPECT_EQ(seen.refused, QStringList{QStringLiteral("1:")});
    EXPECT_EQ(seen.readsTaken, 0);
}

TEST_F(SetupExchangeTest, TheRestartReachesThePrinterAndStoppingEndsTheAnswers)
{
    SetupExchange exchange(*m_dmod, *m_snmp);
    Seen seen;
    listen(exchange, seen);
    const int before = m_fleet->printer(0)->restartCount();
    QSignalSpy dialogAnswers(m_snmp.get(), &PrinterDialogSnmp::answered);
    exchange.stopListening();
    exchange.restart();
    EXPECT_TRUE(waitUntil([&] { return m_fleet->printer(0)->restartCount() == before + 1; }));
    EXPECT_TRUE(waitUntil([&] { return dialogAnswers.count() == 1; }));
    EXPECT_EQ(onlyRequest().oids(), QStringList{QStringLiteral("1.3.6.1.4.1.5927.2.2.1.0")});
    EXPECT_EQ(seen.answers, 0);
}

TEST(SetupExchangeText, ErrorStatusesAreNamedAsTheBoxShowsThem)
{
    const QStringList expected = {
        QStringLiteral("[ERROR: tooBig (1)]"),   QStringLiteral("[ERROR: noSuchName (2)]"),
        QStringLiteral("[ERROR: badValue (3)]"), QStringLiteral("[ERROR: readOnly (4)]"),
        QStringLiteral("[ERROR: genError (5)]"), QStringLiteral("[ERROR: unknown code (6)]"),
    };
    for (int status = 1; status <= 6; ++status)
        EXPECT_EQ(SetupExchange::errorStatusText(status), expected.at(status - 1));
}
