/*
 * Builds the table of SNMP objects the simulated printers answer. Fixed system objects, control
 * objects and maker settings are added first, then the catalogue's rows. Each object gets an
 * encoded default value, a role that marks special behaviour, and a writable flag. add() merges a
 * row whose OID is already present instead of duplicating it. build() then sorts by OID and
 * rebuilds the OID-to-position index, so find() returns positions in the sorted list and next()
 * can binary-search for GetNext.
 */
#include "ObjectSchema.h"

#include "snmp/BerValue.h"
#include "PrinterObjects.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {
using Role = ObjectSchema::Role;

// Plausible factory values of the catalogue's objects, by catalogue key.
const QHash<int, QString> &defaultsByKey()
{
    // Values are text, encoded by the object's type in contentFor; keys missing here fall back to
    // the type's default. Whether a key is listed also decides, in add(), whether a repeated row
    // of the same type replaces an existing default.
    static const QHash<int, QString> table = {
        {6, QStringLiteral("12345")}, // inch count
        {9, QStringLiteral("0")},          {10, QStringLiteral("0")}, {11, QStringLiteral("0")}, // service commands
        {14, QStringLiteral("0")}, // auto cut
        {17, QStringLiteral("0")}, // darkness
        {18, QStringLiteral("3")}, // no-media distance
        {19, QStringLiteral("1")}, // pitch
        {20, QStringLiteral("1")}, // mode DT
        {21, QStringLiteral("2")}, // speed normal
        {24, QStringLiteral("832")}, // printed width
        {39, QStringLiteral("0")}, // report level
        {50, QStringLiteral("1")}, // traps on
        {52, QStringLiteral("255.0.0.0")}, // subnet mask
        {53, QStringLiteral("0.0.0.0")}, // gateway
        {54, QStringLiteral("1")}, // LPD on
        {55, QStringLiteral("0")}, // BOOTP/DHCP off
        {56, QStringLiteral("1")}, // RTEL on
        {57, QStringLiteral("9100")}, // RTEL port
        {60, QStringLiteral("200")}, // head resolution
        {61, QStringLiteral("1")}, // mode support
        {62, QStringLiteral("1")}, // cutter present
    };
    return table;
}

// The maker's settings objects the dialogs read without the catalogue, by
// their number N in "1.3.6.1.4.1.5927.2.3.1.N.0".
const QList<QPair<int, QString>> &makerSettings()
{
    // These are added as INTEGER before the catalogue is read, so a catalogue row with the same
    // OID merges into them.
    static const QList<QPair<int, QString>> table = {
        {7, QStringLiteral("64")}, // object space, KB
        {8, QStringLiteral("1")}, // align TOF at head up / power on
        {16, QStringLiteral("2")}, // receiver gain
        {17, QStringLiteral("40")}, // transmitter brightness
        {18, QStringLiteral("40")}, // reflective brightness
        {20, QStringLiteral("128")}, // filter threshold
        {21, QStringLiteral("0")}, // top-of-form offset
        {22, QStringLiteral("512")}, // A/D value
        {23, QStringLiteral("0")}, // gap index mode
        {24, QStringLiteral("1")}, // index type gap
        {25, QStringLiteral("1024")}, // text buffer overflow
        {26, QStringLiteral("262144")}, // image buffer
        {28, QStringLiteral("8192")}, // text buffer
        {33, QStringLiteral("1")}, // indexing on
        {34, QStringLiteral("1")}, // auto calibrate
        {35, QStringLiteral("200")}, // model: head resolution
        {36, QStringLiteral("1")}, // model: cutter present
        {37, QStringLiteral("1")}, // model: mode support
        {38, QStringLiteral("8192")}, // Ethernet text buffer
    };
    return table;
}

Role roleForKey(int key)
{
    using namespace PrinterObjects;
    // Only these catalogue keys carry a meaning; every other key yields Plain, a stored value.
    switch (key) {
    case KeyDescription:
        return Role::Description;
    case KeyContact:
        return Role::Contact;
    case KeyName:
        return Role::Name;
    case KeyLocation:
        return Role::Location;
    case KeyReadCommunity:
        return Role::ReadCommunity;
    case KeyWriteCommunity:
        return Role::WriteCommunity;
    case KeyTrapCommunity:
        return Role::TrapCommunity;
    case KeyTrapAddress:
        return Role::TrapAddress;
    case KeyTrapsEnabled:
        return Role::TrapsEnabled;
    case KeyIpAddress:
        return Role::OwnAddress;
    default:
        return Role::Plain;
    }
}

bool writableRole(Role role)
{
    // Every role not listed here is writable, Plain included; Restart, Calibrate, Save and
    // TofOffset therefore accept writes.
    return role != Role::Description && role != Role::SysObjectId && role != Role::UpTime && role != Role::Status
           && role != Role::EventText && role != Role::Reading;
}

// Maker settings that are more than stored values, by their number N.
Role roleForSetting(int number)
{
    switch (number) {
    case 21:
        return Role::TofOffset;
    case 22: // A/D value
    case 26: // image buffer
        return Role::Reading;
    default:
        return Role::Plain;
    }
}

QString typeDefault(std::uint8_t type)
{
    // Fallback text used when no default is known or the given text does not parse; every type not
    // listed here, such as INTEGER or TimeTicks, gets "0".
    switch (type) {
    case ber::TagObjectId:
        return QStringLiteral("0.0");
    case ber::TagIpAddress:
        return QStringLiteral("0.0.0.0");
    case ber::TagOctetString:
    case ber::TagOpaque:
    case ber::TagNull:
        return QString();
    default:
        return QStringLiteral("0");
    }
}

std::string contentFor(std::uint8_t type, const QString &text)
{
    std::string content;
    const QByteArray bytes = text.toLatin1();
    // The text is converted to Latin-1 and encoded by type. If that fails, the type's default text
    // is encoded instead, so a bad table entry still yields a value.
    if (ber::valueFromText(type, std::string_view(bytes.constData(), size_t(bytes.size())), content)
        == ber::Error::None)
        return content;
    const QByteArray fallback = typeDefault(type).toLatin1();
    content.clear();
    ber::valueFromText(type, std::string_view(fallback.constData(), size_t(fallback.size())), content);
    return content;
}
} // namespace

void ObjectSchema::add(const QString &oidText, std::uint8_t type, Role role, int key, const QString &defaultText,
                       QStringList *warnings)
{
    std::string oid;
    const QByteArray text = oidText.toLatin1();
    // A row whose OID text cannot be parsed adds a warning and is skipped.
    if (ber::oidFromText(std::string_view(text.constData(), size_t(text.size())), oid) != ber::Error::None) {
        if (warnings)
            *warnings << QStringLiteral("object %1 has no usable identifier").arg(oidText);
        return;
    }
    // Only value tags are accepted, and NULL is excluded even so.
    if (!ber::isValueType(type) || type == ber::TagNull) {
        if (warnings)
            *warnings << QStringLiteral("object %1 has no usable type (%2)").arg(oidText).arg(type);
        return;
    }
    const auto found = m_index.find(oid);
    if (found != m_index.end()) {
        // A catalogue row for a fixed object: the catalogue names its type.
        Object &object = m_objects[size_t(found->second)];
        // Merge rules: a nonzero key is recorded. A role is filled in only while the object is
        // still Plain. Two different non-Plain roles raise a warning, but the first role is kept.
        if (key != 0)
            object.catalogueKey = key;
        if (object.role != Role::Plain && role != Role::Plain && role != object.role && warnings)
            *warnings << QStringLiteral("catalogue key %1 names %2, which has another meaning").arg(key).arg(oidText);
        if (object.role == Role::Plain && role != Role::Plain) {
            object.role = role;
            object.writable = writableRole(role);
        }
        // A differing type replaces the object's type and re-encodes the default from this row's
        // text. With the same type, the default is replaced only when the key has an entry in
        // defaultsByKey, so a fixed object keeps its own default against a row whose text is
        // merely a type default.
        if (object.type != type) {
            object.type = type;
            object.defaultValue = contentFor(type, defaultText);
        } else if (key != 0 && defaultsByKey().contains(key)) {
            object.defaultValue = contentFor(type, defaultText);
        }
        return;
    }
    Object object;
    object.oid = oid;
    object.oidText = QString::fromStdString(ber::oidToText(oid));
    object.type = type;
    object.defaultValue = contentFor(type, defaultText);
    object.role = role;
    object.writable = writableRole(role);
    object.catalogueKey = key;
    // This position is valid only until build() sorts; build() then rebuilds the whole index.
    m_index.emplace(oid, int(m_objects.size()));
    m_objects.push_back(std::move(object));
}

void ObjectSchema::build(const Catalogue &catalogue, QStringList *warnings)
{
    using namespace PrinterObjects;
    // Clearing both containers lets build() be called again with another catalogue.
    m_objects.clear();
    m_index.clear();
    // Fixed objects come first, so catalogue rows that name them can only retype them, key them or
    // fill a Plain role, never duplicate them.
    add(QLatin1String(SysDescr), ber::TagOctetString, Role::Description, 0, QString(), warnings);
    add(QLatin1String(SysObjectId), ber::TagObjectId, Role::SysObjectId, 0, QLatin1String(PrinterSysObjectId),
        warnings);
    add(QLatin1String(SysUpTime), ber::TagTimeTicks, Role::UpTime, 0, QStringLiteral("0"), warnings);
    add(QLatin1String(SysContact), ber::TagOctetString, Role::Contact, 0, QString(), warnings);
    add(QLatin1String(SysName), ber::TagOctetString, Role::Name, 0, QString(), warnings);
    add(QLatin1String(SysLocation), ber::TagOctetString, Role::Location, 0, QString(), warnings);
    add(QLatin1String(Status), ber::TagOctetString, Role::Status, 0, QString(), warnings);
    add(QLatin1String(Restart), ber::TagInteger, Role::Restart, 0, QStringLiteral("0"), warnings);
    add(QLatin1String(Calibrate), ber::TagInteger, Role::Calibrate, 0, QStringLiteral("0"), warnings);
    add(QLatin1String(Save), ber::TagInteger, Role::Save, 0, QStringLiteral("0"), warnings);
    add(QLatin1String(EventText), ber::TagOctetString, Role::EventText, 0, QString(), warnings);
    for (const auto &[number, value] : makerSettings())
        add(QLatin1String(SettingsPrefix) + QString::number(number) + QLatin1String(".0"), ber::TagInteger,
            roleForSetting(number), 0, value, warnings);
    for (const CatalogueEntry &entry : catalogue.entries()) {
        // Example: a row with key 57 gets "9100", while an unlisted OctetString row gets the empty
        // text.
        const QString value = defaultsByKey().value(entry.oidId, typeDefault(std::uint8_t(entry.objectType)));
        add(entry.oid, std::uint8_t(entry.objectType), roleForKey(entry.oidId), entry.oidId, value, warnings);
    }

    // Sort into OID order for GetNext, then rebuild the index.
    std::sort(m_objects.begin(), m_objects.end(),
              [](const Object &a, const Object &b) { return ber::compareOids(a.oid, b.oid) < 0; });
    m_index.clear();
    for (size_t i = 0; i < m_objects.size(); ++i)
        m_index.emplace(m_objects[i].oid, int(i));
}

// Returns a position in the OID-sorted list, or -1 for an unknown OID.
int ObjectSchema::find(const std::string &oid) const
{
    const auto it = m_index.find(oid);
    return it == m_index.end() ? -1 : it->second;
}

// Text that does not parse as an OID gives -1, the same answer as an unknown OID.
int ObjectSchema::find(const QString &oidText) const
{
    std::string oid;
    const QByteArray text = oidText.toLatin1();
    if (ber::oidFromText(std::string_view(text.constData(), size_t(text.size())), oid) != ber::Error::None)
        return -1;
    return find(oid);
}

int ObjectSchema::next(const std::string &oid) const
{
    const auto it = std::upper_bound(
        m_objects.begin(), m_objects.end(), oid,
        [](const std::string &key, const Object &object) { return ber::compareOids(key, object.oid) < 0; });
    return it == m_objects.end() ? -1 : int(it - m_objects.begin());
}

// Linear scan in OID order that returns the first object with the role, or -1 when none has it.
int ObjectSchema::findRole(Role role) const
{
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i].role == role)
            return int(i);
    }
    return -1;
}
