/*
 * Tests the BER codec for SNMP messages: decoding must refuse malformed input with one specific
 * Error, accept input exactly at each limit, and round-trip captured and built messages byte for
 * byte. Helpers build messages from tag-length-value pieces made by the test data's tlv and hex,
 * nesting a version, the community "public" and a PDU inside a SEQUENCE, so each malformed case
 * differs from a valid message in one place. Capture vectors from the test data are decoded,
 * re-encoded, cut at every length and changed byte by byte; any changed input the decoder accepts
 * must encode and decode back to an equal Message. decodeRequestId, which reads only the header,
 * must agree with the whole decode.
 */
#include "BerMessage.h"
#include "BerValue.h"
#include "SnmpTestData.h"

#include <gtest/gtest.h>

#include <climits>

using namespace snmptest;
using ber::Error;

namespace {

// The content is used as given, so cases can build over-long or empty INTEGERs.
std::string integer(const std::string &contentHex)
{
    return tlv(0x02, hex(contentHex));
}

// A variable binding is a SEQUENCE of an OID element (tag 0x06) followed by one whole value
// element.
std::string varbind(const std::string &oidHex, const std::string &valueTlv)
{
    return tlv(0x30, tlv(0x06, hex(oidHex)) + valueTlv);
}

std::string list(const std::string &varbinds)
{
    return tlv(0x30, varbinds);
}

// The version defaults to an INTEGER of 0; cases pass another one to test version checks.
std::string message(const std::string &pdu, const std::string &version = integer("00"))
{
    return tlv(0x30, version + tlv(0x04, "public") + pdu);
}

// Tag 0xA2 with request id 1, error status 0 and error index 0 before the list.
std::string response(const std::string &varbindList)
{
    return tlv(0xA2, integer("01") + integer("00") + integer("00") + varbindList);
}

// A message whose one variable binding holds `value` (a whole element).
std::string withValue(const std::string &valueTlv)
{
    return message(response(list(varbind("2b 06 01", valueTlv))));
}

std::string withOid(const std::string &oidHex)
{
    // The value is an empty NULL (tag 0x05), so only the OID can make the message wrong.
    return message(response(list(varbind(oidHex, tlv(0x05, "")))));
}

const std::string enterprise = tlv(0x06, hex("2b 06 01 04 01 ae 27"));
const std::string agent = tlv(0x40, hex("7f 00 00 01"));
const std::string generic = integer("06");
const std::string specific = integer("02");
const std::string stamp = tlv(0x43, hex("00 b9 40"));
const std::string trapList = list(varbind("2b 06 01 04 01 ae 27 02 01 01 00", tlv(0x04, "hello")));

// Tag 0xA4 wraps the pieces in the order given, so cases can leave out any of them.
std::string trap(const std::string &content)
{
    return message(tlv(0xA4, content));
}

// A valid GetResponse of exactly `size` bytes.
std::string messageOfSize(std::size_t size)
{
    // Lengths are tried from size downwards because the header grows when a length needs more
    // octets; a size no string length can reach gives the empty string, which the limits test
    // refuses at once.
    for (std::size_t n = size; n > 0; --n) {
        const std::string m = withValue(tlv(0x04, std::string(n, 'a')));
        if (m.size() == size)
            return m;
    }
    return std::string();
}

// The first byte "2b" encodes two arcs, so n encoded sub-identifiers give n + 1 arcs: 127 give 128
// and 128 give 129.
std::string manyArcs(int encodedSubIds)
{
    std::string oid = "2b";
    for (int i = 1; i < encodedSubIds; ++i)
        oid += " 01";
    return oid;
}

// The same message with its outer length written in four octets.
std::string fourOctetLength(const std::string &shortForm)
{
    // The one-octet short-form length is kept as the last of four length octets; this holds only
    // while the outer length is below 128, for instance 30 0f becomes 30 84 00 00 00 0f.
    return hex("30 84 00 00 00") + shortForm.substr(1, 1) + shortForm.substr(2);
}

// The decoded Message is thrown away; only the Error is used.
Error decode(const std::string &bytes)
{
    ber::Message m;
    return ber::decodeMessage(bytes, m);
}

struct MalformedCase {
    const char *name;
    std::string bytes;
    Error expected;
};

} // namespace

TEST(BerCodec, RefusesMalformedInputWithItsReason)
{
    // Each case names the one thing wrong; for example the varbind list holds 7 bytes while its
    // inner SEQUENCE claims 0x10, and 2b 90 80 80 80 00 carries a sub-identifier of 2^32, one more
    // than fits 32 bits.
    const std::vector<MalformedCase> cases = {
        {"empty datagram", "", Error::MissingField},
        {"length beyond the bytes left", hex("30 05 02 01 00"), Error::LengthBeyondInput},
        {"variable binding longer than its list",
         message(tlv(0xA2, integer("01") + integer("00") + integer("00") + tlv(0x30, hex("30 10 06 01 2b 05 00")))),
         Error::LengthBeyondInput},
        {"tag without a length", hex("30"), Error::Truncated},
        {"cut-off long length field", hex("30 82 01"), Error::Truncated},
        {"more than 4 length octets", hex("30 85 00 00 00 00 03 02 01 00"), Error::LengthTooLong},
        {"indefinite length", hex("30 80 02 01 00 00 00"), Error::IndefiniteLength},
        {"multi-byte tag outside", hex("3f 81 01 00"), Error::MultiByteTag},
        {"multi-byte tag of a value", withValue(hex("5f 1f 01 00")), Error::MultiByteTag},
        {"INTEGER version of 5 octets", message(response(list("")), integer("00 00 00 00 00")), Error::IntegerTooLong},
        {"INTEGER value of 5 octets with a leading 00", withValue(integer("00 ff ff ff ff")), Error::IntegerTooLong},
        {"Counter of 5 octets without a leading 00", withValue(tlv(0x41, hex("01 00 00 00 00"))),
         Error::IntegerTooLong},
        {"Gauge of 6 octets", withValue(tlv(0x42, hex("00 00 ff ff ff ff"))), Error::IntegerTooLong},
        {"request id of 0 octets", message(tlv(0xA2, tlv(0x02, "") + integer("00") + integer("00") + list(""))),
         Error::IntegerEmpty},
        {"TimeTicks of 0 octets", withValue(tlv(0x43, "")), Error::IntegerEmpty},
        {"OID with an unterminated last sub-identifier", withOid("2b 06 81"), Error::OidUnterminated},
        {"OID value with an unterminated last sub-identifier", withValue(tlv(0x06, hex("2b 86"))),
         Error::OidUnterminated},
        {"OID of 129 sub-identifiers", withOid(manyArcs(128)), Error::OidTooManySubIds},
        {"OID sub-identifier of 2^32", withOid("2b 90 80 80 80 00"), Error::OidSubIdTooLarge},
        {"OID sub-identifier of 2^35", withOid("2b 81 80 80 80 80 00"), Error::OidSubIdTooLarge},
        {"empty OID", withOid(""), Error::OidEmpty},
        {"Trap without its time stamp", trap(enterprise + agent + generic + specific + trapList),
         Error::TrapMissingField},
        {"Trap without variable bindings", trap(enterprise + agent + generic + specific + stamp),
         Error::TrapMissingField},
        {"Trap without agent address", trap(enterprise + generic + specific + stamp + trapList),
         Error::TrapMissingField},
        {"empty Trap-PDU", trap(""), Error::TrapMissingField},
        {"Trap agent address of 3 octets",
         trap(enterprise + tlv(0x40, hex("7f 00 01")) + generic + specific + stamp + trapList), Error::BadIpAddress},
        {"GetBulk PDU", message(tlv(0xA5, integer("01") + integer("00") + integer("00") + list(""))),
         Error::UnknownPduType},
        {"SNMPv2 trap PDU", message(tlv(0xA7, integer("01") + integer("00") + integer("00") + list(""))),
         Error::UnknownPduType},
        {"version 1 (SNMPv2c)", message(response(list("")), integer("01")), Error::BadVersion},
        {"version 3", message(response(list("")), integer("03")), Error::BadVersion},
        {"datagram of 8193 bytes", messageOfSize(8193), Error::DatagramTooLarge},
        {"byte after the message", withValue(tlv(0x05, "")) + std::string(1, '\0'), Error::TrailingGarbage},
        {"element after the PDU", tlv(0x30, integer("00") + tlv(0x04, "public") + response(list("")) + integer("00")),
         Error::TrailingGarbage},
        {"element after the variable bindings",
         message(tlv(0xA2, integer("01") + integer("00") + integer("00") + list("") + integer("00"))),
         Error::TrailingGarbage},
        {"third element in a variable binding",
         message(response(list(tlv(0x30, tlv(0x06, hex("2b")) + tlv(0x05, "") + tlv(0x05, ""))))),
         Error::TrailingGarbage},
        {"NULL with content", withValue(tlv(0x05, hex("00"))), Error::NullNotEmpty},
        {"IpAddress of 5 octets", withValue(tlv(0x40, hex("7f 00 00 01 01"))), Error::BadIpAddress},
        {"exception value noSuchObject", withValue(tlv(0x80, "")), Error::UnsupportedValueType},
        {"Counter64", withValue(tlv(0x46, hex("01"))), Error::UnsupportedValueType},
        {"community as INTEGER", tlv(0x30, integer("00") + integer("05") + response(list(""))), Error::UnexpectedTag},
        {"message not a SEQUENCE", hex("02 01 00"), Error::UnexpectedTag},
        {"variable binding not a SEQUENCE", message(response(list(tlv(0x06, hex("2b"))))), Error::UnexpectedTag},
        {"PDU without error index", message(tlv(0xA2, integer("01") + integer("00"))), Error::MissingField},
        {"variable binding without value", message(response(list(tlv(0x30, tlv(0x06, hex("2b")))))),
         Error::MissingField},
        {"message without PDU", tlv(0x30, integer("00") + tlv(0x04, "public")), Error::MissingField},
    };
    for (const MalformedCase &c : cases) {
        SCOPED_TRACE(c.name);
        ber::Message m;
        // Error names are compared so that a failure prints names, and up to 64 bytes of the input
        // are shown in hex.
        EXPECT_EQ(ber::errorName(ber::decodeMessage(c.bytes, m)), std::string(ber::errorName(c.expected)))
            << toHex(c.bytes.substr(0, 64));
    }
}

TEST(BerCodec, AcceptsTheLimitsThemselves)
{
    struct Case {
        const char *name;
        std::string bytes;
    };
    // Each case sits exactly at a limit whose next step is refused above: 128 sub-identifiers,
    // 2^32 - 1, a 5-octet Counter with a leading 00, 4 length octets and 8192 bytes.
    const std::vector<Case> cases = {
        {"OID of 128 sub-identifiers", withOid(manyArcs(127))},
        {"OID sub-identifier of 2^32-1", withOid("2b 8f ff ff ff 7f")},
        {"Counter of 5 octets with a leading 00", withValue(tlv(0x41, hex("00 ff ff ff ff")))},
        {"INTEGER of 4 octets", withValue(integer("80 00 00 00"))},
        {"4 length octets", fourOctetLength(withValue(tlv(0x05, "")))},
        {"datagram of 8192 bytes", messageOfSize(8192)},
        {"Trap with no variable bindings in its list",
         trap(enterprise + agent + generic + specific + stamp + list(""))},
        {"empty community and empty list", tlv(0x30, integer("00") + tlv(0x04, "") + response(list("")))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Guards against messageOfSize finding no message of the size asked for.
        ASSERT_FALSE(c.bytes.empty());
        EXPECT_EQ(ber::errorName(decode(c.bytes)), std::string("None"));
    }
    ber::Message m;
    ASSERT_EQ(ber::decodeMessage(withValue(tlv(0x41, hex("00 ff ff ff ff"))), m), Error::None);
    // A leading 00 before ff ff ff ff keeps the Counter positive, so it reads as 4294967295.
    EXPECT_EQ(ber::valueToText(m.varBinds[0].type, m.varBinds[0].value), "4294967295");
    ASSERT_EQ(ber::decodeMessage(withOid(manyArcs(127)), m), Error::None);
    std::vector<std::uint32_t> arcs;
    ASSERT_EQ(ber::decodeOid(m.varBinds[0].oid, arcs), Error::None);
    // 127 encoded sub-identifiers give 128 arcs because the first byte holds two.
    EXPECT_EQ(arcs.size(), 128u);
}

TEST(BerCodec, CaptureVectorsDecodeAndEncodeToTheSameBytes)
{
    const std::vector<Capture> captures = loadCaptures();
    // The test data holds eleven captures; a change in that count must be made here too.
    ASSERT_EQ(captures.size(), 11u);
    ber::Message m;
    std::string encoded;
    for (const Capture &c : captures) {
        SCOPED_TRACE(c.title);
        ASSERT_EQ(ber::errorName(ber::decodeMessage(c.bytes, m)), std::string("None"));
        ASSERT_EQ(ber::encodeMessage(m, encoded), Error::None);
        // Compared as hex so that a difference shows as readable bytes.
        EXPECT_EQ(toHex(encoded), toHex(c.bytes));
        // encodedSize must give the length without encoding, and it must agree with the real
        // encoding.
        EXPECT_EQ(ber::encodedSize(m), c.bytes.size());
    }
}

TEST(BerCodec, CaptureVectorsCarryTheirValues)
{
    ber::Message m;
    ASSERT_EQ(ber::decodeMessage(capture("(b)").bytes, m), Error::None);
    EXPECT_EQ(m.pdu, ber::TagGetResponse);
    EXPECT_EQ(m.community, "public");
    EXPECT_EQ(m.requestId, 1864999036);
    ASSERT_EQ(m.varBinds.size(), 2u);
    EXPECT_EQ(ber::oidToText(m.varBinds[0].oid), "1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(m.varBinds[0].type, ber::TagOctetString);
    EXPECT_EQ(ber::valueToText(m.varBinds[0].type, m.varBinds[0].value), "probe-printer-01");
    EXPECT_EQ(ber::valueToText(m.varBinds[1].type, m.varBinds[1].value), "1.3.6.1.4.1.5927.1");

    ASSERT_EQ(ber::decodeMessage(capture("(b2)").bytes, m), Error::None);
    EXPECT_EQ(m.pdu, ber::TagSetRequest);
    EXPECT_EQ(m.community, "private");
    EXPECT_EQ(ber::valueToText(m.varBinds[0].type, m.varBinds[0].value), "300");

    ASSERT_EQ(ber::decodeMessage(capture("(b4)").bytes, m), Error::None);
    EXPECT_EQ(m.errorStatus, ber::NoSuchName);
    EXPECT_EQ(m.errorIndex, 1);
    EXPECT_EQ(m.varBinds[0].type, ber::TagNull);

    ASSERT_EQ(ber::decodeMessage(capture("(b5)").bytes, m), Error::None);
    EXPECT_EQ(m.pdu, ber::TagGetNextRequest);
    EXPECT_EQ(m.requestId, 4335374);

    ASSERT_EQ(ber::decodeMessage(capture("(b8)").bytes, m), Error::None);
    ASSERT_EQ(m.varBinds.size(), 7u);
    EXPECT_EQ(m.varBinds[2].type, ber::TagTimeTicks);
    EXPECT_EQ(ber::valueToText(m.varBinds[2].type, m.varBinds[2].value), "5920");
    EXPECT_EQ(ber::valueToText(m.varBinds[0].type, m.varBinds[0].value),
              "Probe thermal printer emulator (net-snmp snmpd)");
    EXPECT_EQ(ber::valueToText(m.varBinds[6].type, m.varBinds[6].value), "72");

    ASSERT_EQ(ber::decodeMessage(capture("(b9)").bytes, m), Error::None);
    EXPECT_EQ(ber::valueToText(m.varBinds[0].type, m.varBinds[0].value), "-1");

    ASSERT_EQ(ber::decodeMessage(capture("(c)").bytes, m), Error::None);
    EXPECT_EQ(m.pdu, ber::TagTrap);
    EXPECT_EQ(m.community, "trapcomm");
    EXPECT_EQ(ber::oidToText(m.enterprise), "1.3.6.1.4.1.5927");
    // The four-byte agent address is turned into a string so that the IpAddress text form can be
    // reused.
    EXPECT_EQ(ber::valueToText(ber::TagIpAddress, std::string(m.agentAddress.begin(), m.agentAddress.end())),
              "127.0.0.1");
    EXPECT_EQ(m.genericTrap, ber::EnterpriseSpecific);
    EXPECT_EQ(m.specificTrap, 2);
    EXPECT_EQ(m.timeStamp, 47424u);
    ASSERT_EQ(m.varBinds.size(), 1u);
    EXPECT_EQ(ber::oidToText(m.varBinds[0].oid), "1.3.6.1.4.1.5927.2.1.1.0");
    EXPECT_EQ(m.varBinds[0].value, "hello");
}

TEST(BerCodec, EveryCutOffCaptureIsRefused)
{
    ber::Message m;
    for (const Capture &c : loadCaptures()) {
        // Every proper prefix of each capture, the empty one included, must be refused.
        for (std::size_t n = 0; n < c.bytes.size(); ++n) {
            SCOPED_TRACE(c.label + " cut to " + std::to_string(n));
            EXPECT_NE(ber::decodeMessage(c.bytes.substr(0, n), m), Error::None);
        }
    }
}

TEST(BerCodec, ChangedBytesNeverGiveAMessageThatDoesNotEncodeBack)
{
    // Whatever a flipped byte makes of a capture, an accepted result must be
    // a consistent message: encoding it and decoding again gives it back.
    ber::Message m;
    ber::Message again;
    std::string encoded;
    int accepted = 0;
    for (const Capture &c : loadCaptures()) {
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            // The values cover a zero byte, small lengths, 0x1f (all five low tag bits, the BER
            // high-tag form), long-form length starts 0x80, 0x81 and 0x84, and 0xff.
            for (const unsigned char v : {0x00, 0x01, 0x1f, 0x7f, 0x80, 0x81, 0x84, 0xff}) {
                std::string bytes = c.bytes;
                bytes[i] = static_cast<char>(v);
                if (ber::decodeMessage(bytes, m) != Error::None)
                    continue;
                ++accepted;
                ASSERT_EQ(ber::encodeMessage(m, encoded), Error::None);
                ASSERT_EQ(ber::decodeMessage(encoded, again), Error::None) << c.label << " byte " << i;
                // Message equality is compared whole, so decoding must fill every field the
                // encoder writes.
                EXPECT_EQ(again, m);
            }
        }
    }
    // At least one change must be accepted, otherwise the loop checked nothing.
    EXPECT_GT(accepted, 0);
}

TEST(BerCodec, TheRequestIdReadAloneAgreesWithTheWholeDecode)
{
    // What decodes whole gives the same PDU and id read alone, so that no
    // answer is refused for its header; what is wrong in the header is
    // refused for the same reason either way.
    ber::Message m;
    std::uint8_t pdu = 0;
    std::int32_t requestId = 0;
    int accepted = 0;
    for (const Capture &c : loadCaptures()) {
        // At i equal to the size no byte is changed, so each unchanged capture is checked too.
        for (std::size_t i = 0; i <= c.bytes.size(); ++i) {
            for (const unsigned char v : {0x00, 0x02, 0x7f, 0x80, 0xa4, 0xff}) {
                std::string bytes = c.bytes;
                if (i < bytes.size())
                    bytes[i] = static_cast<char>(v);
                if (ber::decodeMessage(bytes, m) != Error::None)
                    continue;
                ++accepted;
                // decodeRequestId takes raw bytes and their length rather than a std::string.
                const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
                ASSERT_EQ(ber::decodeRequestId(data, bytes.size(), pdu, requestId), Error::None)
                    << c.label << " byte " << i;
                EXPECT_EQ(pdu, m.pdu);
                EXPECT_EQ(requestId, m.requestId);
            }
        }
    }
    EXPECT_GT(accepted, 0);

    // Header faults must give the same reason as the whole decode refused them with in the first
    // test.
    const std::vector<MalformedCase> header = {
        {"message not a SEQUENCE", hex("02 01 00"), Error::UnexpectedTag},
        {"version 3", message(response(list("")), integer("03")), Error::BadVersion},
        {"GetBulk PDU", message(tlv(0xA5, integer("01") + integer("00") + integer("00") + list(""))),
         Error::UnknownPduType},
        {"request id of 0 octets", message(tlv(0xA2, tlv(0x02, "") + integer("00") + integer("00") + list(""))),
         Error::IntegerEmpty},
        {"byte after the message", withValue(tlv(0x05, "")) + std::string(1, '\0'), Error::TrailingGarbage},
        {"datagram of 8193 bytes", messageOfSize(8193), Error::DatagramTooLarge},
    };
    for (const MalformedCase &c : header) {
        SCOPED_TRACE(c.name);
        const auto *data = reinterpret_cast<const std::uint8_t *>(c.bytes.data());
        EXPECT_EQ(ber::errorName(ber::decodeRequestId(data, c.bytes.size(), pdu, requestId)),
                  std::string(ber::errorName(c.expected)));
    }
}

TEST(BerCodec, MessagesOfEveryValueTypeRoundTrip)
{
    struct Value {
        std::uint8_t type;
        std::string text;
    };
    // Values sit at encoding boundaries: 127 and 128, -128 and -129, where an INTEGER needs
    // another octet, and strings of 127, 128, 255 and 256 bytes, where the length changes from
    // short form to one and then two long-form octets.
    const std::vector<Value> values = {
        {ber::TagInteger, "0"},
        {ber::TagInteger, "127"},
        {ber::TagInteger, "128"},
        {ber::TagInteger, "-128"},
        {ber::TagInteger, "-129"},
        {ber::TagInteger, "2147483647"},
        {ber::TagInteger, "-2147483648"},
        {ber::TagOctetString, ""},
        {ber::TagOctetString, std::string(127, 'x')},
        {ber::TagOctetString, std::string(128, 'y')},
        {ber::TagOctetString, std::string(255, 'z')},
        {ber::TagOctetString, std::string(256, 'w')},
        {ber::TagOctetString, std::string("\x00\x10\x04\xff", 4)},
        {ber::TagNull, ""},
        {ber::TagObjectId, "1.3.6.1.4.1.5927.2.3.1.31.0"},
        {ber::TagObjectId, "2.999.4294967295"},
        {ber::TagIpAddress, "255.0.127.1"},
        {ber::TagCounter, "4294967295"},
        {ber::TagGauge, "2147483648"},
        {ber::TagTimeTicks, "0"},
        {ber::TagOpaque, std::string("\x9f\x78\x04", 3)},
    };
    for (const std::uint8_t pdu :
         {ber::TagGetRequest, ber::TagGetNextRequest, ber::TagGetResponse, ber::TagSetRequest, ber::TagTrap}) {
        ber::Message m;
        m.community = "private";
        m.pdu = pdu;
        // Traps carry no request id, so 0 keeps the decoded message equal; other PDUs use INT_MIN,
        // the most negative 32-bit id.
        m.requestId = pdu == ber::TagTrap ? 0 : INT_MIN;
        m.errorStatus = pdu == ber::TagGetResponse ? ber::BadValue : 0;
        m.errorIndex = pdu == ber::TagGetResponse ? 300 : 0;
        if (pdu == ber::TagTrap) {
            ASSERT_EQ(ber::oidFromText("1.3.6.1.4.1.5927", m.enterprise), Error::None);
            m.agentAddress = {127, 0, 1, 254};
            m.genericTrap = ber::EnterpriseSpecific;
            m.specificTrap = -1;
            // The largest 32-bit time stamp tests unsigned handling of TimeTicks.
            m.timeStamp = 0xFFFFFFFFu;
        }
        for (const Value &v : values) {
            ber::VarBind b;
            ASSERT_EQ(ber::oidFromText("1.3.6.1.4.1.5927.1.1.0", b.oid), Error::None);
            b.type = v.type;
            ASSERT_EQ(ber::valueFromText(v.type, v.text, b.value), Error::None) << v.text;
            m.varBinds.push_back(b);
        }
        std::string bytes;
        ASSERT_EQ(ber::encodeMessage(m, bytes), Error::None);
        EXPECT_EQ(ber::encodedSize(m), bytes.size());
        ber::Message back;
        ASSERT_EQ(ber::errorName(ber::decodeMessage(bytes, back)), std::string("None"));
        EXPECT_EQ(back, m);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(ber::valueToText(back.varBinds[i].type, back.varBinds[i].value), values[i].text);
    }
}

TEST(BerCodec, EncodingRefusesWhatTheManagerCannotSend)
{
    ber::Message m;
    m.varBinds.push_back({});
    ASSERT_EQ(ber::oidFromText("1.3.6", m.varBinds[0].oid), Error::None);
    m.varBinds[0].type = ber::TagOctetString;
    // 9000 octets of value alone exceed the 8192-byte datagram limit.
    m.varBinds[0].value.assign(9000, 'a');
    std::string bytes = "old";
    EXPECT_EQ(ber::encodeMessage(m, bytes), Error::DatagramTooLarge);
    // On refusal the output is emptied, not left holding its earlier contents.
    EXPECT_TRUE(bytes.empty());
}

TEST(BerCodec, DecodingIntoTheSameMessageReusesItsBuffers)
{
    ber::Message m;
    const std::string &bytes = capture("(b8)").bytes;
    ASSERT_EQ(ber::decodeMessage(bytes, m), Error::None);
    std::vector<const char *> buffers;
    for (const ber::VarBind &b : m.varBinds)
        buffers.push_back(b.value.data());
    ASSERT_EQ(ber::decodeMessage(bytes, m), Error::None);
    for (std::size_t i = 0; i < m.varBinds.size(); ++i)
        EXPECT_EQ(m.varBinds[i].value.data(), buffers[i]);
    // A shorter answer after a longer one leaves no stale bindings behind.
    ASSERT_EQ(ber::decodeMessage(capture("(b)").bytes, m), Error::None);
    // Capture (b) has two bindings, so the seven from (b8) must be cut down to two.
    EXPECT_EQ(m.varBinds.size(), 2u);
}
