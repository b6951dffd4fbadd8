#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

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
