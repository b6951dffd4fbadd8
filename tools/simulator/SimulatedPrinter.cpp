/*
 * Answers SNMP v1 requests for one printer against the shared, read-only ObjectSchema. handle()
 * first applies the misbehaviour switches and the community checks. For a set, it validates every
 * binding with checkSet() before apply() writes any. For a get or get-next, it resolves each
 * binding to a schema index and reads it through value(). value() builds role-driven objects from
 * identity and state, otherwise from m_values or the schema default. store() is the write path
 * without communities or commands.
 */
#include "SimulatedPrinter.h"

#include "AddressPlan.h"
#include "snmp/BerValue.h"

#include <QStringList>

namespace {
using Role = ObjectSchema::Role;

std::string latin1(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string bytes(const QByteArray &array)
{
    // Copies with the explicit size, so zero bytes inside a community are kept and compared.
    return std::string(array.constData(), size_t(array.size()));
}

QString textOf(std::uint8_t type, const std::string &content)
{
    const std::string text = ber::valueToText(type, content);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

bool isOne(std::uint8_t type, const std::string &content)
{
    // Only an INTEGER equal to 1 triggers a command; a Gauge32 of 1 or an INTEGER of 2 is ignored.
    return type == ber::TagInteger && ber::integerValue(content) == 1;
}
} // namespace

SimulatedPrinter::SimulatedPrinter(const ObjectSchema *schema, quint32 address, const Identity &identity)
    : m_schema(schema)
    , m_address(address)
    , m_identity(identity)
    , m_status(QByteArray::fromHex("000001"))
{
}

QString SimulatedPrinter::addressText() const
{
    return AddressPlan::format(m_address);
}

QString SimulatedPrinter::description() const
{
    return QStringLiteral("%1, %2, %3, %4")
        .arg(m_identity.type, m_identity.field, m_identity.firmware, m_identity.serial);
}

void SimulatedPrinter::setCommunities(const QByteArray &read, const QByteArray &write, const QByteArray &trap)
{
    m_readCommunity = read;
    m_writeCommunity = write;
    m_trapCommunity = trap;
}

quint32 SimulatedPrinter::upTime(qint64 nowMs) const
{
    // Clamped at 0 if nowMs precedes the boot time. Booted at 5000 ms and asked at 17345 ms, this
    // gives 12345 ms, or 1234 hundredths.
    return quint32(qMax<qint64>(0, nowMs - m_bootMs) / 10);
}

void SimulatedPrinter::restarted(qint64 nowMs)
{
    m_bootMs = nowMs;
    ++m_restarts;
}

void SimulatedPrinter::appendRecord(RequestRecord entry, int limit)
{
    if (limit <= 0)
        return;
    // Drops the oldest entries until there is room: with limit 3 and three held, the first goes
    // before the new one is added. A limit of 0 or less adds nothing and leaves the record as it
    // is.
    while (m_record.size() >= limit)
        m_record.removeFirst();
    m_record.append(std::move(entry));
}

bool SimulatedPrinter::acceptsRead(const std::string &community) const
{
    // The write community reads as well: the diagnostics dialog reads with it.
    return community == bytes(m_readCommunity) || community == bytes(m_writeCommunity);
}

bool SimulatedPrinter::acceptsWrite(const std::string &community) const
{
    return community == bytes(m_writeCommunity);
}

void SimulatedPrinter::value(int index, std::uint8_t &type, std::string &content, qint64 nowMs) const
{
    const ObjectSchema::Object &object = m_schema->at(index);
    type = object.type;
    // Converts text into the object's own BER type; text that does not fit that type yields the
    // schema default, not an error.
    const auto asText = [&](const QString &text) {
        content.clear();
        const std::string raw = latin1(text);
        if (ber::valueFromText(type, raw, content) != ber::Error::None)
            content = object.defaultValue;
    };
    switch (object.role) {
    case Role::Description:
        asText(description());
        return;
    case Role::Name:
        asText(m_identity.name);
        return;
    case Role::Location:
        asText(m_identity.location);
        return;
    case Role::Contact:
        asText(m_identity.contact);
        return;
    case Role::Status:
        content = bytes(m_status);
        return;
    case Role::UpTime:
        content.clear();
        // INTEGER is signed 32-bit, so the tick count is masked to 31 bits and wraps to 0 instead
        // of going negative. Other types carry the full unsigned count.
        if (type == ber::TagInteger)
            ber::encodeInteger(std::int32_t(upTime(nowMs) & 0x7fffffff), content);
        else
            ber::encodeUnsigned(upTime(nowMs), content);
        return;
    case Role::EventText:
        asText(m_lastEvent);
        return;
    // The printers never disclose their community names.
    case Role::ReadCommunity:
    case Role::WriteCommunity:
    case Role::TrapCommunity:
        asText(QString());
        return;
    case Role::TrapAddress:
        asText(m_trapAddress.isEmpty() ? m_defaultTrapHost : m_trapAddress);
        return;
    case Role::TrapsEnabled:
        asText(m_trapsEnabled ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    case Role::OwnAddress: {
        // A stored value for the own-address object wins; without one, the printer's formatted
        // address is shown.
        const auto it = m_values.find(index);
        if (it != m_values.end())
            content = it->second;
        else
            asText(addressText());
        return;
    }
    case Role::Save:
    case Role::Restart:
    case Role::Calibrate:
    case Role::SysObjectId:
    case Role::TofOffset:
    case Role::Reading:
    case Role::Plain:
        // Every other role, the command objects included, reads back its stored value or else the
        // schema default.
        break;
    }
    const auto it = m_values.find(index);
    content = it != m_values.end() ? it->second : object.defaultValue;
}

int SimulatedPrinter::checkSet(int index, std::uint8_t type, const std::string &content) const
{
    if (index < 0)
        return ber::NoSuchName;
    const ObjectSchema::Object &object = m_schema->at(index);
    // An object that takes no writes is "not available for set" (noSuchName in v1).
    if (!object.writable)
        return ber::NoSuchName;
    // The type must match the schema's exactly; no conversion between integer kinds is tried.
    if (type != object.type || ber::validateValue(type, content) != ber::Error::None)
        return ber::BadValue;
    if (object.role == Role::TrapAddress) {
        const QString text = textOf(type, content).trimmed();
        // Empty text is accepted and selects the fleet's default target; any other text must parse
        // as an address.
        if (!text.isEmpty() && !AddressPlan::parse(text))
            return ber::BadValue;
    }
    return ber::NoError;
}

int SimulatedPrinter::store(int index, std::uint8_t type, const std::string &content)
{
    if (index >= 0) {
        const ObjectSchema::Object &object = m_schema->at(index);
        // These two roles bypass the writable flag and apply()'s offset adjustment: after a type
        // and format check, the content is stored as given.
        if (object.role == Role::TofOffset || object.role == Role::Reading) {
            if (type != object.type || ber::validateValue(type, content) != ber::Error::None)
                return ber::BadValue;
            m_values[index] = content;
            return ber::NoError;
        }
    }
    const int status = checkSet(index, type, content);
    if (status != ber::NoError)
        return status;
    Outcome ignored;
    const ObjectSchema::Object &object = m_schema->at(index);
    // Commands are accepted but neither run nor counted, since store() has no outcome to act on.
    if (object.role == Role::Save || object.role == Role::Restart || object.role == Role::Calibrate)
        return ber::NoError;
    apply(index, content, ignored);
    return ber::NoError;
}

void SimulatedPrinter::apply(int index, const std::string &content, Outcome &outcome)
{
    const ObjectSchema::Object &object = m_schema->at(index);
    const QString text = textOf(object.type, content);
    switch (object.role) {
    case Role::Name:
        m_identity.name = text;
        break;
    case Role::Location:
        m_identity.location = text;
        break;
    case Role::Contact:
        m_identity.contact = text;
        break;
    case Role::ReadCommunity:
        m_readCommunity = text.toLatin1();
        break;
    case Role::WriteCommunity:
        m_writeCommunity = text.toLatin1();
        break;
    case Role::TrapCommunity:
        m_trapCommunity = text.toLatin1();
        break;
    case Role::TrapAddress:
        m_trapAddress = text.trimmed();
        break;
    case Role::TrapsEnabled:
        // Any text that is not a nonzero number, an empty one included, turns traps off.
        m_trapsEnabled = text.toLongLong() != 0;
        break;
    case Role::Save:
        // A save clears the unsaved flag and returns early. Restart and calibrate also return
        // early, so none of the commands marks the printer unsaved.
        if (isOne(object.type, content)) {
            ++m_saves;
            m_unsaved = false;
        }
        return;
    case Role::Restart:
        if (isOne(object.type, content))
            outcome.restart = true;
        return;
    case Role::Calibrate:
        if (isOne(object.type, content)) {
            ++m_calibrations;
            outcome.calibrate = true;
        }
        return;
    case Role::TofOffset: {
        // The console sends an adjustment, not a new offset.
        const auto it = m_values.find(index);
        const std::string &held = it != m_values.end() ? it->second : object.defaultValue;
        // The values are added in 32-bit unsigned arithmetic and cast back. A held 10 with an
        // adjustment of -3 gives 7, and a sum past the range wraps modulo 2^32.
        const quint32 sum = quint32(ber::integerValue(held)) + quint32(ber::integerValue(content));
        std::string adjusted;
        ber::encodeInteger(std::int32_t(sum), adjusted);
        m_values[index] = adjusted;
        break;
    }
    default:
        m_values[index] = content;
        break;
    }
    m_unsaved = true;
}

SimulatedPrinter::Outcome SimulatedPrinter::handle(const ber::Message &request, qint64 nowMs,
                                                   bool calibrateWithReadCommunity)
{
    Outcome outcome;
    // A silent printer gets no answer at all, and neither does any PDU other than get, get-next or
    // set.
    if (silent)
        return outcome;
    if (request.pdu != ber::TagGetRequest && request.pdu != ber::TagGetNextRequest && request.pdu != ber::TagSetRequest)
        return outcome;
    outcome.answer = true;
    ber::Message &response = outcome.response;
    response.version = request.version;
    response.community = request.community;
    response.pdu = ber::TagGetResponse;
    response.requestId = request.requestId;
    response.errorStatus = ber::NoError;
    response.errorIndex = 0;

    const auto fail = [&](int status, int errorIndex) {
        // Errors give the request's bindings back unchanged.
        response.errorStatus = status;
        response.errorIndex = errorIndex;
        response.varBinds = request.varBinds;
        outcome.restart = false;
        outcome.calibrate = false;
        return outcome;
    };

    // refuse is checked after the PDU filter, so traps and responses sent to a refusing printer
    // still go unanswered.
    if (refuse)
        return fail(ber::GenErr, 0);

    if (request.pdu == ber::TagSetRequest) {
        bool allowed = acceptsWrite(request.community);
        // One binding for the calibrate object with the read community is allowed. Adding any
        // other binding, or one not in the schema, rejects the whole set with genErr.
        if (!allowed && calibrateWithReadCommunity && acceptsRead(request.community) && !request.varBinds.empty()) {
            // The calibrate command is accepted with the read community: the
            // console's calibration dialog sends it so.
            allowed = true;
            for (const ber::VarBind &vb : request.varBinds) {
                const int index = m_schema->find(vb.oid);
                if (index < 0 || m_schema->at(index).role != Role::Calibrate)
                    allowed = false;
            }
        }
        if (!allowed)
            return fail(ber::GenErr, 0);
        // All or nothing: check every binding before storing any.
        for (size_t i = 0; i < request.varBinds.size(); ++i) {
            const ber::VarBind &vb = request.varBinds[i];
            const int status = checkSet(m_schema->find(vb.oid), vb.type, vb.value);
            if (status != ber::NoError)
                return fail(status, int(i + 1));
        }
        for (const ber::VarBind &vb : request.varBinds)
            apply(m_schema->find(vb.oid), vb.value, outcome);
        response.varBinds = request.varBinds;
        return outcome;
    }

    if (!acceptsRead(request.community))
        return fail(ber::GenErr, 0);
    response.varBinds.resize(request.varBinds.size());
    for (size_t i = 0; i < request.varBinds.size(); ++i) {
        const ber::VarBind &vb = request.varBinds[i];
        // A get-next answers with the following object's identifier, so a walk continues from
        // out.oid; past the last schema object it fails with noSuchName.
        const int index = request.pdu == ber::TagGetRequest ? m_schema->find(vb.oid) : m_schema->next(vb.oid);
        if (index < 0)
            return fail(ber::NoSuchName, int(i + 1));
        ber::VarBind &out = response.varBinds[i];
        out.oid = m_schema->at(index).oid;
        value(index, out.type, out.value, nowMs);
        // An INTEGER of -1 goes out as Gauge32 4294967295, the same 32 bits read as unsigned.
        if (unsignedIntegers && out.type == ber::TagInteger) {
            const auto bits = std::uint32_t(ber::integerValue(out.value));
            out.value.clear();
            ber::encodeUnsigned(bits, out.value);
            out.type = ber::TagGauge;
        }
    }
    return outcome;
}
