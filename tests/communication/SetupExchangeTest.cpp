/*
 * Tests SetupExchange, which reads and writes printer settings over SNMP, against the simulated
 * fleet and database that PrinterDialogFixture provides. It also tests the exchange's static text
 * helpers. Each fixture test builds an exchange on the fixture's data module and SNMP channel and
 * hooks its signals into a Seen tally through listen. It then starts a read, write or restart and
 * waits on the tally, because answers arrive asynchronously. The plain TEST cases call the static
 * helpers directly: error status text, description splitting, number parsing, list item indices,
 * pitch items, mode and cutter.
 */
#include "PrinterDialogFixture.h"

#include "SetupExchange.h"
#include "SimulatedPrinter.h"

#include <gtest/gtest.h>

#include <QSqlRecord>

namespace {

// The BER tag of an SNMP SetRequest PDU; the write test checks that the request the printer
// received carries it.
constexpr int SetTag = 0xA3;

// Adds to PrinterDialogFixture a signal tally and a lookup of a printer's profile; the database,
// fleet, data module and SNMP channel all come from the base fixture.
class SetupExchangeTest : public PrinterDialogFixture
{
protected:
    // What the exchange gave of its answers.
    struct Seen {
        // Filled in the order valueRead fires, so a test can check both which catalogue keys came
        // back and their order.
        QStringList values; // "key=value"
        // Counts readTaken; tests wait on it as the sign that a read's answer has been fully
        // handled.
        int readsTaken = 0;
        int writesConfirmed = 0;
        // The number comes first so a test can tell which request was refused, even when the box
        // text is empty.
        QStringList refused; // "requestId:box text"
        // Counts every answered signal, refused ones included; a refused answer emits neither
        // readTaken nor writeConfirmed, so tests waiting on a refusal wait on this instead.
        int answers = 0;
    };

    // The lambdas capture seen by reference and have no context object, so seen must stay alive
    // for as long as the exchange can still emit.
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
    // Expectations are taken from the simulator's own stored text, so the test follows whatever
    // data the fleet was built with.
    const auto value = [&](const char *oid) { return m_fleet->valueText(0, QLatin1String(oid)); };

    // readModel gives four values, mapped to catalogue keys 60, 61, 62 and then 1, in that order.
    exchange.readModel();
    ASSERT_TRUE(waitUntil([&] { return seen.readsTaken == 1; }));
    EXPECT_EQ(seen.values, (QStringList{QStringLiteral("60=") + value("1.3.6.1.4.1.5927.2.3.1.35.0"),
                                        QStringLiteral("61=") + value("1.3.6.1.4.1.5927.2.3.1.37.0"),
                                        QStringLiteral("62=") + value("1.3.6.1.4.1.5927.2.3.1.36.0"),
                                        QStringLiteral("1=") + value("1.3.6.1.2.1.1.1.0")}));

    // Objects the catalogue does not list are left out; the rest keep the answer's order.
    seen.values.clear();
    const SimulatedPrinter::Identity &identity = m_fleet->printer(0)->identity();
    // Asks for keys 4 and 3 through their catalogue OIDs, with an OID the catalogue does not list
    // placed between them. The result keeps the answer's order, 4 before 3, rather than key order.
    exchange.read({exchange.oidOf(4), QStringLiteral("1.3.6.1.2.1.1.3.0"), exchange.oidOf(3)});
    ASSERT_TRUE(waitUntil([&] { return seen.readsTaken == 2; }));
    EXPECT_EQ(seen.values,
              (QStringList{QStringLiteral("4=") + identity.location, QStringLiteral("3=") + identity.name}));
    EXPECT_TRUE(seen.refused.isEmpty());
    EXPECT_EQ(seen.writesConfirmed, 0);
}

TEST_F(SetupExchangeTest, AConfirmedWriteUnlinksThePrinterFromItsProfile)
{
    // Links every printer to the new profile. That way the later check shows that only the printer
    // that was written to lost its link. MAX picks the inserted profile as long as ids grow.
    m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('Kept', '')"));
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = (SELECT MAX(ProfileID) FROM tblProfiles)"));
    ASSERT_FALSE(profileOf(0).isNull());
    SetupExchange exchange(*m_dmod, *m_snmp);
    Seen seen;
    listen(exchange, seen);

    // Each pair is a catalogue key and the text to write; the pairs become the request's bindings
    // in the same order, as the OID and value checks below show.
    exchange.write({{3, QStringLiteral("Dock printer")}, {4, QStringLiteral("Bay 7")}});
    ASSERT_TRUE(waitUntil([&] { return seen.writesConfirmed == 1; }));
    const RequestRecord request = onlyRequest();
    EXPECT_EQ(request.pdu, SetTag);
    // Writes go out under the "private" community; the status requests in the other tests use
    // "public".
    EXPECT_EQ(request.community, QStringLiteral("private"));
    EXPECT_EQ(request.oids(), (QStringList{exchange.oidOf(3), exchange.oidOf(4)}));
    EXPECT_EQ(request.values(), (QStringList{QStringLiteral("Dock printer"), QStringLiteral("Bay 7")}));
    // The simulator applied the set, so the new name is now part of its identity.
    EXPECT_EQ(m_fleet->printer(0)->identity().name, QStringLiteral("Dock printer"));
    EXPECT_TRUE(profileOf(0).isNull());
    EXPECT_FALSE(profileOf(1).isNull()) << "only the printer that answered";
    // The exchange remembers the address it last wrote to, which is printer 0 here.
    EXPECT_EQ(exchange.lastTarget(), m_fleet->address(0));
}

TEST_F(SetupExchangeTest, ARefusedWriteNamesTheObjectFromTheCatalogue)
{
    SetupExchange exchange(*m_dmod, *m_snmp);
    Seen seen;
    listen(exchange, seen);
    // The image buffer is a reading the printer will not take; the name before it is fine.
    exchange.write({{3, QStringLiteral("Dock printer")}, {121, QStringLiteral("4")}});
    // A refused write never confirms, so the wait is on the answer count.
    ASSERT_TRUE(waitUntil([&] { return seen.answers == 1; }));
    ASSERT_EQ(seen.refused.size(), 1);
    // The box text is the error status text, then "\n\r", then the catalogue name of the object
    // the error points to. Here that is the second binding, the image buffer, not the name before
    // it.
    EXPECT_TRUE(seen.refused.first().startsWith(QStringLiteral("2:[ERROR: ")));
    EXPECT_TRUE(seen.refused.first().endsWith(QStringLiteral(")]\n\rImage Buffer")))
        << seen.refused.first().toStdString();
    EXPECT_EQ(seen.writesConfirmed, 0);

    // An error answer naming no object has no box text.
    seen.refused.clear();
    // From now on printer 0 answers with an error that names no object.
    m_fleet->printer(0)->refuse = true;
    exchange.read({exchange.oidOf(3)});
    ASSERT_TRUE(waitUntil([&] { return seen.answers == 2; }));
    EXPECT_EQ(seen.refused, QStringList{QStringLiteral("1:")});
    // An error answer takes no values, even for a read.
    EXPECT_EQ(seen.readsTaken, 0);
}

TEST_F(SetupExchangeTest, TheRestartReachesThePrinterAndStoppingEndsTheAnswers)
{
    SetupExchange exchange(*m_dmod, *m_snmp);
    Seen seen;
    listen(exchange, seen);
    const int before = m_fleet->printer(0)->restartCount();
    // Counts answers on the shared SNMP channel, which still arrive after the exchange itself has
    // stopped listening.
    QSignalSpy dialogAnswers(m_snmp.get(), &PrinterDialogSnmp::answered);
    // Stopping before the restart is the point of the test: the answer must reach the channel
    // (checked on the dialog spy) but not the exchange's tally.
    exchange.stopListening();
    // The restart is a single request, whose only object is checked below.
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
    // Statuses 1 to 5 have names; 6 stands for any code without one and comes out as "unknown
    // code" with its number.
    for (int status = 1; status <= 6; ++status)
        EXPECT_EQ(SetupExchange::errorStatusText(status), expected.at(status - 1));
}

TEST(SetupExchangeText, TheDescriptionGivesTypeFirmwareAndSerialNumber)
{
    const struct {
        const char *description;
        SetupExchange::ModelInfo model;
    } cases[] = {
        // Piece 1 as it stands, piece 2 unused, pieces 3 and 4 trimmed.
        {" Press 4, rev B ,  FW 2.31 \t, SN 0042 ", {" Press 4", "FW 2.31", "SN 0042"}},
        // Empty pieces do not count.
        {"Press 4,,rev B,,FW 2.31,SN 0042", {"Press 4", "FW 2.31", "SN 0042"}},
        // A short description fills what it has.
        {"Press 4,rev B", {"Press 4", "", ""}},
        {"", {"", "", ""}},
    };
    // Splitting is on commas with empty pieces dropped. Piece 1 keeps its leading blank, as "
    // Press 4" shows, piece 2 is skipped, and pieces 3 and 4 are trimmed.
    for (const auto &test : cases) {
        const SetupExchange::ModelInfo model = SetupExchange::modelInfo(QString::fromLatin1(test.description));
        EXPECT_EQ(model.type, test.model.type) << test.description;
        EXPECT_EQ(model.firmware, test.model.firmware) << test.description;
        EXPECT_EQ(model.serial, test.model.serial) << test.description;
    }
}

TEST(SetupExchangeText, AnswerValuesAreReadAsTheirObjectsMeanThem)
{
    // No number: the answer text was not a whole number after trimming.
    const std::optional<qint64> none;
    const struct {
        int key;
        const char *value;
        std::optional<qint64> number;
    } cases[] = {
        // The darkness comes as an unsigned 32-bit number and has a sign.
        {SetupExchange::KeyDarkness, "4294967096", -200},
        {SetupExchange::KeyDarkness, "900", 900},
        {SetupExchange::KeyDarkness, "dark", none},
        // Other numbers are taken as they are.
        {SetupExchange::KeyWidth, "4294967096", 4294967096},
        {SetupExchange::KeyNoMedia, " 12 ", 12},
        {SetupExchange::KeyAutoCut, "", none},
        {SetupExchange::KeySpeed, "1.5", none},
    };
    // Darkness is read as a signed 32-bit value, so 4294967096 = 2^32 − 200 gives −200. Width
    // keeps the same text as 4294967096. " 12 " is trimmed to 12, while "" and "1.5" give nothing.
    for (const auto &test : cases)
        EXPECT_EQ(SetupExchange::number(test.key, QString::fromLatin1(test.value)), test.number)
            << test.key << " " << test.value;
}

TEST(SetupExchangeText, SpeedAndModeCountTheirItemsFromOneAndPitchFromZero)
{
    const struct {
        int key;
        qint64 answered;
        qint64 item;
    } cases[] = {
        {SetupExchange::KeySpeed, 1, 0}, {SetupExchange::KeySpeed, 3, 2}, {SetupExchange::KeyMode, 2, 1},
        {SetupExchange::KeyMode, 0, -1}, {SetupExchange::KeyPitch, 0, 0}, {SetupExchange::KeyPitch, 1, 1},
    };
    // Speed and mode items are answered − 1 (3 → item 2), while pitch uses the answer as the item.
    // itemValue undoes this, so the round trip must give back the answered text. Mode 0 maps to
    // item −1 and back to "0".
    for (const auto &test : cases) {
        EXPECT_EQ(SetupExchange::itemIndex(test.key, test.answered), test.item) << test.key << " " << test.answered;
        EXPECT_EQ(SetupExchange::itemValue(test.key, int(test.item)), QString::number(test.answered)) << test.key;
    }
    // No item chosen.
    EXPECT_EQ(SetupExchange::itemValue(SetupExchange::KeyPitch, -1), QStringLiteral("-1"));
}

TEST(SetupExchangeText, TheModelObjectsSayPitchItemsModeSupportAndCutter)
{
    const QStringList low = {QStringLiteral("100 DPI"), QStringLiteral("200 DPI")};
    const QStringList high = {QStringLiteral("150 DPI"), QStringLiteral("300 DPI")};
    // Only a resolution of exactly 200 gives the 100/200 DPI list; every other value tried,
    // including 0 and negative ones, gives 150/300.
    EXPECT_EQ(SetupExchange::pitchItems(200), low);
    for (const qint64 resolution : {300, 0, 199, -200})
        EXPECT_EQ(SetupExchange::pitchItems(resolution), high) << resolution;

    const struct {
        const char *value;
        bool modeFixed;
        std::optional<bool> cutter;
    } cases[] = {
        {"0", true, false},   {"1", false, true},   {"2", false, std::nullopt},
        {" 0", false, false}, {"00", false, false}, {"none", false, std::nullopt},
    };
    // modeFixed holds only for the exact text "0". cutterPresent reads a number: 0 → false, 1 →
    // true, any other number or non-number → unknown. That is why " 0" and "00" mean no cutter but
    // do not fix the mode.
    for (const auto &test : cases) {
        EXPECT_EQ(SetupExchange::modeFixed(QLatin1String(test.value)), test.modeFixed) << test.value;
        EXPECT_EQ(SetupExchange::cutterPresent(QLatin1String(test.value)), test.cutter) << test.value;
    }
}
