/*
 * Holds a 1-based list of SNMP objects. Each slot carries either wire octets or caller-set text,
 * and each is converted to the other only when read. setValue stores text and clears the octets;
 * setValueBytes does the reverse. toVarBinds builds the varbinds of a request and caches each
 * slot's parsed identifier between sends. replace fills the slots from a decoded answer, reusing
 * the previous answer's identifier text and octet storage where they match.
 */
#include "SnmpObjectList.h"

#include "BerMessage.h"
#include "BerValue.h"
#include "SnmpError.h"

#include <cstring>

namespace {

// Text as octets: one octet per character where every character fits in
// Latin-1 (so octets read as text go back unchanged), else UTF-8.
QByteArray textOctets(const QString &text)
{
    // A single character above U+00FF switches the whole string to UTF-8. Otherwise each character
    // becomes one octet.
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return text.toUtf8();
    }
    return text.toLatin1();
}

QByteArray toBytes(const std::string &s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Converts `text` for `type`; false when it is not valid for the type.
bool convert(int type, const QString &text, QByteArray &bytes)
{
    if (!ber::isValueType(type))
        return false;
    // Non-value types fail before any conversion. On failure `bytes` is left untouched.
    const QByteArray octets = textOctets(text);
    std::string content;
    if (ber::valueFromText(static_cast<std::uint8_t>(type), view(octets), content) != ber::Error::None)
        return false;
    bytes = toBytes(content);
    return true;
}

} // namespace

void SnmpObjectList::setCount(int count)
{
    // A negative count is refused as a bad index, and more than MaxObjects as too many. resize
    // keeps the existing slots and default-constructs any new ones.
    if (count < 0)
        throw SnmpError::fromCode(SnmpError::BadObjectIndex);
    if (count > MaxObjects)
        throw SnmpError::fromCode(SnmpError::TooManyObjects);
    m_slots.resize(count);
}

const SnmpObjectList::Slot &SnmpObjectList::at(int index) const
{
    // Indexes are 1-based: with a count of 3, both at(0) and at(4) throw BadObjectIndex.
    if (index < 1 || index > m_slots.size())
        throw SnmpError::fromCode(SnmpError::BadObjectIndex);
    return m_slots[index - 1];
}

SnmpObjectList::Slot &SnmpObjectList::at(int index)
{
    if (index < 1 || index > m_slots.size())
        throw SnmpError::fromCode(SnmpError::BadObjectIndex);
    return m_slots[index - 1];
}

QString SnmpObjectList::oid(int index) const
{
    return at(index).object.oid;
}

void SnmpObjectList::setOid(int index, const QString &oid)
{
    at(index).object.oid = oid;
}

int SnmpObjectList::type(int index) const
{
    return at(index).object.type;
}

void SnmpObjectList::setType(int index, int type)
{
    at(index).object.type = type;
}

QString SnmpObjectList::value(int index) const
{
    const Slot &slot = at(index);
    // Text set by setValue comes back exactly as set, not normalized. Otherwise the text is
    // decoded from the octets.
    return slot.text ? *slot.text : slot.object.text();
}

void SnmpObjectList::setValue(int index, const QString &text)
{
    Slot &slot = at(index);
    // The octets are cleared, so valueBytes and toVarBinds must convert the text again.
    slot.text = text;
    slot.object.bytes.clear();
}

QByteArray SnmpObjectList::valueBytes(int index) const
{
    const Slot &slot = at(index);
    if (!slot.text)
        return slot.object.bytes;
    QByteArray bytes;
    // Text that does not convert yields empty bytes with no error. toVarBinds is where invalid
    // text is refused.
    if (!convert(slot.object.type, *slot.text, bytes))
        return QByteArray();
    return bytes;
}

void SnmpObjectList::setValueBytes(int index, const QByteArray &bytes)
{
    Slot &slot = at(index);
    slot.text.reset();
    slot.object.bytes = bytes;
}

SnmpObject SnmpObjectList::object(int index) const
{
    const Slot &slot = at(index);
    SnmpObject object = slot.object;
    // For a text slot the object carries the converted octets, which are empty when the text is
    // invalid.
    if (slot.text)
        object.bytes = valueBytes(index);
    return object;
}

void SnmpObjectList::toVarBinds(bool withValues, std::vector<ber::VarBind> &binds) const
{
    // The slot's number goes into the text only when there is an error to raise.
    const auto refuse = [](int code, int slot) {
        // For example, code 308 on the second slot gives "The object identifier must be in dotted
        // format. (object 2)".
        return SnmpError(code, SnmpError::standardText(code) + QStringLiteral(" (object %1)").arg(slot));
    };
    // Every entry is overwritten below, so the vector's storage is reused from send to send.
    binds.resize(static_cast<std::size_t>(m_slots.size()));
    for (int i = 0; i < m_slots.size(); ++i) {
        const Slot &slot = m_slots[i];
        ber::VarBind &bind = binds[static_cast<std::size_t>(i)];
        if (!slot.parsed || slot.parsedOid != slot.object.oid) {
            // Cleared before parsing so that a failed parse leaves no stale cache: the next call
            // parses again.
            slot.parsed = false;
            if (ber::oidFromText(view(slot.object.oid.toLatin1()), slot.parsedContent) != ber::Error::None)
                throw refuse(SnmpError::InvalidObjectId, i + 1);
            slot.parsedOid = slot.object.oid;
            slot.parsed = true;
        }
        bind.oid = slot.parsedContent;
        // Get and GetNext send a NULL value whatever the slot holds.
        if (!withValues) {
            bind.type = ber::TagNull;
            bind.value.clear();
            continue;
        }
        const int type = slot.object.type;
        if (!ber::isValueType(type))
            throw refuse(SnmpError::UnknownObjectType, i + 1);
        bind.type = static_cast<std::uint8_t>(type);
        // IpAddress values report 303 instead of 307, matching the address error of the target.
        const int invalid = type == ber::TagIpAddress ? SnmpError::NotAnIpAddress : SnmpError::InvalidValue;
        if (slot.text) {
            if (ber::valueFromText(static_cast<std::uint8_t>(type), view(textOctets(*slot.text)), bind.value)
                != ber::Error::None)
                throw refuse(invalid, i + 1);
        } else {
            // Raw octets are checked against the type before they go on the wire.
            if (ber::validateValue(static_cast<std::uint8_t>(type), view(slot.object.bytes)) != ber::Error::None)
                throw refuse(invalid, i + 1);
            bind.value.assign(slot.object.bytes.constData(), static_cast<std::size_t>(slot.object.bytes.size()));
        }
    }
}

void SnmpObjectList::replace(const QVector<SnmpObject> &objects)
{
    // Any text set on the slots is dropped, so value() decodes the new octets.
    m_slots.resize(objects.size());
    for (int i = 0; i < objects.size(); ++i) {
        m_slots[i].object = objects[i];
        m_slots[i].text.reset();
    }
}

void SnmpObjectList::replace(const std::vector<ber::VarBind> &binds)
{
    m_slots.resize(static_cast<qsizetype>(binds.size()));
    std::string text;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        const ber::VarBind &bind = binds[static_cast<std::size_t>(i)];
        Slot &slot = m_slots[i];
        // An identifier equal to the one this slot received last reuses its text. An empty
        // identifier is always rendered again.
        if (bind.oid.empty() || bind.oid != slot.receivedContent) {
            text.clear();
            ber::appendOidText(bind.oid, text);
            slot.receivedOid = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
            slot.receivedContent = bind.oid;
        }
        slot.object.oid = slot.receivedOid;
        slot.object.type = bind.type;
        // Reuses the slot's octets where nobody else holds them.
        const auto size = static_cast<qsizetype>(bind.value.size());
        // A null array gets fresh storage. Otherwise it is resized and overwritten; the copy is
        // skipped for a zero size.
        if (slot.object.bytes.isNull()) {
            slot.object.bytes = QByteArray(bind.value.data(), size);
        } else {
            slot.object.bytes.resize(size);
            if (size > 0)
                std::memcpy(slot.object.bytes.data(), bind.value.data(), bind.value.size());
        }
        // The received octets are now the value, so any earlier text is dropped.
        slot.text.reset();
    }
}
