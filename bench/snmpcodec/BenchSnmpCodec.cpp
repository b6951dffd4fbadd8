// Decode and encode of one four-object GetResponse (a printer's identity
// answer), with our codec and with net-snmp's library, in the same run.
// Prints one line per figure; the ratios are net-snmp's time over ours.
#include "snmp/BerMessage.h"
#include "snmp/BerValue.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// All five OID arrays have nine arcs. oursBuild's arcs[4][9] and value[9] depend on that length.
const oid sysObjectIdOid[] = {1, 3, 6, 1, 2, 1, 1, 2, 0};
const oid sysNameOid[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
const oid sysLocationOid[] = {1, 3, 6, 1, 2, 1, 1, 6, 0};
const oid sysDescrOid[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
const oid printerSysObjectId[] = {1, 3, 6, 1, 4, 1, 5927, 1, 1};
// Both encoders are fed these same values, so their datagrams can be compared byte for byte.
const char community[] = "public";
const char name[] = "printer-0001";
const char location[] = "Lab bench 3";
const char description[] = "TX200, DT, 1.07, S0000001";
// netsnmpDecode also checks this against the parsed PDU.
const long requestId = 1864999036;

// Copies net-snmp's oid elements into the 32-bit arcs that ber::encodeOid takes. The template
// forces both arrays to the same length.
template <std::size_t N> void toArcs(const oid (&in)[N], std::uint32_t (&out)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        out[i] = static_cast<std::uint32_t>(in[i]);
}

// Nanoseconds per call: the median of several timed rounds, each long enough to measure.
double nsPerOp(const std::function<void()> &op)
{
    using clock = std::chrono::steady_clock;
    // Calibration: the count doubles until one round takes over 50 ms. If 1000 calls take 10 ms,
    // rounds of 2000 (20 ms) and 4000 (40 ms) follow, then 8000 (80 ms) breaks the loop with the
    // count still at 8000.
    std::size_t iterations = 1000;
    for (;;) {
        const auto start = clock::now();
        for (std::size_t i = 0; i < iterations; ++i)
            op();
        if (clock::now() - start > std::chrono::milliseconds(50))
            break;
        iterations *= 2;
    }
    std::vector<double> rounds;
    // Nine timed rounds. After sorting, index 4 is the median, which damps scheduler spikes.
    for (int r = 0; r < 9; ++r) {
        const auto start = clock::now();
        for (std::size_t i = 0; i < iterations; ++i)
            op();
        const std::chrono::duration<double, std::nano> took = clock::now() - start;
        rounds.push_back(took.count() / static_cast<double>(iterations));
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

netsnmp_session makeSession()
{
    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = SNMP_VERSION_1;
    session.community = reinterpret_cast<u_char *>(const_cast<char *>(community));
    session.community_len = std::strlen(community);
    return session;
}

// net-snmp: the PDU built from its values, then the datagram.
std::string netsnmpEncode(netsnmp_session &session, u_char *buffer, std::size_t size)
{
    // Each call builds a new PDU from the values, matching oursBuild, which also fills every field
    // each time.
    netsnmp_pdu *pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
    pdu->version = SNMP_VERSION_1;
    // snmp_send() would copy the session's community into the PDU; do the same.
    pdu->community = static_cast<u_char *>(std::malloc(sizeof community - 1));
    std::memcpy(pdu->community, community, sizeof community - 1);
    pdu->community_len = sizeof community - 1;
    pdu->reqid = requestId;
    pdu->errstat = 0;
    pdu->errindex = 0;
    // The value length is in bytes, not arcs.
    snmp_pdu_add_variable(pdu, sysObjectIdOid, OID_LENGTH(sysObjectIdOid), ASN_OBJECT_ID, printerSysObjectId,
                          sizeof printerSysObjectId);
    snmp_pdu_add_variable(pdu, sysNameOid, OID_LENGTH(sysNameOid), ASN_OCTET_STR, name, std::strlen(name));
    snmp_pdu_add_variable(pdu, sysLocationOid, OID_LENGTH(sysLocationOid), ASN_OCTET_STR, location,
                          std::strlen(location));
    snmp_pdu_add_variable(pdu, sysDescrOid, OID_LENGTH(sysDescrOid), ASN_OCTET_STR, description,
                          std::strlen(description));
    u_char *packet = buffer;
    std::size_t packetLength = size;
    std::size_t offset = 0;
    // snmp_build gets the buffer and its size. Offset comes back as the number of bytes written.
    const int rc = snmp_build(&packet, &packetLength, &offset, &session, pdu);
    snmp_free_pdu(pdu);
    // An empty result makes main report the encoders as disagreeing.
    if (rc != 0) {
        std::fprintf(stderr, "snmp_build: %d %s\n", rc, snmp_api_errstring(snmp_errno));
        return std::string();
    }
#ifdef NETSNMP_USE_REVERSE_ASNENCODING
    return std::string(reinterpret_cast<char *>(packet + packetLength - offset), offset);
#else
    return std::string(reinterpret_cast<char *>(packet), offset);
#endif
}

bool netsnmpDecode(netsnmp_session &session, const std::string &datagram, std::string *firstValue = nullptr)
{
    netsnmp_pdu *pdu = snmp_pdu_create(0);
    const int rc = snmp_parse(nullptr, &session, pdu, reinterpret_cast<u_char *>(const_cast<char *>(datagram.data())),
                              datagram.size());
    // Success needs a clean parse, at least one varbind, and a matching request id.
    const bool ok = rc == SNMPERR_SUCCESS && pdu->variables && pdu->reqid == requestId;
    // Copies the second varbind's value, sysName in this message, which main compares with name.
    if (ok && firstValue && pdu->variables->next_variable)
        firstValue->assign(reinterpret_cast<char *>(pdu->variables->next_variable->val.string),
                           pdu->variables->next_variable->val_len);
    snmp_free_pdu(pdu);
    return ok;
}

// Ours: the message built from the same values, then the datagram.
void oursBuild(ber::Message &m)
{
    // These are converted once, so timed encodes do not repeat the oid conversion.
    static std::uint32_t arcs[4][9];
    static std::uint32_t value[9];
    static bool ready = false;
    if (!ready) {
        toArcs(sysObjectIdOid, arcs[0]);
        toArcs(sysNameOid, arcs[1]);
        toArcs(sysLocationOid, arcs[2]);
        toArcs(sysDescrOid, arcs[3]);
        toArcs(printerSysObjectId, value);
        ready = true;
    }
    m.community.assign(community);
    m.pdu = ber::TagGetResponse;
    m.requestId = static_cast<std::int32_t>(requestId);
    m.errorStatus = 0;
    m.errorIndex = 0;
    // resize keeps existing varbinds when a message is reused. Each field below is overwritten
    // anyway.
    m.varBinds.resize(4);
    for (std::size_t i = 0; i < 4; ++i)
        ber::encodeOid(arcs[i], 9, m.varBinds[i].oid);
    // The first varbind's value is itself an OID, encoded like the names.
    m.varBinds[0].type = ber::TagObjectId;
    ber::encodeOid(value, 9, m.varBinds[0].value);
    m.varBinds[1].type = ber::TagOctetString;
    m.varBinds[1].value.assign(name);
    m.varBinds[2].type = ber::TagOctetString;
    m.varBinds[2].value.assign(location);
    m.varBinds[3].type = ber::TagOctetString;
    m.varBinds[3].value.assign(description);
}

// Each timed lambda stores a result here, so the measured work cannot be optimized away.
volatile std::size_t sink;

} // namespace

int main()
{
    netsnmp_session session = makeSession();
    std::vector<u_char> buffer(8192);

    const std::string reference = netsnmpEncode(session, buffer.data(), buffer.size());
    ber::Message message;
    std::string ours;
    oursBuild(message);
    // Timing starts only once both encoders produce identical bytes. On a mismatch, both are
    // dumped as hex to stderr, net-snmp's first.
    if (reference.empty() || ber::encodeMessage(message, ours) != ber::Error::None || ours != reference) {
        std::fprintf(stderr, "the two encoders disagree on the message\n");
        for (const char c : reference)
            std::fprintf(stderr, "%02x", static_cast<unsigned char>(c));
        std::fprintf(stderr, "\n");
        for (const char c : ours)
            std::fprintf(stderr, "%02x", static_cast<unsigned char>(c));
        std::fprintf(stderr, "\n");
        return 1;
    }
    ber::Message decoded;
    std::string netsnmpName;
    // Both decoders must accept the reference datagram and agree on its content before they are
    // timed.
    if (ber::decodeMessage(reference, decoded) != ber::Error::None || !netsnmpDecode(session, reference, &netsnmpName)
        || netsnmpName != name || decoded.varBinds.size() != 4) {
        std::fprintf(stderr, "a decoder refused the message\n");
        return 1;
    }

    // Decode: the console's manager decodes into the one message it keeps.
    const double decodeNetsnmp = nsPerOp([&] { sink = netsnmpDecode(session, reference); });
    // Decodes into the same kept message each call. The error code and varbind count feed the
    // sink.
    const double decodeOurs = nsPerOp(
        [&] { sink = static_cast<std::size_t>(ber::decodeMessage(reference, decoded)) + decoded.varBinds.size(); });
    // A new Message for every call, so the cost of allocating its storage is included.
    const double decodeOursFresh = nsPerOp([&] {
        ber::Message fresh;
        sink = static_cast<std::size_t>(ber::decodeMessage(reference, fresh)) + fresh.varBinds.size();
    });

    // Encode: both build the four objects from their values and write the datagram.
    const double encodeNetsnmp = nsPerOp([&] { sink = netsnmpEncode(session, buffer.data(), buffer.size()).size(); });
    // Reuses both the message and the output string between calls.
    const double encodeOurs = nsPerOp([&] {
        oursBuild(message);
        ber::encodeMessage(message, ours);
        sink = ours.size();
    });
    const double encodeOursFresh = nsPerOp([&] {
        ber::Message fresh;
        std::string bytes;
        oursBuild(fresh);
        ber::encodeMessage(fresh, bytes);
        sink = bytes.size();
    });

    std::printf("ber_decode_ns: %.1f ns/op\n", decodeOurs);
    std::printf("ber_decode_fresh_ns: %.1f ns/op\n", decodeOursFresh);
    std::printf("netsnmp_decode_ns: %.1f ns/op\n", decodeNetsnmp);
    std::printf("ber_encode_ns: %.1f ns/op\n", encodeOurs);
    std::printf("ber_encode_fresh_ns: %.1f ns/op\n", encodeOursFresh);
    std::printf("netsnmp_encode_ns: %.1f ns/op\n", encodeNetsnmp);
    // Each ratio is net-snmp's time over ours, so above 1 means ours is faster.
    std::printf("ber_decode_vs_netsnmp: %.2f\n", decodeNetsnmp / decodeOurs);
    std::printf("ber_encode_vs_netsnmp: %.2f\n", encodeNetsnmp / encodeOurs);
    std::printf("ber_decode_fresh_vs_netsnmp: %.2f\n", decodeNetsnmp / decodeOursFresh);
    std::printf("ber_encode_fresh_vs_netsnmp: %.2f\n", encodeNetsnmp / encodeOursFresh);
    return 0;
}
