#pragma once

#include "snmp/BerMessage.h"
#include "ObjectSchema.h"
#include "RequestRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <string>
#include <unordered_map>

// One simulated printer's SNMP v1 agent: its identity, its stored values
// (only what differs from the fleet's schema defaults), its communities and
// the switches tests use to make it misbehave. Knows nothing of sockets: the
// fleet hands it decoded requests and sends what it answers.
class SimulatedPrinter
{
public:
    struct Identity {
        QString type = QStringLiteral("TX200");
        QString field = QStringLiteral("DT");
        QString firmware = QStringLiteral("1.07");
        QString serial; // the console's key: unique; the fleet gives at most 10 characters
        QString name;
        QString location;
        QString contact;
    };

    // What a request asks the fleet to do after answering it.
    struct Outcome {
        bool answer = false;
        ber::Message response;
        bool restart = false;
        bool calibrate = false;
    };

    SimulatedPrinter(const ObjectSchema *schema, quint32 address, const Identity &identity);

    quint32 address() const { return m_address; }
    QString addressText() const;
    const Identity &identity() const { return m_identity; }
    // A new sysName, as a printer renamed at its panel while it was off.
    void setName(const QString &name) { m_identity.name = name; }
    // Another serial number, as a printer of another series reports.
    void setSerial(const QString &serial) { m_identity.serial = serial; }
    // "<type>, <field>, <firmware>, <serial>"
    QString description() const;

    // Handles one request (get, get-next or set). `nowMs` is the fleet's
    // monotonic clock, for sysUpTime.
    Outcome handle(const ber::Message &request, qint64 nowMs, bool calibrateWithReadCommunity);

    // Value of the object at schema index `index`, as type and content octets.
    void value(int index, std::uint8_t &type, std::string &content, qint64 nowMs) const;
    // Stores a value as a write would, without community checks or actions;
    // the top-of-form offset and the printer's readings take the value as it
    // is. Returns the SNMP error status it would give (0 when stored).
    int store(int index, std::uint8_t type, const std::string &content);

    // Status octets under the status object (default 00 00 01, "Ready").
    QByteArray status() const { return m_status; }
    void setStatus(const QByteArray &octets) { m_status = octets; }

    QByteArray readCommunity() const { return m_readCommunity; }
    QByteArray writeCommunity() const { return m_writeCommunity; }
    QByteArray trapCommunity() const { return m_trapCommunity; }
    void setCommunities(const QByteArray &read, const QByteArray &write, const QByteArray &trap);
    // The trap address object's text; empty means the fleet's default target,
    // whose host the object then shows.
    QString trapAddress() const { return m_trapAddress; }
    void setDefaultTrapHost(const QString &host) { m_defaultTrapHost = host; }
    bool trapsEnabled() const { return m_trapsEnabled; }

    // Misbehaviour switches.
    bool silent = false; // answers nothing
    bool refuse = false; // answers every request with genErr, index 0
    int slowMs = 0; // answers this much later
    bool calibrationFails = false; // calibration ends with trap 5, not 6
    bool unsignedIntegers = false; // answers INTEGER objects as Gauge32 of the same 32 bits, as older firmware does
    bool answersLocate = true; // false: on another segment, only a relay agent reports it

    // Save, restart and calibrate commands taken, and values written since the last save.
    int saveCount() const { return m_saves; }
    int restartCount() const { return m_restarts; }
    int calibrateCount() const { return m_calibrations; }
    bool unsavedChanges() const { return m_unsaved; }

    // Power on at `nowMs` (no restart counted), and a restart.
    void boot(qint64 nowMs) { m_bootMs = nowMs; }
    void restarted(qint64 nowMs);
    QString lastEvent() const { return m_lastEvent; }
    void setLastEvent(const QString &text) { m_lastEvent = text; }
    // Hundredths of a second since the last (re)start.
    quint32 upTime(qint64 nowMs) const;

    // Every request received, oldest first, at most `limit` kept.
    const QList<RequestRecord> &record() const { return m_record; }
    void appendRecord(RequestRecord entry, int limit);
    void clearRecord() { m_record.clear(); }

private:
    bool acceptsRead(const std::string &community) const;
    bool acceptsWrite(const std::string &community) const;
    int checkSet(int index, std::uint8_t type, const std::string &content) const;
    void apply(int index, const std::string &content, Outcome &outcome);

    const ObjectSchema *m_schema;
    quint32 m_address;
    Identity m_identity;
    QByteArray m_status;
    QByteArray m_readCommunity = "public";
    QByteArray m_writeCommunity = "private";
    QByteArray m_trapCommunity = "public";
    QString m_trapAddress;
    QString m_defaultTrapHost;
    bool m_trapsEnabled = true;
    QString m_lastEvent;
    std::unordered_map<int, std::string> m_values;
    int m_saves = 0;
    int m_restarts = 0;
    int m_calibrations = 0;
    bool m_unsaved = false;
    qint64 m_bootMs = 0;
    QList<RequestRecord> m_record;
};
