#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class PrinterDialogSnmp;
class TDMod;
struct SnmpAnswer;

// The printer side of the setup dialog: the model read and the read of the
// objects the dialog shows, the write of what the operator changed, and the
// restart. Objects are named by their catalogue key (tblOID.OIDID); answers
// are mapped back through the catalogue. A confirmed write unlinks the
// printer from its profile, since it no longer matches it.
class SetupExchange : public QObject
{
    Q_OBJECT
public:
    // Catalogue keys the setup dialog gives a meaning to.
    enum Key {
        KeyDescription = 1,
        KeyContact = 2,
        KeyName = 3,
        KeyLocation = 4,
        KeyInchCount = 6,
        KeyAutoCut = 14,
        KeyDarkness = 17,
        KeyNoMedia = 18,
        KeyPitch = 19,
        KeyMode = 20,
        KeySpeed = 21,
        KeyWidth = 24,
        KeyReadCommunity = 45,
        KeyWriteCommunity = 46,
        KeyTrapCommunity = 47,
        KeyTrapAddress = 48,
        KeyPrinterTraps = 50,
        KeyIpAddress = 51,
        KeySubnet = 52,
        KeyGateway = 53,
        KeyLpd = 54,
        KeyBootp = 55,
        KeyRtel = 56,
        KeyRtelPort = 57,
        KeyHeadResolution = 60,
        KeyModeSupport = 61,
        KeyCutterPresent = 62,
    };

    // What the description, a comma list, tells: piece 1 as it stands,
    // pieces 3 and 4 trimmed. Empty pieces do not count; missing ones are
    // empty.
    struct ModelInfo {
        QString type;
        QString firmware;
        QString serial;
    };

    // One changed object: its catalogue key and the value text to send.
    struct Change {
        int key = 0;
        QString value;
    };

    // dmod (its catalogue and printer queries) and snmp must outlive this.
    SetupExchange(TDMod &dmod, PrinterDialogSnmp &snmp, QObject *parent = nullptr);

    // A field of the catalogue row whose keyField is key; empty without one.
    QString catalogueValue(const QString &keyField, const QVariant &key, const QString &field) const;
    QString oidOf(int key) const;
    bool knows(int key) const { return !oidOf(key).isEmpty(); }

    // Requests to the current printer; each raises SnmpError when the
    // manager refuses it.
    // Head resolution, mode support, cutter present and description.
    void readModel();
    void read(const QStringList &oids);
    // One set-request of the changes, in order, each with its catalogue type.
    // A refusal names the object by its 1-based place in `changes`.
    void write(const QList<Change> &changes);
    void restart();
    // The target of the last request.
    QString lastTarget() const;
    // Later answers are not handled.
    void stopListening();

    void handleAnswer(const SnmpAnswer &answer);

    // The first line of an error answer's box.
    static QString errorStatusText(int errorStatus);

    // --- what answer values mean ---------------------------------------------
    static ModelInfo modelInfo(const QString &description);
    // The pitch items for a head resolution.
    static QStringList pitchItems(qint64 resolution);
    // Mode support "0", exactly, means the printer has one mode only.
    static bool modeFixed(const QString &value);
    // Cutter present: 1 shows the auto cut setting, 0 hides it; anything
    // else says nothing.
    static std::optional<bool> cutterPresent(const QString &value);
    // The decimal number a value stands for; none when it is no number. The
    // darkness comes as an unsigned 32-bit number and is read with its sign.
    static std::optional<qint64> number(int key, const QString &value);
    // The item a choice shows for an answered number, and the value text a
    // write sends for an item: speed and mode count from 1, pitch from 0.
    static qint64 itemIndex(int key, qint64 number);
    static QString itemValue(int key, int index);

signals:
    // An answer begins (error answers included) ...
    void answered();
    // ... a read gives each object the catalogue knows, in the answer's order,
    // and says when it is through ...
    void valueRead(int key, const QString &value);
    void readTaken();
    // ... a write is confirmed ...
    void writeConfirmed();
    // ... or refused: boxText (status line, "\n\r", object description) is
    // empty when the answer names no object.
    void refused(int requestId, const QString &boxText);
    void noAnswer(const QString &target);
    // The manager's error event.
    void error(int code, const QString &description);

private:
    void unlinkProfile(const QString &sourceAddress);

    TDMod &m_dmod;
    PrinterDialogSnmp &m_snmp;
};
