/*
 * Tests the simulated printer's handling of a few service objects, and the LPD session's byte
 * bookkeeping. A fixture loads the catalogue and builds one ObjectSchema per test. Tests build
 * SimulatedPrinter instances over that schema and drive them through SNMP get and set requests
 * made here. They also seed values directly with store(), which bypasses the write rules that SNMP
 * sets must obey.
 */
#include "Catalogue.h"
#include "LpdSink.h"
#include "ObjectSchema.h"
#include "SimulatedPrinter.h"
#include "snmp/BerValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Encodes dotted OID text into BER content; a parse error fails the current test without stopping
// it and names the offending text.
std::string oid(const char *text)
{
    std::string content;
    EXPECT_EQ(ber::oidFromText(text, content), ber::Error::None) << text;
    return content;
}

// BER content octets of a signed 32-bit INTEGER, for use as a varbind value.
std::string integer(std::int32_t value)
{
    std::string content;
    ber::encodeInteger(value, content);
    return content;
}

const char *const Offset = "1.3.6.1.4.1.5927.2.3.1.21.0";
const char *const AdValue = "1.3.6.1.4.1.5927.2.3.1.22.0";
const char *const ImageBuffer = "1.3.6.1.4.1.5927.2.3.1.26.0";
const char *const TextBuffer = "1.3.6.1.4.1.5927.2.3.1.28.0";

class SimulatorServiceObjects : public ::testing::Test
{
protected:
    // ASSERT_TRUE aborts SetUp, so no test body runs on a catalogue that failed to load; the
    // schema is built only from a loaded catalogue.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_catalogue.load(Catalogue::defaultPath(), &error)) << error.toStdString();
        m_schema.build(m_catalogue);
    }

    // Request ids come from a fixture counter, so within one test they run 1, 2, 3 and so on.
    ber::Message request(std::uint8_t pdu, const char *community, std::vector<ber::VarBind> binds)
    {
        ber::Message message;
        message.community = community;
        message.pdu = pdu;
        message.requestId = ++m_id;
        message.varBinds = std::move(binds);
        return message;
    }

    // Reads go out with the "public" community and a Null value; only the response part of what
    // handle returns is kept.
    ber::Message get(SimulatedPrinter &printer, const char *object)
    {
        return printer.handle(request(ber::TagGetRequest, "public", {{oid(object), ber::TagNull, {}}}), 0, true)
            .response;
    }

    // Writes go out with the "private" community and carry the value as an INTEGER.
    ber::Message set(SimulatedPrinter &printer, const char *object, std::int32_t value)
    {
        return printer
            .handle(request(ber::TagSetRequest, "private", {{oid(object), ber::TagInteger, integer(value)}}), 0, true)
            .response;
    }

    // Printers made in a test body point at m_schema, and the fixture members outlive those
    // locals.
    Catalogue m_catalogue;
    ObjectSchema m_schema;
    int m_id = 0;
};

} // namespace

TEST_F(SimulatorServiceObjects, OffsetWritesAdjustTheHeldOffset)
{
    SimulatedPrinter printer(&m_schema, 0x7f000101, {});
    // Seeds the held offset directly; store returns 0 when the value is taken.
    ASSERT_EQ(printer.store(m_schema.find(QString::fromLatin1(Offset)), ber::TagInteger, integer(-5)), 0);
    const struct {
        std::int32_t adjustment;
        std::int32_t held;
    } steps[] = {{3, -2}, {0, -2}, {-10, -12}};
    for (const auto &step : steps) {
        EXPECT_EQ(set(printer, Offset, step.adjustment).errorStatus, 0);
        const ber::Message answer = get(printer, Offset);
        ASSERT_EQ(answer.varBinds.size(), 1u);
        EXPECT_EQ(ber::integerValue(answer.varBinds[0].value), step.held) << step.adjustment;
    }
}

TEST_F(SimulatorServiceObjects, ReadingsRefuseWritesButTestsMayStoreThem)
{
    SimulatedPrinter printer(&m_schema, 0x7f000101, {});
    // Both reading objects reject an SNMP set with NoSuchName pointing at the first varbind. A
    // direct store of 321 is still accepted and read back.
    for (const char *object : {AdValue, ImageBuffer}) {
        const ber::Message answer = set(printer, object, 7);
        EXPECT_EQ(answer.errorStatus, ber::NoSuchName) << object;
        EXPECT_EQ(answer.errorIndex, 1) << object;
        ASSERT_EQ(printer.store(m_schema.find(QString::fromLatin1(object)), ber::TagInteger, integer(321)), 0);
        EXPECT_EQ(ber::integerValue(get(printer, object).varBinds.at(0).value), 321) << object;
    }
    // Plain settings still take writes.
    EXPECT_EQ(set(printer, TextBuffer, 16384).errorStatus, 0);
}

// With unsignedIntegers set, a held -5 is answered as a Gauge, read as unsigned 32 bits:
// 4294967296 - 5 = 4294967291.
TEST_F(SimulatorServiceObjects, UnsignedFirmwareAnswersIntegersAsGauges)
{
    SimulatedPrinter printer(&m_schema, 0x7f000101, {});
    printer.unsignedIntegers = true;
    ASSERT_EQ(printer.store(m_schema.find(QString::fromLatin1(Offset)), ber::TagInteger, integer(-5)), 0);
    const ber::Message answer = get(printer, Offset);
    ASSERT_EQ(answer.varBinds.size(), 1u);
    EXPECT_EQ(answer.varBinds[0].type, ber::TagGauge);
    EXPECT_EQ(ber::valueToText(answer.varBinds[0].type, answer.varBinds[0].value), "4294967291");
    // Writes are still INTEGERs.
    EXPECT_EQ(set(printer, Offset, 1).errorStatus, 0);
}

TEST(LpdSinkSession, KeepsEveryByteOfTheConnection)
{
    // The literals are split after \x03 so the following "3" cannot extend the hex escape. The job
    // carries a queue line, then a data-file line declaring 3 bytes, then those 3 bytes (with an
    // inner zero) and a closing zero byte.
    const QByteArray bytes = QByteArray("\x02raw\n\x03"
                                        "3 dfa001Bogus.txt\n")
                             + QByteArray("a\0b", 3) + QByteArray(1, '\0');
    LpdSink::Session session;
    // Fed in awkward pieces, as TCP may deliver them.
    session.feed(bytes.left(4));
    session.feed(bytes.mid(4, 9));
    session.feed(bytes.mid(13));
    // received holds every byte fed, including the command lines and the closing zero. The file
    // content holds only the 3 declared bytes.
    EXPECT_EQ(session.job.received, bytes);
    ASSERT_EQ(session.job.files.size(), 1);
    EXPECT_EQ(session.job.files[0].content, QByteArray("a\0b", 3));
    EXPECT_TRUE(session.job.files[0].complete);
}
