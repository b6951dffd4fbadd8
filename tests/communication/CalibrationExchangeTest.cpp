/*
 * Tests CalibrationExchange against the fixture's simulated printers. Each test connects the
 * exchange's signals into a Seen record, starts a read, write or calibrate, waits for finished and
 * then checks what was emitted and the single SNMP request the fleet recorded. One test passes
 * handleAnswer a hand-built answer, to reach a value the simulated printers are not set up to
 * send.
 */
#include "PrinterDialogFixture.h"

#include "CalibrationExchange.h"
#include "SnmpAnswer.h"
#include "SnmpObjects.h"

#include <gtest/gtest.h>

namespace {

// The BER tag of an SNMP set request, checked on both the write and the calibrate command.
constexpr int SetTag = 0xA3;

QString setting(int number)
{
    return SnmpObjects::settingOid(number);
}

class CalibrationExchangeTest : public PrinterDialogFixture
{
protected:
    // What the exchange gave of one answer.
    struct Seen {
        QList<CalibrationExchange::Reading> readings;
        int taken = 0;
        QStringList refused;
        QList<bool> finished;
    };

    // Each signal is appended to seen as it is emitted, so the lists keep emission order, and
    // refusals are kept as "id:text" so one list compares both.
    void listen(CalibrationExchange &exchange, Seen &seen)
    {
        QObject::connect(&exchange, &CalibrationExchange::settingRead,
                         [&seen](const CalibrationExchange::Reading &reading) { seen.readings << reading; });
        QObject::connect(&exchange, &CalibrationExchange::readTaken, [&seen] { ++seen.taken; });
        QObject::connect(&exchange, &CalibrationExchange::refused, [&seen](int requestId, const QString &text) {
            seen.refused << QStringLiteral("%1:%2").arg(requestId).arg(text);
        });
        QObject::connect(&exchange, &CalibrationExchange::finished,
                         [&seen](bool complete) { seen.finished << complete; });
    }

    // One reading as text, to compare whole answers at once.
    static QString shown(const CalibrationExchange::Reading &r)
    {
        // For example, a reading of setting 24 with index 0 shows as "24 on=0 index=0 text=".
        return QStringLiteral("%1 on=%2 index=%3 text=%4").arg(r.setting).arg(r.on).arg(r.index).arg(r.text);
    }
    static QStringList shown(const QList<CalibrationExchange::Reading> &readings)
    {
        QStringList out;
        for (const CalibrationExchange::Reading &r : readings)
            out << shown(r);
        return out;
    }
};

} // namespace

TEST_F(CalibrationExchangeTest, AReadGivesEachSettingConvertedInTheOrderOfTheAnswer)
{
    const struct {
        int number;
        const char *value;
    } values[] = {{8, "1"},    {34, "0"}, {16, "5"}, {17, "12"}, {18, "13"}, {20, "14"},
                  {22, "777"}, {24, "0"}, {23, "9"}, {21, "-5"}, {33, "1"}};
    for (const auto &v : values)
        ASSERT_TRUE(m_fleet->setValue(0, setting(v.number), 2, QLatin1String(v.value))) << v.number;
    // 4294967291 is 2^32 - 5, so the expected text -5 for setting 21 shows the exchange reads it
    // back as a signed 32-bit value.
    m_fleet->printer(0)->unsignedIntegers = true; // the offset arrives as 4294967291
    CalibrationExchange exchange(*m_snmp);
    Seen seen;
    listen(exchange, seen);
    exchange.read(m_fleet->address(0));
    ASSERT_TRUE(waitUntil([&] { return !seen.finished.isEmpty(); }));
    EXPECT_EQ(seen.finished, QList<bool>{true});
    EXPECT_EQ(seen.taken, 1);
    EXPECT_TRUE(seen.refused.isEmpty());
    // Settings 8, 34 and 33 come through on alone, 24 and 23 through index, and the others through
    // text with -1 as the unused index.
    EXPECT_EQ(shown(seen.readings), (QStringList{
                                        QStringLiteral("8 on=1 index=-1 text="),
                                        QStringLiteral("34 on=0 index=-1 text="),
                                        QStringLiteral("16 on=0 index=-1 text=5"),
                                        QStringLiteral("17 on=0 index=-1 text=12"),
                                        QStringLiteral("18 on=0 index=-1 text=13"),
                                        QStringLiteral("20 on=0 index=-1 text=14"),
                                        QStringLiteral("22 on=0 index=-1 text=777"),
                                        QStringLiteral("24 on=0 index=0 text="),
                                        QStringLiteral("23 on=0 index=9 text="),
                                        QStringLiteral("21 on=0 index=-1 text=-5"),
                                        QStringLiteral("33 on=1 index=-1 text="),
                                    }));
    // All eleven settings went out in one request.
    EXPECT_EQ(onlyRequest().oids().size(), 11);
}

TEST_F(CalibrationExchangeTest, AValueThatIsNoNumberEndsTheReadThereAndItIsNotTaken)
{
    // An answer as a printer with a broken value would send it.
    SnmpAnswer answer;
    // The answer carries the read kind's request id, as a printer's answer to read() would.
    answer.requestId = int(DialogRequestKind::Read);
    const QList<QPair<int, QString>> objects = {{34, QStringLiteral("1")},
                                                {17, QStringLiteral("bright")},
                                                {33, QStringLiteral("on")},
                                                {21, QStringLiteral("3")}};
    answer.objects.setCount(int(objects.size()));
    for (int i = 0; i < objects.size(); ++i) {
        // Objects in an answer are numbered from 1.
        answer.objects.setOid(i + 1, setting(objects[i].first));
        answer.objects.setType(i + 1, 4);
        answer.objects.setValue(i + 1, objects[i].second);
    }
    CalibrationExchange exchange(*m_snmp);
    Seen seen;
    listen(exchange, seen);
    exchange.handleAnswer(answer);
    // A sensor value is text as it comes; the switch's "on" is where it ends.
    EXPECT_EQ(shown(seen.readings),
              (QStringList{QStringLiteral("34 on=1 index=-1 text="), QStringLiteral("17 on=0 index=-1 text=bright")}));
    // The read stops at setting 33, so 21 is never given, and the partial read is neither taken
    // nor finished as complete.
    EXPECT_EQ(seen.taken, 0);
    EXPECT_EQ(seen.finished, QList<bool>{false});
}

TEST_F(CalibrationExchangeTest, TheWriteEndsWithTheSaveAndTheCalibrateCommandReachesThePrinter)
{
    CalibrationExchange exchange(*m_snmp);
    Seen seen;
    listen(exchange, seen);
    CalibrationExchange::Settings settings;
    settings.alignTof = true;
    settings.receiverGain = QStringLiteral("3");
    settings.transmitterBright = QStringLiteral("40");
    settings.reflectiveBright = QStringLiteral("41");
    settings.filterThreshold = QStringLiteral("42");
    settings.indexType = 1;
    settings.gapIndexMode = 2;
    settings.tofOffset = QStringLiteral("-7");
    settings.indexingOn = true;
    exchange.write(m_fleet->address(0), settings);
    ASSERT_TRUE(waitUntil([&] { return seen.finished.size() == 1; }));
    const RequestRecord write = onlyRequest();
    // The write is one set request with the private community; setting 22, which the first test
    // reads, is not among the written settings, and after the ten settings comes a fixed object
    // set to 1.
    EXPECT_EQ(write.pdu, SetTag);
    EXPECT_EQ(write.community, QStringLiteral("private"));
    EXPECT_EQ(write.oids(),
              (QStringList{setting(8), setting(34), setting(16), setting(17), setting(18), setting(20), setting(24),
                           setting(23), setting(21), setting(33), QStringLiteral("1.3.6.1.4.1.5927.2.3.1.31.0")}));
    EXPECT_EQ(write.values(), (QStringList{"1", "0", "3", "40", "41", "42", "1", "2", "-7", "1", "1"}));
    // The simulated printer stored 40 for setting 17.
    EXPECT_EQ(m_fleet->valueText(0, setting(17)), QStringLiteral("40"));
    EXPECT_TRUE(seen.refused.isEmpty());

    // The records are cleared so that onlyRequest sees only the calibrate command.
    m_fleet->clearRecords();
    const int before = m_fleet->printer(0)->calibrateCount();
    exchange.calibrate(m_fleet->address(0));
    ASSERT_TRUE(waitUntil([&] { return seen.finished.size() == 2; }));
    const RequestRecord command = onlyRequest();
    EXPECT_EQ(command.pdu, SetTag);
    EXPECT_EQ(command.community, QStringLiteral("public")) << "the calibrate command goes with the read community";
    EXPECT_EQ(command.oids(), QStringList{CalibrationExchange::calibrateOid()});
    EXPECT_EQ(command.values(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(m_fleet->printer(0)->calibrateCount(), before + 1);
    EXPECT_EQ(seen.taken, 0) << "only a read is taken";
}

TEST_F(CalibrationExchangeTest, ErrorAnswersAreRefusedWithTheirRequestKind)
{
    CalibrationExchange exchange(*m_snmp);
    Seen seen;
    listen(exchange, seen);
    // With refuse set, the printer answers both the read and the calibrate with an error.
    m_fleet->printer(0)->refuse = true;
    exchange.read(m_fleet->address(0));
    ASSERT_TRUE(waitUntil([&] { return seen.finished.size() == 1; }));
    exchange.calibrate(m_fleet->address(0));
    ASSERT_TRUE(waitUntil([&] { return seen.finished.size() == 2; }));
    // The ids are the request kinds, 1 for the read and 3 for the calibrate, and each refused
    // request still finishes with true.
    EXPECT_EQ(seen.refused, (QStringList{QStringLiteral("1:ErrorIndex: 0 - ErrorStatus 5"),
                                         QStringLiteral("3:ErrorIndex: 0 - ErrorStatus 5")}));
    EXPECT_EQ(seen.finished, (QList<bool>{true, true}));
    EXPECT_EQ(seen.taken, 0);
    EXPECT_TRUE(seen.readings.isEmpty());
}
