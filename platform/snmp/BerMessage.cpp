/*
 * Decodes and encodes whole SNMP v1 messages on top of BerReader and BerWriter. Decoding first
 * checks the envelope: one outer sequence, version 0, a community, and an in-range PDU tag with
 * nothing after it. It then reads either the trap fields or the request fields, then the
 * variable-binding list, writing into the caller's Message and reusing its strings. Encoding takes
 * two passes. The size helpers first compute the content sizes of the bindings, PDU and message,
 * the output is sized once, and BerWriter fills it front to back with headers whose lengths are
 * already known.
 */
#include "BerMessage.h"

#include "BerReader.h"
#include "BerValue.h"
#include "BerWriter.h"

namespace ber {

namespace {

// Any failure inside the Trap-PDU's fixed fields counts as a missing field:
// the fields have no tags of their own to tell one absence from another.
Error trapField(Error e)
{
    // Other failures, such as Truncated or a bad integer, pass through unchanged.
    return (e == Error::MissingField || e == Error::UnexpectedTag) ? Error::TrapMissingField : e;
}

// Each list entry must be a sequence of exactly one OID and one valid value. count tracks how many
// slots of out are filled; slots beyond it are left over from an earlier decode. On failure out
// keeps whatever slots were already overwritten.
Error decodeVarBinds(BerReader &list, std::vector<VarBind> &out)
{
    std::size_t count = 0;
    while (!list.atEnd()) {
        BerReader entry;
        if (const Error e = list.expect(TagSequence, entry); e != Error::None)
            return e;
        std::string_view oid;
        if (const Error e = entry.readOid(oid); e != Error::None)
            return e;
        std::uint8_t type = 0;
        std::string_view value;
        if (const Error e = entry.next(type, value); e != Error::None)
            return e;
        if (const Error e = validateValue(type, value); e != Error::None)
            return e;
        // A binding with a third element is refused, not ignored.
        if (!entry.atEnd())
            return Error::TrailingGarbage;

        // Reuse the strings already there: assign keeps their capacity.
        if (count == out.size())
            out.emplace_back();
        VarBind &bind = out[count++];
        bind.oid.assign(oid);
        bind.type = type;
        bind.value.assign(value);
    }
    // Drops slots left over when this datagram has fewer bindings than the one last decoded into
    // out.
    out.resize(count);
    return Error::None;
}

// elementSize is used here as the full size of an element with that many content octets. Each
// binding is a sequence wrapping its OID element and its value element.
std::size_t varBindsContentSize(const std::vector<VarBind> &binds)
{
    std::size_t size = 0;
    for (const VarBind &b : binds)
        size += BerWriter::elementSize(BerWriter::elementSize(b.oid.size()) + BerWriter::elementSize(b.value.size()));
    return size;
}

// Must add up exactly the fields encodeMessage writes, in the same forms, or the buffer size and
// the bytes written disagree. A trap's agent address is always a 4-octet IpAddress.
std::size_t pduContentSize(const Message &m, std::size_t listContent)
{
    std::size_t size = BerWriter::elementSize(listContent);
    if (m.pdu == TagTrap) {
        size += BerWriter::elementSize(m.enterprise.size()) + BerWriter::elementSize(4)
                + BerWriter::elementSize(BerWriter::integerSize(m.genericTrap))
                + BerWriter::elementSize(BerWriter::integerSize(m.specificTrap))
                + BerWriter::elementSize(BerWriter::unsignedSize(m.timeStamp));
    } else {
        size += BerWriter::elementSize(BerWriter::integerSize(m.requestId))
                + BerWriter::elementSize(BerWriter::integerSize(m.errorStatus))
                + BerWriter::elementSize(BerWriter::integerSize(m.errorIndex));
    }
    return size;
}

// Version integer, community octet string, then the PDU element whose content size is given.
std::size_t messageContentSize(const Message &m, std::size_t pduContent)
{
    return BerWriter::elementSize(BerWriter::integerSize(m.version)) + BerWriter::elementSize(m.community.size())
           + BerWriter::elementSize(pduContent);
}

// The message around the PDU: its version (v1 only), community and the
// PDU's tag and content octets.
Error decodeEnvelope(const std::uint8_t *data, std::size_t size, std::int32_t &version, std::string_view &community,
                     std::uint8_t &pduTag, std::string_view &pduBytes)
{
    // Checked before any parsing, so an oversized datagram is refused even when it is well formed.
    if (size > MaxDatagram)
        return Error::DatagramTooLarge;

    BerReader datagram(data, size);
    BerReader message;
    if (const Error e = datagram.expect(TagSequence, message); e != Error::None)
        return e;
    // The datagram must hold exactly one message.
    if (!datagram.atEnd())
        return Error::TrailingGarbage;

    if (const Error e = message.readInteger(version); e != Error::None)
        return e;
    if (version != Version1)
        return Error::BadVersion;
    if (const Error e = message.readOctetString(community); e != Error::None)
        return e;

    // Only the PDU's tag and span are taken here; its fields are parsed by the caller.
    if (const Error e = message.next(pduTag, pduBytes); e != Error::None)
        return e;
    if (!isPduType(pduTag))
        return Error::UnknownPduType;
    if (!message.atEnd())
        return Error::TrailingGarbage;
    return Error::None;
}

} // namespace

// Reads the first PDU field only; for a trap it stops after the envelope without looking at the
// trap fields.
Error decodeRequestId(const std::uint8_t *data, std::size_t size, std::uint8_t &pdu, std::int32_t &requestId)
{
    std::int32_t version = 0;
    std::string_view community;
    std::string_view pduBytes;
    if (const Error e = decodeEnvelope(data, size, version, community, pdu, pduBytes); e != Error::None)
        return e;
    // Zeroed first so a trap reports 0. readInteger writes only on success, so a failed read also
    // leaves 0.
    requestId = 0;
    if (pdu == TagTrap)
        return Error::None;
    BerReader fields(pduBytes);
    return fields.readInteger(requestId);
}

Error decodeMessage(const std::uint8_t *data, std::size_t size, Message &out)
{
    std::string_view community;
    std::uint8_t pduTag = 0;
    std::string_view pduBytes;
    if (const Error e = decodeEnvelope(data, size, out.version, community, pduTag, pduBytes); e != Error::None)
        return e;
    // Copied into out's own string, because the view points into the caller's datagram.
    out.community.assign(community);
    out.pdu = pduTag;

    BerReader pdu(pduBytes);
    BerReader list;
    if (pduTag == TagTrap) {
        std::string_view enterprise;
        std::string_view agent;
        // The trap fields have a fixed order: enterprise, agent address, generic trap, specific
        // trap, time stamp, then the binding list.
        if (const Error e = trapField(pdu.readOid(enterprise)); e != Error::None)
            return e;
        if (const Error e = trapField(pdu.expect(TagIpAddress, agent)); e != Error::None)
            return e;
        // expect() does not look at content, so the 4-octet rule for IpAddress is checked here.
        if (agent.size() != 4)
            return Error::BadIpAddress;
        if (const Error e = trapField(pdu.readInteger(out.genericTrap)); e != Error::None)
            return e;
        if (const Error e = trapField(pdu.readInteger(out.specificTrap)); e != Error::None)
            return e;
        if (const Error e = trapField(pdu.readUnsigned(TagTimeTicks, out.timeStamp)); e != Error::None)
            return e;
        if (const Error e = trapField(pdu.expect(TagSequence, list)); e != Error::None)
            return e;
        // The enterprise and agent views are copied only once every trap field has been read.
        out.enterprise.assign(enterprise);
        for (std::size_t i = 0; i < 4; ++i)
            out.agentAddress[i] = static_cast<std::uint8_t>(agent[i]);
        // The request fields are cleared, so values from an earlier decode into the same Message
        // don't linger; operator== compares every field.
        out.requestId = out.errorStatus = out.errorIndex = 0;
    } else {
        if (const Error e = pdu.readInteger(out.requestId); e != Error::None)
            return e;
        if (const Error e = pdu.readInteger(out.errorStatus); e != Error::None)
            return e;
        if (const Error e = pdu.readInteger(out.errorIndex); e != Error::None)
            return e;
        if (const Error e = pdu.expect(TagSequence, list); e != Error::None)
            return e;
        // Likewise the trap fields are cleared for a request PDU.
        out.enterprise.clear();
        out.agentAddress = {};
        out.genericTrap = out.specificTrap = 0;
        out.timeStamp = 0;
    }
    // Nothing may follow the binding list inside the PDU.
    if (!pdu.atEnd())
        return Error::TrailingGarbage;
    return decodeVarBinds(list, out.varBinds);
}

Error decodeMessage(std::string_view datagram, Message &out)
{
    return decodeMessage(reinterpret_cast<const std::uint8_t *>(datagram.data()), datagram.size(), out);
}

// Runs the same size chain as encodeMessage but applies no MaxDatagram limit, so it can return
// more than 8192.
std::size_t encodedSize(const Message &m)
{
    const std::size_t list = varBindsContentSize(m.varBinds);
    const std::size_t pdu = pduContentSize(m, list);
    return BerWriter::elementSize(messageContentSize(m, pdu));
}

Error encodeMessage(const Message &m, std::string &out)
{
    const std::size_t listContent = varBindsContentSize(m.varBinds);
    const std::size_t pduContent = pduContentSize(m, listContent);
    const std::size_t messageContent = messageContentSize(m, pduContent);
    const std::size_t total = BerWriter::elementSize(messageContent);
    // Refused before anything is written; out is left empty.
    if (total > MaxDatagram) {
        out.clear();
        return Error::DatagramTooLarge;
    }

    // Sized once, then written in place through a raw pointer. The writes below must total exactly
    // `total`, so any field added here needs the same addition in the size helpers.
    out.resize(total);
    BerWriter w(out.data());
    w.header(TagSequence, messageContent);
    w.integer(TagInteger, m.version);
    w.element(TagOctetString, m.community);
    w.header(m.pdu, pduContent);
    // Every PDU tag other than TagTrap gets the request layout.
    if (m.pdu == TagTrap) {
        w.element(TagObjectId, m.enterprise);
        w.element(TagIpAddress, std::string_view(reinterpret_cast<const char *>(m.agentAddress.data()), 4));
        w.integer(TagInteger, m.genericTrap);
        w.integer(TagInteger, m.specificTrap);
        w.unsignedInteger(TagTimeTicks, m.timeStamp);
    } else {
        w.integer(TagInteger, m.requestId);
        w.integer(TagInteger, m.errorStatus);
        w.integer(TagInteger, m.errorIndex);
    }
    w.header(TagSequence, listContent);
    for (const VarBind &b : m.varBinds) {
        // The same per-binding content size that varBindsContentSize added up.
        w.header(TagSequence, BerWriter::elementSize(b.oid.size()) + BerWriter::elementSize(b.value.size()));
        w.element(TagObjectId, b.oid);
        w.element(b.type, b.value);
    }
    return Error::None;
}

} // namespace ber
