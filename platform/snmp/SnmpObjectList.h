#pragma once

#include "SnmpObject.h"

#include <QVector>

#include <optional>
#include <string>
#include <vector>

namespace ber {
struct VarBind;
}

// The 1-based objects of one request, answer or trap (a trap listener's
// slots). A list sent again and again keeps what it parsed for the next send.
// Out-of-range indexes raise SnmpError 301 ("Bad Object Index.").
class SnmpObjectList
{
public:
    // The most objects one request may carry.
    static constexpr int MaxObjects = 1024;

    int count() const { return m_slots.size(); }
    // Keeps the slots that stay, adds NULL slots, drops the ones past `count`.
    // 302 above MaxObjects, 301 below 0.
    void setCount(int count);

    QString oid(int index) const;
    void setOid(int index, const QString &oid);
    int type(int index) const;
    void setType(int index, int type);
    // The value as text: the text set last, else the text form of the bytes.
    QString value(int index) const;
    void setValue(int index, const QString &text);
    // The value as content octets: the bytes set or received, else the
    // text set last converted for the slot's type (empty when it does not convert).
    QByteArray valueBytes(int index) const;
    void setValueBytes(int index, const QByteArray &bytes);

    // The slots as the variable bindings of a request, written over `binds`
    // (its storage reused): each value converted for its type, or NULL
    // without values. Raises SnmpError 307, 308 or 309 for a slot that does
    // not convert (303 for an IpAddress that is not dotted), its text naming
    // the slot.
    void toVarBinds(bool withValues, std::vector<ber::VarBind> &binds) const;

    // Replaces every slot with `objects` (a trap) or with `binds` (an answer).
    void replace(const QVector<SnmpObject> &objects);
    void replace(const std::vector<ber::VarBind> &binds);
    void clear() { m_slots.clear(); }

    SnmpObject object(int index) const;

private:
    struct Slot {
        SnmpObject object;
        std::optional<QString> text; // set by setValue, converted when sent
        // A fleet's requests name the same few objects again and again: the
        // last identifier text parsed and its content octets, and the last
        // content octets received and their text.
        mutable bool parsed = false;
        mutable QString parsedOid;
        mutable std::string parsedContent;
        std::string receivedContent;
        QString receivedOid;
    };

    const Slot &at(int index) const;
    Slot &at(int index);

    QVector<Slot> m_slots;
};
