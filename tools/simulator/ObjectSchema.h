#pragma once

#include "Catalogue.h"

#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The objects every printer of the fleet answers, in OID order, with their
// value types and defaults: the MIB-II system group, the maker's fixed
// objects and every row of the console's catalogue. Shared by all printers;
// each printer keeps only what differs from the defaults.
class ObjectSchema
{
public:
    // What a printer does with an object beyond storing its value.
    enum class Role {
        Plain,
        Description, // "<type>, <field>, <firmware>, <serial>", read-only
        SysObjectId, // read-only
        UpTime, // read-only
        Contact,
        Name,
        Location,
        Status, // status octets
        Save,
        Restart,
        Calibrate,
        EventText, // text of the last trap, read-only
        ReadCommunity, // never disclosed: reads give an empty text
        WriteCommunity,
        TrapCommunity,
        TrapAddress,
        TrapsEnabled,
        OwnAddress, // reads give the printer's own address unless set
        TofOffset, // a write adjusts the held top-of-form offset by its value
        Reading, // measured by the printer (A/D value, image buffer): read-only
    };

    struct Object {
        std::string oid; // BER content octets
        QString oidText;
        std::uint8_t type = 0; // BER tag
        std::string defaultValue;
        Role role = Role::Plain;
        bool writable = true;
        int catalogueKey = 0; // tblOID.OIDID, 0 when not in the catalogue
    };

    // Builds the table; a catalogue row with an unusable OID or type is
    // skipped and named in `warnings`.
    void build(const Catalogue &catalogue, QStringList *warnings = nullptr);

    int size() const { return int(m_objects.size()); }
    const Object &at(int index) const { return m_objects[size_t(index)]; }
    // Index of the object with these content octets, or -1.
    int find(const std::string &oid) const;
    int find(const QString &oidText) const;
    // Index of the first object after `oid` in OID order, or -1.
    int next(const std::string &oid) const;
    // Index of the object playing `role`, or -1 (the first one).
    int findRole(Role role) const;

private:
    void add(const QString &oidText, std::uint8_t type, Role role, int key, const QString &defaultText,
             QStringList *warnings);

    std::vector<Object> m_objects;
    std::unordered_map<std::string, int> m_index;
};
