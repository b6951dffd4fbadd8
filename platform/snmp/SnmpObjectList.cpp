#include "SnmpObjectList.h"

#include "BerValue.h"
#include "SnmpError.h"

namespace
{

// Text as octets: one octet per character where every character fits in
// Latin-1 (so octets read as text go back unchanged), else UTF-8.
QByteArray textOctets(const QString &text)
{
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
    if (count < 0)
        throw SnmpError::fromCode(SnmpError::BadObjectIndex);
    if (count > MaxObjects)
        throw SnmpError::fromCode(SnmpError::TooManyObjects);
    m_slots.resize(count);
}

const SnmpObjectList::Slot &SnmpObjectList::at(int index) const
{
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
    return slot.text ? *slot.text : slot.object.text();
}

void SnmpObjectList::setValue(int index, const QString &text)
{
    Slot &slot = at(index);
    slot.text = text;
    slot.object.bytes.clear();
}

QByteArray SnmpObjectList::valueBytes(int index) const
{
    const Slot &slot = at(index);
    if (!slot.text)
        return slot.object.bytes;
    QByteArray bytes;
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
    if (slot.text)
        object.bytes = valueBytes(index);
    return object;
}

QVector<SnmpObject> SnmpObjectList::toObjects(bool withValues) const
{
    QVector<SnmpObject> objects;
    objects.reserve(m_slots.size());
    for (int i = 0; i < m_slots.size(); ++i) {
        const Slot &slot = m_slots[i];
        const QString where = QStringLiteral(" (object %1)").arg(i + 1);
        SnmpObject object;
        object.oid = slot.object.oid;
        std::string oidContent;
        if (ber::oidFromText(view(slot.object.oid.toLatin1()), oidContent) != ber::Error::None)
            throw SnmpError(SnmpError::InvalidObjectId,
                            SnmpError::standardText(SnmpError::InvalidObjectId) + where);
        if (!withValues) {
            object.type = ber::TagNull;
            objects.append(object);
            continue;
        }
        const int type = slot.object.type;
        if (!ber::isValueType(type))
            throw SnmpError(SnmpError::UnknownObjectType,
                            SnmpError::standardText(SnmpError::UnknownObjectType) + where);
        object.type = type;
        if (slot.text) {
            if (!convert(type, *slot.text, object.bytes)) {
                const int code = type == ber::TagIpAddress ? SnmpError::NotAnIpAddress : SnmpError::InvalidValue;
                throw SnmpError(code, SnmpError::standardText(code) + where);
            }
        } else {
            if (ber::validateValue(static_cast<std::uint8_t>(type), view(slot.object.bytes)) != ber::Error::None) {
                const int code = type == ber::TagIpAddress ? SnmpError::NotAnIpAddress : SnmpError::InvalidValue;
                throw SnmpError(code, SnmpError::standardText(code) + where);
            }
            object.bytes = slot.object.bytes;
        }
        objects.append(object);
    }
    return objects;
}

void SnmpObjectList::replace(const QVector<SnmpObject> &objects)
{
    m_slots.resize(objects.size());
    for (int i = 0; i < objects.size(); ++i) {
        m_slots[i].object = objects[i];
        m_slots[i].text.reset();
    }
}
